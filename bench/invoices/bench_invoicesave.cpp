// Saving invoices through the first-generation invoice client module in
// process (each invoice built row by row and saved in one apply, its own
// transaction) against the same rows inserted by hand-written SQL with one
// commit per invoice, on embedded Firebird and (with VESKO_TEST_PG)
// PostgreSQL. Each save is a user's unit of work and must be kept once it
// is answered, so the hand-written side commits each invoice too; the same
// rows in one transaction are shown for reference.
//
// 10,000 invoices of 3 bookings with 2 segments each and 1 payment applied
// to the 3 bookings; VESKO_BENCH_ROWS sets the number of invoices (a small
// number makes a quick check). Both sides write the same rows, city pairs
// included: the first and last invoice of the hand-written run are compared
// with the module's, column by column. The tables are emptied outside the
// timing. The module/hand ratios are printed at the end;
// --benchmark_repetitions=N with --benchmark_enable_random_interleaving=true
// gives ratios of medians.
#include "database/session/BaseDatabaseDM.h"
#include "foundation/log/DebugLog.h"
#include "framework/client/TDMAppServerClient.h"
#include "invoices/client/TDMLocalInvoice.h"
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlResult.h"
#include "platform/sql/TSqlStatement.h"
#include "platform/sql/TSqlTransaction.h"
#include "support/TestDatabases.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <cstdio>
#include <map>
#include "../support/BenchDatabase.h"
#include "../support/BenchInsert.h"
#include "../support/BenchRowsText.h"
#include "../support/TBenchKeyDraws.h"
#include "../support/TBenchOwnedProfiles.h"
#include "../support/TRatioReporter.h"

namespace {

const int kInvoices = qEnvironmentVariableIsSet("VESKO_BENCH_ROWS") ? qEnvironmentVariableIntValue("VESKO_BENCH_ROWS")
                                                                     : 10000;
constexpr int kBookings = 3;
const QDateTime kIssued(QDate(2026, 6, 1), QTime(0, 0));
const QDateTime kDepart(QDate(2026, 7, 1), QTime(9, 0));
const QDateTime kReturn(QDate(2026, 7, 9), QTime(9, 0));

struct TBenchDb
{
    std::unique_ptr<TTestDatabase> Db;
    std::unique_ptr<TBaseDatabaseDataModule> Session;
    std::unique_ptr<TDMAppServerClient> Connection;
};

std::map<int, TBenchDb> &Benches()
{
    static std::map<int, TBenchDb> dbs;
    return dbs;
}

qint64 Value(TTestDatabase &Db, const QString &Sql)
{
    auto c = Db.Connect();
    auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
    return t->SelectValue(Sql).toLongLong();
}

bool HandSaveRows(TSqlConnection &C, TSqlEngine Engine, bool CommitEach);

TBenchDb &Bench(TSqlEngine Engine)
{
    TBenchDb &b = Benches()[int(Engine)];
    if (b.Db)
        return b;
    b.Db = TestDatabases::CreateWithSchema(Engine, QStringLiteral("benchinvsave"));
    {
        auto c = b.Db->Connect();
        auto t = c->StartTransaction();
        t->Execute(QStringLiteral("insert into Branch (BranchNo, Agency_LinkNo, Name) values (1, 1, 'Main')"));
        // The agency's client and vendor.
        t->Execute(QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name) "
                                  "values (100, 1, 'C', 'Client')"));
        t->Execute(QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name) "
                                  "values (200, 1, 'V', 'Vendor')"));
        t->Commit();
        // A new file grows as the first run writes it, and whichever side
        // ran first paid for that: every timed run starts on a file that
        // held these rows once (each run empties the tables first).
        HandSaveRows(*c, Engine, false);
    }
    b.Session = b.Db->NewSession(QStringLiteral("BENCHINVSAVE%1").arg(int(Engine)), 1);
    b.Connection = std::make_unique<TDMAppServerClient>();
    b.Connection->Connect(QString());
    b.Connection->SetLocalDatabaseConnection(b.Session.get());
    return b;
}

void Empty(TBenchDb &B)
{
    auto c = B.Db->Connect();
    auto t = c->StartTransaction();
    for (const char *table : {"CityPair", "PayDtl", "Payment", "Segments", "Booking", "Invoice"})
        t->Execute(QStringLiteral("delete from %1").arg(QLatin1String(table)));
    t->Commit();
    // Reading the tables through removes the deleted rows' versions now
    // (Firebird collects them as it meets them), instead of leaving them
    // to be collected during the next timed run.
    t->Start();
    for (const char *table : {"CityPair", "PayDtl", "Payment", "Segments", "Booking", "Invoice"})
        t->SelectValue(QStringLiteral("select count(*) from %1").arg(QLatin1String(table)));
    t->Commit();
}

// The stored rows of one invoice (its number given), keys and links to
// parent rows left out: the hand-written side must leave the same rows as
// the module.
QString RowsText(TBenchDb &B, int Number)
{
    auto c = B.Db->Connect();
    auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
    const QVariant inv = t->SelectValue(QStringLiteral("select InvoiceNo from Invoice where InvoiceNumber=%1").arg(Number));
    const QString i = inv.toString();
    const QStringList keys = {"INVOICENO", "BOOKINGNO", "SEGMENTNO", "PAYMENTNO", "PAYDTLNO", "CITYPAIRNO",
                              "INVOICE_LINKNO", "BOOKING_LINKNO", "PAYMENT_LINKNO", "MINSEGMENTNO",
                              "MAXSEGMENTNO"};
    return BenchRowsText(
        *t,
        {{"Invoice", QStringLiteral("select * from Invoice where InvoiceNo=%1").arg(i)},
         {"Booking", QStringLiteral("select * from Booking where Invoice_LinkNo=%1 order by IndexNo").arg(i)},
         {"Segments",
          QStringLiteral("select * from Segments where Invoice_LinkNo=%1 order by Booking_LinkNo, IndexNo").arg(i)},
         {"Payment", QStringLiteral("select * from Payment where PaymentNo=(select min(Payment_LinkNo) from PayDtl "
                                    "where Invoice_LinkNo=%1)").arg(i)},
         {"PayDtl", QStringLiteral("select * from PayDtl where Invoice_LinkNo=%1 order by Booking_LinkNo").arg(i)},
         {"CityPair",
          QStringLiteral("select * from CityPair where Invoice_LinkNo=%1 order by Booking_LinkNo, DepartCity").arg(i)}},
        [&keys](const QString &Name) { return keys.contains(Name); });
}

std::map<int, QString> &ModuleRows()
{
    static std::map<int, QString> rows;
    return rows;
}

QString SampleRows(TBenchDb &B)
{
    return RowsText(B, 1) + RowsText(B, kInvoices);
}

// Every invoice with all its rows (two city pairs a booking: each segment
// is a stopover), or the run is void.
bool Check(benchmark::State &State, TBenchDb &B)
{
    qint64 rows = 0;
    for (const char *table : {"Invoice", "Booking", "Segments", "Payment", "PayDtl", "CityPair"})
        rows += Value(*B.Db, QStringLiteral("select count(*) from %1").arg(QLatin1String(table)));
    if (rows != qint64(kInvoices) * (1 + kBookings * 3 + 1 + kBookings + kBookings * 2))
        State.SkipWithError("saved rows differ");
    return !State.error_occurred();
}

void SaveOne(TDMLocalInvoice &Inv, int Number)
{
    Inv.StartTransaction();
    qint64 recNo = 0, number = Number;
    Inv.InsertInvoice(recNo, 100, kIssued, 1, QStringLiteral("ABC123"), QString(), QString(), -1, QStringLiteral("O"),
                      QStringLiteral("S"), number, QDateTime(), QString(), -1, QString());
    qint64 bookings[kBookings];
    for (int i = 0; i < kBookings; ++i) {
        bookings[i] = -1;
        Inv.InsertBookingBasic(bookings[i], i + 1, -1, 200, 50000, 1200, 500, 5000, 1000, 1, 1,
                               QString::number(1000000 + i), QString(), QStringLiteral("A"), QStringLiteral("O"),
                               QStringLiteral("O"));
        Inv.InsertSegment(1, -1, bookings[i], QStringLiteral("AC"), QStringLiteral("CDG"), kDepart,
                          QStringLiteral("O"), QStringLiteral("YUL"), kDepart, QStringLiteral("Y"),
                          QStringLiteral("870"), 25000, QStringLiteral("Y"), QString(), 3400, QString(), QString());
        Inv.InsertSegment(2, -1, bookings[i], QStringLiteral("AC"), QStringLiteral("YUL"), kReturn,
                          QStringLiteral("O"), QStringLiteral("CDG"), kReturn, QStringLiteral("Y"),
                          QStringLiteral("871"), 25000, QStringLiteral("Y"), QString(), 3400, QString(), QString());
    }
    const qint64 pay = Inv.InsertPay(0, 150000, 1, kIssued, 3, 100, QString(), QString(), QString(),
                                     QStringLiteral("C"), QString(), 1);
    for (qint64 booking : bookings)
        Inv.InsertPayDtl(pay, -1, booking, 50000, QStringLiteral("C"));
    Inv.CommitTransaction();
}

void ModuleSave(benchmark::State &State, TSqlEngine Engine)
{
    if (SkipWithoutEngine(State, Engine))
        return;
    TBenchDb &b = Bench(Engine);
    auto inv = TDMBaseLocalDatasnap::Create<TDMLocalInvoice>(b.Connection.get());
    for (auto _ : State) {
        State.PauseTiming();
        Empty(b);
        State.ResumeTiming();
        for (int n = 1; n <= kInvoices; ++n)
            SaveOne(*inv, n);
        State.PauseTiming();
        if (!Check(State, b))
            break;
        ModuleRows()[int(Engine)] = SampleRows(b);
        if (qEnvironmentVariableIsSet("VESKO_BENCH_SHOW_ROWS"))
            fprintf(stderr, "%s", qPrintable(ModuleRows()[int(Engine)]));
        State.ResumeTiming();
    }
}

// The hand-written save of every invoice: false when a profile is not the
// agency's.
bool HandSaveRows(TSqlConnection &C, TSqlEngine Engine, bool CommitEach)
{
    const QString cityPair = Engine == TSqlEngine::Firebird ? QStringLiteral("execute procedure UpdateCityPair(:B)")
                                                            : QStringLiteral("call UpdateCityPair(:B)");
    auto t = C.StartTransaction();
    // Every value bound, as the program binds them: the values every row
    // shares (empty texts and zero amounts included) once, the rest per row.
    auto invoice = BenchInsert(*t, "Invoice",
                               {{"InvoiceNo", {}}, {"Agency_LinkNo", 1}, {"Client_LinkNo", 100}, {"IssueDate", kIssued},
                                {"Branch_LinkNo", 1}, {"RecordLocator", "ABC123"}, {"PayStatus_LinkCode", "O"},
                                {"InvoiceType_LinkCode", "S"}, {"InvoiceNumber", {}}, {"PartPayAmt", 0},
                                {"InvoiceGroup", ""}, {"Remarks", ""}, {"MarketId", ""}});
    auto booking = BenchInsert(
        *t, "Booking",
        {{"BookingNo", {}}, {"Agency_LinkNo", 1}, {"Invoice_LinkNo", {}}, {"Vendor_LinkNo", 200}, {"IndexNo", {}},
         {"TotalFare", 50000}, {"Tax1Amt", 1200}, {"Tax1Rate", 500}, {"CommAmt", 5000}, {"CommRate", 1000},
         {"TicketType_LinkNo", 1}, {"TravelType_LinkNo", 1}, {"StartingTicketNo", {}}, {"SubmitTo_LinkCode", "A"},
         {"ClientPayStatus_LinkCode", "O"}, {"VendorPayStatus_LinkCode", "O"}, {"Inter_LinkCode", "D"},
         {"ClientPaidByCC", "Y"}, {"CCDataMasked", "N"}, {"PassengerName", ""}, {"PassengerDept", ""},
         {"ClientGSTAmt", 0}, {"GSTAmt", 0}, {"Tax2Amt", 0}, {"Tax3Amt", 0}, {"Tax4Amt", 0}, {"ConvTotalFare", 0},
         {"ConvCurrCode", ""}, {"EndingTicketNo", ""}, {"OrigTicketNo", ""}, {"ConfirmNo", ""},
         {"RecordLocator", ""}, {"TourCode", ""}, {"TicketDesig", ""}, {"Itinerary", ""}, {"ClientRemarks", ""},
         {"VendorRemarks", ""}, {"CarDesc", ""}, {"FareCode", ""}, {"NumberInParty", 0}, {"NumberOfRooms", 0},
         {"ValidAL", ""}, {"FlownCarrier", ""}, {"FaceValue", 0}, {"FinalPayAmt", 0}, {"FinalPayCommAmt", 0},
         {"HighFare", 0}, {"LowFare", 0}, {"QSTAmt", 0}, {"QSTRate", 0}, {"Tax2Rate", 0}, {"Tax3Rate", 0},
         {"Tax4Rate", 0}, {"GSTRate", 0}, {"ETicketInd", ""}, {"ConvCommAmt", 0}, {"ConvTax1Amt", 0},
         {"ConvTax2Amt", 0}, {"ConvTax3Amt", 0}, {"ConvTax4Amt", 0}, {"ConvGSTAmt", 0}, {"ConvQSTAmt", 0},
         {"ConvFaceValue", 0}, {"ConvRate", 0}, {"ClientGSTRate", 0}, {"ConvClientGSTAmt", 0},
         // What the vendor is owed, as the program works it out and stores it.
         {"RemitAmount", -45000}});
    auto segment = BenchInsert(*t, "Segments",
                               {{"SegmentNo", {}}, {"Agency_LinkNo", 1}, {"Invoice_LinkNo", {}}, {"Booking_LinkNo", {}},
                                {"IndexNo", {}}, {"Airline", "AC"}, {"DepartCity", {}}, {"ArriveCity", {}},
                                {"DepartDateTime", {}}, {"ArriveDateTime", {}}, {"Connection", "O"}, {"FareBasis", "Y"},
                                {"FlightNo", {}}, {"Fare", 25000}, {"ClassOfSvc", "Y"}, {"Mileage", 3400},
                                {"TicketDesig", ""}, {"DepartCityName", ""}, {"ArriveCityName", ""}});
    auto payment = BenchInsert(*t, "Payment",
                               {{"PaymentNo", {}}, {"Agency_LinkNo", 1}, {"PayType_LinkNo", 0}, {"Amount", 150000},
                                {"Bank_LinkNo", 1}, {"PaymentDate", kIssued}, {"PayMethod_LinkNo", 3},
                                {"Profile_LinkNo", 100}, {"Remarks", ""}, {"Branch_LinkNo", 1}, {"CCDataMasked", "N"},
                                {"AppExCr", 0}, {"ConvRate", 10000}, {"EquivAmount", 150000}});
    auto detail = BenchInsert(*t, "PayDtl",
                              {{"PayDtlNo", {}}, {"Agency_LinkNo", 1}, {"Payment_LinkNo", {}}, {"Invoice_LinkNo", {}},
                               {"Booking_LinkNo", {}}, {"Amount", 50000}, {"ProfileType_LinkCode", "C"}});
    auto pairs = t->Prepare(cityPair);
    TBenchKeyDraws keys(*t, Engine,
                        {"InvoiceNo_Generator", "BookingNo_Generator", "SegmentNo_Generator",
                         "PaymentNo_Generator", "PayDtlNo_Generator"});
    auto next = [&keys](const char *Generator) { return keys.Next(Generator); };
    // The client, vendor and payer must be profiles of the agency: each
    // one asked once, as the program remembers a profile it found.
    TBenchOwnedProfiles profiles(*t, 1);
    for (int n = 1; n <= kInvoices; ++n) {
        const qint64 inv = next("InvoiceNo_Generator");
        if (!profiles.Owned(100) || !profiles.Owned(200))
            return false;
        invoice->SetParam(QStringLiteral("InvoiceNo"), inv);
        invoice->SetParam(QStringLiteral("InvoiceNumber"), n);
        invoice->Execute();
        const qint64 pay = next("PaymentNo_Generator");
        qint64 keys[kBookings];
        for (int i = 0; i < kBookings; ++i) {
            keys[i] = next("BookingNo_Generator");
            booking->SetParam(QStringLiteral("BookingNo"), keys[i]);
            booking->SetParam(QStringLiteral("Invoice_LinkNo"), inv);
            booking->SetParam(QStringLiteral("IndexNo"), i + 1);
            booking->SetParam(QStringLiteral("StartingTicketNo"), QString::number(1000000 + i));
            booking->Execute();
            for (int s = 0; s < 2; ++s) {
                segment->SetParam(QStringLiteral("SegmentNo"), next("SegmentNo_Generator"));
                segment->SetParam(QStringLiteral("Invoice_LinkNo"), inv);
                segment->SetParam(QStringLiteral("Booking_LinkNo"), keys[i]);
                segment->SetParam(QStringLiteral("IndexNo"), s + 1);
                segment->SetParam(QStringLiteral("DepartCity"), s == 0 ? QStringLiteral("YUL") : QStringLiteral("CDG"));
                segment->SetParam(QStringLiteral("ArriveCity"), s == 0 ? QStringLiteral("CDG") : QStringLiteral("YUL"));
                segment->SetParam(QStringLiteral("DepartDateTime"), s == 0 ? kDepart : kReturn);
                segment->SetParam(QStringLiteral("ArriveDateTime"), s == 0 ? kDepart : kReturn);
                segment->SetParam(QStringLiteral("FlightNo"), s == 0 ? QStringLiteral("870") : QStringLiteral("871"));
                segment->Execute();
            }
        }
        payment->SetParam(QStringLiteral("PaymentNo"), pay);
        payment->Execute();
        for (qint64 bk : keys) {
            detail->SetParam(QStringLiteral("PayDtlNo"), next("PayDtlNo_Generator"));
            detail->SetParam(QStringLiteral("Payment_LinkNo"), pay);
            detail->SetParam(QStringLiteral("Invoice_LinkNo"), inv);
            detail->SetParam(QStringLiteral("Booking_LinkNo"), bk);
            detail->Execute();
            pairs->SetParam(QStringLiteral("B"), bk);
            pairs->Execute();
        }
        if (CommitEach) {
            t->Commit();
            t->Start();
        }
    }
    t->Commit();
    return true;
}

// CommitEach: one transaction per invoice, as the module saves them (the
// baseline of the goal); all in one transaction shows what the commits cost.
void HandSaveRun(benchmark::State &State, TSqlEngine Engine, bool CommitEach)
{
    if (SkipWithoutEngine(State, Engine))
        return;
    TBenchDb &b = Bench(Engine);
    auto c = b.Db->Connect();
    for (auto _ : State) {
        State.PauseTiming();
        Empty(b);
        State.ResumeTiming();
        if (!HandSaveRows(*c, Engine, CommitEach)) {
            State.SkipWithError("a profile of another agency");
            break;
        }
        State.PauseTiming();
        if (!Check(State, b))
            break;
        const auto module = ModuleRows().find(int(Engine));
        if (module != ModuleRows().end() && module->second != SampleRows(b)) {
            fprintf(stderr, "module's rows:\n%s\nhand-written rows:\n%s\n", qPrintable(module->second),
                    qPrintable(SampleRows(b)));
            State.SkipWithError("hand-written rows differ from the module's");
            break;
        }
        State.ResumeTiming();
    }
}

void HandSave(benchmark::State &State, TSqlEngine Engine)
{
    HandSaveRun(State, Engine, false);
}

void HandCommitEach(benchmark::State &State, TSqlEngine Engine)
{
    HandSaveRun(State, Engine, true);
}

} // namespace

BENCHMARK_CAPTURE(ModuleSave, firebird, TSqlEngine::Firebird)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(HandSave, firebird, TSqlEngine::Firebird)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(HandCommitEach, firebird, TSqlEngine::Firebird)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(ModuleSave, postgres, TSqlEngine::PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(HandSave, postgres, TSqlEngine::PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(HandCommitEach, postgres, TSqlEngine::PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    DebugLog().SetPendingLimitWhileDisabled(TDebugLog::RecentLimit);
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter("ModuleSave", "HandCommitEach",
                            "module / hand-written with one commit per invoice, " + std::to_string(kInvoices) +
                                " invoices (goal: at most 1.50)");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    reporter.PrintRatiosAgainst("HandSave", "module / hand-written, every invoice in one transaction (for reference)");
    benchmark::Shutdown();
    for (auto &[engine, b] : Benches()) {
        b.Connection.reset();
        b.Session.reset();
    }
    Benches().clear();
    return 0;
}
