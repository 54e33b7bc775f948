#include "groups/ufrm_GroupMgrEx.h"

#include "platform/data/DataSet.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/StdCtrls.h"

#include <cstddef>

Tfrm_GroupMgrEx::Tfrm_GroupMgrEx(TComponent* owner) : Tfrm_BasicBoot(owner) {
    SetName("frm_GroupMgrEx");
    SetCaption("员工班组维护");
    SetBounds(Left(), Top(), 711, 516);
}

bool Tfrm_GroupMgrEx::CheckNotice(TMemo* Memo, std::string& Part1, std::string& Part2,
                                  std::string& Part3, int MaxLength, int ChunkLength) {
    // Three parts must hold whatever passes the limit, or the rest would be lost unnoticed.
    if (ChunkLength <= 0 || MaxLength > 3 * ChunkLength) {
        throw Exception("详细：列表的最大长度" + std::to_string(MaxLength) + "超过三段" +
                        std::to_string(ChunkLength) + "字节所能保存的长度！");
    }
    Part1.clear();
    Part2.clear();
    Part3.clear();

    TStringList lines;
    lines.SetText(Memo->Text());
    const std::string text = lines.Text();
    const std::size_t length = text.size();
    if (length > static_cast<std::size_t>(MaxLength)) {
        Application->MessageBox("详细：消息内容长度为\"" + std::to_string(length) + "\"超过\"" +
                                    std::to_string(MaxLength) + "\"的最大限制！",
                                Caption(), MB_OK | MB_ICONWARNING);
        return false;
    }
    const auto chunk = static_cast<std::size_t>(ChunkLength);
    auto part = [&](std::size_t index) {
        const std::size_t from = index * chunk;
        return from < length ? text.substr(from, chunk) : std::string();
    };
    Part1 = part(0);
    Part2 = part(1);
    Part3 = part(2);
    return true;
}

void Tfrm_GroupMgrEx::GetNotice(TMemo* Memo, TDataSet* DataSet, const std::string& Field1,
                                const std::string& Field2, const std::string& Field3) {
    Memo->SetText("");
    if (!DataSet || !DataSet->Active() || DataSet->IsEmpty()) {
        return;
    }
    Memo->SetText(DataSet->FieldByName(Field1)->AsString() +
                  DataSet->FieldByName(Field2)->AsString() +
                  DataSet->FieldByName(Field3)->AsString());
}
