#!/bin/sh
# Runs a Windows test program under wine with an X display: the one in
# DISPLAY when there is one, else a private Xvfb for this run.
# usage: run-with-display.sh WINE PROGRAM [ARGUMENT...]
if [ -n "${DISPLAY:-}" ]; then
  exec "$@"
fi
exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" "$@"
