#pragma once

#include <QString>

// One itemized amount of a reservation. Nothing fills these yet; the
// writer has their form.
class TPnrItemizeAmt
{
public:
    qint32 TravelCategory = 0;
    QString Passenger;
    qint32 Qty = 0;
    QString Description;
    bool PlusMinus = true; // true adds
    double ItemBase = 0;   // cents
    double Tax = 0;        // cents
    qint64 TaxPercent = 0;
    double Commission = 0; // cents
    qint64 CommPercent = 0;
    QString Remarks;
};
