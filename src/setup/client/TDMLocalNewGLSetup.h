#pragma once

#include "framework/client/TDMLocalBaseUpdateDataset.h"

#include <array>

// The G/L setup, the newer module: the accounts by travel type, by bank and
// for the miscellaneous postings, and the category ranges, each in its own
// client dataset; RefreshGLSetupCDS also keeps them in plain fields for
// quick lookup (null reads as 0).
class TDMLocalNewGLSetup : public TDMLocalBaseUpdateDataset
{
    VESKO_CLIENT_DM("TDMLocalNewGLSetup", "TdmServerNewGLSetup")
public:
    struct TBankDefaults
    {
        qint32 GLNo = 0;           // the bank's primary account
        qint32 ConversionGLNo = 0; // its conversion account
    };

    explicit TDMLocalNewGLSetup(TDMAppServerClient *ParamDMAppServerClient);
    ~TDMLocalNewGLSetup() override;

    TClientDataSet &GLSetupByTTCDS() { return *m_byTT; }
    TClientDataSet &GLSetupByBankCDS() { return *m_byBank; }
    TClientDataSet &GLSetupMiscCDS() { return *m_misc; }
    TClientDataSet &GLSetupMinMaxCDS() { return *m_minMax; }

    void RunQuery() override;
    void RefreshGLSetupCDS();

    qint32 GL_BalSheet_Min = 0, GL_BalSheet_Max = 0;
    qint32 GL_IncomeStmt_Min = 0, GL_IncomeStmt_Max = 0;
    qint32 GL_Min = 0, GL_Max = 0;
    // Indexed by miscellaneous setup number 1 to 14 (0 unused).
    std::array<qint32, 15> GL_Defaults{};
    // Indexed by bank number 0 to 999.
    std::array<TBankDefaults, 1000> GL_BankDefaults{};
    QString TransferGLName;

private:
    std::unique_ptr<TClientDataSet> m_byTT, m_byBank, m_misc, m_minMax;
};
