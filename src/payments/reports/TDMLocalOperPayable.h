#pragma once

#include "reporting/data/TDMLocalBaseReport.h"

#include <memory>

// The operating payables report's data on the client: the payables by date
// entered and number, and the current payable's entry lines (JEDtlCDS) in
// their order.
class TDMLocalOperPayable : public TDMLocalBaseReport
{
    VESKO_CLIENT_DM("TDMLocalOperPayable", "TdmServerOperPayable")
public:
    explicit TDMLocalOperPayable(TDMAppServerClient *ParamDMAppServerClient);
    ~TDMLocalOperPayable() override;

    void RunQuery() override;
    // One line per payable, the amount in money and not in cents.
    void GetMailmergeFields(QString &Fields) override;

    TClientDataSet &JEDtlCDS() { return *m_lines; }

private:
    std::unique_ptr<TClientDataSet> m_lines;
};
