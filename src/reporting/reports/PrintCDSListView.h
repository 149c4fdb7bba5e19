#pragma once

#include "reporting/engines/ReportEngineTypes.h"
#include "reporting/engines/TReportOutputFormat.h"

#include <QDateTime>
#include <QString>
#include <QVector>

class QWidget;
class TCDSListView;
class TrmBaseCDS;

// Prints a list view as a report: a PDF goes to a preview window owned by
// Owner, any other format opens in its associated program. Report, when
// given, is a caller's list report (kept, and SelectedColumns, Orientation and
// WordWrap are not applied to it); otherwise a list report is made for it.
void PrintCDSListView(TCDSListView *ListView, const QString &Title, const QString &SubTitle, const QDateTime &FromDate,
                      const QDateTime &ToDate, bool OnlySelected, QWidget *Owner, TrmBaseCDS *Report = nullptr,
                      const QVector<int> *SelectedColumns = nullptr,
                      TReportOutputFormat OutputFormat = TReportOutputFormat::ofPDF, const QString &FontName = QString(),
                      int FontSize = 0, TPrinterOrientation Orientation = TPrinterOrientation::poPortrait,
                      bool WordWrap = false);
