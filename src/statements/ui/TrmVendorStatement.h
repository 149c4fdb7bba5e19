#pragma once

#include "statements/ui/TrmBaseStatement.h"

class TDMLocalVendorStatement;

// A payable statement of the current vendor: its bookings with fare,
// commission, tax and the amount to remit (optionally each with its foreign
// amounts below), its vouchers or, in the summary kinds, the payments made to
// it, then its balance and the remarks explaining the signs.
class TrmVendorStatement : public TrmBaseStatement
{
public:
    explicit TrmVendorStatement(bool ForPrinting = false);

    TDMLocalVendorStatement *LocalVendorStatementDM = nullptr; // not owned

    bool ColInvoiceNumber = true;
    bool ColVendorRemarks = false;
    bool ColARCNo = false;
    bool ColGSTAmt = false;
    bool ColUDID = false;
    bool ColItinerary = true;
    bool ColReturnDate = false;
    bool PrintForeignCurrency = false;
    QString UDIDTitle;
    // Bookings in this currency print no foreign line; the agency's setting by default.
    QString HomeCurrencyCode;

    // The open-item kinds end with a balance block; the summary kinds do not.
    bool OpenItems() const { return StmtFormat == 0 || StmtFormat == 2; }

    void DefineTables() override;
    // The balance block of an open-item statement, then the remarks.
    void PrintStatementTotals();
};
