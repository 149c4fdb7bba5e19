#pragma once

#include "reporting/data/TDMLocalBaseDatasetReport.h"

// The management summary's one row on the client with its four nested
// lists: booking and income-statement activity by travel type, banks and
// settlement branches.
class TDMLocalMgmtSummary : public TDMLocalBaseDatasetReport
{
    VESKO_CLIENT_DM("TDMLocalMgmtSummary", "TdmServerMgmtSummary")
public:
    explicit TDMLocalMgmtSummary(TDMAppServerClient *ParamDMAppServerClient);
    ~TDMLocalMgmtSummary() override;

    TClientDataSet BookingQuery, IncStmtQuery, BankBalQuery, ARCBalQuery;

    void RunQuery() override;
    // A field of the summary row; 0 when null.
    qint64 Amount(const QString &FieldName);

private:
    void Unbind();
};
