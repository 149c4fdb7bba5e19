#pragma once

#include "statements/ui/TrmBaseStatement.h"

class TDMLocalClientStatement;

// The client (receivable) statement: per client its invoices with their
// bookings, vouchers and payments, then a totals block from the beginning
// balance to the account balance and available credit; in the group format
// all clients in one report with group totals at the end.
class TrmClientStatement : public TrmBaseStatement
{
public:
    // StmtFormat values: the dialog's report kinds.
    enum TKind { kStatement = 0, kStatementWide, kSummary, kSummaryWide, kFareSavings, kStatementSummary };

    explicit TrmClientStatement(bool ForPrinting = false);

    TDMLocalClientStatement *LocalClientStatementDM = nullptr; // not owned
    qint64 GroupTotalOpen = 0, GroupTotalVoucher = 0, GroupBeginBal = 0;
    bool PrintSegments = false, PrintUnapplied = false;
    bool ColClientRemarks = false, ColItinerary = false, ColReturnDate = false, ColSavings = false,
         ColSavingsPct = false, ColHighFare = false, ColFaceValue = false, ColDiscount = false,
         ColDepartment = false, ColUDID = false, ColInvoiceGroup = false, ColInvoiceRemarks = false;
    QString UDIDTitle, Group;

    void DefineTables() override;
    // The totals of the current client under the amount column.
    void PrintClientTotals();
    void PrintGroupTotals();

    // Savings percentage of a booking as a fraction; none when both fares are 0.
    static bool SavingsFraction(qint64 HighFare, qint64 TotalFare, double &Fraction);

private:
    // The table and column the totals print under.
    QString TotalsTable() const;
    QString TotalsColumn() const;
    void PrintTotalLine(const QString &Caption, qint64 Cents, bool LineAbove = false);
    void DefineBookingTables(TReportTable *Parent);
    void DefineVoucherPaymentTables(TReportTable *Parent);
};
