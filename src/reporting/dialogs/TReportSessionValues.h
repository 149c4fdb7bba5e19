#pragma once

#include <QString>

#include <array>
#include <functional>

class TrmBaseKDVReport;
class TrmBaseReport;

// What report dialogs read from the logged-in session: who is logged in, the
// agency's report title lines, the header/footer lookup and the printers the
// user chose. The start-up fills the one instance (Current) at login; tests
// set what they need.
class TReportSessionValues
{
public:
    static TReportSessionValues &Current();

    QString LoginName;
    QString AliasName;
    std::array<QString, 5> RepTitles;

    // Printer names as the user stored them, and their places in the system's
    // list (-1: the system's default printer).
    QString ReportPrinterName, CheckPrinterName, LabelPrinterName;
    int ReportPrinterIndex = -1, CheckPrinterIndex = -1, LabelPrinterIndex = -1;

    // Loads the header/footer setup (number, type) into the report's four
    // sections; none set: the report keeps its own sections.
    std::function<void(TrmBaseReport &Report, int HeaderFooterNo, int HeaderFooterType)> LoadHeaderFooter;

    // The agency's title lines, the login and the alias into the report's fields.
    void FillReportFields(TrmBaseKDVReport &Report) const;

    void Clear() { *this = TReportSessionValues(); }
};
