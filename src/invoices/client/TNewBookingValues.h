#pragma once

#include <QDate>
#include <QString>

// The values of one booking that a caller builds an invoice from (an
// importer of reservation records, a voucher entry): amounts in cents,
// rates with four implied decimals, an invalid date for no date.
struct TNewBookingValues
{
    qint64 IndexNo = 0;
    qint64 VendorNo = 0;
    QString StartTicketNo, EndTicketNo, OrigTicketNo, ConfirmNo;
    QDate DepartDate, ReturnDate, FinalPayDate, ResubmitDate;
    qint64 TotalFare = 0, Tax1Amt = 0, Tax2Amt = 0, Tax3Amt = 0, Tax4Amt = 0, GSTAmt = 0, QSTAmt = 0, CommAmt = 0,
           FaceValue = 0, HighFare = 0, LowFare = 0, FinalPayAmt = 0, FinalPayCommAmt = 0;
    qint32 Tax1Rate = 0, Tax2Rate = 0, Tax3Rate = 0, Tax4Rate = 0, GSTRate = 0, QSTRate = 0, CommRate = 0;
    qint32 TicketTypeNo = 0, TravelTypeNo = 0, NumOfRooms = 0, NumInParty = 0;
    QString SubmitTo, ClientPayStatus, VendorPayStatus, Itinerary, FlownCarrier, CarDesc, FareCode, PassengerName,
        PassengerDept, ValidAL, ClientRemarks, VendorRemarks, TourCode, TicketDesig, IntlInd;
    bool ClientPaidByCC = false;
    bool ETicketInd = false;
    // Amounts in the foreign currency.
    qint64 ConvTotalFare = 0, ConvCommAmt = 0, ConvTax1Amt = 0, ConvTax2Amt = 0, ConvTax3Amt = 0, ConvTax4Amt = 0,
           ConvGSTAmt = 0, ConvQSTAmt = 0, ConvClientGSTAmt = 0, ConvFaceValue = 0;
    double ConvRate = 0;
    QString ConvCurrCode;
    qint64 ClientGSTAmt = 0, ClientGSTRate = 0;
    QString QuorvelCC;
    qint64 HostNo = -1; // -1: none
    QString RecLoc;
};
