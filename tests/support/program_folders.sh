# Sourced by the tests that run a built program as users run it: makes the
# folders CTest points HOME, the XDG folders and TMPDIR at, and a scratch
# folder $root (removed at exit) that TMPDIR, TARNWELL_COMMON_DOCUMENTS and
# TARNWELL_REGISTRY_FILE point into; TARNWELL_OPENER opens nothing.
for v in HOME XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME XDG_RUNTIME_DIR TMPDIR; do
  if [ -n "${!v:-}" ]; then mkdir -p -m 700 "${!v}"; fi
done
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
export TMPDIR=$root/tmp TARNWELL_COMMON_DOCUMENTS=$root/docs TARNWELL_REGISTRY_FILE=$root/registry.reg
export TARNWELL_OPENER=true
mkdir -p -m 700 "$TMPDIR" "$TARNWELL_COMMON_DOCUMENTS"
