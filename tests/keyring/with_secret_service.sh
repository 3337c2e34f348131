#!/usr/bin/env bash
# Runs a command against a session bus of its own, in one of these situations:
#   unlocked      gnome-keyring's Secret Service with an unlocked login keyring
#   no-service    a session bus on which nothing provides the Secret Service
#   unresponsive  a Secret Service that takes every call and never answers
#   no-bus        no session bus at all
# Usage: with_secret_service.sh MODE COMMAND [ARGS...]
set -euo pipefail
mode=$1
shift
here=$(cd "$(dirname "$0")" && pwd)

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/.cache" "$home/.local/share" "$home/run"
chmod 700 "$home/run"
export HOME=$home XDG_RUNTIME_DIR=$home/run XDG_DATA_HOME=$home/.local/share XDG_CACHE_HOME=$home/.cache
unset DBUS_SESSION_BUS_ADDRESS

wait_for_secret_service='
  for _ in $(seq 100); do
    if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
         org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q true; then
      exec "$@"
    fi
    sleep 0.1
  done
  echo "the Secret Service did not appear on the bus" >&2
  exit 1'

case "$mode" in
  unlocked)
    # The daemon returns before it owns its bus name: wait for the name before the first call.
    exec dbus-run-session -- bash -c '
      echo -n "keyring-test-password" | gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null
      '"$wait_for_secret_service" bash "$@"
    ;;
  no-service)
    exec dbus-run-session --config-file="$here/session_bus.conf" -- "$@"
    ;;
  unresponsive)
    exec dbus-run-session --config-file="$here/session_bus.conf" -- bash -c '
      "$HANGING_SECRET_SERVICE" &
      '"$wait_for_secret_service" bash "$@"
    ;;
  no-bus)
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$home/no-such-bus"
    "$@"
    ;;
  *)
    echo "unknown mode $mode" >&2
    exit 2
    ;;
esac
