# Starts what the Windows programs need for a run: the Wine prefix (created once), a private
# Xvfb display and a persistent wineserver. Everything started here is stopped by
# installer_session_stop, which the caller puts in an EXIT trap.
# Usage: source tools/wine/session.sh; installer_session_start <build dir>
here_session=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here_session/env.sh"

installer_session_start() {
  local build_dir=$1
  installer_wine_env "$build_dir"
  mkdir -p "$build_dir/logs"
  installer_xvfb_pid=
  if [ -z "${INSTALLER_KEEP_DISPLAY:-}" ] || [ -z "${DISPLAY:-}" ]; then
    local display_file="$build_dir/logs/xvfb.display"
    rm -f "$display_file"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display_file" \
      </dev/null >"$build_dir/logs/xvfb.log" 2>&1 &
    installer_xvfb_pid=$!
    local i
    for i in $(seq 1 100); do
      [ -s "$display_file" ] && break
      sleep 0.1
    done
    [ -s "$display_file" ] || { echo "session: Xvfb did not start" >&2; return 1; }
    export DISPLAY=":$(tr -d '\n' <"$display_file")"
  fi
  mkdir -p "$WINEPREFIX"
  # A persistent server first, so wineboot and every later program share it.
  wineserver -p </dev/null >/dev/null 2>&1 &
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "session: creating the Wine prefix $WINEPREFIX"
  fi
  wineboot -i </dev/null >"$build_dir/logs/wineboot.log" 2>&1
  installer_private_user_folders
  installer_window_management "$installer_xvfb_pid"
  # wineboot has started the desktop shell (explorer) before the user's folders became real and
  # the window setting was made; a new prefix's shell then never answers for the desktop, and the
  # product and the older edition's command, which go through it, are not started. The session
  # starts again, so that every program of it sees the prefix as it now is.
  wineserver -k </dev/null >/dev/null 2>&1 || true
  wineserver -w </dev/null >/dev/null 2>&1 || true
  wineserver -p </dev/null >/dev/null 2>&1 &
  wineboot -i </dev/null >>"$build_dir/logs/wineboot.log" 2>&1
}

# Wine hands a top-level window to the display's window manager, and on hiding one waits up to
# 2 s for the manager to confirm it; a private Xvfb has no manager, so every hidden window cost
# those 2 s. Unmanaged, Wine places, frames and hides its windows itself, at once (on Xvfb no
# manager placed or framed them either). A display that was kept may have a manager: Wine's
# default there.
installer_window_management() {
  local key='HKCU\Software\Wine\X11 Driver'
  if [ -n "$1" ]; then
    wine reg add "$key" /v Managed /t REG_SZ /d N /f </dev/null >/dev/null 2>&1
  else
    wine reg delete "$key" /v Managed /f </dev/null >/dev/null 2>&1 || true
  fi
}

# Wine links the user's Desktop, Documents and a few more folders to the Linux home, which every
# prefix on the machine shares: a shortcut made in one prefix would show in all of them (and be
# removed by the clean-up of another) and stay in the home. Real folders keep each prefix apart;
# Wine leaves them so.
installer_private_user_folders() {
  local link
  for link in "$WINEPREFIX"/drive_c/users/*/* "$WINEPREFIX"/drive_c/users/*/AppData/Roaming/Microsoft/Windows/*; do
    [ -L "$link" ] || continue
    rm -f "$link"
    mkdir -p "$link"
  done
}

installer_session_stop() {
  wineserver -k </dev/null >/dev/null 2>&1 || true
  if [ -n "${installer_xvfb_pid:-}" ]; then
    kill "$installer_xvfb_pid" 2>/dev/null || true
    wait "$installer_xvfb_pid" 2>/dev/null || true
  fi
}
