#pragma once
// Lists of GBK strings behind the controls: the interface that memos and combo boxes implement to
// show their items at once, and a list that only keeps them. Items match as in TStringList.
#include "platform/rtl/Classes.h"

#include <functional>
#include <string>
#include <vector>

// A list of strings; the lists of memos and combo boxes show their items at once.
class TStrings {
public:
    virtual ~TStrings() = default;
    virtual int Count() const = 0;
    virtual std::string Strings(int index) const = 0; // Exception on a bad index
    virtual void SetString(int index, const std::string& s) = 0;
    virtual void Insert(int index, const std::string& s) = 0;
    virtual void Delete(int index) = 0;
    virtual void Clear() = 0;
    // Every item followed by CR LF; setting splits at CR LF, CR or LF.
    virtual std::string Text() const;
    virtual void SetText(const std::string& text);

    int Add(const std::string& s);
    // The first item that matches, by the rule of TStringList (see CaseSensitive); -1.
    int IndexOf(const std::string& s) const;
    std::string operator[](int index) const { return Strings(index); }
    void Assign(const TStringList& list);
    void Assign(const TStrings& list);
    void BeginUpdate() { ++updateCount_; }
    void EndUpdate();
    TStringList ToStringList() const;

    // After every change (once at the end of an update).
    std::function<void()> OnChange;
    // As TStringList's: ASCII letters match without regard to case unless set.
    bool CaseSensitive = false;

protected:
    void CheckIndex(int index, bool forInsert = false) const;
    void Changed();
    int updateCount_ = 0;
};

// A TStrings that only keeps its items (key lists, lists not shown).
class TStringsList : public TStrings {
public:
    int Count() const override { return static_cast<int>(items_.size()); }
    std::string Strings(int index) const override;
    void SetString(int index, const std::string& s) override;
    void Insert(int index, const std::string& s) override;
    void Delete(int index) override;
    void Clear() override {
        items_.clear();
        Changed();
    }

private:
    std::vector<std::string> items_;
};
