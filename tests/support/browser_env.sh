# Sourced by the browser checks: a scratch folder $root, removed on exit, with
# the programs' temp, settings and registry places pointed into it, no real
# opener, and pages set to load their scripts from the host that serves them.
#
# CTest points HOME, the XDG folders and TMPDIR into a scratch folder; make
# them, and fail when something appears where the tool set keeps files in the
# real home folder (the browser keeps its profile under HOME).
for v in HOME XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME XDG_RUNTIME_DIR TMPDIR; do
  if [ -n "${!v:-}" ]; then mkdir -p -m 700 "${!v}"; fi
done
source "$(dirname "${BASH_SOURCE[0]}")/home_guard.sh"
real_home=$(getent passwd "$(id -u)" | cut -d: -f6)
home_guard_start "$real_home" || { echo "home guard: the real home $real_home cannot be checked" >&2; exit 1; }

root=$(mktemp -d)
# The browser's own temp folder: a short path, since it makes a socket there
# and socket paths are limited to 108 bytes.
browser_tmp=$(mktemp -d /tmp/tw-browser.XXXXXX)
trap 'rc=$?; rm -rf "$root" "$browser_tmp"; home_guard_check || rc=1; exit $rc' EXIT
export TMPDIR=$root/tmp TARNWELL_COMMON_DOCUMENTS=$root/docs TARNWELL_REGISTRY_FILE=$root/registry.reg
export TARNWELL_OPENER=true
mkdir -p "$TMPDIR" "$TARNWELL_COMMON_DOCUMENTS"
chmod 700 "$TMPDIR" "$TARNWELL_COMMON_DOCUMENTS"
"$(dirname "${BASH_SOURCE[0]}")/../../scripts/local_settings.sh"
