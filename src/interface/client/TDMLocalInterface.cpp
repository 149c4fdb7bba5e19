/*
 * Turns one imported booking record into an invoice and carries the lookups, duplicate checks and
 * pending-list upkeep around that. Generate_Invoice writes TransHdr and fBookings in one
 * transaction, with payments settled before and after the rows go in. Find_Branch settles the
 * branch and writes its bank accounts and tax rates into the same DefaultsRec that GetDefaults
 * hands out. RunQuery loads the pending rows and binds their nested datasets. Payments, commission
 * taxes and updates to existing invoices go to helper objects built on first use, and the stored
 * record itself is handled by DMLocalInterfaceRecord.
 */
#include "interface/client/TDMLocalInterface.h"

#include "foundation/money/MoneyMath.h"
#include "foundation/text/MiscNumbers.h"
#include "framework/client/ClientModuleRegistration.h"
#include "framework/client/TDMLocalGlobalSettings.h"
#include "framework/client/TSessionValues.h"
#include "interface/client/TCommissionTaxRates.h"
#include "interface/client/TDMLocalInterfaceRecord.h"
#include "interface/client/TInterfaceInvoiceUpdate.h"
#include "interface/client/TInterfacePayments.h"
#include "interface/client/TInterfaceServerCalls.tpp"
#include "interface/server/TdmServerInterface.h"
#include "invoices/client/TDMLocalInvoice.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/FieldByLiteral.h"
#include "platform/dataset/Params.h"
#include "profiles/client/TDMLocalProfile.h"
#include "setup/client/TDMLocalCurrencyConv.h"
#include "setup/client/TdmLocalGlobal.h"

// Explicit instantiation: the member bodies come from the included .tpp, so the base class is
// compiled here for this one pair of arguments.
template class TInterfaceServerCalls<TDMLocalInterface, TDMLocalBaseUpdateDataset>;

VESKO_REGISTER_CLIENT_DM(TDMLocalInterface)

namespace
{
// First argument of each GetGlobalSetting call below; the number after it picks the setting.
constexpr int kAppType = 1;

// The cast is there because FieldByLiteral wants a non-const dataset; the row is just read.
QString Text(const TDataSet &Ds, const char *Name)
{
    return FieldByLiteral(const_cast<TDataSet &>(Ds), Name)->AsString();
}

// A rate kept as a percentage with decimals, in the integer scale of the
// tax routines (2 decimals for GST/HST, 3 for QST); empty reads as unset.
bool ScaledRate(const TDataSet &Ds, const char *Name, int Scale, quint16 &Rate)
{
    // Rate is left untouched when the column is null, so the caller can tell "unset" from a real 0
    // and fall back. For example 9.975 at Scale 1000 gives 9975, and 13 at Scale 100 gives 1300.
    // The result must fit 16 bits, that is 65535 at most.
    const TField *f = FieldByLiteral(const_cast<TDataSet &>(Ds), Name);
    if (f->IsNull())
        return false;
    Rate = quint16(Misc::RoundHalfAway(f->AsFloat() * Scale));
    return true;
}

// Runs Match over every row of Rows from the first; true with the cursor on
// the first row it accepts.
template <class M> bool FindRow(TClientDataSet &Rows, M Match)
{
    // A dataset that isn't open counts as having no match, so callers need no check of their own.
    if (!Rows.Active())
        return false;
    // The search moves the dataset's own cursor. After a true result callers read fields straight
    // from the matching row; after false the cursor is at the end and no field should be read.
    for (Rows.First(); !Rows.Eof(); Rows.Next())
        if (Match(static_cast<const TDataSet &>(Rows)))
            return true;
    return false;
}

bool IsActive(const TDataSet &Row)
{
    return Text(Row, "IsActive") == QLatin1String("Y");
}

// A voided status has no letter and gives a null string.
QString PayStatusCode(InvoiceStatus Status)
{
    switch (Status) {
    case Open:
        return QStringLiteral("O");
    case Closed:
        return QStringLiteral("C");
    case n_a:
        return QStringLiteral("N");
    case Voided:
        break;
    }
    return {};
}

QString SubmitToCode(TrPayTypes HowPaid)
{
    switch (HowPaid) {
    case ARC:
        return QStringLiteral("A");
    case Supplier:
        return QStringLiteral("S");
    case Referral:
        return QStringLiteral("C");
    }
    return {};
}

// "X" is stored as "I" and "T" stays as it is; any other value, an empty one included, counts as
// "D".
QString IntlCode(const QString &IntlInd)
{
    if (IntlInd == QLatin1String("T"))
        return QStringLiteral("T");
    if (IntlInd == QLatin1String("X"))
        return QStringLiteral("I");
    return QStringLiteral("D");
}

// Pads as well as cuts, so each city takes exactly three characters in the itinerary and the ones
// after it keep their place: "LA" becomes "LA ".
QString City3(const QString &City)
{
    return City.left(3).leftJustified(3, QLatin1Char(' '));
}

// A missing or blank connection code counts as a stopover, the same as "O"; any other first
// character means the journey continues through this city.
bool IsStopover(const QString &Connection)
{
    return Connection.isEmpty() || Connection.at(0) == QLatin1Char(' ') || Connection.at(0) == QLatin1Char('O');
}

// Strips spaces and carriage returns from both ends and nothing else: tabs, line feeds and inner
// blanks stay. Text made up of blanks alone comes back empty.
QString TrimBlanksAndCR(const QString &S)
{
    qsizetype b = 0, e = S.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\r'); };
    while (b < e && blank(S.at(b)))
        ++b;
    while (e > b && blank(S.at(e - 1)))
        --e;
    return S.mid(b, e - b);
}
} // namespace

// The invoice and record modules are made at once on the shared connection; the other helpers wait
// until they are first asked for.
TDMLocalInterface::TDMLocalInterface(TDMAppServerClient *ParamDMAppServerClient)
    : TInterfaceServerCalls<TDMLocalInterface, TDMLocalBaseUpdateDataset>(ParamDMAppServerClient),
      fDMInvoice(Create<TDMLocalInvoice>(ParamDMAppServerClient)),
      fDMLocalInterfaceRecord(Create<TDMLocalInterfaceRecord>(ParamDMAppServerClient))
{
}

// Defined here, where the included headers make the helper classes complete, as deleting them
// through their smart pointers requires.
TDMLocalInterface::~TDMLocalInterface() = default;

// Gives null when the local application server is absent or is of another class, so the result
// must be checked before use.
TdmServerInterface *TDMLocalInterface::Server() const
{
    return dynamic_cast<TdmServerInterface *>(LocalAppServer());
}

TInterfacePayments &TDMLocalInterface::Payments()
{
    if (!fPayments)
        fPayments = std::make_unique<TInterfacePayments>(*this);
    return *fPayments;
}

// The lookup cache is passed as a function, not an object, so its four table refreshes run when a
// tax question first needs them and not when this helper is built.
TCommissionTaxRates &TDMLocalInterface::Taxes()
{
    if (!fTaxes)
        fTaxes = std::make_unique<TCommissionTaxRates>(
            DMAppServerClient(), [this]() -> TdmLocalGlobal & { return GetLocalGlobal(); });
    return *fTaxes;
}

TInterfaceInvoiceUpdate &TDMLocalInterface::InvoiceUpdate()
{
    if (!fInvoiceUpdate)
        fInvoiceUpdate = std::make_unique<TInterfaceInvoiceUpdate>(*this);
    return *fInvoiceUpdate;
}

// ---------------------------------------------------------------- defaults and lookups

DefaultsRec &TDMLocalInterface::GetDefaults()
{
    // The record is read once and then shared by reference. Find_Branch changes it in place, so
    // the bank accounts and tax percentages seen here can belong to the branch found last and not
    // to the global settings.
    if (fDefaults)
        return *fDefaults;
    // Built aside and kept only when every setting read: a failure leaves
    // nothing half filled for the next record.
    auto d = std::make_unique<DefaultsRec>();
    auto settings = Create<TDMLocalGlobalSettings>(&DMAppServerClient());
    auto text = [&](int No) { return settings->GetGlobalSetting(kAppType, No, QString()); };
    auto whole = [&](int No) { return Misc::StrToInt32(text(No)); };
    auto yes = [&](int No) { return text(No) == QLatin1String("Y"); };
    // Zero means no branch has been looked up yet; Find_Branch replaces both with the branch's
    // link number, or with -1 when it has none.
    d->BranchBankAcct = 0;
    d->BranchCCMerchBankAcct = 0;
    d->RecBankAcct = whole(35);
    d->DisbBankAcct = whole(36);
    d->CCMerchBankAcct = whole(37);
    // Without a merchant account of its own, credit card money goes to the receipts account.
    if (d->CCMerchBankAcct == 0)
        d->CCMerchBankAcct = d->RecBankAcct;
    d->AllowBranch = quint8(whole(29));
    d->CommPct = quint16(whole(24));
    d->GSTPct = quint16(whole(22));
    d->QSTPct = quint16(whole(23));
    // The letters map to numbers: Y is 0, P is 2, M is 3, and anything else, an empty setting
    // included, is 1.
    const QString voids = text(1012);
    d->AllowIFVoid = voids == QLatin1String("Y") ? 0 : voids == QLatin1String("P") ? 2 : voids == QLatin1String("M") ? 3 : 1;
    d->AllowIfCash = yes(1010);
    d->AllowIFSuppPymt = yes(1011);
    d->MultiTax = yes(30);
    d->AllowBranchId = yes(1013);
    d->DefaultInvoiceFOPOnNegBooking = yes(1044);
    fDefaults = std::move(d);
    return *fDefaults;
}

// Decides by prefix, after trimming, and with case respected: "CK1234" is a check. Blank text is
// Other, and any text that matches no prefix is taken as a credit card, so a new form of payment
// needs its test before the last line.
PayMethods TDMLocalInterface::GetFOPValue(const QString &FOP)
{
    const QString s = TrimBlanksAndCR(FOP);
    if (s.startsWith(QLatin1String("CASH")))
        return Cash;
    if (s.startsWith(QLatin1String("CHECK")) || s.startsWith(QLatin1String("CK")))
        return Check;
    if (s.startsWith(QLatin1String("EFT")))
        return EFT;
    return s.isEmpty() ? Other : CreditCd;
}

// TTCat is input as well as output: on entry it holds the category to fall back on. A row found
// sets both TType and TTCat; if no row fits, both keep the values they came with.
void TDMLocalInterface::FindTrvlType(const QString &S, TrvlTypes &TType, TrvlCategories &TTCat)
{
    TClientDataSet &types = GetLocalGlobal().TravelTypeCDS();
    bool found = false;
    bool byNumber = S.isEmpty();
    qint32 number = 0;
    // Text that starts with a digit is a type number only below 50; from 50 up it is searched as a
    // name. The number counts from zero while the table counts from one, so "3" looks for
    // TravelTypeNo 4 and comes back as TType 3.
    if (!S.isEmpty() && S.at(0).isDigit()) {
        try {
            number = Misc::StrToInt32(S);
            byNumber = number < 50;
        } catch (const Exception &) {
            // Too long for a number: a name.
        }
    }
    if (byNumber) {
        if (!S.isEmpty())
            found = FindRow(types, [&](const TDataSet &r) {
                return r.FieldByName(QStringLiteral("TravelTypeNo"))->AsInteger() == number + 1;
            });
    } else {
        // Matches the start of the name without regard to case, so "hot" finds "Hotel". The first
        // such row in the dataset's order wins.
        const QString upper = S.toUpper();
        found = FindRow(types, [&](const TDataSet &r) {
            return Text(r, "TravelType").toUpper().left(upper.size()) == upper;
        });
    }
    // Empty text, an unknown number and an unknown name all end here, with the first travel type
    // linked to the category passed in. The +1 again turns the zero-based enum into the table's
    // key.
    if (S.isEmpty() || !found) {
        const int category = int(TTCat) + 1;
        found = FindRow(types, [&](const TDataSet &r) {
            const TField *f = r.FieldByName(QStringLiteral("TravelCategory_LinkNo"));
            return !f->IsNull() && f->AsInteger() == category;
        });
    }
    if (!found)
        return;
    // Reads the row where the last successful FindRow left the cursor, so nothing may move the
    // dataset between the search and these two lines.
    TType = TrvlTypes(types.FieldByName(QStringLiteral("TravelTypeNo"))->AsInteger() - 1);
    TTCat = TrvlCategories(types.FieldByName(QStringLiteral("TravelCategory_LinkNo"))->AsInteger() - 1);
}

double TDMLocalInterface::GetConversionRate(const QString &FromCurrency, const QString &ToCurrency)
{
    auto conv = Create<TDMLocalCurrencyConv>(&DMAppServerClient());
    return conv->GetConversionRate(FromCurrency, ToCurrency);
}

TdmLocalGlobal &TDMLocalInterface::GetLocalGlobal()
{
    // The cache is kept only after all four refreshes succeed. If one throws, fLocalGlobal stays
    // empty and the next call starts again instead of working with half-loaded tables.
    if (!fLocalGlobal) {
        auto global = std::make_unique<TdmLocalGlobal>(&DMAppServerClient());
        global->RefreshTravelTypeCDS();
        global->RefreshRegionTaxCodeCDS();
        global->RefreshBranchCDS();
        global->RefreshARCBranchCDS();
        fLocalGlobal = std::move(global);
    }
    return *fLocalGlobal;
}

// ---------------------------------------------------------------- generation

void TDMLocalInterface::Generate_Invoice()
{
    TDMLocalInvoice &inv = DMInvoice();
    inv.StartTransaction();
    try {
        // Header and bookings get temporary keys before anything is written.
        // InsertInterfaceBookings skips bookings whose key is zero or more, so these keys must be
        // negative for the rows to be inserted.
        TransHdr.TRecNm = NextTempKey();
        for (TBookingRec &b : fBookings)
            b.TransDtl.DBookingNo = NextTempKey();
        // The payment step runs twice. This first pass comes before the inserts because the
        // booking and header rows store the pay statuses it settles; the second, with true, comes
        // when the rows it refers to exist.
        ApplyInterfacePayments(false);
        InsertInterfaceInvoice();
        InsertInterfaceBookings();
        ApplyInterfacePayments(true);
        InsertVendorPayments();
        // The invoice is committed with the record's removal, or not at all.
        DMLocalInterfaceRecord().JoinRecordLock();
        inv.CommitTransaction();
    } catch (...) {
        // The exception may arrive when the transaction has already ended, and then there is
        // nothing left to roll back. It is thrown on in either case, so the caller learns that no
        // invoice was made.
        if (inv.InTransaction())
            inv.RollbackTransaction();
        throw;
    }
    // Swaps the temporary header key for the invoice's real one after the commit; without a
    // positive key the temporary one stays.
    if (inv.RecNo() > 0)
        TransHdr.TRecNm = inv.RecNo();
}

void TDMLocalInterface::InsertInterfaceInvoice()
{
    const TransHdrRec &h = TransHdr;
    // A copy: -1 draws the branch's next number, which the header and the
    // payment remarks then carry; the record keeps its -1.
    qint64 invoiceNo = h.TInvNm;
    // Anything but a return is written as a sale, "S", adjustments included. The record locator is
    // cut to six characters and stored in capitals.
    DMInvoice().InsertInvoice(TransHdr.TRecNm, h.TCliNm, WordToDateTime(h.TIsuDt, 0), h.TBranch,
                              h.TPNRId.left(6).toUpper(), h.TRemark, h.TGroup.toUpper(), h.TARCNo,
                              PayStatusCode(h.TPayStat),
                              h.TType == Return_Tran ? QStringLiteral("R") : QStringLiteral("S"), invoiceNo,
                              WordToDateTime(h.TCreateDt, 0), h.TReceivedBy, h.HomeLinkNo, h.TMarketId);
    fInvoiceNumber = invoiceNo;
}

// From this call on, ClientHasAgents remembers its answers. Calling it again empties the memory,
// so each pass asks afresh and sees agents added to a client since the last one.
void TDMLocalInterface::KeepAnswersForPass()
{
    fKeepPassAnswers = true;
    fClientHasAgents.clear();
}

// fClientProfile must exist by now; InsertInterfaceBookings makes it just before calling. A
// remembered "no" counts as an answer too, which is why the test is for the entry and not for its
// value.
bool TDMLocalInterface::ClientHasAgents(qint64 ClientNo)
{
    if (auto it = fClientHasAgents.constFind(ClientNo); it != fClientHasAgents.cend())
        return *it;
    const bool has = fClientProfile->ProfileHasClientAgents(ClientNo);
    if (fKeepPassAnswers)
        fClientHasAgents.insert(ClientNo, has);
    return has;
}

void TDMLocalInterface::InsertInterfaceBookings()
{
    TDMLocalInvoice &inv = DMInvoice();
    if (!fClientProfile)
        fClientProfile = Create<TDMLocalProfile>(&DMAppServerClient());
    TDMLocalProfile *profile = fClientProfile.get();
    // The agents belong to the client, so the profile is loaded once and serves all bookings of
    // the invoice. Without a client number there is nothing to load.
    const bool clientAgents = TransHdr.TCliNm > 0 && ClientHasAgents(TransHdr.TCliNm);
    if (clientAgents)
        profile->LoadProfile(TransHdr.TCliNm, false);
    for (TBookingRec &b : fBookings) {
        TransDtlRec &d = b.TransDtl;
        // A key of zero or more belongs to a booking already stored; writing it again would double
        // the row and its details.
        if (d.DBookingNo >= 0)
            continue;
        d.DTrans = TransHdr.TRecNm;
        // Must come before the detail rows below: the insert replaces DBookingNo with the real
        // key, and UDIDs, segments, agents and taxes are all linked by it.
        InsertInterfaceBookingRow(b);
        // UDID numbers outside 1 to 999 and empty values are dropped without an error.
        for (auto it = d.DUDIDs.cbegin(); it != d.DUDIDs.cend(); ++it)
            if (it.key() >= 1 && it.key() <= 999 && !it.value().isEmpty())
                inv.InsertUDID(d.DTrans, d.DBookingNo, it.key(), it.value());
        // Fills in the segment fares before the loop below writes them.
        SplitSegmentFares(b);
        qint64 index = 0;
        for (const TSegmentRec &s : b.SegmentList)
            inv.InsertSegment(++index, d.DTrans, d.DBookingNo, s.Airline, s.ArriveCity.toUpper(),
                              WordToDateTime(s.ArriveDate, s.ArriveTime), s.Connection.left(1), s.DepartCity.toUpper(),
                              WordToDateTime(s.DepartDate, s.DepartTime), s.FareBasis.left(15),
                              QString::number(s.FlightNo), s.Fare, s.ClassOfSvc, s.TktDesig, s.Mileage,
                              s.DepartCityName, s.ArriveCityName, s.RecLoc.isEmpty() ? d.RecLoc : s.RecLoc);
        // Appends to AgentBkgList before it is written, so the client's agents are numbered after
        // those that came with the booking.
        if (clientAgents)
            AddClientProfileAgents(b, *profile);
        index = 0;
        for (const TAgentBkgRec &a : b.AgentBkgList)
            inv.InsertAgentBkg(d.DTrans, d.DBookingNo, ++index, a.AgentNo, WordToDateTime(a.DatePaid, 0), a.Remarks,
                               a.Amount, a.Rate, a.Status ? QStringLiteral("O") : QStringLiteral("I"), a.Action);
        for (const TTaxDetailItem &t : b.TaxDetailList)
            inv.InsertTaxDetail(d.DBookingNo, t.Code, t.Amount);
    }
}

void TDMLocalInterface::InsertInterfaceBookingRow(TBookingRec &Booking)
{
    TransDtlRec &d = Booking.TransDtl;
    TNewBookingValues v;
    v.IndexNo = d.DDtlNm;
    v.VendorNo = d.DVAcNm;
    v.StartTicketNo = TicketText(d.DTicNo);
    // The last ticket of a conjunction set: ticket 1234567890 with DConjs 2 ends at 1234567892. A
    // single ticket leaves the end empty.
    v.EndTicketNo = d.DConjs > 0 ? TicketText(d.DTicNo + d.DConjs) : QString();
    v.OrigTicketNo = TicketText(d.DOrigTktNo);
    v.ConfirmNo = d.DConfirmNo.toUpper();
    // Copies, because SegmentItinerary overwrites them with the dates of the first and last
    // segment. Without segments the booking's own dates and path are used.
    quint16 depart = d.DStrtD, ret = d.DEndD;
    v.Itinerary = Booking.SegmentList.isEmpty() ? d.DPath.toUpper()
                                                : SegmentItinerary(Booking.SegmentList, depart, ret);
    v.DepartDate = WordToDate(depart);
    v.ReturnDate = WordToDate(ret);
    v.FinalPayDate = WordToDate(d.DFinalPayDt);
    v.ResubmitDate = WordToDate(d.DPayDate);
    v.TotalFare = d.DTFare;
    v.Tax1Amt = d.DTaxAmt[0];
    v.Tax2Amt = d.DTaxAmt[1];
    v.Tax3Amt = d.DTaxAmt[2];
    v.Tax4Amt = d.DTaxAmt[3];
    v.GSTAmt = d.DGSTAmt;
    v.QSTAmt = d.DQSTAmt;
    v.CommAmt = d.DCmAmt;
    v.FaceValue = d.DARCFare;
    v.HighFare = d.DFullFare;
    v.LowFare = d.DLowFare;
    v.FinalPayAmt = d.DFinalPayAmt;
    v.FinalPayCommAmt = d.DFinalPayCmAmt;
    v.Tax1Rate = d.DTaxPct[0];
    v.Tax2Rate = d.DTaxPct[1];
    v.Tax3Rate = d.DTaxPct[2];
    v.Tax4Rate = d.DTaxPct[3];
    v.GSTRate = d.DGSTPct;
    v.QSTRate = d.DQSTPct;
    v.CommRate = d.DCmPct;
    // The enums count from zero and the tables from one, hence the +1 on both types; FindTrvlType
    // takes the same step back.
    v.TicketTypeNo = int(d.DTktInd) + 1;
    v.TravelTypeNo = int(d.DTrTyp) + 1;
    v.NumOfRooms = d.DNoOfRooms;
    v.NumInParty = d.DNoInParty;
    v.SubmitTo = SubmitToCode(d.DHowPy);
    // The statuses the payment step settled, so that the invoice's status,
    // which the database works out from its bookings, agrees with them.
    v.ClientPayStatus = d.DHowPy == Referral ? QStringLiteral("N")
                        : d.DCliPay == Closed ? QStringLiteral("C")
                                              : QStringLiteral("O");
    v.VendorPayStatus = d.DVenPay == Closed ? QStringLiteral("C") : QStringLiteral("O");
    v.FlownCarrier = d.DCarrier.toUpper();
    v.CarDesc = d.DDesc;
    v.FareCode = d.DFFCode.toUpper();
    v.PassengerName = d.DPasNm;
    v.PassengerDept = d.DDepartment;
    v.ValidAL = d.DAirline.toUpper();
    v.ClientRemarks = d.DCliRem;
    v.VendorRemarks = d.DVenRem;
    v.TourCode = d.TourCode.toUpper();
    v.TicketDesig = d.TicketDesig.toUpper();
    v.IntlInd = IntlCode(d.DIntlInd);
    v.ClientPaidByCC = d.DCliPayCC;
    v.ETicketInd = d.ETicketInd == QLatin1String("1");
    v.ConvTotalFare = d.ConvTotalFare;
    v.ConvCommAmt = d.ConvCommAmt;
    v.ConvTax1Amt = d.ConvTax1Amt;
    v.ConvTax2Amt = d.ConvTax2Amt;
    v.ConvTax3Amt = d.ConvTax3Amt;
    v.ConvTax4Amt = d.ConvTax4Amt;
    v.ConvGSTAmt = d.ConvGSTAmt;
    v.ConvQSTAmt = d.ConvQSTAmt;
    v.ConvClientGSTAmt = d.ConvClientGSTAmt;
    v.ConvFaceValue = d.ConvFaceValue;
    v.ConvRate = d.ConvRate;
    v.ConvCurrCode = d.CurrCode;
    v.ClientGSTAmt = d.ClientGSTAmt;
    v.ClientGSTRate = 0;
    // The client's form of payment is passed on in this field for referral bookings alone; for the
    // others it stays empty.
    v.QuorvelCC = d.DHowPy == Referral ? d.ClientFOP : QString();
    v.HostNo = d.HostLinkNo;
    v.RecLoc = d.RecLoc;
    // The invoice module numbers the row; its key replaces the temporary one.
    d.DBookingNo = -1;
    DMInvoice().InsertBookingFull(d.DBookingNo, d.DTrans, v);
}

// Always ten digits or nothing: 123 becomes "0000000123", 12345678901 keeps its last ten as
// "2345678901", and zero or less gives an empty string. The duplicate check uses the same form, so
// stored and compared numbers agree.
QString TDMLocalInterface::TicketText(qint64 TicketNo)
{
    if (TicketNo <= 0)
        return {};
    return QString::number(TicketNo).rightJustified(10, QLatin1Char('0')).right(10);
}

// Joins three-letter cities without separators. YYZ-YUL and YUL-LHR give "YYZYULLHR"; YYZ-LHR
// followed by CDG-YYZ gives "YYZLHRCDGYYZ", since the gap adds the new departure city. With no
// segments both dates are left as they came.
QString TDMLocalInterface::SegmentItinerary(const TSegmentRecList &Segments, quint16 &DepartDate,
                                            quint16 &ReturnDate)
{
    if (Segments.isEmpty())
        return {};
    QString path = City3(Segments.first().DepartCity);
    DepartDate = Segments.first().DepartDate;
    for (qsizetype i = 0; i < Segments.size(); ++i) {
        const TSegmentRec &s = Segments.at(i);
        // A surface break: the journey goes on from another city.
        if (i > 0 && s.DepartCity.toUpper() != Segments.at(i - 1).ArriveCity.toUpper())
            path += City3(s.DepartCity);
        path += City3(s.ArriveCity);
    }
    ReturnDate = Segments.last().ArriveDate;
    return path.toUpper();
}

void TDMLocalInterface::SplitSegmentFares(TBookingRec &Booking)
{
    const TransDtlRec &d = Booking.TransDtl;
    TSegmentRecList &segs = Booking.SegmentList;
    // Exchange tickets are left alone, and so is a booking where at least one segment already has
    // a fare: the split is for fares that are missing altogether.
    if (d.DTktInd == Tkt_ExAddColl || d.DTktInd == Tkt_ExRefund || segs.isEmpty())
        return;
    for (const TSegmentRec &s : segs)
        if (s.Fare != 0)
            return;
    // Each stopover starts a fare group; any number of groups.
    QList<qsizetype> lastOfGroup;
    QList<qint64> groupMiles;
    // A group runs from one stopover to the segment before the next. Its miles are summed, and the
    // index of its last segment is kept because that segment will carry the group's whole fare.
    for (qsizetype i = 0; i < segs.size(); ++i) {
        if (i == 0 || IsStopover(segs.at(i).Connection)) {
            lastOfGroup.append(i);
            groupMiles.append(0);
        }
        lastOfGroup.last() = i;
        groupMiles.last() += segs.at(i).Mileage;
    }
    // What is shared out is the fare's size without its sign, so refunds give positive segment
    // fares, less the four taxes and the client's GST.
    qint64 amount = d.DTFare < 0 ? Money::Negate(d.DTFare) : d.DTFare;
    for (qint64 tax : d.DTaxAmt)
        amount = Money::Subtract(amount, tax);
    amount = Money::Subtract(amount, d.ClientGSTAmt);
    qint64 totalMiles = 0;
    for (qint64 m : groupMiles)
        totalMiles += m;
    const qsizetype groups = lastOfGroup.size();
    qint64 given = 0;
    // Shares follow the miles: 1000 over groups of 100 and 200 miles gives 333 to the first. With
    // no mileage at all the split is even, which also avoids dividing by zero.
    for (qsizetype g = 0; g + 1 < groups; ++g) {
        const qint64 share = totalMiles == 0
                                 ? amount / groups
                                 : Money::MulDiv(amount, groupMiles.at(g), totalMiles, TMoneyRounding::HalfAwayFromZero);
        segs[lastOfGroup.at(g)].Fare = share;
        given = Money::Add(given, share);
    }
    // The last group takes the remainder, 667 in that example, so rounding can't make the segment
    // fares differ from the amount. With a single group the loop doesn't run and it gets
    // everything.
    segs[lastOfGroup.last()].Fare = Money::Subtract(amount, given);
}

// Expects a profile already loaded for the client; if its agent rows aren't open, the booking is
// left unchanged.
void TDMLocalInterface::AddClientProfileAgents(TBookingRec &Booking, TDMLocalProfile &Profile)
{
    TClientDataSet &agents = Profile.ProfileAgentCDS();
    if (!agents.Active())
        return;
    const QDate issued = WordToDate(TransHdr.TIsuDt);
    for (agents.First(); !agents.Eof(); agents.Next()) {
        const TField *start = agents.FieldByName(QStringLiteral("StartDate"));
        const TField *end = agents.FieldByName(QStringLiteral("EndDate"));
        // Both limits are inclusive and measured against the invoice's issue date, not today's; an
        // empty start or end leaves that side open.
        if (!start->IsNull() && start->AsDateTime().date() > issued)
            continue;
        if (!end->IsNull() && end->AsDateTime().date() < issued)
            continue;
        TAgentBkgRec a;
        a.AgentNo = agents.FieldByName(QStringLiteral("Agent_LinkNo"))->AsLargeInt();
        a.Amount = agents.FieldByName(QStringLiteral("Amount"))->AsLargeInt();
        a.Rate = agents.FieldByName(QStringLiteral("Rate"))->AsInteger();
        a.Status = Text(agents, "AgentStatus_LinkCode") == QLatin1String("O");
        a.Remarks = Text(agents, "Remarks").left(50);
        // A rate, in hundredths of a percent, overrides the fixed amount: commission 20000 at rate
        // 250 gives 500. With rate 0 the profile's amount stands.
        if (a.Rate != 0)
            a.Amount = Money::MulDiv(Booking.TransDtl.DCmAmt, a.Rate, 10000, TMoneyRounding::HalfAwayFromZero);
        Booking.AgentBkgList.append(a);
    }
}

// ---------------------------------------------------------------- branch and duplicates

bool TDMLocalInterface::Find_Branch(qint32 &BranchNo, qint32 &ARC_Id, QString &Branch_Id, bool &BranchNoInvalid,
                                    bool &ARCNoInvalid)
{
    // On entry BranchNo -1 means not given. ARC_Id -1 means the record has no ARC number, while 0
    // asks for the branch's own to be filled in. On a failed search BranchNo ends as -1 and the
    // result is false; the two flags tell which number was at fault, and both can stay false.
    BranchNoInvalid = false;
    ARCNoInvalid = false;
    DefaultsRec &defaults = GetDefaults();
    TdmLocalGlobal &global = GetLocalGlobal();
    TClientDataSet &branches = global.BranchCDS();
    TClientDataSet &arcBranches = global.ARCBranchCDS();
    auto branchNoIs = [](qint32 No) {
        return [No](const TDataSet &r) {
            const TField *f = r.FieldByName(QStringLiteral("BranchNo"));
            return !f->IsNull() && f->AsInteger() == No;
        };
    };
    auto arcBranchExists = [&](qint32 ArcNo) {
        return FindRow(arcBranches, [ArcNo](const TDataSet &r) {
            const TField *f = r.FieldByName(QStringLiteral("ARCNo"));
            return !f->IsNull() && f->AsInteger() == ArcNo;
        });
    };
    // Setting 38 names the default branch; when it isn't set, -1 comes back and the branch counts
    // as not found.
    auto defaultBranch = [&] {
        auto settings = Create<TDMLocalGlobalSettings>(&DMAppServerClient());
        return Misc::StrToInt32(settings->GetGlobalSetting(kAppType, 38, QStringLiteral("-1")));
    };
    auto invalidate = [&] {
        BranchNo = -1;
        Branch_Id.clear();
    };

    // With branches switched off everything goes to branch 0, whatever number the record carried.
    if (defaults.AllowBranch == 0) {
        BranchNo = 0;
    } else if (BranchNo == -1) {
        // A branch id takes precedence over the ARC number. If no active branch has it, BranchNo
        // stays -1 and the ARC number isn't tried in its place.
        if (!Branch_Id.isEmpty()) {
            const QString id = Branch_Id.toUpper();
            BranchNo = FindRow(branches, [&](const TDataSet &r) {
                           return IsActive(r) && Text(r, "BranchID").toUpper() == id;
                       })
                           ? branches.FieldByName(QStringLiteral("BranchNo"))->AsInteger()
                           : -1;
        } else if (ARC_Id != 0 && ARC_Id != -1) {
            // -1 is a record without an ARC number, as below: the default branch.
            if (!arcBranchExists(ARC_Id)) {
                invalidate();
                ARCNoInvalid = true;
            } else if (FindRow(branches, [&](const TDataSet &r) {
                           const TField *f = r.FieldByName(QStringLiteral("ARCNo"));
                           return IsActive(r) && !f->IsNull() && f->AsInteger() == ARC_Id;
                       })) {
                BranchNo = branches.FieldByName(QStringLiteral("BranchNo"))->AsInteger();
            } else {
                // The ARC number is known but no active branch uses it, so the default branch
                // takes the record.
                BranchNo = defaultBranch();
            }
        } else {
            BranchNo = defaultBranch();
        }
    } else if (BranchNo < 0 || BranchNo > 1000) {
        // A number outside 0 to 1000 is refused without raising a flag; BranchNoInvalid is for a
        // number in range that no active branch has.
        invalidate();
    } else if (!FindRow(branches, [&](const TDataSet &r) { return IsActive(r) && branchNoIs(BranchNo)(r); })) {
        invalidate();
        BranchNoInvalid = true;
    }

    // Checked again here because a branch given by number or id, or branch 0, reaches this point
    // without its ARC number having been looked at. An unknown one rejects the branch even if the
    // branch itself was found.
    if (ARC_Id != 0 && ARC_Id != -1) {
        if (!arcBranchExists(ARC_Id)) {
            invalidate();
            ARCNoInvalid = true;
        }
    } else if (ARC_Id == 0) {
        // Takes the ARC number from the branch, or -1 if the branch has none, so that 0 doesn't
        // come back from a successful search.
        if (FindRow(branches, branchNoIs(BranchNo))) {
            const TField *f = branches.FieldByName(QStringLiteral("ARCNo"));
            ARC_Id = f->IsNull() || f->AsInteger() == 0 ? -1 : f->AsInteger();
        } else {
            invalidate();
        }
    }

    // Searched once more because BranchNo may have changed above and the cursor may stand
    // elsewhere. The bank accounts and the rates below are read from this row, so the dataset must
    // not be moved in between.
    const bool branchFound = FindRow(branches, branchNoIs(BranchNo));
    auto bank = [&](const char *Name) {
        if (!branchFound)
            return -1;
        const TField *f = FieldByLiteral(branches, Name);
        return f->IsNull() ? -1 : f->AsInteger();
    };
    defaults.BranchBankAcct = bank("Bank_LinkNo");
    defaults.BranchCCMerchBankAcct = bank("BankCCMerchant_LinkNo");

    // The rates are read again only when the branch differs from the last one. The fallback goes
    // to settings 22 and 23 and not to the values in defaults, since those may still be the
    // previous branch's rates.
    if (TSessionValues::Current().CountryVersionNo == 2 && BranchNo != LastQSTBranch) {
        auto settings = Create<TDMLocalGlobalSettings>(&DMAppServerClient());
        if (!branchFound || !ScaledRate(branches, "GSTRate", 100, defaults.GSTPct))
            defaults.GSTPct = quint16(Misc::StrToInt32(settings->GetGlobalSetting(kAppType, 22, QString())));
        if (!branchFound || !ScaledRate(branches, "QSTRate", 1000, defaults.QSTPct))
            defaults.QSTPct = quint16(Misc::StrToInt32(settings->GetGlobalSetting(kAppType, 23, QString())));
        LastQSTBranch = BranchNo;
    }
    return BranchNo != -1;
}

// The confirmation number is trimmed first, so stray blanks or a trailing carriage return in the
// import don't hide a duplicate.
bool TDMLocalInterface::CheckDupeConfirmNo(const QString &ConfirmNo, qint64 VendorNo, const QString &SubmitToCode)
{
    return DMInvoice().CheckDupeConfirmNo(TrimBlanksAndCR(ConfirmNo), VendorNo, SubmitToCode, -1, -1);
}

bool TDMLocalInterface::CheckDupeTicketNo(TranTypes InvoiceType, qint64 TicketNo)
{
    // Looks first at the bookings in memory, which the database can't know about yet; only those
    // submitted through ARC count.
    for (const TBookingRec &b : fBookings)
        if (b.TransDtl.DHowPy == ARC && b.TransDtl.DTicNo == TicketNo)
            return true;
    // An adjustment is compared with the bookings in memory alone; a ticket already in the
    // database is no duplicate for it.
    if (InvoiceType == Adjust_Tran)
        return false;
    return DMInvoice().CheckDupeTicket(TicketText(TicketNo),
                                       InvoiceType == Return_Tran ? QStringLiteral("R") : QStringLiteral("S"), -1, -1);
}

bool TDMLocalInterface::CheckDupeInvoiceNo(qint64 InvoiceNo, qint32 Branch, TranTypes InvType)
{
    // An adjustment is written as a sale, so a sale with the number is its duplicate.
    return DMInvoice().CheckDupeInvoice(InvType == Return_Tran ? QStringLiteral("R") : QStringLiteral("S"), Branch,
                                        InvoiceNo);
}

// ---------------------------------------------------------------- pending records

void TDMLocalInterface::UpdateImportRec(qint64, const QString &ErrorMsg)
{
    // The column's width: a longer reason (a database refusal, say) would
    // fail the very save that sets the record aside; its messages keep it whole.
    const QString reason = ErrorMsg.left(80);
    // Every stamp in the interface store is UTC, so the pending list compares like with like.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The record number passed in isn't used: the stamp and the reason go to the row the pending
    // list currently stands on.
    TClientDataSet *rows = MainQueryDataset();
    if (rows && rows->Active() && !rows->IsEmpty()) {
        rows->Edit();
        rows->FieldByName(QStringLiteral("Process_TimeStamp"))->SetAsDateTime(now);
        rows->FieldByName(QStringLiteral("Process_ErrorMsg"))->SetAsString(reason);
        TField *recLoc = rows->FieldByName(QStringLiteral("RecLoc"));
        if (recLoc->AsString().isEmpty())
            recLoc->SetAsString(QStringLiteral(" "));
        rows->Post();
    }
    // The record module holds its own copy of the record, which gets the same time and reason. Its
    // message column is looked up with FindField because it may be absent there, and the time
    // stamp is then set without it.
    TClientDataSet *stored = DMLocalInterfaceRecord().MainQueryDataset();
    if (stored && stored->Active() && !stored->Eof()) {
        stored->Edit();
        stored->FieldByName(QStringLiteral("Process_TimeStamp"))->SetAsDateTime(now);
        if (TField *msg = stored->FindField(QStringLiteral("Process_ErrorMsg")))
            msg->SetAsString(reason);
        stored->Post();
    }
}

void TDMLocalInterface::RunQuery()
{
    // The nested datasets belong to the previous result. They are cleared before the query, so if
    // it throws or brings no open rows, null is left and not a pointer into old data.
    fInvoiceCDS = fBookingCDS = fAgentCDS = fSegmentCDS = fTaxDetailCDS = fUDIDCDS = nullptr;
    TDMLocalBaseUpdateDataset::RunQuery();
    TClientDataSet *rows = MainQueryDataset();
    if (!rows || !rows->Active())
        return;
    // Orders the list by invoice, with recno last to settle ties between rows that share number
    // and type.
    CreateIndex(*rows, QStringLiteral("SortIndex"), QStringLiteral("sortinvoiceno;invoiceno;invoicetype;recno"),
                QString());
    BindNested();
}

void TDMLocalInterface::BindNested()
{
    // Null passes down: without the Invoice field, Booking and its four details come out null too.
    // The field type is tested before the cast, so a column of the same name that holds plain data
    // is not mistaken for a dataset.
    auto nested = [](TClientDataSet *Parent, const char *Name) -> TClientDataSet * {
        if (!Parent)
            return nullptr;
        TField *f = FindFieldByLiteral(*Parent, Name);
        return f && f->DataType() == ftDataSet ? static_cast<TDataSetField *>(f)->NestedDataSet() : nullptr;
    };
    fInvoiceCDS = nested(MainQueryDataset(), "Invoice");
    fBookingCDS = nested(fInvoiceCDS, "Booking");
    fAgentCDS = nested(fBookingCDS, "Agent");
    fSegmentCDS = nested(fBookingCDS, "Segment");
    fTaxDetailCDS = nested(fBookingCDS, "TaxDetail");
    fUDIDCDS = nested(fBookingCDS, "UDID");
}

void TDMLocalInterface::RunImportQuery(const QDateTime &TimeStamp, qint32 ARCNo, bool IgnoreProcessed,
                                       bool IncludeDetail)
{
    // Has to come first, since the parameters are set on the prepared query. An invalid time stamp
    // or an ARC number of zero or less leaves its parameter unset instead of passing a value.
    PrepareQuery();
    if (TimeStamp.isValid())
        ParamByName(QStringLiteral("Timestamp")).SetAsDateTime(TimeStamp);
    if (ARCNo > 0)
        ParamByName(QStringLiteral("ARCNo")).SetAsInteger(ARCNo);
    ParamByName(QStringLiteral("IgnoreProcessed")).SetAsBoolean(IgnoreProcessed);
    ParamByName(QStringLiteral("IncludeDetail")).SetAsBoolean(IncludeDetail);
    RunQuery();
}

int TDMLocalInterface::ImportFromFile(const QString &Filename)
{
    return DMLocalInterfaceRecord().ImportFromFile(Filename);
}

void TDMLocalInterface::DeleteImportRec()
{
    DMLocalInterfaceRecord().RemoveInterfaceRecord();
}

// Load, save, cancel and delete all go to the one record module created with this object, so they
// act on the record it currently holds.
bool TDMLocalInterface::LoadInterfaceRecord(qint64 RecNo, const QDateTime &Time_Stamp, QString &InterfaceText)
{
    return DMLocalInterfaceRecord().LoadInterfaceRecord(RecNo, Time_Stamp, InterfaceText);
}

void TDMLocalInterface::SaveInterfaceRecord()
{
    DMLocalInterfaceRecord().SaveInterfaceRecords();
}

void TDMLocalInterface::CancelInterfaceRecord()
{
    DMLocalInterfaceRecord().CancelInterfaceRecord();
}

void TDMLocalInterface::SaveProcessingLog(const QString &Buf)
{
    DMLocalInterfaceRecord().SaveProcessingLog(Buf);
}

void TDMLocalInterface::Log_Interface_Msg(const QString &Msg, qint32 MsgSource, qint32 MsgType, qint32 MsgCategory,
                                          qint64 Interface_LinkNo)
{
    DMLocalInterfaceRecord().Log_Interface_Msg(Msg, MsgSource, MsgType, MsgCategory, QString(), 0, Interface_LinkNo);
}

// ---------------------------------------------------------------- forwarders

void TDMLocalInterface::ApplyInterfacePayments(bool DoInsert)
{
    Payments().ApplyInterfacePayments(DoInsert);
}

void TDMLocalInterface::InsertVendorPayments()
{
    Payments().InsertVendorPayments();
}

void TDMLocalInterface::GetHSTRate(TrvlCategories TvlCategory, const QString &IntlInd, qint64 ClientNo,
                                   qint64 VendorNo, const QString &Itin, qint64 &GSTOnCommAmt, qint32 &GSTOnCommRate,
                                   QString &GSTRuleMsg)
{
    Taxes().GetHSTRate(TvlCategory, IntlInd, ClientNo, VendorNo, Itin, GSTOnCommAmt, GSTOnCommRate, GSTRuleMsg);
}

// QSTOnCommRate has to hold the agency's own rate on entry, because it is kept where the tax
// applies; the amount, rate and message all come back through the references.
void TDMLocalInterface::GetQSTRate(TrvlCategories TvlCategory, const QString &IntlInd, qint64 ClientNo,
                                   qint64 VendorNo, const QString &Itin, qint64 &QSTOnCommAmt, qint32 &QSTOnCommRate,
                                   QString &QSTRuleMsg)
{
    Taxes().GetQSTRate(TvlCategory, IntlInd, ClientNo, VendorNo, Itin, QSTOnCommAmt, QSTOnCommRate, QSTRuleMsg);
}

bool TDMLocalInterface::FindProvinceRate(const QString &Province, qint32 &Rate)
{
    return Taxes().FindProvinceRate(Province, Rate);
}

// This and the three calls below reach the same TInterfaceInvoiceUpdate object, so whatever it
// holds carries over from one call to the next.
qint32 TDMLocalInterface::Update_Invoice(QString &InvoiceNumberList, QString &MsgList, qint64 Source_RecNo)
{
    return InvoiceUpdate().Update_Invoice(InvoiceNumberList, MsgList, Source_RecNo);
}

qint64 TDMLocalInterface::Check_Append_Invoice()
{
    return InvoiceUpdate().Check_Append_Invoice();
}

void TDMLocalInterface::Append_Invoice()
{
    InvoiceUpdate().Append_Invoice();
}

bool TDMLocalInterface::FindOrigTicketNo(const QString &TicketNo, qint64 &OrigInvoiceNo, qint64 &OrigBookingNo)
{
    return InvoiceUpdate().FindOrigTicketNo(TicketNo, OrigInvoiceNo, OrigBookingNo);
}
