#pragma once

#include "setup/server/TdmServerSetupTable.h"

// The agency's bank accounts with their next check number (Bank_CheckNo,
// one row per bank, made and removed with the bank, as are its two G/L
// setup rows), whether payments use them and, on request
// ("IncludeBookBal"), the uncleared payment total.
class TdmServerBank : public TdmServerSetupTable
{
public:
    TModuleQuery InsertBankCheckNo{QStringLiteral("InsertBankCheckNo"), true};
    TModuleQuery UpdateBankCheckNo{QStringLiteral("UpdateBankCheckNo"), true};
    TModuleQuery DeleteBankCheckNo{QStringLiteral("DeleteBankCheckNo"), true};
    TModuleQuery InsertBankGLSetup{QStringLiteral("InsertBankGLSetup"), true};
    TModuleQuery DeleteBankGLSetup{QStringLiteral("DeleteBankGLSetup"), true};

    QString ClassName() const override { return QStringLiteral("TdmServerBank"); }
    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
    void AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs) override;
    void RunQuery() override;
    void PrepareUpdateQueries() override;

    // The lowest bank number, counting up from 0, that no bank of the agency uses.
    int FirstAvailBankNo();
    // The bank's stored check number; -1 when none is stored.
    int GetNewCheckNo(int BankNo);
    // Stores the bank's check number in a transaction of its own; a bank
    // without a check-number row gets one. A failure is raised.
    void UpdateCheckNo(int BankNo, int CheckNo);

protected:
    void UnbindQueries() override;

private:
    void AfterProcessUpdates(TClientDataSet &Delta, TUpdateKind UpdateKind);
};
