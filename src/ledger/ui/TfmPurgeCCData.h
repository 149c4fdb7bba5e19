/*
 * Declares a purge window that adds only its own constructor.
 */
#pragma once

#include "ledger/ui/TfmBasePurge.h"

class TfmPurgeCCData : public TfmBasePurge
{
    Q_OBJECT

public:
    explicit TfmPurgeCCData(QWidget *Owner = nullptr, TDMAppServerClient *Connection = nullptr);
};
