#!/bin/sh
# Runs a test on a private session bus with gnome-keyring's Secret Service, its login keyring
# made and unlocked with a password of the test's, in a home folder of its own: with_secret_store.sh PROGRAM.
set -eu
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
exec dbus-run-session -- sh -c 'printf "davudor-test" | gnome-keyring-daemon --unlock --components=secrets >/dev/null && DAVUDOR_TEST_SECRET_STORE=1 "$0"' "$1"
