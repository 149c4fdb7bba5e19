#pragma once

#include "reporting/reports/TrmBaseKDVReport.h"

class TDMLocalGLSetup;

// The G/L setup as printed from its dialog: the accounts by travel type, by
// bank account and the miscellaneous ones, each under its own title, from
// the dialog's datasets as edited (saved or not).
class TrmGLSetup : public TrmBaseKDVReport
{
public:
    explicit TrmGLSetup(bool ForPrinting = false);

    TDMLocalGLSetup *DMLocalGLSetup = nullptr; // not owned

    void DefineTables() override;
};
