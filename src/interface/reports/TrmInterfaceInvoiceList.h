#pragma once

#include "reporting/reports/TrmBaseKDVReport.h"

class TDMLocalInterface;

// The pending interface records as the invoices and bookings they would make.
class TrmInterfaceInvoiceList : public TrmBaseKDVReport
{
public:
    using TrmBaseKDVReport::TrmBaseKDVReport;

    TDMLocalInterface *DMInterface = nullptr; // not owned

    void DefineTables() override;

    // The name of an interface invoice type; other values empty.
    static QString InvoiceTypeText(qint32 Type);
    // The city codes in groups of three joined by "/": ATLDFWLAX as
    // ATL/DFW/LAX, ATLDFWL as ATL/DFW/L.
    static QString ItineraryText(const QString &Itinerary);

    struct TFare
    {
        qint64 TotalFare = 0, FaceValue = 0, BaseFare = 0, ForeignFare = 0, ClientGST = 0;
        qint64 Tax[4] = {0, 0, 0, 0};
        QString CurrencyCode;
    };
    // A foreign fare with its currency when the home fare is 0; else the
    // face value, the total, or (a booking of taxes only) the taxes and GST.
    static QString FareText(const TFare &Fare, const QString &HomeCurrency);
};
