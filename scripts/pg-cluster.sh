#!/usr/bin/env bash
# A throw-away PostgreSQL cluster for the tests, in DIR, listening only on a Unix socket in DIR.
#   pg-cluster.sh start DIR     initdb (when DIR has no cluster) and start; prints the URI
#   pg-cluster.sh stop DIR      stop (DIR stays; remove it yourself)
#   pg-cluster.sh restart DIR   stop and start again (what a database restart looks like to clients)
#   pg-cluster.sh uri DIR       the libpq URI of the cluster's "postgres" database
# PostgreSQL refuses to run as root: as root the cluster runs as the "postgres" user.
# QKA_PG_DURABLE=1: commits reach the disk (fsync on), for benchmarks set against SQLite's full sync.
set -euo pipefail
cmd=${1:-}
dir=${2:-}
if [ -z "$cmd" ] || [ -z "$dir" ]; then
    echo "usage: $0 start|stop|restart|uri DIR" >&2
    exit 2
fi
bindir=${QKA_PG_BINDIR:-$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n1)}
if [ ! -x "$bindir/pg_ctl" ]; then
    echo "pg-cluster: no PostgreSQL server found (install postgresql)" >&2
    exit 1
fi
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)

as_owner() {
    if [ "$(id -u)" -eq 0 ]; then
        runuser -u postgres -- "$@"
    else
        "$@"
    fi
}

uri() {
    echo "postgresql:///postgres?host=$dir&user=postgres"
}

start() {
    # The server outlives this script: it must not hold what the caller had open (a build lock).
    local fd
    for fd in /proc/$$/fd/*; do
        fd=${fd##*/}
        if [ "$fd" -gt 2 ] && [ "$fd" -lt 255 ]; then
            eval "exec $fd>&-" 2>/dev/null || true
        fi
    done
    if [ "$(id -u)" -eq 0 ]; then
        chown postgres: "$dir"
    fi
    chmod 700 "$dir"
    if [ ! -f "$dir/data/PG_VERSION" ]; then
        as_owner "$bindir/initdb" -D "$dir/data" -U postgres -A trust -E UTF8 --no-locale --no-sync >"$dir/initdb.log" 2>&1 \
            || { cat "$dir/initdb.log" >&2; exit 1; }
    fi
    # Socket only, in DIR; fsync off: the cluster is thrown away after the tests.
    local sync="-c fsync=off -c full_page_writes=off"
    if [ "${QKA_PG_DURABLE:-0}" = 1 ]; then
        sync="-c fsync=on -c full_page_writes=on"
    fi
    as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
        -o "-c listen_addresses='' -k $dir $sync -c max_connections=200" start >/dev/null \
        || { cat "$dir/server.log" >&2; exit 1; }
}

stop() {
    if [ -f "$dir/data/postmaster.pid" ]; then
        as_owner "$bindir/pg_ctl" -D "$dir/data" -m fast -w -t 60 stop >/dev/null
    fi
}

case "$cmd" in
start) start; uri ;;
stop) stop ;;
restart) stop; start ;;
uri) uri ;;
*) echo "usage: $0 start|stop|restart|uri DIR" >&2; exit 2 ;;
esac
