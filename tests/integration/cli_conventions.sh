#!/usr/bin/env bash
# The command line's conventions, one case per row: arguments, the exit
# status, and a text that stdout or stderr must hold (and which of the two).
# $1 = the ferlow binary, $2 = the source dir, $3 = the build dir.
set -uo pipefail
ferlow=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
printf 'print(table.concat(arg, ","))\n' >args.lua
mkdir -p pkg && printf '{"firstScene": "Main"}' >pkg/app.json

failures=0
# status | stream | expected text | arguments (a bash word list)
while IFS='|' read -r status stream expected args; do
    [ -z "$status" ] && continue
    eval "set -- $args"
    "$ferlow" "$@" >out.txt 2>err.txt
    got=$?
    file=out.txt; [ "$stream" = err ] && file=err.txt
    if [ "$got" != "$status" ] || ! grep -qF -- "$expected" "$file"; then
        echo "FAIL: ferlow $args: status $got (want $status), $stream lacks: $expected" >&2
        sed 's/^/  out: /' out.txt >&2; sed 's/^/  err: /' err.txt >&2
        failures=$((failures + 1))
    fi
    # Usage errors say so on stderr only.
    if [ "$status" = 2 ] && [ -s out.txt ]; then
        echo "FAIL: ferlow $args: a usage error wrote to stdout" >&2
        failures=$((failures + 1))
    fi
done <<'CASES'
0|out|Usage: ferlow|
0|out|Subcommands:|--help
0|out|ferlow 0.|--version
0|out|ferlow 0.|-V
0|out|--frames|run --help
2|err|unknown command frob|frob
2|err|lua|frob
2|err|did you mean run?|rn
2|err|unknown option --frame|run pkg --frame 3
2|err|did you mean --frames?|run pkg --frame 3
2|err|did you mean --junit?|test --junt x.xml
2|err|FILE is required|lua
2|err|--log-level|run pkg --log-level loud
2|err|--screenshot no/such/dir/shot.png: the folder|run pkg --frames 1 --screenshot no/such/dir/shot.png
2|err|--start needs --app|lua args.lua --start
1|err|/pkg/Scenes/Main.json: (file): missing first scene|lua args.lua --app pkg --start
0|out|x,-y,--app|lua args.lua x -- -y --app
0|out|-y|lua args.lua -- -y
2|err|must start with a letter|new 1bad
2|err|no/such/path: no such file or folder|test no/such/path
CASES

# The screenshot check comes before anything runs: no data folder was made.
[ ! -e "$work/never" ] || { echo "FAIL: a refused run made its data folder" >&2; failures=$((failures + 1)); }
"$ferlow" run pkg --data-dir "$work/never" --screenshot no/dir/x.png 2>/dev/null
[ ! -e "$work/never" ] || { echo "FAIL: a refused run made its data folder" >&2; failures=$((failures + 1)); }

[ "$failures" = 0 ] || { echo "$failures case(s) failed" >&2; exit 1; }
