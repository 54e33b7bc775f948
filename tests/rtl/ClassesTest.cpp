// Compiled with the GBK option: plain literals hold code page 936 bytes.
#include "platform/rtl/Classes.h"
#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

namespace {

TEST(TStringList, FindsItemsWithOrWithoutCase) {
    TStringList list({"Alpha", "beta", "扫描组", "\x81\x41"});
    struct Case {
        const char* item;
        int insensitive;
        int sensitive;
    };
    const Case cases[] = {
        {"Alpha", 0, 0},
        {"ALPHA", 0, -1},
        {"Beta", 1, -1},
        {"扫描组", 2, 2},
        {"\x81\x61", -1, -1}, // second byte "a" against "A": another character,
                              // not a case
        {"\x81\x41", 3, 3},
        {"alph", -1, -1},
        {"", -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // The flag is flipped on one list that is already filled, so it takes effect at the lookup
        // and not when items are added: "ALPHA" is found at 0 first, then gives -1.
        list.CaseSensitive = false;
        EXPECT_EQ(list.IndexOf(c.item), c.insensitive);
        list.CaseSensitive = true;
        EXPECT_EQ(list.IndexOf(c.item), c.sensitive);
    }
    // This list keeps its initial setting, which ignores case; a case-sensitive search would
    // return 1 here.
    TStringList twice({"x", "X"});
    EXPECT_EQ(twice.IndexOf("X"), 0); // the first match wins
}

TEST(TStringList, SplitsTextAtEveryKindOfLineBreak) {
    // A break ends a line instead of separating two, so "a\r\n" gives one item and "\n" one empty
    // item. CR LF counts once, while in "\r\r\n" the first CR is a break of its own.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"a\r\n\r\nb\r\n", {"a", "", "b"}},
        {"\n", {""}},
        {"\r\r\n", {"", ""}},
        {"张三;\r\n李四;", {"张三;", "李四;"}},
    };
    for (const auto& [text, items] : cases) {
        SCOPED_TRACE(text);
        // The old item shows that SetText replaces the contents, even when the text is empty.
        TStringList list({"old"});
        list.SetText(text);
        EXPECT_EQ(list.Items(), items);
    }
    TStringList list({"a", "", "中"});
    // Text() puts a break after the last item too, while DelimitedText() puts its character only
    // between items.
    EXPECT_EQ(list.Text(), "a\r\n\r\n中\r\n");
    EXPECT_EQ(list.DelimitedText(';'), "a;;中");
    TStringList again;
    again.SetText(list.Text());
    EXPECT_EQ(again.Items(), list.Items());
}

TEST(TStringList, EditsByIndexAndRefusesBadIndexes) {
    TStringList list;
    EXPECT_EQ(list.Add("b"), 0);
    list.Insert(0, "a");
    // Inserting at Count() appends: index 2 is valid with two items, while index 3 is refused
    // further down, again with two items.
    list.Insert(2, "c");
    list.SetString(1, "B");
    EXPECT_EQ(list.Items(), (std::vector<std::string>{"a", "B", "c"}));
    list.Delete(0);
    EXPECT_EQ(list[0], "B");
    EXPECT_EQ(list.Count(), 2);
    EXPECT_THROW(list.Strings(2), Exception);
    EXPECT_THROW(list.Strings(-1), Exception);
    EXPECT_THROW(list.Delete(5), Exception);
    EXPECT_THROW(list.Insert(3, "x"), Exception);
    EXPECT_THROW(list.SetString(2, "x"), Exception);
    try {
        list.Strings(7);
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "列表序号超出范围（7）。请把这条信息告诉管理员。");
    }
}

TEST(TList, KeepsPointersInOrder) {
    int a = 0, b = 0, c = 0;
    // The list holds addresses of locals, so neither a removal nor Clear() may free what they
    // point to.
    TList list;
    EXPECT_EQ(list.Add(&a), 0);
    EXPECT_EQ(list.Add(&c), 1);
    list.Insert(1, &b);
    EXPECT_EQ(list.Items(1), &b);
    EXPECT_EQ(list.IndexOf(&c), 2);
    // Remove returns the index the pointer had before it was taken out, or -1 when it is not in
    // the list.
    EXPECT_EQ(list.Remove(&a), 0);
    EXPECT_EQ(list.Remove(&a), -1);
    EXPECT_EQ(list.IndexOf(&a), -1);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_THROW(list.Items(2), Exception);
    EXPECT_THROW(list.Delete(-1), Exception);
    EXPECT_THROW(list.Insert(3, &a), Exception);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

} // namespace
