#!/usr/bin/env bash
# Fails when a file includes a folder its own folder may not use: the arrows of the layout
# (README "How the pieces fit") run one way, and only the host application and tests reach
# the simulation behind the host facade.
set -euo pipefail
cd "$(dirname "$0")/.."

# folder -> folders it may include (host = the facade only, not host/sim or host/widgets; the
# facade reaches the simulation only through its platform interface)
declare -A allowed=(
    [host/sim]="host host/sim"
    [host/widgets]="host host/widgets"
    [host]="host"
    [model]="model host"
    [db]="db model host"
    [http]="http model host"
    [vision]="vision"
    [advance]="advance vision http db model host"
    [ui]="ui advance model host host/widgets"
    [plugin]="plugin ui advance http db model host host/widgets"
    [hostapp/core]="hostapp/core host host/sim server"
    [hostapp/replay]="hostapp/replay hostapp/core host host/sim"
    [hostapp/gui]="hostapp/gui hostapp/core host host/sim"
    [hostapp]="hostapp hostapp/core hostapp/replay hostapp/gui"
    [server]="server"
)

folder_of() {
    case $1 in
        host/sim/*) echo host/sim ;;
        host/widgets/*) echo host/widgets ;;
        hostapp/*/*) echo "${1%/*}" ;;
        *) echo "${1%%/*}" ;;
    esac
}

bad=0
while IFS= read -r file; do
    own=$(folder_of "$file")
    [ -n "${allowed[$own]+x}" ] || continue
    while IFS= read -r inc; do
        target=$(folder_of "$inc")
        [ "$target" = "$inc" ] && continue # a header beside the file
        if [[ " ${allowed[$own]} " != *" $target "* ]]; then
            echo "$file: includes \"$inc\" ($own may not use $target)" >&2
            bad=1
        fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(git ls-files -co --exclude-standard -- '*.h' '*.cpp' '*.hpp')

if [ $bad -ne 0 ]; then
    echo "include arrows broken (see above)" >&2
    exit 1
fi
echo "include arrows: ok"
