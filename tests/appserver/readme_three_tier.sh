#!/usr/bin/env bash
# Follows the README's three-tier section on the test run's PostgreSQL: its
# server block runs as written, then the server starts as its systemd unit
# would start it and a desktop logs in as ADMIN over TLS.
#   readme_three_tier.sh SOURCE_DIR BUILD_DIR
# Only what a test cannot do stands in for itself: the commands that need
# root (sudo runs the command as this user; the system user, the folders the
# installed tmpfiles.d file names and systemctl are this test's own), and the
# names the block chooses in its first lines (install prefix, PostgreSQL host
# and port, server name, settings folder) and the unit's port are the test's.
set -euo pipefail
SRC=$1
BUILD=$2

if [ -z "${VESKO_TEST_PG:-}" ]; then
  echo "VESKO_TEST_PG is not set: skipped"
  exit 77
fi
for kv in $VESKO_TEST_PG; do
  case $kv in
    host=*) PG_HOST=${kv#host=} ;;
    port=*) PG_PORT=${kv#port=} ;;
    user=*) PG_USER=${kv#user=} ;;
  esac
done

mkdir -p "${VESKO_TEST_TMP:-${TMPDIR:-/tmp}}"
W=$(mktemp -d "${VESKO_TEST_TMP:-${TMPDIR:-/tmp}}/readme-three-tier.XXXXXX")
SERVER_PID=""
cleanup() {
  if [ -n "$SERVER_PID" ]; then
    kill "$SERVER_PID" 2>/dev/null || true
    wait "$SERVER_PID" 2>/dev/null || true
  fi
  pg "DROP DATABASE IF EXISTS vesko WITH (FORCE)" >/dev/null 2>&1 || true
  pg "DROP ROLE IF EXISTS vesko" >/dev/null 2>&1 || true
  pg "DROP ROLE IF EXISTS vesko_admin" >/dev/null 2>&1 || true
  rm -rf "$W"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
pg() { psql -X -q -At -h "$PG_HOST" -p "$PG_PORT" -U "${PG_USER:-postgres}" -d postgres -c "$1"; }

# A run before this one may have left them (the cluster is the suite's).
pg "DROP DATABASE IF EXISTS vesko WITH (FORCE)" >/dev/null
pg "DROP ROLE IF EXISTS vesko" >/dev/null
pg "DROP ROLE IF EXISTS vesko_admin" >/dev/null

# The README's block, from its markers.
block=$(awk '/<!-- three-tier server: begin/{on=1; next} /<!-- three-tier server: end/{on=0} on' "$SRC/README.md" |
  grep -v '^```')
[ -n "$block" ] || fail "the README has no three-tier server block"
desktop=$(awk '/<!-- three-tier desktop: begin/{on=1; next} /<!-- three-tier desktop: end/{on=0} on' "$SRC/README.md" |
  grep '^veskowin ' || true)
[ -n "$desktop" ] || fail "the README's desktop block has no veskowin command"

PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
PREFIX=$W/prefix
CONF=$W/etc/vesko
for name in PREFIX DBHOST DBPORT SERVER CONF; do
  grep -q "^$name=\|^[A-Z]*=.* $name=" <<<"$block" || fail "the README's block no longer chooses $name"
done
# Its first lines with the test's choices.
block=$(sed -e "s|^PREFIX=[^ ]*|PREFIX=$PREFIX|" \
  -e "s|^DBHOST=[^ ]* DBPORT=[^ ]*|DBHOST=$PG_HOST DBPORT=$PG_PORT|" \
  -e "s|^SERVER=.*|SERVER=localhost|" \
  -e "s|^CONF=[^ ]*|CONF=$CONF|" <<<"$block")

# The checkout the README runs in: this build as its build folder.
mkdir -p "$W/checkout" "$W/home" "$W/xdg" "$W/tmp"
ln -s "$BUILD" "$W/checkout/build"

# The server's user is this test's; its home and the machine settings are
# the test's own folders.
export HOME=$W/home XDG_CONFIG_HOME=$W/home/.config XDG_CONFIG_DIRS=$W/xdg TMPDIR=$W/tmp
export PGHOST=$PG_HOST PGPORT=$PG_PORT PGUSER=${PG_USER:-postgres}
export VESKO_ADMIN_PASSWORD='Readme#Admin1'
export QT_QPA_PLATFORM=offscreen

cat >"$W/stand-ins.sh" <<STANDINS
sudo() {
  while [ \$# -gt 0 ]; do
    case \$1 in
      -u) shift 2 ;;
      -*) shift ;;
      *) break ;;
    esac
  done
  "\$@"
}
systemd-sysusers() {
  grep -q '^u vesko ' "$PREFIX/lib/sysusers.d/veskoappserver.conf"
}
systemd-tmpfiles() {
  awk '\$1 == "d" { print \$2 }' "$PREFIX/lib/tmpfiles.d/veskoappserver.conf" |
    sed -e "s|^/etc/vesko|$CONF|" -e "s|^/var/lib/vesko|$W/home|" | xargs install -d -m 0700
}
systemctl() { echo "systemctl \$*" >>"$W/systemctl.log"; }
journalctl() { :; }
STANDINS

cd "$W/checkout"
echo "--- the README's block"
if ! bash -euo pipefail -c "source '$W/stand-ins.sh'; $block" >"$W/block.log" 2>&1; then
  cat "$W/block.log"
  fail "the README's three-tier commands failed"
fi
cat "$W/block.log"
grep -q "systemctl enable --now veskoappserver" "$W/systemctl.log" || fail "the block does not enable the service"

echo "--- what the database holds"
[ "$(pg "select rolname from pg_roles where rolname = 'vesko'")" = vesko ] || fail "no role vesko"
[ "$(pg "select pg_get_userbyid(datdba) from pg_database where datname = 'vesko'")" = vesko ] ||
  fail "the database vesko is not owned by the role vesko"
[ "$(psql -X -At -h "$PG_HOST" -p "$PG_PORT" -U "${PG_USER:-postgres}" -d vesko -c \
  "select tableowner from pg_tables where tablename = 'agency'")" = vesko ] ||
  fail "the schema was not made as the role vesko"

echo "--- the secrets"
settings=$CONF/appserver.ini
phrase=$W/home/.config/VESKO/credential-pass-phrase
[ "$(stat -c %a "$settings")" = 600 ] || fail "$settings is mode $(stat -c %a "$settings")"
[ "$(stat -c %a "$phrase")" = 600 ] || fail "$phrase is mode $(stat -c %a "$phrase")"
! grep -q "Change-Me" "$settings" || fail "a credential is still in clear in $settings"
grep -q "PasswordEncrypt" "$settings" || fail "no enciphered credential in $settings"
! grep -qr "CredentialPassPhrase" "$W/xdg" "$settings" || fail "the pass phrase is kept beside the credentials"

echo "--- a second --create-database changes nothing"
tables=$(psql -X -At -h "$PG_HOST" -p "$PG_PORT" -U "${PG_USER:-postgres}" -d vesko -c "select count(*) from agency")
if "$PREFIX/bin/veskoappserver" --settings "$settings" --create-database AGENCY >"$W/again.log" 2>&1; then
  fail "a second run made something: $(cat "$W/again.log")"
fi
grep -q "nothing was changed" "$W/again.log" || fail "second run: $(cat "$W/again.log")"
[ "$(psql -X -At -h "$PG_HOST" -p "$PG_PORT" -U "${PG_USER:-postgres}" -d vesko -c "select count(*) from agency")" = "$tables" ] ||
  fail "a second run changed the agencies"

echo "--- the server, as its unit starts it"
unit=$PREFIX/lib/systemd/system/veskoappserver.service
[ -f "$unit" ] || fail "no unit installed"
for line in "^User=vesko" "^Restart=on-failure" "^StandardOutput=journal" "^WantedBy=multi-user.target"; do
  grep -q "$line" "$unit" || fail "the unit has no $line"
done
exec_start=$(sed -n 's/^ExecStart=//p' "$unit")
case $exec_start in
  "$PREFIX/bin/veskoappserver "*"--settings /etc/vesko/appserver.ini"*) ;;
  *) fail "the unit's command line is $exec_start" ;;
esac
exec_start=$(sed -e "s|--port 211|--port $PORT|" -e "s|/etc/vesko|$CONF|g" <<<"$exec_start")
grep -q -- "--port $PORT" <<<"$exec_start" || fail "the unit names no port 211"
# shellcheck disable=SC2086
$exec_start >"$W/server.log" 2>&1 &
SERVER_PID=$!
for _ in $(seq 1 200); do
  grep -q "listening on port" "$W/server.log" && break
  kill -0 "$SERVER_PID" 2>/dev/null || break
  sleep 0.1
done
cat "$W/server.log"
grep -q "listening on port $PORT (TLS)" "$W/server.log" || fail "the server does not serve TLS on port $PORT"

echo "--- a desktop logs in over TLS"
desktop=${desktop//\$SERVER/localhost:$PORT}
desktop=${desktop//\"/}
run_desktop() {
  local home=$1
  shift
  rm -rf "$W/tmp"/*
  XDG_CONFIG_HOME=$home/config XDG_CONFIG_DIRS=$home/xdg XDG_DATA_HOME=$home/data \
    "$PREFIX/bin/veskowin" ${desktop#veskowin } -ALIAS AGENCY -USERNAME ADMIN -PASSWORD "$VESKO_ADMIN_PASSWORD" \
    -DEBUG -SKIPUPDATECHECK -AUTOINTERFACE >"$W/desktop.log" 2>&1 || echo "exit $?" >>"$W/desktop.log"
  find "$W/tmp" -name '*.txt' -exec cat {} + >>"$W/desktop.log" 2>/dev/null || true
}
# Not trusting the server's certificate, it does not log in.
mkdir -p "$W/untrusting/xdg"
run_desktop "$W/untrusting"
grep -q "Login Failed" "$W/desktop.log" || { cat "$W/desktop.log"; fail "a desktop logged in without trusting the certificate"; }
# Trusting it (the machine setting the README names).
mkdir -p "$W/desktop/xdg/VESKO"
cp "$CONF/server.crt" "$W/desktop/server.crt"
printf '[Software/vesko/client]\nAppServerCertificates=%s\n' "$W/desktop/server.crt" >"$W/desktop/xdg/VESKO/registry.ini"
run_desktop "$W/desktop"
cat "$W/desktop.log"
! grep -q "Login Failed" "$W/desktop.log" || fail "ADMIN could not log in over TLS"
grep -q "Starting Auto Interface Processing\|Starting Auto" "$W/desktop.log" || fail "the desktop did not log in"
echo "PASS"
