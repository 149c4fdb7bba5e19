/*
 * Runs the two printer dialogs of the File menu and spreads their result. The report dialogs'
 * session values are the source, and after a confirmed choice they are copied into the global
 * defaults, so both sets agree. The registrations at the end make the functions reachable by
 * action name from the menu.
 */
#include "app/PrinterMenuActions.h"

#include "controls/TShellActions.h"
#include "framework/client/TGlobalDefaults.h"
#include "reporting/dialogs/TPrinterDefDlg.h"
#include "reporting/dialogs/TReportSessionValues.h"
#include "reporting/dialogs/TfmBaseReportDlg.h"
#include "reporting/engines/TPrintRenderEngine.h"

namespace
{
// The program keeps the printers twice: for the report dialogs and for the rest.
void CopyToGlobalDefaults(const TReportSessionValues &S)
{
    // ReportSessionSetup::Fill copies the same six fields the other way after a login, so a
    // printer field added here belongs there too.
    TGlobalDefaults &d = TGlobalDefaults::Instance();
    d.ReportPrinterName = S.ReportPrinterName;
    d.CheckPrinterName = S.CheckPrinterName;
    d.LabelPrinterName = S.LabelPrinterName;
    d.ReportPrinterIndex = S.ReportPrinterIndex;
    d.CheckPrinterIndex = S.CheckPrinterIndex;
    d.LabelPrinterIndex = S.LabelPrinterIndex;
}
} // namespace

void PrinterMenuActions::PrinterSetup(QWidget *Owner)
{
    // The dialog is a replaceable hook; while it is unset, the command does nothing, just as when
    // the user cancels.
    if (!TfmBaseReportDlg::PrintSetupDialog || !TfmBaseReportDlg::PrintSetupDialog(Owner))
        return;
    const QString chosen = TPrintRenderEngine::CurrentPrinter().printerName();
    const QStringList names = TPrinterDefDlg::PrinterNames ? TPrinterDefDlg::PrinterNames() : QStringList();
    // A printer missing from the list gives -1 and changes nothing, so name and index always come
    // from the same entry.
    const int index = names.indexOf(chosen);
    if (chosen.isEmpty() || index < 0)
        return;
    TReportSessionValues &s = TReportSessionValues::Current();
    s.ReportPrinterIndex = index;
    s.ReportPrinterName = chosen;
    CopyToGlobalDefaults(s);
}

void PrinterMenuActions::PrinterDefaults(QWidget *Owner)
{
    TPrinterDefDlg dlg(Owner);
    // A cancelled dialog leaves the global defaults as they were.
    if (dlg.exec() == QDialog::Accepted)
        CopyToGlobalDefaults(TReportSessionValues::Current());
}

VESKO_REGISTER_SHELL_ACTION(PrinterSetup, QStringLiteral("PrinterSetup"),
                            [](QWidget *Owner, const QVariantMap &) { PrinterMenuActions::PrinterSetup(Owner); })
VESKO_REGISTER_SHELL_ACTION(TPrinterDefDlg, QStringLiteral("TPrinterDefDlg"),
                            [](QWidget *Owner, const QVariantMap &) { PrinterMenuActions::PrinterDefaults(Owner); })
