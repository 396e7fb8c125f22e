# A throwaway PostgreSQL cluster for the server suite. Source it; do not run it.
# start_test_postgres exports VELAMO_TEST_POSTGRES (the URL of its maintenance database) and
# stops the cluster when the calling shell exits. The cluster belongs to its own system user
# (velamo-pg) when we run as root, listens on a Unix socket in a temporary folder only, and is
# gone afterwards.

PG_TEST_DIR=""
PG_TEST_USER=""

_pg_as_owner() {
    if [ -n "$PG_TEST_USER" ]; then
        runuser -u "$PG_TEST_USER" -- "$@"
    else
        "$@"
    fi
}

stop_test_postgres() {
    [ -z "$PG_TEST_DIR" ] && return 0
    local bin
    bin="$(_pg_bin_dir)"
    _pg_as_owner "$bin/pg_ctl" -D "$PG_TEST_DIR/data" -m immediate stop >/dev/null 2>&1 || true
    rm -rf "$PG_TEST_DIR"
    PG_TEST_DIR=""
}

_pg_bin_dir() {
    ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1
}

# Returns non-zero (with a reason on stderr) when no cluster could be started.
start_test_postgres() {
    local bin
    bin="$(_pg_bin_dir)"
    if [ -z "$bin" ] || [ ! -x "$bin/initdb" ]; then
        echo "PostgreSQL server programs not found" >&2
        return 1
    fi
    if [ "$(id -u)" -eq 0 ]; then
        PG_TEST_USER=velamo-pg
        id "$PG_TEST_USER" >/dev/null 2>&1 ||
            useradd --system --no-create-home --shell /usr/sbin/nologin "$PG_TEST_USER"
    fi
    PG_TEST_DIR="$(mktemp -d /tmp/velamo-pg.XXXXXX)"
    trap stop_test_postgres EXIT
    [ -n "$PG_TEST_USER" ] && chown "$PG_TEST_USER" "$PG_TEST_DIR"
    chmod 700 "$PG_TEST_DIR"
    if ! _pg_as_owner "$bin/initdb" -D "$PG_TEST_DIR/data" -U velamo --auth=trust -E UTF8 \
        --no-locale >"$PG_TEST_DIR/initdb.log" 2>&1; then
        cat "$PG_TEST_DIR/initdb.log" >&2
        return 1
    fi
    # No TCP at all: the socket in the private folder is the only way in.
    if ! _pg_as_owner "$bin/pg_ctl" -D "$PG_TEST_DIR/data" -w -l "$PG_TEST_DIR/server.log" \
        -o "-k $PG_TEST_DIR -c listen_addresses= -c max_connections=300 -c fsync=off \
            -c synchronous_commit=off -c full_page_writes=off" start >/dev/null; then
        cat "$PG_TEST_DIR/server.log" >&2
        return 1
    fi
    export VELAMO_TEST_POSTGRES="postgresql://velamo@localhost/postgres?host=$PG_TEST_DIR"
    echo "PostgreSQL for the server suite: socket in $PG_TEST_DIR"
}
