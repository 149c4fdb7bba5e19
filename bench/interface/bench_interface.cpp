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
#include "../support/TBenchKeyDraws.h"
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
// processor must, each record's stored text is deciphered and unzipped
// (all read by one statement) and its invoice and ticket numbers are
// checked for duplicates; the client, vendor and agent are known.
void HandWritten(benchmark::State &State, TSqlEngine Engine)
{
    if (SkipWithoutEngine(State, Engine))
        return;
    TBenchDb &b = Bench(Engine);
    auto c = b.Db->Connect();
    const QByteArray cash = b.Session->EncryptStr(QStringLiteral("CASH"));
    const QString cityPair = Engine == TSqlEngine::Firebird ? QStringLiteral("execute procedure UpdateCityPair(:B)")
                                                            : QStringLiteral("call UpdateCityPair(:B)");
    for (auto _ : State) {
        State.PauseTiming();
        Prepare(b);
        State.ResumeTiming();
        auto t = c->StartTransaction();
        QList<qint64> pending;
        QList<QByteArray> stored;
        for (const QVariantList &r : t->SelectRows(QStringLiteral("select RecNo, Text_Encrypt from Interface_Text "
                                                                  "where Agency_LinkNo = 1 and IF_Type = 1 order by RecNo"))) {
            pending << r.value(0).toLongLong();
            stored << r.value(1).toByteArray();
        }
        auto dupeInvoice = t->Prepare(QStringLiteral(
            "select InvoiceNo from Invoice where InvoiceType_LinkCode = 'S' and Branch_LinkNo = 1 and InvoiceNumber = :N "
            "and Agency_LinkNo = 1"));
        auto dupeTicket = t->Prepare(QStringLiteral(
            "select BookingNo from Booking where StartingTicketNo = :T and SubmitTo_LinkCode = 'A' and Agency_LinkNo = 1"));
        auto invoice = t->Prepare(QStringLiteral(
            "insert into Invoice (InvoiceNo, Agency_LinkNo, Branch_LinkNo, IssueDate, InvoiceNumber, "
            "InvoiceType_LinkCode, Client_LinkNo, PayStatus_LinkCode, InvoiceGroup, RecordLocator, Remarks, "
            "PartPayAmt, MarketID) values (:I, 1, 1, :D, :N, 'S', 100, 'C', '', :L, '', 0, '')"));
        auto booking = t->Prepare(QStringLiteral(
            "insert into Booking (BookingNo, Agency_LinkNo, CCDataMasked, Invoice_LinkNo, PassengerName, "
            "PassengerDept, TotalFare, CommAmt, ClientGSTAmt, GSTAmt, Tax1Amt, Tax2Amt, Tax3Amt, Tax4Amt, "
            "ConvTotalFare, ConvCurrCode, SubmitTo_LinkCode, ClientPayStatus_LinkCode, VendorPayStatus_LinkCode, "
            "ClientPaidByCC, DepartDate, ReturnDate, StartingTicketNo, EndingTicketNo, OrigTicketNo, ConfirmNo, "
            "Vendor_LinkNo, TravelType_LinkNo, TicketType_LinkNo, RecordLocator, TourCode, TicketDesig, Itinerary, "
            "ClientRemarks, VendorRemarks, CarDesc, FareCode, NumberInParty, NumberOfRooms, ValidAL, IndexNo, "
            "FlownCarrier, Inter_LinkCode, CommRate, FaceValue, FinalPayAmt, FinalPayCommAmt, HighFare, LowFare, "
            "QSTAmt, QSTRate, Tax1Rate, Tax2Rate, Tax3Rate, Tax4Rate, GSTRate, ETicketInd, ConvCommAmt, "
            "ConvTax1Amt, ConvTax2Amt, ConvTax3Amt, ConvTax4Amt, ConvGSTAmt, ConvQSTAmt, ConvFaceValue, ConvRate, "
            "ClientGSTRate, ConvClientGSTAmt) values (:B, 1, 'N', :I, 'Smith/Ann', '', 10800, 1000, 0, 0, 800, 0, "
            "0, 0, 0, '', 'A', 'C', 'O', 'N', :S, :E, :T, '', '', '', 200, 1, 1, '', '', '', 'ORDDENORD', '', '', "
            "'', '', 0, 0, 'UA', 1, 'UA UA ', 'D', 1000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, '', 0, 0, 0, 0, 0, 0, "
            "0, 0, 0, 0, 0)"));
        auto segment = t->Prepare(QStringLiteral(
            "insert into Segments (SegmentNo, Agency_LinkNo, Invoice_LinkNo, Booking_LinkNo, FlightNo, IndexNo, "
            "Airline, DepartCity, ArriveCity, DepartDateTime, ArriveDateTime, Connection, FareBasis, Fare, "
            "ClassOfSvc, TicketDesig, Mileage, DepartCityName, ArriveCityName) values (:S, 1, :I, :B, 100, :X, "
            "'UA', :F, :A, :D, :R, 'O', 'Y', 5000, 'Y', '', 900, '', '')"));
        auto agent = t->Prepare(QStringLiteral(
            "insert into AgentBkg (AgentBkgNo, Agency_LinkNo, Booking_LinkNo, Invoice_LinkNo, Agent_LinkNo, "
            "AgentStatus_LinkCode, Amount, Rate, IndexNo, Remarks) values (:K, 1, :B, :I, 300, 'I', 500, 0, 1, "
            "'BENCH')"));
        auto tax = t->Prepare(QStringLiteral(
            "insert into TaxDetail (RecNo, Agency_LinkNo, Booking_LinkNo, Code, Amount) values (:K, 1, :B, 'US', "
            "800)"));
        auto payment = t->Prepare(QStringLiteral(
            "insert into Payment (PaymentNo, Agency_LinkNo, CkCcNo, CkCcNoEncrypt, CCDataMasked, Branch_LinkNo, "
            "Bank_LinkNo, PayType_LinkNo, PayMethod_LinkNo, Amount, PaymentDate, Profile_LinkNo, Remarks, "
            "AppExCr, ConvRate, EquivAmount) values (:P, 1, 'CASH', :C, 'N', 1, 6, 1, 1, 10800, :D, 100, :R, 0, "
            "10000, 10800)"));
        auto detail = t->Prepare(QStringLiteral(
            "insert into PayDtl (PayDtlNo, Agency_LinkNo, Payment_LinkNo, Invoice_LinkNo, Booking_LinkNo, "
            "ProfileType_LinkCode, Amount) values (:K, 1, :P, :I, :B, 'C', 10800)"));
        auto pairs = t->Prepare(cityPair);
        auto message = t->Prepare(QStringLiteral(
            "insert into Interface_Msg (RecNo, Time_Stamp, Msg_Source, Msg_Type, Msg_Category, Msg, RecLoc, "
            "InvoiceNo, Interface_LinkNo, Agency_LinkNo) values (:K, :T, 1, 1, 1, :M, '', 0, :R, 1)"));
        auto done = t->Prepare(QStringLiteral("delete from Interface_Text where RecNo = :R"));
        TBenchKeyDraws keys(*t, Engine,
                            {"InvoiceNo_Generator", "BookingNo_Generator", "SegmentNo_Generator",
                             "AgentBkgNo_Generator", "TaxDetail_Gen", "PaymentNo_Generator", "PayDtlNo_Generator",
                             "IFMsgNo_Generator", "IFTextNo_Generator"});
        auto next = [&keys](const char *Generator) { return keys.Next(Generator); };
        const QDate issued(2026, 6, 1), depart(2026, 6, 9), back(2026, 6, 12);
        QStringList log;
        for (int n = 1; n <= pending.size(); ++n) {
            QByteArray archive;
            QBuffer deciphered(&archive);
            deciphered.open(QIODevice::WriteOnly);
            RijndaelCipher::DecryptStream(stored.at(n - 1), deciphered, b.Session->CipherKey128());
            const QString text = AnsiCodec::FromAnsi(ZipProcs::UnzipEntryToStream(archive, QStringLiteral("Text2")));
            if (!text.startsWith(QLatin1Char('0'))) {
                State.SkipWithError("a stored text did not read back");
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
            invoice->SetParam(QStringLiteral("I"), inv);
            invoice->SetParam(QStringLiteral("D"), issued);
            invoice->SetParam(QStringLiteral("N"), n);
            invoice->SetParam(QStringLiteral("L"), locator);
            invoice->Execute();
            const qint64 bk = next("BookingNo_Generator");
            booking->SetParam(QStringLiteral("B"), bk);
            booking->SetParam(QStringLiteral("I"), inv);
            booking->SetParam(QStringLiteral("S"), depart);
            booking->SetParam(QStringLiteral("E"), back);
            booking->SetParam(QStringLiteral("T"), QString::number(kFirstTicket + n));
            booking->Execute();
            for (int s = 0; s < 2; ++s) {
                const QDate day = s == 0 ? depart : back;
                segment->SetParam(QStringLiteral("S"), next("SegmentNo_Generator"));
                segment->SetParam(QStringLiteral("I"), inv);
                segment->SetParam(QStringLiteral("B"), bk);
                segment->SetParam(QStringLiteral("X"), s + 1);
                segment->SetParam(QStringLiteral("F"), s == 0 ? QStringLiteral("ORD") : QStringLiteral("DEN"));
                segment->SetParam(QStringLiteral("A"), s == 0 ? QStringLiteral("DEN") : QStringLiteral("ORD"));
                segment->SetParam(QStringLiteral("D"), QDateTime(day, QTime(21, 30)));
                segment->SetParam(QStringLiteral("R"), QDateTime(day, QTime(23, 30)));
                segment->Execute();
            }
            agent->SetParam(QStringLiteral("K"), next("AgentBkgNo_Generator"));
            agent->SetParam(QStringLiteral("B"), bk);
            agent->SetParam(QStringLiteral("I"), inv);
            agent->Execute();
            tax->SetParam(QStringLiteral("K"), next("TaxDetail_Gen"));
            tax->SetParam(QStringLiteral("B"), bk);
            tax->Execute();
            const qint64 pay = next("PaymentNo_Generator");
            payment->SetParam(QStringLiteral("P"), pay);
            payment->SetParam(QStringLiteral("C"), cash);
            payment->SetParam(QStringLiteral("D"), QDateTime(issued, QTime(0, 0)));
            payment->SetParam(QStringLiteral("R"), QStringLiteral("Pymt For Inv #%1").arg(n));
            payment->Execute();
            detail->SetParam(QStringLiteral("K"), next("PayDtlNo_Generator"));
            detail->SetParam(QStringLiteral("P"), pay);
            detail->SetParam(QStringLiteral("I"), inv);
            detail->SetParam(QStringLiteral("B"), bk);
            detail->Execute();
            pairs->SetParam(QStringLiteral("B"), bk);
            pairs->Execute();
            message->SetParam(QStringLiteral("K"), next("IFMsgNo_Generator"));
            message->SetParam(QStringLiteral("T"), QDateTime::currentDateTime());
            message->SetParam(QStringLiteral("M"), processing);
            message->SetParam(QStringLiteral("R"), pending.at(n - 1));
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
