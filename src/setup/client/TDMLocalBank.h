#pragma once

#include "framework/client/TDMLocalBaseUpdateDataset.h"

// The agency's bank accounts and their check numbers.
class TDMLocalBank : public TDMLocalBaseUpdateDataset
{
    VESKO_CLIENT_DM("TDMLocalBank", "TdmServerBank")
public:
    using TDMLocalBaseUpdateDataset::TDMLocalBaseUpdateDataset;

    // The bank's stored check number; -1 when none is stored.
    int GetNewCheckNo(int BankNo);
    void UpdateCheckNo(int BankNo, int CheckNo);
    // Refuses, before anything is sent, a list without an active account
    // ("At Least One Bank Account Must Be Active."); after the save the program-wide
    // bank list the pickers read is rebuilt.
    qint64 ApplyUpdates(const QString &FormName) override;
};
