#pragma once

#include "reporting/reports/TrmBaseKDVReport.h"

#include <memory>

class TClientDataSet;
class TDMLocalACHExport;

// The ACH payments listed for checking before the file is sent: payment,
// payee, amount, the payee's bank account and routing number, remarks. The
// payments the file sends come first, under the file's total; the refunds
// it leaves out follow in a table of their own.
class TrmACHExport : public TrmBaseKDVReport
{
public:
    using TrmBaseKDVReport::TrmBaseKDVReport;
    ~TrmACHExport() override;

    TDMLocalACHExport *ACHExportDM = nullptr; // not owned

    void DefineTables() override;

private:
    // A second cursor on the rows: tables on one dataset print side by side.
    std::unique_ptr<TClientDataSet> m_notSent;
};
