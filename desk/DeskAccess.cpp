/*
 * Decides which sites a database login may work under, and explains a refused save in terms of
 * those sites. ReadDeskAccount asks the server once and returns an account whose Sites is either
 * unset, meaning no limit, or a list that may be empty, meaning no site at all. UsableSites and
 * CheckSiteAllowed apply that account before the login, the first by filtering, the second by
 * throwing. RefusedSaveSummary reads a fresh account after a failed save and compares the pending
 * rows with it.
 */
#include "desk/DeskAccess.h"

#include "platform/data/ClientDataSet.h"
#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"

#include <algorithm>

namespace desk {

namespace {

// The messages are written in UTF-8, as the desk's own texts, and become module text whole.

TModuleText textOf(const TValue& value) {
    return TModuleText(ValueToText(value, TFieldType::ftString));
}

// Joins the names for a message: two sites A and B give "A、B", an empty list gives an empty
// string.
std::string joined(const std::vector<TModuleText>& sites) {
    std::string list;
    for (const TModuleText& site : sites) {
        list += (list.empty() ? "" : "、") + site.Utf8();
    }
    return list;
}

bool allowed(const std::vector<TModuleText>& sites, const TModuleText& site) {
    return std::find(sites.begin(), sites.end(), site) != sites.end();
}

std::string askAdministrator(const TModuleText& user) {
    return "请管理员在表 TAB_DESK_USER_SITE 中为数据库用户“" + user.Utf8() + "”加上可登录的网点。";
}

// The value of the field in the row, or empty when the dataset has no such field.
TModuleText fieldText(const TClientDataSetEx& dataSet, const TRow& row, const char* name) {
    const TField* field = dataSet.FindField(name);
    if (!field) {
        return {};
    }
    const auto index = static_cast<std::size_t>(field->Index());
    return index < row.size() ? textOf(row[index]) : TModuleText();
}

} // namespace

// Leaves Sites unset for any dialect but PostgreSQL; User then stays as constructed, since no
// query runs.
TDeskAccount ReadDeskAccount(db::Database& database) {
    TDeskAccount account;
    if (database.Dialect() != "postgresql") {
        return account;
    }
    // session_user is the role that logged in, which SET ROLE does not change. The subquery counts
    // 1 for a limited member of velmora_desk, and 0 when that role does not exist, the user is not
    // a member, or the user bypasses the policies.
    const TDataPacket who =
        database.Query("select cast(session_user as varchar(63)),"
                       " (select count(1) from pg_catalog.pg_roles r, pg_catalog.pg_roles me"
                       " where r.rolname = 'velmora_desk' and me.rolname = session_user"
                       // A superuser counts as a member of every role, and passes the policies too.
                       " and not me.rolsuper and not me.rolbypassrls"
                       " and pg_catalog.pg_has_role(session_user, r.oid, 'MEMBER'))");
    account.User = textOf(who.Rows.at(0).at(0));
    if (textOf(who.Rows.at(0).at(1)).Gbk() == "0") {
        return account;
    }
    const TDataPacket rows = database.Query("select u.SITE_NAME from TAB_DESK_USER_SITE u"
                                            " where u.USER_NAME = cast(session_user as varchar(63))"
                                            " order by u.SITE_NAME");
    std::vector<TModuleText> sites;
    for (const TRow& row : rows.Rows) {
        sites.push_back(textOf(row.at(0)));
    }
    // Assigned even when no row was found: an empty list locks the user out of every site, whereas
    // an unset one would lift the limit.
    account.Sites = std::move(sites);
    return account;
}

// Keeps the order of the given sites. For a limited account an empty result throws, so the caller
// never gets an empty choice from the filter.
std::vector<TModuleText> UsableSites(const TDeskAccount& account,
                                     const std::vector<TModuleText>& sites) {
    if (!account.Sites) {
        return sites;
    }
    std::vector<TModuleText> usable;
    for (const TModuleText& site : sites) {
        if (allowed(*account.Sites, site)) {
            usable.push_back(site);
        }
    }
    if (usable.empty()) {
        throw Exception(gbk::fromUtf8("数据库用户“" + account.User.Utf8() +
                                      "”没有可登录的网点，桌面无法启动。" +
                                      askAdministrator(account.User)));
    }
    return usable;
}

void CheckSiteAllowed(const TDeskAccount& account, const TModuleText& site) {
    if (!account.Sites || allowed(*account.Sites, site)) {
        return;
    }
    throw Exception(gbk::fromUtf8(
        "数据库用户“" + account.User.Utf8() + "”不能以网点“" + site.Utf8() + "”登录" +
        (account.Sites->empty()
             ? std::string("，它没有可登录的网点。")
             : "（可登录的网点：" + joined(*account.Sites) + "）。请检查 --site，或") +
        askAdministrator(account.User)));
}

// Returns nullopt whenever site rights do not explain the error, leaving the caller with the error
// itself.
std::optional<TModuleText> RefusedSaveSummary(TClientDataSetEx& dataSet,
                                              const db::DatabaseError& error,
                                              const TModuleText& loginSite) {
    // A row that a policy hides from an UPDATE or DELETE matches nothing, which looks like a
    // conflict with another user; 42501 is PostgreSQL's insufficient_privilege.
    const bool hidden = error.Kind() == db::DatabaseErrorKind::UpdateConflict;
    const bool denied = error.NativeCode() == "42501";
    if ((!hidden && !denied) || !dataSet.FindField("OWNER_SITE")) {
        return std::nullopt;
    }
    auto database = std::dynamic_pointer_cast<db::Database>(
        ConnectionRegistry::Find(dataSet.ConnectionValue()));
    if (!database) {
        return std::nullopt;
    }
    // The sites as they are now: an administrator may have taken one away since the login.
    const TDeskAccount account = ReadDeskAccount(*database);
    if (!account.Sites) {
        return std::nullopt;
    }
    // Both sides of a modified row count: moving a group from permitted site A to forbidden site B
    // passes on the original and stops on the current row. The message then names B, but takes
    // code and name from the original, the first in rows.
    for (const TUpdateRecord& record : dataSet.PendingUpdates()) {
        std::vector<const TRow*> rows;
        if (record.kind != TUpdateRecord::Kind::Insert) {
            rows.push_back(&record.original);
        }
        if (record.kind != TUpdateRecord::Kind::Delete) {
            rows.push_back(&record.current);
        }
        for (const TRow* row : rows) {
            const TModuleText site = fieldText(dataSet, *row, "OWNER_SITE");
            if (allowed(*account.Sites, site)) {
                continue;
            }
            const TRow& shown = *rows.front();
            return TModuleText::FromUtf8(
                "保存失败：网点“" + loginSite.Utf8() + "”不能修改班组 " +
                fieldText(dataSet, shown, "GROUP_CODE").Utf8() + "（" +
                fieldText(dataSet, shown, "GROUP_NAME").Utf8() + "，属于网点“" + site.Utf8() +
                "”）：数据库用户“" + account.User.Utf8() +
                "”没有这个网点的修改权限，数据库拒绝了这次保存。本次未保存任何修改，未保存的修改"
                "仍然保留在窗口中；如需修改该班组，" +
                askAdministrator(account.User));
        }
    }
    // Every pending row lies in a permitted site here, so a denial points to missing table rights,
    // while an update conflict is left as an ordinary one.
    if (denied) {
        return TModuleText::FromUtf8("保存失败：数据库用户“" + account.User.Utf8() +
                                     "”没有修改员工班组的权限，数据库拒绝了这次保存。"
                                     "本次未保存任何修改，未保存的修改仍然保留在窗口中；"
                                     "请管理员检查它是否属于角色 velmora_desk。");
    }
    return std::nullopt;
}

} // namespace desk
