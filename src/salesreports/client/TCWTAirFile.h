#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include "salesreports/client/PrismRecords.h"

class THandOffFiles;

// The CWT air file: fixed records of 128 characters, a header, per client a
// client record, per booking its fare, UDID, routing, segment and ticket
// records, and a trailer with the fare total and the record count.
class TCWTAirFile
{
public:
    static constexpr int kRecordLength = 128;

    // Raises "Processing Completed -- No Results" for no invoice.
    static void Write(THandOffFiles &Files, const QString &FileName, const QDate &FromDate, const QDate &ToDate,
                      QList<PrismRecords::TInvoice> Invoices);

    // The 4-digit client number: after "ID:" in the other field up to a
    // blank, else the last four characters of the interface id.
    static QString ClientNumber(const PrismRecords::TInvoice &I);
    // "AR", "CC", "CK", "MP", or empty when no booking is settled.
    static QString FormOfPayment(const PrismRecords::TInvoice &I);
    static QString CardText(const PrismRecords::TBooking &B);

    // Fixed-width fields.
    static QString Text(const QString &S, int Width);
    static QString Number(const QString &Digits, int Width);
    static QString Amount(qint64 Cents, int Width);
    static QString MMDDYY(const QDate &D);
    static QString DDMMM(const QDate &D);
    static QString HHMMAP(const QTime &T);
};
