# shellcheck shell=bash
# A disc image in its drive: the image mounted read-only with fuseiso on a
# folder, as a disc image is used where the kernel has no ISO 9660 driver.
# Shell functions for the demo (scripts/demo) and the end-to-end tests
# (tests/e2e/cases.sh). The C++ tests (tests/support/fuse_disc.cpp) run
# this file as a program:
#
#   bash scripts/lib/disc.sh mount IMAGE FOLDER   # exit 77: no fuseiso or no FUSE
#   bash scripts/lib/disc.sh unmount FOLDER
#
# Needs: fuseiso, and FUSE (/dev/fuse).

# Seconds that fuseiso may take until the disc's files show.
DISC_TIMEOUT=${DISC_TIMEOUT:-10}

# Whether this machine can mount a disc image.
disc_can_mount() {
  command -v fuseiso >/dev/null && [ -e /dev/fuse ]
}

# Mounts the disc image $1 on the folder $2 and waits until its files show:
# fuseiso returns before it serves the mount. Says why where it fails, and
# leaves nothing mounted then.
disc_mount() {
  local waited=0
  mkdir -p "$2" || return 1
  if ! fuseiso "$1" "$2"; then
    echo "fuseiso could not mount $1 on $2" >&2
    return 1
  fi
  until mountpoint -q "$2" 2>/dev/null && [ -n "$(ls -A "$2" 2>/dev/null)" ]; do
    if [ "$waited" -ge $((DISC_TIMEOUT * 10)) ]; then
      echo "fuseiso shows no files of $1 on $2 within $DISC_TIMEOUT s" >&2
      disc_unmount "$2"
      return 1
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
}

# Unmounts the disc on the folder $1, if one is there (also one whose
# fuseiso has gone).
disc_unmount() {
  fusermount -u -z "$1" 2>/dev/null || true
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  case ${1:-}:$# in
    mount:3)
      if ! disc_can_mount; then
        echo "no fuseiso or no FUSE on this machine to mount a disc image" >&2
        exit 77
      fi
      disc_mount "$2" "$3"
      ;;
    unmount:2)
      disc_unmount "$2"
      ;;
    *)
      echo "usage: $0 mount IMAGE FOLDER | unmount FOLDER" >&2
      exit 2
      ;;
  esac
fi
