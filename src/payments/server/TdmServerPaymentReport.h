#pragma once

#include "framework/server/TdmBaseDSProvider.h"

// The common ground of the payment reports' providers: their request values
// and the payment date range and remarks conditions they share.
class TdmServerPaymentReport : public TdmBaseDSProvider
{
protected:
    QString TextParam(const QString &Name);
    qint64 NumberParam(const QString &Name, qint64 Missing = 0);
    // FromDate..ToDate on Column; an empty or zero date leaves that end open.
    void AddDateRangeWhere(const QString &Column);
    // Column starting with the Remarks text in any case, without LIKE, so that
    // % and _ are plain characters.
    void AddRemarksWhere(const QString &Column);
};
