/*
 * Runs the statement query, then attaches five dataset views to nested fields of its result, so
 * that moving through the clients moves what the views show. Invoices, vouchers and payments hang
 * off the client rows, bookings off the invoice view, and segments off the booking view. Every run
 * detaches the views first and attaches them again only if rows came back.
 */
#include "statements/ui/TDMLocalClientStatement.h"

#include "framework/client/ClientModuleRegistration.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalClientStatement, "")

namespace
{
// The cast is unchecked, so Field must name a nested dataset field of Owner. Order is a
// semicolon-separated list of field names.
void Bind(TClientDataSet &View, TDataSet &Owner, const char *Field, const char *Order)
{
    View.SetDataSetField(static_cast<TDataSetField *>(Owner.FieldByName(QString::fromLatin1(Field))));
    View.SetIndexFieldNames(QString::fromLatin1(Order));
}
} // namespace

TDMLocalClientStatement::TDMLocalClientStatement(TDMAppServerClient *ParamDMAppServerClient)
    : TDMLocalBaseDatasetReport(ParamDMAppServerClient), m_invoiceCDS(std::make_unique<TClientDataSet>()),
      m_bookingCDS(std::make_unique<TClientDataSet>()), m_segmentCDS(std::make_unique<TClientDataSet>()),
      m_voucherCDS(std::make_unique<TClientDataSet>()), m_paymentCDS(std::make_unique<TClientDataSet>())
{
}

TDMLocalClientStatement::~TDMLocalClientStatement()
{
    Unbind();
}

void TDMLocalClientStatement::Unbind()
{
    // The deepest views go first, before the rows they show.
    for (TClientDataSet *view : {m_segmentCDS.get(), m_bookingCDS.get(), m_invoiceCDS.get(), m_voucherCDS.get(),
                                 m_paymentCDS.get()})
        view->SetDataSetField(nullptr);
}

void TDMLocalClientStatement::RunQuery()
{
    // The views still point into the rows of the previous run, so they are detached before the
    // base class fetches new ones.
    Unbind();
    TDMLocalBaseDatasetReport::RunQuery();
    TClientDataSet &clients = *GetMainQueryDataset();
    const TParam &sortBy = ParamByName(QStringLiteral("SortBy"));
    // Only SortBy 1 puts InterfaceID first; null or another value orders by name. ProfileNo
    // settles the order of equal names.
    CreateIndex(clients, QStringLiteral("ClientOrder"),
                !sortBy.IsNull() && sortBy.AsInteger() == 1 ? QStringLiteral("InterfaceID;Name;ProfileNo")
                                                            : QStringLiteral("Name;ProfileNo"),
                QString());
    clients.First();
    if (clients.RecordCount() == 0)
        return;
    // Parents are bound before children: the BookingCDS field is looked up in the invoice view,
    // and SegmentCDS in the booking view.
    Bind(*m_invoiceCDS, clients, "InvoiceCDS", "IssueDate;InvoiceNumber;InvoiceNo");
    Bind(*m_bookingCDS, *m_invoiceCDS, "BookingCDS", "DepartDate;BookingNo");
    Bind(*m_segmentCDS, *m_bookingCDS, "SegmentCDS", "IndexNo;DepartDateTime");
    Bind(*m_voucherCDS, clients, "VoucherCDS", "IssueDate;InvoiceNumber;InvoiceNo");
    Bind(*m_paymentCDS, clients, "PaymentCDS", "PaymentDate");
}
