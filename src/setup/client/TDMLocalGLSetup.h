#pragma once

#include "framework/client/TDMBaseLocalDSProvider.h"

#include <QMap>

#include <array>
#include <memory>

// The G/L setup and the program-wide account caches the posting code reads:
// the miscellaneous accounts by setup number, each bank's primary and
// conversion accounts, and the account-number ranges. The caches are only
// overwritten by RefreshGLSetupCDS, never cleared.
class TDMLocalGLSetup : public TDMBaseLocalDSProvider
{
    VESKO_CLIENT_DM("TDMLocalGLSetup", "TdmServerGLSetup")
public:
    // The miscellaneous account that transfers between branches.
    static constexpr int TransferSetupNumber = 14;

    struct TBankDefaults
    {
        qint32 GLNo = 0;
        qint32 ConvGLNo = 0;
        qint32 GLBranch = -1; // filled by the bank list builder
    };

    explicit TDMLocalGLSetup(TDMAppServerClient *ParamDMAppServerClient);
    ~TDMLocalGLSetup() override;

    // The nested lists of the setup, bound after each RunQuery.
    TClientDataSet &GLSetupMiscCDS() { return *m_misc; }
    TClientDataSet &GLSetupByBankCDS() { return *m_byBank; }
    TClientDataSet &GLSetupByTTCDS() { return *m_byTT; }
    TClientDataSet &GLSetupMinMaxCDS() { return *m_minMax; }

    qint32 GL_BalSheet_Min = 0, GL_BalSheet_Max = 0;
    qint32 GL_IncomeStmt_Min = 0, GL_IncomeStmt_Max = 0;
    qint32 GL_Min = 0, GL_Max = 0;
    // Index 1 to 14 by setup number; 0 unused.
    std::array<qint32, TransferSetupNumber + 1> GL_Defaults{};
    // By bank number, every bank number (1000 and above too).
    QMap<qint32, TBankDefaults> GL_BankDefaults;
    QString TransferGLName;

    void RunQuery() override;
    void RefreshGLSetupCDS();

private:
    std::unique_ptr<TClientDataSet> m_misc, m_byBank, m_byTT, m_minMax;
};
