/*
 * Derives a document's gross and commission first, then its taxes and base fare from them;
 * TTotals::Add sums such rows by settlement class.
 */
#include "statements/server/TSettlementAmounts.h"

TSettlementAmounts::TSettlementAmounts(const TDocument &Doc)
    : InvoiceType(Doc.InvoiceType),
      IsCard(Doc.PaidByCC == QLatin1String("Y") && Doc.PayStatus == QLatin1String("C")),
      IsAdjustment(Doc.InvoiceType == QLatin1String("A")), IsConj(Doc.IsConj), Comm(Doc.CommAmt),
      GSTAmt(Doc.GSTAmt), QSTAmt(Doc.QSTAmt)
{
    // With a face value the difference to the fare is commission the agency
    // kept; an adjustment's commission is part of what it settles.
    if (Doc.FaceValue != 0) {
        if (IsAdjustment) {
            Gross = Doc.FaceValue - Doc.CommAmt - Doc.TotalFare - Doc.GSTAmt - Doc.QSTAmt;
            Comm = 0;
        } else {
            Gross = Doc.FaceValue;
            // Face value 500, fare 450 and commission 20 give gross 500 and commission 20 + 500 -
            // 450 = 70.
            Comm = Doc.CommAmt + Doc.FaceValue - Doc.TotalFare;
        }
    } else if (IsAdjustment) {
        // The sign turns: commission 10 and fare 40 without taxes give a gross of -50.
        Gross = -(Doc.CommAmt + Doc.TotalFare + Doc.GSTAmt + Doc.QSTAmt);
        Comm = GSTAmt = QSTAmt = 0;
    } else {
        Gross = Doc.TotalFare;
    }
    if (IsAdjustment || IsConj) {
        // An adjustment keeps its gross; a conjunction ticket counts for nothing there.
        if (IsConj)
            Gross = 0;
        BaseFare = TaxAmt = Comm = ClientGSTAmt = 0;
    } else {
        TaxAmt = Doc.Tax1Amt + Doc.Tax2Amt + Doc.Tax3Amt + Doc.Tax4Amt;
        ClientGSTAmt = Doc.ClientGSTAmt;
        // Gross 500 with taxes 60 and client GST 10 leaves a base fare of 430.
        BaseFare = Gross - TaxAmt - ClientGSTAmt;
    }
}

void TSettlementAmounts::TTotals::Add(const TSettlementAmounts &Row)
{
    // Refunds are added with their own sign, since the net figures sum sales and refunds.
    const bool refund = Row.InvoiceType == QLatin1String("R");
    if (Row.IsAdjustment)
        GrossAdj += Row.Gross;
    else if (Row.IsCard) {
        (refund ? GrossCreditRefunds : GrossCreditSales) += Row.Gross;
        CreditComm += Row.Comm;
    } else {
        (refund ? GrossCashRefunds : GrossCashSales) += Row.Gross;
        CashComm += Row.Comm;
    }
    BaseFare += Row.BaseFare;
    ClientGSTAmt += Row.ClientGSTAmt;
    CommGSTAmt += Row.GSTAmt;
    CommQSTAmt += Row.QSTAmt;
    TaxAmt += Row.TaxAmt;
}
