# shellcheck shell=bash
# Debian's archive as this system's apt knows it, for the scripts in tools/ (sourced, bash):
# where the archive is, and Debian source packages fetched through a private apt state of
# their own, so that the system's sources, lists and locks stay as they are.
#
# Nothing here names a mirror: the archive is the one apt already uses, read from apt itself
# (apt-get indextargets), so one-line `deb` lists, deb822 .sources files and mirror+ or file:
# URIs all count. Where apt has no Debian archive, the functions say so in one line and fail.

# The keyring that signs Debian's archive, whose signed Release files vouch for every index
# and through them every file fetched here.
debian_archive_keyring=/usr/share/keyrings/debian-archive-keyring.gpg

# debian_archive_uri LABEL [CODENAME]
# Prints the URI of the Debian archive whose Release file carries LABEL ("Debian" for the main
# archive, "Debian-Security" for the security one), as apt's sources write it; the one serving
# CODENAME when there are several. The label is read from the Release files apt has fetched,
# so a system whose lists were never fetched has none ("apt-get update" first).
debian_archive_uri() {
    local uri
    uri=$(apt-get indextargets --format '$(ORIGIN)|$(LABEL)|$(CODENAME)|$(REPO_URI)' 2>/dev/null |
        awk -F'|' -v label="$1" -v codename="${2:-}" '
            $1 == "Debian" && $2 == label && first == "" { first = $4 }
            $1 == "Debian" && $2 == label && $3 == codename { print $4; found = 1; exit }
            END { if (!found && first != "") print first }')
    if [[ -z $uri ]]; then
        echo "$0: apt has no source for Debian's archive labelled $1 (none in its sources, or its lists not fetched: apt-get update)" >&2
        return 1
    fi
    echo "${uri%/}"
}

# debian_http_uri URI
# Prints URI as a plain http(s) address for what is not apt (debootstrap, a root of its own):
# an http(s) URI as it is, a mirror+file: list by its first http(s) entry. Fails in one line for
# what has no such address here (a file: archive, a list of mirrors fetched from the network).
debian_http_uri() {
    local uri=$1 list entry
    case $uri in
    http://* | https://*)
        echo "$uri"
        return 0
        ;;
    mirror+file:*)
        list=${uri#mirror+file:}
        list=/${list##/} # mirror+file:/path and mirror+file:///path alike
        if [[ -r $list ]]; then
            # One mirror a line, each maybe followed by a tab and its metadata.
            entry=$(awk '$1 ~ /^https?:\/\// { print $1; exit }' "$list")
            if [[ -n $entry ]]; then
                echo "${entry%/}"
                return 0
            fi
        fi
        ;;
    esac
    echo "$0: apt's Debian archive $uri has no http(s) address that this script can use" >&2
    return 1
}

# fetch_debian_source PACKAGE VERSION DIR
# Fetches the Debian source package PACKAGE (a source package's name) at exactly VERSION from
# the release this system runs (its main, updates and security suites) into DIR, made if
# missing: the .dsc and the tarballs it names, each checked, and the tree they unpack to in
# DIR/PACKAGE, which must not exist yet. Writes only its progress, on standard error; fails
# (a status other than 0) on a source it cannot fetch or check, and then DIR may hold part of it.
#
# What is checked, and by whom: apt fetches the suites' Sources indexes and accepts them only
# if their Release file is signed by Debian's archive key (Signed-By below: the archive
# keyring, never a key of the system's). Those indexes give the SHA-256 of the .dsc and of each
# tarball; apt checks the files against them, and so does this function again, so nothing
# reaches DIR that the signed index does not vouch for. dpkg-source then unpacks with its checks
# on (no --no-check), refusing tarballs that do not match the .dsc's strong checksums. The .dsc's
# own signature is the uploader's: the developers' keyring (debian-keyring) could check it, but
# adds nothing the archive's signature does not already vouch for, and drops keys that expire
# or retire, which would refuse a source that is genuine; dpkg-source warns that it cannot
# check that signature, and that warning is expected.
#
# apt downloads as its own user, _apt, as it does for the system: when run as root, the folder
# it downloads into is made that user's.
fetch_debian_source() (
    set -euo pipefail
    local package=$1 version=$2 dir=$3 codename main security state
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    main=$(debian_archive_uri Debian "$codename")
    security=$(debian_archive_uri Debian-Security "$codename-security")
    [[ -e $debian_archive_keyring ]] || {
        echo "$0: no $debian_archive_keyring (package debian-archive-keyring) to check Debian's archive with" >&2
        exit 1
    }
    state=$(mktemp -d "${TMPDIR:-/tmp}/debian-apt.XXXXXX")
    trap 'rm -rf "$state"' EXIT
    chmod 755 "$state"
    mkdir -p "$state/sources.list.d" "$state/download"
    if [[ $(id -u) -eq 0 ]]; then
        chown _apt "$state/download"
    fi
    cat >"$state/sources.list.d/debian-src.sources" <<EOF
Types: deb-src
URIs: $main
Suites: $codename $codename-updates
Components: main
Signed-By: $debian_archive_keyring

Types: deb-src
URIs: $security
Suites: $codename-security
Components: main
Signed-By: $debian_archive_keyring
EOF
    local apt=(apt-get -qq -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$state/sources.list.d"
        -o Dir::State="$state/state" -o Dir::Cache="$state/cache" -o APT::Get::Only-Source=true)
    mkdir -p "$state/state/lists/partial" "$state/cache/archives/partial"
    echo "Fetching Debian's source of $package $version" >&2
    "${apt[@]}" update >&2
    # The files the signed index names for this source, with their SHA-256: 'URI' NAME SIZE SHA256:HASH.
    local listing names=() line name hash
    listing=$("${apt[@]}" source --print-uris "$package=$version")
    while read -r line; do
        [[ $line == "'"* ]] || continue
        read -r _ name _ hash <<<"$line"
        [[ $name =~ ^[A-Za-z0-9][A-Za-z0-9.+~_-]*$ && $hash == SHA256:* ]] || {
            echo "$0: apt names no SHA-256 for $name of $package $version" >&2
            exit 1
        }
        names+=("$name")
        printf '%s  %s\n' "${hash#SHA256:}" "$name" >>"$state/SHA256SUMS"
    done <<<"$listing"
    ((${#names[@]})) || {
        echo "$0: apt knows no source $package $version" >&2
        exit 1
    }
    (cd "$state/download" && "${apt[@]}" source --download-only "$package=$version" >&2)
    (cd "$state/download" && sha256sum --quiet --strict --check "$state/SHA256SUMS" >&2)
    mkdir -p "$dir"
    for name in "${names[@]}"; do
        cp "$state/download/$name" "$dir/$name"
    done
    (cd "$dir" && sha256sum --quiet --strict --check "$state/SHA256SUMS" >&2)
    local dsc
    for name in "${names[@]}"; do
        [[ $name == *.dsc ]] && dsc=$name
    done
    dpkg-source --require-strong-checksums -x "$dir/$dsc" "$dir/$package" >/dev/null
)
