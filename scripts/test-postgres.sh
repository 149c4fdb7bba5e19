#!/usr/bin/env bash
# A private PostgreSQL 15 for the tests: its own data folder and port.
#   test-postgres.sh start DIR   prints the connection string on success
#   test-postgres.sh stop DIR
set -euo pipefail
CMD=$1
DIR=$2
BIN=/usr/lib/postgresql/15/bin

run_pg() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

case "$CMD" in
  start)
    [ -x "$BIN/initdb" ] || { echo "PostgreSQL 15 is not installed" >&2; exit 1; }
    if [ "$(id -u)" -eq 0 ]; then chown postgres: "$DIR"; fi
    PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
    run_pg "$BIN/initdb" -D "$DIR/data" -A trust -U postgres >"$DIR/initdb.log" 2>&1
    run_pg "$BIN/pg_ctl" -D "$DIR/data" -o "-p $PORT -k $DIR -c listen_addresses=127.0.0.1 -c max_connections=400 -c fsync=off" \
      -l "$DIR/log" -w start >/dev/null
    echo "host=127.0.0.1 port=$PORT user=postgres dbname=postgres"
    ;;
  stop)
    run_pg "$BIN/pg_ctl" -D "$DIR/data" -m fast stop >/dev/null 2>&1 || true
    rm -rf "$DIR"
    ;;
  *)
    echo "usage: $0 start|stop DIR" >&2
    exit 2
    ;;
esac
