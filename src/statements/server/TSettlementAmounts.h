#pragma once

#include <QString>

// What one settlement document is worth to the plan: its gross, base fare,
// taxes and the commission the agency keeps, and whether it settles by card
// or as cash. The settlement report and the authorized amount both take
// their figures from here.
class TSettlementAmounts
{
public:
    // A document as the settlement query returns it (null amounts as 0).
    struct TDocument
    {
        QString InvoiceType;   // "S", "R" or "A", already corrected by the fare's sign
        QString PaidByCC;      // "Y" or "N"
        QString PayStatus;     // the client pay status
        bool IsConj = false;   // a further ticket of a conjunction set
        qint64 FaceValue = 0, TotalFare = 0, CommAmt = 0, GSTAmt = 0, QSTAmt = 0;
        qint64 Tax1Amt = 0, Tax2Amt = 0, Tax3Amt = 0, Tax4Amt = 0, ClientGSTAmt = 0;
    };

    // The totals of a run, by class.
    struct TTotals
    {
        qint64 GrossCashSales = 0, GrossCashRefunds = 0, GrossCreditSales = 0, GrossCreditRefunds = 0;
        qint64 GrossAdj = 0, CashComm = 0, CreditComm = 0;
        qint64 BaseFare = 0, ClientGSTAmt = 0, CommGSTAmt = 0, CommQSTAmt = 0, TaxAmt = 0;

        void Add(const TSettlementAmounts &Row);
        qint64 NetCashSales() const { return GrossCashSales + GrossCashRefunds; }
        qint64 NetCreditSales() const { return GrossCreditSales + GrossCreditRefunds; }
        qint64 TotalCommission() const { return CashComm + CreditComm; }
        // What the plan draws from the agency before the taxes on commission.
        qint64 AuthorizedAmount() const { return NetCashSales() + GrossAdj - TotalCommission(); }
        qint64 NetRemittance() const { return AuthorizedAmount() - (CommGSTAmt + CommQSTAmt); }
    };

    explicit TSettlementAmounts(const TDocument &Doc);

    QString InvoiceType;
    bool IsCard = false;       // paid by card and closed; an open card booking counts as cash
    bool IsAdjustment = false;
    bool IsConj = false;
    qint64 Gross = 0, BaseFare = 0, TaxAmt = 0, Comm = 0, GSTAmt = 0, QSTAmt = 0, ClientGSTAmt = 0;

    // The commission as a fraction of the base fare (0 without a base fare).
    double Rate() const { return BaseFare != 0 ? double(Comm) / double(BaseFare) : 0.0; }
    // The group key: invoice type and card flag ("SY", "RN" ...).
    QString GroupKey() const { return InvoiceType + (IsCard ? QLatin1Char('Y') : QLatin1Char('N')); }
};
