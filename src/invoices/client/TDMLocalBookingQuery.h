#pragma once

#include "framework/client/TDMLocalBaseQuery.h"

#include <QDateTime>

// The booking search of the invoice query screen, with the travel history,
// booking totals and has-travel-history test of the customer-relationship
// screens.
class TDMLocalBookingQuery : public TDMLocalBaseQuery
{
    VESKO_CLIENT_DM("TDMLocalBookingQuery", "TdmServerBookingQuery")
public:
    using TDMLocalBaseQuery::TDMLocalBaseQuery;

    // The travel history into the main dataset. Numbers of 0 or less and
    // empty texts leave their criterion out.
    void RunQMTravHistQuery(qint64 InvoiceClientRecNo, qint64 BookingAgentRecordNo, qint64 BookingVendorRecNo,
                            int ReturnFirstXRecords, bool AllPassengers, const QString &PassengerName,
                            const QString &TravelCatNos, const QString &StartingTicketNo, qint64 TotalFareFrom,
                            qint64 TotalFareTo, const QDateTime &DepartDateFrom, const QDateTime &DepartDateTo,
                            qint64 InvoiceNumber, const QString &InvoiceTypes, const QString &InvoicePayStatuses,
                            const QString &BookClientPayStatus, const QString &BookVenPayStatus,
                            const QDateTime &IssueDateFrom, const QDateTime &IssueDateTo, const QString &UDID,
                            const QString &ConfirmNo);
    // Bookings of the current result and their fare and commission in cents,
    // without voided invoices; a booking listed once per agent booking counts once.
    void CalcTotalsFromResults(int &BookCount, qint64 &BookSales, qint64 &BookComm);
    // Raises "Invalid Parameter value ProfileType for function HasTravelHistory"
    // for a type other than I, C, V and A.
    bool HasTravelHistory(qint64 ProfileNo, const QString &ProfileType);

    // "SR" and "S, R" give "S,R".
    static QString CharCommaList(const QString &Text);
    // "!V" gives no condition, "!" the statuses other than voided, else the characters.
    static QString StatusList(const QString &Text);
};
