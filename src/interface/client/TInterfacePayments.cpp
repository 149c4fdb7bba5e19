/*
 * Turns a record's forms of payment into payment rows and the detail rows that tie them to
 * bookings. ApplyInterfacePayments can run without inserting, to settle pay states on the bookings
 * in memory, and again with inserting once the bookings exist. Details for client payments hold a
 * booking's place in the list until InsertPayDtls replaces it with the booking number. A payment
 * goes in before its details, since they need the number it returns. InsertVendorPayments handles
 * the vendor side separately, from fare, commission and taxes.
 */
#include "interface/client/TInterfacePayments.h"

#include "foundation/text/Misc.h"
#include "foundation/text/MiscNumbers.h"
#include "framework/client/TSessionValues.h"
#include "interface/client/TDMLocalInterface.h"
#include "invoices/client/TDMLocalInvoice.h"
#include "platform/Exception.h"

#include <QSet>

namespace
{
// A check number: the digits of the text as one number; empty when they
// do not fit 32 bits.
QString CheckNumberText(const QString &FOP)
{
    try {
        return QString::number(Misc::StrToInt32(FOP));
    } catch (const Exception &) {
        return QString();
    }
}

QString ProfileTypeCode(InfoTypes Type)
{
    switch (Type) {
    case Ind:
        return QStringLiteral("I");
    case Com:
        return QStringLiteral("C");
    case Vndr:
        return QStringLiteral("V");
    default:
        return QString();
    }
}
} // namespace

TInterfacePayments::TInterfacePayments(TDMLocalInterface &Owner) : m_owner(Owner) {}

TransHdrRec &TInterfacePayments::Hdr()
{
    return m_owner.TransHdr;
}

// Maps the enum to the numbers InsertPay is given. These are not the codes in ClientPayMethod,
// which are the enum value plus one. A value outside the enum gets 2, the same as Check.
int TInterfacePayments::PayMethodNumber(PayMethods Method)
{
    switch (Method) {
    case Cash:
        return 1;
    case Check:
        return 2;
    case CreditCd:
        return 3;
    case AgencyCC:
        return 5;
    case EFT:
        return 6;
    case Other:
        return 4;
    case ACH:
        return 7;
    }
    return 2;
}

bool TInterfacePayments::IsCashLike(const QString &FOP)
{
    const PayMethods m = TDMLocalInterface::GetFOPValue(FOP);
    return m == Cash || m == Check || m == EFT;
}

// An account number of zero or less counts as not set. If the fallback is not set either,
// InsertInterfacePayment refuses the payment.
qint32 TInterfacePayments::Account(qint32 Preferred, qint32 Fallback)
{
    return Preferred > 0 ? Preferred : Fallback;
}

// GST and QST count as part of the commission only for country versions 2 to 8; elsewhere the
// plain commission is returned.
qint64 TInterfacePayments::CommissionWithTaxes(const TransDtlRec &Dtl) const
{
    const int version = TSessionValues::Current().CountryVersionNo;
    if (version >= 2 && version <= 8)
        return Dtl.DCmAmt + Dtl.DGSTAmt + Dtl.DQSTAmt;
    return Dtl.DCmAmt;
}

// Starts a payment from the header and defaults. Code 0 means the method is worked out from the
// FOP text; any other code is the enum value plus one. Amount starts at the part payment, which is
// 0 when bookings are paid one by one, so AddBookingPayDtl can add fares to it.
void TInterfacePayments::FillInterfacePayment(const QString &FOP, int Code, TInterfacePayRec &Pay)
{
    const DefaultsRec &defaults = m_owner.GetDefaults();
    const TransHdrRec &hdr = Hdr();
    Pay = TInterfacePayRec();
    Pay.PaymentNo = 1;
    Pay.PayDate = hdr.TIsuDt;
    Pay.Amount = hdr.TPartPayAmt;
    Pay.AppliedAmount = hdr.TPartPayAmt;
    Pay.BankNo = Account(defaults.BranchBankAcct, defaults.RecBankAcct);
    if (Code != 0) {
        Pay.CCCkNo = Misc::TrimBlanks(FOP);
        Pay.PayMethod = PayMethods(Code - 1);
        if (Pay.PayMethod == AgencyCC)
            Pay.BankNo = Account(defaults.BranchCCMerchBankAcct, defaults.CCMerchBankAcct);
    } else {
        Pay.PayMethod = TDMLocalInterface::GetFOPValue(FOP);
    }
    // The method decides what CCCkNo holds: a check number that fits 32 bits, or else the first 30
    // characters of the trimmed text.
    if (Pay.PayMethod == Check) {
        Pay.CCCkNo = CheckNumberText(FOP);
    } else {
        // A card's part payment is taken by the agency's merchant account.
        if (Pay.PayMethod == CreditCd && hdr.TPartPayAmt != 0)
            Pay.PayMethod = AgencyCC;
        Pay.CCCkNo = Misc::TrimBlanks(FOP).left(30);
    }
    Pay.ProfileType = hdr.TCliTp;
    Pay.ProfileNo = hdr.TCliNm;
    // The number the invoice was written with, also when it was drawn.
    const qint64 number = hdr.TInvNm != -1 ? hdr.TInvNm : m_owner.InvoiceNumber();
    Pay.Remarks = QStringLiteral("Pymt For Inv #%1").arg(number);
}

// Position counts from one. The fare is added to the payment and the booking is marked closed in
// memory, which happens even on a pass that inserts nothing.
void TInterfacePayments::AddBookingPayDtl(int Position, TInterfacePayRec &Pay, TPayDtlRecList &Dtls)
{
    // By its place in the list, which the booking's own number may not match.
    TransDtlRec &Dtl = m_owner.Bookings()[Position - 1].TransDtl;
    Dtls.append(TPayDtlRec{Hdr().TRecNm, Position, Dtl.DTFare});
    Pay.Amount += Dtl.DTFare;
    Dtl.DCliPay = Closed;
    Dtl.DCliPayCC = Pay.PayMethod == CreditCd;
    // The vendor took the card and keeps nothing back: nothing left to settle.
    if (Dtl.DCliPayCC && Dtl.DHowPy == Supplier && CommissionWithTaxes(Dtl) == 0)
        Dtl.DVenPay = Closed;
}

// Stores the payment and writes the new number back to Pay, where the detail rows pick it up. An
// amount below zero goes in as type 2, and zero or more as type 1.
void TInterfacePayments::InsertInterfacePayment(InfoTypes ProfileType, TInterfacePayRec &Pay, const QString &SubmitTo)
{
    if (Pay.BankNo <= 0)
        throw Exception(QStringLiteral("No Default Bank Account Specified"));
    const int payType = Pay.Amount < 0 ? 2 : 1;
    // Individual and company profiles have no submit code; only other profile types pass theirs
    // on.
    const QString submitTo = Pay.ProfileType == Ind || Pay.ProfileType == Com ? QString() : SubmitTo;
    const TransHdrRec &hdr = Hdr();
    Pay.PaymentNo = m_owner.DMInvoice().InsertPay(
        payType, Pay.Amount, Pay.BankNo, WordToDateTime(Pay.PayDate, 0), PayMethodNumber(Pay.PayMethod),
        Pay.ProfileNo, Pay.Remarks.left(100), Pay.CCCkNo, submitTo, ProfileTypeCode(ProfileType), hdr.TGroup,
        hdr.TBranch);
}

void TInterfacePayments::InsertInterfacePayDtl(InfoTypes ProfileType, qint64 PaymentNo, const TPayDtlRec &Dtl)
{
    const QString code = ProfileTypeCode(ProfileType);
    if (code.isEmpty())
        throw Exception(QStringLiteral("Invalid Profile Type: %1").arg(int(ProfileType)));
    m_owner.DMInvoice().InsertPayDtl(PaymentNo, Dtl.TRecNm, Dtl.TDtlNm, Dtl.Amount, code);
}

// Resolves list positions to booking numbers at the moment of inserting. Position 2 becomes the
// DBookingNo of the second booking, and a position outside the list raises an error.
void TInterfacePayments::InsertPayDtls(const TInterfacePayRec &Pay, TPayDtlRecList &Dtls)
{
    TBookingRecList &bookings = m_owner.Bookings();
    for (TPayDtlRec &dtl : Dtls) {
        dtl.TRecNm = Hdr().TRecNm;
        // A value of -1 stands for no particular booking and is passed on unchanged, as for a part
        // payment of the whole invoice.
        if (dtl.TDtlNm != -1) {
            if (dtl.TDtlNm < 1 || dtl.TDtlNm > bookings.size())
                throw Exception(QStringLiteral("Payment Applied To Unknown Booking %1").arg(dtl.TDtlNm));
            dtl.TDtlNm = bookings[dtl.TDtlNm - 1].TransDtl.DBookingNo;
        }
        InsertInterfacePayDtl(Hdr().TCliTp, Pay.PaymentNo, dtl);
    }
}

// Settles the record's client payments and the header's pay status. With DoInsert false it changes
// only the records in memory; run again with true, it reaches the same choices and writes the
// rows.
void TInterfacePayments::ApplyInterfacePayments(bool DoInsert)
{
    TransHdrRec &hdr = Hdr();
    const DefaultsRec &defaults = m_owner.GetDefaults();
    TBookingRecList &bookings = m_owner.Bookings();

    bool payable = false;
    // Stays true only without a part payment and with a zero fare on every ARC and supplier
    // booking. The invoice's payment is then allowed even where cash is switched off.
    bool noFare = hdr.TPartPayAmt == 0;
    for (const TBookingRec &b : bookings)
        if (b.TransDtl.DHowPy == ARC || b.TransDtl.DHowPy == Supplier) {
            payable = true;
            if (b.TransDtl.DTFare != 0)
                noFare = false;
        }
    if (!payable) {
        hdr.TPayStat = n_a;
        return;
    }

    const bool invoiceCash = IsCashLike(hdr.TInvoiceFOP);
    if (hdr.TPartPayAmt != 0) {
        // A part payment closes no booking, so the pass without inserting has nothing to prepare
        // here and leaves before the pay status is touched.
        if (hdr.TInvoiceFOP.isEmpty() || !DoInsert || (!defaults.AllowIfCash && invoiceCash))
            return;
        TInterfacePayRec pay;
        FillInterfacePayment(hdr.TInvoiceFOP, 0, pay);
        TPayDtlRecList dtls{TPayDtlRec{hdr.TRecNm, -1, hdr.TPartPayAmt}};
        InsertInterfacePayment(hdr.TCliTp, pay, QString());
        InsertPayDtls(pay, dtls);
    } else {
        // Bookings the invoice's cash-like payment covers are not paid again
        // from their own form of payment.
        QSet<int> paidByInvoice;
        if (!invoiceCash || defaults.AllowIfCash || noFare) {
            TInterfacePayRec pay;
            FillInterfacePayment(hdr.TInvoiceFOP, 0, pay);
            TPayDtlRecList dtls;
            for (int i = 0; i < bookings.size(); ++i) {
                TransDtlRec &d = bookings[i].TransDtl;
                // A booking with a form of payment of its own is left to the loop below, unless it
                // equals the invoice's and no method code is set.
                if (!d.ClientFOP.isEmpty() && (d.ClientFOP != hdr.TInvoiceFOP || d.ClientPayMethod != 0))
                    continue;
                if (d.DHowPy == Referral)
                    continue;
                if (d.DHowPy == Supplier &&
                    (!defaults.AllowIFSuppPymt || (d.DTFare < 0 && !defaults.DefaultInvoiceFOPOnNegBooking)))
                    continue;
                if (d.DBookingNo == 0)
                    continue;
                if (invoiceCash) {
                    AddBookingPayDtl(i + 1, pay, dtls);
                    // An empty form of payment lets the next pass accept this booking again under
                    // the invoice's payment, so both passes cover the same bookings.
                    d.ClientFOP.clear();
                    paidByInvoice.insert(i);
                } else {
                    // A card pays each booking by itself below.
                    d.ClientFOP = hdr.TInvoiceFOP;
                }
            }
            if (!dtls.isEmpty()) {
                pay.AppliedAmount = pay.Amount;
                if (DoInsert) {
                    InsertInterfacePayment(hdr.TCliTp, pay, QString());
                    InsertPayDtls(pay, dtls);
                }
            }
        }

        for (int i = 0; i < bookings.size(); ++i) {
            TransDtlRec &d = bookings[i].TransDtl;
            if (d.DHowPy != ARC && !(d.DHowPy == Supplier && defaults.AllowIFSuppPymt))
                continue;
            if (d.DBookingNo == 0 || paidByInvoice.contains(i))
                continue;
            const int m = d.ClientPayMethod;
            const QString &f = d.ClientFOP;
            // Method codes are the enum value plus one, which leaves 0 free for "not given"; only
            // then does the text alone decide.
            const bool card = m == CreditCd + 1 || m == AgencyCC + 1;
            const bool other = m == 0 && !f.isEmpty() && f != QLatin1String("AR") && !IsCashLike(f);
            // Cash-like payments need the default that allows them, except on a zero fare.
            const bool cash = (m == Cash + 1 || m == Check + 1 || m == EFT + 1 || m == ACH + 1 || IsCashLike(f)) &&
                              (defaults.AllowIfCash || d.DTFare == 0);
            if (!card && !other && !cash)
                continue;
            TInterfacePayRec pay;
            FillInterfacePayment(f, m, pay);
            TPayDtlRecList dtls;
            AddBookingPayDtl(i + 1, pay, dtls);
            pay.AppliedAmount = pay.Amount;
            // The booking's own bank account overrides the one from the defaults, so this must
            // follow FillInterfacePayment.
            if (d.ClientBankAcct > 0)
                pay.BankNo = d.ClientBankAcct;
            if (DoInsert) {
                InsertInterfacePayment(hdr.TCliTp, pay, QString());
                InsertPayDtls(pay, dtls);
            }
        }
    }

    hdr.TPayStat = hdr.TPartPayAmt != 0 ? Open : n_a;
    // One open booking makes the invoice open and ends the search. A closed booking only replaces
    // n_a, so it cannot undo the Open of a part payment.
    for (const TBookingRec &b : bookings) {
        if (b.TransDtl.DCliPay == Open) {
            hdr.TPayStat = Open;
            break;
        }
        if (b.TransDtl.DCliPay == Closed && hdr.TPayStat == n_a)
            hdr.TPayStat = Closed;
    }
}

// A positive result is money from the vendor, a negative one money to the vendor. With fare 500,
// commission and taxes 50 and no ARC fare, the result is 50 - 500 = -450. With an ARC fare of 480
// it is (50 + 480 - 500) - 480, again -450, but 30 when the vendor collected the fare.
qint64 TInterfacePayments::VendorPaymentAmount(const TransDtlRec &Dtl)
{
    const qint64 commission = Dtl.DCmAmt + Dtl.DGSTAmt + Dtl.DQSTAmt;
    qint64 vendor = commission;
    qint64 base = Dtl.DTFare;
    if (Dtl.DARCFare != 0) {
        vendor = commission + Dtl.DARCFare - Dtl.DTFare;
        base = Dtl.DARCFare;
    }
    // The vendor collected the fare by card: only the commission moves.
    const bool vendorCollected =
        (Dtl.DHowPy == ARC || Dtl.DHowPy == Supplier) && Dtl.DCliPay == Closed && Dtl.DCliPayCC;
    if (Dtl.DHowPy == Referral || vendorCollected)
        return vendor;
    return vendor - base;
}

// Writes one payment with one detail for each booking that has a vendor form of payment and an
// amount other than zero. The detail takes DBookingNo directly, so the bookings must have their
// numbers by now.
void TInterfacePayments::InsertVendorPayments()
{
    const DefaultsRec &defaults = m_owner.GetDefaults();
    TransHdrRec &hdr = Hdr();
    for (TBookingRec &b : m_owner.Bookings()) {
        TransDtlRec &d = b.TransDtl;
        if (d.VendorFOP.isEmpty())
            continue;
        const qint64 amount = VendorPaymentAmount(d);
        if (amount == 0)
            continue;
        TInterfacePayRec pay;
        pay.Amount = amount;
        pay.AppliedAmount = amount;
        // The branch account wins when set; otherwise money going out uses the disbursement
        // account and money coming in the receipts account.
        pay.BankNo = Account(defaults.BranchBankAcct, amount < 0 ? defaults.DisbBankAcct : defaults.RecBankAcct);
        pay.PayDate = hdr.TIsuDt;
        if (d.VendorFOP.startsWith(QLatin1String("CHECK")) || d.VendorFOP.startsWith(QLatin1String("CK"))) {
            pay.PayMethod = Check;
            pay.CCCkNo = CheckNumberText(d.VendorFOP);
        } else {
            pay.PayMethod = Cash;
        }
        pay.ProfileType = Vndr;
        pay.ProfileNo = d.DVAcNm;
        InsertInterfacePayment(Vndr, pay, d.DHowPy == Supplier ? QStringLiteral("S") : QStringLiteral("C"));
        InsertInterfacePayDtl(Vndr, pay.PaymentNo, TPayDtlRec{hdr.TRecNm, d.DBookingNo, amount});
    }
}
