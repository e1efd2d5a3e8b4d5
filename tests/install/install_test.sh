#!/usr/bin/env bash
# An installed tree and the Debian package, used as a user would: each is put in
# a temporary folder (cmake --install into a prefix; cpack -G DEB, unpacked with
# dpkg-deb -x), and its programs are run from an unrelated empty folder. They
# must find their data and manuals in their own tree, give the same votes as the
# build's runnable folder, and print the project's version.
#
#   install_test.sh BUILD_DIR SOURCE_DIR VERSION [CMAKE CPACK]
set -euo pipefail
build=$1
source=$2
version=$3
cmake=${4:-cmake}
cpack=${5:-cpack}
work=$(mktemp -d "${TMPDIR:-/tmp}/quillon-install-XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

programs=(qlmain qlv4 qlconvert qlsynth qlgrid qlscore qlrecover)

# The vote lines of a result: everything between the grid's name and "Data = ".
votes() { sed -n '/\.cgp\r\{0,1\}$/,/^Data = /p' "$1" | sed '1d;$d'; }

# The build's own result, for the comparison.
mkdir "$work/reference"
(cd "$work/reference" && "$build/bin/qlmain" --home "$build/bin" --data "$source/examples/single_stress.fdt" \
  --result reference.ql4 --class 1 -k 4 --overwrite > console.txt) || fail "qlmain of the build"
votes "$work/reference/reference.ql4" > "$work/reference/votes.txt"
[ -s "$work/reference/votes.txt" ] || fail "the build's result has no votes"

# check_tree ROOT NAME: ROOT holds bin/ and share/ of an installation.
check_tree() {
  local root=$1 name=$2
  echo "== $name: $root"
  for p in "${programs[@]}"; do
    [ -x "$root/bin/$p" ] || fail "$name: bin/$p missing"
    [ -s "$root/share/man/man1/$p.1.gz" ] || fail "$name: no man page share/man/man1/$p.1.gz"
    local line
    line=$("$root/bin/$p" --version) || fail "$name: $p --version failed"
    [ "$line" = "$p (Quillon) $version" ] || fail "$name: $p --version printed '$line'"
  done
  for f in Unif60000.cgp cgp31.cgp qln_array.txt pref.txt; do
    [ -s "$root/share/quillon/$f" ] || fail "$name: share/quillon/$f missing"
  done
  for f in man_e.pdf man_j.pdf examples/single_stress.fdt; do
    [ -s "$root/share/doc/quillon/$f" ] || fail "$name: share/doc/quillon/$f missing"
  done
  local extra
  extra=$(find "$root/bin" -type f $(printf -- '-not -name %s ' "${programs[@]}"))
  [ -z "$extra" ] || fail "$name: bin/ holds more than the programs: $extra"

  # From an empty folder elsewhere: the engine says where its files come from.
  local run="$work/run-$name"
  mkdir "$run"
  (cd "$run" && "$root/bin/qlmain" --data "$root/share/doc/quillon/examples/single_stress.fdt" \
    --result result.ql4 --class 1 -k 4 > console.txt) || { cat "$run/console.txt"; fail "$name: qlmain failed"; }
  grep -q "the engine's files are read from $root/share/quillon\$" "$run/console.txt" ||
    fail "$name: qlmain did not name the installed data folder: $(cat "$run/console.txt")"
  votes "$run/result.ql4" > "$run/votes.txt"
  cmp -s "$run/votes.txt" "$work/reference/votes.txt" || fail "$name: the votes differ from the build's"
  (cd "$run" && "$root/bin/qlv4" --export result.ql4 picture.png > export.txt 2>&1) ||
    { cat "$run/export.txt"; fail "$name: qlv4 --export failed"; }
  [ "$(head -c 8 "$run/picture.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
    fail "$name: picture.png is not a PNG file"
  # The viewer's grid comes from the installed data folder too, read by the name in the result.
  (cd "$run" && "$root/bin/qlv4" --average result.ql4 > average.txt 2>&1) ||
    { cat "$run/average.txt"; fail "$name: qlv4 --average failed"; }
  echo "   ok: layout, versions, qlmain and qlv4 from $run"
}

"$cmake" --install "$build" --prefix "$work/prefix" > "$work/install.log" || { cat "$work/install.log"; fail "cmake --install"; }
check_tree "$work/prefix" prefix

(cd "$build" && "$cpack" -G DEB -B "$work/package" > "$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack -G DEB"; }
deb=$(ls "$work"/package/quillon_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6core6 libqt6widgets6 libjpeg; do
  [[ "$depends" == *"$lib"* ]] || fail "the package's dependencies lack $lib: $depends"
done
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version $(dpkg-deb -f "$deb" Version)"
dpkg-deb -x "$deb" "$work/unpacked"
check_tree "$work/unpacked/usr" package
echo "package $(basename "$deb"): Depends: $depends"
