#pragma once

#include <QDate>
#include <QList>
#include <QStringList>

#include "salesreports/client/PrismRecords.h"

class THandOffFiles;

// The twelve comma-separated Maritz files of one client's period, each with
// its header line. Card numbers never go into them.
class TMaritzLines
{
public:
    static QStringList FileNames();
    static QString HeaderLine(const QString &FileName);

    // All twelve files with their headers and the agency line, then the
    // invoices in key order.
    static void Write(THandOffFiles &Files, const QString &Title, const QDate &FromDate, const QDate &ToDate,
                      QList<PrismRecords::TInvoice> Invoices);

    // A text value in double quotes, inner quotes doubled.
    static QString Quoted(const QString &Text);
    // "MM DD YYYY"; empty for no date.
    static QString Date(const QDate &D);
    // "hh:mmAM" / "hh:mmPM" on the 12-hour clock; empty for no time.
    static QString Time(const QDateTime &T);
    // The digits after the first "(", or all digits without one.
    static QString PhoneDigits(const QString &Phone);

private:
    static void writeInvoice(THandOffFiles &Files, const PrismRecords::TInvoice &I);
};
