#pragma once

#include <QString>

// The amounts of one passenger on one reservation. Amounts are cents, rates
// hundredths of a percent. CommGST and CommGSTRate hold -1 while absent.
class TPnrResPassengerAmount
{
public:
    qint32 FNameNo = 0;
    qint32 LNameNo = 0;
    qint32 AbsNameNo = 0; // position in the card's passenger list, 0 when unknown
    qint64 Base = 0;
    qint64 ClientGST = 0;
    qint64 Tax = 0;
    qint32 TaxRate = 0;
    qint64 Comm = 0;
    qint32 CommRate = 0;
    QString CommRateStr;
    qint64 CommGST = -1;
    qint32 CommGSTRate = -1;
    qint64 Tax1 = 0;
    qint32 TaxRate1 = 0;
    qint64 Tax2 = 0;
    qint32 TaxRate2 = 0;
    qint64 Tax3 = 0;
    qint32 TaxRate3 = 0;
    qint64 Tax4 = 0;
    qint32 TaxRate4 = 0;
    qint64 HighFare = 0;
    qint64 LowFare = 0;
    QString FareCode;
    qint32 AdjType = 0;
    qint64 AdjAmt = 0;
    QString TicketNo;
    QString EndTicketNo;
    QString ResCity;
    QString ResVendor;
    QString ResFlightNo;
    QString ResDepartDate;
    QString ResDepartTime;
    bool FromAC = false;
    QString FName;
    QString LName;
    QString Remarks;
    QString ETicketInd;
    QString FareLadder;
    QString PassType;
    // A commission was given in the source, possibly 0: it is then written
    // even when 0.
    bool HasComm = false;

    // CommRate := Rate. With no positive Amount but a rate, the commission is
    // Rate of Base (halves away from zero); otherwise it is Amount. Unlike
    // the reservation's, a negative amount with a rate is computed.
    void SetCommissionAmountAndRate(qint64 Amount, qint32 Rate);
};
