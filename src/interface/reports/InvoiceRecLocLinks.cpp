// The invoice window lists the stored reservation records of its record
// locator through the record viewer, which this area puts into its hook.

#include "interface/reports/TfmRecLocDlg.h"
#include "invoices/ui/TfmInvoiceDlg.h"

namespace {

const bool kInvoiceRecLocLinksInstalled = [] {
    TfmInvoiceDlg::ShowRecordLocatorsHook() = [](QWidget *Owner, const QString &RecLoc,
                                                 TDMAppServerClient *Connection) {
        return ShowRecordLocators(Owner, RecLoc, -1, Connection);
    };
    return true;
}();

} // namespace
