/*
 * Declares the invoice purge window; its constructor throws without permission.
 */
#pragma once

#include "ledger/ui/TfmBasePurge.h"

class TfmPurgeInvoiceDlg : public TfmBasePurge
{
    Q_OBJECT

public:
    explicit TfmPurgeInvoiceDlg(QWidget *Owner = nullptr, TDMAppServerClient *Connection = nullptr);
};
