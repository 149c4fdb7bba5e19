#pragma once

#include "invoices/client/TBookingAmountEdits.h"

#include <QList>
#include <QString>
#include <QStringList>

class TDataSet;
struct TTaxDetailRec;

// The money side of the booking dialog, without widgets: stored amounts
// into the edits and back, and the one recalculation every committed change
// ends in. The dialog writes the committed value into Edits, calls the
// handler of that edit and shows Edits again; a handler never calls another
// edit's handler, so nothing cascades. Afterwards the dialog refreshes the
// agent totals and its control states. Settings (tax codes, default rates,
// the country version, the QST minimum) are the session's.
class TBookingAmounts
{
public:
    // Positions of the submit-to and ticket-type choices.
    enum { SubmitARC = 0, SubmitSupplier = 1, SubmitCommTracking = 2 };
    enum { TicketCreditMemo = 0, TicketDebitMemo = 1, TicketTAAD = 2 };

    TBookingAmountEdits Edits;

    // The invoice's type: "R" refunds are stored negative and edited positive.
    QString InvoiceType;
    int SubmitToIndex = SubmitARC;
    int TicketTypeIndex = 0;
    // Of the booking row: a client paid by card on an ARC or supplier
    // booking owes the vendor nothing.
    QString ClientPayStatus;
    bool ClientPaidByCC = false;
    // The agent rows of the booking, their unpaid rated amounts kept in step
    // with the commission; none: no agents.
    TDataSet *AgentRows = nullptr;

    int FareSign() const { return InvoiceType == QLatin1String("R") ? -1 : 1; }

    // Stored columns of the booking row into the edits; no recalculation.
    void Load(TDataSet &Booking);
    // The edits into the columns of the booking row (being edited).
    void Save(TDataSet &Booking) const;
    // Rates a new booking row starts with, written before it is loaded.
    static void ApplyDefaultRates(TDataSet &Booking, bool AfterPeriodEnd);

    void RecalcAmounts();
    qint64 CalcNetRemit() const;
    // The RemitAmount a save stores for the row's amounts, submit-to and client
    // status, on an invoice of InvoiceType: bookings made without the window keep
    // the same figure the window would.
    static qint64 StoredRemit(TDataSet &Booking, const QString &InvoiceType);

    // Handlers of committed edits.
    void FareChanged();
    void TotalTaxChanged();
    void SingleTaxRateChanged();
    void TaxRateChanged(int Index); // 0..3
    void TaxAmtChanged(int Index);  // 0..3
    void GSTAmtChanged();
    void QSTAmtChanged();
    void ClientGSTAmtChanged();
    void GSTRateChanged();
    void QSTRateChanged();
    void ClientGSTRateChanged();
    void CommissionRateChanged();
    void CommissionChanged();
    // Answers whether it recalculated.
    bool TicketTypeChanged(int Index);
    // Answers whether it recalculated.
    bool SubmitToChanged(int Index);
    void ConvRateChanged();
    // CurrencyList: "code<TAB>rate×10000" per currency into the home one.
    void CurrencyCodeChanged(const QString &Text, const QStringList &CurrencyList);
    void DiscountEntered();
    void DiscountChanged();
    void DiscountRateChanged();

    // Whether a vendor's default commission is asked for when the vendor changes.
    bool WantsVendorCommission(bool VendorEnabled, bool ValidALEmpty) const;
    // The vendor's inside rate (-1: none) as the commission rate of a booking
    // without commission; answers whether it was taken.
    bool ApplyVendorCommission(int InsideRate, bool CommissionEnabled);

    // The tax lines replace every tax field.
    void ApplyTaxDetails(const QList<TTaxDetailRec> &Details);
    void ResetTaxes();

    // Which field a tax-detail code adds to: 0..3 tax 1 to 4, 4 client GST
    // (only where GST exists). A code belongs to a setting that contains it,
    // so a setting may list several; an empty code belongs to none.
    static int TaxDetailTarget(const QString &Code, const QString &Tax2Code, const QString &Tax3Code,
                               const QString &Tax4Code, const QString &GSTCode, int CountryVersionNo);

private:
    void RecalcAgentAmounts();
    void ConvertAmounts();
    void AdjustmentCommissionSign();
    qint64 TotalTaxes() const;

    qint64 m_oldDiscount = 0;
};
