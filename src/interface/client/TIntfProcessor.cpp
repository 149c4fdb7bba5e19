/*
 * Turns the tab-separated text of an import record into the converter's header and bookings, then
 * has the converter generate, append, update or void, or shows a refund. ProcessRecord leads the
 * way: state is reset, lines are read and checked, booking amounts are completed, and the record
 * is dispatched. Failed checks go through PromptMsg, which logs and then asks or skips; the skip
 * and cancel flags it sets make later checks return at once. The incomplete flag blocks dispatch,
 * and the last ignore message holds the reason for the caller. StartRun has to come before the
 * first record of a pass.
 */
#include "interface/client/TIntfProcessor.h"

#include "foundation/text/Misc.h"
#include "foundation/text/MiscDates.h"
#include "foundation/text/MiscNumbers.h"
#include "foundation/translation/TranslationManager.h"
#include "framework/client/SessionRoutines.h"
#include "framework/client/TGlobalDefaults.h"
#include "framework/client/TGlobalLookupLists.h"
#include "framework/client/TSessionValues.h"
#include "interface/client/TIntfConverterCalls.h"
#include "interface/client/TDMLocalInterface.h"
#include "interface/client/TIntfPrompter.h"
#include "invoices/client/TInvoiceHeaderCheck.h"
#include "platform/Exception.h"

#include <QRegularExpression>

#include <cmath>

namespace
{
// A named message of the translation tables, %STRARC% and the like resolved.
QString Text(const char *Name, const char *Default)
{
    return Translate::TranslationManager().LookupString(QLatin1String(Name), QString::fromLatin1(Default));
}

qint32 Whole(const QString &S) { return Misc::StrToInt32(S); }
qint64 Amount(const QString &S) { return Misc::StrToInt64Checked(S); }
// Dates are 16-bit day numbers; CheckIssueDate treats 0 as no valid date.
quint16 Date(const QString &S) { return quint16(Misc::MMDDYYToDayNo(S)); }

// Rates are in hundredths of a percent: 1050 (10.5%) of 20000 is 0.105 * 20000 = 2100. Rounding
// comes before the truncation so that a product falling a hair short of a whole number does not
// lose one.
qint64 Percent(qint64 Rate, qint64 Amount)
{
    return qint64(std::trunc(Misc::RoundHalfAway(double(Rate) / 10000.0 * double(Amount))));
}

// Country versions 2 to 8 carry GST amounts; CompleteBooking splits them further, with 4 and 6 to
// 8 on one rule and 2, 3 and 5 on another.
bool GSTCountry()
{
    const int v = TSessionValues::Current().CountryVersionNo;
    return v >= 2 && v <= 8;
}

// The number of the first entry of a home or host code list whose code is Code; -1 for none.
qint64 FindCode(const QStringList &List, const QString &Code)
{
    for (const QString &entry : List) {
        const QStringList f = entry.split(QLatin1Char('\t'));
        // An entry is the number, a tab and the code. Entries without a tab are passed over, and
        // the code has to match exactly, including its case.
        if (f.size() > 1 && f.at(1) == Code)
            return Amount(f.at(0));
    }
    return -1;
}

// A ticket number field as a number; one longer than the ten digits a
// booking holds gives 0, so that it is asked for or refused, never cut.
qint64 TicketField(const QString &S)
{
    return S.trimmed().size() > 10 ? 0 : Amount(S.trimmed());
}

// Brings back the leading zeros a number loses: 1234567 gives "0001234567". The duplicate
// messages, the void and the refund lookup use this form.
QString TicketDigits(qint64 TicketNo)
{
    return Misc::ZeroPad(QString::number(TicketNo), 10).right(10);
}

// Pads or cuts to exactly three characters, "AA" to "AA " and "ABCD" to "ABC", so that the carrier
// string can be read in steps of three.
QString Padded3(const QString &S)
{
    return S.leftJustified(3, QLatin1Char(' '), true);
}
} // namespace

TIntfProcessor::TIntfProcessor(TIntfConverterCalls &Converter, TIntfPrompter &Prompter)
    : fConverter(Converter), fPrompter(Prompter), fMatches(Converter)
{
}

TransHdrRec &TIntfProcessor::Hdr()
{
    return fConverter.Header();
}

TBookingRecList &TIntfProcessor::Bookings()
{
    return fConverter.Bookings();
}

// Field numbers count from 1, the line's type letter being part of field 1. A number past the end
// gives an empty string, so a short line reads as if its last fields were blank.
QString TIntfProcessor::Field(const TLineFields &F, int Index) const
{
    return Index >= 1 && Index <= F.size() ? F.at(Index - 1).toString() : QString();
}

// Takes the field number of the P line, whose stored list starts at field 2: ClientAddr(3) is
// entry 1. Without a P line each number gives an empty string.
QString TIntfProcessor::ClientAddr(int FieldNo) const
{
    const int i = FieldNo - 2;
    return i >= 0 && i < fClientAddr.size() ? fClientAddr.at(i) : QString();
}

// The same numbering for the V line, which stores fields 2 to 17.
QString TIntfProcessor::VendorAddr(int FieldNo) const
{
    const int i = FieldNo - 2;
    return i >= 0 && i < fVendorAddr.size() ? fVendorAddr.at(i) : QString();
}

// ---------------------------------------------------------------- run and record

void TIntfProcessor::StartRun()
{
    // Cancel and no-prompt last for a whole pass. LoadRecord leaves them alone, so a cancel or an
    // "ignore all" answered on one record still holds for the next, until a new pass resets them
    // here.
    fCancel = false;
    fNoPrompt = fPrompter.Automatic();
    fMatches.Clear();
    fConverter.KeepAnswersForPass();
}

void TIntfProcessor::LoadRecord(const QString &Text, qint32 CRS, qint64 RecNo, bool HasSource, qint64 Source_RecNo)
{
    fText = Text;
    fCRS = CRS;
    fRecNo = RecNo;
    fHasSource = HasSource;
    fSourceRecNo = Source_RecNo;
    // Each record carries its own message; an earlier record's must not
    // become this one's error.
    fLastIgnoreMsg.clear();
    fError = false;
    fSkip = false;
    // Starts as incomplete; the header line clears it. Text without a header line is therefore
    // refused at dispatch instead of becoming an invoice.
    fIncomplete = true;
    fVoidRequest = fETicketRefund = fItinUpdate = fAppend = false;
    fVendorMissing = false;
    fSkipBooking = false;
    fLastArriveCity.clear();
    fVendorAddr.clear();
    // Lines before this record's header must not land on the last record's bookings.
    Bookings().clear();
}

bool TIntfProcessor::ProcessRecord(const QString &Text, qint32 CRS, qint64 RecNo, bool HasSource,
                                   qint64 Source_RecNo)
{
    LoadRecord(Text, CRS, RecNo, HasSource, Source_RecNo);
    ParseRecord();
    // Returns true when the caller may remove the record. Reading errors, a skip or a cancel
    // prevent dispatch altogether and leave the record pending.
    if (!fError && !fCancel && !fSkip) {
        DispatchRecord();
        // An itinerary update counts as done even when it set the error flag, for instance because
        // its locator was not found; the other kinds of record stay pending on an error.
        if ((!fError || fItinUpdate) && !fSkip)
            return true;
    }
    // The general text is a last resort: a reason already stored by a check is more precise, and a
    // cancel is not the record's fault.
    if (fLastIgnoreMsg.isEmpty() && fIncomplete && !fCancel)
        fLastIgnoreMsg = QStringLiteral("Incomplete Interface Record");
    return false;
}

// ---------------------------------------------------------------- messages

void TIntfProcessor::LogMsg(const QString &Msg, qint32 MsgType, qint32 MsgCategory)
{
    // The line goes to three places: the list that becomes the processing log of the pass, the
    // prompter's display, and a message row tied to the current record number.
    fLogLines << Msg;
    fPrompter.ShowLogLine(Msg);
    fConverter.Log_Interface_Msg(Msg, 1, MsgType, MsgCategory, fRecNo);
    fPrompter.ProcessEvents();
}

// Logs the message, then decides what happens to the record. True comes back solely for "modify",
// which tells the caller to open its selection. Ask set with prompts off, or with Force, skips the
// record unasked. SetLast counts when neither asking branch was taken: it stores the reason
// without skipping.
bool TIntfProcessor::PromptMsg(const QString &Msg, bool Ask, bool Force, bool SetLast, qint32 MsgType,
                               qint32 MsgCategory)
{
    LogMsg(Msg, MsgType, MsgCategory);
    bool result = false;
    if (Ask && (fNoPrompt || Force)) {
        fLastIgnoreMsg = Msg;
        fSkip = true;
    } else if (Ask && !fCancel && !fSkip) {
        switch (fPrompter.ErrPrompt(Msg, fHasSource)) {
        case TIntfPrompter::epModify:
            result = true;
            break;
        case TIntfPrompter::epIgnore:
            fSkip = true;
            break;
        // Skips this record and also turns prompting off, so later questions of the pass skip
        // their records without being shown.
        case TIntfPrompter::epIgnoreAll:
            fNoPrompt = true;
            fSkip = true;
            break;
        // An answer other than the three above ends the pass, since the cancel flag outlives the
        // record.
        default:
            fCancel = true;
            break;
        }
        if (fSkip || fCancel)
            fLastIgnoreMsg = Msg;
    } else if (SetLast) {
        fLastIgnoreMsg = Msg;
    }
    fPrompter.ProcessEvents();
    return result;
}

// ---------------------------------------------------------------- reading

quint16 TIntfProcessor::ReadTime(const QString &Field)
{
    qint32 t = Whole(Field);
    // Works on hours and minutes as one number: 130 with P becomes 1330, 1230 with P stays 1230,
    // and 1215 with A becomes 15. The bound keeps the result within 16 bits.
    if (Field.endsWith(QLatin1Char('P')) && t < 1200)
        t += 1200;
    else if (Field.endsWith(QLatin1Char('A')) && t >= 1200)
        t -= 1200;
    return quint16(qBound(0, t, 65535));
}

QString TIntfProcessor::ExpandRemarks(const QString &Text)
{
    // Character 3 marks a line break. Leading marks are all dropped but just one at the end, and
    // those between become CR LF: mark, "A", mark, "B", mark gives "A" and "B" on two lines.
    QString s = Text;
    int start = 0;
    while (start < s.size() && s.at(start) == QChar(3))
        ++start;
    s = s.mid(start);
    if (s.endsWith(QChar(3)))
        s.chop(1);
    s.replace(QChar(3), QStringLiteral("\r\n"));
    return s;
}

bool TIntfProcessor::IsKnownBank(qint32 BankNo)
{
    for (const QString &entry : TGlobalLookupLists::Instance().BankList) {
        const QString no = entry.section(QLatin1Char('\t'), 0, 0);
        bool ok = false;
        // A text that is no number converts to 0, so ok is needed to keep such an entry from
        // passing for bank 0.
        if (no.trimmed().toLongLong(&ok) == BankNo && ok)
            return true;
    }
    return false;
}

// Reads the text line by line, the first character choosing the reader; unknown characters are
// ignored. Order carries meaning: P and V lines must stand before the header or booking they
// describe, and S, A, T and U lines belong to the last booking added. A skip or cancel ends the
// loop after the current line.
void TIntfProcessor::ParseRecord()
{
    fIncomplete = true;
    fSkip = false;
    // Lines are read from a position: cutting the rest of the text off after
    // each line copied it once per line.
    // Fields are views into a copy of the text that the loop keeps alive,
    // in one list kept from line to line; only the fields read become strings.
    const QString text = fText;
    const qsizetype size = text.size();
    qsizetype pos = 0;
    TLineFields f;
    while (pos < size && !fCancel && !fSkip) {
        const qsizetype start = pos;
        const qsizetype end = text.indexOf(QLatin1String("\r\n"), start);
        // Without a closing CR LF the last line runs to the end of the text and reading stops
        // after it.
        pos = end < 0 ? size : end + 2;
        // Blank lines are dropped here, so the switch below finds at least one character to look
        // at.
        if ((end < 0 ? size : end) == start)
            continue;
        const QStringView line = QStringView(text).mid(start, (end < 0 ? size : end) - start);
        f.resize(0);
        qsizetype from = 0;
        for (qsizetype i = 0; i < line.size(); ++i)
            if (line[i] == u'\t') {
                f.append(line.mid(from, i - from));
                from = i + 1;
            }
        // What follows the last tab is a field too, even when empty: a line with three tabs has
        // four fields.
        f.append(line.mid(from));
        switch (line.at(0).unicode()) {
        case '0':
            fVoidRequest = fETicketRefund = fItinUpdate = fAppend = false;
            // Cleared before the header is read, because a failed check inside ReadHeaderLine sets
            // it again; clearing it afterwards would hide the failure.
            fIncomplete = false;
            fSkip = false;
            fSkipBooking = false;
            if (!fCancel)
                ReadHeaderLine(f);
            // Emptied after the header has been read, not before: MatchClient takes the address
            // and e-mail from the P line that came ahead of it. The next header then cannot pick
            // up this client's address.
            fClientAddr.clear();
            Bookings().clear();
            break;
        case '1':
            fSkipBooking = false;
            ReadBookingLine(f);
            // Also emptied after use: MatchVendor has just read the V line preceding this booking.
            fVendorAddr.clear();
            fLastArriveCity.clear();
            break;
        case 'S':
            // An ignored booking was not added to the list, so its detail lines would otherwise
            // land on the booking before it.
            if (!fSkipBooking)
                ReadSegmentLine(f);
            break;
        case 'A':
            if (!fSkipBooking)
                ReadAgentLine(f);
            break;
        case 'T':
            if (!fSkipBooking)
                ReadTaxDetailLine(f);
            break;
        case 'U':
            if (!fSkipBooking)
                ReadUDIDLine(f);
            break;
        case 'P':
            fClientAddr.clear();
            for (int i = 2; i <= 16; ++i) {
                // Names and address lines are put in mixed case, while fields 6 to 11 stay as
                // sent: state, zip, phone, fax, e-mail and agent ID. Fields 12 to 16 hold the
                // second address.
                const bool mixed = (i >= 2 && i <= 5) || i >= 12;
                fClientAddr << (mixed ? Misc::MixedCase(Field(f, i)) : Field(f, i));
            }
            break;
        case 'V':
            fVendorAddr.clear();
            for (int i = 2; i <= 17; ++i)
                fVendorAddr << (i <= 5 ? Misc::MixedCase(Field(f, i)) : Field(f, i));
            break;
        default:
            break;
        }
    }
    // What a skip or cancel left unread stays, as before.
    fText = pos < size ? text.mid(pos) : QString();
    // A void needs just the ticket or confirmation number of its booking, so no amounts are worked
    // out for it.
    if (!fVoidRequest)
        CompleteBookings();
}

void TIntfProcessor::ReadHeaderLine(const TLineFields &F)
{
    TransHdrRec &h = Hdr();
    // Starts from an empty record so that no field of an earlier header survives.
    h = TransHdrRec();
    h.TRecNm = 0;
    h.TBranch = -1;
    // Type 1 is a return, 2 an exchange sale, 3 an exchange return; another value is a plain sale.
    const qint32 type = Whole(Field(F, 12));
    h.TType = type == 1 || type == 3 ? Return_Tran : Sales_Tran;
    h.TIsExchange = type == 2 || type == 3;
    h.TPayStat = Open;

    // 64-bit: a prefixed number may pass 2147483647.
    h.TInvNm = Amount(Field(F, 2));
    const int prefix = TGlobalDefaults::Instance().WSInvoiceNumberPrepend;
    if (prefix > 0 && (fCRS == 6 || fCRS == 7)) {
        LogMsg(QStringLiteral("Prepending Worldspan Invoice %1 with %2").arg(h.TInvNm).arg(prefix), mtNote,
               mcInvoice);
        // The prefix is joined as digits, not added: prefix 12 and invoice 34567 give 1234567.
        h.TInvNm = Amount(QString::number(prefix) + QString::number(h.TInvNm));
    }
    h.TIsuDt = Date(Field(F, 4));
    h.TPNRId = Field(F, 8).left(10);
    h.TInvoiceFOP = Field(F, 7);
    h.TGroup = Field(F, 3).left(128);
    h.TRemark = Field(F, 13);

    const QString code = Field(F, 15);
    if (code == QLatin1String("V"))
        LogMsg(QStringLiteral("Processing Void Request"), mtNote, mcVoid);
    else if (code == QLatin1String("U"))
        LogMsg(QStringLiteral("Processing Itin Update: ") + h.TPNRId, mtNote, mcInvoice);
    else if (code == QLatin1String("E"))
        LogMsg(QStringLiteral("Processing E-Ticket Refund: ") + h.TPNRId, mtNote, mcInvoice);
    else
        LogMsg(QStringLiteral("Processing Invoice: %1 %2 %3").arg(h.TInvNm).arg(h.TPNRId, Field(F, 14)), mtNote,
               mcInvoice);

    const QString clientName = Field(F, 5).trimmed();
    QString clientId = Misc::TrimBlanks(Field(F, 6)).left(10);
    QString branchId;
    h.TCliNm = 0;
    h.TCliTp = Ind;
    if (fConverter.GetDefaults().AllowBranchId) {
        // The cut to ten characters came first, so "ABC1234567" splits into branch ID "ABC" and
        // client ID "1234567", and a client ID has at most seven characters here. The header's
        // branch number stays -1 for CheckBranch to find.
        branchId = clientId.left(3);
        clientId = clientId.mid(3);
    } else {
        const QString branch = Field(F, 11);
        const qint32 no = Whole(branch);
        // An empty field means no branch, -1. Numbers above 1000 all become 1001, so 1500 is
        // looked up as 1001.
        h.TBranch = branch.isEmpty() ? -1 : no > 1000 ? 1001 : no;
    }
    h.TARCNo = Whole(Field(F, 9));

    if (code == QLatin1String("V")) {
        fVoidRequest = true;
    } else if (code == QLatin1String("E")) {
        fETicketRefund = true;
    } else if (code == QLatin1String("U")) {
        fItinUpdate = true;
    } else {
        // Voids, refunds and itinerary updates skip these four checks. Their order matters: the
        // branch is settled first because the duplicate check on the invoice number takes the
        // branch as well.
        CheckBranch(branchId);
        CheckInvoiceNumber();
        MatchClient(clientName, clientId);
        CheckIssueDate();
    }

    h.TCreateDt = Date(Field(F, 16));
    h.TReceivedBy = Field(F, 17).left(80);
    h.HomeLinkNo = -1;
    const QString home = Field(F, 18).trimmed();
    if (!home.isEmpty()) {
        // An unknown home code is logged as an error but does not stop the record; the link stays
        // -1.
        h.HomeLinkNo = FindCode(TGlobalLookupLists::Instance().HomeCodeList, home);
        if (h.HomeLinkNo == -1)
            LogMsg(QStringLiteral("Home Code Not Found: ") + home, mtError, mcInvoice);
    }
    h.TPartPayAmt = Amount(Field(F, 19));
    h.TMarketId = Field(F, 20).left(10);
}

// Builds the booking in a local record and adds it to the list at the end. The early returns set
// the skip flag and so leave no trace of the booking, which also keeps the numbering from 1 free
// of gaps.
void TIntfProcessor::ReadBookingLine(const TLineFields &F)
{
    const TGlobalDefaults &g = TGlobalDefaults::Instance();
    TransHdrRec &h = Hdr();
    TBookingRec booking;
    TransDtlRec &d = booking.TransDtl;
    d.DDtlNm = quint8(Bookings().size() + 1);
    const qint32 howPaid = Whole(Field(F, 2));
    d.DHowPy = howPaid == 1 ? Supplier : howPaid == 2 ? Referral : ARC;
    const qint32 category = Whole(Field(F, 44));
    d.DTvlCategory = category >= TC_Air && category <= TC_Other ? TrvlCategories(category) : TC_Other;
    // Sets the travel type and may replace the category, which is passed by reference; the tests
    // below therefore use the category as it stands after this call.
    fConverter.FindTrvlType(Field(F, 3), d.DTrTyp, d.DTvlCategory);

    if (h.TIsExchange && d.DHowPy == Referral && !g.AllowIFQuorvelExch) {
        LogMsg(QStringLiteral("Quorvel Items Ignored On Exchange Invoice"), mtWarning, mcBooking);
        fSkipBooking = true;
        return;
    }
    if ((d.DTvlCategory == TC_Hotel || d.DTvlCategory == TC_Car) && d.DHowPy == Referral &&
        !g.AllowIFQuorvelCarHotel) {
        LogMsg(QStringLiteral("Hotel/Car Quorvel Items Ignored"), mtWarning, mcBooking);
        fSkipBooking = true;
        return;
    }

    d.DPasNm = Misc::MixedCase(Field(F, 4));
    d.DPath = Field(F, 6).left(87);
    d.DStrtD = Date(Field(F, 7));
    d.DEndD = Date(Field(F, 8));
    d.DDepartment = Field(F, 5).left(40);
    d.DTFare = Amount(Field(F, 9));
    d.DBFare = Amount(Field(F, 10));
    for (int i = 0; i < 4; ++i) {
        d.DTaxAmt[i] = Amount(Field(F, 11 + i));
        d.DTaxPct[i] = 0;
    }
    d.ClientGSTAmt = Amount(Field(F, 55));

    const QString currency = Field(F, 48);
    if (!currency.isEmpty() && currency != g.DefaultCurrencyCode) {
        d.CurrCode = currency.left(3);
        d.ConvTotalFare = Amount(Field(F, 49));
        // The foreign total is converted when no own fare was sent or the two are equal, that is,
        // when the fare still looks unconverted. A different own fare is kept.
        if (d.ConvTotalFare != 0 && (d.DTFare == 0 || d.DTFare == d.ConvTotalFare)) {
            d.ConvRate = fConverter.GetConversionRate(currency, g.DefaultCurrencyCode);
            // Rates are scaled by 10000: a total of 20000 at 13500 gives 27000. A rate of 0 leaves
            // the fare as it was sent.
            if (d.ConvRate != 0)
                d.DTFare = qint64(std::trunc(double(d.ConvTotalFare) * d.ConvRate / 10000.0));
        }
    }

    const QString rateField = Field(F, 15), amountField = Field(F, 16);
    d.DCmPct = quint16(Whole(rateField));
    d.DCmAmt = Amount(amountField);
    d.DARCFare = Amount(Field(F, 19));
    d.DFullFare = Amount(Field(F, 17));
    d.DLowFare = Amount(Field(F, 18));
    d.DFFCode = Field(F, 20).left(6);
    d.DCliRem = ExpandRemarks(Field(F, 23));
    d.DVenRem = ExpandRemarks(Field(F, 24));
    d.DFinalPayAmt = Amount(Field(F, 37));
    d.DFinalPayCmAmt = Amount(Field(F, 38));
    d.DFinalPayDt = Date(Field(F, 39));

    d.ClientFOP = Field(F, 21);
    d.ClientPayMethod = quint8(Whole(Field(F, 41)));
    // The invoice's form of payment fills in when the booking names a pay method but no form of
    // payment. Referral bookings are left out, and of their own forms the next step keeps credit
    // cards alone.
    if (d.ClientPayMethod != 0 && d.ClientFOP.isEmpty() && d.DHowPy != Referral)
        d.ClientFOP = h.TInvoiceFOP;
    if (d.DHowPy == Referral && TDMLocalInterface::GetFOPValue(d.ClientFOP) != CreditCd)
        d.ClientFOP.clear();

    d.DNoInParty = quint8(Whole(Field(F, 34)));
    d.DNoOfRooms = quint8(Whole(Field(F, 35)));
    d.DDesc = Field(F, 36).left(10);
    d.DConfirmNo = Field(F, 31).left(25);
    d.DIntlInd = Misc::TrimBlanks(Field(F, 29)).left(1);
    d.VendorFOP = Field(F, 22);
    const qint32 ticketType = Whole(Field(F, 43));
    d.DTktInd = ticketType >= Tkt_Normal && ticketType <= Tkt_AdjTAAD ? TicketTypes(ticketType) : Tkt_Normal;
    d.DOrigTktNo = TicketField(Field(F, 30));
    if (d.DOrigTktNo == 0 && Field(F, 30).trimmed().size() > 10 && d.DHowPy != ARC)
        LogMsg(Text("InvalidOrigTktNoMsg", "Invalid Original Ticket Number: %1").arg(Field(F, 30).trimmed()),
               mtWarning, mcBooking);
    d.GSTInd = Field(F, 42);
    d.DGSTAmtStr = Field(F, 52);
    d.DGSTAmt = Amount(d.DGSTAmtStr);
    d.DQSTAmtStr = Field(F, 53);
    d.DQSTAmt = Amount(d.DQSTAmtStr);
    d.DGSTPctStr = Field(F, 57);
    d.DGSTPct = Whole(d.DGSTPctStr);
    d.DQSTPctStr = Field(F, 58);
    d.DQSTPct = Whole(d.DQSTPctStr);

    const QString vendorName = Misc::TrimBlanks(Field(F, 32));
    const QString vendorId = Misc::TrimBlanks(Field(F, 33)).left(10);
    // When fields 27 and 33 are equal the vendor ID is the airline number, so the vendor is
    // matched by airline. When they differ, it is matched by ID, and bookings other than ARC pass
    // chain, property and city codes as well.
    const bool byId = Field(F, 27) != Field(F, 33);
    qint32 vendorRate = -1;
    fVendorMissing = false;
    bool vendorTried = false;
    if (fVoidRequest) {
        if (d.DHowPy == ARC) {
            d.DTicNo = TicketField(Field(F, 25));
            if (Field(F, 25).trimmed().size() > 10) {
                // Voiding by a shortened number would void another ticket.
                PromptMsg(QStringLiteral("Unable To Void Ticket %1: A Ticket Number Has At Most 10 Digits.")
                              .arg(Field(F, 25).trimmed()),
                          false, false, true, mtError, mcVoid);
                fError = true;
            }
        }
    } else if (d.DHowPy == ARC) {
        // Itinerary updates and refunds are not matched to a vendor here. The variable vendorTried
        // stays false for them, which also keeps the default commission rate further down from
        // being applied.
        if (!fItinUpdate && !fETicketRefund) {
            QString airline = byId ? QString() : Field(F, 28).trimmed().left(5);
            if (!byId && airline.isEmpty())
                airline = QStringLiteral("999");
            MatchVendor(d, vendorName, vendorId, airline, TC_Air, QString(), QString(), QString(), vendorRate);
            vendorTried = true;
        }
        d.DAirline = Field(F, 27).left(3);
        d.DCarrier.clear();
        d.DTicNo = TicketField(Field(F, 25));
        d.DConjs = quint8(Whole(Field(F, 26)));
        // The number goes in by reference and comes back changed if the user picks another. False
        // means a duplicate that the settings say to drop, not an invalid number.
        if (!CheckTicketNumber(d.DTicNo, Field(F, 25), false)) {
            LogMsg(QStringLiteral("Duplicate Ticket Ignored: %1").arg(TicketDigits(d.DTicNo)), mtWarning,
                   mcBooking);
            fSkipBooking = true;
            return;
        }
        const qint32 type = Whole(Field(F, 43));
        // Ticket types 1 and 2 also need a valid original ticket; for those the number is read and
        // checked like the ticket itself.
        if (type == 1 || type == 2) {
            d.DOrigTktNo = TicketField(Field(F, 30));
            if (!CheckTicketNumber(d.DOrigTktNo, Field(F, 30), true)) {
                LogMsg(QStringLiteral("Duplicate Ticket Ignored: %1").arg(TicketDigits(d.DOrigTktNo)), mtWarning,
                       mcBooking);
                fSkipBooking = true;
                return;
            }
        }
    } else {
        const QString airline = byId ? QString() : Field(F, 28).trimmed().left(5);
        MatchVendor(d, vendorName, vendorId, airline, d.DTvlCategory, byId ? Field(F, 56) : QString(),
                    byId ? Field(F, 59) : QString(), byId ? Field(F, 60) : QString(), vendorRate);
        vendorTried = true;
        d.DPayDate = Date(Field(F, 40));
        const bool referralStay =
            d.DHowPy == Referral && (d.DTvlCategory == TC_Hotel || d.DTvlCategory == TC_Car);
        const bool supplierFee = d.DHowPy == Supplier && d.DTvlCategory == TC_ServFee;
        // Confirmation numbers are checked for hotel and car referrals and for supplier service
        // fees. Updates and appends are exempt, since their bookings may already be on the
        // existing invoice.
        if ((referralStay || supplierFee) && !fItinUpdate && !fAppend && !CheckConfirmationNumber(d)) {
            fSkipBooking = true;
            return;
        }
    }

    // Applies when both commission fields were left blank; a "0" that was sent counts as given. A
    // vendor rate of -1 means none and takes the default rate, while another negative rate becomes
    // 0.
    if (vendorTried && d.DVAcNm > 0 && rateField.isEmpty() && amountField.isEmpty())
        d.DCmPct = quint16(vendorRate == -1 ? fConverter.GetDefaults().CommPct : qMax(vendorRate, 0));

    d.ClientBankAcct = -1;
    const QString bank = Misc::TrimBlanks(Field(F, 50));
    if (!bank.isEmpty()) {
        const qint32 no = Whole(bank);
        if (IsKnownBank(no))
            d.ClientBankAcct = no;
        else
            LogMsg(QStringLiteral("Invalid Bank Specified: ") + bank, mtError, mcInvoice);
    }
    d.RecLoc = Field(F, 54).left(6);
    d.DCliPay = d.DHowPy == Referral ? n_a : Open;
    d.DVenPay = Open;
    d.TourCode = Field(F, 47).left(25);
    d.TicketDesig = Field(F, 46).left(25);
    d.ETicketInd = Field(F, 45).left(1);

    d.HostLinkNo = -1;
    const QString host = Field(F, 51).trimmed();
    if (!host.isEmpty()) {
        d.HostLinkNo = FindCode(TGlobalLookupLists::Instance().HostCodeList, host);
        if (d.HostLinkNo == -1)
            LogMsg(QStringLiteral("Host Code Not Found: ") + host, mtError, mcBooking);
    }

    Bookings() << booking;
    // Repeats the mark of MatchVendor so that dispatch refuses the record although the booking
    // itself was added.
    if (fVendorMissing)
        fIncomplete = true;
}

void TIntfProcessor::ReadSegmentLine(const TLineFields &F)
{
    // A question mark as connection drops the whole segment: it neither joins the carrier string
    // nor moves the last arrival city.
    if (Field(F, 2) == QLatin1String("?"))
        return;
    TSegmentRec s;
    const QString connection = Field(F, 2);
    s.Connection = connection.isEmpty() ? QStringLiteral(" ") : connection.left(1);
    s.FlightNo = quint16(Whole(Field(F, 3)));
    s.DepartDate = Date(Field(F, 4));
    s.DepartTime = ReadTime(Field(F, 5));
    s.ArriveDate = Date(Field(F, 6));
    s.ArriveTime = ReadTime(Field(F, 7));
    s.FareBasis = Field(F, 8).left(15);
    s.Fare = Amount(Field(F, 9));
    s.DepartCity = Field(F, 10).left(3);
    s.ArriveCity = Field(F, 11).left(3);
    s.Airline = Field(F, 12).trimmed().left(3);
    s.ClassOfSvc = Field(F, 14).trimmed().left(2);
    s.TktDesig = Field(F, 15).trimmed().left(15);
    s.Mileage = Whole(Field(F, 16));
    const QString currency = Field(F, 17);
    const QString home = TGlobalDefaults::Instance().DefaultCurrencyCode;
    if (!currency.isEmpty() && currency != home && s.Fare != 0) {
        // The rate is rounded to a whole number before use and is scaled by 10000: a fare of 10000
        // at 13500 becomes 13500. A rate that rounds to 0 leaves the fare unconverted.
        const double rate = std::round(fConverter.GetConversionRate(currency, home));
        if (rate != 0)
            s.Fare = qint64(std::trunc(rate * double(s.Fare) / 10000.0));
    }
    s.DepartCityName = Field(F, 18).left(30);
    s.ArriveCityName = Field(F, 19).left(30);
    if (Bookings().isEmpty())
        return;
    TBookingRec &b = Bookings().last();
    b.SegmentList << s;
    QString carrier = b.TransDtl.DCarrier;
    if (!fLastArriveCity.isEmpty() && fLastArriveCity != s.DepartCity)
        carrier += Padded3(QStringLiteral("??"));
    carrier += Padded3(s.Airline);
    b.TransDtl.DCarrier = carrier.left(84);
    fLastArriveCity = s.ArriveCity;
}

void TIntfProcessor::ReadAgentLine(const TLineFields &F)
{
    const TGlobalDefaults &g = TGlobalDefaults::Instance();
    const QString action = Misc::TrimBlanks(Field(F, 7)).left(1);
    if (action == QLatin1String("B") && !g.AllowIFBkgAgent)
        return;
    if (action == QLatin1String("T") && !g.AllowIFTktAgent)
        return;
    if (Bookings().isEmpty())
        return;
    TBookingRec &b = Bookings().last();
    // The first agent stays; further ones are dropped with a warning. Agents turned away by the
    // action tests above are not in the list and do not count.
    if (!g.AllowIFMultiAgent && !b.AgentBkgList.isEmpty()) {
        LogMsg(QStringLiteral("Multiple Agents Per Booking Not Allowed -- Additional Agent Entries Ignored"),
               mtWarning, mcAgent);
        return;
    }
    const QString status = Field(F, 3);
    qint64 agentNo = 0, amount = 0;
    qint32 rate = 0;
    if (!MatchAgent(Misc::TrimBlanks(Field(F, 2)).left(10), status, qint32(b.TransDtl.DTrTyp) + 1, agentNo, rate,
                    amount))
        return;
    TAgentBkgRec a;
    a.AgentNo = agentNo;
    a.Status = status == QLatin1String("O");
    // An empty field takes the rate from the agent's match, whereas a "0" that was sent stays 0.
    // The amount follows the same rule before the next step tests it.
    a.Rate = Field(F, 5).isEmpty() ? rate : Whole(Field(F, 5));
    a.Amount = Field(F, 4).isEmpty() ? amount : Amount(Field(F, 4));
    // A zero amount is worked out from the booking's commission. If that commission is not known
    // yet the result is again 0, and CompleteBooking repeats the step once it has derived one.
    if (a.Amount == 0)
        a.Amount = Percent(a.Rate, b.TransDtl.DCmAmt);
    a.Remarks = Field(F, 6).left(50);
    a.Action = action;
    b.AgentBkgList << a;
}

void TIntfProcessor::ReadTaxDetailLine(const TLineFields &F)
{
    const QString code = Misc::TrimBlanks(Field(F, 2)).left(3);
    // Before the first booking there is nothing to add it to.
    if (code.isEmpty() || Bookings().isEmpty())
        return;
    TTaxDetailItem item;
    item.Code = code;
    item.Amount = Amount(Field(F, 3));
    Bookings().last().TaxDetailList << item;
}

void TIntfProcessor::ReadUDIDLine(const TLineFields &F)
{
    const qint32 no = Whole(Field(F, 2));
    // Numbers outside 1 to 999 and lines before the first booking are dropped. A number sent twice
    // keeps the later text.
    if (no < 1 || no > 999 || Bookings().isEmpty())
        return;
    Bookings().last().TransDtl.DUDIDs[no] = Field(F, 3);
}

// ---------------------------------------------------------------- completing the bookings

void TIntfProcessor::CompleteBookings()
{
    for (TBookingRec &b : Bookings())
        CompleteBooking(b);
}

// Derives in a fixed order, each step using the one before: taxes, fares, commission, agent
// amounts, then GST and QST on the commission. The sign for a return comes last, so the
// derivations work on the amounts as sent.
void TIntfProcessor::CompleteBooking(TBookingRec &Booking)
{
    const TGlobalDefaults &g = TGlobalDefaults::Instance();
    const bool gstCountry = GSTCountry();
    TransDtlRec &d = Booking.TransDtl;

    if (!Booking.TaxDetailList.isEmpty()) {
        // Tax detail lines replace the four tax fields of the booking line; adding to them would
        // count the same taxes twice.
        for (int i = 0; i < 4; ++i)
            d.DTaxAmt[i] = d.DTaxPct[i] = 0;
        for (const TTaxDetailItem &item : Booking.TaxDetailList) {
            const QString code = item.Code.trimmed();
            // The first match wins, from the GST codes through the codes of taxes 4, 3 and 2. A
            // code found in none of them adds to tax 1.
            if (gstCountry && g.GSTVATTaxCode.contains(code))
                d.ClientGSTAmt += item.Amount;
            else if (g.Tax4Code.contains(code))
                d.DTaxAmt[3] += item.Amount;
            else if (g.Tax3Code.contains(code))
                d.DTaxAmt[2] += item.Amount;
            else if (g.Tax2Code.contains(code))
                d.DTaxAmt[1] += item.Amount;
            else
                d.DTaxAmt[0] += item.Amount;
        }
    }

    // With taxes of 1500, a base of 20000 alone gives a total of 21500, and a total of 21500 alone
    // gives a base of 20000. If both fares are sent with taxes the total is trusted and the base
    // recomputed; without taxes both stay. Taxes alone become the total.
    const qint64 sum = d.DTaxAmt[0] + d.DTaxAmt[1] + d.DTaxAmt[2] + d.DTaxAmt[3] + d.ClientGSTAmt;
    if (d.DTFare == 0 && d.DBFare != 0)
        d.DTFare = d.DBFare + sum;
    else if ((d.DBFare == 0 && d.DTFare != 0) || (d.DBFare != 0 && d.DTFare != 0 && sum != 0))
        d.DBFare = d.DTFare - sum;
    else if (d.DBFare == 0 && d.DTFare == 0 && sum != 0)
        d.DTFare = sum;

    // A commission amount that was sent is kept. Otherwise 1000 (10%) of a base of 20000 gives
    // 2000, and an agent at 5000 (50%) with no amount gets 1000 of it.
    if (d.DCmAmt == 0 && d.DCmPct != 0) {
        d.DCmAmt = Percent(d.DCmPct, d.DBFare);
        for (TAgentBkgRec &a : Booking.AgentBkgList)
            if (a.Amount == 0)
                a.Amount = Percent(a.Rate, d.DCmAmt);
    }

    // The branches go from strongest to weakest: the international air exemption, then amounts
    // sent, then percentages sent, then rates looked up by country version. Amounts that were sent
    // clear the percentages so that the two cannot disagree.
    if (gstCountry) {
        const int version = TSessionValues::Current().CountryVersionNo;
        if (d.DTvlCategory == TC_Air && d.DIntlInd == QLatin1String("X") && g.NoGSTIntlAir) {
            d.DGSTAmt = d.DQSTAmt = 0;
            d.DGSTPct = d.DQSTPct = 0;
            LogMsg(Text("NoGSTOnIntlAirMsg", "%STRGST% On Commission Set To Zero For International Air Booking: %1")
                       .arg(TicketDigits(d.DTicNo)),
                   mtNote, mcTaxes);
        } else if (!d.DGSTAmtStr.isEmpty() || !d.DQSTAmtStr.isEmpty()) {
            d.DGSTPct = d.DQSTPct = 0;
        } else if (!d.DGSTPctStr.isEmpty() || !d.DQSTPctStr.isEmpty()) {
            d.DGSTAmt = SessionRoutines::CalcGSTAmount(d.DCmAmt, d.DGSTPct);
            d.DQSTAmt = SessionRoutines::CalcQSTAmount(d.DCmAmt, d.DQSTPct);
        } else if (version == 4 || version >= 6) {
            // In these versions a GST rate comes from the defaults, and just for bookings other
            // than ARC whose indicator starts with D or K. QST is set to 0 throughout.
            if (d.DHowPy != ARC && (d.GSTInd.startsWith(QLatin1Char('D')) || d.GSTInd.startsWith(QLatin1Char('K')))) {
                d.DGSTPct = fConverter.GetDefaults().GSTPct;
                d.DGSTAmt = d.DGSTPct == 0 ? 0 : SessionRoutines::CalcGSTAmount(d.DCmAmt, d.DGSTPct);
            } else {
                d.DGSTPct = 0;
            }
            d.DQSTPct = 0;
            d.DQSTAmt = 0;
        } else {
            const TransHdrRec &h = Hdr();
            // An empty indicator or one starting with D gets both taxes; B gets the first one
            // alone and C the second alone.
            if ((d.GSTInd.isEmpty() && d.DGSTAmtStr.isEmpty()) || d.GSTInd.startsWith(QLatin1Char('B')) ||
                d.GSTInd.startsWith(QLatin1Char('D'))) {
                QString rule;
                qint32 rate = 0;
                fConverter.GetHSTRate(d.DTvlCategory, d.DIntlInd, h.TCliNm, d.DVAcNm, d.DPath, d.DGSTAmt, rate, rule);
                d.DGSTPct = rate;
                if (!rule.isEmpty())
                    LogMsg(rule, mtNote, mcGeneral);
                // A percentage from the lookup is turned into an amount on the commission; with a
                // percentage of 0 the amount the lookup gave is left standing.
                if (d.DGSTPct != 0)
                    d.DGSTAmt = SessionRoutines::CalcGSTAmount(d.DCmAmt, d.DGSTPct);
            }
            if (d.GSTInd.isEmpty() || d.GSTInd.startsWith(QLatin1Char('C')) || d.GSTInd.startsWith(QLatin1Char('D'))) {
                d.DQSTPct = fConverter.GetDefaults().QSTPct;
                // A default QST rate of 0 turns the lookup off and ends in an amount of 0.
                // Otherwise the default goes in as the starting rate, and the lookup may replace
                // it.
                if (d.DQSTPct != 0) {
                    QString rule;
                    qint32 rate = d.DQSTPct;
                    fConverter.GetQSTRate(d.DTvlCategory, d.DIntlInd, h.TCliNm, d.DVAcNm, d.DPath, d.DQSTAmt, rate,
                                          rule);
                    d.DQSTPct = rate;
                    if (!rule.isEmpty())
                        LogMsg(rule, mtNote, mcGeneral);
                }
                d.DQSTAmt = d.DQSTPct != 0 ? SessionRoutines::CalcQSTAmount(d.DCmAmt, d.DQSTPct) : 0;
            }
        }
    }

    // Returns are stored negative, so a total of 21500 becomes -21500. Percentages keep their
    // sign, and tax details and agent amounts are turned as well so that they still agree with the
    // booking.
    if (Hdr().TType == Return_Tran) {
        d.DTFare = -d.DTFare;
        for (qint64 &tax : d.DTaxAmt)
            tax = -tax;
        d.DCmAmt = -d.DCmAmt;
        d.DARCFare = -d.DARCFare;
        d.DFullFare = -d.DFullFare;
        d.DLowFare = -d.DLowFare;
        d.DFinalPayAmt = -d.DFinalPayAmt;
        if (gstCountry) {
            d.ClientGSTAmt = -d.ClientGSTAmt;
            d.DGSTAmt = -d.DGSTAmt;
            d.DQSTAmt = -d.DQSTAmt;
        }
        for (TTaxDetailItem &item : Booking.TaxDetailList)
            item.Amount = -item.Amount;
        for (TAgentBkgRec &a : Booking.AgentBkgList)
            a.Amount = -a.Amount;
    }
}

// ---------------------------------------------------------------- checks

bool TIntfProcessor::KeepInactive(const QString &Msg)
{
    // With nobody to ask the answer is no, and an inactive profile is then treated like one that
    // was not found.
    if (fNoPrompt || fPrompter.Automatic())
        return false;
    return fPrompter.ConfirmInactive(Msg);
}

void TIntfProcessor::CheckBranch(const QString &BranchId)
{
    if (fSkip || fCancel)
        return;
    TransHdrRec &h = Hdr();
    // The lookup works on copies, so the header changes on success alone and the messages below
    // show what the record really held.
    qint32 branch = h.TBranch, arc = h.TARCNo;
    QString id = BranchId;
    bool branchInvalid = false, arcInvalid = false;
    if (fConverter.Find_Branch(branch, arc, id, branchInvalid, arcInvalid)) {
        h.TBranch = branch;
        h.TARCNo = arc;
        return;
    }
    QString msg;
    // The message names the value that failed: branch number, ARC number or branch ID. Nothing
    // specified at all is reported as an invalid branch number.
    if ((h.TARCNo == 0 && BranchId.isEmpty()) || branchInvalid) {
        if (h.TBranch != -1)
            msg = Text("InvalidBranchNoMsg", "Invalid Branch Number: %1").arg(h.TBranch);
        else if (h.TARCNo != 0)
            msg = Text("NoMatchBranchARCNoMsg", "No Matching Branch Was Found For Specified %STRARC% Number: %1")
                      .arg(h.TARCNo);
        else
            msg = Text("InvalidBranchNoMsg", "Invalid Branch Number: %1").arg(QStringLiteral("Not Specified"));
    } else if (!BranchId.isEmpty()) {
        msg = Text("InvalidBranchIdMsg", "Invalid Branch ID: %1").arg(BranchId);
    } else {
        msg = Text("InvalidARCNoMsg", "Invalid %STRARC% Number: %1").arg(h.TARCNo);
    }
    // Asks until it is settled: "modify" opens the selection, and closing that without a choice
    // asks again. Ignore or cancel marks the record incomplete. The other checks below use the
    // same loop.
    for (;;) {
        if (!PromptMsg(msg, true, false, false, mtError, mcInvoice)) {
            fIncomplete = true;
            return;
        }
        // A value found invalid is not offered again; the selection starts with -1 for the branch
        // or 0 for the ARC number.
        qint32 newBranch = branchInvalid ? -1 : h.TBranch;
        qint32 newArc = arcInvalid ? 0 : h.TARCNo;
        if (fPrompter.SelBranch(newBranch, newArc)) {
            h.TBranch = newBranch;
            h.TARCNo = newArc;
            return;
        }
    }
}

void TIntfProcessor::CheckInvoiceNumber()
{
    if (fSkip || fCancel)
        return;
    TransHdrRec &h = Hdr();
    QString msg;
    bool duplicate = false;
    if (h.TInvNm == 0 || h.TInvNm > TInvoiceHeaderCheck::MaxInvoiceNumber) {
        msg = QStringLiteral("Invalid Invoice Number: %1").arg(h.TInvNm);
    } else {
        try {
            duplicate = fConverter.CheckDupeInvoiceNo(h.TInvNm, h.TBranch, h.TType);
        } catch (const Exception &e) {
            // A number the invoices cannot hold is asked for like an invalid one.
            msg = e.Message();
        }
    }
    if (msg.isEmpty()) {
        if (!duplicate)
            return;
        // A duplicate number is no error when the CRS is 1, the record has a locator and an
        // invoice to append to exists. The append flag then sends the record to Append_Invoice,
        // and no question is asked.
        if (!h.TPNRId.trimmed().isEmpty() && fCRS == 1 && fConverter.Check_Append_Invoice() > 0) {
            fAppend = true;
            return;
        }
        msg = QStringLiteral("Duplicate Invoice Number: %1").arg(h.TInvNm);
    }
    for (;;) {
        if (!PromptMsg(msg, true, false, false, mtError, mcInvoice)) {
            fIncomplete = true;
            return;
        }
        qint64 number = h.TInvNm;
        qint32 branch = h.TBranch;
        if (fPrompter.SelInvNumber(number, branch, h.TType)) {
            h.TInvNm = number;
            h.TBranch = branch;
            LogMsg(QStringLiteral("Invoice Number Changed: %1/%2").arg(number).arg(branch), mtNote, mcInvoice);
            return;
        }
    }
}

void TIntfProcessor::MatchClient(const QString &ClientName, const QString &ClientId)
{
    if (fSkip || fCancel)
        return;
    TransHdrRec &h = Hdr();
    qint64 clientNo = 0;
    InfoTypes type = Ind;
    bool active = true, multi = false;
    // Without an ID there is nothing to match: the client is asked for.
    bool found = !ClientId.isEmpty() && fMatches.Find_Client(ClientId, clientNo, type, active, multi);
    if (found && !active) {
        const QString msg = QStringLiteral("Client Profile Is Marked Inactive: %1").arg(ClientId.toUpper());
        LogMsg(msg, mtWarning, mcGeneral);
        // If the inactive client is not kept, the code goes on as for no match and asks for
        // another.
        found = KeepInactive(msg);
    }
    if (found && !multi) {
        h.TCliNm = clientNo;
        h.TCliTp = type;
        // Adds the e-mail of the P line to the matched client; the log line is written when the
        // update reports success.
        const QString email = ClientAddr(10);
        if (!email.trimmed().isEmpty() && fConverter.UpdateEmail(clientNo, email))
            LogMsg(QStringLiteral("Profile Email Address Added: ") + email, mtNote, mcClient);
        return;
    }
    const QString msg = (multi ? QStringLiteral("Multiple Matches On Client Interface ID: %1 [%2]")
                               : QStringLiteral("No Match On Client Interface ID: %1 [%2]"))
                            .arg(ClientName, ClientId);
    // When new clients are not allowed, PromptMsg is forced to skip the record without asking,
    // even in an attended run.
    const bool force = !TGlobalDefaults::Instance().AllowIFNewClient;
    for (;;) {
        if (!PromptMsg(msg, true, force, false, mtError, mcClient)) {
            fIncomplete = true;
            return;
        }
        TIntfPrompter::TClientChoice c;
        c.Name = Misc::MixedCase(ClientName);
        // If fields 3 to 6 are all empty the address is taken from fields 12 to 16, otherwise from
        // 3 to 7; either way the order is two address lines, city, state and zip.
        const bool second = ClientAddr(3).isEmpty() && ClientAddr(4).isEmpty() && ClientAddr(5).isEmpty() &&
                            ClientAddr(6).isEmpty();
        const int base = second ? 12 : 3;
        c.Address1 = ClientAddr(base).left(80);
        c.Address2 = ClientAddr(base + 1).left(80);
        c.City = ClientAddr(base + 2).left(80);
        c.State = ClientAddr(base + 3).left(15);
        c.Zip = ClientAddr(base + 4).left(12);
        c.Phone = ClientAddr(8).trimmed();
        c.Fax = ClientAddr(9).trimmed();
        c.Email = ClientAddr(10);
        c.AgentId = ClientAddr(11);
        c.AgentNo = -1;
        if (!c.AgentId.trimmed().isEmpty()) {
            qint64 agentNo = 0, amount = 0;
            qint32 rate = 0;
            bool agentActive = true;
            if (fConverter.Find_Agent(c.AgentId.trimmed(), agentNo, QStringLiteral("I"), 1, rate, amount, agentActive))
                c.AgentNo = agentNo;
        }
        c.InterfaceId = ClientId;
        qint64 chosen = 0;
        InfoTypes chosenType = Com;
        if (fPrompter.SelClient(c, chosen, chosenType)) {
            h.TCliNm = chosen;
            h.TCliTp = chosenType == Ind ? Ind : Com;
            return;
        }
    }
}

void TIntfProcessor::CheckIssueDate()
{
    if (fSkip || fCancel)
        return;
    TransHdrRec &h = Hdr();
    // Passes when a date is present and lies after the end of the last closed period; a missing
    // date is asked for under its own message.
    if (h.TIsuDt != 0 && SessionRoutines::IsAfterEOPDate(Misc::DayNoToDate(h.TIsuDt)))
        return;
    const QString msg = h.TIsuDt != 0
                            ? QStringLiteral("Invoice Date Is In A Closed Period: %1")
                                  .arg(SessionRoutines::DateToText(Misc::DayNoToDate(h.TIsuDt)))
                            : QStringLiteral("Invalid Invoice Date");
    for (;;) {
        if (!PromptMsg(msg, true, false, false, mtError, mcInvoice)) {
            fIncomplete = true;
            return;
        }
        quint16 date = h.TIsuDt;
        if (fPrompter.SelDate(date)) {
            h.TIsuDt = date;
            return;
        }
    }
}

// Sets the booking's vendor and hands back its commission rate, -1 for none. It tries a match,
// then the automatic hotel profile, then the user. If all fail the booking has no vendor and the
// record is marked incomplete.
void TIntfProcessor::MatchVendor(TransDtlRec &Dtl, const QString &Name, const QString &Id, const QString &AirlineNo,
                                 TrvlCategories Category, const QString &Chain, const QString &Prop,
                                 const QString &City, qint32 &CommRate)
{
    if (fSkip || fCancel)
        return;
    const TGlobalDefaults &g = TGlobalDefaults::Instance();
    qint64 vendorNo = 0;
    qint32 rate = -1;
    bool active = true, multi = false, byPhone = false;
    fMatches.Find_Vendor(Name, Id, AirlineNo, VendorAddr(6), VendorAddr(7), VendorAddr(8), vendorNo, rate,
                           qint32(Category), Chain, Prop, City, active, multi, byPhone, g.IFMatchVendorStateZip);
    if (vendorNo > 0 && byPhone)
        LogMsg(QStringLiteral("Vendor Profile Matched By Phone: ") + Id.toUpper() + QLatin1Char(' ') + VendorAddr(8),
               mtNote, mcVendor);
    if (vendorNo > 0 && !active) {
        const QString msg = QStringLiteral("Vendor Profile Is Marked Inactive: %1").arg(Id.toUpper());
        LogMsg(msg, mtWarning, mcGeneral);
        // With several matches the question is left out, because the vendor has to be chosen below
        // in any case.
        if (!multi && !KeepInactive(msg))
            vendorNo = 0;
    }
    if (vendorNo > 0 && !multi) {
        Dtl.DVAcNm = vendorNo;
        CommRate = rate;
        return;
    }

    // A profile is created when nothing matched, field 12 of the V line is "1", the ID has more
    // than two characters, a name was sent and the setting allows it. Several matches never lead
    // here, since another profile would add to them.
    if (!multi && VendorAddr(12) == QLatin1String("1") && Id.size() > 2 && !Name.isEmpty() &&
        g.AutoCreateVendorProfile) {
        try {
            const qint64 created = fConverter.CreateHotelVendor(
                Misc::MixedCase(Name), VendorAddr(3), VendorAddr(4), VendorAddr(5), VendorAddr(6), VendorAddr(7), Id,
                VendorAddr(8).trimmed(), VendorAddr(9).trimmed(), Category);
            Dtl.DVAcNm = created;
            CommRate = -1;
            LogMsg(QStringLiteral("Hotel Profile Auto-Created: %1 %2 %3").arg(Misc::MixedCase(Name), Id).arg(created),
                   mtNote, mcVendor);
            return;
        } catch (const Exception &) {
            // Not saved: the vendor is asked for as any other.
        }
    }

    const QString msg = (multi ? QStringLiteral("Multiple Matches On Vendor Interface ID: %1 [%2]")
                               : QStringLiteral("No Match On Vendor Name/Interface ID: %1 [%2]"))
                            .arg(Name, Id);
    for (;;) {
        if (!PromptMsg(msg, true, false, false, mtError, mcVendor)) {
            fIncomplete = true;
            fVendorMissing = true;
            return;
        }
        TIntfPrompter::TVendorChoice c;
        c.Name = Misc::MixedCase(Name);
        c.InterfaceId = Id;
        c.Category = Category;
        // A vendor matched by airline is offered with its airline number alone; the V line address
        // goes along just for the others.
        if (!AirlineNo.isEmpty()) {
            c.AirlineNo = AirlineNo;
        } else {
            c.Address1 = VendorAddr(3);
            c.Address2 = VendorAddr(4);
            c.City = VendorAddr(5);
            c.State = VendorAddr(6);
            c.Zip = VendorAddr(7);
            c.Phone = VendorAddr(8).trimmed();
            c.Fax = VendorAddr(9).trimmed();
        }
        qint64 chosen = 0;
        qint32 chosenRate = -1;
        if (fPrompter.SelVendor(c, chosen, chosenRate)) {
            Dtl.DVAcNm = chosen;
            CommRate = chosenRate;
            return;
        }
    }
}

// Returns false in a single case: a duplicate under a setting other than 0 or 2, which the caller
// drops. An invalid number the user does not correct returns true but marks the record incomplete,
// so dispatch refuses it.
bool TIntfProcessor::CheckTicketNumber(qint64 &TicketNo, const QString &Field, bool Original)
{
    if (fItinUpdate || fSkip || fCancel)
        return true;
    const QString text = Field.trimmed();
    bool duplicate = false;
    // The duplicate lookup runs for fields of exactly ten characters; shorter or longer ones are
    // invalid anyway and are asked for below.
    if (text.size() == 10 && TicketNo != 0 && fConverter.CheckDupeTicketNo(Hdr().TType, TicketNo)) {
        const QString msg = Text("DupeTktNoMsg", "Duplicate Ticket Number: %1").arg(TicketDigits(TicketNo));
        switch (TGlobalDefaults::Instance().AllowIFDupeTicketNo) {
        // Setting 0 accepts the duplicate with a warning, 2 asks for another number, and the rest
        // drop the booking.
        case 0:
            LogMsg(msg, mtWarning, mcBooking);
            return true;
        case 2:
            duplicate = true;
            break;
        default:
            LogMsg(msg, mtError, mcBooking);
            return false;
        }
    }
    if (!(Field.isEmpty() || text.size() != 10 || duplicate || TicketNo == 0))
        return true;
    const QString msg =
        Original ? Text("InvalidOrigTktNoMsg", "Invalid Original Ticket Number: %1").arg(Field)
        : duplicate ? Text("DupeTktNoMsg", "Duplicate Ticket Number: %1").arg(TicketDigits(TicketNo))
                    : Text("InvalidTktNoMsg", "Invalid Ticket Number: %1").arg(Field);
    for (;;) {
        if (!PromptMsg(msg, true, false, false, mtError, mcBooking)) {
            fIncomplete = true;
            return true;
        }
        qint64 number = TicketNo;
        if (fPrompter.SelTicketNo(number)) {
            TicketNo = number;
            return true;
        }
    }
}

// False tells the caller to drop the booking. A blank confirmation number is accepted without a
// lookup.
bool TIntfProcessor::CheckConfirmationNumber(TransDtlRec &Dtl)
{
    if (Dtl.DConfirmNo.trimmed().isEmpty() || fSkip || fCancel)
        return true;
    const bool referral = Dtl.DHowPy == Referral;
    if (!fConverter.CheckDupeConfirmNo(Dtl.DConfirmNo, Dtl.DVAcNm,
                                       referral ? QStringLiteral("C") : QStringLiteral("S")))
        return true;
    const TGlobalDefaults &g = TGlobalDefaults::Instance();
    // Referrals and service fees each have a setting of their own: 1 drops the duplicate, 2 asks,
    // and another value accepts it with a warning.
    const int rule = referral ? g.AllowIFDupeConfirmNo : g.AllowIFDupeServFeeConfirmNo;
    const QString msg = QStringLiteral("Duplicate Confirmation Number: %1").arg(Dtl.DConfirmNo);
    switch (rule) {
    case 1:
        PromptMsg(msg, false, false, false, mtError, mcBooking);
        return false;
    case 2:
        // The answer itself is not needed: ignore and cancel act through the flags PromptMsg sets,
        // and "modify" keeps the booking with its number.
        PromptMsg(msg, true, false, false, mtError, mcBooking);
        return true;
    default:
        LogMsg(msg, mtWarning, mcBooking);
        return true;
    }
}

bool TIntfProcessor::MatchAgent(const QString &AgentId, const QString &AgentType, qint32 TrTyp, qint64 &AgentNo,
                                qint32 &Rate, qint64 &Amount)
{
    if (fSkip || fCancel)
        return false;
    bool active = true;
    bool found = fMatches.Find_Agent(AgentId, AgentNo, AgentType, TrTyp, Rate, Amount, active);
    if (found && !active) {
        const QString msg = QStringLiteral("Agent Profile Is Marked Inactive: %1").arg(AgentId.toUpper());
        LogMsg(msg, mtWarning, mcGeneral);
        found = KeepInactive(msg);
    }
    if (found)
        return true;
    const QString msg = QStringLiteral("No Match On Agent ID [%1]").arg(AgentId);
    const bool force = !TGlobalDefaults::Instance().AllowIFNewAgent;
    for (;;) {
        if (!PromptMsg(msg, true, force, false, mtError, mcAgent)) {
            fIncomplete = true;
            return false;
        }
        qint64 chosen = 0;
        if (fPrompter.SelAgent(AgentId, chosen)) {
            AgentNo = chosen;
            // The rate and amount so far belong to the failed or rejected match, so they are read
            // again for the agent chosen.
            fConverter.ReadAgentRate(AgentNo, AgentType, TrTyp, Rate, Amount);
            return true;
        }
    }
}

// ---------------------------------------------------------------- dispatch

void TIntfProcessor::DispatchRecord()
{
    // Tested before everything else: a record with an unresolved check must not void, refund,
    // update or create anything.
    if (fIncomplete) {
        fError = true;
        return;
    }
    if (fVoidRequest) {
        ProcessVoid();
        return;
    }
    if (fETicketRefund) {
        // A refund needs someone to complete it on screen, so without prompts it stays pending
        // with this reason.
        if (fNoPrompt || fPrompter.Automatic()) {
            const qint64 ticket = Bookings().isEmpty() ? 0 : Bookings().first().TransDtl.DTicNo;
            PromptMsg(QStringLiteral("E-Ticket Refund Ignored In Automatic Mode: ") + TicketDigits(ticket), false,
                      false, true, mtWarning, mcBooking);
            fError = true;
        } else if (!ProcessETicketRefund()) {
            fError = true;
        }
        return;
    }
    if (fItinUpdate && !Hdr().TPNRId.isEmpty()) {
        ProcessItinUpdate();
        return;
    }
    if (fAppend) {
        // An exception here is not caught, unlike one from Generate_Invoice below. It leaves
        // ProcessRecord, and the pending run then sets the record aside and ends the pass.
        fConverter.Append_Invoice();
        PromptMsg(QStringLiteral("Booking(s) Appended To Existing Invoice %1 %2").arg(Hdr().TInvNm).arg(Hdr().TPNRId),
                  false, false, true, mtNote, mcInvoice);
        return;
    }
    // Neither the error nor the skip flag is set, so an invoice without bookings counts as done
    // and its message is just a note of why nothing was written.
    if (Bookings().isEmpty()) {
        PromptMsg(QStringLiteral("Invoice Contains No Bookings -- Invoice Ignored."), false, false, true, mtWarning,
                  mcInvoice);
        return;
    }
    try {
        fConverter.Generate_Invoice();
    } catch (const Exception &e) {
        fLastIgnoreMsg = e.Message();
        LogMsg(e.Message(), mtError, mcGeneral);
        fError = true;
    }
}

// Setting 1 refuses voids, 2 and 3 ask first, and another value goes ahead after logging. Just the
// first booking is looked at, by ticket number for ARC and by confirmation number for a supplier
// booking; other kinds are left alone.
void TIntfProcessor::ProcessVoid()
{
    const quint8 allow = fConverter.GetDefaults().AllowIFVoid;
    if (allow == 1) {
        // Nothing was voided: the request stays pending with its reason.
        PromptMsg(QStringLiteral("Unable To Void Ticket: Interfacing Voids Is Disabled In Global Defaults."), false,
                  false, true, mtWarning, mcVoid);
        fError = true;
        return;
    }
    if (Bookings().isEmpty())
        return;
    const TransDtlRec &d = Bookings().first().TransDtl;
    fSkip = false;
    const bool ask = allow == 2 || allow == 3;
    if (d.DHowPy == ARC)
        PromptMsg(QStringLiteral("Processing Void Ticket: %1 %2").arg(TicketDigits(d.DTicNo), Hdr().TPNRId), ask,
                  false, false, mtNote, mcVoid);
    else if (d.DHowPy == Supplier)
        PromptMsg(QStringLiteral("Processing Void Service Fee Booking: %1 %2").arg(d.DConfirmNo, Hdr().TPNRId), ask,
                  false, false, mtNote, mcVoid);
    else
        return;
    if (fSkip || fCancel) {
        fError = fNoPrompt || fCancel;
        return;
    }
    qint64 invoiceNo = 0;
    const QString ticket = d.DHowPy == ARC ? TicketDigits(d.DTicNo) : QString();
    const QString confirm = d.DHowPy == ARC ? QString() : d.DConfirmNo;
    try {
        // False means setting 3: nothing was voided here, and the invoice found is shown to the
        // user instead.
        if (!VoidTicket(ticket, confirm, invoiceNo))
            fPrompter.ShowInvoice(invoiceNo);
    } catch (const Exception &e) {
        // Nothing was voided: the request stays pending with its reason.
        LogMsg(e.Message(), mtError, mcVoid);
        fLastIgnoreMsg = e.Message();
        fError = true;
    }
}

bool TIntfProcessor::VoidTicket(const QString &TicketNo, const QString &ConfirmNo, qint64 &InvoiceNo)
{
    qint64 bookingNo = 0, invoiceNumber = 0;
    // Fills the invoice number before the setting is looked at, because the caller needs it to
    // show the invoice when this returns false.
    fConverter.FindBookingToVoid(TicketNo, ConfirmNo, InvoiceNo, bookingNo, invoiceNumber);
    const quint8 allow = fConverter.GetDefaults().AllowIFVoid;
    if (allow == 3)
        return false;
    fConverter.VoidBooking(bookingNo);
    // The booking is voided first so that it no longer counts as valid here. The invoice follows
    // when no valid booking remains, the setting is 2 and the user agrees.
    if (!fConverter.FindValidBooking(InvoiceNo) && allow == 2 &&
        fPrompter.ConfirmVoidInvoice(InvoiceNo, invoiceNumber))
        fConverter.VoidInvoice(InvoiceNo);
    return true;
}

bool TIntfProcessor::ProcessETicketRefund()
{
    if (Bookings().isEmpty())
        return false;
    const TBookingRec &b = Bookings().first();
    const QString ticket = TicketDigits(b.TransDtl.DTicNo);
    qint64 invoiceNo = 0, bookingNo = 0;
    // Success rests with the prompter, which shows the refund on the invoice found; its false
    // leaves the record pending.
    if (fConverter.FindOrigTicketNo(ticket, invoiceNo, bookingNo))
        return fPrompter.ShowRefundInvoice(invoiceNo, bookingNo, b);
    // Nothing refunded: the record stays pending with the reason.
    const QString msg = QStringLiteral("Unable To Refund Ticket %1: Original Ticket Was Not Found.").arg(ticket);
    LogMsg(msg, mtError, mcGeneral);
    fLastIgnoreMsg = msg;
    return false;
}

void TIntfProcessor::ProcessItinUpdate()
{
    QString numbers, messages;
    const qint32 result = fConverter.Update_Invoice(numbers, messages, fSourceRecNo);
    // The converter's lines go to the log and the display directly, not through LogMsg, so no
    // message rows are added for them here.
    for (const QString &line : messages.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts)) {
        fLogLines << line;
        fPrompter.ShowLogLine(line);
    }
    if (result > 0) {
        LogMsg(QStringLiteral("Air/Car/Hotel Bookings On Invoice(s) %1 Successfully Updated.").arg(numbers), mtNote,
               mcInvoice);
    } else if (result < 0) {
        PromptMsg(QStringLiteral("Itin Update Failed: Invoice Record Locator %1 Not Found.").arg(Hdr().TPNRId), false,
                  false, true, mtWarning, mcInvoice);
        fError = true;
    }
}
