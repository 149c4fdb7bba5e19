/*
 * Opens the reconciliation's single main row into four views: errors, banks, days and late
 * deposits. Three of them hang directly on the main dataset, while the days hang on the bank view
 * and follow its current row. RunQuery detaches all four, fetches, and binds them again from the
 * outside in.
 */
#include "ledger/ui/reports/TDMLocalGLReconciliation.h"

#include "framework/client/ClientModuleRegistration.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalGLReconciliation, "")

namespace
{
// The cast is not checked at run time, so Name must be a field that holds a nested dataset.
TDataSetField *NestedField(TDataSet &Owner, const QString &Name)
{
    return static_cast<TDataSetField *>(Owner.FieldByName(Name));
}
} // namespace

TDMLocalGLReconciliation::TDMLocalGLReconciliation(TDMAppServerClient *ParamDMAppServerClient)
    : TDMLocalBaseReport(ParamDMAppServerClient), m_errors(std::make_unique<TClientDataSet>()),
      m_banks(std::make_unique<TClientDataSet>()), m_days(std::make_unique<TClientDataSet>()),
      m_deposits(std::make_unique<TClientDataSet>())
{
}

TDMLocalGLReconciliation::~TDMLocalGLReconciliation()
{
    Unbind();
}

void TDMLocalGLReconciliation::Unbind()
{
    // The day view hangs on the bank view: let go of it first.
    m_days->SetDataSetField(nullptr);
    m_banks->SetDataSetField(nullptr);
    m_errors->SetDataSetField(nullptr);
    m_deposits->SetDataSetField(nullptr);
}

void TDMLocalGLReconciliation::RunQuery()
{
    // The nested views are let go before the rows they show are replaced.
    Unbind();
    TDMLocalBaseReport::RunQuery();
    TClientDataSet *main = GetMainQueryDataset();
    // With no row to open, all four views stay detached.
    if (!main->Active() || main->IsEmpty())
        return;
    main->First();
    m_errors->SetDataSetField(NestedField(*main, QStringLiteral("ErrorCDS")));
    m_banks->SetDataSetField(NestedField(*main, QStringLiteral("BankBalCDS")));
    // Looked up in m_banks, not in main, so the bank view has to be bound by now.
    m_days->SetDataSetField(NestedField(*m_banks, QStringLiteral("BalanceDiffByDayCDS")));
    m_deposits->SetDataSetField(NestedField(*main, QStringLiteral("DepOutPeriodCDS")));
    // Banks are rewound before days, since moving to another bank changes the days shown.
    for (TClientDataSet *d : {m_errors.get(), m_banks.get(), m_days.get(), m_deposits.get()})
        d->First();
}
