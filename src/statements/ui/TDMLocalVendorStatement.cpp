/*
 * Runs the vendor query and attaches three views to the nested invoices, vouchers and payments of
 * the current vendor. Each run detaches them first and attaches them again only when vendors came
 * back.
 */
#include "statements/ui/TDMLocalVendorStatement.h"

#include "framework/client/ClientModuleRegistration.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalVendorStatement, "")

TDMLocalVendorStatement::TDMLocalVendorStatement(TDMAppServerClient *ParamDMAppServerClient)
    : TDMLocalBaseDatasetReport(ParamDMAppServerClient), m_invoiceCDS(std::make_unique<TClientDataSet>()),
      m_voucherCDS(std::make_unique<TClientDataSet>()), m_paymentCDS(std::make_unique<TClientDataSet>())
{
}

TDMLocalVendorStatement::~TDMLocalVendorStatement()
{
    Unbind();
}

void TDMLocalVendorStatement::Unbind()
{
    // The views go before the rows they show.
    for (TClientDataSet *view : {m_invoiceCDS.get(), m_voucherCDS.get(), m_paymentCDS.get()})
        view->SetDataSetField(nullptr);
}

void TDMLocalVendorStatement::RunQuery()
{
    // The views must let go of the old vendor rows before the base class fetches new ones.
    Unbind();
    TDMLocalBaseDatasetReport::RunQuery();
    TClientDataSet &vendors = *GetMainQueryDataset();
    vendors.First();
    if (vendors.RecordCount() == 0)
        return;
    // No index is set on the views, so they show the rows in the order they were delivered. The
    // casts are unchecked: all three names must be nested dataset fields.
    m_invoiceCDS->SetDataSetField(static_cast<TDataSetField *>(vendors.FieldByName(QStringLiteral("InvoiceCDS"))));
    m_voucherCDS->SetDataSetField(static_cast<TDataSetField *>(vendors.FieldByName(QStringLiteral("VoucherCDS"))));
    m_paymentCDS->SetDataSetField(static_cast<TDataSetField *>(vendors.FieldByName(QStringLiteral("PaymentCDS"))));
}
