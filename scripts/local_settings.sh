#!/usr/bin/env bash
# Writes the two settings that make pages load three.js and the viewer scripts
# from the host that serves the page itself (the local script host): an empty
# URL scheme and an empty script server. The settings file lies under
# $TARNWELL_COMMON_DOCUMENTS (default ~/.local/share/Tarnwell).
set -euo pipefail
docs=${TARNWELL_COMMON_DOCUMENTS:-${XDG_DATA_HOME:-$HOME/.local/share}/Tarnwell}
ini=$docs/Temp/Tarnwell/_Setting/Tarnwell.ini
mkdir -p "$(dirname "$ini")"
printf '[Preference]\r\nhttp___2019_10=\r\nserver_2019_10=\r\n' > "$ini"
