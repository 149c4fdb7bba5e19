#pragma once

#include "reporting/data/TDMLocalBaseReport.h"

#include <memory>

// The base of the payment reports that print journal entry lines: after each
// run JEDtlCDS follows the lines ("JEQuery") of the current payment and
// GLSummaryCDS holds the debits and credits of all of them per G/L account
// and branch, ordered by account and branch.
class TDMLocalBaseGLSummary : public TDMLocalBaseReport
{
public:
    explicit TDMLocalBaseGLSummary(TDMAppServerClient *ParamDMAppServerClient);
    ~TDMLocalBaseGLSummary() override;

    TClientDataSet &GLSummaryCDS() { return *m_glSummaryCDS; }
    TClientDataSet &JEDtlCDS() { return *m_jeDtlCDS; }

    void RunQuery() override;

private:
    std::unique_ptr<TClientDataSet> m_glSummaryCDS;
    std::unique_ptr<TClientDataSet> m_jeDtlCDS;
};
