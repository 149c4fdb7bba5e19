/*
 * Declares the interface-log purge window, which adds only a constructor to TfmBasePurge.
 */
#pragma once

#include "ledger/ui/TfmBasePurge.h"

class TfmPurgeInterfaceLogsDlg : public TfmBasePurge
{
    Q_OBJECT

public:
    explicit TfmPurgeInterfaceLogsDlg(QWidget *Owner = nullptr, TDMAppServerClient *Connection = nullptr);
};
