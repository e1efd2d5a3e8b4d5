#!/usr/bin/env bash
# compare_solutions.sh: the wall time of `qlv4 --solutions` of two builds side by side,
# in one run.
#
# Builds qlv4 of an older commit (the base) in a temporary folder, inverts the three
# bundled examples and a set of 70 strike-slip focal mechanisms made with qlsynth (k = 4,
# the supplied default grid and threshold) with the new qlmain, and times
# `qlv4 --solutions RESULT` (500 resamples, as a user runs it) of both programs in turn,
# each run repeated; the quickest run of each counts. It prints the seconds of both and
# the ratio base / new, and the CPU seconds (user + system) beside them.
#
# usage: bench/compare_solutions.sh [--base COMMIT | --base-qlv4 QLV4] [--new QLV4] [--repeat N] [--keep]
#   --base COMMIT  the commit to compare with (default: the commit before the one that
#                  brought the mixture of stresses, viewer/analysis/stress_mixture.cpp)
#   --base-qlv4 QLV4  a qlv4 already built from the base: nothing is built
#   --new QLV4     the qlv4 to measure (default: build/bin/qlv4); qlmain and qlsynth are
#                  taken from the same folder
#   --repeat N     runs of each program per result (default 3)
#   --keep         keep the temporary folder (its path is printed)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
base=""
old=""
new="$repo/build/bin/qlv4"
repeat=3
keep=0
while [ $# -gt 0 ]; do
    case "$1" in
        --base) base=$2; shift 2 ;;
        --base-qlv4) old=$(realpath "$2"); shift 2 ;;
        --new) new=$2; shift 2 ;;
        --repeat) repeat=$2; shift 2 ;;
        --keep) keep=1; shift ;;
        *) sed -n '2,22p' "$0" >&2; exit 2 ;;
    esac
done
if [ -z "$base" ] && [ -z "$old" ]; then
    first=$(git -C "$repo" log --format=%H --diff-filter=A -- viewer/analysis/stress_mixture.cpp | tail -n 1)
    if [ -z "$first" ]; then
        echo "compare_solutions.sh: no commit brings stress_mixture.cpp; give --base" >&2
        exit 2
    fi
    base=$(git -C "$repo" rev-parse "$first^")
fi
new=$(realpath "$new")
bin=$(dirname "$new")
for program in "$new" "$bin/qlmain" "$bin/qlsynth"; do
    [ -x "$program" ] || { echo "compare_solutions.sh: $program not found (build qlv4, qlmain, qlsynth)" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/compare_solutions.XXXXXX")
if [ "$keep" = 1 ]; then echo "temporary folder: $work"; else trap 'rm -rf "$work"' EXIT; fi

if [ -n "$old" ]; then
    echo "base: $old"
else
    echo "base: $(git -C "$repo" log -1 --format='%h %s' "$base")"
fi
echo "new:  $new"
if [ -z "$old" ]; then
    echo "building the base's qlv4 in $work/base ..."
    mkdir -p "$work/base/src"
    git -C "$repo" archive "$base" | tar -x -C "$work/base/src"
    cmake -S "$work/base/src" -B "$work/base/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
          -DQUILLON_BUILD_TESTS=OFF -DQUILLON_BUILD_BENCH=OFF > "$work/base/build.log" 2>&1
    cmake --build "$work/base/build" --target qlv4 -j2 >> "$work/base/build.log" 2>&1 ||
        { tail -n 20 "$work/base/build.log" >&2; exit 1; }
    old="$work/base/build/bin/qlv4"
fi

# The home folder of the runs: the supplied grid, scores and settings; both viewers
# read the grid from there.
home="$work/home"
mkdir -p "$home"
cp "$repo/data/pref.txt" "$repo/data/qln_array.txt" "$repo/data/Unif60000.cgp" "$home/"

# The results: the bundled examples as the README inverts them, and 70 mechanisms.
declare -a results
invert() {
    local data=$1 class=$2 k=$3 name
    name=$(basename "${data%.*}")
    (cd "$home" && "$bin/qlmain" --data "$data" --result "$name.ql4" --class "$class" -k "$k" --overwrite > /dev/null)
    results+=("$home/$name.ql4")
}
invert "$repo/examples/single_stress.fdt" 1 4
invert "$repo/examples/two_stresses.fdt" 1 5
invert "$repo/examples/focal.fmd" 2 5
"$bin/qlsynth" -o "$home/mechanisms70.fmd" -s "30 5 120 0 0.6" -n 70 --noise 10 --seed 20261213 > /dev/null
invert "$home/mechanisms70.fmd" 2 4

# Wall and CPU (user + system) seconds of one run, "wall cpu".
run_once() {
    local program=$1 result=$2 start end
    start=$(date +%s.%N)
    /usr/bin/time -f "%U %S" -o "$work/cpu" "$program" --solutions "$result" --home "$home" > /dev/null 2>&1
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" '{ printf "%.3f %.3f", b - a, $1 + $2 }' "$work/cpu"
}
smaller() { awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a < b) ? a : b }'; }

printf "\n%-22s %10s %10s %10s %10s %10s\n" "result" "base s" "new s" "base/new" "base CPU" "new CPU"
for result in "${results[@]}"; do
    wall_old=""; wall_new=""; cpu_old=""; cpu_new=""
    for ((r = 0; r < repeat; ++r)); do
        read -r wall cpu <<< "$(run_once "$old" "$result")"
        wall_old=$(smaller "$wall" "$wall_old"); cpu_old=$(smaller "$cpu" "$cpu_old")
        read -r wall cpu <<< "$(run_once "$new" "$result")"
        wall_new=$(smaller "$wall" "$wall_new"); cpu_new=$(smaller "$cpu" "$cpu_new")
    done
    awk -v n="$(basename "$result")" -v o="$wall_old" -v w="$wall_new" -v co="$cpu_old" -v cn="$cpu_new" \
        'BEGIN { printf "%-22s %10.2f %10.2f %10.2f %10.2f %10.2f\n", n, o, w, o / w, co, cn }'
done
