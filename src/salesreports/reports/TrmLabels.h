#pragma once

#include "reporting/reports/TrmBaseReport.h"
#include "salesreports/reports/TLabelInfo.h"

#include <QPointF>
#include <QStringList>

class TDataSet;
class TDMLocalListsLabels;

// Mailing labels on a label sheet: one label per profile, or in traveler
// mode the profile's label followed by one per traveler; slots are filled
// across then down, a full sheet starts a new page at slot 1. With
// PrintFullPage every slot of a page carries the same label.
class TrmLabels : public TrmBaseReport
{
public:
    using TrmBaseReport::TrmBaseReport;

    // The profiles and their travelers (DMLocalListsLabels->TravelerCDS(),
    // following the current profile); either may be set directly instead.
    TDMLocalListsLabels *DMLocalListsLabels = nullptr; // not owned
    TDataSet *ProfileRows = nullptr;                    // not owned
    TDataSet *TravelerRows = nullptr;                   // not owned

    bool PrintCap = false;
    bool PrintByPass = false;
    bool PrintFullPage = false;
    // 1 or 2: the entry of LabelArray to print on.
    int PrintLabelNo = 1;
    // The stock table, a copy of the program-wide one when the report is made.
    TLabelArray LabelArray = TLabelInfo::LabelArray();

    void GenerateReport() override;

    // The lines of the current profile's label, or with Traveler of the
    // current traveler's label.
    QStringList BuildLabelText(bool Traveler) const;
    void AddLabelLine(QStringList &Lines, const QString &Line) const;

    static int LabelsPerPage(const TLabelInfo &Stock) { return Stock.LabelsPerPage(); }
    // Top left of slot 1, 2, ... from the sheet's edges, in the stock's units.
    static QPointF GetLabelPosition(const TLabelInfo &Stock, int Slot);
    // How many lines of Height fit on a label of the stock (inches).
    static int LinesPerLabel(const TLabelInfo &Stock, double Height);
};
