#pragma once

#include "reporting/reports/TrmBaseKDVReport.h"

class TDMLocalCheckReg;

// The check register: the payments of each register category with a flag
// for a break ("*") or a repeat ("#") in the check numbers and "V" for a
// voided payment, then the starting balance, the totals and the ending
// balance (or the total not cleared).
class TrmCheckReg : public TrmBaseKDVReport
{
public:
    using TrmBaseKDVReport::TrmBaseKDVReport;

    enum class TCRBankRec { All, Cleared, notCleared };

    TDMLocalCheckReg *CheckRegDM = nullptr;
    // A check number bound was entered: no closing block.
    bool CheckNoExist = false;
    TCRBankRec CRBankRec = TCRBankRec::All;

    void DefineTables() override;

    // The flag of a row after a row of LastCheckNo; LastCheckNo moves on.
    static QString Flag(qint64 CheckNo, bool Voided, qint64 &LastCheckNo);

private:
    void PrintClosingBlock();
    qint64 m_lastCheckNo = 0;
};
