#!/bin/sh
# Runs a test with a home and settings folders of its own, removed after it:
# nothing a test does reaches the real home folder (~/.config above all).
home=$(mktemp -d "${TMPDIR:-/tmp}/corvana-test-home.XXXXXX") || exit 1
trap 'rm -rf "$home"' EXIT
HOME=$home XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$home/.cache XDG_DATA_HOME=$home/.local/share
export HOME XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME
"$@"
