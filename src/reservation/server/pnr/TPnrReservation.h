#pragma once

#include "reservation/server/pnr/TPnrItemizeAmtList.h"
#include "reservation/server/pnr/TPnrPassengerList.h"
#include "reservation/server/pnr/TPnrProviderList.h"
#include "reservation/server/pnr/TPnrResPassengerAmountList.h"

#include <QByteArray>
#include <QString>

// One booked item of a reservation card (flight, stay, rental, ...).
// Amounts are cents, commission rates hundredths of a percent, dates day
// numbers (PnrDates). CommGST holds -1 while absent.
class TPnrReservation
{
public:
    // Reservation type codes (ResType, also the provider's ProviderType).
    enum ResTypes {
        rtAir = 0,
        rtHotel = 1,
        rtCar = 2,
        rtCruise = 3,
        rtInsurance = 4,
        rtMisc = 5,
        rtRail = 6,
        rtTour = 7,
        rtServiceFee = 8,
        rtGroundTransportation = 9,
    };

    TPnrReservation() = default;
    TPnrReservation(const TPnrReservation &) = delete;
    TPnrReservation &operator=(const TPnrReservation &) = delete;
    ~TPnrReservation();

    qint32 ResNo = 0;
    QString SegmentNos;
    QString InvoiceOutsideQMP;
    qint32 ResType = rtAir;
    qint32 VendorNo = 0;
    QString VendorName;
    QString VendorCode;
    double ResDate = 0;
    QString ConfirmationNumber;
    QString RecordLocator;
    QString SourceOfBooking;
    QString BookingStatus; // the two-letter status code as read
    QString InvoiceRemarks;
    QString AgentRemarks;
    qint64 TotalBase = 0;
    qint64 TotalTax = 0;
    qint32 TotalTaxPercent = 0;
    qint64 TotalCommission = 0;
    qint32 TotalCommPercent = 0;
    QString TotalCommPercentStr; // empty until a rate is set
    qint64 TotalClientGST = 0;
    qint64 TotalTax1 = 0;
    qint64 TotalTax2 = 0;
    qint64 TotalTax3 = 0;
    qint64 TotalTax4 = 0;
    qint64 TaxRate1 = 0;
    qint64 TaxRate2 = 0;
    qint64 TaxRate3 = 0;
    qint64 TaxRate4 = 0;
    qint64 CommGST = -1;
    qint64 HighFare = 0;
    qint64 LowFare = 0;
    QString FareCode;
    qint32 AdjType = 0;
    qint64 AdjAmt = 0;
    QString CurrencyCode;
    double StartDate = 0;
    double EndDate = 0;
    QString Passengers;
    qint32 Duration = 0;
    qint32 NoOfUnits = 0;
    qint32 NoOfPax = 0;
    QString ChargedAs;
    QString Status; // "Confirmed", "Cancelled", "Waitlist" or "Quoted"
    double DepositDueDate = 0;
    double FinalPymtDueDate = 0;
    qint32 DepositsMade = 0;
    QString CruiseInclude;
    bool ParseSuccess = false;
    QString IssuedThroughARC;
    QString ValidAL;
    qint32 OndreviaProv = 0;
    QString ETicketInd;
    qint64 Pay1Amt = 0;
    qint32 Pay1Method = 0;
    QString PaymentNo;
    bool AllowMultiCurrency = false;
    QString ClientCurrency;
    qint64 ClientConvRate = 0;
    qint64 ClientBaseAmt = 0;
    qint64 ClientTaxAmt = 0;
    qint64 ClientTaxRate = 0;
    qint64 ClientCommAmt = 0;
    qint64 ClientCommRate = 0;
    QString VenCurrency;
    qint64 AgencyConvRate = 0;
    qint64 VenBaseAmt = 0;
    qint64 VenTaxAmt = 0;
    qint64 VenTaxRate = 0;
    qint64 VenCommAmt = 0;
    qint64 VenCommRate = 0;
    qint32 AirlineNo = 0;
    QString PromoID;
    QString TravelDestType;
    QString GroupID;
    QString RateCode;
    qint32 ConvRateDivisor = 0;
    TPnrResPassengerAmountList ResPassengerAmounts;
    TPnrItemizeAmtList ItemizeAmounts;
    TPnrProviderList Providers;
    TPnrPassengerList Travelers;
    bool IsReservationExisted = false;
    QByteArray Bookmark;
    QString VendorChainCode;
    QString ValidatingCarrier;

    // Sets the rate (and its text) and the commission: Amount when it is not
    // 0 or the rate is 0, else Rate of TotalBase, halves away from zero. A
    // negative amount with a rate is kept as it is.
    void SetCommissionAmountAndRate(qint64 Amount, qint32 Rate);
    // Widens StartDate and EndDate to cover the given days (their whole-day
    // parts); an unset StartDate is always replaced. Insurance reservations
    // are left as they are.
    void FixStartEndDate(double FixedStartDate, double FixedEndDate);
};
