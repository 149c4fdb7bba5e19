#pragma once

#include <QStringList>

#include "salesreports/client/PrismRecords.h"

class THandOffFiles;

// The eight tab-delimited Prism files of a run, written invoice by invoice
// into a file set; the property files follow at the end.
class TPrismLines
{
public:
    static QStringList FileNames();

    bool MaskCC = true;
    bool MaskPass = false;
    bool NoCommission = false;
    bool IncludeServiceFees = false;
    QString CurrencyCode = QStringLiteral("USD");

    void AddInvoice(THandOffFiles &Files, const PrismRecords::TInvoice &Invoice);
    // The property files; call once after the last invoice.
    void Finish(THandOffFiles &Files);

    // Cents as "0.00" with a "." whatever the locale.
    static QString Money(qint64 Cents);
    static QString Date(const QDate &D);
    // The total over rooms and days (0 of either counts as 1), to the cent.
    static qint64 Rate(qint64 TotalFare, int Rooms, int Days);
    // Surname cut to 20, first name to 15; "****" and empty when masked.
    static QStringList Traveler(const QString &PassengerName, bool Mask);

private:
    QString keyPrefix(const PrismRecords::TInvoice &I) const;
    QString commission(const PrismRecords::TBooking &B) const;
    void writeInvoiceLine(THandOffFiles &F, const PrismRecords::TInvoice &I) const;
    void writeUDIDs(THandOffFiles &F, const PrismRecords::TInvoice &I, const PrismRecords::TBooking &B) const;

    QString m_agent, m_cardCode, m_cardNo;
    QStringList m_hotelProps; // sorted, distinct
    QStringList m_carProps;   // duplicates kept
};
