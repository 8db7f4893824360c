# The shell scripts' guard of the real home folder (the C++ test programs have
# home_guard.cpp). Sourced; it defines:
#   tarnwell_paths HOME   the paths below HOME where the tool set keeps files:
#                         the contents of .config/Tarnwell and
#                         .local/share/Tarnwell, and every name holding
#                         "tarnwell" (any case) in HOME, .config, .local/share
#                         and .cache. Folders that are not there hold nothing;
#                         a folder that is there but cannot be read is a
#                         failure, said on the error stream.
#   home_guard_start HOME remembers what is there now.
#   home_guard_check      fails, naming them, when paths appeared since.
# Links are listed, never entered.

tarnwell_paths() {
  local home=$1 dir rc=0 listed
  listed=$(
    for dir in "$home/.config/Tarnwell" "$home/.local/share/Tarnwell"; do
      [ -e "$dir" ] || [ -L "$dir" ] || continue
      find "$dir" -mindepth 1 || { echo "home guard: cannot list $dir" >&2; exit 1; }
    done
    for dir in "$home" "$home/.config" "$home/.local/share" "$home/.cache"; do
      [ -d "$dir" ] && [ ! -L "$dir" ] || continue
      find "$dir" -mindepth 1 -maxdepth 1 -iname '*tarnwell*' ||
        { echo "home guard: cannot list $dir" >&2; exit 1; }
    done
  ) || rc=$?
  printf '%s\n' "$listed" | sed '/^$/d' | sort -u
  return "$rc"
}

home_guard_start() {
  home_guard_home=$1
  home_guard_before=$(tarnwell_paths "$home_guard_home")
}

home_guard_check() {
  local now appeared
  now=$(tarnwell_paths "$home_guard_home") || return 1
  appeared=$(comm -13 <(printf '%s\n' "$home_guard_before") <(printf '%s\n' "$now") | sed '/^$/d')
  if [ -n "$appeared" ]; then
    echo "written into the real home folder $home_guard_home:" >&2
    printf '%s\n' "$appeared" >&2
    return 1
  fi
}
