/*
 * Keeps a booking's money fields consistent while they are edited: Load turns the stored record
 * into Edits, a change handler adjusts what was typed, RecalcAmounts derives the rest, and Save
 * writes Edits back. FareSign converts between stored and shown signs at both ends, so the
 * arithmetic between works on amounts as shown. A non-zero rate overwrites its amount at the next
 * recalculation, while a zero or blank one leaves the amount alone; the handlers for a rate or an
 * amount rely on this. SubmitToIndex and the client payment fields must be set before Load, whose
 * net remittance depends on them.
 */
#include "invoices/client/TBookingAmounts.h"

#include "foundation/money/MoneyMath.h"
#include "foundation/text/Misc.h"
#include "framework/client/SessionRoutines.h"
#include "framework/client/TGlobalDefaults.h"
#include "framework/client/TSessionValues.h"
#include "invoices/client/TDMLocalNewInvoice.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/FieldByLiteral.h"

namespace {

// The two differ on exact halves: 500.5 cents become 500 with HalfEven and 501 with HalfAway.
// Included taxes, conversions and the discount rate use the first; commissions, agent shares and
// GST on flat taxes use the second. Swapping them shifts results by a cent.
constexpr auto HalfEven = TMoneyRounding::HalfEven;
constexpr auto HalfAway = TMoneyRounding::HalfAwayFromZero;

const char *const TaxAmtCols[4] = {"Tax1Amt", "Tax2Amt", "Tax3Amt", "Tax4Amt"};
const char *const TaxRateCols[4] = {"Tax1Rate", "Tax2Rate", "Tax3Rate", "Tax4Rate"};
const char *const ConvTaxCols[4] = {"ConvTax1Amt", "ConvTax2Amt", "ConvTax3Amt", "ConvTax4Amt"};

TField *Col(TDataSet &Ds, const char *Name)
{
    return FieldByLiteral(Ds, Name);
}

qint64 Cents(TDataSet &Ds, const char *Name)
{
    return Col(Ds, Name)->AsLargeInt();
}

int RateOf(TDataSet &Ds, const char *Name)
{
    return Col(Ds, Name)->AsInteger();
}

void SetCents(TDataSet &Ds, const char *Name, qint64 Value)
{
    Col(Ds, Name)->SetAsLargeInt(Value);
}

void SetRate(TDataSet &Ds, const char *Name, qint64 Value)
{
    Col(Ds, Name)->SetAsInteger(int(Value));
}

// Decides whether GST and QST amounts are loaded, saved and given default rates.
bool HasGST()
{
    const int v = TSessionValues::Current().CountryVersionNo;
    return v >= 2 && v <= 8;
}

// A tax flagged here bears client GST. It is treated as a flat amount: Load shows its rate as 0
// and ResetTaxes gives it no default rate.
std::array<bool, 4> ChargeGST()
{
    const TGlobalDefaults &g = TGlobalDefaults::Instance();
    return {g.Tax1ChargeGST, g.Tax2ChargeGST, g.Tax3ChargeGST, g.Tax4ChargeGST};
}

std::array<int, 4> DefaultTaxRates()
{
    const TGlobalDefaults &g = TGlobalDefaults::Instance();
    return {g.Tax1Rate, g.Tax2Rate, g.Tax3Rate, g.Tax4Rate};
}

// Amount (rounded) less the part a rate in hundredths of a percent had added
// to it: Amount - Amount / (1 + Rate / 10000), made whole half to even.
qint64 IncludedAtRate(qint64 Amount, qint64 Rate)
{
    // 10700 at a rate of 700 gives 10700 * 700 / 10700 = 700, leaving 10000 before tax. A rate of
    // -100 % would make the divisor 0, so callers must keep it out.
    return Money::MulDiv(Amount, Rate, Money::Add(Money::RateScale, Rate), HalfEven);
}

} // namespace

void TBookingAmounts::Load(TDataSet &Booking)
{
    const int sign = FareSign();
    const bool gst = HasGST();
    const std::array<bool, 4> chargeGST = ChargeGST();
    TBookingAmountEdits &e = Edits;
    e = TBookingAmountEdits();
    e.TotalFare = Cents(Booking, "TotalFare") * sign;
    e.Commission = Cents(Booking, "CommAmt") * sign;
    e.FaceValue = Cents(Booking, "FaceValue") * sign;
    e.High = Cents(Booking, "HighFare") * sign;
    e.Low = Cents(Booking, "LowFare") * sign;
    e.FinalPayAmt = Cents(Booking, "FinalPayAmt") * sign;
    e.FinalPayCommAmt = Cents(Booking, "FinalPayCommAmt") * sign;
    e.ConvTotalFare = Cents(Booking, "ConvTotalFare") * sign;
    e.ConvCommission = Cents(Booking, "ConvCommAmt") * sign;
    e.ConvFaceValue = Cents(Booking, "ConvFaceValue") * sign;
    // Summed from the stored values and given the shown sign once, further down.
    qint64 taxSum = 0, convTaxSum = 0;
    for (int n = 0; n < 4; ++n) {
        e.TaxAmt[n] = Cents(Booking, TaxAmtCols[n]) * sign;
        e.ConvTaxAmt[n] = Cents(Booking, ConvTaxCols[n]) * sign;
        taxSum = Money::Add(taxSum, Cents(Booking, TaxAmtCols[n]));
        convTaxSum = Money::Add(convTaxSum, Cents(Booking, ConvTaxCols[n]));
        e.TaxRate[n] = chargeGST[n] ? 0 : RateOf(Booking, TaxRateCols[n]);
    }
    if (gst) {
        e.GSTAmt = Cents(Booking, "GSTAmt") * sign;
        e.QSTAmt = Cents(Booking, "QSTAmt") * sign;
        e.ClientGSTAmt = Cents(Booking, "ClientGSTAmt") * sign;
        e.ConvGSTAmt = Cents(Booking, "ConvGSTAmt") * sign;
        e.ConvQSTAmt = Cents(Booking, "ConvQSTAmt") * sign;
    }
    TField *convRate = Col(Booking, "ConvRate");
    if (!convRate->IsNull())
        e.ConvRate = convRate->AsLargeInt();
    e.ConvCurrCode = Misc::TrimBlanks(Col(Booking, "ConvCurrCode")->AsString());

    taxSum = Money::Add(taxSum, Cents(Booking, "ClientGSTAmt"));
    e.TotalTaxAmt = taxSum * sign;
    e.BaseFare = Money::Subtract(Cents(Booking, "TotalFare"), taxSum) * sign;
    // Client GST is left out of the converted taxes, as ConvertAmounts also builds the converted
    // total without it.
    e.ConvBaseFare = Money::Subtract(Cents(Booking, "ConvTotalFare"), convTaxSum) * sign;

    const int clientGSTRate = RateOf(Booking, "ClientGSTRate");
    // One rate can stand for all taxes only while taxes 2 to 4 and the client GST have none.
    const bool onlyTax1 = RateOf(Booking, "Tax2Rate") <= 0 && RateOf(Booking, "Tax3Rate") <= 0 &&
                          RateOf(Booking, "Tax4Rate") <= 0 && clientGSTRate <= 0;
    e.SingleTaxRate = onlyTax1 ? RateOf(Booking, "Tax1Rate") : 0;
    e.QSTRate = RateOf(Booking, "QSTRate");
    e.GSTRate = RateOf(Booking, "GSTRate");
    e.ClientGSTRate = clientGSTRate;

    const int commRate = RateOf(Booking, "CommRate");
    // A stored rate of 0 beside a commission means that the amount was typed. It becomes a blank
    // rate, the counterpart of Save writing a blank rate as 0.
    if (commRate == 0 && e.Commission != 0)
        e.CommissionRate.reset();
    else
        e.CommissionRate = commRate;

    // The fare less the face value, so a markup is positive: a fare of 9000 on a face value of
    // 10000 gives -1000. A face value of 0 means that there is no discount.
    e.Discount = e.FaceValue != 0 ? Money::Subtract(e.TotalFare, e.FaceValue) : 0;
    e.NetRemit = CalcNetRemit();
    if (e.FaceValue != 0)
        e.OrigComm = Money::Subtract(e.Commission, e.Discount);
    e.BookingCommission = e.Commission;
    m_oldDiscount = e.Discount;
}

// Sets fields without Edit or Post, so the caller must have the record in an editable state and
// post it afterwards.
void TBookingAmounts::Save(TDataSet &Booking) const
{
    const int sign = FareSign();
    const bool gst = HasGST();
    const TBookingAmountEdits &e = Edits;
    SetCents(Booking, "TotalFare", e.TotalFare * sign);
    SetCents(Booking, "CommAmt", e.Commission * sign);
    // What the vendor is owed (negative) is what Payments > Made pays and the vendor
    // balances add up: kept with the amounts it follows from.
    SetCents(Booking, "RemitAmount", CalcNetRemit() * sign);
    SetCents(Booking, "FaceValue", e.FaceValue * sign);
    SetCents(Booking, "HighFare", e.High * sign);
    SetCents(Booking, "LowFare", e.Low * sign);
    SetCents(Booking, "FinalPayAmt", e.FinalPayAmt * sign);
    SetCents(Booking, "FinalPayCommAmt", e.FinalPayCommAmt * sign);
    SetCents(Booking, "ConvTotalFare", e.ConvTotalFare * sign);
    SetCents(Booking, "ConvCommAmt", e.ConvCommission * sign);
    SetCents(Booking, "ConvFaceValue", e.ConvFaceValue * sign);
    for (int n = 0; n < 4; ++n) {
        SetCents(Booking, TaxAmtCols[n], e.TaxAmt[n] * sign);
        SetCents(Booking, ConvTaxCols[n], e.ConvTaxAmt[n] * sign);
        SetRate(Booking, TaxRateCols[n], e.TaxRate[n]);
    }
    // Outside the GST countries the amounts are stored as 0, whatever Edits holds.
    SetCents(Booking, "GSTAmt", gst ? e.GSTAmt * sign : 0);
    SetCents(Booking, "QSTAmt", gst ? e.QSTAmt * sign : 0);
    SetCents(Booking, "ClientGSTAmt", gst ? e.ClientGSTAmt * sign : 0);
    SetCents(Booking, "ConvGSTAmt", gst ? e.ConvGSTAmt * sign : 0);
    SetCents(Booking, "ConvQSTAmt", gst ? e.ConvQSTAmt * sign : 0);
    SetRate(Booking, "GSTRate", e.GSTRate);
    SetRate(Booking, "QSTRate", e.QSTRate);
    SetRate(Booking, "ClientGSTRate", e.ClientGSTRate);
    SetRate(Booking, "CommRate", e.CommissionRate.value_or(0));
    // Null and 0 differ: without a rate ConvertAmounts leaves the converted amounts alone, while a
    // rate of 0 clears them.
    if (e.ConvRate)
        SetRate(Booking, "ConvRate", *e.ConvRate);
    else
        Col(Booking, "ConvRate")->Clear();
    if (e.ConvCurrCode.isEmpty())
        Col(Booking, "ConvCurrCode")->Clear();
    else
        Col(Booking, "ConvCurrCode")->SetAsString(e.ConvCurrCode);
}

// Writes the global default rates to the record and not to Edits, so they show after the next
// Load. AfterPeriodEnd governs just the four tax rates; the client GST takes the same default as
// the GST on the commission.
void TBookingAmounts::ApplyDefaultRates(TDataSet &Booking, bool AfterPeriodEnd)
{
    const TGlobalDefaults &g = TGlobalDefaults::Instance();
    if (AfterPeriodEnd) {
        const std::array<int, 4> rates = DefaultTaxRates();
        for (int n = 0; n < 4; ++n)
            SetRate(Booking, TaxRateCols[n], rates[n]);
    }
    if (HasGST()) {
        SetRate(Booking, "GSTRate", g.GSTRate);
        SetRate(Booking, "QSTRate", g.QSTRate);
        SetRate(Booking, "ClientGSTRate", g.GSTRate);
    }
    SetRate(Booking, "CommRate", g.COMMRate);
}

qint64 TBookingAmounts::TotalTaxes() const
{
    qint64 sum = 0;
    for (qint64 amount : Edits.TaxAmt)
        sum = Money::Add(sum, amount);
    return sum;
}

// The order is fixed by dependency: taxes, client GST, base fare, commission, GST and QST on the
// commission, then agent shares, conversion and the remaining totals. Example: a fare of 11500
// with tax 1 at 1000 (10 %) and a flat tax 2 of 500 leaves 11000, of which 1000 is tax 1. Total
// tax is 1500 and the base fare 10000, so a commission rate of 1000 gives 1000.
void TBookingAmounts::RecalcAmounts()
{
    TBookingAmountEdits &e = Edits;
    const std::array<bool, 4> chargeGST = ChargeGST();
    const int country = TSessionValues::Current().CountryVersionNo;

    // Taxes at a rate are included in the fare; the others are flat amounts.
    qint64 remaining = e.TotalFare;
    qint64 flatGSTBase = 0;
    qint64 rateSum = 0;
    for (int n = 0; n < 4; ++n) {
        if (chargeGST[n])
            flatGSTBase = Money::Add(flatGSTBase, e.TaxAmt[n]);
        if (e.TaxRate[n] <= 0)
            remaining = Money::Subtract(remaining, e.TaxAmt[n]);
        else
            rateSum += e.TaxRate[n];
    }
    if (rateSum != 0) {
        // The rates are removed together and the result is shared out in proportion. Shares are
        // rounded separately: 1001 at two equal rates gives 500 and 500. The base fare takes up
        // the odd cent, because it is computed from the sum of the shares.
        const qint64 included = IncludedAtRate(remaining, rateSum);
        for (int n = 0; n < 4; ++n)
            if (e.TaxRate[n] != 0)
                e.TaxAmt[n] = Money::MulDiv(included, e.TaxRate[n], rateSum, HalfEven);
    }

    // A client GST rate of -100 % would include an endless amount: the
    // amount stays as it is.
    if (e.ClientGSTRate != 0 && e.ClientGSTRate != -Money::RateScale) {
        // GST on the flagged taxes is worked out directly, the rest as included in the fare. With
        // a fare of 11770, a flagged tax of 1000 and a rate of 700, flatGST is 70, rest is 10700
        // and includes 700, so the client GST is 770.
        const qint64 flatGST = Money::Percent(flatGSTBase, e.ClientGSTRate, HalfAway);
        // Country versions 4, 6, 7 and 8 take the client GST from the face value when the fare was
        // discounted below it.
        const bool faceBased = (country == 4 || country >= 6) && country <= 8 && e.FaceValue > e.TotalFare;
        const qint64 base = faceBased ? e.FaceValue : e.TotalFare;
        const qint64 rest = Money::Subtract(Money::Subtract(base, TotalTaxes()), flatGST);
        e.ClientGSTAmt = Money::Add(IncludedAtRate(rest, e.ClientGSTRate), flatGST);
    }

    e.TotalTaxAmt = Money::Add(TotalTaxes(), e.ClientGSTAmt);
    e.BaseFare = Money::Subtract(e.TotalFare, e.TotalTaxAmt);

    // Needs the final base fare. A blank or zero rate keeps the commission as it stands.
    if (e.CommissionRate.value_or(0) != 0)
        e.Commission = Money::Percent(e.BaseFare, *e.CommissionRate, HalfAway);
    if (e.GSTRate != 0)
        e.GSTAmt = SessionRoutines::CalcGSTAmount(e.Commission, e.GSTRate);
    if (e.QSTRate != 0)
        e.QSTAmt = SessionRoutines::CalcQSTAmount(e.Commission, e.QSTRate);

    RecalcAgentAmounts();
    ConvertAmounts();

    e.BookingCommission = e.Commission;
    e.Discount = e.FaceValue != 0 ? Money::Subtract(e.TotalFare, e.FaceValue) : 0;
    e.NetRemit = CalcNetRemit();
    if (e.FaceValue != 0)
        e.OrigComm = Money::Add(e.FaceValue, e.NetRemit);
    else
        e.OrigComm.reset();
}

// Shares the commission among the agent rows by their rates. Rows with a rate of 0 or a paid date
// keep their amount. Rows hold the stored sign: half of a commission of 1000 is 500, or -500 when
// FareSign is negative. The loop moves the cursor of AgentRows and leaves it at the end.
void TBookingAmounts::RecalcAgentAmounts()
{
    if (!AgentRows || !AgentRows->Active())
        return;
    TDataSet &a = *AgentRows;
    for (a.First(); !a.Eof(); a.Next()) {
        const qint64 rate = RateOf(a, "Rate");
        if (rate == 0 || !Col(a, "DatePaid")->IsNull())
            continue;
        const qint64 amount = Money::Percent(Edits.Commission, rate, HalfAway);
        a.Edit();
        SetCents(a, "Amount", FareSign() < 0 ? Money::Negate(amount) : amount);
        a.Post();
    }
}

void TBookingAmounts::ConvertAmounts()
{
    TBookingAmountEdits &e = Edits;
    if (!e.ConvRate)
        return;
    // A rate of 0 converts everything to 0.
    const qint64 rate = *e.ConvRate;
    auto conv = [rate](qint64 Amount) { return Money::DivideByRate(Amount, rate, HalfEven); };
    e.ConvBaseFare = conv(e.BaseFare);
    e.ConvCommission = conv(e.Commission);
    // Added up from the converted parts instead of converting TotalFare, so that rounding cannot
    // make the total differ from base fare plus taxes.
    qint64 total = e.ConvBaseFare;
    for (int n = 0; n < 4; ++n) {
        e.ConvTaxAmt[n] = conv(e.TaxAmt[n]);
        total = Money::Add(total, e.ConvTaxAmt[n]);
    }
    e.ConvTotalFare = total;
    e.ConvFaceValue = conv(e.FaceValue);
    // A zero rate clears these two in any country, which CurrencyCodeChanged relies on when the
    // code is emptied.
    if (HasGST() || rate == 0) {
        e.ConvGSTAmt = conv(e.GSTAmt);
        e.ConvQSTAmt = conv(e.QSTAmt);
    }
}

// Computes the remittance from a stored record without a full Load, and returns it with the stored
// sign, as Save writes it. Whatever CalcNetRemit comes to depend on must be read here too. A
// submit code other than "S" or "C" counts as ARC.
qint64 TBookingAmounts::StoredRemit(TDataSet &Booking, const QString &InvoiceType)
{
    TBookingAmounts a;
    a.InvoiceType = InvoiceType;
    const QString submit = Col(Booking, "SubmitTo_LinkCode")->AsString();
    a.SubmitToIndex = submit == QLatin1String("S")   ? SubmitSupplier
                      : submit == QLatin1String("C") ? SubmitCommTracking
                                                     : SubmitARC;
    a.ClientPayStatus = Col(Booking, "ClientPayStatus_LinkCode")->AsString();
    a.ClientPaidByCC = Col(Booking, "ClientPaidByCC")->AsString() == QLatin1String("Y");
    // Asked for every saved booking: only what the remit is made of, read
    // as Load reads it.
    const int sign = a.FareSign();
    TBookingAmountEdits &e = a.Edits;
    e.TotalFare = Cents(Booking, "TotalFare") * sign;
    e.Commission = Cents(Booking, "CommAmt") * sign;
    if (HasGST()) {
        e.GSTAmt = Cents(Booking, "GSTAmt") * sign;
        e.QSTAmt = Cents(Booking, "QSTAmt") * sign;
    }
    return a.CalcNetRemit() * sign;
}

// The agency's claim is its commission plus GST and QST. With a fare of 50000, a commission of
// 5000 and GST of 350, the result is 5350 when the client paid by card or the booking is
// commission tracking, and otherwise 5350 - 50000 = -44650.
qint64 TBookingAmounts::CalcNetRemit() const
{
    const TBookingAmountEdits &e = Edits;
    const qint64 owed = Money::Add(Money::Add(e.Commission, e.GSTAmt), e.QSTAmt);
    const bool paidByCard = (SubmitToIndex == SubmitARC || SubmitToIndex == SubmitSupplier) &&
                            ClientPayStatus == QLatin1String("C") && ClientPaidByCC;
    if (SubmitToIndex == SubmitCommTracking || paidByCard)
        return owed;
    // Negative: what the agency owes the vendor.
    return Money::Subtract(owed, e.TotalFare);
}

void TBookingAmounts::FareChanged()
{
    RecalcAmounts();
}

// The typed total becomes the amount of tax 1, whose rates are cleared so that the recalculation
// does not replace it.
void TBookingAmounts::TotalTaxChanged()
{
    Edits.TaxAmt[0] = Edits.TotalTaxAmt;
    Edits.SingleTaxRate = 0;
    Edits.TaxRate[0] = 0;
    RecalcAmounts();
}

// A tax 1 that bears GST stays flat and does not take the typed rate.
void TBookingAmounts::SingleTaxRateChanged()
{
    Edits.TotalTaxAmt = 0;
    Edits.TaxAmt[0] = 0;
    if (!TGlobalDefaults::Instance().Tax1ChargeGST)
        Edits.TaxRate[0] = Edits.SingleTaxRate;
    RecalcAmounts();
}

// The old amount is cleared because a rate of 0 would otherwise keep it as a flat tax. For tax 1
// the single rate shown follows along.
void TBookingAmounts::TaxRateChanged(int Index)
{
    if (Index == 0) {
        Edits.TotalTaxAmt = 0;
        if (!TGlobalDefaults::Instance().Tax1ChargeGST)
            Edits.SingleTaxRate = Edits.TaxRate[0];
    }
    Edits.TaxAmt[size_t(Index)] = 0;
    RecalcAmounts();
}

// Clearing the rate makes the typed amount stand. The handlers for the GST, QST and client GST
// amounts work the same way.
void TBookingAmounts::TaxAmtChanged(int Index)
{
    Edits.TaxRate[size_t(Index)] = 0;
    RecalcAmounts();
}

void TBookingAmounts::GSTAmtChanged()
{
    Edits.GSTRate = 0;
    RecalcAmounts();
}

void TBookingAmounts::QSTAmtChanged()
{
    Edits.QSTRate = 0;
    RecalcAmounts();
}

void TBookingAmounts::ClientGSTAmtChanged()
{
    Edits.ClientGSTRate = 0;
    RecalcAmounts();
}

// Emptying the amount lets a rate of 0 mean no GST instead of keeping the amount last computed.
// QST and client GST follow the same rule.
void TBookingAmounts::GSTRateChanged()
{
    Edits.GSTAmt = 0;
    RecalcAmounts();
}

void TBookingAmounts::QSTRateChanged()
{
    Edits.QSTAmt = 0;
    RecalcAmounts();
}

void TBookingAmounts::ClientGSTRateChanged()
{
    Edits.ClientGSTAmt = 0;
    RecalcAmounts();
}

void TBookingAmounts::CommissionRateChanged()
{
    // A rate of 0 clears the commission, while a blank one keeps the amount as typed.
    if (Edits.CommissionRate)
        Edits.Commission = 0;
    RecalcAmounts();
}

// On "A" invoices submitted to ARC, a credit memo's commission may not be negative nor a debit
// memo's positive; a wrong sign is turned round.
void TBookingAmounts::AdjustmentCommissionSign()
{
    if (InvoiceType != QLatin1String("A") || SubmitToIndex != SubmitARC)
        return;
    qint64 &c = Edits.Commission;
    if ((TicketTypeIndex == TicketCreditMemo && c < 0) || (TicketTypeIndex == TicketDebitMemo && c > 0))
        c = Money::Negate(c);
}

void TBookingAmounts::CommissionChanged()
{
    AdjustmentCommissionSign();
    Edits.CommissionRate.reset();
    RecalcAmounts();
}

// Returns whether the amounts were recalculated; the index is stored in either case. A commission
// of 500 becomes -500 on a change to debit memo and 500 again on a change back to credit memo.
// Passing through CommissionChanged also blanks the commission rate.
bool TBookingAmounts::TicketTypeChanged(int Index)
{
    TicketTypeIndex = Index;
    if (InvoiceType != QLatin1String("A") || SubmitToIndex != SubmitARC)
        return false;
    if ((Index == TicketTAAD || Index == TicketCreditMemo) && Edits.Commission < 0)
        Edits.Commission = Money::Negate(Edits.Commission);
    CommissionChanged();
    return true;
}

// The index is set first because ResetTaxes gives default tax rates for ARC alone. A booking that
// already has taxes keeps them, and false is returned.
bool TBookingAmounts::SubmitToChanged(int Index)
{
    SubmitToIndex = Index;
    if (Edits.TotalTaxAmt != 0)
        return false;
    ResetTaxes();
    return true;
}

void TBookingAmounts::ConvRateChanged()
{
    RecalcAmounts();
}

void TBookingAmounts::CurrencyCodeChanged(const QString &Text, const QStringList &CurrencyList)
{
    const QString code = Misc::TrimBlanks(Text);
    Edits.ConvCurrCode = code;
    if (code.isEmpty()) {
        // A zero rate clears every converted amount; then the rate is blank.
        Edits.ConvRate = 0;
        RecalcAmounts();
        Edits.ConvRate.reset();
        return;
    }
    // Such a code, like one not found in the list, is kept while the rate and the converted
    // amounts stay as they were.
    if (code.size() != 3)
        return;
    for (const QString &entry : CurrencyList) {
        // An entry is the code, a tab and the rate, so a rate text of 13650.4 is stored as 13650.
        const qsizetype tab = entry.indexOf(QLatin1Char('\t'));
        if (tab < 0 || entry.left(tab) != code)
            continue;
        // The stored rate is a floating column (rate x 10000): its text may
        // carry a fraction, which a whole-number parse would read as 0.
        Edits.ConvRate = qRound64(entry.mid(tab + 1).trimmed().toDouble());
        RecalcAmounts();
        return;
    }
}

// Remembers the discount before it is edited, so that DiscountChanged can move the commission by
// the difference.
void TBookingAmounts::DiscountEntered()
{
    m_oldDiscount = Edits.Discount;
}

// With a fare of 10000, no face value and a commission of 1000, a markup of 500 sets the face
// value to 10000, the fare to 10500 and the commission to 1500. Setting it back to 0 restores the
// fare and the commission and clears the face value, but the commission rate stays blank.
void TBookingAmounts::DiscountChanged()
{
    TBookingAmountEdits &e = Edits;
    if (e.FaceValue != 0) {
        e.TotalFare = Money::Add(e.FaceValue, e.Discount);
        if (e.Discount == 0)
            e.FaceValue = 0;
    } else if (e.Discount != 0) {
        e.FaceValue = e.TotalFare;
        e.TotalFare = Money::Add(e.TotalFare, e.Discount);
    }
    // The markup is the agency's.
    if (e.Discount != m_oldDiscount) {
        e.CommissionRate.reset();
        e.Commission = Money::Add(Money::Subtract(e.Commission, m_oldDiscount), e.Discount);
    }
    RecalcAmounts();
    m_oldDiscount = e.Discount;
}

void TBookingAmounts::DiscountRateChanged()
{
    TBookingAmountEdits &e = Edits;
    if (e.DiscountRate == 0)
        return;
    if (e.FaceValue == 0)
        e.FaceValue = e.TotalFare;
    // Must be taken before the discount is overwritten, or DiscountChanged would see no difference
    // and leave the commission unadjusted.
    m_oldDiscount = e.Discount;
    e.Discount = Money::Percent(e.FaceValue, e.DiscountRate, HalfEven);
    DiscountChanged();
    e.DiscountRate = 0;
}

bool TBookingAmounts::WantsVendorCommission(bool VendorEnabled, bool ValidALEmpty) const
{
    return VendorEnabled && InvoiceType != QLatin1String("A") &&
           (Edits.Commission == 0 || (ValidALEmpty && SubmitToIndex == SubmitARC));
}

// An InsideRate of -1 means that there is no rate to apply. A commission already present is not
// replaced.
bool TBookingAmounts::ApplyVendorCommission(int InsideRate, bool CommissionEnabled)
{
    if (InsideRate == -1 || Edits.Commission != 0 || !CommissionEnabled)
        return false;
    Edits.CommissionRate = InsideRate;
    RecalcAmounts();
    return true;
}

// Returns 0 to 3 for taxes 1 to 4, or 4 for the client GST. A setting may hold several codes, as
// the code is looked for within it. The order decides when settings overlap: GST first, then tax 4
// down to tax 2. Empty and unmatched codes go to tax 1.
int TBookingAmounts::TaxDetailTarget(const QString &Code, const QString &Tax2Code, const QString &Tax3Code,
                                     const QString &Tax4Code, const QString &GSTCode, int CountryVersionNo)
{
    const QString code = Misc::TrimBlanks(Code);
    auto within = [&code](const QString &Setting) { return !code.isEmpty() && Setting.contains(code); };
    if (CountryVersionNo >= 2 && CountryVersionNo <= 8 && within(GSTCode))
        return 4;
    if (within(Tax4Code))
        return 3;
    if (within(Tax3Code))
        return 2;
    if (within(Tax2Code))
        return 1;
    return 0;
}

// Replaces the taxes and the client GST with the sums of the details; two details with the same
// target add up. The rates are cleared first, so the recalculation keeps these sums.
void TBookingAmounts::ApplyTaxDetails(const QList<TTaxDetailRec> &Details)
{
    const TGlobalDefaults &g = TGlobalDefaults::Instance();
    const int country = TSessionValues::Current().CountryVersionNo;
    TBookingAmountEdits &e = Edits;
    e.TotalTaxAmt = 0;
    e.SingleTaxRate = 0;
    e.TaxAmt = {};
    e.TaxRate = {};
    e.ClientGSTAmt = 0;
    e.ClientGSTRate = 0;
    for (const TTaxDetailRec &d : Details) {
        const qint64 amount = d.Amount * FareSign();
        const int target = TaxDetailTarget(d.Code, g.Tax2Code, g.Tax3Code, g.Tax4Code, g.GSTVATTaxCode, country);
        qint64 &field = target == 4 ? e.ClientGSTAmt : e.TaxAmt[size_t(target)];
        field = Money::Add(field, amount);
    }
    RecalcAmounts();
}

// Clears the tax amounts and lets the default rates produce new ones. When not submitted to ARC
// the four taxes end at 0, having neither rate nor amount.
void TBookingAmounts::ResetTaxes()
{
    const TGlobalDefaults &g = TGlobalDefaults::Instance();
    TBookingAmountEdits &e = Edits;
    e.TotalTaxAmt = 0;
    e.SingleTaxRate = 0;
    e.TaxAmt = {};
    e.TaxRate = {};
    e.GSTAmt = 0;
    e.QSTAmt = 0;
    e.ClientGSTAmt = 0;
    if (HasGST()) {
        e.ClientGSTRate = g.GSTRate;
        e.GSTRate = g.GSTRate;
        e.QSTRate = g.QSTRate;
    }
    if (SubmitToIndex == SubmitARC) {
        const std::array<bool, 4> chargeGST = ChargeGST();
        const std::array<int, 4> rates = DefaultTaxRates();
        for (int n = 0; n < 4; ++n)
            if (!chargeGST[n])
                e.TaxRate[n] = rates[n];
    }
    RecalcAmounts();
}
