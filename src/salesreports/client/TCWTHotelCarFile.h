#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include "salesreports/client/PrismRecords.h"

class THandOffFiles;

// The CWT hotel and car file: fixed records of 256 characters, per client
// two client records, one record per hotel or car booking and a totals pair.
class TCWTHotelCarFile
{
public:
    static constexpr int kRecordLength = 256;

    // Raises "Processing Completed -- No Results" for no invoice.
    static void Write(THandOffFiles &Files, const QString &FileName, const QDate &FromDate, const QDate &ToDate,
                      QList<PrismRecords::TInvoice> Invoices);

    // ddd-ddd-dddd from the phone's last ten digits; blanks for no phone.
    static QString Phone(const QString &Phone);
    // The fare per room-night in cents (0 days or rooms count as 1).
    static qint64 Rate(qint64 TotalFare, int Days, int Rooms);
};
