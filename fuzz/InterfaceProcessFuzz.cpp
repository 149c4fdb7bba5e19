// Feeds any bytes through interface processing as one loaded record: read
// line by line into the import records, checked against lookups that answer
// from fixed values, and dispatched. The first byte picks the reservation
// system and the country version, the second whether the run is automatic
// or answers its prompts. A number out of range is the user's error; any
// other failure, or import records beyond their capacities, is a finding.

#include "framework/client/TGlobalDefaults.h"
#include "framework/client/TGlobalLookupLists.h"
#include "framework/client/TSessionValues.h"
#include "interface/client/TIntfConverterCalls.h"
#include "interface/client/TIntfProcessor.h"
#include "interface/client/TIntfUnattendedPrompter.h"
#include "platform/Exception.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
// Stands in for the lookups and owns the header, bookings and defaults that the processor reaches
// by reference. The entry point builds a new one for each input and inspects Hdr and List after
// the run. Many answers depend on the shape of an id, so the input can steer processing into both
// the found and the refused branches.
class TFixedConverter : public TIntfConverterCalls
{
public:
    TransHdrRec Hdr;
    TBookingRecList List;
    DefaultsRec Defaults;

    TransHdrRec &Header() override { return Hdr; }
    TBookingRecList &Bookings() override { return List; }
    DefaultsRec &GetDefaults() override { return Defaults; }
    void FindTrvlType(const QString &S, TrvlTypes &TType, TrvlCategories &TTCat) override
    {
        // Any other text leaves both outputs as the caller set them.
        if (S == QLatin1String("1")) {
            TType = Tr_Hotel;
            TTCat = TC_Hotel;
        } else if (S == QLatin1String("2")) {
            TType = Tr_Car;
            TTCat = TC_Car;
        } else if (S == QLatin1String("0")) {
            TType = Tr_Air;
            TTCat = TC_Air;
        }
    }
    double GetConversionRate(const QString &, const QString &) override { return 12500; }
    void GetHSTRate(TrvlCategories, const QString &, qint64, qint64, const QString &, qint64 &Amount, qint32 &Rate,
                    QString &RuleMsg) override
    {
        Amount = 0;
        Rate = 1300;
        RuleMsg = QStringLiteral("HST rule");
    }
    void GetQSTRate(TrvlCategories, const QString &, qint64, qint64, const QString &, qint64 &Amount, qint32 &Rate,
                    QString &RuleMsg) override
    {
        Amount = 0;
        Rate = 9975;
        RuleMsg.clear();
    }
    bool Find_Branch(qint32 &BranchNo, qint32 &, QString &, bool &BranchNoInvalid, bool &) override
    {
        // Branches 1 and 2 exist; branch 3, for example, sets the invalid flag and returns false.
        BranchNoInvalid = BranchNo != 1 && BranchNo != 2;
        return !BranchNoInvalid;
    }
    bool CheckDupeInvoiceNo(qint64 InvoiceNo, qint32, TranTypes) override
    {
        // The limit is the largest signed 32-bit value, so 2147483648 throws and ends the run
        // through the entry point's catch. Below it, 500 is the one duplicate.
        if (InvoiceNo > 2147483647)
            throw Exception(QStringLiteral("Invoice Number %1 Is Out Of Range").arg(InvoiceNo));
        return InvoiceNo == 500;
    }
    qint64 Check_Append_Invoice() override { return Hdr.TPNRId.startsWith(QLatin1Char('A')) ? 77 : 0; }
    bool Find_Client(const QString &ProfileId, qint64 &ClientNo, InfoTypes &ClientType, bool &Active,
                     bool &MultiMatch) override
    {
        ClientNo = 100;
        ClientType = Com;
        Active = ProfileId != QLatin1String("OLD");
        MultiMatch = ProfileId == QLatin1String("TWO");
        // Inactive and ambiguous ids count as found, so "OLD" returns true with Active false and
        // "TWO" returns true with MultiMatch set. "B1" returns false, although ClientNo has
        // already been set to 100.
        return ProfileId.startsWith(QLatin1Char('A')) || !Active || MultiMatch;
    }
    bool UpdateEmail(qint64, const QString &Email) override { return Email.contains(QLatin1Char('@')); }
    void Find_Vendor(const QString &, const QString &ProfileId, const QString &, const QString &, const QString &,
                     const QString &Phone, qint64 &VendorNo, qint32 &VendorCmRate, qint32, const QString &,
                     const QString &, const QString &, bool &Active, bool &MultiMatch, bool &MatchPhone,
                     bool) override
    {
        // An empty id means no vendor. A two-character id gives vendor 200 with rate 700, while
        // "OLD" gives 200 with rate -1 and inactive.
        VendorNo = ProfileId.isEmpty() ? 0 : 200;
        VendorCmRate = ProfileId.size() > 2 ? -1 : 700;
        Active = ProfileId != QLatin1String("OLD");
        MultiMatch = ProfileId == QLatin1String("TWO");
        MatchPhone = !Phone.isEmpty();
    }
    qint64 CreateHotelVendor(const QString &, const QString &, const QString &, const QString &, const QString &,
                             const QString &, const QString &InterfaceId, const QString &, const QString &,
                             TrvlCategories) override
    {
        // An id of six or more characters takes the failure path; shorter ones get 201, distinct
        // from the 200 of Find_Vendor.
        if (InterfaceId.size() > 5)
            throw Exception(QStringLiteral("Error Saving Profile"));
        return 201;
    }
    bool Find_Agent(const QString &AgentId, qint64 &AgentNo, const QString &, qint32, qint32 &Rate, qint64 &Amount,
                    bool &Active) override
    {
        AgentNo = 300;
        Rate = 2500;
        Amount = 0;
        Active = AgentId != QLatin1String("OLD");
        return !AgentId.isEmpty();
    }
    void ReadAgentRate(qint64, const QString &, qint32, qint32 &Rate, qint64 &Amount) override
    {
        Rate = 1000;
        Amount = 0;
    }
    // Multiples of seven are duplicates: 14 is, 15 is not, and 0 is as well.
    bool CheckDupeTicketNo(TranTypes, qint64 TicketNo) override { return TicketNo % 7 == 0; }
    bool CheckDupeConfirmNo(const QString &ConfirmNo, qint64, const QString &) override
    {
        return ConfirmNo.startsWith(QLatin1Char('D'));
    }
    void Log_Interface_Msg(const QString &, qint32, qint32, qint32, qint64) override {}
    void Generate_Invoice() override
    {
        // A fourth booking makes saving fail, which exercises the processor's handling of an
        // exception at this step.
        if (List.size() > 3)
            throw Exception(QStringLiteral("Error Saving Invoice: "));
    }
    void KeepAnswersForPass() override {}
    void Append_Invoice() override {}
    qint32 Update_Invoice(QString &InvoiceNumberList, QString &MsgList, qint64) override
    {
        InvoiceNumberList = QStringLiteral("41/1");
        MsgList = QStringLiteral("one\r\ntwo");
        // The id's length selects the result: lengths 0, 1 and 2 give -1, 0 and 1, and length 3
        // gives -1 again.
        return Hdr.TPNRId.size() % 3 - 1;
    }
    bool FindOrigTicketNo(const QString &TicketNo, qint64 &OrigInvoiceNo, qint64 &OrigBookingNo) override
    {
        OrigInvoiceNo = 1;
        OrigBookingNo = 2;
        return TicketNo.endsWith(QLatin1Char('1'));
    }
    void FindBookingToVoid(const QString &TicketNo, const QString &, qint64 &InvoiceNo, qint64 &BookingNo,
                           qint64 &InvoiceNumber) override
    {
        // A last digit of 9 simulates a ticket that cannot be found; every other number resolves
        // to the same booking.
        if (TicketNo.endsWith(QLatin1Char('9')))
            throw Exception(QStringLiteral("Unable To Void Ticket %1: Ticket Was Not Found.").arg(TicketNo));
        InvoiceNo = 1;
        BookingNo = 2;
        InvoiceNumber = 41;
    }
    bool FindValidBooking(qint64) override { return false; }
    void VoidBooking(qint64) override {}
    void VoidInvoice(qint64) override {}
};

// Answers from the input: Modify, Ignore, Ignore All or Abort in turn, and
// every selection dialog chooses a value.
class TCyclingPrompter : public TIntfUnattendedPrompter
{
public:
    // The seed is the input's second byte, so the same input replays the same sequence of answers.
    explicit TCyclingPrompter(quint8 Seed) : fNext(Seed) {}
    bool Automatic() const override { return false; }
    // Seed 5 answers 1, 2, 3, 0 and so on. ConfirmInactive advances the same counter, so its calls
    // shift this sequence. The wrap from 255 to 0 does not break the cycle, because 256 is a
    // multiple of 4.
    TErrPromptAnswer ErrPrompt(const QString &, bool) override { return TErrPromptAnswer(fNext++ % 4); }
    bool ConfirmInactive(const QString &) override { return fNext++ % 2 == 0; }
    bool SelBranch(qint32 &BranchNo, qint32 &) override
    {
        BranchNo = 1;
        return true;
    }
    bool SelInvNumber(qint64 &InvoiceNo, qint32 &, TranTypes) override
    {
        // Not the 500 that CheckDupeInvoiceNo reports, so the chosen number passes the duplicate
        // check.
        InvoiceNo = 600;
        return true;
    }
    bool SelClient(const TClientChoice &, qint64 &ClientNo, InfoTypes &ClientType) override
    {
        ClientNo = 101;
        ClientType = Ind;
        return true;
    }
    bool SelDate(quint16 &DayNo) override
    {
        DayNo = 16954;
        return true;
    }
    bool SelVendor(const TVendorChoice &, qint64 &VendorNo, qint32 &CommRate) override
    {
        VendorNo = 202;
        CommRate = 500;
        return true;
    }
    bool SelAgent(const QString &, qint64 &AgentNo) override
    {
        AgentNo = 301;
        return true;
    }
    bool SelTicketNo(qint64 &TicketNo) override
    {
        // Leaves remainder 3 when divided by 7, so CheckDupeTicketNo does not report the chosen
        // number as a duplicate.
        TicketNo = 1234567890;
        return true;
    }
    bool ConfirmVoidInvoice(qint64, qint64) override { return true; }
    bool ShowRefundInvoice(qint64, qint64, const TBookingRec &) override { return true; }

private:
    quint8 fNext;
};

// Fills the process-wide singletons once; they stay in place for all later inputs, unlike the
// converter and prompters, which are rebuilt each time.
void Setup()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    TGlobalDefaults &g = TGlobalDefaults::Instance();
    g.Tax1Code = QStringLiteral("US");
    g.Tax2Code = QStringLiteral("XF");
    g.Tax3Code = QStringLiteral("AY");
    g.Tax4Code = QStringLiteral("ZP");
    g.GSTVATTaxCode = QStringLiteral("XG");
    g.DefaultCurrencyCode = QStringLiteral("USD");
    g.WSInvoiceNumberPrepend = 9;
    g.AllowIFDupeTicketNo = 2;
    g.AllowIFDupeConfirmNo = 2;
    g.AutoCreateVendorProfile = true;
    g.NoGSTIntlAir = true;
    TGlobalLookupLists &l = TGlobalLookupLists::Instance();
    l.BankList = {QStringLiteral("4\tBank")};
    l.HomeCodeList = {QStringLiteral("1\tHOME\tHome")};
    l.HostCodeList = {QStringLiteral("2\tHOST\tHost")};
}

// Aborts instead of throwing, so a broken rule stops the fuzzer with the input at hand, and unlike
// assert it still works when NDEBUG is defined.
void Require(bool Ok)
{
    if (!Ok)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    // Both control bytes must exist before they are read, and Size - 2 is unsigned and would wrap
    // for a shorter input. Exactly two bytes give an empty record.
    if (Size < 2)
        return 0;
    Setup();
    // Bits 3 to 5 give a country version from 1 to 8, and the low three bits later give the
    // reservation system. A first byte of 42 yields version 6 and system 2; the top two bits have
    // no effect.
    TSessionValues::Current().CountryVersionNo = 1 + (Data[0] >> 3) % 8;
    TFixedConverter converter;
    // Bits 4 and 5 of the second byte give 0 to 3, bit 3 sets AllowBranchId and bit 0 picks the
    // prompter. 0xB9 gives 3, true and the answering prompter.
    converter.Defaults.AllowIFVoid = quint8(Data[1] >> 4) % 4;
    converter.Defaults.AllowBranchId = (Data[1] & 8) != 0;
    TIntfUnattendedPrompter automatic;
    TCyclingPrompter answering(Data[1]);
    TIntfPrompter &prompter = (Data[1] & 1) ? static_cast<TIntfPrompter &>(answering) : automatic;
    TIntfProcessor processor(converter, prompter);
    processor.StartRun();
    // Latin-1 maps each byte to one character, so no input is rejected or altered before it
    // reaches the processor.
    const QString text = QString::fromLatin1(reinterpret_cast<const char *>(Data + 2), qsizetype(Size - 2));
    // Counts the lines that start with 1, the first line separately since no line break precedes
    // it. "1A\r\n1B\r\n2C" counts 2, the upper limit for the bookings checked below.
    const int bookingLines = int(text.count(QLatin1String("\r\n1"))) + (text.startsWith(QLatin1Char('1')) ? 1 : 0);
    try {
        processor.ProcessRecord(text, Data[0] % 8, 1, true, 2);
    } catch (const Exception &) {
        // The conversion error of a number out of range.
        return 0;
    }
    // These checks run only when processing returns normally; a caught exception leaves before
    // them, so a half-filled header or booking is not judged.
    Require(converter.List.size() <= bookingLines);
    Require(converter.Hdr.TPNRId.size() <= 10 && converter.Hdr.TGroup.size() <= 128);
    for (int i = 0; i < converter.List.size(); ++i) {
        const TransDtlRec &d = converter.List.at(i).TransDtl;
        Require(d.DCarrier.size() <= 84 && d.DPath.size() <= 87 && d.DConfirmNo.size() <= 25);
        for (auto it = d.DUDIDs.begin(); it != d.DUDIDs.end(); ++it)
            Require(it.key() >= 1 && it.key() <= 999);
        // A tax entry must carry a code of one to three characters; an empty one counts as a
        // failure too.
        for (const TTaxDetailItem &t : converter.List.at(i).TaxDetailList)
            Require(!t.Code.isEmpty() && t.Code.size() <= 3);
    }
    return 0;
}
