#!/bin/sh
# kelvane.exe says what it is, read back with icoutils' wrestool: its version resource (the
# numbers Explorer sorts by and the texts of Properties > Details) and the application manifest
# Windows reads before the program starts (Windows 10 and later, common controls 6, per-monitor
# DPI awareness, UTF-8 as its ANSI code page).
#   test_windows_resources.sh KELVANE_EXE VERSION
set -eu
exe=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
    echo "kelvane.exe: $*" >&2
    failed=1
}

# ---- the version resource ----
wrestool --extract --type=16 --name=1 --raw "$exe" >"$work/version.bin"
[ -s "$work/version.bin" ] || { echo "kelvane.exe has no version resource" >&2; exit 1; }
# Its texts are UTF-16 strings, each ended by a NUL: a key, then its value.
iconv -f UTF-16LE -t UTF-8 "$work/version.bin" | tr '\0' '\n' | grep -a -v '^$' >"$work/version.txt" || true
value() { # key: the line after the key's
    awk -v key="$1" 'found { print; exit } substr($0, length($0) - length(key) + 1) == key { found = 1 }' "$work/version.txt"
}
while IFS='|' read -r key expected; do
    got=$(value "$key")
    [ "$got" = "$expected" ] || fail "$key is '$got', not '$expected'"
done <<TABLE
ProductName|Kelvane
ProductVersion|$version
FileVersion|$version
FileDescription|Kelvane, a falling-block puzzle game
OriginalFilename|kelvane.exe
LegalCopyright|© 2026 The Kelvane developers; GNU GPL 3.0 or later
TABLE
# The numbers: VS_FIXEDFILEINFO's signature and structure version, then the file's and the
# product's version, each as major, minor, patch, 0 in 16-bit words, little-endian.
words=$(echo "$version" | awk -F. '{ p = ($3 == "") ? 0 : $3
    printf "%02x 00 %02x 00 00 00 %02x 00", $2, $1, p }')
fixed="bd 04 ef fe 00 00 01 00 $words $words"
od -An -tx1 -v "$work/version.bin" | tr -s ' \n' ' ' | grep -q "$fixed" ||
    fail "the version numbers are not $version (expected the bytes $fixed)"

# ---- the manifest: resource 1 of type 24, as Windows looks for it ----
wrestool --extract --type=24 --name=1 --raw "$exe" >"$work/manifest.xml"
[ -s "$work/manifest.xml" ] || { echo "kelvane.exe has no application manifest" >&2; exit 1; }
while IFS='|' read -r what pattern; do
    grep -q "$pattern" "$work/manifest.xml" || fail "its manifest does not state $what"
done <<'TABLE'
Windows 10 and later|<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>
common controls 6|name="Microsoft.Windows.Common-Controls" version="6.0.0.0"
per-monitor DPI awareness, version 2|<dpiAwareness [^>]*>PerMonitorV2</dpiAwareness>
per-monitor DPI awareness before Windows 10 1607|<dpiAware [^>]*>true/pm</dpiAware>
UTF-8 as its code page|<activeCodePage [^>]*>UTF-8</activeCodePage>
that it runs as its user|<requestedExecutionLevel level="asInvoker"
TABLE
[ "$failed" = 0 ] || exit 1
echo "kelvane.exe: version $version ($(value FileDescription)), manifest for Windows 10 and later," \
    "common controls 6, PerMonitorV2, UTF-8"
