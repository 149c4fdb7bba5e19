// The invoice and booking searches against hand-written SQL over 1,000,000
// invoices of one to three bookings, on embedded Firebird and (with
// VESKO_TEST_PG) PostgreSQL:
//  - the first page and a deep page of an invoice search (one client, 90
//    days of issue dates) through TdmServerInvoiceQuery, and the same page
//    read by one hand-written statement;
//  - the same for a booking search by ticket prefix (TdmServerBookingQuery),
//    and its deep page reached by paging on from the page before it;
//  - GetRecNoList of the invoice search against a hand-written DISTINCT;
//  - the whole invoice list (ten years of issue dates) by invoice number:
//    the first page, the page at nine tenths reached by paging on from the
//    page before it, and the same page jumped to; by hand the first page,
//    the deep page by OFFSET and by the last row's key.
// Compare module/hand per engine; the ratios are printed at the end.
//
// VESKO_BENCH_ROWS sets the number of invoices (CI builds the program
// without running it; a small number makes a quick check).
// PostgreSQL is filled by COPY, Firebird by INSERT ... SELECT on the server.
#include "database/permissions/KDVUserPermissions.h"
#include "database/session/BaseDatabaseDM.h"
#include "foundation/log/DebugLog.h"
#include "invoices/server/TdmServerBookingQuery.h"
#include "invoices/server/TdmServerInvoiceQuery.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Params.h"
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlResult.h"
#include "platform/sql/TSqlStatement.h"
#include "platform/sql/TSqlTransaction.h"
#include "support/TestDatabases.h"

#include "../support/BenchDatabase.h"

#include <benchmark/benchmark.h>

#include <libpq-fe.h>

#include <QCoreApplication>
#include <QDate>
#include <cstdio>
#include <functional>
#include <map>
#include <set>

namespace {

// Each engine gets one test database, created and filled on first use and kept with its session in
// Benches(). A benchmark takes that entry, works out its starting row from the hit counts stored
// there, and then times either a query module or a prepared hand-written statement on the same
// data. Filling, statement preparation and the row-by-row comparison of both sides stay ahead of
// the timed loops. TRatioReporter collects the times by benchmark name, and main prints the ratios
// before it closes the sessions and drops the databases.
const qint64 kInvoices = qEnvironmentVariableIsSet("VESKO_BENCH_ROWS") ? qEnvironmentVariableIntValue("VESKO_BENCH_ROWS")
                                                                        : 1000000;
// Shared by the module's RowCount, the windows in HandSql and the expected page sizes, so that
// both sides fetch the same number of rows.
constexpr int kPage = 50;
// Invoices that are not the big client's go to clients 2 to 10000, through n mod 9999 + 2. No
// other invoice can therefore land on client 1.
constexpr int kClients = 10000;
// Every fifth invoice is the big corporate client's, so its 90 days hold
// thousands of invoices to page through.
constexpr qint64 kBigClient = 1;
// A fixed day instead of the current one: the generated dates, the search windows and so the hit
// counts come out the same on every run.
const QDate kToday(2026, 12, 1);
// The window includes both ends. Issue dates lie n mod 3650 days back and the big client has the
// multiples of 5, so its offsets 0, 5, ... 90 match: 19 in every 3650 invoices, 5205 hits with
// 1,000,000 invoices.
const QDate kFrom = kToday.addDays(-90);
// Matches tickets whose ten-digit value lies between 100,000,000 and 199,999,999. Booking 12628,
// for example, gets 12628 * 7919 = 100001132, written 0100001132.
const QString kTicketPrefix = QStringLiteral("01");

// One engine's filled database with the session its modules run on. The hit counts are taken once
// after filling and serve as the expected totals for the page-size checks.
struct TBenchDb
{
    // Declared before Session because members are destroyed in reverse order: the session has to
    // go before the database it came from.
    std::unique_ptr<TTestDatabase> Db;
    std::unique_ptr<TBaseDatabaseDataModule> Session;
    qint64 InvoiceHits = 0; // rows of the invoice search
    qint64 BookingHits = 0; // rows of the booking search
    qint64 ListHits = 0;    // rows of the whole list
};

// Keyed by the engine's integer value. A std::map keeps its entries in place, so a TBenchDb
// reference held by a benchmark stays valid when the second engine's entry is added.
std::map<int, TBenchDb> &Benches()
{
    static std::map<int, TBenchDb> dbs;
    return dbs;
}

// Runs on a connection of its own that closes on return, so counting leaves no open transaction
// beside the session being measured.
qint64 Count(TTestDatabase &Db, const QString &Sql, const QVariantMap &Params = {})
{
    auto c = Db.Connect();
    auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
    return t->SelectValue(Sql, Params).toLongLong();
}

// Rows of the two tables as the program's schema has them: client, issue
// date, status; per invoice 1 + (n mod 3) bookings with a ten-digit ticket.
void FillFirebird(TTestDatabase &Db)
{
    // The inserts below select from BENCH_N, so the number table has to be there first.
    CreateBenchNumbers(Db);
    // Joining BENCH_N with itself turns each pair into one running number: a.N = 2 and b.N = 5
    // give 2006. The numbers begin at 1, as the loop in CopyRows does, so both engines get the
    // same keys.
    const QString n = QStringLiteral("(a.N * 1000 + b.N + 1)");
    // The limit tests the number before 1 is added, so kInvoices rows come out, numbered 1 to
    // kInvoices.
    const QString numbers = QStringLiteral(" from BENCH_N a cross join BENCH_N b where a.N * 1000 + b.N < %1").arg(kInvoices);
    ExecDirect(Db, QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, Name, ProfileType_LinkCode) "
                            "select %1, 1, 'CLIENT ' || %1, 'C'")
                 .arg(n) + QStringLiteral(" from BENCH_N a cross join BENCH_N b where a.N * 1000 + b.N < %1").arg(kClients + 1));
    // Has to yield the same rows as the invoice COPY in FillPostgres, or the engines would be
    // measured on different data. Invoice 7 goes to client 9 with status O, issued 2026-11-24;
    // invoice 20 goes to client 1 with status C, issued 2026-11-11.
    ExecDirect(Db, QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, InvoiceNumber, Client_LinkNo, "
                            "PayStatus_LinkCode, InvoiceType_LinkCode, IssueDate, Branch_LinkNo) "
                            "select %1, 1, %1, case when mod(%1, 5) = 0 then %2 else mod(%1, %3) + 2 end, "
                            "case when mod(%1, 4) = 0 then 'C' else 'O' end, 'S', "
                            "dateadd(-mod(%1, 3650) day to date '%4'), 0")
                 .arg(n)
                 .arg(kBigClient)
                 .arg(kClients - 1)
                 .arg(kToday.toString(Qt::ISODate)) +
                 numbers);
    // One pass per booking position. Pass k takes the invoices with n mod 3 >= k and numbers the
    // booking n * 4 + k, which leaves room for three bookings without a clash. Invoice 5 gets
    // bookings 20, 21 and 22; invoice 6 gets only 24.
    for (int k = 0; k < 3; ++k) {
        const QString b = QStringLiteral("(%1 * 4 + %2)").arg(n).arg(k);
        // The ticket expression mirrors Ticket(), padding included. The text from numbers is
        // appended after arg() has run, so its contents are not searched for place markers.
        ExecDirect(Db, QStringLiteral("insert into BOOKING (BookingNo, Agency_LinkNo, Invoice_LinkNo, StartingTicketNo, "
                                "TotalFare, CommAmt, SubmitTo_LinkCode, ClientPayStatus_LinkCode) "
                                "select %1, 1, %2, lpad(cast(mod(%1 * 7919, 10000000000) as varchar(18)), 10, '0'), "
                                "10000 + mod(%1, 500) * 100, 1000, 'A', 'O'")
                     .arg(b, n) +
                     numbers + QStringLiteral(" and mod(a.N * 1000 + b.N + 1, 3) >= %1").arg(k));
    }
    // Index statistics were taken on empty tables.
    QStringList indexes;
    {
        // The block ends this transaction and connection before the statistics statements run;
        // only the list of names is carried out of it.
        auto c = Db.Connect();
        auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
        // The system table stores its names in upper case and pads them with blanks, hence the
        // capitals in the filter and the trim.
        for (const QVariantList &r : t->SelectRows(QStringLiteral(
                 "select trim(rdb$index_name) from rdb$indices where rdb$relation_name in ('INVOICE', 'BOOKING', 'PROFILE')")))
            indexes << r.value(0).toString();
    }
    // Recomputes each index's selectivity from the filled tables, which the Firebird optimizer
    // uses to choose between plans.
    for (const QString &i : indexes)
        ExecDirect(Db, QStringLiteral("set statistics index %1").arg(i));
}

// COPY ... FROM STDIN through libpq, in blocks.
void CopyRows(PGconn *Conn, const char *Copy, qint64 Rows, const std::function<void(qint64, QByteArray &)> &Row)
{
    PGresult *r = PQexec(Conn, Copy);
    // PGRES_COPY_IN is the only status after which data may be sent; a wrong table or column name
    // already shows up here.
    if (PQresultStatus(r) != PGRES_COPY_IN)
        throw Exception(QString::fromUtf8(PQerrorMessage(Conn)));
    PQclear(r);
    QByteArray block;
    for (qint64 i = 1; i <= Rows; ++i) {
        Row(i, block);
        // Sends once the block has passed 1 MiB, and after the last number whatever its size, so
        // the remainder is not lost. Blocks are cut between calls, so each holds whole lines.
        if (block.size() > (1 << 20) || i == Rows) {
            if (PQputCopyData(Conn, block.constData(), int(block.size())) != 1)
                throw Exception(QString::fromUtf8(PQerrorMessage(Conn)));
            block.clear();
        }
    }
    // A null message ends the copy normally; a text here would make the server fail it.
    if (PQputCopyEnd(Conn, nullptr) != 1)
        throw Exception(QString::fromUtf8(PQerrorMessage(Conn)));
    // Errors in the rows themselves, such as a value that does not convert or a broken constraint,
    // are reported only in this final result, since sending merely queues the data.
    r = PQgetResult(Conn);
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    // The status was read before this frees the result. The error text belongs to the connection
    // and can still be read afterwards.
    PQclear(r);
    if (!ok)
        throw Exception(QString::fromUtf8(PQerrorMessage(Conn)));
}

// 7919 shares no factor with 10,000,000,000, so different booking numbers below that bound get
// different tickets, and the multiplication scatters neighbouring bookings over the ticket range.
// Booking 4 becomes 0000031676. FillFirebird computes the same value in SQL.
QByteArray Ticket(qint64 BookingNo)
{
    return QByteArray::number((BookingNo * 7919) % 10000000000LL).rightJustified(10, '0');
}

// Loads profiles, then invoices, then bookings, so that a row's client or invoice is in place
// before the row that refers to it.
void FillPostgres(TTestDatabase &Db)
{
    PGconn *conn = PQconnectdb(Db.PgConnInfo().constData());
    if (PQstatus(conn) != CONNECTION_OK)
        throw Exception(QString::fromUtf8(PQerrorMessage(conn)));
    // Closes the connection on every way out from here on, including an exception thrown by
    // CopyRows.
    struct TClose
    {
        PGconn *C;
        ~TClose() { PQfinish(C); }
    } close{conn};
    // One profile more than kClients; the invoices refer to numbers 1 to 10000.
    CopyRows(conn, "copy Profile (ProfileNo, Agency_LinkNo, Name, ProfileType_LinkCode) from stdin", kClients + 1,
             [](qint64 i, QByteArray &b) { b += QByteArray::number(i) + "\t1\tCLIENT " + QByteArray::number(i) + "\tC\n"; });
    CopyRows(conn,
             "copy Invoice (InvoiceNo, Agency_LinkNo, InvoiceNumber, Client_LinkNo, PayStatus_LinkCode, "
             "InvoiceType_LinkCode, IssueDate, Branch_LinkNo) from stdin",
             kInvoices, [](qint64 i, QByteArray &b) {
                 const QByteArray no = QByteArray::number(i);
                 // The same client, status and date rules as the Firebird insert. A change to one
                 // has to be made in the other.
                 b += no + "\t1\t" + no + '\t' + QByteArray::number(i % 5 == 0 ? kBigClient : i % (kClients - 1) + 2) +
                      (i % 4 == 0 ? "\tC" : "\tO") + "\tS\t" + kToday.addDays(-(i % 3650)).toString(Qt::ISODate).toLatin1() +
                      "\t0\n";
             });
    CopyRows(conn,
             "copy BOOKING (BookingNo, Agency_LinkNo, Invoice_LinkNo, StartingTicketNo, TotalFare, CommAmt, "
             "SubmitTo_LinkCode, ClientPayStatus_LinkCode) from stdin",
             kInvoices, [](qint64 i, QByteArray &b) {
                 // k runs up to i mod 3, which gives the one to three bookings that the three
                 // passes of FillFirebird give.
                 for (int k = 0; k <= i % 3; ++k) {
                     const qint64 no = i * 4 + k;
                     b += QByteArray::number(no) + "\t1\t" + QByteArray::number(i) + '\t' + Ticket(no) + '\t' +
                          QByteArray::number(10000 + (no % 500) * 100) + "\t1000\tA\tO\n";
                 }
             });
    // Gathers planner statistics at once, so that the first benchmarks are not planned before
    // autovacuum has looked at the new rows.
    PQclear(PQexec(conn, "analyze"));
}

// One database per engine for the whole run, filled once.
TBenchDb &Bench(TSqlEngine Engine)
{
    // The lookup creates an empty entry for a new engine; a null Db is what marks it as not yet
    // filled.
    TBenchDb &b = Benches()[int(Engine)];
    if (b.Db)
        return b;
    b.Db = TestDatabases::CreateWithSchema(Engine, QStringLiteral("benchinv"));
    if (Engine == TSqlEngine::Firebird)
        FillFirebird(*b.Db);
    else
        FillPostgres(*b.Db);
    // Opened after the filling, so the session the modules use begins with the complete tables.
    b.Session = b.Db->NewSession(QStringLiteral("BENCHINV%1").arg(int(Engine)), 1);
    b.Session->KDVUserPermissions().InvoicePermissions = 1;
    // The conditions are those of HandSql for the same search. If they drifted apart, the deep
    // page would start at the wrong row and the page-size checks would fail.
    b.InvoiceHits = Count(*b.Db, QStringLiteral("select count(*) from Invoice where Client_LinkNo=:C and IssueDate "
                                                "between :F and :T and Agency_LinkNo=1"),
                          {{"C", kBigClient}, {"F", kFrom}, {"T", kToday}});
    // LIKE needs the wildcard added to the prefix, whereas the hand-written statement takes the
    // bare prefix. With 1,000,000 invoices roughly 25,000 bookings match.
    b.BookingHits = Count(*b.Db, QStringLiteral("select count(*) from BOOKING where StartingTicketNo like :P and "
                                                "Agency_LinkNo=1"),
                          {{"P", kTicketPrefix + u'%'}});
    // Generated dates go back at most 3649 days, so this window takes in all the invoices.
    b.ListHits = Count(*b.Db, QStringLiteral("select count(*) from Invoice where IssueDate between :F and :T and "
                                             "Agency_LinkNo=1"),
                       {{"F", kToday.addDays(-3650)}, {"T", kToday}});
    return b;
}

enum TSearch { sInvoice, sBooking, sList };

// The deep page starts four fifths into the rows found.
qint64 StartingRow(const TBenchDb &B, TSearch Search, bool Deep)
{
    // The whole list goes to nine tenths instead: 1,000,000 hits give row 900001, exactly 18000
    // full pages in.
    if (Search == sList)
        return Deep ? std::max<qint64>(1, B.ListHits * 9 / 10 + 1) : 1;
    const qint64 hits = Search == sInvoice ? B.InvoiceHits : B.BookingHits;
    return Deep ? std::max<qint64>(1, hits * 4 / 5) : 1;
}

qint64 Hits(const TBenchDb &B, TSearch Search)
{
    return Search == sInvoice ? B.InvoiceHits : Search == sBooking ? B.BookingHits : B.ListHits;
}

// Fills in one request. A StartingRow of 0 leaves StartingRow and RowCount unset, which
// ModuleRecNoList uses to ask for the keys of the whole result instead of a page.
void SetCriteria(TVeskoParamDefs &Defs, TSearch Search, qint64 StartingRow)
{
    Defs.ResetValues(true);
    TParams &p = Defs.Params;
    if (Search == sInvoice) {
        p.ParamByName(QStringLiteral("clientNo")).SetValue(kBigClient);
        p.ParamByName(QStringLiteral("issueDateFrom")).SetValue(QDateTime(kFrom, QTime(0, 0)));
        p.ParamByName(QStringLiteral("issueDateTo")).SetValue(QDateTime(kToday, QTime(0, 0)));
        // The hand-written statement sorts by the same column and adds the key as tie-breaker;
        // CheckSameRows compares the order as well as the rows.
        p.ParamByName(QStringLiteral("SortBy")).SetValue(QStringLiteral("invoiceNumber"));
    } else if (Search == sList) {
        p.ParamByName(QStringLiteral("issueDateFrom")).SetValue(QDateTime(kToday.addDays(-3650), QTime(0, 0)));
        p.ParamByName(QStringLiteral("issueDateTo")).SetValue(QDateTime(kToday, QTime(0, 0)));
        p.ParamByName(QStringLiteral("SortBy")).SetValue(QStringLiteral("invoiceNumber"));
    } else {
        p.ParamByName(QStringLiteral("ticketNo")).SetValue(kTicketPrefix);
        p.ParamByName(QStringLiteral("SortBy")).SetValue(QStringLiteral("startingTicketNo"));
    }
    if (StartingRow > 0) {
        p.ParamByName(QStringLiteral("StartingRow")).SetValue(StartingRow);
        p.ParamByName(QStringLiteral("RowCount")).SetValue(kPage);
    }
}

// Builds a fresh module on the engine's shared session. The session is passed as a plain pointer
// and stays owned by B, so the module must be gone before main resets the sessions.
std::unique_ptr<TdmServerBaseQuery> Module(TBenchDb &B, TSearch Search)
{
    std::unique_ptr<TdmServerBaseQuery> m;
    if (Search != sBooking)
        m = std::make_unique<TdmServerInvoiceQuery>();
    else
        m = std::make_unique<TdmServerBookingQuery>();
    m->SetDatabaseDM(B.Session.get());
    m->CreateMainDataset();
    return m;
}

// The module's statement for the request, for writing the hand statements
// against (VESKO_BENCH_SHOWSQL=1).
void ShowSql(TSqlEngine Engine)
{
    // Creates and fills the database if need be, so even printing the statements costs a full load
    // unless VESKO_BENCH_ROWS is small.
    TBenchDb &b = Bench(Engine);
    for (TSearch s : {sInvoice, sBooking, sList}) {
        auto m = Module(b, s);
        SetCriteria(m->ParamDefs(), s, 1);
        fprintf(stderr, "%s\n\n", qPrintable(m->PrepareQuery()));
    }
}

// The same rows and columns the modules give, written by hand as one
// statement per search with the criteria bound and the engine's window.
const char *const kAgentName =
    "(select name from profile where profileno=(select agent_linkno from agentbkg where agentbkgno="
    "(select min(agentbkgno+0) from agentbkg where booking_linkno=%1)))";
// The place markers are the linking column and the key it must equal, so one text serves invoices
// and bookings. It picks the lowest agentbkgno with status 'I'; callers replace that literal with
// 'O' for the second agent column. The +0 makes the argument of min an expression, so a plain
// index on the column cannot answer it.
const char *const kInvoiceAgents =
    "(select iap.name from profile iap where iap.profileno=(select iab.agent_linkno from agentbkg iab where "
    "iab.agentbkgno=(select min(iab1.agentbkgno+0) from agentbkg iab1 where iab1.%1=%2 AND "
    "iab1.AGENTSTATUS_LINKCODE='I')))";

// Returns "select" and 26 columns without a trailing comma, so the caller can add either more
// columns or the from clause. Both forms keep the same count and order, and callers read by
// position: key at 0, invoice number at 2, and bookingNo at 26 in the booking search. Inserting a
// column here shifts those positions.
QString InvoiceColumns(TSqlEngine Engine, bool PerBooking)
{
    const QString remarks = Engine == TSqlEngine::Firebird
                                ? QStringLiteral("CAST(I.Remarks as varchar(1024))")
                                : QStringLiteral("CAST(SUBSTR(CAST(I.Remarks AS TEXT), 1, 1024) AS VARCHAR(1024))");
    const QString sums = QStringLiteral(
        "(select sum(amount) from paydtl where invoice_linkno=i.invoiceno and booking_linkno+0 is null) partPayAmt,"
        "(select sum(totalfare) from booking where invoice_linkno=i.invoiceno and submitto_linkcode in ('A','S','C') and clientpaystatus_linkcode<>'V') totalAmt,"
        "(select sum(COMMAMT) from booking where invoice_linkno=i.invoiceno and submitto_linkcode in ('A','S','C') and clientpaystatus_linkcode<>'V') totalComm,"
        "(select sum(totalfare) from booking where invoice_linkno=i.invoiceno and submitto_linkcode in ('A','S','C') and RESERVATION_LINKNO IS NOT NULL) QMTotalAmt,"
        "(select sum(COMMAMT) from booking where invoice_linkno=i.invoiceno and submitto_linkcode in ('A','S','C') and RESERVATION_LINKNO IS NOT NULL) QMTotalComm,");
    // The replacement runs on the finished text, where the quoted status is the only 'I' literal,
    // so column names are left alone.
    const QString agents = QString::fromLatin1(kInvoiceAgents).arg(QStringLiteral("invoice_linkno"), QStringLiteral("I.InvoiceNo")) +
                           QStringLiteral(" IAName,") +
                           QString::fromLatin1(kInvoiceAgents)
                               .arg(QStringLiteral("invoice_linkno"), QStringLiteral("I.InvoiceNo"))
                               .replace(QLatin1String("'I'"), QLatin1String("'O'")) +
                           QStringLiteral(" OAName");
    // For a booking row the agent comes from that booking; for an invoice row from the invoice's
    // lowest-numbered booking.
    QString head = QStringLiteral("select I.invoiceNo,I.issueDate,I.invoiceNumber,I.branch_LinkNo,I.invoiceType_LinkCode,"
                                  "(select P.Name from Profile P where P.ProfileNo=I.Client_LinkNo) name,") +
                   QString::fromLatin1(kAgentName)
                       .arg(PerBooking ? QStringLiteral("b.BookingNo")
                                       : QStringLiteral("(select min(bookingno+0) from booking where invoice_linkno=I.InvoiceNo)")) +
                   QStringLiteral(" agentName,I.client_LinkNo,I.payStatus_LinkCode,I.invoiceGroup,I.recordLocator,I.ARC_LinkNo,") +
                   remarks +
                   QStringLiteral(" remarks,(select Code from HomeHost where HomeHostNo=I.HomeHost_LinkNo) code,I.accountingRemarks,"
                                  "(select count(*) from attachmentinvoice where invoice_linkno=i.invoiceno) attachmentCount,");
    // A booking row shows its own passenger and fare. An invoice row takes the passenger of its
    // lowest-numbered booking and sums the fares over its bookings. Each branch adds three
    // columns, which keeps the count at 26.
    if (PerBooking)
        head += QStringLiteral("B.PassengerName passengerName,B.TotalFare totalFare,"
                               "(select rescard_linkno from rescardreservation where reservationno=b.reservation_linkno) resCardNo,");
    else
        head += QStringLiteral(
            "(select PassengerName from Booking where BookingNo=(Select Min(BookingNo+0) From Booking Where Invoice_LinkNo=I.InvoiceNo)) passengerName,"
            "(select sum(totalfare) from booking where invoice_linkno=i.invoiceno and submitto_linkcode in ('A','S') and clientpaystatus_linkcode<>'V') totalFare,"
            "(select min(rescard_linkno) from booking join rescardreservation on reservationno=reservation_linkno "
            "where reservation_linkno is not null and invoice_linkno=i.invoiceno) resCardNo,");
    return head + sums + agents;
}

// With AfterKey the page starts after the row of invoice number :N and
// key :K, as a careful engineer pages a large list by hand.
QString HandSql(TSqlEngine Engine, TSearch Search, qint64 StartingRow, bool AfterKey = false)
{
    // For row 900001 Firebird gets ROWS 900001 TO 900050 and PostgreSQL LIMIT 50 OFFSET 900000,
    // since the first counts rows from 1 and the second counts rows to skip. With AfterKey only
    // the page length remains and StartingRow is not used.
    const QString window = AfterKey ? (Engine == TSqlEngine::Firebird ? QStringLiteral(" ROWS %1").arg(kPage)
                                                                       : QStringLiteral(" LIMIT %1").arg(kPage))
                           : Engine == TSqlEngine::Firebird
                               ? QStringLiteral(" ROWS %1 TO %2").arg(StartingRow).arg(StartingRow + kPage - 1)
                               : QStringLiteral(" LIMIT %1 OFFSET %2").arg(kPage).arg(StartingRow - 1);
    // Only this search adds the key condition, so AfterKey belongs with sList alone. The plain >=
    // gives an index on the invoice number one range to start from, and the bracketed part then
    // drops the rows up to and including the known one. InvoiceNo as second sort column makes the
    // order total, so no row is repeated or missed between pages.
    if (Search == sList)
        return InvoiceColumns(Engine, false) +
               QStringLiteral(" from Invoice I where I.IssueDate between :F and :T and I.Agency_LinkNo=1") +
               (AfterKey ? QStringLiteral(" and I.InvoiceNumber >= :N and (I.InvoiceNumber > :N or "
                                          "(I.InvoiceNumber = :N and I.InvoiceNo > :K))")
                         : QString()) +
               QStringLiteral(" order by I.InvoiceNumber, I.InvoiceNo") + window;
    if (Search == sInvoice)
        return InvoiceColumns(Engine, false) +
               QStringLiteral(" from Invoice I where I.IssueDate between :F and :T and I.Client_LinkNo=:C and "
                              "I.Agency_LinkNo=1 order by I.InvoiceNumber, I.InvoiceNo") +
               window;
    // Both spellings show the confirmation number when the ticket number is null or empty.
    const QString ticketConfirm = Engine == TSqlEngine::Firebird
                                      ? QStringLiteral("Case StartingTicketNo when '' then ConfirmNo else Coalesce(StartingTicketNo, ConfirmNo) end")
                                      : QStringLiteral("Coalesce(NullIf(StartingTicketNo, ''), ConfirmNo)");
    const QString bookingAgent = QString::fromLatin1(kInvoiceAgents).arg(QStringLiteral("booking_linkno"), QStringLiteral("B.BookingNo"));
    // Each engine's own prefix test takes the bound value literally, so no wildcard is appended to
    // :P.
    const QString prefix = Engine == TSqlEngine::Firebird ? QStringLiteral("B.StartingTicketNo starting with :P")
                                                          : QStringLiteral("starts_with(B.StartingTicketNo, :P)");
    // The join to AgentBkg would return a booking once per agent row. The fill functions insert no
    // such rows, so the result has one row per matching booking and agrees with BookingHits.
    return InvoiceColumns(Engine, true) +
           QStringLiteral(",B.bookingNo,B.submitTo_LinkCode,B.travelType_LinkNo,(select Name from profile where "
                          "profileno=b.vendor_linkno) vendorName,B.commAmt,") +
           ticketConfirm +
           QStringLiteral(" ticketConfirmNo,B.startingTicketNo,B.origTicketNo,B.confirmNo,B.clientPayStatus_LinkCode,"
                          "B.vendorPayStatus_LinkCode,B.reservation_LinkNo,B.departDate,B.returnDate,B.passengerDept,"
                          "B.tourCode,B.ticketDesig,B.itinerary,B.clientGSTAmt,B.GSTAmt,T.travelCategory_LinkNo,") +
           bookingAgent + QStringLiteral(" firstInsideAgent,") +
           QString(bookingAgent).replace(QLatin1String("'I'"), QLatin1String("'O'")) +
           QStringLiteral(" firstOutsideAgent,B.clientRemarks,B.vendorRemarks,"
                          "(select r.triptitle from rescardreservation rr join rescard r on r.rescardno=rr.rescard_linkno "
                          "where rr.reservationno=b.reservation_linkno) tripTitle,"
                          "(select max(Py.PaymentDate) from PayDtl PD join Payment Py on Py.PaymentNo=PD.Payment_LinkNo "
                          "where PD.Booking_LinkNo=B.BookingNo and PD.ProfileType_LinkCode='V') vendorDatePaid,"
                          "B.RecordLocator bookingRecordLocator,QMWAB.Amount ab_agentCommAmt,QMWAB.Rate ab_agentCommRate,"
                          "QMWAB.DatePaid ab_agentCommDatePaid from Booking B "
                          "left join Invoice I on B.Invoice_LinkNo=I.InvoiceNo "
                          "left join AgentBkg QMWAB on QMWAB.Booking_LinkNo=B.BookingNo "
                          "left join TravelType T on T.TravelTypeNo=B.TravelType_LinkNo and T.Agency_LinkNo=B.Agency_LinkNo "
                          "where ") +
           prefix + QStringLiteral(" and B.Agency_LinkNo=1 order by B.StartingTicketNo, B.BookingNo") + window;
}

// The keys of a page both ways; the timings mean nothing when they differ.
QString CheckSameRows(TBenchDb &B, TSqlEngine Engine, TSearch Search, qint64 StartingRow)
{
    // The dataset below is a reference obtained from this module, so the module has to live until
    // its keys have been read.
    auto m = Module(B, Search);
    SetCriteria(m->ParamDefs(), Search, StartingRow);
    TClientDataSet &ds = m->GetData(&m->ParamDefs().Params);
    const QString key = Search != sBooking ? QStringLiteral("invoiceNo") : QStringLiteral("bookingNo");
    // Keys are compared as text, so the two sides may deliver them in different numeric types.
    QStringList module, hand;
    for (ds.First(); !ds.Eof(); ds.Next())
        module << ds.FieldByName(key)->AsString();
    auto c = B.Db->Connect();
    auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
    auto st = t->Prepare(HandSql(Engine, Search, StartingRow));
    if (Search == sInvoice)
        st->SetParams({{"C", kBigClient}, {"F", kFrom}, {"T", kToday}});
    else if (Search == sList)
        st->SetParams({{"F", kToday.addDays(-3650)}, {"T", kToday}});
    else
        st->SetParams({{"P", kTicketPrefix}});
    TSqlResult &r = st->Open();
    // bookingNo follows the 26 invoice columns.
    const int keyColumn = Search != sBooking ? 0 : 26;
    while (r.Next())
        hand << r.Row().value(keyColumn).toString();
    // Two empty pages count as a difference too, because equal emptiness would prove nothing about
    // the statements.
    if (module.size() != hand.size() || module.isEmpty())
        return QStringLiteral("%1 rows by the module, %2 by hand").arg(module.size()).arg(hand.size());
    // Compared by position: the same keys in another order are also reported. An empty return
    // value means that the pages agree.
    for (int i = 0; i < module.size(); ++i)
        if (module[i] != hand[i])
            return QStringLiteral("row %1: %2 by the module, %3 by hand").arg(i).arg(module[i], hand[i]);
    return QString();
}

// Times SetCriteria and GetData together. First-page runs keep one module for all iterations,
// while deep runs replace it in each one.
void ModulePage(benchmark::State &State, TSqlEngine Engine, TSearch Search, bool Deep)
{
    if (SkipWithoutEngine(State, Engine))
        return;
    TBenchDb &b = Bench(Engine);
    auto m = Module(b, Search);
    const qint64 start = StartingRow(b, Search, Deep);
    for (auto _ : State) {
        // A deep page jumped to: a module that has handed out no page of
        // the list yet, as the hand-written OFFSET query.
        if (Deep) {
            // Building the new module is kept out of the measured time.
            State.PauseTiming();
            m = Module(b, Search);
            State.ResumeTiming();
        }
        SetCriteria(m->ParamDefs(), Search, start);
        TClientDataSet &r = m->GetData(&m->ParamDefs().Params);
        // A full page, or what is left of the result: with 30 hits and a start at row 24 the page
        // must have 30 - 24 + 1 = 7 rows.
        if (r.RecordCount() != std::min<qint64>(kPage, Hits(b, Search) - start + 1))
            State.SkipWithError("wrong page size");
        benchmark::DoNotOptimize(r.Fields(0)->AsLargeInt());
    }
}

// The counterpart of ModulePage for the same search and page; PrintRatios pairs the two by name.
void HandPage(benchmark::State &State, TSqlEngine Engine, TSearch Search, bool Deep)
{
    if (SkipWithoutEngine(State, Engine))
        return;
    TBenchDb &b = Bench(Engine);
    auto c = b.Db->Connect();
    auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
    const qint64 start = StartingRow(b, Search, Deep);
    // Done before the timed loop, on another connection. A difference ends the benchmark with an
    // error, and the reporter then leaves it out of the ratios.
    if (const QString differ = CheckSameRows(b, Engine, Search, start); !differ.isEmpty()) {
        State.SkipWithError(qPrintable(differ));
        return;
    }
    // Prepared once; the iterations bind the values again and reopen it, so parsing and planning
    // by this call are not part of the loop.
    auto st = t->Prepare(HandSql(Engine, Search, start));
    for (auto _ : State) {
        if (Search == sInvoice) {
            st->SetParam(QStringLiteral("C"), kBigClient);
            st->SetParam(QStringLiteral("F"), kFrom);
            st->SetParam(QStringLiteral("T"), kToday);
        } else if (Search == sList) {
            st->SetParam(QStringLiteral("F"), kToday.addDays(-3650));
            st->SetParam(QStringLiteral("T"), kToday);
        } else {
            st->SetParam(QStringLiteral("P"), kTicketPrefix);
        }
        TSqlResult &r = st->Open();
        // Every row is fetched and kept, so the time covers reading the complete page and not just
        // opening the cursor.
        std::vector<QVariantList> rows;
        while (r.Next())
            rows.push_back(r.Row());
        if (qint64(rows.size()) != std::min<qint64>(kPage, Hits(b, Search) - start + 1))
            State.SkipWithError("wrong page size");
        benchmark::DoNotOptimize(rows);
    }
}

// The deep page of a search as a user reaches it: the module has handed
// out the page before it (untimed), and each run asks for the page after
// the one it asked for last.
void ModuleWalkedPage(benchmark::State &State, TSqlEngine Engine, TSearch Search)
{
    if (SkipWithoutEngine(State, Engine))
        return;
    TBenchDb &b = Bench(Engine);
    auto m = Module(b, Search);
    const qint64 deep = StartingRow(b, Search, true);
    const qint64 hits = Hits(b, Search);
    qint64 start = deep;
    // Asks for the page just before the deep one, rows 899951 to 900000 of a full list. When the
    // deep page starts within the first 50 rows, this begins at row 1 instead.
    SetCriteria(m->ParamDefs(), Search, std::max<qint64>(1, start - kPage));
    m->GetData(&m->ParamDefs().Params);
    for (auto _ : State) {
        SetCriteria(m->ParamDefs(), Search, start);
        TClientDataSet &r = m->GetData(&m->ParamDefs().Params);
        // The separate test for 0 matters when the search finds nothing: the expected size is then
        // 0 as well, and an empty page would pass.
        if (r.RecordCount() != std::min<qint64>(kPage, hits - start + 1) || r.RecordCount() == 0)
            State.SkipWithError("wrong page size");
        benchmark::DoNotOptimize(r.Fields(0)->AsLargeInt());
        // Near the end of the list, start over at the deep page.
        start = start + 2 * kPage > hits ? deep : start + kPage;
        // True only after the jump back. The page before the deep one is requested again, untimed,
        // so that the next measured request once more follows its predecessor. With 1,000,000 rows
        // the last page measured starts at 999901.
        if (start == deep) {
            State.PauseTiming();
            SetCriteria(m->ParamDefs(), Search, std::max<qint64>(1, start - kPage));
            m->GetData(&m->ParamDefs().Params);
            State.ResumeTiming();
        }
    }
}

// By hand: the page after a known row's invoice number and key.
void HandWalkedPage(benchmark::State &State, TSqlEngine Engine)
{
    if (SkipWithoutEngine(State, Engine))
        return;
    TBenchDb &b = Bench(Engine);
    auto c = b.Db->Connect();
    auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
    const qint64 deep = StartingRow(b, sList, true);
    // The row before the deep page, as the page before it ended.
    QVariantList last;
    {
        // Reads just the row at deep - 1, with the same filter and order as the list in HandSql; a
        // different order would make its key the wrong place to continue from. For deep = 900001
        // that is row 900000, or an offset of 899999.
        auto st = t->Prepare(QStringLiteral("select I.InvoiceNumber, I.InvoiceNo from Invoice I where I.IssueDate "
                                            "between :F and :T and I.Agency_LinkNo=1 order by I.InvoiceNumber, "
                                            "I.InvoiceNo") +
                             (Engine == TSqlEngine::Firebird ? QStringLiteral(" ROWS %1 TO %1").arg(deep - 1)
                                                             : QStringLiteral(" LIMIT 1 OFFSET %1").arg(deep - 2)));
        st->SetParams({{"F", kToday.addDays(-3650)}, {"T", kToday}});
        TSqlResult &r = st->Open();
        if (r.Next())
            last = r.Row();
    }
    if (last.size() != 2) {
        State.SkipWithError("no row before the deep page");
        return;
    }
    // Kept so that the walk can return to the deep page without another query.
    const QVariantList first = last;
    auto st = t->Prepare(HandSql(Engine, sList, deep, true));
    qint64 start = deep;
    for (auto _ : State) {
        st->SetParams({{"F", kToday.addDays(-3650)}, {"T", kToday}, {"N", last.value(0)}, {"K", last.value(1)}});
        TSqlResult &r = st->Open();
        std::vector<QVariantList> rows;
        while (r.Next())
            rows.push_back(r.Row());
        // Leaves the loop at once, since the next key is taken from the last row and an empty page
        // has none.
        if (qint64(rows.size()) != std::min<qint64>(kPage, b.ListHits - start + 1) || rows.empty()) {
            State.SkipWithError("wrong page size");
            break;
        }
        // Invoice number (third column) and key (first) of the page's last row.
        last = {rows.back().value(2), rows.back().value(0)};
        // Used only for the expected page size and the turn-round; the position in the list is
        // carried by last.
        start += kPage;
        // Turns back when no full page remains. As start has already moved on, this is the same
        // bound as in ModuleWalkedPage, and both walks cover the same pages.
        if (start + kPage > b.ListHits) {
            start = deep;
            last = first;
        }
        benchmark::DoNotOptimize(rows);
    }
}

// Measures the key list of the entire invoice search, 5205 keys with the default size, checked by
// count only.
void ModuleRecNoList(benchmark::State &State, TSqlEngine Engine)
{
    if (SkipWithoutEngine(State, Engine))
        return;
    TBenchDb &b = Bench(Engine);
    auto m = Module(b, sInvoice);
    for (auto _ : State) {
        // The 0 leaves the paging parameters out, so the request covers all hits.
        SetCriteria(m->ParamDefs(), sInvoice, 0);
        const RecNoArray keys = m->GetRecNoList(&m->ParamDefs(), QString(), QStringLiteral("invoiceNo"));
        if (qint64(keys.size()) != b.InvoiceHits)
            State.SkipWithError("wrong key count");
        benchmark::DoNotOptimize(keys);
    }
}

// Fetches all keys and converts them to integers, so that it ends with a list of the same kind as
// the module's.
void HandRecNoList(benchmark::State &State, TSqlEngine Engine)
{
    if (SkipWithoutEngine(State, Engine))
        return;
    TBenchDb &b = Bench(Engine);
    auto c = b.Db->Connect();
    auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
    auto st = t->Prepare(QStringLiteral("select distinct I.InvoiceNo from Invoice I where I.Client_LinkNo=:C and "
                                        "I.IssueDate between :F and :T and I.Agency_LinkNo=1 order by 1"));
    for (auto _ : State) {
        st->SetParam(QStringLiteral("C"), kBigClient);
        st->SetParam(QStringLiteral("F"), kFrom);
        st->SetParam(QStringLiteral("T"), kToday);
        TSqlResult &r = st->Open();
        std::vector<qint64> keys;
        while (r.Next())
            keys.push_back(r.Row().value(0).toLongLong());
        if (qint64(keys.size()) != b.InvoiceHits)
            State.SkipWithError("wrong key count");
        benchmark::DoNotOptimize(keys);
    }
}

// Prints as usual, then each module run against its hand-written twin.
class TRatioReporter : public benchmark::ConsoleReporter
{
public:
    // Called by the library as results come in, possibly several times, so the maps gather times
    // across calls. It must still pass the runs on, or the usual table would not be printed.
    void ReportRuns(const std::vector<Run> &Runs) override
    {
        // With repetitions the median stands for the run.
        for (const Run &run : Runs) {
            // A run that ended in SkipWithError has no usable time; leaving it out also removes
            // its ratio lines.
            if (run.error_occurred)
                continue;
            // Once a median is stored, single runs no longer overwrite it. Without repetitions no
            // median arrives and the iteration's own time stays.
            if (run.run_type == Run::RT_Iteration && !m_medians.count(run.run_name.str()))
                m_times[run.run_name.str()] = run.GetAdjustedRealTime();
            else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                // run_name carries no aggregate suffix, so the median replaces the single run's
                // time under the same key.
                m_times[run.run_name.str()] = run.GetAdjustedRealTime();
                m_medians.insert(run.run_name.str());
            }
        }
        ConsoleReporter::ReportRuns(Runs);
    }
    // Finds its pairs by exact benchmark name, so renaming a function or a capture in VESKO_PAGES
    // makes lines disappear without an error. Runs that were filtered out or failed are passed
    // over in the same way.
    void PrintRatios() const
    {
        std::printf("\nmodule / hand-written (goal: at most 1.20)\n");
        for (const auto &[name, time] : m_times) {
            if (name.rfind("Module", 0) != 0)
                continue;
            // Swaps the six letters of "Module" for "Hand": ModulePage/firebird_list_first looks
            // for HandPage/firebird_list_first. The walked booking page has no hand-written
            // partner and so gets no line here.
            const std::string hand = "Hand" + name.substr(6);
            const auto it = m_times.find(hand);
            if (it != m_times.end() && it->second > 0)
                std::printf("%-40s %10.3f / %10.3f ms = %5.2f\n", name.c_str(), time, it->second, time / it->second);
        }
        std::printf("\nbookings: the deep page reached by paging / first page (goal: at most 2)\n");
        for (const char *engine : {"firebird", "postgres"}) {
            const auto first = m_times.find(std::string("ModulePage/") + engine + "_booking_first");
            const auto walked = m_times.find(std::string("ModuleWalkedPage/") + engine + "_booking_walked");
            if (first != m_times.end() && walked != m_times.end() && first->second > 0)
                std::printf("%-40s %10.3f / %10.3f ms = %5.2f\n", walked->first.c_str(), walked->second, first->second,
                            walked->second / first->second);
        }
        std::printf("\nthe whole list: page at nine tenths / first page (goal: at most 2)\n");
        for (const char *engine : {"firebird", "postgres"}) {
            const auto first = m_times.find(std::string("ModulePage/") + engine + "_list_first");
            if (first == m_times.end() || first->second <= 0)
                continue;
            // The hand-written pages are also divided by the module's first page, so the four
            // ratios of an engine share one base.
            for (const char *deep : {"ModuleWalkedPage/%s_list_walked", "ModulePage/%s_list_jump",
                                     "HandWalkedPage/%s_list_walked", "HandPage/%s_list_jump"}) {
                char name[128];
                std::snprintf(name, sizeof name, deep, engine);
                const auto it = m_times.find(name);
                if (it != m_times.end())
                    std::printf("%-40s %10.3f / %10.3f ms = %5.2f\n", name, it->second, first->second,
                                it->second / first->second);
            }
        }
    }

private:
    // Real time per benchmark name, in the unit each benchmark was registered with. The "ms" in
    // the output holds because VESKO_PAGES sets milliseconds throughout.
    std::map<std::string, double> m_times;
    // Names whose entry in m_times is already a median.
    std::set<std::string> m_medians;
};

} // namespace

// The lower-case argument is pasted into the benchmark names that PrintRatios looks up, and the
// other one is the engine passed to the functions. A module run and its hand-written twin need the
// same capture name. Expanding the macro only registers the runs; a database is created when the
// first of them calls Bench.
#define VESKO_PAGES(engine, Engine)                                                                                  \
    BENCHMARK_CAPTURE(ModulePage, engine##_invoice_first, Engine, sInvoice, false)->Unit(benchmark::kMillisecond);   \
    BENCHMARK_CAPTURE(HandPage, engine##_invoice_first, Engine, sInvoice, false)->Unit(benchmark::kMillisecond);     \
    BENCHMARK_CAPTURE(ModulePage, engine##_invoice_deep, Engine, sInvoice, true)->Unit(benchmark::kMillisecond);     \
    BENCHMARK_CAPTURE(HandPage, engine##_invoice_deep, Engine, sInvoice, true)->Unit(benchmark::kMillisecond);       \
    BENCHMARK_CAPTURE(ModulePage, engine##_booking_first, Engine, sBooking, false)->Unit(benchmark::kMillisecond);   \
    BENCHMARK_CAPTURE(HandPage, engine##_booking_first, Engine, sBooking, false)->Unit(benchmark::kMillisecond);     \
    BENCHMARK_CAPTURE(ModulePage, engine##_booking_deep, Engine, sBooking, true)->Unit(benchmark::kMillisecond);     \
    BENCHMARK_CAPTURE(HandPage, engine##_booking_deep, Engine, sBooking, true)->Unit(benchmark::kMillisecond);       \
    BENCHMARK_CAPTURE(ModuleWalkedPage, engine##_booking_walked, Engine, sBooking)->Unit(benchmark::kMillisecond);   \
    BENCHMARK_CAPTURE(ModulePage, engine##_list_first, Engine, sList, false)->Unit(benchmark::kMillisecond);         \
    BENCHMARK_CAPTURE(HandPage, engine##_list_first, Engine, sList, false)->Unit(benchmark::kMillisecond);           \
    BENCHMARK_CAPTURE(ModuleWalkedPage, engine##_list_walked, Engine, sList)->Unit(benchmark::kMillisecond);         \
    BENCHMARK_CAPTURE(HandWalkedPage, engine##_list_walked, Engine)->Unit(benchmark::kMillisecond);                  \
    BENCHMARK_CAPTURE(ModulePage, engine##_list_jump, Engine, sList, true)->Unit(benchmark::kMillisecond);           \
    BENCHMARK_CAPTURE(HandPage, engine##_list_jump, Engine, sList, true) ->Unit(benchmark::kMillisecond);             \
    BENCHMARK_CAPTURE(ModuleRecNoList, engine##_invoice_keys, Engine)->Unit(benchmark::kMillisecond);                \
    BENCHMARK_CAPTURE(HandRecNoList, engine##_invoice_keys, Engine)->Unit(benchmark::kMillisecond);

VESKO_PAGES(firebird, TSqlEngine::Firebird)
VESKO_PAGES(postgres, TSqlEngine::PostgreSQL)

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // As the application server: a log never enabled keeps only its recent lines.
    DebugLog().SetPendingLimitWhileDisabled(TDebugLog::RecentLimit);
    if (qEnvironmentVariableIsSet("VESKO_BENCH_SHOWSQL")) {
        for (TSqlEngine e : TestDatabases::Engines())
            ShowSql(e);
    } else {
        // Takes the library's own options out of argc and argv before the runs are chosen.
        benchmark::Initialize(&argc, argv);
        // Passed to the library as its display reporter and kept here, because the ratios can be
        // printed only after all runs have finished.
        TRatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        reporter.PrintRatios();
        benchmark::Shutdown();
    }
    // Closes every session before any database is destroyed.
    for (auto &[engine, b] : Benches())
        b.Session.reset();
    // Emptied here and not left to static destruction, so the databases go while the application
    // object still exists.
    Benches().clear();
    return 0;
}
