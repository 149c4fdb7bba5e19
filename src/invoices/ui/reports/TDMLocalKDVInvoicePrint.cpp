/*
 * Runs the invoice query and links five detail datasets to its nested fields: bookings with their
 * segments and UDIDs, and payments with their change logs. Each run detaches the old links,
 * queries, then binds masters before their details, since a detail's field is looked up in its
 * master.
 */
#include "invoices/ui/reports/TDMLocalKDVInvoicePrint.h"

#include "foundation/dataset/VESKOClientDataSet.h"
#include "framework/client/ClientModuleRegistration.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalKDVInvoicePrint)

TDMLocalKDVInvoicePrint::TDMLocalKDVInvoicePrint(TDMAppServerClient *ParamDMAppServerClient)
    : TDMLocalBaseDatasetReport(ParamDMAppServerClient)
{
    // The datasets exist from construction on, so Unbind can dereference them even before the
    // first query.
    for (auto *ds : {&m_booking, &m_segment, &m_udid, &m_payment, &m_changeLog})
        *ds = std::make_unique<TVESKOClientDataSet>();
}

TDMLocalKDVInvoicePrint::~TDMLocalKDVInvoicePrint()
{
    // Detaching happens in the destructor body, while all five datasets are still alive.
    Unbind();
}

void TDMLocalKDVInvoicePrint::Unbind()
{
    // Children before their masters.
    for (auto *ds : {&m_changeLog, &m_payment, &m_udid, &m_segment, &m_booking})
        (*ds)->SetDataSetField(nullptr);
}

void TDMLocalKDVInvoicePrint::PrepareQuery()
{
    TDMLocalBaseDatasetReport::PrepareQuery();
    ParamByName(QStringLiteral("logView")).SetAsBoolean(true);
}

void TDMLocalKDVInvoicePrint::RunQuery()
{
    Unbind();
    TDMLocalBaseDatasetReport::RunQuery();
    TClientDataSet &invoices = *GetMainQueryDataset();
    // Without an open result the details stay detached.
    if (!invoices.Active())
        return;
    // Invoices sharing an InvoiceNumber are ordered by InvoiceNo.
    invoices.SetIndexFieldNames(QStringLiteral("InvoiceNumber;InvoiceNo"));
    auto bind = [](TClientDataSet &Ds, TClientDataSet &Master, const QString &Field, const QString &Index) {
        // The cast is unchecked: Field must name a nested dataset field of Master. An empty Index
        // sets no sort order.
        Ds.SetDataSetField(static_cast<TDataSetField *>(Master.FieldByName(Field)));
        if (!Index.isEmpty())
            Ds.SetIndexFieldNames(Index);
    };
    bind(*m_booking, invoices, QStringLiteral("Booking"), QStringLiteral("DepartDate;BookingNo"));
    bind(*m_segment, *m_booking, QStringLiteral("Segment"), QStringLiteral("IndexNo;DepartDateTime"));
    bind(*m_udid, *m_booking, QStringLiteral("UDID"), QString());
    bind(*m_payment, invoices, QStringLiteral("Payment"), QStringLiteral("PaymentDate"));
    bind(*m_changeLog, *m_payment, QStringLiteral("ChangeLog"), QString());
    invoices.First();
}
