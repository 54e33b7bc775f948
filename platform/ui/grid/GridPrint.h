#pragma once
// TPrintDBGridEh: the print settings of a grid (page margins, page header and footer). The
// windows keep them with their grids; nothing prints here.
#include "platform/rtl/Component.h"
#include "platform/ui/grid/DBGridEh.h"

#include <QPointer>
#include <string>

enum TPrintUnitsEh { puMillimeters, puInches };
enum TPageColontitleLineType { pcltNon, pcltSingleLine, pcltDoubleLine };

struct TPrintFontEh {
    std::string Name = "Arial";
    int Height = -11; // negative: character height in pixels
    bool Bold = false;
};

struct TPageColontitleEh {
    TPrintFontEh Font;
    TPageColontitleLineType LineType = pcltNon;
};

struct TPageParamsEh {
    double TopMargin = 2.0;
    double BottomMargin = 2.0;
    double LeftMargin = 2.0;
    double RightMargin = 2.0;
};

class TPrintDBGridEh : public TComponent {
    Q_OBJECT
public:
    explicit TPrintDBGridEh(TComponent* owner = nullptr) : TComponent(owner) {}

    TDBGridEh* DBGridEh() const { return grid_; }
    void SetDBGridEh(TDBGridEh* grid) { grid_ = grid; }

    unsigned Options = 0; // no print options
    TPrintUnitsEh Units = puMillimeters;
    TPageParamsEh Page;
    TPageColontitleEh PageHeader;
    TPageColontitleEh PageFooter;

private:
    QPointer<TDBGridEh> grid_; // clears itself when the grid goes
};
