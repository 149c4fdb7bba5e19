#pragma once

#include "reservation/server/pnr/TPnrARProvPassesngerList.h"
#include "reservation/server/pnr/TPnrSegmentList.h"

#include <QString>

// A service provider of a reservation: one flight, stay, rental, sailing,
// coverage or trip. Amounts are cents; dates and times day numbers
// (PnrDates).
class TPnrProvider
{
public:
    qint32 ProviderNo = 0;
    qint32 SegmentNo = 0;
    qint32 ProviderType = 0; // reservation type code
    double StartDate = 0;
    double EndDate = 0;
    qint64 Base = 0;
    qint64 Tax = 0;
    qint64 Commission = 0;
    qint32 CommPercent = 0;
    double StartTime = 0; // time of day in the fraction
    double EndTime = 0;
    QString ServiceProviderName;
    QString AgentRemarks;
    QString InvoiceRemarks; // written as ITINREMARKS
    QString ServiceProviderCode;
    QString AddrLine1;
    QString AddrLine2;
    QString AddrCity;
    QString AddrState;
    QString AddrZip;
    QString AddrCountry;
    QString Phone;
    QString PhoneFormatted;
    QString Fax;
    QString Category;
    QString Description;
    qint32 Deductibles = 0;
    qint32 MaxCoverage = 0;
    QString CabinRoom;
    QString Dining;
    QString Deck;
    QString Smoking;
    QString FlightNo;
    QString DepCityCode;
    QString DepCityName;
    QString ArrCityCode;
    QString ArrCityName;
    QString ConnectFlight;
    QString AircraftType;
    QString MealService;
    QString FlightLength;
    double CheckInTime = 0;
    QString CheckInTerminal;
    QString CheckOutTerminal;
    qint32 SegMiles = 0;
    QString AirLocator;
    qint32 NoOfStops = 0;
    QString Misc;
    QString ClassOfService;
    QString ClassCode;
    QString Status;
    QString TicketDesignator;
    QString PrintProvAddr;
    bool Merged = false;
    TPnrSegmentList Segments;
    TPnrARProvPassesngerList ARPassengers;

    // Category from the first letter of S: A "Deluxe", B "Superior",
    // C "Standard", D "Minimum", N "Non-Smoking" (translated); any other
    // letter or an empty S leaves it as it is.
    void SetHotelRoomType(const QString &S);
    // Splits a one-line "city state zip" address into AddrCity, AddrState,
    // AddrZip and AddrCountry and recapitalises them word by word. An
    // address without words leaves the fields as they are.
    void ParseAddressLine2(const QString &Address);
};
