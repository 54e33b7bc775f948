# Shared by scan-report-bench and followcar-report-bench (sourced, not run): one report's statement
# through the desk's batch mode against the same statement run directly on the database, each side
# timed as a whole command, the two taking turns. The script that sources this sets bench_name (for
# its messages), report_table (the table the report's statement reads first, as the desk logs it)
# and report_form (the form that runs the report), and passes on its arguments VELMORA_DEMO
# VELMORA_DESK SQLITE_EXTENSION CACHE_DIR. Each case prints the medians of its runs with their
# spread (smallest-largest), and the median of the ratios desk / direct pair by pair with theirs.
# shellcheck source=../support/timing.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/timing.sh"

demo=$1 desk=$2 extension=$3 cache=$4
scans=${VELMORA_BENCH_SCANS:-2000000}
runs=${VELMORA_BENCH_RUNS:-5}
server_time='2024-03-15 10:00:00'
sqlite_db="$cache/reports-$scans.sqlite"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

build_demo() {
    "$demo" --db "$1" --reference-date 2024-03-15 --scans-per-month "$scans" --quiet
}

# name message: a problem of one case, on stderr; the script fails at the end.
problem() {
    echo "$bench_name: $1: $2" >&2
    failed=1
}

# The log's entries end in a blank line, which is awk's paragraph mode. An entry of the report's
# statement is "-- <date> <time> <backend> <ms> ms <rows> rows", the statement in UTF-8 (it may
# span lines), and a params or error line when it had them.
first_report_entry() {
    [[ ! -f $1 ]] || awk -v RS= -v t="from $report_table a " 'index($0, t) { print; exit }' "$1"
}
# The statement's times in seconds, one per logged run.
report_seconds() {
    [[ ! -f $1 ]] || awk -v RS= -v t="from $report_table a " 'index($0, t) { printf "%.6f\n", $5 / 1000 }' "$1"
}

run_sqlite3() { sqlite3 -bail -cmd ".load '$extension'" "$sqlite_db" ".read $1"; }
# psql with the desk's session: the settings every desk connection makes (search path, date and
# interval styles, float digits, string literals), its statement timeout and client encoding, so
# both sides ask the server for the same work and get the same text back.
run_psql() {
    PGCLIENTENCODING=SQL_ASCII PGOPTIONS="-c standard_conforming_strings=on -c datestyle=ISO,YMD \
-c intervalstyle=postgres -c extra_float_digits=3 -c search_path=public,velmora,oracle,pg_catalog \
-c statement_timeout=${VELMORA_PG_TIMEOUT:-60}s" \
        psql "$VELMORA_PG_URL" -Atq -v ON_ERROR_STOP=1 -f "$1"
}

# name url site [inputs...]: one line per case.
bench_case() {
    local name=$1 url=$2 site=$3
    shift 3
    local desk_cmd=("$desk" --batch --db "$url" --site "$site" --server-time "$server_time"
        --open "$report_form" "$@" --query)
    local file="$work/${name// /-}"
    local log="$file.log" statement="$file.sql"
    rm -f "$log"
    if ! VELMORA_SQL_LOG="$log" "${desk_cmd[@]}" >/dev/null; then
        problem "$name" "the desk failed"
        return
    fi
    local entry
    entry=$(first_report_entry "$log")
    if [[ -z $entry ]]; then
        problem "$name" "the desk logged no statement from $report_table a"
        return
    fi
    if grep -q '^-- \(params\|error\): ' <<<"$entry"; then
        problem "$name" "the desk's statement has parameters or failed: $(tail -1 <<<"$entry")"
        return
    fi
    local desk_rows
    desk_rows=$(head -1 <<<"$entry" | awk '{ print $7 }')
    if ! is_number "$desk_rows"; then
        problem "$name" "the desk's log gives no row count: $(head -1 <<<"$entry")"
        desk_rows=missing
    fi
    # The log writes the statement in UTF-8; the database holds GBK.
    tail -n +2 <<<"$entry" | iconv -f UTF-8 -t GB18030 >"$statement"
    local runner=run_psql
    if [[ $url == sqlite:* ]]; then
        runner=run_sqlite3
    fi

    local direct_rows=missing
    if $runner "$statement" >"$file.out"; then
        direct_rows=$(wc -l <"$file.out")
    else
        problem "$name" "the direct run failed"
    fi
    if is_number "$desk_rows" && is_number "$direct_rows" && ((direct_rows != desk_rows)); then
        problem "$name" "the direct run returned $direct_rows rows, the desk $desk_rows"
    fi

    # The two sides take turns, so a busy moment of the machine meets both alike; a pair counts
    # when both sides ran. Every desk run logs, so the statement's own time inside the desk is
    # known too.
    local -a desk_s=() direct_s=() statement_s=()
    local d b
    rm -f "$log"
    for ((i = 0; i < runs; i++)); do
        d=$(VELMORA_SQL_LOG="$log" time_once "${desk_cmd[@]}")
        b=$(time_once $runner "$statement")
        if is_number "$d" && is_number "$b"; then
            desk_s+=("$d") direct_s+=("$b")
        fi
    done
    ((${#desk_s[@]} > 0)) || problem "$name" "no run of both sides succeeded"
    mapfile -t statement_s < <(report_seconds "$log")
    ((${#statement_s[@]} > 0)) ||
        problem "$name" "the desk's log of the timed runs has no time for the statement"
    printf '%-24s desk %s s (its statement %s s, %s rows)   direct %s s (%s rows)   desk/direct %s\n' \
        "$name" "$(spread_of %.3f "${desk_s[@]}")" "$(spread_of %.3f "${statement_s[@]}")" \
        "$desk_rows" "$(spread_of %.3f "${direct_s[@]}")" "$direct_rows" \
        "$(spread_of %.2f $(ratios_of "${desk_s[@]}" -- "${direct_s[@]}"))"
}

# The demo network of two million send scans a month in the cache (built once), and on the
# PostgreSQL database of VELMORA_PG_URL when it has none of the module's tables yet.
ensure_sqlite_demo() {
    if [[ ! -f $sqlite_db ]]; then
        mkdir -p "$cache"
        echo "building $sqlite_db (once)" >&2
        rm -f "$sqlite_db.part"
        build_demo "sqlite:$sqlite_db.part"
        mv "$sqlite_db.part" "$sqlite_db"
    fi
}
ensure_postgresql_demo() {
    if [[ $(psql "$VELMORA_PG_URL" -Atc "select count(*) from pg_tables where schemaname = 'public' and tablename = '$report_table'") != 1 ]]; then
        echo "loading the demo network into $VELMORA_PG_URL (once)" >&2
        build_demo "$VELMORA_PG_URL"
        psql "$VELMORA_PG_URL" -qc analyze
    fi
}
