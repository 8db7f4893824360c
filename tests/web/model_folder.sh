# Sourced by the browser checks that write a model of their own: a fresh
# folder $model for it, removed on exit. CTest points TMPDIR at a scratch
# folder that may not be there yet.
if [ -n "${TMPDIR:-}" ]; then mkdir -p -m 700 "$TMPDIR"; fi
model=$(mktemp -d)
trap 'rm -rf "$model"' EXIT
