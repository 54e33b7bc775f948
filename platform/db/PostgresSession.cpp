#include "platform/db/PostgresSession.h"
#include "platform/db/Postgres.h"
#include "platform/db/PostgresTypes.h"
#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"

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
// - ~~~ and !~~~, like and not like over whole GBK characters (PostgresText.h), as the SQLite
//   back end has them: a lead byte with a valid trail byte is one character, any other byte (a
//   list cut at 4000 bytes ends in a lone lead byte) one of its own. The byte-wise like, with
//   every "_" widened to "%", rules out almost every row cheaply; a row it keeps is tested with
//   a regular expression that steps through the text a character at a time. For the reports'
//   '%'||name||'%' cheaper tests decide most rows: the name begins the list, or follows a ";"
//   (never a byte of a two-byte character), or its first occurrence begins a character because
//   the bytes of the lead range just before it are even in number (the byte before them ends a
//   character, since no lead byte is below 81). NULL on either side gives
//   NULL before anything else runs: "NULL and x" would evaluate x.
//   Stored bytes that are no GBK at all never fail a statement.
const std::vector<std::string> kDialect = {
    R"sql(create schema if not exists velmora)sql",
    // Every role's statements call these functions, the desk users' login roles too.
    R"sql(grant usage on schema velmora to public)sql",
    R"sql(create or replace function velmora.to_date(text, text) returns timestamp(0)
  language sql immutable strict parallel safe set timezone = 'UTC'
  as $$ select case when pg_catalog.btrim($1) = '' then null
                    else pg_catalog.to_timestamp(pg_catalog.btrim($1), $2)::timestamp(0) end $$)sql",
    R"sql(create or replace function velmora.nvl(text, text) returns text
  language sql immutable parallel safe as 'select coalesce($1, $2)')sql",
    // orafce's own nvl(numeric, integer) is not marked parallel safe, which keeps the scan and
    // platform reports of a whole month on one core.
    R"sql(create or replace function velmora.nvl(numeric, integer) returns numeric
  language sql immutable parallel safe as 'select coalesce($1, $2)')sql",
    R"sql(create or replace function velmora.nvl(double precision, double precision)
  returns double precision language sql immutable parallel safe as 'select coalesce($1, $2)')sql",
    R"sql(create or replace function velmora.gbk_like_regex(pattern text) returns text
  language plpgsql immutable strict parallel safe as $f$
declare
  one constant text := '(?:[\x01-\x80\xff]|[\x81-\xfe][\x40-\x7e\x80-\xfe]|[\x81-\xfe](?![\x40-\x7e\x80-\xfe]))';
  s text;
begin
  -- Each character as G and four hex digits (G00 and two for a single byte), "%" as P, "_" as U.
  s := pg_catalog.regexp_replace(
         pg_catalog.regexp_replace(pg_catalog.encode(pg_catalog.textsend(pattern), 'hex'),
                                   '..', 'G00\&', 'g'),
         'G00(8[1-9a-f]|[9a-e][0-9a-f]|f[0-9a-e])G00([4-6][0-9a-f]|7[0-9a-e]|[89a-e][0-9a-f]|f[0-9a-e])',
         'G\1\2', 'g');
  s := pg_catalog.replace(pg_catalog.replace(s, 'G0025', 'P'), 'G005f', 'U');
  if pg_catalog.right(s, 1) = 'P' then
    s := pg_catalog.rtrim(s, 'P');
  else
    s := s || '$';
  end if;
  -- A lone lead byte matches only where no trail byte follows it.
  s := pg_catalog.regexp_replace(s, 'G00(8[1-9a-f]|[9a-e][0-9a-f]|f[0-9a-e])',
                                 '\\x\1(?![\\x40-\\x7e\\x80-\\xfe])', 'g');
  s := pg_catalog.regexp_replace(s, 'G00(..)', '\\x\1', 'g');
  s := pg_catalog.regexp_replace(s, 'G(..)(..)', '\\x\1\\x\2', 'g');
  return '^' || pg_catalog.replace(pg_catalog.replace(s, 'P', one || '*'), 'U', one);
end $f$)sql",
    R"sql(create or replace function velmora.gbk_lead_run(text) returns integer
  language sql immutable strict parallel safe as
  $f$ select pg_catalog.length($1) - pg_catalog.length(pg_catalog.rtrim($1, E'\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8a\x8b\x8c\x8d\x8e\x8f\x90\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9a\x9b\x9c\x9d\x9e\x9f\xa0\xa1\xa2\xa3\xa4\xa5\xa6\xa7\xa8\xa9\xaa\xab\xac\xad\xae\xaf\xb0\xb1\xb2\xb3\xb4\xb5\xb6\xb7\xb8\xb9\xba\xbb\xbc\xbd\xbe\xbf\xc0\xc1\xc2\xc3\xc4\xc5\xc6\xc7\xc8\xc9\xca\xcb\xcc\xcd\xce\xcf\xd0\xd1\xd2\xd3\xd4\xd5\xd6\xd7\xd8\xd9\xda\xdb\xdc\xdd\xde\xdf\xe0\xe1\xe2\xe3\xe4\xe5\xe6\xe7\xe8\xe9\xea\xeb\xec\xed\xee\xef\xf0\xf1\xf2\xf3\xf4\xf5\xf6\xf7\xf8\xf9\xfa\xfb\xfc\xfd\xfe')) $f$)sql",
    R"sql(create or replace function velmora.gbk_like(text, text) returns boolean
  language sql immutable parallel safe as $f$
select case when $1 is null or $2 is null then null else
       $1 operator(pg_catalog.~~) pg_catalog.like_escape(pg_catalog.replace($2, '_', '%'), '')
   and (($2 operator(pg_catalog.~)
           '^%(?:[\x01-\x24\x26-\x5e\x60-\x80\xff]|[\x81-\xfe][\x40-\x5e\x60-\x7e\x80-\xfe])+%$'
         and ($1 operator(pg_catalog.~~) pg_catalog.like_escape(pg_catalog.substr($2, 2), '')
              or $1 operator(pg_catalog.~~) pg_catalog.like_escape('%;' || pg_catalog.substr($2, 2), '')
              or velmora.gbk_lead_run(pg_catalog.substr($1, 1, pg_catalog.strpos($1,
                   pg_catalog.substr($2, 2, pg_catalog.length($2) - 2)) - 1)) % 2 = 0))
        or $1 operator(pg_catalog.~) velmora.gbk_like_regex($2)) end
$f$)sql",
    R"sql(create or replace function velmora.gbk_not_like(text, text) returns boolean
  language sql immutable parallel safe as $f$ select not velmora.gbk_like($1, $2) $f$)sql",
    R"sql(drop operator if exists velmora.~~~ (text, text))sql",
    R"sql(create operator velmora.~~~ (function = velmora.gbk_like, leftarg = text, rightarg = text))sql",
    R"sql(drop operator if exists velmora.!~~~ (text, text))sql",
    R"sql(create operator velmora.!~~~ (function = velmora.gbk_not_like, leftarg = text, rightarg = text))sql",
};

// pg_description directly: obj_description costs a fresh session a millisecond of catalog reads.
constexpr const char* kDialectVersionSql =
    "select d.description from pg_catalog.pg_description d "
    "where d.objoid = pg_catalog.to_regnamespace('velmora') "
    "and d.classoid = 'pg_catalog.pg_namespace'::pg_catalog.regclass and d.objsubid = 0";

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
        throw Exception(gbk::fromUtf8("数据库 ") + url + gbk::fromUtf8(" 的编码是 ") +
                        (encoding.empty() ? std::string("?") : std::string(encoding)) +
                        gbk::fromUtf8("；本系统原样保存 GBK 文字，需要编码为 SQL_ASCII 的数据库。"
                                      "请管理员用 createdb -T template0 -E SQL_ASCII --locale=C "
                                      "建立数据库。"));
    }
}

void EnsureDialect(const SessionRunner& runner, const std::string& url) {
    if (InstalledDialect(runner.Value(kDialectVersionSql)) >= kPostgresDialectVersion) {
        return;
    }
    // A standby gets the schema from its primary, by replication alone.
    if (runner.Value("select pg_catalog.pg_is_in_recovery()::text") ==
        std::optional<std::string>("true")) {
        throw Exception(gbk::fromUtf8("数据库 ") + url +
                        gbk::fromUtf8(" 是备用服务器，还没有本系统的 velmora 模式（或只有旧版本）："
                                      "请先用桌面连接一次它的主数据库，模式建立后会复制过来，再"
                                      "连接这里。"));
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
        throw Exception(
            gbk::fromUtf8("无法准备数据库 ") + url +
            gbk::fromUtf8("：它需要 orafce 扩展和 velmora 模式，由第一次连接以数据库"
                          "所有者的权限建立。请管理员以数据库所有者的身份连接一次。\n") +
            e.Message);
    }
}

} // namespace db::postgres
