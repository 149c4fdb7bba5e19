/*
 * Declares the PNR history purge window, adding only a constructor to TfmBasePurge.
 */
#pragma once

#include "ledger/ui/TfmBasePurge.h"

class TfmPurgePNRHistory : public TfmBasePurge
{
    Q_OBJECT

public:
    explicit TfmPurgePNRHistory(QWidget *Owner = nullptr, TDMAppServerClient *Connection = nullptr);
};
