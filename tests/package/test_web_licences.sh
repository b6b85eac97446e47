#!/bin/bash
# The web site's licences (cmake/KelvaneWeb.cmake): README.txt gives every component a known
# version, each licence it names is in licenses/, and licenses/ holds nothing it does not name
# besides Qt's own selection, which leaves out the licences of what the site does not ship.
#   test_web_licences.sh SITE
set -euo pipefail
site=$1
fail() {
    echo "web licences: $*" >&2
    exit 1
}
readme=$site/README.txt
[[ -s $readme ]] || fail "no README.txt"
! grep -n "(unknown)" "$readme" || fail "README.txt gives a component no version"
named=$(grep -o 'licenses/[A-Za-z0-9./_-]*[A-Za-z0-9]' "$readme" | sort -u)
for path in $named; do
    [[ -s $site/$path || -d $site/$path ]] || fail "README.txt names $path, which the site lacks"
done
while read -r file; do
    path=${file#"$site/"}
    [[ $path == licenses/Qt/* ]] || grep -qxF "$path" <<<"$named" || fail "$path is not named in README.txt"
    [[ -s $file ]] || fail "$path is empty"
done < <(find "$site/licenses" -type f)
for kept in LGPL-3.0-only.txt GPL-3.0-only.txt debian-copyright; do
    [[ -s $site/licenses/Qt/$kept ]] || fail "Qt's $kept is missing"
done
for left_out in GPL-2.0-only.txt LicenseRef-Qt-Commercial.txt Qt-GPL-exception-1.0.txt GFDL-1.3-no-invariants-only.txt; do
    [[ ! -e $site/licenses/Qt/$left_out ]] || fail "Qt's $left_out applies to nothing the site ships"
done
echo "licences: every one README.txt names is on the site, and only those with Qt's selection"
