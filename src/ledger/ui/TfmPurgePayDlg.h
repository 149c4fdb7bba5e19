/*
 * Declares the payment purge window; its constructor throws without permission.
 */
#pragma once

#include "ledger/ui/TfmBasePurge.h"

class TfmPurgePayDlg : public TfmBasePurge
{
    Q_OBJECT

public:
    explicit TfmPurgePayDlg(QWidget *Owner = nullptr, TDMAppServerClient *Connection = nullptr);
};
