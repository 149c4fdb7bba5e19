/*
 * Declares the journal-entry purge window; its constructor throws without permission.
 */
#pragma once

#include "ledger/ui/TfmBasePurge.h"

class TfmPurgeJEDlg : public TfmBasePurge
{
    Q_OBJECT

public:
    explicit TfmPurgeJEDlg(QWidget *Owner = nullptr, TDMAppServerClient *Connection = nullptr);
};
