#!/usr/bin/env bash
# Set-up-inclusive: installs what is missing, builds in Release only what the example
# needs (qlmain, qlv4 and the staged data; no tests, benchmarks or manuals), inverts the
# bundled single-stress example (30 faults, k = 4) with the supplied 60000-state grid,
# and renders the result as the viewer's stereonet picture.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release >/dev/null
# The build's output goes to a log, shown only when the build fails.
log=build/example-build.log
echo "Building qlmain and qlv4 (a few minutes on a new machine; the log is in $log) ..."
if ! cmake --build --preset release --target qlmain qlv4 stage_data >"$log" 2>&1; then
  tail -n 40 "$log"
  echo
  echo "The build failed; the whole log is in $log."
  exit 1
fi
root=$(pwd)
cd build/bin
./qlmain --data "$root/examples/single_stress.fdt" --result "$root/build/single_stress.ql4" \
         --class 1 -k 4 --overwrite
if [ -x ./qlv4 ]; then
  ./qlv4 --export "$root/build/single_stress.ql4" "$root/build/single_stress.png"
  echo
  echo "Result file: build/single_stress.ql4"
  echo "Stereonet picture: build/single_stress.png (open it, or the result with build/bin/qlv4)"
else
  echo
  echo "Result file: build/single_stress.ql4"
fi
