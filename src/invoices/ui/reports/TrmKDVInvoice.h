#pragma once

#include "reporting/reports/TrmBaseKDVReport.h"

class TClientDataSet;
class TDMLocalKDVInvoicePrint;

// One printed invoice (or, continuous, every selected invoice one after the
// other, each from a new page): the bookings as two stacked tables with
// their flights and UDIDs beneath, the payments applied, and the totals
// down to the balance due. The header and footer layout's merge fields get
// the invoice, its client (a vendor voucher's vendor) and its branch.
class TrmKDVInvoice : public TrmBaseKDVReport
{
public:
    using TrmBaseKDVReport::TrmBaseKDVReport;

    TDMLocalKDVInvoicePrint *InvoicePrintDM = nullptr; // not owned

    // Options the printing dialog sets.
    bool IPAirSegments = true;
    bool IPQuorvelPricing = false;
    bool IPHotelAddr = true;
    bool IPInvoiceRemarks = true;
    bool IPClientRemarks = true;
    bool PrintContinuous = false;
    bool PrintDiscount = true;
    bool IPPrintItin = false;
    QString IPClientGroup;
    QString GSTVATTaxCode;
    QString Tax1Codes, Tax2Codes, Tax3Codes, Tax4Codes;
    QString AgencyCurrencyCode;
    int CountryVersionNo = 1;

    // The current invoice's running totals (cents).
    qint64 InvoiceTotal = 0, FaceValueTotal = 0, Tax1Total = 0, Tax2Total = 0, HSTTotal = 0, PaymentTotal = 0;
    bool IsVendorVoucher = false;
    // The booking field of each tax column (empty: no column) and its heading.
    QString Tax1Field, Tax2Field, Tax1Heading, Tax2Heading;

    void InitializeReport() override;
    void DefineTables() override;
    void ProcessField(const QString &FieldName, QString &FieldValue) override;

    // Starts the totals of the current invoice afresh.
    void ResetInvoice();
    // The tax columns for the country version and the agency's tax codes.
    void DecideTaxColumns();

    // The "Ticket/Conf No" cell: a ticket of 9 characters or more as ten
    // digits (leading zeros, or its last ten), the ending number's last three
    // and the exchanged ticket; else the confirmation number.
    static QString TicketConfText(const QString &StartingTicketNo, const QString &EndingTicketNo,
                                  const QString &OrigTicketNo, const QString &ConfirmNo);
    // Courtesy title, first and last name joined by single blanks.
    static QString JoinName(const QString &Title, const QString &First, const QString &Last);

private:
    void StrikeBooking(bool Voided);
    void PrintTotals();
    QString BookingText(const char *Name) const;
    TClientDataSet &Invoices() const;
    TClientDataSet &Bookings() const;
};
