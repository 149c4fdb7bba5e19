#pragma once
// One invoice of the invoice export with its bookings, segments and UDIDs,
// as the hand-off files (Prism, Maritz, CWT) read it.

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

namespace PrismRecords
{
struct TSegment
{
    qint64 SegmentNo = 0;
    int SegmentIndexNo = 0;
    QString DepartCity, ArriveCity, Airline, FareBasis, FlightNo, ClassOfSvc, TicketDesig, Connection;
    QDateTime DepartDateTime, ArriveDateTime;
    qint64 Fare = 0;
};

struct TUDID
{
    int UDIDNo = 0; // the field's number, never its position in a list
    QString UDID;
};

struct TBooking
{
    QString StartingTicketNo, EndingTicketNo, ValidAL, PassengerName, TourCode, ClientPaidByCC, FareCode,
        OrigTicketNo, ClientRemarks, ConfirmNo, SubmitTo, CarDesc, VendorID, Itinerary, VendorName, VendorAddress,
        VendorCity, VendorState, VendorZip, VendorPhone, VendorFax, AgentID, CCCode, CCDataMasked, CKCCNo,
        CKCCNoDecrypt, ClientPayStatus, IntlInd, AgentName;
    int AirlineNo = 0; // the vendor's airline number
    qint64 BookingNo = 0;
    qint64 TotalFare = 0, TotalTaxAmt = 0, CommAmt = 0, HighFare = 0, LowFare = 0, DailyRate = 0;
    int NumberInParty = 0, NumberOfDays = 0, NumberOfRooms = 0, TravelCategoryNo = 0, PayMethod = 0;
    QDate DepartDate, ReturnDate;
    QList<TSegment> Segments; // in segment order
    QList<TUDID> UDIDs;       // in number order
};

struct TInvoice
{
    QString ARC, ClientID, InvoiceType, RecordLocator, BranchName, ClientName, ClientAddress, ClientCity,
        ClientState, ClientZip, ClientOther;
    int BranchNo = 0;
    qint64 InvoiceNumber = 0;
    qint64 InvoiceNo = 0;
    qint64 ClientNo = 0;
    QDate IssueDate, PNRCreationDate;
    QList<TBooking> Bookings; // in position order
};
} // namespace PrismRecords
