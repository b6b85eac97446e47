#!/bin/bash
# The web release beside the site (cmake/KelvaneWebRelease.cmake), made from a small Qt prefix of
# the test's own whose source/ holds a .dsc, the tarballs it names, BUILD.txt and the scripts that
# built it: the source archive holds them with emscripten's version and the game's own source, and
# SHA256SUMS checks the archive. A tarball that is not the one the .dsc names, and a Qt without
# source/ or without one of its scripts, or a game's source that is no git checkout, are refused.
#   test_web_release.sh RELEASE_SCRIPT PROJECT_SOURCE
set -euo pipefail
script=$1
project=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "web release: $*" >&2
    exit 1
}
name=kelvane-9.9-web
echo "emcc (Emscripten gcc/clang-like replacement + linker emulating GNU ld) 3.1.69" >"$work/emscripten-version.txt"
make_release() { # qt release-folder
    mkdir -p "$2"
    cmake -DQT="$1" -DBUILD="$2" -DNAME=$name -DSOURCE="$project" -DEMSCRIPTEN_VERSION="$work/emscripten-version.txt" \
        -P "$script" >"$2/log" 2>&1
}

qt=$work/qt
mkdir -p "$qt/source"
cd "$qt/source"
mkdir qtbase debian && echo 'int main() {}' >qtbase/main.cpp && echo 'Source: qt6-base' >debian/control
tar cJf qt6-base_6.8.2+dfsg.orig.tar.xz qtbase && tar cJf qt6-base_6.8.2+dfsg-9.debian.tar.xz debian && rm -r qtbase debian
{
    printf 'Format: 3.0 (quilt)\nSource: qt6-base\nVersion: 6.8.2+dfsg-9\nChecksums-Sha256:\n'
    for tarball in qt6-base_6.8.2+dfsg.orig.tar.xz qt6-base_6.8.2+dfsg-9.debian.tar.xz; do
        echo " $(sha256sum $tarball | cut -d' ' -f1) $(stat -c %s $tarball) $tarball"
    done
    echo 'Files:'
    echo ' 0123456789abcdef0123456789abcdef 1 not-a-sha256-line.tar.xz'
} >qt6-base_6.8.2+dfsg-9.dsc
echo "cmake -S qt6-base -DQT_HOST_PATH=/usr" >BUILD.txt
for tool in qt-for-web.sh debian-apt.sh qt-cache.sh; do echo "#!/bin/sh # $tool" >$tool; done
cd "$work"

# ---- a release ----
make_release "$qt" "$work/release" || { cat "$work/release/log" >&2; fail "no release from a Qt with its source"; }
(cd "$work/release" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not check"
[[ $(cut -d' ' -f3 "$work/release/SHA256SUMS") == "$name-source.tar.xz" ]] ||
    fail "SHA256SUMS names: $(cut -d' ' -f3 "$work/release/SHA256SUMS")"
[[ $(ls "$work/release" | sort) == "$(printf '%s\n' $name-source.tar.xz SHA256SUMS log | sort)" ]] ||
    fail "the release folder holds more than the archive and its sums: $(ls "$work/release")"
held=$(tar tJf "$work/release/$name-source.tar.xz" | grep -v '/$' | sort)
expected=$(printf "$name-source/%s\n" kelvane.tar.gz emscripten-version.txt qt/BUILD.txt qt/qt-for-web.sh \
    qt/debian-apt.sh qt/qt-cache.sh qt/qt6-base_6.8.2+dfsg-9.dsc qt/qt6-base_6.8.2+dfsg.orig.tar.xz \
    qt/qt6-base_6.8.2+dfsg-9.debian.tar.xz | sort)
[[ $held == "$expected" ]] || fail "the source archive holds:"$'\n'"$held"
tar xJf "$work/release/$name-source.tar.xz" -C "$work"
for file in "$qt"/source/*; do
    cmp -s "$file" "$work/$name-source/qt/${file##*/}" || fail "the archive's ${file##*/} is not Qt's"
done
cmp -s "$work/emscripten-version.txt" "$work/$name-source/emscripten-version.txt" || fail "emscripten's version is not the build's"
tar xzf "$work/$name-source/kelvane.tar.gz" -C "$work" kelvane/CMakeLists.txt ||
    fail "the game's source lacks its CMakeLists.txt"
echo "release: the source archive holds Qt's .dsc and tarballs, BUILD.txt and the scripts, emscripten's" \
    "version and the game's source; SHA256SUMS checks"

# ---- refused ----
refused() { # what-was-done what-the-log-says
    ! make_release "$qt" "$work/refused" || fail "released: $1"
    tr -s '\n ' '  ' <"$work/refused/log" | grep -q "$2" || fail "refused unclearly, $1: $(cat "$work/refused/log")"
    [[ ! -e $work/refused/SHA256SUMS ]] || fail "SHA256SUMS was written, $1"
    rm -r "$work/refused"
}
cp "$qt/source/qt6-base_6.8.2+dfsg-9.debian.tar.xz" "$work/debian.tar.xz"
echo changed >>"$qt/source/qt6-base_6.8.2+dfsg-9.debian.tar.xz"
refused "a changed tarball" "is not the file .*\.dsc names"
rm "$qt/source/qt6-base_6.8.2+dfsg-9.debian.tar.xz"
refused "a missing tarball" "names qt6-base_6.8.2+dfsg-9.debian.tar.xz, which .* lacks"
mv "$work/debian.tar.xz" "$qt/source/qt6-base_6.8.2+dfsg-9.debian.tar.xz"
rm "$qt/source/debian-apt.sh"
refused "a Qt without one of its scripts" "keeps no source/ .* qt-for-web.sh, debian-apt.sh, qt-cache.sh"
touch "$qt/source/debian-apt.sh"
mkdir "$work/not-a-checkout"
(project=$work/not-a-checkout && refused "the game's source not from git" "is no git checkout")
rm -r "$qt/source"
refused "a Qt without source/" "keeps no source/.*tools/qt-for-web.sh"
echo "release: a changed or missing tarball, a missing script, a source that is no checkout and a Qt" \
    "without source/ are refused"
