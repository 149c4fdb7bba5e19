#pragma once

#include "reporting/reports/TrmBaseKDVReport.h"

class TDMLocalACHExport;

// The ACH payments listed for checking before the file is sent: payment,
// payee, amount, the payee's bank account and routing number, remarks.
class TrmACHExport : public TrmBaseKDVReport
{
public:
    using TrmBaseKDVReport::TrmBaseKDVReport;

    TDMLocalACHExport *ACHExportDM = nullptr; // not owned

    void DefineTables() override;
};
