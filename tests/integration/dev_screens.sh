#!/usr/bin/env bash
# tests/integration/dev_screens.py; $1 = the ferlow binary, $2 = the source dir.
set -euo pipefail
exec python3 "$2/tests/integration/dev_screens.py" "$1"
