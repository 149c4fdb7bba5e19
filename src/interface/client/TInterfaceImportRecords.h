#pragma once

#include "invoices/client/TDMLocalNewInvoice.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QTime>

// One parsed interface record as the converter reads it: the invoice header,
// its bookings and under each booking the segments, agent commissions and
// tax details. The record reader fills them; the converter writes the
// invoice from them and leaves the keys and statuses it settled in them.
//
// Money is qint64 cents. Dates are 16-bit day numbers (0 none, 1 = 1 January
// 1980, see Misc::DayNoToDate); times of day are HHMM numbers. Rates:
// commission and GST/HST in hundredths of a percent, QST in thousandths,
// agent rates in ten-thousandths of the booking's commission. Texts with a
// stated capacity are cut to it by the reader.

// The enumerations keep the order the database numbers them in: a travel
// type is its TravelTypeNo - 1, a category its TravelCategory_LinkNo - 1, a
// ticket type its number - 1.
enum InfoTypes { Ind, Com, Vndr, Agnt, Othr };
enum TranTypes { Sales_Tran, Return_Tran, Adjust_Tran };
// Stored as "O", "C", "V" and "N".
enum InvoiceStatus { Open, Closed, Voided, n_a };
enum TrvlTypes {
    Tr_Air,
    Tr_Hotel,
    Tr_Car,
    Tr_ShipDep,
    Tr_ShipFnl,
    Tr_Rail,
    Tr_Insurance,
    Tr_Intl,
    Tr_TourDep,
    Tr_TourFnl,
    Tr_Misc,
    Tr_UD1,
    Tr_UD2,
    Tr_UD3,
    Tr_UD4,
    Tr_UD5,
    Tr_Conj
};
enum TrvlCategories {
    TC_Air,
    TC_Hotel,
    TC_Car,
    TC_Ship,
    TC_Tour,
    TC_Rail,
    TC_Trans,
    TC_Insurance,
    TC_ServFee,
    TC_Group,
    TC_Other
};
enum TrPayTypes { ARC, Supplier, Referral };
enum PayMethods { Cash, Check, CreditCd, AgencyCC, EFT, Other, ACH };
enum TicketTypes { Tkt_Normal, Tkt_ExAddColl, Tkt_ExRefund, Tkt_AdjCreditMemo, Tkt_AdjDebitMemo, Tkt_AdjTAAD };

// A day number as a date; 0 gives a null date.
QDate WordToDate(quint16 DayNo);
// An HHMM number as a time of day; one that is no valid time gives midnight.
QTime WordToTime(quint16 HHMM);
// A day number and an HHMM time together; a null date-time without a date.
QDateTime WordToDateTime(quint16 DayNo, quint16 HHMM);

struct TransHdrRec
{
    qint64 TRecNm = 0; // invoice key: temporary negative while built
    InfoTypes TCliTp = Ind;
    qint64 TCliNm = 0;
    TranTypes TType = Sales_Tran;
    quint16 TIsuDt = 0;
    qint64 TInvNm = -1; // -1: the branch's next number is drawn
    InvoiceStatus TPayStat = Open;
    qint32 TBranch = 0;
    qint64 TUnapp = 0;
    QString TGroup; // 128
    QString TRemark;
    QString TPNRId; // 10; the first six upper-cased are the record locator
    qint32 TARCNo = -1; // -1: none
    quint16 TCreateDt = 0;
    QString TReceivedBy; // 80
    bool TIsExchange = false;
    qint64 HomeLinkNo = -1; // -1: none
    qint64 TPartPayAmt = 0; // 0: no part payment
    QString TMarketId; // 10
    QString TInvoiceFOP;
};

struct TransDtlRec
{
    qint64 DTrans = 0; // invoice key, set just before the booking is written
    quint8 DDtlNm = 0; // 1-based position in the record
    // Negative: new, to be written; 0: not written; positive: an existing booking.
    qint64 DBookingNo = 0;
    TrPayTypes DHowPy = ARC;
    TrvlTypes DTrTyp = Tr_Air;
    TrvlCategories DTvlCategory = TC_Air;
    qint64 DBFare = 0;
    qint64 DTFare = 0;
    qint16 DTaxPct[4] = {0, 0, 0, 0};
    qint32 DGSTPct = 0;
    QString DGSTPctStr;
    qint32 DQSTPct = 0;
    QString DQSTPctStr;
    qint64 DTaxAmt[4] = {0, 0, 0, 0};
    qint64 DGSTAmt = 0;
    QString DGSTAmtStr;
    qint64 DQSTAmt = 0;
    QString DQSTAmtStr;
    quint16 DCmPct = 0;
    qint64 DCmAmt = 0;
    qint64 DARCFare = 0;
    qint64 DFullFare = 0;
    qint64 DLowFare = 0;
    bool DCliPayCC = false;
    quint16 DStrtD = 0;
    quint16 DEndD = 0;
    InvoiceStatus DCliPay = Open;
    qint64 DVAcNm = 0;
    InvoiceStatus DVenPay = Open;
    qint64 DTicNo = 0; // 0: none
    quint8 DConjs = 0;
    quint16 DPayDate = 0;
    QString DIntlInd; // "T" transborder, "X" international, else domestic
    TicketTypes DTktInd = Tkt_Normal;
    qint64 DOrigTktNo = 0;
    quint8 DNoInParty = 0;
    quint8 DNoOfRooms = 0;
    quint16 Extra = 0;
    quint16 DFinalPayDt = 0;
    qint64 DFinalPayAmt = 0;
    qint64 DFinalPayCmAmt = 0;
    QString DPasNm;
    QString DPath; // 87; the itinerary when there are no segments
    QMap<int, QString> DUDIDs; // by UDID number 1..999
    QString DCliRem;
    QString DVenRem;
    QString DCarrier; // 84
    QString DAirline; // 3
    QString DConfirmNo; // 25
    QString DDesc; // 10
    QString DFFCode; // 6
    QString DDepartment; // 40
    QString TourCode; // 25
    QString TicketDesig; // 25
    QString ETicketInd; // "1": electronic
    QString CurrCode; // empty: home currency
    double ConvRate = 0;
    qint64 ConvTotalFare = 0, ConvCommAmt = 0, ConvTax1Amt = 0, ConvTax2Amt = 0, ConvTax3Amt = 0, ConvTax4Amt = 0,
           ConvGSTAmt = 0, ConvQSTAmt = 0, ConvClientGSTAmt = 0, ConvFaceValue = 0;
    qint64 ClientGSTAmt = 0;
    qint32 ClientBankAcct = -1; // -1: the default account
    qint64 HostLinkNo = -1; // -1: none
    QString RecLoc; // 6
    QString ClientFOP;
    quint8 ClientPayMethod = 0; // 0: not given, else PayMethods + 1
    QString VendorFOP; // empty: none
    QString GSTInd;
};

struct TSegmentRec
{
    QString Connection; // "O", blank or empty: a stopover before this segment
    QString FareBasis; // 15
    qint64 Fare = 0;
    quint16 DepartDate = 0, ArriveDate = 0;
    quint16 DepartTime = 0, ArriveTime = 0; // HHMM
    quint16 FlightNo = 0;
    QString Airline; // 3
    QString DepartCity, ArriveCity; // 3
    QString ClassOfSvc; // 2
    QString TktDesig; // 15
    qint32 Mileage = 0;
    QString RecLoc; // 8
    QString DepartCityName, ArriveCityName; // 30
};

struct TAgentBkgRec
{
    qint64 AgentNo = 0;
    qint64 Amount = 0;
    qint32 Rate = 0; // ten-thousandths of the booking's commission
    quint16 DatePaid = 0;
    bool Status = false; // an outside agent
    QString Remarks; // 50
    QString Action; // 1
};

using TTaxDetailItem = TTaxDetailRec;

using TSegmentRecList = QList<TSegmentRec>;
using TAgentBkgRecList = QList<TAgentBkgRec>;
using TTaxDetailRecList = QList<TTaxDetailItem>;

struct TBookingRec
{
    TransDtlRec TransDtl;
    TSegmentRecList SegmentList;
    TAgentBkgRecList AgentBkgList;
    TTaxDetailRecList TaxDetailList;
};
using TBookingRecList = QList<TBookingRec>;

// One application of a payment.
struct TPayDtlRec
{
    qint64 TRecNm = 0; // invoice key
    qint64 TDtlNm = -1; // 1-based booking position, then its key; -1: the invoice as a whole
    qint64 Amount = 0;
};
using TPayDtlRecList = QList<TPayDtlRec>;

// The import settings of the agency, read once per converter.
struct DefaultsRec
{
    qint32 RecBankAcct = 0;
    qint32 DisbBankAcct = 0;
    qint32 CCMerchBankAcct = 0;
    qint32 BranchBankAcct = 0; // -1: the branch has none; set by Find_Branch
    qint32 BranchCCMerchBankAcct = 0;
    bool AllowIfCash = false;
    bool AllowIFSuppPymt = false;
    quint8 AllowIFVoid = 1; // 0 allowed, 1 disabled, 2 and 3 the partial modes
    quint8 AllowBranch = 0;
    bool AllowBranchId = false;
    bool MultiTax = false;
    quint16 CommPct = 0;
    quint16 GSTPct = 0;
    quint16 QSTPct = 0;
    bool DefaultInvoiceFOPOnNegBooking = false;
};
