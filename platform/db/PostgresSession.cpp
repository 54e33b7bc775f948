#include "platform/db/PostgresSession.h"
#include "platform/db/Postgres.h"
#include "platform/db/PostgresTypes.h"
#include "platform/rtl/Exception.h"

namespace db::postgres {

namespace {

// The search path puts our schema, then orafce's Oracle functions, in front of PostgreSQL's own
// (to_date, trunc, instr, nvl, dual resolve as Oracle has them); public stays first so that
// tables are created and found there.
const std::vector<std::string> kSession = {
    "set standard_conforming_strings = on",
    "set datestyle = 'ISO, YMD'",
    "set intervalstyle = 'postgres'",
    "set extra_float_digits = 3",
    "set search_path = public, velmora, oracle, pg_catalog",
};

// What orafce lacks or does otherwise than Oracle, one statement each:
// - to_date: orafce reads '' as year 1 BC and goes through timestamptz, which moves times inside a
//   daylight-saving gap; this one is null for blank text and never involves a time zone.
// - nvl: orafce has no version for (text, text) (so nvl(null, 'x') is ambiguous) nor for
//   (double precision, integer).
const std::vector<std::string> kDialect = {
    "create schema if not exists velmora",
    R"sql(create or replace function velmora.to_date(text, text) returns timestamp(0)
  language sql immutable strict parallel safe set timezone = 'UTC'
  as $$ select case when pg_catalog.btrim($1) = '' then null
                    else pg_catalog.to_timestamp(pg_catalog.btrim($1), $2)::timestamp(0) end $$)sql",
    "create or replace function velmora.nvl(text, text) returns text "
    "language sql immutable parallel safe as 'select coalesce($1, $2)'",
    "create or replace function velmora.nvl(double precision, double precision) "
    "returns double precision language sql immutable parallel safe as 'select coalesce($1, $2)'",
};

constexpr const char* kDialectVersionSql =
    "select pg_catalog.obj_description(oid, 'pg_namespace') from pg_catalog.pg_namespace "
    "where nspname = 'velmora'";

constexpr std::string_view kDialectPrefix = "velmora dialect ";

// The version the schema's comment gives; 0 when there is no schema. A newer one, installed by a
// newer desk, is left alone.
int InstalledDialect(const std::optional<std::string>& comment) {
    int version = 0;
    if (comment && std::string_view(*comment).substr(0, kDialectPrefix.size()) == kDialectPrefix) {
        ParseNumber(std::string_view(*comment).substr(kDialectPrefix.size()), version);
    }
    return version;
}

} // namespace

const std::vector<std::string>& SessionStatements() {
    return kSession;
}

void CheckServerEncoding(std::string_view encoding, const std::string& url) {
    if (encoding != "SQL_ASCII") {
        throw Exception("The database of " + url + " has the encoding " +
                        (encoding.empty() ? std::string("?") : std::string(encoding)) +
                        "; the desk stores GBK text unchanged and needs a database of encoding "
                        "SQL_ASCII (createdb -T template0 -E SQL_ASCII --locale=C).");
    }
}

void EnsureDialect(const SessionRunner& runner, const std::string& url) {
    if (InstalledDialect(runner.Value(kDialectVersionSql)) >= kPostgresDialectVersion) {
        return;
    }
    runner.Run("begin");
    try {
        runner.Run("select pg_catalog.pg_advisory_xact_lock(5649486601839105)");
        if (InstalledDialect(runner.Value(kDialectVersionSql)) >= kPostgresDialectVersion) {
            runner.Run("commit");
            return;
        }
        if (!runner.Value("select 1 from pg_catalog.pg_extension where extname = 'orafce'")) {
            runner.Run("create extension orafce");
        }
        for (const std::string& statement : kDialect) {
            runner.Run(statement);
        }
        runner.Run("comment on schema velmora is '" + std::string(kDialectPrefix) +
                   std::to_string(kPostgresDialectVersion) + "'");
        runner.Run("commit");
    } catch (const Exception& e) {
        try {
            runner.Run("rollback");
        } catch (...) {
            // The connection is gone; the server has dropped the transaction itself.
        }
        throw Exception("Preparing the database of " + url +
                        " failed. It needs the orafce extension and the schema velmora, which the "
                        "first connection creates with the rights of the database's owner: " +
                        e.Message);
    }
}

} // namespace db::postgres
