#include "framework/pas_FuncCommon.h"

#include "datamodules/pas_Func.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSet.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/DBCtrlsEh.h"
#include "platform/ui/Forms.h"
#include "platform/ui/TreeView.h"
#include "platform/ui/WinApi.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

void warn(bool show, const std::string& text, const std::string& caption) {
    if (show && Application) {
        Application->MessageBox(text, caption, MB_OK | MB_ICONWARNING);
    }
}

bool isEditing(const TDataSet* dataSet) {
    const TDataSetState s = dataSet->State();
    return s == TDataSetState::dsEdit || s == TDataSetState::dsInsert ||
           s == TDataSetState::dsSetKey;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Reads one SQL string literal at pos ('...' with '' inside); false when there is none.
bool skipLiteral(const std::string& s, std::size_t& pos) {
    if (pos >= s.size() || s[pos] != '\'') {
        return false;
    }
    for (++pos; pos < s.size(); ++pos) {
        if (s[pos] != '\'') {
            continue;
        }
        if (pos + 1 < s.size() && s[pos + 1] == '\'') {
            ++pos;
            continue;
        }
        ++pos;
        return true;
    }
    return false;
}

// "('a','b')": a parenthesised list of quoted literals and nothing else. The stored list goes
// into the reports' SQL as it stands, so anything beyond literals must not get there. A quote
// byte is never the second byte of a GBK character, so scanning bytes is safe.
bool isQuotedInList(const std::string& s) {
    std::size_t pos = 0;
    auto skipBlanks = [&] {
        while (pos < s.size() && isBlank(s[pos])) {
            ++pos;
        }
    };
    skipBlanks();
    if (pos >= s.size() || s[pos] != '(') {
        return false;
    }
    ++pos;
    for (;;) {
        skipBlanks();
        if (!skipLiteral(s, pos)) {
            return false;
        }
        skipBlanks();
        if (pos < s.size() && s[pos] == ',') {
            ++pos;
            continue;
        }
        break;
    }
    if (pos >= s.size() || s[pos] != ')') {
        return false;
    }
    ++pos;
    skipBlanks();
    return pos == s.size();
}

// Tries to find the text in one field of the list; on a hit the combo shows the row's key.
bool takeListRow(TDBLookupComboboxEh* combo, TDataSet* list, const std::string& field,
                 const std::string& text) {
    if (field.empty() || !list->Locate(field, {text})) {
        return false;
    }
    const std::string& key = combo->KeyField.empty() ? combo->ShownField() : combo->KeyField;
    combo->SetText(list->FieldByName(key)->AsString());
    return true;
}

} // namespace

void JoinFieldValues(TDataSet* DataSet, const std::string& FieldName, const std::string& Separator,
                     std::string& Result) {
    Result.clear();
    DataSet->DisableControls();
    const TBookmark saved = DataSet->GetBookmark();
    auto restore = [&] {
        DataSet->GotoBookmark(saved);
        DataSet->EnableControls();
    };
    try {
        DataSet->First();
        const int count = DataSet->RecordCount();
        for (int i = 0; i < count; ++i) {
            Result += DataSet->FieldByName(FieldName)->AsString();
            if (i != count - 1) {
                Result += Separator;
            }
            DataSet->Next();
        }
    } catch (...) {
        try {
            restore();
        } catch (...) {
            DataSet->EnableControls(); // the first error is the one to report
        }
        throw;
    }
    restore();
}

void SplitString(TStringList& List, const std::string& Text, const std::string& Delimiter) {
    List.Clear();
    if (Delimiter.empty()) {
        return; // nothing can end a piece
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = Text.find(Delimiter, start);
        if (at == std::string::npos) {
            return;
        }
        List.Add(Text.substr(start, at - start));
        start = at + Delimiter.size();
    }
}

void GetComponentPath(const TComponent* Component, std::string& Path) {
    Path.clear();
    for (const TComponent* c = Component; c && !c->Name().empty(); c = c->Owner()) {
        Path = c->Name() + "." + Path;
    }
}

void SendCtrlS() {
    const auto scan = [](unsigned vk) {
        return static_cast<unsigned char>(MapVirtualKeyA(vk, MAPVK_VK_TO_VSC));
    };
    keybd_event(VK_CONTROL, scan(VK_CONTROL), 0, 0);
    keybd_event('S', scan('S'), 0, 0);
    keybd_event('S', scan('S'), KEYEVENTF_KEYUP, 0);
    keybd_event(VK_CONTROL, scan(VK_CONTROL), KEYEVENTF_KEYUP, 0);
}

void CheckTreeNodesInList(const TStringList& List, TfcTreeView* Tree) {
    TfcTreeNodes* nodes = Tree->Items();
    nodes->BeginUpdate();
    try {
        for (int i = 0; i < nodes->Count(); ++i) {
            TfcTreeNode* node = nodes->Item(i);
            if (node->StringData == "省份") {
                continue;
            }
            if (List.IndexOf(node->Text()) >= 0) {
                node->SetChecked(true);
            }
        }
    } catch (...) {
        nodes->EndUpdate();
        throw;
    }
    nodes->EndUpdate();
}

void ValidateLookupCombo(TDBLookupComboboxEh* Combo) {
    if (TDataSource* source = Combo->DataSource()) {
        TDataSet* bound = source->DataSet();
        if (!bound || !isEditing(bound)) {
            return; // a browsed row: the text is the row's, not the user's
        }
    }
    const std::string text = Combo->Text();
    if (text.empty()) {
        return;
    }
    TDataSource* listSource = Combo->ListSource();
    TDataSet* list = listSource ? listSource->DataSet() : nullptr;
    if (list && list->Active()) {
        // The shown field first, so a typed name that is some row's name stays that name even
        // when it also happens to be another row's code.
        const std::string shown = Combo->ShownField();
        for (const std::string& field : {shown, Combo->KeyField, Combo->IndexField}) {
            if (takeListRow(Combo, list, field, text)) {
                return;
            }
        }
    }
    if (Combo->CanFocus()) {
        Combo->SetFocus();
    }
    Combo->SetText("");
}

bool CheckDateRange(const std::string& StartText, const std::string& EndText, int MaxDays,
                    bool ShowMessages) {
    TDateTime start = 0;
    TDateTime end = 0;
    if (!TryStrToDateTime(StartText, start) || !TryStrToDateTime(EndText, end)) {
        warn(ShowMessages, "详细：您所输入的日期时间错误！", "日期时间格式");
        return true;
    }
    if (start > end) {
        warn(ShowMessages, "详细：结束日期不能比开始日期还早！", "日期时间错误");
        return true;
    }
    // Whole seconds, counted from the milliseconds so that a day fraction that is not exact in
    // binary does not lose a second. The limit is taken in 64 bits: no day count can wrap it.
    const std::int64_t millis = std::llround((end - start) * 86400000.0);
    const std::int64_t seconds = millis / 1000;
    const std::int64_t limit = static_cast<std::int64_t>(MaxDays) * 86400;
    if (seconds > limit) {
        warn(ShowMessages, "详细：结束日期不能超过开始日期\"" + std::to_string(MaxDays) + "\"天！",
             "日期时间错误");
        return true;
    }
    return false;
}

void GetSameSite(const std::string& SiteName, std::string& Result) {
    Result = "(" + QuotedSql(SiteName) + ")";
    TClientDataSet* allSite = GetGlobalCds("AllSite");
    if (!allSite->Locate("site_name", {SiteName})) {
        return;
    }
    const TField* same = allSite->FieldByName("same_site");
    if (same->IsNull()) {
        return;
    }
    const std::string list = same->AsString();
    if (list.find_first_not_of(" \t\r\n") == std::string::npos) {
        return;
    }
    if (!isQuotedInList(list)) {
        throw Exception(
            "详细：网点\"" + SiteName +
            "\"的相似网点不是由单引号括起的网点名列表，无法用于查询！请检查该网点的相似网点设置。");
    }
    Result = list;
}
