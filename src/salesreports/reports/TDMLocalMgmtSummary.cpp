/*
 * Loads the management summary row and opens four views on the lists nested in it. RunQuery
 * unbinds the views, fetches, and binds each one again in its own order. Amount reads single
 * figures from the current main row, so it needs a finished query.
 */
#include "salesreports/reports/TDMLocalMgmtSummary.h"

#include "framework/client/ClientModuleRegistration.h"
#include "platform/dataset/Field.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalMgmtSummary, "")

TDMLocalMgmtSummary::TDMLocalMgmtSummary(TDMAppServerClient *ParamDMAppServerClient)
    : TDMLocalBaseDatasetReport(ParamDMAppServerClient)
{
}

TDMLocalMgmtSummary::~TDMLocalMgmtSummary()
{
    // The views are members of this class and are detached before the base class destructor runs.
    Unbind();
}

void TDMLocalMgmtSummary::Unbind()
{
    for (TClientDataSet *ds : {&BookingQuery, &IncStmtQuery, &BankBalQuery, &ARCBalQuery})
        ds->SetDataSetField(nullptr);
}

void TDMLocalMgmtSummary::RunQuery()
{
    // The nested views let go of the old row before it is replaced.
    Unbind();
    TDMLocalBaseDatasetReport::RunQuery();
    TClientDataSet *main = GetMainQueryDataset();
    // Without a summary row the four views stay unbound.
    if (!main || main->IsEmpty())
        return;
    main->First();
    const struct
    {
        TClientDataSet *View;
        const char *Field, *Order;
    } views[] = {{&BookingQuery, "Booking", "TravelType_LinkNo"},
                 {&IncStmtQuery, "IncStmt", "TravelType_LinkNo"},
                 {&BankBalQuery, "BankBal", "BankNo"},
                 {&ARCBalQuery, "ARCBal", "Branch_LinkNo"}};
    // Each view is bound before its order is set and is then placed on its first row.
    for (const auto &v : views) {
        v.View->SetDataSetField(static_cast<TDataSetField *>(main->FieldByName(QString::fromLatin1(v.Field))));
        v.View->SetIndexFieldNames(QString::fromLatin1(v.Order));
        v.View->First();
    }
}

qint64 TDMLocalMgmtSummary::Amount(const QString &FieldName)
{
    const TField *f = GetMainQueryDataset()->FieldByName(FieldName);
    return f->IsNull() ? 0 : f->AsLargeInt();
}
