#pragma once

#include "reporting/reports/TrmBaseKDVReport.h"

#include <QVector>

class TCDSListView;

// Prints a list view as it shows: its columns (all, or those chosen), its rows
// (all, or the selected ones) in list order and the texts the list displays.
// Descendants add summary lines under the list in PrintSummary.
class TrmBaseCDS : public TrmBaseKDVReport
{
public:
    explicit TrmBaseCDS(bool ForPrinting = false);

    TCDSListView *GlobalLV = nullptr; // not owned
    bool OnlySelected = false;
    bool WordWrap = false;
    // Column tags to print; null: every column, whatever its width.
    const QVector<int> *SelectedColumns = nullptr;
    QVector<int> ItemList;
    int ItemIndex = 0;

    void InitializeReport() override;
    void DefineTables() override;
    virtual void PrintSummary() {}

    // Caption + ":" right-justified up to Width, the amount in cents in the
    // 1.25-inch box after it.
    void PrintSummaryLine(const QString &Caption, qint64 Amount, double Width);

private:
    int ListRow() const;
};
