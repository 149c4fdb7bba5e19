// The reminder window (profiles area) links reminders to invoices: it finds
// an invoice's number, an invoice number's record and picks an invoice
// through what this area puts into its hooks.

#include "framework/client/TDMAppServerClient.h"
#include "invoices/client/TDMLocalInvoiceQuery.h"
#include "invoices/ui/TfmInvoiceQueryDlg.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "profiles/ui/TfmReminderDlg.h"

namespace {

// Field Wanted of the first invoice the search finds with the criteria; 0 for none.
qint64 FirstInvoice(TDMAppServerClient *Connection, const std::function<void(TDMLocalInvoiceQuery &)> &Criteria,
                    const QString &Wanted)
{
    auto dm = TDMBaseLocalDatasnap::Create<TDMLocalInvoiceQuery>(Connection);
    dm->PrepareQuery();
    Criteria(*dm);
    dm->ParamByName(QStringLiteral("includeCols")).SetAsString(QStringLiteral("invoiceNo,invoiceNumber"));
    dm->RunQuery();
    TClientDataSet &rows = *dm->GetMainQueryDataset();
    if (!rows.Active() || rows.RecordCount() == 0)
        return 0;
    rows.First();
    return rows.FieldByName(Wanted)->AsLargeInt();
}

const bool kReminderLinksInstalled = [] {
    TfmReminderDlg::InvoiceNumberOf() = [](TDMAppServerClient *Connection, qint64 InvoiceNo) -> qint64 {
        if (InvoiceNo <= 0)
            return 0;
        return FirstInvoice(
            Connection,
            [InvoiceNo](TDMLocalInvoiceQuery &Q) {
                Q.ParamByName(QStringLiteral("invoiceRecNo")).SetAsString(QString::number(InvoiceNo));
            },
            QStringLiteral("invoiceNumber"));
    };
    TfmReminderDlg::InvoiceNoOf() = [](TDMAppServerClient *Connection, qint64 InvoiceNumber) -> qint64 {
        if (InvoiceNumber <= 0)
            return 0;
        return FirstInvoice(
            Connection,
            [InvoiceNumber](TDMLocalInvoiceQuery &Q) {
                Q.ParamByName(QStringLiteral("invoiceNumberFrom")).SetValue(InvoiceNumber);
                Q.ParamByName(QStringLiteral("invoiceNumberTo")).SetValue(InvoiceNumber);
            },
            QStringLiteral("invoiceNo"));
    };
    TfmReminderDlg::SelectInvoice() = [](QWidget *, qint64 &InvoiceNo, qint64 &InvoiceNumber) {
        qint64 no = 0;
        qint64 number = 0;
        SelectInvoice(false, false, false, false, no, number);
        InvoiceNo = no;
        InvoiceNumber = number;
        return no > 0;
    };
    return true;
}();

} // namespace
