#pragma once
// Tfrm_TotalReceive: what the network's centres sent to one another over a period of whole days,
// as a cross table of the accounted waybills' settled weight and pieces. Each row is a dispatch
// centre; each sending centre has a weight and a pieces column under its name. A centre is a
// distinct superior site of the site table. Two free-text filters narrow the table to one
// sending and one dispatch centre.
//
// The server sums the pairs in one grouped statement; the window builds the table's columns from
// the centre lists and fills it from the pair sums, each cell by one keyed lookup.
#include "framework/ufrm_BasicBoot.h"

#include <string>

class TPanel;
class TWorkPanel;
class TGroupBox;
class TLabel;
class TDBDateTimeEditEh;
class TDBEditEh;
class TButton;
class TDataView;
class TClientDataSetEx;
struct TTotalReceiveCriteria;

class Tfrm_TotalReceive : public Tfrm_BasicBoot {
    Q_OBJECT
public:
    explicit Tfrm_TotalReceive(TComponent* owner = nullptr);

    TPanel* Panel1;
    TWorkPanel* WorkPanel1;
    TGroupBox* GroupBox1;
    TLabel* Label1;
    TLabel* Label2;
    TDBDateTimeEditEh* DBDateTimeEditEh1; // first day, shown "YYYY/MM/DD " (a trailing blank)
    TDBDateTimeEditEh* DBDateTimeEditEh2; // last day, shown "YYYY/MM/DD"
    TLabel* Label3;
    TDBEditEh* DBEditEh1; // sending centre
    TLabel* Label4;
    TDBEditEh* DBEditEh2; // dispatch centre
    TButton* Button1;     // hidden: the host starts the query through it
    TDataView* DataView1;
    TClientDataSetEx* cs1; // column centres (sending)
    TClientDataSetEx* cs4; // row centres (dispatch)
    TClientDataSetEx* cs3; // pair sums; the window's main dataset
    TClientDataSetEx* cs2; // the cross table, built on the client only

    // Registers the data view, the pair sums and the query button; both days become today.
    void FormShow(TObject* Sender);
    // Validates the period (at most 31 days; a rejected one leaves the previous table), then
    // rebuilds the centre lists, the pair sums, the grid's columns and the table.
    void Button1Click(TObject* Sender);

    // What the query panel holds now, for the statement builders.
    TTotalReceiveCriteria BuildCriteria() const;
};
