/*
 * Drives the data-bound edit controls with key events and checks what reaches an in-memory
 * dataset. The fixture builds a dataset of two rows and a data source over it, both owned by a
 * child form; tests bind controls to that source, type or pick, and then read the dataset state
 * and the field. A typed change puts the dataset into edit state at once, goes into the field when
 * the control loses focus or the row is posted, and is dropped by Cancel. The lookup tests add a
 * second dataset that serves as the combo's list.
 */
#include "UiTestSupport.h"

#include "platform/data/ClientDataSet.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/DBCtrlsEh.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

namespace {

// Two groups in an in-memory dataset, shown through a data source on a child form.
class DataFixture : public UiTest {
protected:
    // The fields must be defined and the dataset created before rows can be added. Appending
    // leaves the last row current, so First goes back to G1, the row the tests expect to start on.
    // The dataset and the source are given the form as owner, so no test deletes them.
    void SetUp() override {
        UiTest::SetUp();
        form = NewChild("child");
        data = new TClientDataSet(form);
        // The third value is the length of a string field; the float and date fields take 0.
        data->FieldDefsToCreate = {{"GROUP_CODE", TFieldType::ftString, 12},
                                   {"GROUP_TYPE", TFieldType::ftString, 20},
                                   {"DRIVER", TFieldType::ftString, 20},
                                   {"PRICE", TFieldType::ftFloat, 0},
                                   {"OPERA_DATE", TFieldType::ftDateTime, 0}};
        data->CreateDataSet();
        AddRow("G1", "scan", "", 1.5);
        AddRow("G2", "car", "Wang", 2);
        data->First();
        source = new TDataSource(form);
        source->SetDataSet(data);
    }

    // OPERA_DATE gets no value here, so it is null in both rows. The date test counts on that when
    // it expects an empty text first and a value after one key press.
    void AddRow(const char* code, const char* type, const char* driver, double price) {
        data->Append();
        data->FieldByName("GROUP_CODE")->SetAsString(code);
        data->FieldByName("GROUP_TYPE")->SetAsString(type);
        data->FieldByName("DRIVER")->SetAsString(driver);
        data->FieldByName("PRICE")->SetAsFloat(price);
        data->Post();
    }

    // T needs a constructor taking the owner, and the source and field setters. Once both are set
    // the control shows the current row: bound to GROUP_CODE at the start, it reads G1.
    template <class T> T* Bound(const char* field) {
        auto* c = new T(form);
        c->SetParent(form);
        c->SetDataSource(source);
        c->SetDataField(field);
        return c;
    }

    // The keys go straight to the widget passed in, so callers hand over the inner line edit, not
    // the control. They add to the text already there: "x" typed on G1 gives G1x.
    void Type(QWidget* w, const char* text) {
        w->setFocus();
        QTest::keyClicks(w, text);
    }

    // Reads the field of the current row, not the control, so a test can tell typed text from
    // stored text.
    std::string Value(const char* field) { return data->FieldByName(field)->AsString(); }

    TForm* form = nullptr;
    TClientDataSet* data = nullptr;
    TDataSource* source = nullptr;
};

} // namespace

TEST_F(DataFixture, TypingStartsAnEditAndThePostTakesTheValue) {
    auto* edit = Bound<TDBEdit>("GROUP_CODE");
    ShowAndActivate(form);
    EXPECT_EQ(edit->Text(), "G1");
    data->Next();
    EXPECT_EQ(edit->Text(), "G2"); // the control follows the current record
    data->First();

    Type(edit->LineEdit(), "x");
    EXPECT_EQ(data->State(), TDataSetState::dsEdit);
    EXPECT_EQ(edit->Text(), "G1x");
    // The control still has the focus, so no focus change has written the text; Post itself has to
    // fetch it from the control.
    data->Post();
    EXPECT_EQ(data->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(Value("GROUP_CODE"), "G1x");

    // Cancelling gives the control the stored value back.
    Type(edit->LineEdit(), "y");
    data->Cancel();
    EXPECT_EQ(edit->Text(), "G1x");
}

TEST_F(DataFixture, LeavingTheControlWritesTheField) {
    auto* edit = Bound<TDBEditEh>("GROUP_CODE");
    auto* other = Bound<TDBEditEh>("DRIVER");
    ShowAndActivate(form);
    Type(edit->LineEdit(), "z");
    // The typed "z" is so far in the control alone. Moving the focus writes it to the field but
    // does not post, so the row stays in edit state.
    EXPECT_EQ(Value("GROUP_CODE"), "G1");
    other->SetFocus();
    EXPECT_EQ(Value("GROUP_CODE"), "G1z");
    EXPECT_EQ(data->State(), TDataSetState::dsEdit);
}

TEST_F(DataFixture, ABeforePostAbortKeepsTheEdit) {
    auto* edit = Bound<TDBEdit>("GROUP_CODE");
    bool refuse = true;
    // The flag is captured by reference, so the same handler refuses the first Post and lets the
    // second one through.
    data->BeforePost = [&](TDataSet*) {
        if (refuse) {
            Abort();
        }
    };
    ShowAndActivate(form);
    Type(edit->LineEdit(), "!");
    // The test tolerates EAbort leaving Post without demanding it; what counts is that the edit
    // state and the typed text survive.
    try {
        data->Post();
    } catch (const EAbort&) {
    }
    EXPECT_EQ(data->State(), TDataSetState::dsEdit);
    EXPECT_EQ(edit->Text(), "G1!");
    refuse = false;
    data->Post();
    EXPECT_EQ(Value("GROUP_CODE"), "G1!");
}

TEST_F(DataFixture, TypingIsRefusedWhereTheRowCannotBeEdited) {
    auto* edit = Bound<TDBEdit>("GROUP_CODE");
    auto* unbound = new TDBEdit(form);
    unbound->SetParent(form);
    auto* free = new TDBEditEh(form);
    free->SetParent(form);
    free->SetBounds(0, 40, 100, 20);
    ShowAndActivate(form);

    // Without AutoEdit typing may not start an edit, and a key that cannot start one must not
    // change the text either.
    source->AutoEdit = false;
    Type(edit->LineEdit(), "x");
    EXPECT_EQ(edit->Text(), "G1");
    EXPECT_EQ(data->State(), TDataSetState::dsBrowse);

    // AutoEdit is back on, so the next refusal can come from the control's read-only flag alone.
    source->AutoEdit = true;
    edit->SetReadOnly(true);
    Type(edit->LineEdit(), "x");
    EXPECT_EQ(edit->Text(), "G1");
    EXPECT_EQ(data->State(), TDataSetState::dsBrowse);

    Type(unbound->LineEdit(), "x"); // nothing to edit
    EXPECT_EQ(unbound->Text(), "");
    Type(free->LineEdit(), "free"); // an extended edit works unbound
    EXPECT_EQ(free->Text(), "free");
}

TEST_F(DataFixture, ComboBoxShowsTheItemOfTheStoredKey) {
    auto* combo = Bound<TDBComboBoxEh>("GROUP_TYPE");
    // Items and keys pair up by position, split at the carriage return: the key "car" is second,
    // so it shows "Car group".
    combo->Items()->SetText("Scan group\rCar group");
    combo->KeyItems()->SetText("scan\rcar");
    data->First();
    EXPECT_EQ(combo->Text(), "Scan group");
    EXPECT_EQ(combo->Value(), "scan");
    data->Next();
    EXPECT_EQ(combo->Text(), "Car group");

    ShowAndActivate(form);
    combo->SetFocus();
    // Qt emits activated for a user's choice and not for setCurrentIndex, so the test emits it by
    // hand. The second row is current, so its "car" becomes "scan": the key is stored, not the
    // item text.
    combo->Combo()->setCurrentIndex(0);
    emit combo->Combo()->activated(0); // the user picks the first item
    EXPECT_EQ(data->State(), TDataSetState::dsEdit);
    data->Post();
    EXPECT_EQ(Value("GROUP_TYPE"), "scan");

    // Free text is stored as it is.
    combo->SetFocus();
    // The selection makes the typed text replace the shown item instead of adding to it.
    combo->Combo()->lineEdit()->selectAll();
    QTest::keyClicks(combo->Combo()->lineEdit(), "other");
    data->Post();
    EXPECT_EQ(Value("GROUP_TYPE"), "other");
    EXPECT_EQ(combo->Text(), "other");
}

TEST_F(DataFixture, NumberEditStoresNumbersAndItsPlusButtonAdds) {
    auto* number = Bound<TDBNumberEditEh>("PRICE");
    number->EditButton()->SetStyle(ebsPlusEh);
    number->EditButton()->SetVisible(true);
    EXPECT_EQ(number->Text(), "1.5");
    ShowAndActivate(form);
    // The "a" is dropped and the "2" goes to the end of 1.5, giving 1.52; the plus button then
    // adds 1 for 2.52.
    Type(number->LineEdit(), "a2"); // letters are not taken
    EXPECT_EQ(number->Text(), "1.52");
    auto actions = number->LineEdit()->actions();
    // The button sits in the line edit as an action; the count is asserted because the next step
    // indexes the list.
    ASSERT_EQ(actions.size(), 1);
    actions[0]->trigger();
    EXPECT_EQ(number->Text(), "2.52");
    data->Post();
    EXPECT_DOUBLE_EQ(data->FieldByName("PRICE")->AsFloat(), 2.52);

    // An emptied number is posted as null, not as 0.
    number->LineEdit()->selectAll();
    QTest::keyClick(number->LineEdit(), Qt::Key_Delete);
    data->Post();
    EXPECT_TRUE(data->FieldByName("PRICE")->IsNull());
}

// A list longer than the drop-down has a vertical scroll bar; with a row of the shown (second)
// column current, the list must still fit beside the bar rather than scroll the codes away.
TEST_F(DataFixture, LookupComboDropDownShowsEveryColumnBesideTheScrollBar) {
    auto* sites = new TClientDataSet(form);
    sites->FieldDefsToCreate = {{"SITE_CODE", TFieldType::ftString, 10},
                                {"SITE_NAME", TFieldType::ftString, 20}};
    sites->CreateDataSet();
    for (int i = 0; i < 30; ++i) {
        sites->Append();
        sites->FieldByName("SITE_CODE")->SetAsString(std::to_string(101000 + i));
        sites->FieldByName("SITE_NAME")->SetAsString("site" + std::to_string(i));
        sites->Post();
    }
    auto* list = new TDataSource(form);
    list->SetDataSet(sites);
    auto* combo = new TDBLookupComboboxEh(form);
    combo->SetParent(form);
    combo->SetListSource(list);
    combo->KeyField = "SITE_NAME";
    combo->ListField = "SITE_NAME";
    combo->DropDownBox.Columns = {{"SITE_CODE", "Code", 80}, {"SITE_NAME", "Name", 120}};
    ShowAndActivate(form);
    combo->SetText("site20");

    combo->SetDroppedDown(true);
    auto* view = static_cast<QTableView*>(static_cast<QComboBox*>(combo->Widget())->view());
    EXPECT_TRUE(view->verticalScrollBar()->isVisible());
    EXPECT_EQ(view->horizontalScrollBar()->value(), 0);
    // The columns are 80 and 120 wide, so both are fully visible when the viewport beside the bar
    // has at least 200.
    EXPECT_GE(view->viewport()->width(), 200);
    combo->SetDroppedDown(false);
}

TEST_F(DataFixture, LookupComboUnboundTakesFreeTextAndOffersColumns) {
    auto* employees = new TClientDataSet(form);
    employees->FieldDefsToCreate = {{"EMPLOYEE_CODE", TFieldType::ftString, 10},
                                    {"EMPLOYEE_NAME", TFieldType::ftString, 20}};
    employees->CreateDataSet();
    for (auto [code, name] : {std::pair{"1001", "Li"}, std::pair{"1002", "Wang"}}) {
        employees->Append();
        employees->FieldByName("EMPLOYEE_CODE")->SetAsString(code);
        employees->FieldByName("EMPLOYEE_NAME")->SetAsString(name);
        employees->Post();
    }
    auto* list = new TDataSource(form);
    list->SetDataSet(employees);

    auto* combo = new TDBLookupComboboxEh(form);
    combo->SetParent(form);
    combo->SetListSource(list);
    combo->KeyField = "EMPLOYEE_NAME";
    combo->ListField = "EMPLOYEE_NAME";
    combo->IndexField = "EMPLOYEE_CODE";
    combo->DropDownBox.Columns = {{"EMPLOYEE_CODE", "Code", 100}, {"EMPLOYEE_NAME", "Name", 100}};
    ShowAndActivate(form);

    ASSERT_EQ(combo->ListRowCount(), 2);
    EXPECT_EQ(combo->ListText(1), "Wang");
    combo->SetFocus();
    QTest::keyClicks(static_cast<QComboBox*>(combo->Widget())->lineEdit(), "Zhao");
    EXPECT_EQ(combo->Text(), "Zhao");
    // "Zhao" is in no list row: the text stays but there is no key. "Li" does match a row, so its
    // KeyField value becomes the key.
    EXPECT_TRUE(IsNullValue(combo->KeyValue()));
    combo->SetText("Li");
    EXPECT_EQ(std::get<std::string>(combo->KeyValue()), "Li");

    // The drop-down list shows the columns with their titles.
    combo->SetDroppedDown(true);
    auto* view = static_cast<QTableView*>(static_cast<QComboBox*>(combo->Widget())->view());
    EXPECT_EQ(view->model()->rowCount(), 2);
    EXPECT_EQ(view->model()->headerData(0, Qt::Horizontal).toString(), "Code");
    EXPECT_EQ(view->model()->index(1, 0).data().toString(), "1002");
    EXPECT_EQ(view->columnWidth(1), 100);
    combo->SetDroppedDown(false);
    EXPECT_EQ(combo->Text(), "Li");

    // Picking a row shows its list text.
    emit static_cast<QComboBox*>(combo->Widget())->activated(1);
    EXPECT_EQ(combo->Text(), "Wang");

    // Bound, the field's value is shown through the list; a new list row is seen at once.
    combo->SetDataSource(source);
    combo->SetDataField("DRIVER");
    data->Next();
    EXPECT_EQ(combo->Text(), "Wang");
    // The row with the driver "Wang" is current; picking list row 0 changes the bound field, and
    // Post stores "Li".
    emit static_cast<QComboBox*>(combo->Widget())->activated(0);
    data->Post();
    EXPECT_EQ(Value("DRIVER"), "Li");
}

TEST_F(DataFixture, DateTimeEditTextFollowsItsKindAndFormat) {
    auto* start = new TDBDateTimeEditEh(form);
    start->SetParent(form);
    start->SetKind(dtkDateTime);
    // A TDateTime counts days with the time as the fraction, so date and time are simply added.
    const TDateTime moment = EncodeDate(2024, 3, 5) + EncodeTime(8, 7, 9);
    start->SetValue(moment);
    EXPECT_EQ(start->Text(), "2024-03-05 08:07:09");
    EXPECT_DOUBLE_EQ(std::get<double>(start->Value()), moment);
    EXPECT_EQ(static_cast<QLineEdit*>(start->Widget())->displayText(), "2024-03-05 08:07:09");

    auto* day = new TDBDateTimeEditEh(form);
    day->SetParent(form);
    day->SetKind(dtkDate);
    day->SetEditFormat("YYYY/MM/DD ");
    day->SetValue(moment);
    // The blank at the end of the format is kept in the text. The date kind also drops the time,
    // so the value below is the bare day.
    EXPECT_EQ(day->Text(), "2024-03-05 "); // "/" is the locale's separator
    EXPECT_DOUBLE_EQ(std::get<double>(day->Value()), EncodeDate(2024, 3, 5));

    day->SetText("");
    EXPECT_TRUE(IsNullValue(day->Value()));
    EXPECT_EQ(day->Text(), "");
    // An empty text clears the value, but a text that is no date throws.
    EXPECT_THROW(day->SetText("not a date"), EConvertError);

    auto* boundEdit = Bound<TDBDateTimeEditEh>("OPERA_DATE");
    boundEdit->SetKind(dtkDateTime);
    EXPECT_EQ(boundEdit->Text(), "");
    ShowAndActivate(form);
    boundEdit->SetFocus();
    QTest::keyClick(boundEdit->Widget(), Qt::Key_Up); // the user steps the value
    EXPECT_EQ(data->State(), TDataSetState::dsEdit);
    data->Post();
    EXPECT_FALSE(data->FieldByName("OPERA_DATE")->IsNull());
}
