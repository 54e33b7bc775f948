/*
 * Finds named components in lists whose addresses the host's main window publishes, and builds a
 * time from the same window's clock property. The three lookups share one path: fetch the main
 * form, turn a property into a list pointer, try the cached index, then scan by name. They differ
 * on a miss: datasets and trees throw, a value becomes empty text.
 */
#include "datamodules/pas_Func.h"

#include "contracts/Host.h"
#include "platform/data/ClientDataSet.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Exception.h"
#include "platform/text/Gbk.h"
#include "platform/ui/Forms.h"
#include "platform/ui/TreeView.h"
#include "platform/ui/TypInfo.h"

#include <cstdint>

int GlobalCdsIndex = 0;
int GlobalValueIndex = 0;
int GlobalTreeIndex = 0;

void ResetGlobalLookupCaches() {
    GlobalCdsIndex = 0;
    GlobalValueIndex = 0;
    GlobalTreeIndex = 0;
}

namespace {

TForm* hostMainForm() {
    TForm* main = Application ? Application->MainForm() : nullptr;
    if (!main) {
        // Reaches callers of GetGlobalValue too, which otherwise reports a missing item only as
        // empty text.
        throw Exception("宿主程序的主窗体不存在，无法读取全局数据");
    }
    return main;
}

// The list whose address the main window publishes under that property; nullptr for 0.
TList* hostList(const char* property) {
    const std::int64_t address = GetOrdProp(hostMainForm(), property);
    return reinterpret_cast<TList*>(static_cast<std::intptr_t>(address));
}

TComponent* itemAt(const TList* list, int index) {
    return static_cast<TComponent*>(list->Items(index));
}

bool matches(const TList* list, int index, const std::string& name) {
    const TComponent* item = itemAt(list, index);
    return item && gbk::equalsIgnoreAsciiCase(item->Name(), name);
}

// The cached index is tried first; otherwise the first match from the top becomes the cache.
TComponent* lookup(const char* property, int& cache, const std::string& name) {
    // The address is read afresh on each call and only an index is cached, so no list or item
    // pointer is kept between lookups.
    const TList* list = hostList(property);
    if (!list) {
        return nullptr;
    }
    // The cached index is only a hint: 7 left from a longer list fails the range check once
    // Count() is 5, and a different item there fails the name check.
    if (cache >= 0 && cache < list->Count() && matches(list, cache, name)) {
        return itemAt(list, cache);
    }
    for (int i = 0; i < list->Count(); ++i) {
        if (matches(list, i, name)) {
            cache = i;
            return itemAt(list, i);
        }
    }
    return nullptr;
}

std::string quoted(const std::string& name) {
    return "\"" + name + "\"";
}

} // namespace

TClientDataSet* GetGlobalCds(const std::string& Name) {
    TComponent* item = lookup(host::kGlobalCdsAddr, GlobalCdsIndex, Name);
    if (!item) {
        throw Exception("全局数据集" + quoted(Name) + "不存在！");
    }
    auto* dataSet = dynamic_cast<TClientDataSet*>(item);
    if (!dataSet) {
        throw Exception("全局数据集" + quoted(Name) + "不是数据集！");
    }
    return dataSet;
}

void GetGlobalValue(const std::string& Name, std::string& Value) {
    Value.clear();
    // The cast gives null both for a missing item and for one that is not a TControl, so Value
    // stays empty in either case.
    if (auto* control =
            dynamic_cast<TControl*>(lookup(host::kGlobalValueAddr, GlobalValueIndex, Name))) {
        Value = control->Text();
    }
}

TfcTreeNodes* GetGlobalTreeNodes(const std::string& Name) {
    // Must come before the lookup, which reads the list address only after the host has been told
    // which tree is wanted.
    SetStrProp(hostMainForm(), host::kGlobalTree, Name);
    auto* tree = dynamic_cast<TfcTreeView*>(lookup(host::kGlobalTreeAddr, GlobalTreeIndex, Name));
    if (!tree) {
        throw Exception("全局Tree" + quoted(Name) + "不存在！");
    }
    return tree->Items();
}

TDateTime GetServerDateTime() {
    const TDateTime server = GetFloatProp(hostMainForm(), host::kServerDateTime);
    int hour = 0;
    int minute = 0;
    int second = 0;
    int msec = 0;
    DecodeTime(Now(), hour, minute, second, msec);
    // The format leaves out the server's seconds: server 10:07:52 with local second 30 becomes
    // 10:07:30.
    return StrToDateTime(FormatDateTime("yyyy-mm-dd hh:nn", server) + ":" + std::to_string(second));
}
