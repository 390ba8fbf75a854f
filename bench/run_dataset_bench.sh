#!/bin/bash
# Runs bench_dataset against SQLite and a PostgreSQL server of its own whose
# data directory is kept in the cache, so the big tables are made only once.
# Usage: bench/run_dataset_bench.sh <build dir> [benchmark options...]
# With TESS_PG_URL set, that server is used instead.
set -euo pipefail
build=${1:?build directory}
shift
export TESS_BENCH_CACHE=${TESS_BENCH_CACHE:-/tmp/tess-bench-cache}
mkdir -p "$TESS_BENCH_CACHE"
started=
if [ -z "${TESS_PG_URL:-}" ]; then
  . "$(dirname "$0")/../scripts/pgserver.sh"
  PGBIN=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
  if [ -n "$PGBIN" ]; then
    pgdata="$TESS_BENCH_CACHE/pg"
    port=$(pg_free_port)
    su=postgres
    [ "$(id -u)" -ne 0 ] && su=$(id -un)
    if [ ! -d "$pgdata/data" ]; then
      mkdir -p "$pgdata"
      [ "$(id -u)" -eq 0 ] && chown postgres: "$pgdata"
      pg_as "$PGBIN/initdb" -D "$pgdata/data" -U "$su" -A trust -E UTF8 --locale=C.UTF-8 >"$pgdata/initdb.log" 2>&1
    fi
    pg_as "$PGBIN/pg_ctl" -D "$pgdata/data" -l "$pgdata/log" -w -t 60 \
      -o "-p $port -k $pgdata -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=50" start >/dev/null
    started="$PGBIN/pg_ctl -D $pgdata/data"
    export TESS_PG_URL="postgres://$su@127.0.0.1:$port/postgres"
    trap 'pg_as $started -m fast -w stop >/dev/null 2>&1 || true' EXIT
  fi
fi
QT_QPA_PLATFORM=offscreen ${BENCH_WRAP:-} "$build/bench/bench_dataset" "$@"
