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
real_home=$(getent passwd "$(id -u)" | cut -d: -f6)
tarnwell_paths() {
  { find "$real_home/.config/Tarnwell" "$real_home/.local/share/Tarnwell" 2>/dev/null
    find "$real_home" "$real_home/.config" "$real_home/.local/share" "$real_home/.cache" \
      -mindepth 1 -maxdepth 1 -iname '*tarnwell*' 2>/dev/null; } | sort -u
}
home_before=$(tarnwell_paths)
check_home() {
  local appeared
  appeared=$(comm -13 <(printf '%s\n' "$home_before") <(tarnwell_paths))
  if [ -n "$appeared" ]; then
    echo "written into the real home folder:" >&2
    printf '%s\n' "$appeared" >&2
    return 1
  fi
}

root=$(mktemp -d)
# The browser's own temp folder: a short path, since it makes a socket there
# and socket paths are limited to 108 bytes.
browser_tmp=$(mktemp -d /tmp/tw-browser.XXXXXX)
trap 'rc=$?; rm -rf "$root" "$browser_tmp"; check_home || rc=1; exit $rc' EXIT
export TMPDIR=$root/tmp TARNWELL_COMMON_DOCUMENTS=$root/docs TARNWELL_REGISTRY_FILE=$root/registry.reg
export TARNWELL_OPENER=true
mkdir -p "$TMPDIR" "$TARNWELL_COMMON_DOCUMENTS"
chmod 700 "$TMPDIR" "$TARNWELL_COMMON_DOCUMENTS"
"$(dirname "${BASH_SOURCE[0]}")/../../scripts/local_settings.sh"
