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
#include <libpq-fe.h>
#include <cstdio>
#include <map>
#include <tuple>
#include "../support/BenchDatabase.h"
#include "../support/BenchInsert.h"
#include "../support/BenchRowsText.h"
#include "../support/TBenchKeyDraws.h"
#include "../support/TBenchOwnedProfiles.h"
#include "../support/TRatioReporter.h"

namespace {

// Read once, before main runs. The variable set to something that is not a number gives 0 records,
// not the default of 10,000.
const int kRecords = qEnvironmentVariableIsSet("VESKO_BENCH_ROWS") ? qEnvironmentVariableIntValue("VESKO_BENCH_ROWS")
                                                                    : 10000;
// Record N carries ticket 1000000000 + N, so record 1 has 1000000001. The tickets Seed writes
// start at 8000000001, far above these.
constexpr qint64 kFirstTicket = 1000000000;
// The invoices another agency of the same database already holds, each with
// a booking, two segments and their city pairs, and as many processed
// interface records with a message each: the tables a record's checks, reads
// and writes look into are those of a database in use, not empty ones.
constexpr int kSeedInvoices = 20000;

// The state of one engine, kept for the whole run. Members are destroyed in reverse order of
// declaration, so the database, on which the others rest, goes last. The two Processed members
// carry the processor's result from its pass to the hand-written one.
struct TBenchDb
{
    // Set once Bench has made the database; Bench takes a null pointer here to mean that the
    // engine is not set up yet.
    std::unique_ptr<TTestDatabase> Db;
    // Connection is given a bare pointer to this session, so the session must outlive it.
    std::unique_ptr<TBaseDatabaseDataModule> Session;
    std::unique_ptr<TDMAppServerClient> Connection;
    // The hand-written side's connection, kept from pass to pass as the
    // processor's pooled ones are: a new server process per pass would start
    // each one with cold caches.
    std::unique_ptr<TSqlConnection> HandConnection;
    // Row count per upper-case table name after the latest good processor pass. Empty until there
    // is one, and Check then skips the comparison.
    std::map<QString, qint64> ProcessedRows;
    // Text of the sampled rows from the same pass as ProcessedRows. Empty means there is nothing
    // to compare with.
    QString ProcessedSample;
};

// Keyed by the engine's number. References into a std::map stay valid when another entry is added,
// so the one Bench returns survives the setup of the second engine. main empties the map itself
// instead of leaving that to static destruction.
std::map<int, TBenchDb> &Benches()
{
    static std::map<int, TBenchDb> dbs;
    return dbs;
}

// Runs one statement on a connection and in a transaction of its own and commits it, so that the
// other connections to this database see the result.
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
    // Base tables only. On Firebird the conditions drop system tables, views and relations that
    // are not ordinary persistent tables; the names there are padded with blanks, hence the trim.
    // On PostgreSQL the list is limited to the current schema.
    const QString tables =
        Db.Engine() == TSqlEngine::Firebird
            ? QStringLiteral("select trim(rdb$relation_name) from rdb$relations where rdb$system_flag = 0 and "
                             "rdb$view_blr is null and rdb$relation_type = 0")
            : QStringLiteral("select table_name from information_schema.tables where table_schema = "
                             "current_schema() and table_type = 'BASE TABLE'");
    std::map<QString, qint64> counts;
    // Firebird's catalog gives unquoted names in upper case, PostgreSQL's in lower case. The key
    // is made upper case so that Check can ask for INVOICE on both, while the count uses the name
    // as the catalog spells it.
    for (const QVariantList &r : t->SelectRows(tables))
        counts[r.value(0).toString().toUpper()] =
            t->SelectValue(QStringLiteral("select count(*) from ") + r.value(0).toString()).toLongLong();
    return counts;
}

// Header, one ARC air booking (total 10800 of base 10000 and tax 800, 10 %
// commission), two segments, an agent and a tax line; paid in cash.
QByteArray RecordText(int N)
{
    // A field is known by its position alone. Entries left unset join as empty text between two
    // tabs, so the later fields keep their index.
    QStringList h(20);
    h[0] = QStringLiteral("0");
    // The invoice number is the record's own number, 1 to kRecords; SampleRows finds the first and
    // last invoice by it.
    h[1] = QString::number(N);
    // MMDDYY, so this is 1 June 2026.
    h[3] = QStringLiteral("060126");
    h[4] = QStringLiteral("ACME CORP");
    // The InterfaceId of client profile 100, which Bench inserts and HandWritten binds as
    // Client_LinkNo.
    h[5] = QStringLiteral("ACME");
    h[6] = QStringLiteral("CASH");
    // The number in base 36, padded to five digits: record 36 gives L00010 and record 10000 gives
    // L007PS. QString::arg writes the digits above 9 in lower case, hence toUpper.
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
    // 1000 of the base 10000 is the 10 %. HandWritten takes this amount from the text but binds
    // CommRate as a fixed 1000, so a change of the proportion here concerns that constant too.
    b[14] = QStringLiteral("1000");
    // Different for each record, because the duplicate check on tickets in HandWritten ends the
    // pass at a ticket already booked.
    b[24] = QString::number(kFirstTicket + N);
    b[26] = QStringLiteral("UA");
    b[31] = QStringLiteral("Delta");
    // The InterfaceId of vendor profile 200, the Vendor_LinkNo that HandWritten binds.
    b[32] = QStringLiteral("DL");
    b[42] = QStringLiteral("0");
    // One date serves for departure and arrival: the flight leaves at 0930P and lands at 1130P,
    // 21:30 and 23:30 of the same day.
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
        // Two segments of 5000 add up to the booking's base of 10000.
        s[8] = QStringLiteral("5000");
        s[9] = QString::fromLatin1(From);
        s[10] = QString::fromLatin1(To);
        s[11] = QStringLiteral("UA");
        s[13] = QStringLiteral("Y");
        s[15] = QStringLiteral("900");
        return s.join(QLatin1Char('\t'));
    };
    // The first field of a line tells its kind, and HandParse branches on it. AG1 is the
    // InterfaceId of agent profile 300, and the tax line's 800 repeats the tax of the booking
    // line.
    const QStringList lines{h.join(QLatin1Char('\t')),
                            b.join(QLatin1Char('\t')),
                            segment("ORD", "DEN", "060926"),
                            segment("DEN", "ORD", "061226"),
                            QStringLiteral("A\tAG1\tI\t500\t\tBENCH\t"),
                            QStringLiteral("T\tUS\t800")};
    // The last line ends in CRLF as well, so Prepare can append one record to another and the next
    // header still starts a line of its own.
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1();
}

// The agency's tax codes and currency as login fills them; the other
// interface settings keep their defaults.
void SetSessionDefaults()
{
    // These are process-wide objects, not part of the engine's database or session, which is why
    // Process sets them itself before its passes.
    TGlobalDefaults &g = TGlobalDefaults::Instance();
    // Both lists pair up by position, so they must be kept in the same order. US, the first tax
    // code, is the one on the records' tax line.
    std::tie(g.Tax1Code, g.Tax2Code, g.Tax3Code, g.Tax4Code, g.GSTVATTaxCode, g.DefaultCurrencyCode) =
        std::tuple(QStringLiteral("US"), QStringLiteral("XF"), QStringLiteral("AY"), QStringLiteral("ZP"),
                   QStringLiteral("XG"), QStringLiteral("USD"));
    TSessionValues::Current().CountryVersionNo = 1;
}

// Agency 2's invoices (see kSeedInvoices), with keys, numbers and tickets
// apart from anything the bench's records make.
void Seed(TTestDatabase &Db)
{
    // Used as text in both branches: it is written into the SQL, not bound as a parameter.
    const QString n = QString::number(kSeedInvoices);
    auto c = Db.Connect();
    auto t = c->StartTransaction();
    // Both branches must stay in step. For each i they write one invoice, one booking, two
    // segments, two city pairs, one interface text and one message.
    if (Db.Engine() == TSqlEngine::PostgreSQL) {
        // Appended to each select below, which then yields one row per i from 1 to kSeedInvoices
        // in a single statement.
        const QString series = QStringLiteral(" from generate_series(1, %1) i").arg(n);
        // For i = 1 this is invoice key 900000001 with number 5000001. Agency 2 keeps the rows out
        // of the queries and deletes that filter on agency 1.
        t->ExecuteDirect(QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, Branch_LinkNo, InvoiceType_LinkCode, "
                                        "InvoiceNumber, Client_LinkNo, PayStatus_LinkCode) select 900000000 + i, 2, 1, 'S', "
                                        "5000000 + i, 100, 'C'") + series);
        // Booking and invoice use the same i, so booking 900000001 belongs to invoice 900000001
        // and has ticket 8000000001.
        t->ExecuteDirect(QStringLiteral("insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, SubmitTo_LinkCode, "
                                        "StartingTicketNo, Vendor_LinkNo) select 900000000 + i, 2, 900000000 + i, 'A', "
                                        "cast(8000000000 + i as varchar(20)), 200") + series);
        // Type 4 and agency 2: the pending list of HandWritten asks for type 1 of agency 1 and so
        // passes these rows by.
        t->ExecuteDirect(QStringLiteral("insert into Interface_Text (RecNo, RecLoc, IF_Type, Time_Stamp, Agency_LinkNo, "
                                        "IndexNo, InvoiceType, CRS) select 900000000 + i, 'SEED', 4, "
                                        "timestamp '2026-01-01 00:00', 2, 0, 0, 0") + series);
        t->ExecuteDirect(QStringLiteral("insert into Interface_Msg (RecNo, Time_Stamp, Msg_Source, Msg_Type, Msg_Category, "
                                        "Msg, RecLoc, InvoiceNo, Interface_LinkNo, Agency_LinkNo) select 900000000 + i, "
                                        "timestamp '2026-01-01 00:00', 1, 1, 1, 'Processed', '', 0, 900000000 + i, 2") +
                         series);
        // Two rows per invoice without a clash of keys: i = 1 gives 900000002 and 900000003, i = 2
        // gives 900000004 and 900000005. IndexNo is k + 1, so 1 and 2.
        for (int k : {0, 1}) {
            t->ExecuteDirect(QStringLiteral("insert into Segments (SegmentNo, Agency_LinkNo, Invoice_LinkNo, Booking_LinkNo, "
                                            "IndexNo) select 900000000 + 2 * i + %1, 2, 900000000 + i, 900000000 + i, %2")
                                 .arg(k)
                                 .arg(k + 1) +
                             series);
            // The same key arithmetic as for the segments; the keys may be equal because the
            // tables differ.
            t->ExecuteDirect(QStringLiteral("insert into CityPair (CityPairNo, Agency_LinkNo, Invoice_LinkNo, Booking_LinkNo) "
                                            "select 900000000 + 2 * i + %1, 2, 900000000 + i, 900000000 + i")
                                 .arg(k) +
                             series);
        }
    } else {
        // One block that loops inside the Firebird server, so the rows need no round trip each.
        // The names with a colon are the block's own variable, not statement parameters; only %1,
        // the number of invoices, is filled in here.
        t->ExecuteDirect(QStringLiteral(
                             "execute block as declare i integer = 1; begin while (i <= %1) do begin "
                             "insert into Invoice (InvoiceNo, Agency_LinkNo, Branch_LinkNo, InvoiceType_LinkCode, "
                             "InvoiceNumber, Client_LinkNo, PayStatus_LinkCode) values (900000000 + :i, 2, 1, 'S', "
                             "5000000 + :i, 100, 'C'); "
                             "insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, SubmitTo_LinkCode, "
                             "StartingTicketNo, Vendor_LinkNo) values (900000000 + :i, 2, 900000000 + :i, 'A', "
                             "cast(8000000000 + :i as varchar(20)), 200); "
                             "insert into Segments (SegmentNo, Agency_LinkNo, Invoice_LinkNo, Booking_LinkNo, IndexNo) "
                             "values (900000000 + 2 * :i, 2, 900000000 + :i, 900000000 + :i, 1); "
                             "insert into Segments (SegmentNo, Agency_LinkNo, Invoice_LinkNo, Booking_LinkNo, IndexNo) "
                             "values (900000000 + 2 * :i + 1, 2, 900000000 + :i, 900000000 + :i, 2); "
                             "insert into CityPair (CityPairNo, Agency_LinkNo, Invoice_LinkNo, Booking_LinkNo) "
                             "values (900000000 + 2 * :i, 2, 900000000 + :i, 900000000 + :i); "
                             "insert into CityPair (CityPairNo, Agency_LinkNo, Invoice_LinkNo, Booking_LinkNo) "
                             "values (900000000 + 2 * :i + 1, 2, 900000000 + :i, 900000000 + :i); "
                             "insert into Interface_Text (RecNo, RecLoc, IF_Type, Time_Stamp, Agency_LinkNo, IndexNo, "
                             "InvoiceType, CRS) values (900000000 + :i, 'SEED', 4, timestamp '2026-01-01 00:00', 2, 0, "
                             "0, 0); "
                             "insert into Interface_Msg (RecNo, Time_Stamp, Msg_Source, Msg_Type, Msg_Category, Msg, "
                             "RecLoc, InvoiceNo, Interface_LinkNo, Agency_LinkNo) values (900000000 + :i, "
                             "timestamp '2026-01-01 00:00', 1, 1, 1, 'Processed', '', 0, 900000000 + :i, 2); "
                             "i = i + 1; end end")
                             .arg(n));
    }
    t->Commit();
}

// Air, hotel and car travel types; branch 1 with its print defaults;
// client 100 (ACME), vendor 200 (DL), agent 300 (AG1); receipt account 6;
// cash payments allowed.
TBenchDb &Bench(TSqlEngine Engine)
{
    // The first call for an engine adds an empty entry and fills it; later calls return it as it
    // is. The benchmarks call this ahead of their State loop, so the setup is not timed.
    TBenchDb &b = Benches()[int(Engine)];
    if (b.Db)
        return b;
    b.Db = TestDatabases::CreateWithSchema(Engine, QStringLiteral("benchintf"));
    TTestDatabase &db = *b.Db;
    // The keys given here (branch 1, travel type 1, profiles 100, 200 and 300, bank 6) are bound
    // as constants by HandWritten, so a change here must be made there too.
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
    // Field number and value of each setting; the name is made from the number, so 22 is stored as
    // S22. The values 6 and 7 are the keys of the two Bank rows inserted above.
    for (auto [no, value] : {std::pair{22, "500"}, std::pair{29, "1"}, std::pair{35, "6"}, std::pair{36, "7"},
                             std::pair{1010, "Y"}})
        Exec(db, QStringLiteral("insert into Vesko_Settings (FieldNo, Agency_LinkNo, FieldName, FieldStrValue, "
                                "AppType_LinkNo) values (%1, 1, 'S%1', '%2', 1)")
                     .arg(no)
                     .arg(QLatin1String(value)));
    Seed(db);
    // For agency 1, to which the bench's own records belong. The engine's number in the name keeps
    // the sessions of the two engines apart.
    b.Session = db.NewSession(QStringLiteral("BENCHINTF%1").arg(int(Engine)), 1);
    b.Connection = std::make_unique<TDMAppServerClient>();
    b.Connection->Connect(QString());
    // Hands over a bare pointer while TBenchDb goes on owning the session; main therefore lets go
    // of Connection before Session.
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
        // Children before parents.
        const char *const tables[] = {"CityPair", "TaxDetail", "UDIDS", "AgentBkg", "Segments", "PayDtl",
                                      "Payment", "Booking", "Invoice", "Interface_Msg", "Interface_Text"};
        // A connection of its own, so that the deletes and the clean-up do not run on the
        // connection the hand-written side is timed on.
        auto c = B.Db->Connect();
        auto t = c->StartTransaction();
        for (const char *table : tables)
            t->Execute(QStringLiteral("delete from %1 where Agency_LinkNo = 1").arg(QLatin1String(table)));
        // Committed before the clean-up, because rows can be reclaimed only once the transaction
        // that deleted them has ended. The filter on agency 1 leaves the seeded rows in place.
        t->Commit();
        if (B.Db->Engine() == TSqlEngine::PostgreSQL) {
            // The deleted rows stay in the tables and their indexes until a
            // vacuum, which no pass runs: every later pass of either side
            // would pay for them. Vacuum runs outside a transaction.
            QStringList all;
            // Joined with commas below, so that one vacuum command covers every table just
            // emptied.
            for (const char *table : tables)
                all << QLatin1String(table);
            // Uses libpq directly, outside the t used above: a single PQexec command without a
            // begin runs in no transaction block. PQconnectdb returns an object even when it
            // cannot connect, and that failure then shows as a failed vacuum. It is printed and
            // the pass goes on.
            PGconn *conn = PQconnectdb(B.Db->PgConnInfo().constData());
            PGresult *r = PQexec(conn, (QStringLiteral("vacuum ") + all.join(QStringLiteral(", "))).toUtf8().constData());
            if (PQresultStatus(r) != PGRES_COMMAND_OK)
                std::fprintf(stderr, "vacuum: %s\n", PQerrorMessage(conn));
            // The result has to be freed whether the command worked or not; PQclear also takes a
            // null result.
            PQclear(r);
            // Its page writes done now, not by a checkpoint in the next pass.
            PQclear(PQexec(conn, "checkpoint"));
            // Needed after a failed connect too, since it frees the connection object as well as
            // closing the link.
            PQfinish(conn);
        } else {
            // The deleted rows collected now, by a read of each table, rather
            // than by whichever side reads them first in its timed pass.
            t->Start();
            // The counts are thrown away; what matters is that each table is read through. The
            // transaction was started again after the commit, so it sees the deletes as finished.
            for (const char *table : tables)
                t->SelectRows(QStringLiteral("select count(*) from %1").arg(QLatin1String(table)));
            t->Commit();
        }
    }
    // The same numbers 1 to kRecords in every pass, which works because the previous pass's
    // invoices and texts were deleted above.
    QByteArray texts;
    for (int n = 1; n <= kRecords; ++n)
        texts += RecordText(n);
    // Stores the records through the bench's session rather than by SQL. Both sides therefore
    // start from texts stored in the same way, and HandWritten has to decipher and unzip them as
    // they are kept.
    auto store = TDMBaseLocalDatasnap::Create<TDMLocalInterfaceRecord>(B.Connection.get());
    store->ImportFromString(texts);
}

// The stored rows of the invoices of the first and last record, keys, links
// to parent rows and time stamps left out: both sides must write the same
// values.
QString SampleRows(TTestDatabase &Db)
{
    auto c = Db.Connect();
    auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
    // Keys are drawn from generators that go on counting from pass to pass, so they differ even
    // between equal rows. The comparison is case-sensitive and the list is in upper case. Links to
    // fixed rows, such as the client or the vendor, are not listed and so are compared.
    const QStringList skipped = {"INVOICENO", "BOOKINGNO", "SEGMENTNO", "PAYMENTNO", "PAYDTLNO", "CITYPAIRNO",
                                 "AGENTBKGNO", "RECNO", "INVOICE_LINKNO", "BOOKING_LINKNO", "PAYMENT_LINKNO",
                                 "MINSEGMENTNO", "MAXSEGMENTNO"};
    QString text;
    // With a single record both numbers are 1 and the same invoice is written out twice, which
    // does no harm to the comparison.
    for (int number : {1, kRecords}) {
        // No agency filter: the seeded invoices are numbered from 5000001 up, so these numbers
        // find the bench's own invoices as long as kRecords stays below that.
        const QString i =
            t->SelectValue(QStringLiteral("select InvoiceNo from Invoice where InvoiceNumber=%1").arg(number)).toString();
        // The text is compared as a whole, so the queries for segments and city pairs fix an
        // order. TaxDetail is reached through the booking and Payment through PayDtl, because
        // HandWritten stores no invoice key in either. The select * brings in columns that a side
        // forgot to fill.
        text += BenchRowsText(
            *t,
            {{"Invoice", QStringLiteral("select * from Invoice where InvoiceNo=%1").arg(i)},
             {"Booking", QStringLiteral("select * from Booking where Invoice_LinkNo=%1").arg(i)},
             {"Segments", QStringLiteral("select * from Segments where Invoice_LinkNo=%1 order by IndexNo").arg(i)},
             {"AgentBkg", QStringLiteral("select * from AgentBkg where Invoice_LinkNo=%1").arg(i)},
             {"TaxDetail", QStringLiteral("select * from TaxDetail where Booking_LinkNo=(select min(BookingNo) from "
                                          "Booking where Invoice_LinkNo=%1)").arg(i)},
             {"Payment", QStringLiteral("select * from Payment where PaymentNo=(select min(Payment_LinkNo) from "
                                        "PayDtl where Invoice_LinkNo=%1)").arg(i)},
             {"PayDtl", QStringLiteral("select * from PayDtl where Invoice_LinkNo=%1").arg(i)},
             {"CityPair", QStringLiteral("select * from CityPair where Invoice_LinkNo=%1 order by DepartCity").arg(i)}},
            [&skipped](const QString &Name) {
                // True leaves the column out. The second test catches time stamp columns by part
                // of their name, such as TIME_STAMP.
                return skipped.contains(Name) || Name.contains(QLatin1String("STAMP"));
            });
    }
    return text;
}

// Judges one finished pass, with the timer stopped. The invoice count is tested for either side. A
// processor pass then stores its row counts and sample, and a hand-written pass is compared with
// them. Trouble is reported through SkipWithError, so callers must look at error_occurred
// afterwards. If the processor did not run, as under a benchmark filter, the hand-written side is
// tested for the invoice count only.
void Check(benchmark::State &State, TBenchDb &B, bool Processor)
{
    const std::map<QString, qint64> counts = RowCounts(*B.Db);
    // By default 10,000 + 20,000 = 30,000, because RowCounts counts the rows of both agencies.
    if (counts.at(QStringLiteral("INVOICE")) != kRecords + kSeedInvoices) {
        // What the records left pending were set aside with.
        auto c = B.Db->Connect();
        auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
        std::fprintf(stderr, "%lld invoices of %d records; left pending:\n",
                     counts.at(QStringLiteral("INVOICE")) - kSeedInvoices, kRecords);
        // A left join, so that a record still pending without any message is listed too, with an
        // empty text. A record with several messages appears once for each.
        for (const QVariantList &r : t->SelectRows(QStringLiteral(
                 "select t.RecNo, m.Msg from Interface_Text t left join Interface_Msg m on m.Interface_LinkNo = t.RecNo "
                 "where t.IF_Type = 1 order by t.RecNo")))
            std::fprintf(stderr, "  record %lld: %s\n", r.value(0).toLongLong(), qPrintable(r.value(1).toString()));
        State.SkipWithError("not every record invoiced");
        return;
    }
    // The latest pass replaces what an earlier one stored.
    if (Processor) {
        B.ProcessedRows = counts;
        B.ProcessedSample = SampleRows(*B.Db);
        return;
    }
    // Compares names and counts of the whole schema, so a row too many in a table neither side
    // should touch shows as well.
    if (!B.ProcessedRows.empty() && counts != B.ProcessedRows) {
        // Lists every table, equal or not; the lines with two different numbers are the ones to
        // look at. A table missing from the processor's map prints as 0.
        for (const auto &[table, n] : counts)
            std::fprintf(stderr, "%s: processor %lld, hand %lld\n", qPrintable(table), B.ProcessedRows[table], n);
        State.SkipWithError("the hand-written rows differ from the processor's");
        return;
    }
    // Read only when the counts agree: equal counts do not prove equal values, and the sample
    // looks at those for two invoices.
    const QString sample = SampleRows(*B.Db);
    if (!B.ProcessedSample.isEmpty() && sample != B.ProcessedSample) {
        std::fprintf(stderr, "processor's rows:\n%s\nhand-written rows:\n%s\n", qPrintable(B.ProcessedSample),
                     qPrintable(sample));
        State.SkipWithError("the hand-written values differ from the processor's");
    }
}

// Times the processor: loading the pending list and working through it. Restoring the tables,
// building the objects and checking the rows happen with the timer stopped.
void Process(benchmark::State &State, TSqlEngine Engine)
{
    // Comes before Bench, so no database is made for an engine that is not available.
    if (SkipWithoutEngine(State, Engine))
        return;
    TBenchDb &b = Bench(Engine);
    SetSessionDefaults();
    for (auto _ : State) {
        State.PauseTiming();
        Prepare(b);
        // Built anew for every pass, so nothing held by these objects carries over. The order
        // matters: the link refers to the converter, the processor to the link and the prompter,
        // and the run to the converter and the processor. As locals they are destroyed in reverse.
        auto converter = TDMBaseLocalDatasnap::Create<TDMLocalInterface>(b.Connection.get());
        TIntfConverterLink link(*converter);
        TIntfUnattendedPrompter prompter;
        TIntfProcessor processor(link, prompter);
        TIntfPendingRun run(*converter, processor);
        State.ResumeTiming();
        // Inside the timing, because the hand-written side's query for its pending list is timed
        // as well.
        run.Refresh(QDateTime(), -1, true);
        const int processed = run.Run();
        State.PauseTiming();
        // On a wrong number Check is left out, so a pass that fell short does not become the
        // measure for the hand-written side.
        if (processed != kRecords)
            State.SkipWithError("not every record processed");
        else
            Check(State, b, true);
        // Leaves before ResumeTiming, which must not be called on a state that already has an
        // error.
        if (State.error_occurred())
            break;
        State.ResumeTiming();
    }
}

// What a hand-written processor reads from a record's text to write its
// rows: the text split into lines and tab-separated fields, each value taken
// from its field (amounts in cents, dates MMDDYY, times HHMM with A or P).
struct THandSegment
{
    QString Airline, Flight, From, To, Basis, Class;
    QDateTime Depart, Arrive;
    qint64 Fare = 0, Mileage = 0;
};

// The values of one record: HandParse fills it and HandWritten binds it. One object serves for the
// whole pass.
struct THandRecord
{
    qint64 Number = 0;
    QDate Issued, Depart, Return;
    // The ticket stays text, as it is bound to StartingTicketNo, while the invoice number is bound
    // as a number.
    QString Locator, AgentCode, Passenger, Itinerary, Ticket, ValidAL, Agent, AgentRemarks, TaxCode;
    // Tax comes from the booking line and goes to Booking.Tax1Amt; TaxAmount comes from the tax
    // line and goes to TaxDetail. In these records both are 800.
    qint64 Total = 0, Tax = 0, Commission = 0, AgentAmount = 0, TaxAmount = 0;
    QList<THandSegment> Segments;
};

// "060926" gives 9 June 2026. The century is fixed at 2000. Text that is too short or not numeric
// gives month or day 0 and so an invalid date, which HandParse tests for the issue date only.
QDate HandDate(const QString &Mmddyy)
{
    return QDate(2000 + Mmddyy.mid(4, 2).toInt(), Mmddyy.mid(0, 2).toInt(), Mmddyy.mid(2, 2).toInt());
}

QTime HandTime(const QString &Hhmm)
{
    // The remainder by 12 turns hour 12 into 0 before the afternoon is added: 0930P is 21:30,
    // 1230P is 12:30 and 1200A is 00:00. Without a P the time counts as morning.
    int hour = Hhmm.mid(0, 2).toInt() % 12;
    if (Hhmm.endsWith(QLatin1Char('P')))
        hour += 12;
    return QTime(hour, Hhmm.mid(2, 2).toInt());
}

// "SMITH/ANN" as "Smith/Ann".
QString HandName(const QString &Upper)
{
    QString name = Upper.toLower();
    // Capitals go to the first letter and to letters after a slash or a blank. Changing the text
    // in place is fine, because these separators are the same in either case.
    for (qsizetype i = 0; i < name.size(); ++i)
        if (i == 0 || name.at(i - 1) == QLatin1Char('/') || name.at(i - 1) == QLatin1Char(' '))
            name[i] = name.at(i).toUpper();
    return name;
}

// Splits the text into lines and fills R by the kind in each line's first field; other kinds are
// passed over. Returns false without a header, a booking, a valid issue date or exactly two
// segments. A missing agent or tax line is not noticed here and leaves its fields empty or 0.
bool HandParse(const QString &Text, THandRecord &R)
{
    // The caller uses one object for all records. Without this the segments would pile up, and the
    // second record would fail with four of them.
    R = THandRecord();
    bool header = false, booking = false;
    // The parts are views into Text, not copies, so Text must live until the loop ends; the values
    // kept in R are copied out by toString.
    for (const QStringView line : QStringView(Text).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        // Unlike the split into lines, this one keeps empty parts, since a dropped empty field
        // would shift every index after it.
        const QList<QStringView> f = line.split(QLatin1Char('\t'));
        // A line may be shorter than the highest index asked for: a field past its end reads as
        // empty text, and so as 0 when taken as a number.
        const auto at = [&f](qsizetype I) { return I < f.size() ? f.at(I).toString() : QString(); };
        const QStringView kind = f.first();
        if (kind == u"0") {
            header = true;
            R.Number = at(1).toLongLong();
            R.Issued = HandDate(at(3));
            R.Locator = at(7);
            R.AgentCode = at(13);
        } else if (kind == u"1") {
            booking = true;
            R.Passenger = HandName(at(3));
            // "ORD/DEN/ORD" becomes "ORDDENORD".
            R.Itinerary = at(5).remove(QLatin1Char('/'));
            R.Depart = HandDate(at(6));
            R.Return = HandDate(at(7));
            R.Total = at(8).toLongLong();
            R.Tax = at(10).toLongLong();
            R.Commission = at(14).toLongLong();
            R.Ticket = at(24);
            R.ValidAL = at(26);
        } else if (kind == u"S") {
            THandSegment s;
            s.Flight = at(2);
            s.Depart = QDateTime(HandDate(at(3)), HandTime(at(4)));
            s.Arrive = QDateTime(HandDate(at(5)), HandTime(at(6)));
            // Field 7 is the fare basis and field 13 the class. RecordText puts Y in both, so the
            // comparison of the samples would not show them swapped.
            s.Basis = at(7);
            s.Fare = at(8).toLongLong();
            s.From = at(9);
            s.To = at(10);
            s.Airline = at(11);
            s.Class = at(13);
            s.Mileage = at(15).toLongLong();
            R.Segments << s;
        } else if (kind == u"A") {
            R.Agent = at(1);
            R.AgentAmount = at(3).toLongLong();
            R.AgentRemarks = at(5);
        } else if (kind == u"T") {
            R.TaxCode = at(1);
            R.TaxAmount = at(2).toLongLong();
        }
    }
    // Exactly two segments, as RecordText writes them; this parser serves the bench's records, not
    // interface texts in general.
    return header && booking && R.Issued.isValid() && R.Segments.size() == 2;
}

// The rows the processor writes for each record, by prepared statements:
// the invoice with its booking, segments, city pairs, agent, tax line,
// cash payment and its application, the record's processing message and
// its removal from the pending list; the pass's log at the end. As the
// processor must, each record's values are read from its text, each record
// is claimed against other workstations before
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
    // Made on the first pass for the engine and kept in TBenchDb; main closes it ahead of the
    // database.
    if (!b.HandConnection)
        b.HandConnection = b.Db->Connect();
    TSqlConnection *c = b.HandConnection.get();
    // Enciphered once ahead of the loop, so this step is not part of the timing.
    const QByteArray cash = b.Session->EncryptStr(QStringLiteral("CASH"));
    // No insert into CityPair is written here: the database's own procedure is left to make those
    // rows from the booking key.
    const QString cityPair = Engine == TSqlEngine::Firebird ? QStringLiteral("execute procedure UpdateCityPair(:B)")
                                                            : QStringLiteral("call UpdateCityPair(:B)");
    // Firebird fails a held row at once through the transaction's no-wait
    // lock resolution, PostgreSQL through NOWAIT.
    TSqlTransactionOptions claiming;
    if (Engine == TSqlEngine::Firebird)
        claiming.LockTimeout = 0;
    // Both forms lock the row and return its text in one round trip. The lock lasts until the
    // transaction ends, so the commit after each record gives it up.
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
        // Read in full before the work starts, because the loop below ends the transaction after
        // every record.
        QList<qint64> pending;
        for (const QVariantList &r : t->SelectRows(QStringLiteral("select RecNo from Interface_Text "
                                                                  "where Agency_LinkNo = 1 and IF_Type = 1 order by RecNo")))
            pending << r.value(0).toLongLong();
        // This and the statements below are prepared once per pass. They stay in use after each
        // Commit and Start of the same transaction object, so the preparing is paid for once and
        // not per record.
        auto claim = t->Prepare(claimSql);
        auto dupeInvoice = t->Prepare(QStringLiteral(
            "select InvoiceNo from Invoice where InvoiceType_LinkCode = 'S' and Branch_LinkNo = 1 and InvoiceNumber = :N "
            "and Agency_LinkNo = 1"));
        // The ticket is looked for among agency 1's bookings with the same submit code as the
        // insert below writes.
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
        // An entry written as {} has no shared value and must get a SetParam for every record
        // below. SampleRows selects all columns, so a value the processor stores and this list
        // lacks shows up as a difference.
        auto booking = BenchInsert(
            *t, "Booking",
            {{"BookingNo", {}}, {"Agency_LinkNo", 1}, {"CCDataMasked", "N"}, {"Invoice_LinkNo", {}},
             {"PassengerName", {}}, {"PassengerDept", ""}, {"TotalFare", {}}, {"CommAmt", {}},
             {"ClientGSTAmt", 0}, {"GSTAmt", 0}, {"Tax1Amt", {}}, {"Tax2Amt", 0}, {"Tax3Amt", 0}, {"Tax4Amt", 0},
             {"ConvTotalFare", 0}, {"ConvCurrCode", ""}, {"SubmitTo_LinkCode", "A"}, {"ClientPayStatus_LinkCode", "C"},
             {"VendorPayStatus_LinkCode", "O"}, {"ClientPaidByCC", "N"}, {"DepartDate", {}}, {"ReturnDate", {}},
             {"StartingTicketNo", {}}, {"EndingTicketNo", ""}, {"OrigTicketNo", ""}, {"ConfirmNo", ""},
             {"Vendor_LinkNo", 200}, {"TravelType_LinkNo", 1}, {"TicketType_LinkNo", 1}, {"RecordLocator", ""},
             {"TourCode", ""}, {"TicketDesig", ""}, {"Itinerary", {}}, {"ClientRemarks", ""},
             {"VendorRemarks", ""}, {"CarDesc", ""}, {"FareCode", ""}, {"NumberInParty", 0}, {"NumberOfRooms", 0},
             {"ValidAL", {}}, {"IndexNo", 1}, {"FlownCarrier", {}}, {"Inter_LinkCode", "D"},
             {"CommRate", 1000}, {"FaceValue", 0}, {"FinalPayAmt", 0}, {"FinalPayCommAmt", 0}, {"HighFare", 0},
             {"LowFare", 0}, {"QSTAmt", 0}, {"QSTRate", 0}, {"Tax1Rate", 0}, {"Tax2Rate", 0}, {"Tax3Rate", 0},
             {"Tax4Rate", 0}, {"GSTRate", 0}, {"ETicketInd", ""}, {"ConvCommAmt", 0}, {"ConvTax1Amt", 0},
             {"ConvTax2Amt", 0}, {"ConvTax3Amt", 0}, {"ConvTax4Amt", 0}, {"ConvGSTAmt", 0}, {"ConvQSTAmt", 0},
             {"ConvFaceValue", 0}, {"ConvRate", 0}, {"ClientGSTRate", 0}, {"ConvClientGSTAmt", 0},
             {"RemitAmount", {}}});
        // Run twice per record. The columns marked {} are all set again each time, since the
        // statement is shared by all segments.
        auto segment = BenchInsert(*t, "Segments",
                                   {{"SegmentNo", {}}, {"Agency_LinkNo", 1}, {"Invoice_LinkNo", {}},
                                    {"Booking_LinkNo", {}}, {"FlightNo", {}}, {"IndexNo", {}}, {"Airline", {}},
                                    {"DepartCity", {}}, {"ArriveCity", {}}, {"DepartDateTime", {}},
                                    {"ArriveDateTime", {}}, {"Connection", "O"}, {"FareBasis", {}}, {"Fare", {}},
                                    {"ClassOfSvc", {}}, {"TicketDesig", ""}, {"Mileage", {}},
                                    {"DepartCityName", ""}, {"ArriveCityName", ""}});
        auto agent = BenchInsert(*t, "AgentBkg",
                                 {{"AgentBkgNo", {}}, {"Agency_LinkNo", 1}, {"Booking_LinkNo", {}},
                                  {"Invoice_LinkNo", {}}, {"Agent_LinkNo", 300}, {"AgentStatus_LinkCode", "I"},
                                  {"Amount", {}}, {"Rate", 0}, {"IndexNo", 1}, {"Remarks", {}}});
        auto tax = BenchInsert(*t, "TaxDetail",
                               {{"RecNo", {}}, {"Agency_LinkNo", 1}, {"Booking_LinkNo", {}}, {"Code", {}},
                                {"Amount", {}}});
        // The bank is the receipt account 6 from Bench. Payments are in the same currency
        // throughout: EquivAmount gets the same total as Amount below.
        auto payment = BenchInsert(*t, "Payment",
                                   {{"PaymentNo", {}}, {"Agency_LinkNo", 1}, {"CkCcNo", "CASH"}, {"CkCcNoEncrypt", cash},
                                    {"CCDataMasked", "N"}, {"Branch_LinkNo", 1}, {"Bank_LinkNo", 6},
                                    {"PayType_LinkNo", 1}, {"PayMethod_LinkNo", 1}, {"Amount", {}},
                                    {"PaymentDate", {}}, {"Profile_LinkNo", 100}, {"Remarks", {}}, {"AppExCr", 0},
                                    {"ConvRate", 10000}, {"EquivAmount", {}}});
        auto detail = BenchInsert(*t, "PayDtl",
                                  {{"PayDtlNo", {}}, {"Agency_LinkNo", 1}, {"Payment_LinkNo", {}},
                                   {"Invoice_LinkNo", {}}, {"Booking_LinkNo", {}}, {"ProfileType_LinkCode", "C"},
                                   {"Amount", {}}});
        auto pairs = t->Prepare(cityPair);
        auto message = BenchInsert(*t, "Interface_Msg",
                                   {{"RecNo", {}}, {"Time_Stamp", {}}, {"Msg_Source", 1}, {"Msg_Type", 1},
                                    {"Msg_Category", 1}, {"Msg", {}}, {"RecLoc", ""}, {"InvoiceNo", 0},
                                    {"Interface_LinkNo", {}}, {"Agency_LinkNo", 1}});
        // Deletes the record that was claimed, under the lock the claim still holds.
        auto done = t->Prepare(QStringLiteral("delete from Interface_Text where RecNo = :R"));
        // Lists every generator that next is asked for below; a further insert with a key of its
        // own needs its generator added here.
        TBenchKeyDraws keys(*t, Engine,
                            {"InvoiceNo_Generator", "BookingNo_Generator", "SegmentNo_Generator",
                             "AgentBkgNo_Generator", "TaxDetail_Gen", "PaymentNo_Generator", "PayDtlNo_Generator",
                             "IFMsgNo_Generator", "IFTextNo_Generator"});
        auto next = [&keys](const char *Generator) { return keys.Next(Generator); };
        // Bound to agency 1, the owner of the three profiles that the inserts name by constant
        // keys.
        TBenchOwnedProfiles profiles(*t, 1);
        THandRecord r;
        // Gathers one line per record and is stored as a single text after the last of them.
        QStringList log;
        for (int n = 1; n <= pending.size(); ++n) {
            claim->SetParam(QStringLiteral("R"), pending.at(n - 1));
            TSqlResult &claimed = claim->Open();
            if (!claimed.Next()) {
                State.SkipWithError("a record held or gone");
                break;
            }
            // Copied out of the result before other statements run.
            const QByteArray stored = claimed.Value(0).toByteArray();
            QByteArray archive;
            QBuffer deciphered(&archive);
            deciphered.open(QIODevice::WriteOnly);
            // The steps undo the storing in reverse: decipher, take the entry Text2 out of the
            // archive, then convert from ANSI. The log below is stored by the same steps the other
            // way round.
            RijndaelCipher::DecryptStream(stored, deciphered, b.Session->CipherKey128());
            const QString text = AnsiCodec::FromAnsi(ZipProcs::UnzipEntryToStream(archive, QStringLiteral("Text2")));
            if (!HandParse(text, r)) {
                State.SkipWithError("a stored text did not read back");
                break;
            }
            if (!profiles.Owned(100) || !profiles.Owned(200) || !profiles.Owned(300)) {
                State.SkipWithError("a profile of another agency");
                break;
            }
            dupeInvoice->SetParam(QStringLiteral("N"), r.Number);
            dupeTicket->SetParam(QStringLiteral("T"), r.Ticket);
            // Next returning true means that a row was found. In a good record neither finds one,
            // so both queries run each time, which is the cost this check is here for.
            if (dupeInvoice->Open().Next() || dupeTicket->Open().Next()) {
                State.SkipWithError("a duplicate invoice or ticket");
                break;
            }
            // For record 1 this is "Processing Invoice: 1 L00001 AG". Locator and agent code go in
            // by one call, so a percent sign in the first could not be taken for the place of the
            // second.
            const QString processing =
                QStringLiteral("Processing Invoice: %1 %2 %3").arg(r.Number).arg(r.Locator, r.AgentCode);
            // The same text goes into the log and the message row. SampleRows reads neither, so
            // only their number of rows is compared, not their wording.
            log << processing;
            // Drawn before the insert because the booking, segments, agent and payment detail all
            // refer to this key.
            const qint64 inv = next("InvoiceNo_Generator");
            invoice->SetParam(QStringLiteral("InvoiceNo"), inv);
            invoice->SetParam(QStringLiteral("IssueDate"), r.Issued);
            invoice->SetParam(QStringLiteral("InvoiceNumber"), r.Number);
            invoice->SetParam(QStringLiteral("RecordLocator"), r.Locator);
            invoice->Execute();
            const qint64 bk = next("BookingNo_Generator");
            booking->SetParam(QStringLiteral("BookingNo"), bk);
            booking->SetParam(QStringLiteral("Invoice_LinkNo"), inv);
            // Each airline is padded to three characters, so two segments on UA give "UA UA " with
            // the blank at the end kept.
            QString flown;
            for (const THandSegment &seg : r.Segments)
                flown += seg.Airline.leftJustified(3);
            booking->SetParam(QStringLiteral("PassengerName"), r.Passenger);
            booking->SetParam(QStringLiteral("TotalFare"), r.Total);
            // With a total of 10800 and a commission of 1000, the RemitAmount set below comes to
            // -9800.
            booking->SetParam(QStringLiteral("CommAmt"), r.Commission);
            booking->SetParam(QStringLiteral("Tax1Amt"), r.Tax);
            booking->SetParam(QStringLiteral("DepartDate"), r.Depart);
            booking->SetParam(QStringLiteral("ReturnDate"), r.Return);
            booking->SetParam(QStringLiteral("StartingTicketNo"), r.Ticket);
            booking->SetParam(QStringLiteral("Itinerary"), r.Itinerary);
            booking->SetParam(QStringLiteral("ValidAL"), r.ValidAL);
            booking->SetParam(QStringLiteral("FlownCarrier"), flown);
            // What the vendor is owed, as the processor works it out and stores it.
            booking->SetParam(QStringLiteral("RemitAmount"), -(r.Total - r.Commission));
            booking->Execute();
            for (int i = 0; i < r.Segments.size(); ++i) {
                const THandSegment &seg = r.Segments.at(i);
                segment->SetParam(QStringLiteral("SegmentNo"), next("SegmentNo_Generator"));
                segment->SetParam(QStringLiteral("Invoice_LinkNo"), inv);
                segment->SetParam(QStringLiteral("Booking_LinkNo"), bk);
                // Counts from 1, and SampleRows sorts the segments by it.
                segment->SetParam(QStringLiteral("IndexNo"), i + 1);
                segment->SetParam(QStringLiteral("FlightNo"), seg.Flight);
                segment->SetParam(QStringLiteral("Airline"), seg.Airline);
                segment->SetParam(QStringLiteral("DepartCity"), seg.From);
                segment->SetParam(QStringLiteral("ArriveCity"), seg.To);
                segment->SetParam(QStringLiteral("DepartDateTime"), seg.Depart);
                segment->SetParam(QStringLiteral("ArriveDateTime"), seg.Arrive);
                segment->SetParam(QStringLiteral("FareBasis"), seg.Basis);
                segment->SetParam(QStringLiteral("Fare"), seg.Fare);
                segment->SetParam(QStringLiteral("ClassOfSvc"), seg.Class);
                segment->SetParam(QStringLiteral("Mileage"), seg.Mileage);
                segment->Execute();
            }
            agent->SetParam(QStringLiteral("AgentBkgNo"), next("AgentBkgNo_Generator"));
            agent->SetParam(QStringLiteral("Booking_LinkNo"), bk);
            agent->SetParam(QStringLiteral("Invoice_LinkNo"), inv);
            agent->SetParam(QStringLiteral("Amount"), r.AgentAmount);
            agent->SetParam(QStringLiteral("Remarks"), r.AgentRemarks);
            agent->Execute();
            tax->SetParam(QStringLiteral("RecNo"), next("TaxDetail_Gen"));
            tax->SetParam(QStringLiteral("Booking_LinkNo"), bk);
            tax->SetParam(QStringLiteral("Code"), r.TaxCode);
            tax->SetParam(QStringLiteral("Amount"), r.TaxAmount);
            tax->Execute();
            // Kept in a variable because the payment detail below links to it.
            const qint64 pay = next("PaymentNo_Generator");
            payment->SetParam(QStringLiteral("PaymentNo"), pay);
            // One payment covers the whole total of 10800. The detail row applies the same amount
            // to the invoice and its booking.
            payment->SetParam(QStringLiteral("Amount"), r.Total);
            payment->SetParam(QStringLiteral("EquivAmount"), r.Total);
            // The issue date as a date and time at midnight, so that no time of day enters the
            // comparison.
            payment->SetParam(QStringLiteral("PaymentDate"), QDateTime(r.Issued, QTime(0, 0)));
            // This column is part of the compared sample, so the wording must match the
            // processor's to the letter.
            payment->SetParam(QStringLiteral("Remarks"), QStringLiteral("Pymt For Inv #%1").arg(r.Number));
            payment->Execute();
            detail->SetParam(QStringLiteral("PayDtlNo"), next("PayDtlNo_Generator"));
            detail->SetParam(QStringLiteral("Payment_LinkNo"), pay);
            detail->SetParam(QStringLiteral("Invoice_LinkNo"), inv);
            detail->SetParam(QStringLiteral("Booking_LinkNo"), bk);
            detail->SetParam(QStringLiteral("Amount"), r.Total);
            detail->Execute();
            // The procedure is given only the booking key, so the booking and both segments must
            // be in the tables before it runs.
            pairs->SetParam(QStringLiteral("B"), bk);
            pairs->Execute();
            message->SetParam(QStringLiteral("RecNo"), next("IFMsgNo_Generator"));
            message->SetParam(QStringLiteral("Time_Stamp"), QDateTime::currentDateTime());
            message->SetParam(QStringLiteral("Msg"), processing);
            message->SetParam(QStringLiteral("Interface_LinkNo"), pending.at(n - 1));
            message->Execute();
            done->SetParam(QStringLiteral("R"), pending.at(n - 1));
            done->Execute();
            // One transaction per invoice: the new rows and the removal of the pending record take
            // effect together or not at all.
            t->Commit();
            // Opens the transaction for the next record, or after the last one for the log below.
            t->Start();
        }
        // The pass's log, zipped and enciphered as the record store keeps texts.
        QByteArray archive = ZipProcs::ZipStreamToArchive(AnsiCodec::ToAnsi(log.join(QStringLiteral("\r\n"))),
                                                          QStringLiteral("Text2"));
        QBuffer buffer(&archive);
        buffer.open(QIODevice::ReadOnly);
        // Type 4, so the log is not taken for a pending record. It belongs to agency 1, so the
        // next Prepare deletes it, and it counts as one row when the table counts are compared.
        t->Execute(QStringLiteral("insert into Interface_Text (RecNo, RecLoc, IF_Type, Time_Stamp, Agency_LinkNo, "
                                  "IndexNo, InvoiceType, CRS, Text_Encrypt) values (:R, ' ', 4, :T, 1, 0, 0, 0, :X)"),
                   {{QStringLiteral("R"), next("IFTextNo_Generator")},
                    {QStringLiteral("T"), QDateTime::currentDateTime()},
                    {QStringLiteral("X"), b.Session->EncryptParamFromStream(buffer)}});
        t->Commit();
        // Stopped only after the log is committed, so storing the log is timed while the counting
        // and sampling in Check are not.
        State.PauseTiming();
        Check(State, b, false);
        if (State.error_occurred())
            break;
        State.ResumeTiming();
    }
}

} // namespace

// Benchmarks run in the order they are registered, and the processor has to come first: its pass
// leaves the rows that Check compares the hand-written ones with. One iteration is already a whole
// pass over kRecords records.
BENCHMARK_CAPTURE(Process, firebird, TSqlEngine::Firebird)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(HandWritten, firebird, TSqlEngine::Firebird)->Unit(benchmark::kMillisecond)->Iterations(1);
// PostgreSQL has an entry of its own in Benches, so its rows are compared only with those of the
// processor on the same engine.
BENCHMARK_CAPTURE(Process, postgres, TSqlEngine::PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(HandWritten, postgres, TSqlEngine::PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    // Must exist before the databases and sessions are made and outlive them; they are released at
    // the end of main for that reason.
    QCoreApplication app(argc, argv);
    DebugLog().SetPendingLimitWhileDisabled(TDebugLog::RecentLimit);
    // Takes the benchmark library's own options out of argc and argv.
    benchmark::Initialize(&argc, argv);
    // The two names are those of the benchmark functions above, with which the reported names
    // begin; renaming a function means changing its name here.
    TRatioReporter reporter("Process", "HandWritten",
                            "processor / hand-written, " + std::to_string(kRecords) + " records (goal: at most 1.50)");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Comes after the run, when both sides of each pair have been reported.
    reporter.PrintRatios();
    benchmark::Shutdown();
    // What depends on something else goes first: the hand-written connection, then the client that
    // points to the session, then the session. Clearing the map drops the databases last, while
    // the application object still exists.
    for (auto &[engine, b] : Benches()) {
        b.HandConnection.reset();
        b.Connection.reset();
        b.Session.reset();
    }
    Benches().clear();
    return 0;
}
