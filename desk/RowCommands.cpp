#include "desk/RowCommands.h"

#include "contracts/Host.h"
#include "desk/DeskAccess.h"
#include "desk/DeskApplication.h"
#include "desk/DeskMainForm.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/DatabaseError.h"
#include "platform/rtl/Exception.h"
#include "platform/text/Blanks.h"
#include "platform/text/Gbk.h"
#include "platform/text/ModuleText.h"
#include "platform/ui/Forms.h"
#include "platform/ui/TypInfo.h"
#include "platform/ui/grid/DBGridEh.h"
#include "platform/ui/grid/GridColumns.h"

#include <algorithm>

namespace desk {

namespace {

// Asks whether the property is published before reading it, so a null window or one without the
// property gives nullptr. Both callers narrow the result with qobject_cast, so an object of
// another class ends as nullptr as well.
QObject* publishedObject(QObject* window, const char* name) {
    if (!window || !IsPublishedProp(window, name)) {
        return nullptr;
    }
    return GetObjectProp(window, name);
}

// A row being inserted counts as edited too: PostRow and CancelRow treat both states alike, and
// EditRow refuses in both.
bool editing(const TDataSet* dataSet) {
    return dataSet->State() == TDataSetState::dsEdit || dataSet->State() == TDataSetState::dsInsert;
}

TModuleText captionOf(QObject* window) {
    const auto* form = dynamic_cast<TForm*>(window);
    return TModuleText(form ? form->Caption() : std::string(Application ? Application->Title : ""));
}

bool confirm(QObject* window, const std::string& questionUtf8) {
    return Application->MessageBox(gbk::fromUtf8(questionUtf8), captionOf(window).Gbk(),
                                   MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) == IDOK;
}

// The delete question names a group as its user knows it ("删除组 10200101 扫描一组？"); any
// other row is the current one. UTF-8.
std::string deleteQuestion(TDataSet* dataSet) {
    const TField* code = dataSet->FindField("GROUP_CODE");
    const TField* name = dataSet->FindField("GROUP_NAME");
    const std::string codeText = code ? std::string(TrimBlanks(code->AsString())) : "";
    if (codeText.empty()) {
        return "详细：确定要删除当前记录吗？";
    }
    const std::string nameText = name ? std::string(TrimBlanks(name->AsString())) : "";
    return "删除组 " + gbk::toUtf8(codeText) +
           (nameText.empty() ? "" : " " + gbk::toUtf8(nameText)) + "？";
}

TCommandOutcome notDone(const std::string& note) {
    return {false, note};
}

const TCommandOutcome kNoDataSet = {false, "当前窗口没有可操作的数据"};
const TCommandOutcome kReadOnly = {false, "当前窗口的数据只能查看，不能修改"};

// The post; false when the window's checks stopped it (they have said why).
bool post(TClientDataSetEx* dataSet) {
    try {
        dataSet->Post();
    } catch (const EAbort&) {
        // Only EAbort is turned into false; other exceptions pass on to the caller.
        return false;
    }
    // A normal return from Post is not taken as proof: a row still in an editing state counts as
    // refused.
    return !editing(dataSet);
}

bool isConflict(const Exception& error) {
    const auto* database = dynamic_cast<const db::DatabaseError*>(&error);
    return database && database->Kind() == db::DatabaseErrorKind::UpdateConflict;
}

// What the user can do after a failed save, by what the database said. The changes are still in
// the window in every case.
std::string saveAdvice(const Exception& error) {
    const auto* database = dynamic_cast<const db::DatabaseError*>(&error);
    if (!database) {
        return "。未保存的修改仍然保留，改正后可再次保存。";
    }
    switch (database->Kind()) {
    case db::DatabaseErrorKind::DuplicateKey:
        return "数据库拒绝了修改。未保存的修改仍然保留；编号与已有的记录重复，改正后可再次保存。";
    case db::DatabaseErrorKind::ConnectionLost:
        return "与数据库的连接已断开。未保存的修改仍然保留，与数据库的连接恢复后可再次保存。";
    case db::DatabaseErrorKind::Timeout:
        return "数据库在规定的时间内没有答复。未保存的修改仍然保留，请稍后再次保存。";
    case db::DatabaseErrorKind::Cancelled:
        return "保存已取消。未保存的修改仍然保留，可再次保存。";
    case db::DatabaseErrorKind::Busy:
        return "数据库正被其他程序使用，请稍后再保存。未保存的修改仍然保留。";
    case db::DatabaseErrorKind::StatementRejected:
        return "数据库拒绝了修改。未保存的修改仍然保留，改正后可再次保存；详细信息中有数据库的原文"
               "。";
    default: // a conflict is told by the caller, with the rows
        return "数据库报告了错误。未保存的修改仍然保留，请稍后再次保存；详细信息中有数据库的原文。";
    }
}

// The rows the log changes or deletes, as the user knows them: the first two columns of the
// window's grid on the dataset, with their titles and the values as loaded ("组编号 G01，组名称
// 扫描一组").
TModuleText changedRows(QObject* window, TClientDataSetEx* dataSet) {
    std::vector<const TColumnEh*> shown;
    if (auto* form = dynamic_cast<TForm*>(window)) {
        for (TDBGridEh* grid : form->findChildren<TDBGridEh*>()) {
            if (!grid->DataSource() || grid->DataSource()->DataSet() != dataSet) {
                continue;
            }
            TDBGridColumnsEh* columns = grid->Columns();
            for (int i = 0; i < columns->Count() && shown.size() < 2; ++i) {
                if (columns->Items(i)->Visible() && !columns->Items(i)->FieldName().empty() &&
                    dataSet->FindField(columns->Items(i)->FieldName())) {
                    shown.push_back(columns->Items(i));
                }
            }
            break;
        }
    }
    std::string rows;
    for (const TUpdateRecord& record : dataSet->PendingUpdates()) {
        if (record.kind == TUpdateRecord::Kind::Insert || shown.empty()) {
            continue;
        }
        std::string row;
        for (const TColumnEh* column : shown) {
            const TField* field = dataSet->FindField(column->FieldName());
            const auto index = static_cast<std::size_t>(field->Index());
            const TValue value = index < record.original.size() ? record.original[index] : TValue{};
            row += (row.empty() ? "" : gbk::fromUtf8("，")) + column->Title()->Caption() + " " +
                   ValueToText(value, field->DataType());
        }
        rows += (rows.empty() ? "" : gbk::fromUtf8("；")) + row;
    }
    return TModuleText(rows);
}

// The server's refusal of a group of a site the login role may not change, in the desk's words;
// nullopt for any other failure, or when asking the server fails too.
std::optional<TModuleText> refusedSave(TClientDataSetEx* dataSet, const db::DatabaseError& error) {
    const auto* main =
        dynamic_cast<TDeskMainForm*>(Application ? Application->MainForm() : nullptr);
    try {
        return RefusedSaveSummary(*dataSet, error, main ? main->Session().Site : TModuleText());
    } catch (const Exception&) {
        return std::nullopt;
    }
}

} // namespace

TClientDataSetEx* MainDataSetOf(QObject* window) {
    return qobject_cast<TClientDataSetEx*>(publishedObject(window, host::kMainDataSet));
}

TControl* QueryButtonOf(QObject* window) {
    return qobject_cast<TControl*>(publishedObject(window, host::kQueryButton));
}

// A missing dataset is reported before a read-only one. The empty outcome at the end means done,
// since Done defaults to true.
TCommandOutcome NewRow(QObject* window) {
    TClientDataSetEx* dataSet = MainDataSetOf(window);
    if (!dataSet) {
        return kNoDataSet;
    }
    if (dataSet->ReadOnly) {
        return kReadOnly;
    }
    dataSet->Append();
    return {};
}

TCommandOutcome EditRow(QObject* window) {
    TClientDataSetEx* dataSet = MainDataSetOf(window);
    if (!dataSet) {
        return kNoDataSet;
    }
    if (dataSet->ReadOnly) {
        return kReadOnly;
    }
    if (editing(dataSet)) {
        return notDone("当前记录已在编辑中");
    }
    dataSet->Edit();
    return {};
}

TCommandOutcome DeleteRow(QObject* window) {
    TClientDataSetEx* dataSet = MainDataSetOf(window);
    if (!dataSet) {
        return kNoDataSet;
    }
    if (!dataSet->Active() || (dataSet->IsEmpty() && !editing(dataSet))) {
        return notDone("没有可删除的记录");
    }
    if (dataSet->ReadOnly) {
        return kReadOnly;
    }
    if (!confirm(window, deleteQuestion(dataSet))) {
        return notDone("记录未删除");
    }
    dataSet->Delete();
    return {};
}

// With a row in edit, only that row is cancelled, without a question, and the change log is left
// alone. A call with no row in edit offers to discard the whole log.
TCommandOutcome CancelRow(QObject* window) {
    TClientDataSetEx* dataSet = MainDataSetOf(window);
    if (!dataSet) {
        return kNoDataSet;
    }
    if (editing(dataSet)) {
        dataSet->Cancel();
        return {};
    }
    // A closed dataset is taken to have no changes and is not asked for their number.
    const int changes = dataSet->Active() ? dataSet->ChangeCount() : 0;
    if (changes == 0) {
        return notDone("没有可取消的修改");
    }
    if (!confirm(window, "详细：放弃尚未保存的 " + std::to_string(changes) + " 处修改吗？")) {
        return notDone("未保存的修改仍然保留");
    }
    dataSet->CancelUpdates();
    return {};
}

TCommandOutcome PostRow(QObject* window) {
    TClientDataSetEx* dataSet = MainDataSetOf(window);
    if (!dataSet) {
        return kNoDataSet;
    }
    if (!editing(dataSet)) {
        return notDone("没有正在编辑的记录");
    }
    if (!post(dataSet)) {
        return notDone("窗口未接受这条记录，记录仍在编辑中");
    }
    return {};
}

TCommandOutcome SaveRows(QObject* window) {
    TClientDataSetEx* dataSet = MainDataSetOf(window);
    if (!dataSet) {
        return kNoDataSet;
    }
    if (editing(dataSet) && !post(dataSet)) {
        return notDone("窗口未接受正在编辑的记录，未保存任何修改");
    }
    if (!dataSet->Active() || dataSet->ChangeCount() == 0) {
        return {true, "没有需要保存的修改"};
    }
    const int changes = dataSet->ChangeCount();
    try {
        dataSet->ApplyUpdates(0);
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        // A database error is thrown on as one of the same kind, so the error display still has
        // the database's text and the statement for its details.
        const auto* database = dynamic_cast<const db::DatabaseError*>(&e);
        if (database) {
            if (const std::optional<TModuleText> refused = refusedSave(dataSet, *database)) {
                throw TDeskDatabaseError(*refused, *database);
            }
        }
        if (isConflict(e)) {
            const TModuleText rows = changedRows(window, dataSet);
            throw TDeskDatabaseError(
                TModuleText(
                    gbk::fromUtf8("保存失败：") +
                    (rows.Empty() ? ""
                                  : gbk::fromUtf8("记录（") + rows.Gbk() + gbk::fromUtf8("）")) +
                    gbk::fromUtf8(
                        "在您读取之后已被其他用户修改或删除，本次未保存任何修改。未保存的修改仍然"
                        "保留在窗口中：请记下您的修改，关闭并重新打开窗口以读取最新数据，"
                        "再重新录入修改并保存。")),
                *database);
        }
        if (database) {
            throw TDeskDatabaseError(TModuleText::FromUtf8("保存失败：" + saveAdvice(e)),
                                     *database);
        }
        // The advice begins a sentence of its own: a message that ends one already keeps one stop.
        std::string message = e.Message;
        const std::string stop = gbk::fromUtf8("。");
        if (message.size() >= stop.size() &&
            message.compare(message.size() - stop.size(), stop.size(), stop) == 0) {
            message.resize(message.size() - stop.size());
        }
        throw Exception(gbk::fromUtf8("保存失败：") + message + gbk::fromUtf8(saveAdvice(e)));
    }
    return {true, "已保存 " + std::to_string(changes) + " 行"};
}

// A window without a query of its own (the group window) reads its rows again, after asking
// before its unsaved changes go; the cursor stays on the same row number.
TCommandOutcome ReadAgain(QObject* window, TClientDataSetEx* dataSet) {
    const int changes = dataSet->ChangeCount() + (editing(dataSet) ? 1 : 0);
    if (changes > 0 && !confirm(window, "详细：重新读取将放弃尚未保存的 " +
                                            std::to_string(changes) + " 处修改，确定吗？")) {
        return notDone("未保存的修改仍然保留，没有重新读取");
    }
    const int recNo = dataSet->RecNo();
    if (editing(dataSet)) {
        dataSet->Cancel();
    }
    dataSet->Close();
    dataSet->Open();
    if (recNo > 0 && dataSet->RecordCount() > 0) {
        dataSet->SetRecNo(std::min(recNo, dataSet->RecordCount()));
    }
    return {};
}

TCommandOutcome RunQuery(QObject* window) {
    TControl* button = QueryButtonOf(window);
    if (!button) {
        TClientDataSetEx* dataSet = MainDataSetOf(window);
        if (dataSet && dataSet->Active() && !dataSet->CommandText.empty()) {
            return ReadAgain(window, dataSet);
        }
        return notDone("当前窗口没有查询");
    }
    if (!button->Enabled()) {
        return notDone("当前不能查询");
    }
    button->Click();
    return {};
}

} // namespace desk
