#!/usr/bin/env bash
# Runs one of the README's commands as a newcomer would: in a fresh minimal Debian root that has
# only bash and git, on a clone of this checkout's HEAD.
#
#   tools/fresh-root.sh RELEASE COMMAND [ARGUMENT...]
#   tools/fresh-root.sh trixie ./kelvane.sh test
#   tools/fresh-root.sh bookworm ./kelvane.sh run
#
# The minimal base root of each release (debootstrap --variant=minbase, plus git) is made once
# from the mirror this machine's apt uses (tools/debian-apt.sh), checked against Debian's
# archive keyring, and kept in $KELVANE_ROOT_CACHE (default /var/cache/kelvane/roots). Each run copies it, clones the checkout into /work/kelvane inside the
# copy and runs the command there under chroot, with /dev bound whole (compositors need /dev/shm)
# and /proc and /sys mounted. Whatever happens, the mounts are undone, the processes left in the
# copy are ended and the copy is removed, so the clone and everything the command installs are
# fresh each time. Needs root. Ends with the command's status.
#
# Two options, before RELEASE, for a command that builds something to keep (./kelvane.sh web):
#   --share DIR       binds this machine's folder DIR at the same place in the copy, for a cache
#                     that outlives the run (the Qt built for the web)
#   --bring-back PATH copies PATH of the clone (a path inside the checkout) back into this
#                     checkout once the command has ended, replacing what was there
set -euo pipefail

usage() {
    echo "usage: $0 [--share DIR]... [--bring-back PATH]... RELEASE COMMAND [ARGUMENT...]   (RELEASE: bookworm, trixie, …)" >&2
    exit 2
}
shared=()
brought_back=()
while (($# >= 2)) && [[ $1 == --share || $1 == --bring-back ]]; do
    case $1 in
    --share) [[ $2 == /* && -d $2 ]] || usage; shared+=("$(realpath "$2")") ;;
    --bring-back)
        # A path inside the checkout, named plainly: never empty, absolute, "." or with a "..".
        [[ $2 =~ ^[A-Za-z0-9_][A-Za-z0-9_.-]*(/[A-Za-z0-9_][A-Za-z0-9_.-]*)*$ && $2 != *..* ]] || usage
        brought_back+=("$2")
        ;;
    esac
    shift 2
done
(($# >= 2)) || usage
release=$1
shift
[[ $release =~ ^[a-z]+$ ]] || usage
if [[ $(id -u) -ne 0 ]]; then
    echo "$0: must run as root (debootstrap, chroot and mounts)" >&2
    exit 1
fi

tools=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$tools/debian-apt.sh"
checkout=$(git -C "$tools" rev-parse --show-toplevel)
cache=${KELVANE_ROOT_CACHE:-/var/cache/kelvane/roots}
base=$cache/$release

ensure_tools() {
    local missing=()
    command -v debootstrap >/dev/null || missing+=(debootstrap)
    [[ -e $debian_archive_keyring ]] || missing+=(debian-archive-keyring)
    ((${#missing[@]})) || return 0
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y --no-install-recommends "${missing[@]}"
}

make_base() {
    local mirror security partial=$base.partial
    # The archives apt uses here, as addresses debootstrap and the root's own apt can reach.
    mirror=$(debian_archive_uri Debian "$release")
    mirror=$(debian_http_uri "$mirror")
    security=$(debian_archive_uri Debian-Security "$release-security")
    security=$(debian_http_uri "$security")
    if [[ ! -e $debian_archive_keyring ]]; then
        echo "$0: no $debian_archive_keyring to check the $release root with" >&2
        exit 1
    fi
    echo "Making the minimal $release root in $base from $mirror"
    if [[ -e $partial ]]; then
        remove_root "$partial"
    fi
    mkdir -p "$cache"
    # The keyring named, and its check forced: debootstrap would otherwise only warn, and
    # install what it cannot check, when a keyring is missing.
    debootstrap --variant=minbase --include=git --keyring="$debian_archive_keyring" --force-check-gpg \
        "$release" "$partial" "$mirror"
    rm -f "$partial/etc/apt/sources.list"
    cat >"$partial/etc/apt/sources.list.d/debian.sources" <<EOF
Types: deb
URIs: $mirror
Suites: $release $release-updates
Components: main
Signed-By: $debian_archive_keyring

Types: deb
URIs: $security
Suites: $release-security
Components: main
Signed-By: $debian_archive_keyring
EOF
    # No service that a package installs is started inside the root: it would outlive the run.
    printf '#!/bin/sh\nexit 101\n' >"$partial/usr/sbin/policy-rc.d"
    chmod 755 "$partial/usr/sbin/policy-rc.d"
    chroot "$partial" apt-get clean
    mv "$partial" "$base"
}

# ---- the copy, and undoing it on every exit ----

root=""

mounted_under() { # prints the mount points at or below $1, deepest first
    awk -v top="$1" '$5 == top || index($5, top "/") == 1 { print $5 }' /proc/self/mountinfo | sort -r
}

processes_in() { # prints the processes whose root directory is $1
    local pid link
    for pid in /proc/[0-9]*; do
        link=$(readlink "$pid/root" 2>/dev/null) || continue
        if [[ $link == "$1" ]]; then
            echo "${pid#/proc/}"
        fi
    done
}

end_processes_in() { # kills every process whose root directory is $1 and waits until all are gone
    local pids tries=0
    while mapfile -t pids < <(processes_in "$1") && ((${#pids[@]})); do
        if ((tries++ == 100)); then # 10 s
            echo "$0: processes ${pids[*]} in $1 did not end" >&2
            return 1
        fi
        kill -KILL "${pids[@]}" 2>/dev/null || true
        sleep 0.1
    done
}

# Removes the root $1: its processes ended, its mounts undone, and only then its files, which
# a mount left in place would reach beyond it. Fails, and leaves it, where either is left.
remove_root() {
    local ended=yes point
    end_processes_in "$1" || ended=no
    for point in $(mounted_under "$1"); do
        umount "$point" 2>/dev/null || umount --lazy "$point" || true
    done
    if [[ -n $(mounted_under "$1") ]]; then
        echo "$0: $1 still has mounts; left in place rather than removed" >&2
        return 1
    fi
    if [[ $ended == no ]]; then
        echo "$0: $1 left in place, as its processes are" >&2
        return 1
    fi
    rm -rf --one-file-system "$1"
}

clean_up() {
    local status=$?
    [[ -n $root && -d $root ]] || exit "$status"
    remove_root "$root" || exit 1
    exit "$status"
}

ensure_tools
mkdir -p "$cache"
# One run at a time makes a missing base root; the others wait for it.
exec 9>"$cache/.$release.lock"
flock 9
[[ -d $base ]] || make_base
flock -u 9

started=$(date +%s)
trap clean_up EXIT
trap 'exit 130' INT TERM
root=$(mktemp -d "/var/tmp/kelvane-$release.XXXXXX")
cp -a "$base/." "$root/"
cp /etc/resolv.conf "$root/etc/resolv.conf"
# The certificates this machine trusts beyond Debian's, for the registries it reaches through
# them; the copy's ca-certificates takes them in when it is installed.
if [[ -d /usr/local/share/ca-certificates ]]; then
    mkdir -p "$root/usr/local/share/ca-certificates"
    cp -r /usr/local/share/ca-certificates/. "$root/usr/local/share/ca-certificates/"
fi
before=$(chroot "$root" dpkg-query -W -f='.\n' | wc -l)
mkdir -p "$root/work"
git clone --quiet --no-hardlinks "$checkout" "$root/work/kelvane"
echo "Fresh $release root $root, clone of $(git -C "$checkout" rev-parse --short HEAD): $*"

mount --rbind /dev "$root/dev"
mount --make-rslave "$root/dev"
mount -t proc proc "$root/proc"
mount -t sysfs sysfs "$root/sys"
for dir in "${shared[@]}"; do
    mkdir -p "$root$dir"
    mount --bind "$dir" "$root$dir"
done

# What the command gets of this machine's environment: the job count its builds may use and the
# cache of Qt for the web, when they are set.
passed=()
for name in CMAKE_BUILD_PARALLEL_LEVEL KELVANE_QT_WEB_CACHE; do
    [[ -n ${!name:-} ]] && passed+=("$name=${!name}")
done

set +e
chroot "$root" /usr/bin/env -i HOME=/root TERM="${TERM:-dumb}" \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "${passed[@]}" \
    bash -c 'cd /work/kelvane && exec "$@"' bash "$@"
status=$?
set -e
for path in "${brought_back[@]}"; do
    if [[ -e $root/work/kelvane/$path ]]; then
        rm -rf "${checkout:?}/$path"
        mkdir -p "$(dirname "$checkout/$path")"
        cp -a "$root/work/kelvane/$path" "$checkout/$path"
        # Made by root in the copy; the checkout's owner owns it here.
        chown -R "$(stat -c %u:%g "$checkout")" "$checkout/$path"
    fi
done

after=$(chroot "$root" dpkg-query -W -f='.\n' | wc -l)
chroot "$root" apt-get clean >/dev/null 2>&1 || true
megabytes() { du -sm --one-file-system "$1" | cut -f1; }
installed=$(($(megabytes "$root") - $(megabytes "$root/work") - $(megabytes "$base")))
echo "Fresh $release root: '$*' ended with status $status after $(($(date +%s) - started)) s;" \
    "it installed $((after - before)) packages, $installed MB beyond the base root"
exit "$status"
