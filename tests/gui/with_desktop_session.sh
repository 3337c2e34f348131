#!/usr/bin/env bash
# Runs a command in a desktop session of its own: an X server (Xvfb) on a free display, a session
# bus in the given Secret Service situation (see ../keyring/with_secret_service.sh) and the
# accessibility bus, so that tests can drive the real window the way a screen reader does.
# Usage: with_desktop_session.sh MODE COMMAND [ARGS...]
set -euo pipefail
mode=$1
shift
here=$(cd "$(dirname "$0")" && pwd)

exec {display_fd}<> <(:)
# -noreset: the server otherwise resets whenever its last client leaves (the session's own
# programs connect and leave as it starts), and a program connecting meanwhile finds no display.
Xvfb -displayfd "$display_fd" -screen 0 1280x800x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
# Wait for the server to be gone: a dying server removes its socket, which a next server on the
# same display number may already have created.
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null || true' EXIT
read -r -t 20 -u "$display_fd" display_number
export DISPLAY=":$display_number"

export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
"$here/../keyring/with_secret_service.sh" "$mode" bash -c '
  # The accessibility bus is started here: a bus without service activation cannot start it.
  /usr/libexec/at-spi-bus-launcher --launch-immediately &
  launcher=$!
  "$@"
  status=$?
  kill $launcher 2>/dev/null
  exit $status' bash "$@"
