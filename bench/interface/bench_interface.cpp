// Unattended interface processing (a pending pass of the processor over the
// stored records, each made into an invoice in one save) against the same
// rows inserted by hand-written SQL, one transaction per invoice, on
// embedded Firebird and (with VESKO_TEST_PG) PostgreSQL.
//
// 10,000 pending records of one air booking with two segments, an agent
// commission, a tax line and a cash payment; VESKO_BENCH_ROWS sets the
// number (a small number makes a quick check). The records are stored and
// the tables emptied outside the timing; every run must leave the same rows
// in every table. The processor/hand ratios are printed at the end.
#include "database/ciphers/RijndaelCipher.h"
#include "database/permissions/KDVUserPermissions.h"
#include "database/session/BaseDatabaseDM.h"
#include "foundation/log/DebugLog.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TGlobalDefaults.h"
#include "foundation/text/AnsiCodec.h"
#include "foundation/zip/ZipProcs.h"
#include "framework/client/TSessionValues.h"
#include "interface/client/TDMLocalInterface.h"
#include "interface/client/TDMLocalInterfaceRecord.h"
#include "interface/client/TIntfConverterLink.h"
#include "interface/client/TIntfPendingRun.h"
#include "interface/client/TIntfProcessor.h"
#include "interface/client/TIntfUnattendedPrompter.h"
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlResult.h"
#include "platform/sql/TSqlStatement.h"
#include "platform/sql/TSqlTransaction.h"
#include "support/TestDatabases.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>
#include <cstdio>
#include <map>
#include <tuple>
#include "../support/BenchDatabase.h"
#include "../support/BenchInsert.h"
#include "../support/TBenchKeyDraws.h"
#include "../support/TBenchOwnedProfiles.h"
#include "../support/TRatioReporter.h"

namespace {

const int kRecords = qEnvironmentVariableIsSet("VESKO_BENCH_ROWS") ? qEnvironmentVariableIntValue("VESKO_BENCH_ROWS")
                                                                    : 10000;
constexpr qint64 kFirstTicket = 1000000000;

struct TBenchDb
{
    std::unique_ptr<TTestDatabase> Db;
    std::unique_ptr<TBaseDatabaseDataModule> Session;
    std::unique_ptr<TDMAppServerClient> Connection;
    std::map<QString, qint64> ProcessedRows;
};

std::map<int, TBenchDb> &Benches()
{
    static std::map<int, TBenchDb> dbs;
    return dbs;
}

void Exec(TTestDatabase &Db, const QString &Sql)
{
    auto c = Db.Connect();
    auto t = c->StartTransaction();
    t->Execute(Sql);
    t->Commit();
}

// Rows of every table of the schema, so that a row written on one side
// only shows.
std::map<QString, qint64> RowCounts(TTestDatabase &Db)
{
    auto c = Db.Connect();
    auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
    const QString tables =
        Db.Engine() == TSqlEngine::Firebird
            ? QStringLiteral("select trim(rdb$relation_name) from rdb$relations where rdb$system_flag = 0 and "
                             "rdb$view_blr is null and rdb$relation_type = 0")
            : QStringLiteral("select table_name from information_schema.tables where table_schema = "
                             "current_schema() and table_type = 'BASE TABLE'");
    std::map<QString, qint64> counts;
    for (const QVariantList &r : t->SelectRows(tables))
        counts[r.value(0).toString().toUpper()] =
            t->SelectValue(QStringLiteral("select count(*) from ") + r.value(0).toString()).toLongLong();
    return counts;
}

// Header, one ARC air booking (total 10800 of base 10000 and tax 800, 10 %
// commission), two segments, an agent and a tax line; paid in cash.
QByteArray RecordText(int N)
{
    QStringList h(20);
    h[0] = QStringLiteral("0");
    h[1] = QString::number(N);
    h[3] = QStringLiteral("060126");
    h[4] = QStringLiteral("ACME CORP");
    h[5] = QStringLiteral("ACME");
    h[6] = QStringLiteral("CASH");
    h[7] = QStringLiteral("L%1").arg(N, 5, 36, QLatin1Char('0')).toUpper();
    h[10] = QStringLiteral("1");
    h[11] = QStringLiteral("0");
    h[13] = QStringLiteral("AG");
    QStringList b(60);
    b[0] = QStringLiteral("1");
    b[1] = QStringLiteral("0");
    b[2] = QStringLiteral("0");
    b[3] = QStringLiteral("SMITH/ANN");
    b[5] = QStringLiteral("ORD/DEN/ORD");
    b[6] = QStringLiteral("060926");
    b[7] = QStringLiteral("061226");
    b[8] = QStringLiteral("10800");
    b[9] = QStringLiteral("10000");
    b[10] = QStringLiteral("800");
    b[14] = QStringLiteral("1000");
    b[24] = QString::number(kFirstTicket + N);
    b[26] = QStringLiteral("UA");
    b[31] = QStringLiteral("Delta");
    b[32] = QStringLiteral("DL");
    b[42] = QStringLiteral("0");
    auto segment = [](const char *From, const char *To, const char *Date) {
        QStringList s(19);
        s[0] = QStringLiteral("S");
        s[1] = QStringLiteral("O");
        s[2] = QStringLiteral("100");
        s[3] = QString::fromLatin1(Date);
        s[4] = QStringLiteral("0930P");
        s[5] = QString::fromLatin1(Date);
        s[6] = QStringLiteral("1130P");
        s[7] = QStringLiteral("Y");
        s[8] = QStringLiteral("5000");
        s[9] = QString::fromLatin1(From);
        s[10] = QString::fromLatin1(To);
        s[11] = QStringLiteral("UA");
        s[13] = QStringLiteral("Y");
        s[15] = QStringLiteral("900");
        return s.join(QLatin1Char('\t'));
    };
    const QStringList lines{h.join(QLatin1Char('\t')),
                            b.join(QLatin1Char('\t')),
                            segment("ORD", "DEN", "060926"),
                            segment("DEN", "ORD", "061226"),
                            QStringLiteral("A\tAG1\tI\t500\t\tBENCH\t"),
                            QStringLiteral("T\tUS\t800")};
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1();
}

// The agency's tax codes and currency as login fills them; the other
// interface settings keep their defaults.
void SetSessionDefaults()
{
    TGlobalDefaults &g = TGlobalDefaults::Instance();
    std::tie(g.Tax1Code, g.Tax2Code, g.Tax3Code, g.Tax4Code, g.GSTVATTaxCode, g.DefaultCurrencyCode) =
        std::tuple(QStringLiteral("US"), QStringLiteral("XF"), QStringLiteral("AY"), QStringLiteral("ZP"),
                   QStringLiteral("XG"), QStringLiteral("USD"));
    TSessionValues::Current().CountryVersionNo = 1;
}

// Air, hotel and car travel types; branch 1 with its print defaults;
// client 100 (ACME), vendor 200 (DL), agent 300 (AG1); receipt account 6;
// cash payments allowed.
TBenchDb &Bench(TSqlEngine Engine)
{
    TBenchDb &b = Benches()[int(Engine)];
    if (b.Db)
        return b;
    b.Db = TestDatabases::CreateWithSchema(Engine, QStringLiteral("benchintf"));
    TTestDatabase &db = *b.Db;
    for (const char *sql :
         {"insert into TravelType (TravelTypeNo, Agency_LinkNo, TravelCategory_LinkNo, TravelType) values (1, 1, 1, "
          "'Air')",
          "insert into TravelType (TravelTypeNo, Agency_LinkNo, TravelCategory_LinkNo, TravelType) values (2, 1, 2, "
          "'Hotel')",
          "insert into TravelType (TravelTypeNo, Agency_LinkNo, TravelCategory_LinkNo, TravelType) values (3, 1, 3, "
          "'Car Rental')",
          "insert into Branch (BranchNo, Agency_LinkNo, Name, IsActive) values (1, 1, 'Main', 'Y')",
          "insert into ItinInvDefaults (ItinInvDefNo, Branch_LinkNo, Agency_LinkNo) values (1, 1, 1)",
          "insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, InterfaceId, IsActive) values "
          "(100, 1, 'C', 'Acme', 'ACME', 'Y')",
          "insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, InterfaceId, IsActive) values "
          "(200, 1, 'V', 'Delta', 'DL', 'Y')",
          "insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, InterfaceId, IsActive) values "
          "(300, 1, 'A', 'Pat Agent', 'AG1', 'Y')",
          "insert into Bank (BankNo, Agency_LinkNo, Name, IsActive) values (6, 1, 'Receipts', 'Y')",
          "insert into Bank (BankNo, Agency_LinkNo, Name, IsActive) values (7, 1, 'Disbursements', 'Y')"})
        Exec(db, QString::fromLatin1(sql));
    for (auto [no, value] : {std::pair{22, "500"}, std::pair{29, "1"}, std::pair{35, "6"}, std::pair{36, "7"},
                             std::pair{1010, "Y"}})
        Exec(db, QStringLiteral("insert into Vesko_Settings (FieldNo, Agency_LinkNo, FieldName, FieldStrValue, "
                                "AppType_LinkNo) values (%1, 1, 'S%1', '%2', 1)")
                     .arg(no)
                     .arg(QLatin1String(value)));
    b.Session = db.NewSession(QStringLiteral("BENCHINTF%1").arg(int(Engine)), 1);
    b.Connection = std::make_unique<TDMAppServerClient>();
    b.Connection->Connect(QString());
    b.Connection->SetLocalDatabaseConnection(b.Session.get());
    // Stored texts are read only with the card rights.
    b.Session->KDVUserPermissions().EnableViewFullCCNo = true;
    b.Session->KDVUserPermissions().EnableCCReportGenerator = true;
    b.Session->KDVUserPermissions().InvoicePermissions = 1;
    return b;
}

// No invoices, and the bench's records pending.
void Prepare(TBenchDb &B)
{
    {
        auto c = B.Db->Connect();
        auto t = c->StartTransaction();
        for (const char *table : {"CityPair", "TaxDetail", "UDIDS", "AgentBkg", "Segments", "PayDtl", "Payment",
                                  "Booking", "Invoice", "Interface_Msg", "Interface_Text"})
            t->Execute(QStringLiteral("delete from %1").arg(QLatin1String(table)));
        t->Commit();
    }
    QByteArray texts;
    for (int n = 1; n <= kRecords; ++n)
        texts += RecordText(n);
    auto store = TDMBaseLocalDatasnap::Create<TDMLocalInterfaceRecord>(B.Connection.get());
    store->ImportFromString(texts);
}

void Check(benchmark::State &State, TBenchDb &B, bool Processor)
{
    const std::map<QString, qint64> counts = RowCounts(*B.Db);
    if (counts.at(QStringLiteral("INVOICE")) != kRecords) {
        State.SkipWithError("not every record invoiced");
        return;
    }
    if (Processor) {
        B.ProcessedRows = counts;
        return;
    }
    if (!B.ProcessedRows.empty() && counts != B.ProcessedRows) {
        for (const auto &[table, n] : counts)
            std::fprintf(stderr, "%s: processor %lld, hand %lld\n", qPrintable(table), B.ProcessedRows[table], n);
        State.SkipWithError("the hand-written rows differ from the processor's");
    }
}

void Process(benchmark::State &State, TSqlEngine Engine)
{
    if (SkipWithoutEngine(State, Engine))
        return;
    TBenchDb &b = Bench(Engine);
    SetSessionDefaults();
    for (auto _ : State) {
        State.PauseTiming();
        Prepare(b);
        auto converter = TDMBaseLocalDatasnap::Create<TDMLocalInterface>(b.Connection.get());
        TIntfConverterLink link(*converter);
        TIntfUnattendedPrompter prompter;
        TIntfProcessor processor(link, prompter);
        TIntfPendingRun run(*converter, processor);
        State.ResumeTiming();
        run.Refresh(QDateTime(), -1, true);
        const int processed = run.Run();
        State.PauseTiming();
        if (processed != kRecords)
            State.SkipWithError("not every record processed");
        else
            Check(State, b, true);
        State.ResumeTiming();
    }
}

// The rows the processor writes for each record, by prepared statements:
// the invoice with its booking, segments, city pairs, agent, tax line,
// cash payment and its application, the record's processing message and
// its removal from the pending list; the pass's log at the end. As the
// processor must, each record is claimed against other workstations before
// it is worked on (its stored text read under a row lock that fails at once
// when another holds it, one statement), the text is deciphered and unzipped
// and its invoice and ticket numbers are checked for duplicates; the client,
// vendor and agent are known, and each is checked once to be a profile of
// the agency.
void HandWritten(benchmark::State &State, TSqlEngine Engine)
{
    if (SkipWithoutEngine(State, Engine))
        return;
    TBenchDb &b = Bench(Engine);
    auto c = b.Db->Connect();
    const QByteArray cash = b.Session->EncryptStr(QStringLiteral("CASH"));
    const QString cityPair = Engine == TSqlEngine::Firebird ? QStringLiteral("execute procedure UpdateCityPair(:B)")
                                                            : QStringLiteral("call UpdateCityPair(:B)");
    // Firebird fails a held row at once through the transaction's no-wait
    // lock resolution, PostgreSQL through NOWAIT.
    TSqlTransactionOptions claiming;
    if (Engine == TSqlEngine::Firebird)
        claiming.LockTimeout = 0;
    const QString claimSql =
        Engine == TSqlEngine::Firebird
            ? QStringLiteral("select Text_Encrypt from Interface_Text where RecNo = :R and Agency_LinkNo = 1 with lock")
            : QStringLiteral(
                  "select Text_Encrypt from Interface_Text where RecNo = :R and Agency_LinkNo = 1 for update nowait");
    for (auto _ : State) {
        State.PauseTiming();
        Prepare(b);
        State.ResumeTiming();
        auto t = c->StartTransaction(claiming);
        QList<qint64> pending;
        for (const QVariantList &r : t->SelectRows(QStringLiteral("select RecNo from Interface_Text "
                                                                  "where Agency_LinkNo = 1 and IF_Type = 1 order by RecNo")))
            pending << r.value(0).toLongLong();
        auto claim = t->Prepare(claimSql);
        auto dupeInvoice = t->Prepare(QStringLiteral(
            "select InvoiceNo from Invoice where InvoiceType_LinkCode = 'S' and Branch_LinkNo = 1 and InvoiceNumber = :N "
            "and Agency_LinkNo = 1"));
        auto dupeTicket = t->Prepare(QStringLiteral(
            "select BookingNo from Booking where StartingTicketNo = :T and SubmitTo_LinkCode = 'A' and Agency_LinkNo = 1"));
        // Every value bound, as the processor binds them: the values every
        // record shares (empty texts and zero amounts included) once, the
        // rest per record.
        auto invoice = BenchInsert(*t, "Invoice",
                                   {{"InvoiceNo", {}}, {"Agency_LinkNo", 1}, {"Branch_LinkNo", 1}, {"IssueDate", {}},
                                    {"InvoiceNumber", {}}, {"InvoiceType_LinkCode", "S"}, {"Client_LinkNo", 100},
                                    {"PayStatus_LinkCode", "C"}, {"InvoiceGroup", ""}, {"RecordLocator", {}},
                                    {"Remarks", ""}, {"PartPayAmt", 0}, {"MarketID", ""}});
        auto booking = BenchInsert(
            *t, "Booking",
            {{"BookingNo", {}}, {"Agency_LinkNo", 1}, {"CCDataMasked", "N"}, {"Invoice_LinkNo", {}},
             {"PassengerName", "Smith/Ann"}, {"PassengerDept", ""}, {"TotalFare", 10800}, {"CommAmt", 1000},
             {"ClientGSTAmt", 0}, {"GSTAmt", 0}, {"Tax1Amt", 800}, {"Tax2Amt", 0}, {"Tax3Amt", 0}, {"Tax4Amt", 0},
             {"ConvTotalFare", 0}, {"ConvCurrCode", ""}, {"SubmitTo_LinkCode", "A"}, {"ClientPayStatus_LinkCode", "C"},
             {"VendorPayStatus_LinkCode", "O"}, {"ClientPaidByCC", "N"}, {"DepartDate", {}}, {"ReturnDate", {}},
             {"StartingTicketNo", {}}, {"EndingTicketNo", ""}, {"OrigTicketNo", ""}, {"ConfirmNo", ""},
             {"Vendor_LinkNo", 200}, {"TravelType_LinkNo", 1}, {"TicketType_LinkNo", 1}, {"RecordLocator", ""},
             {"TourCode", ""}, {"TicketDesig", ""}, {"Itinerary", "ORDDENORD"}, {"ClientRemarks", ""},
             {"VendorRemarks", ""}, {"CarDesc", ""}, {"FareCode", ""}, {"NumberInParty", 0}, {"NumberOfRooms", 0},
             {"ValidAL", "UA"}, {"IndexNo", 1}, {"FlownCarrier", "UA UA "}, {"Inter_LinkCode", "D"},
             {"CommRate", 1000}, {"FaceValue", 0}, {"FinalPayAmt", 0}, {"FinalPayCommAmt", 0}, {"HighFare", 0},
             {"LowFare", 0}, {"QSTAmt", 0}, {"QSTRate", 0}, {"Tax1Rate", 0}, {"Tax2Rate", 0}, {"Tax3Rate", 0},
             {"Tax4Rate", 0}, {"GSTRate", 0}, {"ETicketInd", ""}, {"ConvCommAmt", 0}, {"ConvTax1Amt", 0},
             {"ConvTax2Amt", 0}, {"ConvTax3Amt", 0}, {"ConvTax4Amt", 0}, {"ConvGSTAmt", 0}, {"ConvQSTAmt", 0},
             {"ConvFaceValue", 0}, {"ConvRate", 0}, {"ClientGSTRate", 0}, {"ConvClientGSTAmt", 0}});
        auto segment = BenchInsert(*t, "Segments",
                                   {{"SegmentNo", {}}, {"Agency_LinkNo", 1}, {"Invoice_LinkNo", {}},
                                    {"Booking_LinkNo", {}}, {"FlightNo", "100"}, {"IndexNo", {}}, {"Airline", "UA"},
                                    {"DepartCity", {}}, {"ArriveCity", {}}, {"DepartDateTime", {}},
                                    {"ArriveDateTime", {}}, {"Connection", "O"}, {"FareBasis", "Y"}, {"Fare", 5000},
                                    {"ClassOfSvc", "Y"}, {"TicketDesig", ""}, {"Mileage", 900},
                                    {"DepartCityName", ""}, {"ArriveCityName", ""}});
        auto agent = BenchInsert(*t, "AgentBkg",
                                 {{"AgentBkgNo", {}}, {"Agency_LinkNo", 1}, {"Booking_LinkNo", {}},
                                  {"Invoice_LinkNo", {}}, {"Agent_LinkNo", 300}, {"AgentStatus_LinkCode", "I"},
                                  {"Amount", 500}, {"Rate", 0}, {"IndexNo", 1}, {"Remarks", "BENCH"}});
        auto tax = BenchInsert(*t, "TaxDetail",
                               {{"RecNo", {}}, {"Agency_LinkNo", 1}, {"Booking_LinkNo", {}}, {"Code", "US"},
                                {"Amount", 800}});
        auto payment = BenchInsert(*t, "Payment",
                                   {{"PaymentNo", {}}, {"Agency_LinkNo", 1}, {"CkCcNo", "CASH"}, {"CkCcNoEncrypt", cash},
                                    {"CCDataMasked", "N"}, {"Branch_LinkNo", 1}, {"Bank_LinkNo", 6},
                                    {"PayType_LinkNo", 1}, {"PayMethod_LinkNo", 1}, {"Amount", 10800},
                                    {"PaymentDate", {}}, {"Profile_LinkNo", 100}, {"Remarks", {}}, {"AppExCr", 0},
                                    {"ConvRate", 10000}, {"EquivAmount", 10800}});
        auto detail = BenchInsert(*t, "PayDtl",
                                  {{"PayDtlNo", {}}, {"Agency_LinkNo", 1}, {"Payment_LinkNo", {}},
                                   {"Invoice_LinkNo", {}}, {"Booking_LinkNo", {}}, {"ProfileType_LinkCode", "C"},
                                   {"Amount", 10800}});
        auto pairs = t->Prepare(cityPair);
        auto message = BenchInsert(*t, "Interface_Msg",
                                   {{"RecNo", {}}, {"Time_Stamp", {}}, {"Msg_Source", 1}, {"Msg_Type", 1},
                                    {"Msg_Category", 1}, {"Msg", {}}, {"RecLoc", ""}, {"InvoiceNo", 0},
                                    {"Interface_LinkNo", {}}, {"Agency_LinkNo", 1}});
        auto done = t->Prepare(QStringLiteral("delete from Interface_Text where RecNo = :R"));
        TBenchKeyDraws keys(*t, Engine,
                            {"InvoiceNo_Generator", "BookingNo_Generator", "SegmentNo_Generator",
                             "AgentBkgNo_Generator", "TaxDetail_Gen", "PaymentNo_Generator", "PayDtlNo_Generator",
                             "IFMsgNo_Generator", "IFTextNo_Generator"});
        auto next = [&keys](const char *Generator) { return keys.Next(Generator); };
        TBenchOwnedProfiles profiles(*t, 1);
        const QDate issued(2026, 6, 1), depart(2026, 6, 9), back(2026, 6, 12);
        QStringList log;
        for (int n = 1; n <= pending.size(); ++n) {
            claim->SetParam(QStringLiteral("R"), pending.at(n - 1));
            TSqlResult &claimed = claim->Open();
            if (!claimed.Next()) {
                State.SkipWithError("a record held or gone");
                break;
            }
            const QByteArray stored = claimed.Value(0).toByteArray();
            QByteArray archive;
            QBuffer deciphered(&archive);
            deciphered.open(QIODevice::WriteOnly);
            RijndaelCipher::DecryptStream(stored, deciphered, b.Session->CipherKey128());
            const QString text = AnsiCodec::FromAnsi(ZipProcs::UnzipEntryToStream(archive, QStringLiteral("Text2")));
            if (!text.startsWith(QLatin1Char('0'))) {
                State.SkipWithError("a stored text did not read back");
                break;
            }
            if (!profiles.Owned(100) || !profiles.Owned(200) || !profiles.Owned(300)) {
                State.SkipWithError("a profile of another agency");
                break;
            }
            dupeInvoice->SetParam(QStringLiteral("N"), n);
            dupeTicket->SetParam(QStringLiteral("T"), QString::number(kFirstTicket + n));
            if (dupeInvoice->Open().Next() || dupeTicket->Open().Next()) {
                State.SkipWithError("a duplicate invoice or ticket");
                break;
            }
            const QString locator = QStringLiteral("L%1").arg(n, 5, 36, QLatin1Char('0')).toUpper();
            const QString processing = QStringLiteral("Processing Invoice: %1 %2 AG").arg(n).arg(locator);
            log << processing;
            const qint64 inv = next("InvoiceNo_Generator");
            invoice->SetParam(QStringLiteral("InvoiceNo"), inv);
            invoice->SetParam(QStringLiteral("IssueDate"), issued);
            invoice->SetParam(QStringLiteral("InvoiceNumber"), n);
            invoice->SetParam(QStringLiteral("RecordLocator"), locator);
            invoice->Execute();
            const qint64 bk = next("BookingNo_Generator");
            booking->SetParam(QStringLiteral("BookingNo"), bk);
            booking->SetParam(QStringLiteral("Invoice_LinkNo"), inv);
            booking->SetParam(QStringLiteral("DepartDate"), depart);
            booking->SetParam(QStringLiteral("ReturnDate"), back);
            booking->SetParam(QStringLiteral("StartingTicketNo"), QString::number(kFirstTicket + n));
            booking->Execute();
            for (int s = 0; s < 2; ++s) {
                const QDate day = s == 0 ? depart : back;
                segment->SetParam(QStringLiteral("SegmentNo"), next("SegmentNo_Generator"));
                segment->SetParam(QStringLiteral("Invoice_LinkNo"), inv);
                segment->SetParam(QStringLiteral("Booking_LinkNo"), bk);
                segment->SetParam(QStringLiteral("IndexNo"), s + 1);
                segment->SetParam(QStringLiteral("DepartCity"), s == 0 ? QStringLiteral("ORD") : QStringLiteral("DEN"));
                segment->SetParam(QStringLiteral("ArriveCity"), s == 0 ? QStringLiteral("DEN") : QStringLiteral("ORD"));
                segment->SetParam(QStringLiteral("DepartDateTime"), QDateTime(day, QTime(21, 30)));
                segment->SetParam(QStringLiteral("ArriveDateTime"), QDateTime(day, QTime(23, 30)));
                segment->Execute();
            }
            agent->SetParam(QStringLiteral("AgentBkgNo"), next("AgentBkgNo_Generator"));
            agent->SetParam(QStringLiteral("Booking_LinkNo"), bk);
            agent->SetParam(QStringLiteral("Invoice_LinkNo"), inv);
            agent->Execute();
            tax->SetParam(QStringLiteral("RecNo"), next("TaxDetail_Gen"));
            tax->SetParam(QStringLiteral("Booking_LinkNo"), bk);
            tax->Execute();
            const qint64 pay = next("PaymentNo_Generator");
            payment->SetParam(QStringLiteral("PaymentNo"), pay);
            payment->SetParam(QStringLiteral("PaymentDate"), QDateTime(issued, QTime(0, 0)));
            payment->SetParam(QStringLiteral("Remarks"), QStringLiteral("Pymt For Inv #%1").arg(n));
            payment->Execute();
            detail->SetParam(QStringLiteral("PayDtlNo"), next("PayDtlNo_Generator"));
            detail->SetParam(QStringLiteral("Payment_LinkNo"), pay);
            detail->SetParam(QStringLiteral("Invoice_LinkNo"), inv);
            detail->SetParam(QStringLiteral("Booking_LinkNo"), bk);
            detail->Execute();
            pairs->SetParam(QStringLiteral("B"), bk);
            pairs->Execute();
            message->SetParam(QStringLiteral("RecNo"), next("IFMsgNo_Generator"));
            message->SetParam(QStringLiteral("Time_Stamp"), QDateTime::currentDateTime());
            message->SetParam(QStringLiteral("Msg"), processing);
            message->SetParam(QStringLiteral("Interface_LinkNo"), pending.at(n - 1));
            message->Execute();
            done->SetParam(QStringLiteral("R"), pending.at(n - 1));
            done->Execute();
            t->Commit();
            t->Start();
        }
        // The pass's log, zipped and enciphered as the record store keeps texts.
        QByteArray archive = ZipProcs::ZipStreamToArchive(AnsiCodec::ToAnsi(log.join(QStringLiteral("\r\n"))),
                                                          QStringLiteral("Text2"));
        QBuffer buffer(&archive);
        buffer.open(QIODevice::ReadOnly);
        t->Execute(QStringLiteral("insert into Interface_Text (RecNo, RecLoc, IF_Type, Time_Stamp, Agency_LinkNo, "
                                  "IndexNo, InvoiceType, CRS, Text_Encrypt) values (:R, ' ', 4, :T, 1, 0, 0, 0, :X)"),
                   {{QStringLiteral("R"), next("IFTextNo_Generator")},
                    {QStringLiteral("T"), QDateTime::currentDateTime()},
                    {QStringLiteral("X"), b.Session->EncryptParamFromStream(buffer)}});
        t->Commit();
        State.PauseTiming();
        Check(State, b, false);
        State.ResumeTiming();
    }
}

} // namespace

BENCHMARK_CAPTURE(Process, firebird, TSqlEngine::Firebird)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(HandWritten, firebird, TSqlEngine::Firebird)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(Process, postgres, TSqlEngine::PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(HandWritten, postgres, TSqlEngine::PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    DebugLog().SetPendingLimitWhileDisabled(TDebugLog::RecentLimit);
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter("Process", "HandWritten",
                            "processor / hand-written, " + std::to_string(kRecords) + " records (goal: at most 1.50)");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    for (auto &[engine, b] : Benches()) {
        b.Connection.reset();
        b.Session.reset();
    }
    Benches().clear();
    return 0;
}
