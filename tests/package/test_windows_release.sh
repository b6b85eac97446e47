#!/bin/bash
# The Windows release beside the zip and the installer (cmake/KelvaneWindowsRelease.cmake), made
# from a small Qt prefix of the test's own whose source/ holds a .dsc, the tarball it names,
# BUILD.txt and qt-for-windows.sh: the source archive holds them with the MinGW-w64 versions and
# the game's own source, and SHA256SUMS checks the three files. A tarball that is not the one
# the .dsc names, and a Qt without source/, are refused.
#   test_windows_release.sh RELEASE_SCRIPT PROJECT_SOURCE
set -euo pipefail
script=$1
project=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "windows release: $*" >&2
    exit 1
}
name=kelvane-9.9-windows-x86_64
make_release() { # qt build
    mkdir -p "$2"
    echo zip >"$2/$name.zip"
    echo installer >"$2/$name.exe"
    echo "The compiler: x86_64-w64-mingw32-g++-posix (GCC) 12-posix" >"$work/mingw-w64-versions.txt"
    cmake -DQT="$1" -DBUILD="$2" -DNAME=$name -DSOURCE="$project" -DMINGW="$work/mingw-w64-versions.txt" \
        -P "$script" >"$2/log" 2>&1
}

qt=$work/qt
mkdir -p "$qt/source"
(cd "$qt/source" && mkdir qtbase && echo 'int main() {}' >qtbase/main.cpp &&
    tar cJf qt6-base_6.4.2+dfsg.orig.tar.xz qtbase && rm -r qtbase)
tarball=$qt/source/qt6-base_6.4.2+dfsg.orig.tar.xz
cat >"$qt/source/qt6-base_6.4.2+dfsg-10.dsc" <<DSC
Format: 3.0 (quilt)
Source: qt6-base
Version: 6.4.2+dfsg-10
Checksums-Sha256:
 $(sha256sum "$tarball" | cut -d' ' -f1) $(stat -c %s "$tarball") $(basename "$tarball")
DSC
echo "configure -xplatform win32-g++" >"$qt/source/BUILD.txt"
echo "#!/bin/sh" >"$qt/source/qt-for-windows.sh"

# ---- a release ----
make_release "$qt" "$work/build" || { cat "$work/build/log" >&2; fail "no release from a Qt with its source"; }
(cd "$work/build" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not check"
[[ $(cut -d' ' -f3 "$work/build/SHA256SUMS" | tr '\n' ' ') == "$name.zip $name.exe $name-source.tar.xz " ]] ||
    fail "SHA256SUMS names: $(cut -d' ' -f3 "$work/build/SHA256SUMS")"
held=$(tar tJf "$work/build/$name-source.tar.xz" | grep -v '/$' | sort)
expected=$(sort <<EOF2
$name-source/kelvane.tar.gz
$name-source/mingw-w64-versions.txt
$name-source/qt/BUILD.txt
$name-source/qt/qt-for-windows.sh
$name-source/qt/qt6-base_6.4.2+dfsg-10.dsc
$name-source/qt/qt6-base_6.4.2+dfsg.orig.tar.xz
EOF2
)
[[ $held == "$expected" ]] || fail "the source archive holds:"$'\n'"$held"
tar xJf "$work/build/$name-source.tar.xz" -C "$work" "$name-source/qt/$(basename "$tarball")"
cmp -s "$tarball" "$work/$name-source/qt/$(basename "$tarball")" || fail "the archive's Qt tarball is not Qt's"
echo "release: the source archive holds Qt's .dsc and tarball, BUILD.txt, qt-for-windows.sh, the MinGW-w64" \
    "versions and the game's source; SHA256SUMS checks"

# ---- refused ----
echo changed >>"$tarball"
! make_release "$qt" "$work/changed" || fail "a tarball other than the .dsc names was released"
tr -s '\n ' '  ' <"$work/changed/log" | grep -q "is not the file .*\.dsc names" || fail "the changed tarball was refused unclearly: $(cat "$work/changed/log")"
rm -r "$qt/source"
! make_release "$qt" "$work/none" || fail "a Qt without its source was released"
tr -s '\n ' '  ' <"$work/none/log" | grep -q "keeps no source/" || fail "a Qt without source was refused unclearly: $(cat "$work/none/log")"
[[ ! -e $work/none/SHA256SUMS ]] || fail "SHA256SUMS was written for a refused release"
echo "release: a changed tarball and a Qt without source/ are refused"
