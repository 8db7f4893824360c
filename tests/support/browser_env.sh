# Sourced by the browser checks: a scratch folder $root, removed on exit, with
# the programs' temp, settings and registry places pointed into it, no real
# opener, and pages set to load their scripts from the host that serves them.
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
export TMPDIR=$root/tmp TARNWELL_COMMON_DOCUMENTS=$root/docs TARNWELL_REGISTRY_FILE=$root/registry.reg
export TARNWELL_OPENER=true
mkdir -p "$TMPDIR" "$TARNWELL_COMMON_DOCUMENTS"
chmod 700 "$TMPDIR" "$TARNWELL_COMMON_DOCUMENTS"
"$(dirname "${BASH_SOURCE[0]}")/../../scripts/local_settings.sh"
