// 100,000 rows written and read through the SQL layer and through the raw
// client libraries, side by side, on embedded Firebird and (with
// VESKO_TEST_PG) PostgreSQL:
//   Insert/Layer/RowByRow   one Execute per row (one round trip each on PostgreSQL)
//   Insert/Layer/Batch      ExecuteBatch (pipelined on PostgreSQL)
//   Insert/Raw              libfbclient / libpq, one execute per row
//   Insert/RawPipelined     libpq pipeline mode (PostgreSQL only)
//   Read/Layer, Read/Raw    all rows into Qt values
//   PointSelect/Layer       one-row selects by key with one prepared statement
//   SelectValue/Layer       the same through TSqlTransaction::SelectValue, which
//                           prepares on every call (served by the statement cache;
//                           LayerWithoutCache: with the cache switched off)
// Every side starts from the same rows in memory and turns them into the
// client's wire format itself, as a program would. Compare layer/raw per engine.
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlDecimal.h"
#include "platform/sql/TSqlResult.h"
#include "platform/sql/TSqlStatement.h"
#include "platform/sql/TSqlTransaction.h"

#include "../support/BenchDatabase.h"

#include <benchmark/benchmark.h>

#include <QDate>
#include <QDir>
#include <QUuid>

#include <ibase.h>
#include <firebird/Interface.h>
#include <libpq-fe.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kRows = 100000;
// The four columns cover a 64-bit key, text, a scaled decimal and a date. TRow, the insert
// statements and the raw message code all follow this order.
const char *const kCreate = "create table BENCH (ID bigint not null primary key, NAME varchar(40), AMOUNT numeric(18,2), D date)";
const char *const kInsert = "insert into BENCH (ID, NAME, AMOUNT, D) values (:ID, :NAME, :AMOUNT, :D)";
const char *const kSelect = "select ID, NAME, AMOUNT, D from BENCH";

struct TRow
{
    qint64 id;
    QString name;
    // The amount as a whole number at scale 2, the form in which numeric(18,2) is also passed to
    // Firebird: 22 stands for 0.22.
    qint64 cents;
    QDate day;
};

// The list is built once and shared by all benchmarks. The values depend only on the index: row 3
// is "Traveller 3" with 22 cents on January 4, 2024.
const std::vector<TRow> &Rows()
{
    static const std::vector<TRow> rows = [] {
        std::vector<TRow> r;
        r.reserve(kRows);
        const QDate base(2024, 1, 1);
        for (int i = 0; i < kRows; ++i)
            r.push_back({i, QStringLiteral("Traveller %1").arg(i), qint64(i) * 7 + 1, base.addDays(i % 3000)});
        return r;
    }();
    return rows;
}

// A sum over what was read, so that nothing is optimised away.
struct TReadSum
{
    // Takes a part of every column, so each side has to convert the text and the date as well and
    // cannot skip a value it does not need.
    qint64 numbers = 0;
    qint64 chars = 0;
    void Add(qint64 id, const QString &name, qint64 cents, const QDate &day)
    {
        numbers += id + cents + day.day();
        chars += name.size();
    }
};

// Owns one temporary database and drops it at the end. It must be declared before every connection
// to it, so that those are closed first when the scope ends.
struct TDb
{
    TSqlConnectParams params;
    ~TDb()
    {
        // A destructor must not let an exception out, as that would end the program. A failed drop
        // leaves the database behind and the run goes on.
        try {
            TSqlConnection::DropDatabase(params);
        } catch (...) {
        }
    }
};

std::unique_ptr<TDb> MakeDb(TSqlEngine engine)
{
    auto db = std::make_unique<TDb>();
    // Twelve random hex digits give each benchmark a database of its own, so runs side by side do
    // not meet.
    const QString name = QStringLiteral("vesko_bench_%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
    if (engine == TSqlEngine::PostgreSQL) {
        db->params = TSqlConnectParams::FromPgConnInfo(qEnvironmentVariable("VESKO_TEST_PG"));
        db->params.Database = name;
    } else {
        db->params = TSqlConnectParams::EmbeddedFirebird(QDir::temp().absoluteFilePath(name + QStringLiteral(".fdb")));
        // Without forced writes Firebird does not wait for the disk at each page write. The raw
        // benchmarks use databases made here too, so the setting favours neither side.
        db->params.ForcedWrites = false;
    }
    TSqlConnection::CreateDatabase(db->params);
    auto c = TSqlConnection::Open(db->params);
    auto t = c->StartTransaction();
    t->ExecuteDirect(QString::fromLatin1(kCreate));
    // The table has to be committed before other connections can use it.
    t->Commit();
    return db;
}

// In a libpq connection string the last value of a repeated key counts, so the appended dbname
// replaces one already in the variable. The variable has to be in the key=value form for this, not
// a URI.
QByteArray PgConnInfo(const TDb &db)
{
    return (qEnvironmentVariable("VESKO_TEST_PG") + QStringLiteral(" dbname=") + db.params.Database).toUtf8();
}

// Every insert run uses the keys 0 to 99999 again, so rows left from the iteration before would
// break the primary key. Firebird has no truncate statement, hence the delete.
void Empty(TSqlConnection &c)
{
    auto t = c.StartTransaction();
    t->ExecuteDirect(c.Engine() == TSqlEngine::PostgreSQL ? QStringLiteral("truncate BENCH") : QStringLiteral("delete from BENCH"));
    t->Commit();
}

// Prepares once and sets the parameters by name for each row. Neither this function nor
// InsertBatch commits: the transaction belongs to the caller.
void InsertRowByRow(TSqlTransaction &t)
{
    auto ins = t.Prepare(QString::fromLatin1(kInsert));
    for (const TRow &r : Rows()) {
        ins->SetParam(QStringLiteral("ID"), r.id);
        ins->SetParam(QStringLiteral("NAME"), r.name);
        ins->SetParam(QStringLiteral("AMOUNT"), QVariant::fromValue(TSqlDecimal(r.cents, 2)));
        ins->SetParam(QStringLiteral("D"), r.day);
        ins->Execute();
    }
}

void InsertBatch(TSqlTransaction &t)
{
    auto ins = t.Prepare(QString::fromLatin1(kInsert));
    QList<QVariantList> values;
    values.reserve(kRows);
    // Each list holds its values in the order of the parameters in kInsert. Building the lists is
    // part of the measured work, as this runs inside the timed loop of InsertLayer.
    for (const TRow &r : Rows())
        values << QVariantList{r.id, r.name, QVariant::fromValue(TSqlDecimal(r.cents, 2)), r.day};
    benchmark::DoNotOptimize(ins->ExecuteBatch(values));
}

// Sets up the read benchmarks. The rows are committed because the raw ones read them through a
// connection of their own.
void Fill(TSqlConnection &c)
{
    auto t = c.StartTransaction();
    InsertBatch(*t);
    t->Commit();
}

// ---- through the layer -----------------------------------------------------

void InsertLayer(benchmark::State &state, TSqlEngine engine, void (*insert)(TSqlTransaction &))
{
    if (SkipWithoutEngine(state, engine))
        return;
    auto db = MakeDb(engine);
    auto c = TSqlConnection::Open(db->params);
    for (auto _ : state) {
        auto t = c->StartTransaction();
        insert(*t);
        t->Commit();
        // The commit above is timed as part of the insert, and only clearing the table for the
        // next round is left out.
        state.PauseTiming();
        Empty(*c);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// A database holding the rows, and a connection to it.
struct TFilled
{
    // Members are destroyed in reverse order, so the connection closes before TDb drops the
    // database. Swapping the two would try the drop with the connection still open.
    std::unique_ptr<TDb> db;
    std::unique_ptr<TSqlConnection> c;
};

TFilled Filled(TSqlEngine engine, int statementCacheSize = TSqlConnectParams().StatementCacheSize)
{
    TFilled f;
    f.db = MakeDb(engine);
    // A copy is changed, so the cache size applies only to the connection opened here, and TDb
    // keeps the parameters it was created with.
    TSqlConnectParams p = f.db->params;
    p.StatementCacheSize = statementCacheSize;
    f.c = TSqlConnection::Open(p);
    Fill(*f.c);
    return f;
}

void ReadLayer(benchmark::State &state, TSqlEngine engine)
{
    if (SkipWithoutEngine(state, engine))
        return;
    const TFilled f = Filled(engine);
    for (auto _ : state) {
        // The transaction, the prepare and the fetch all happen in each iteration, just as
        // ReadRawFirebird does them.
        auto t = f.c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
        auto sel = t->Prepare(QString::fromLatin1(kSelect));
        TSqlResult &r = sel->Open();
        TReadSum sum;
        while (r.Next())
            sum.Add(r.Value(0).toLongLong(), r.Value(1).toString(), r.Value(2).value<TSqlDecimal>().Unscaled(), r.Value(3).toDate());
        benchmark::DoNotOptimize(sum);
        t->Commit();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// One-row selects by key, with the statement prepared once or (through
// SelectValue) on every call, with or without the statement cache.
void PointSelect(benchmark::State &state, TSqlEngine engine, bool preparedOnce,
                 int statementCacheSize = TSqlConnectParams().StatementCacheSize)
{
    if (SkipWithoutEngine(state, engine))
        return;
    const TFilled f = Filled(engine, statementCacheSize);
    // One transaction spans the whole run, so the figures hold the selects alone and no start or
    // commit for each of them.
    auto t = f.c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
    const QString sql = QStringLiteral("select NAME from BENCH where ID = :ID");
    auto sel = t->Prepare(sql);
    qint64 i = 0, chars = 0;
    for (auto _ : state) {
        // Steps through the keys in scattered order: 0, 7919, 15838 and so on, with the 14th at
        // 2947 after the wrap. 7919 and 100000 have no common factor, so every key is used once
        // before any comes again.
        const qint64 id = (i++ * 7919) % kRows;
        if (!preparedOnce) {
            chars += t->SelectValue(sql, {{QStringLiteral("ID"), id}}).toString().size();
            continue;
        }
        sel->SetParam(QStringLiteral("ID"), id);
        TSqlResult &r = sel->Open();
        // Reading until Next returns false finishes the result before the next round sets the
        // parameter and opens the statement again.
        while (r.Next())
            chars += r.Value(0).toString().size();
    }
    benchmark::DoNotOptimize(chars);
    t->Commit();
    state.SetItemsProcessed(state.iterations());
}

// ---- raw libfbclient -------------------------------------------------------

using namespace Firebird;

// An attachment through Firebird's own interface. The members are initialised from top to bottom
// and each builds on those above, so master has to stay first.
struct TRawFirebird
{
    IMaster *master = fb_get_master_interface();
    IUtil *util = master->getUtilInterface();
    // This wrapper turns an error status into an exception, which is why the calls that receive it
    // are not followed by checks.
    ThrowStatusWrapper st{master->getStatus()};
    IProvider *prov = master->getDispatcher();
    IAttachment *att = nullptr;

    explicit TRawFirebird(const TDb &db)
    {
        IXpbBuilder *dpb = util->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&st, isc_dpb_user_name, "SYSDBA");
        // Text passes this attachment as UTF-8. The raw insert and read convert with toUtf8 and
        // fromUtf8 to match.
        dpb->insertString(&st, isc_dpb_lc_ctype, "UTF8");
        const QByteArray path = db.params.Database.toUtf8();
        att = prov->attachDatabase(&st, path.constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
        dpb->dispose();
    }
    // The attachment goes before the provider that made it, and the status object last because
    // detach still reports through it.
    ~TRawFirebird()
    {
        att->detach(&st);
        prov->release();
        st.dispose();
    }
};

void InsertRawFirebird(benchmark::State &state)
{
    auto db = MakeDb(TSqlEngine::Firebird);
    auto layer = TSqlConnection::Open(db->params);
    TRawFirebird fb(*db);
    ThrowStatusWrapper &st = fb.st;
    for (auto _ : state) {
        ITransaction *tra = fb.att->startTransaction(&st, 0, nullptr);
        // The length 0 tells Firebird that the text ends at its null character. The 3 is the SQL
        // dialect.
        IStatement *ins = fb.att->prepare(&st, tra, 0, "insert into BENCH (ID, NAME, AMOUNT, D) values (?, ?, ?, ?)", 3, 0);
        IMessageMetadata *in = ins->getInputMetadata(&st);
        // The message layout comes from the server's description of the parameters. The one buffer
        // is sized by it and filled again for every row at the offsets read below.
        std::vector<unsigned char> buf(in->getMessageLength(&st));
        const unsigned oId = in->getOffset(&st, 0), oName = in->getOffset(&st, 1), oAmt = in->getOffset(&st, 2),
                       oD = in->getOffset(&st, 3);
        // Each value has a two-byte flag in the message, where 0 means not null. No row holds a
        // null, so setting the flags once serves for all of them.
        for (unsigned k = 0; k < 4; ++k)
            *reinterpret_cast<short *>(&buf[in->getNullOffset(&st, k)]) = 0;
        for (const TRow &r : Rows()) {
            std::memcpy(&buf[oId], &r.id, 8);
            // A varchar travels as a two-byte length followed by the bytes, without an end mark.
            // The longest name, "Traveller 99999", has 15 bytes and fits the column's 40
            // characters.
            const QByteArray name = r.name.toUtf8();
            const auto len = static_cast<unsigned short>(name.size());
            std::memcpy(&buf[oName], &len, 2);
            std::memcpy(&buf[oName + 2], name.constData(), len);
            // The column's scale is 2 and the message carries the unscaled 64-bit value, so the
            // cents are copied as they are.
            std::memcpy(&buf[oAmt], &r.cents, 8);
            const ISC_DATE d = fb.util->encodeDate(r.day.year(), r.day.month(), r.day.day());
            std::memcpy(&buf[oD], &d, 4);
            ins->execute(&st, tra, in, buf.data(), nullptr, nullptr);
        }
        // The metadata is released by hand, while free and commit give up their own interfaces
        // when they succeed. No release call may follow for those two.
        in->release();
        ins->free(&st);
        tra->commit(&st);
        state.PauseTiming();
        // The layer's connection clears the table. It can delete the new rows only because the raw
        // transaction was committed first.
        Empty(*layer);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void ReadRawFirebird(benchmark::State &state)
{
    auto db = MakeDb(TSqlEngine::Firebird);
    // The connection exists only for this statement and is closed again before the raw attachment
    // is made.
    Fill(*TSqlConnection::Open(db->params));
    TRawFirebird fb(*db);
    ThrowStatusWrapper &st = fb.st;
    for (auto _ : state) {
        ITransaction *tra = fb.att->startTransaction(&st, 0, nullptr);
        IStatement *sel = fb.att->prepare(&st, tra, 0, kSelect, 3, IStatement::PREPARE_PREFETCH_METADATA);
        IMessageMetadata *out = sel->getOutputMetadata(&st);
        std::vector<unsigned char> row(out->getMessageLength(&st));
        const unsigned rId = out->getOffset(&st, 0), rName = out->getOffset(&st, 1), rAmt = out->getOffset(&st, 2),
                       rD = out->getOffset(&st, 3);
        IResultSet *rs = sel->openCursor(&st, tra, nullptr, nullptr, out, 0);
        TReadSum sum;
        // The loop ends at the status that reports no more data. An error does not end it quietly
        // but throws through the wrapper.
        while (rs->fetchNext(&st, row.data()) == IStatus::RESULT_OK) {
            qint64 id, amt;
            ISC_DATE d;
            unsigned short len;
            // The values are copied out byte by byte, which is valid at whatever offset the
            // message gives them. The null flags are not looked at, as Fill writes no nulls.
            std::memcpy(&id, &row[rId], 8);
            std::memcpy(&amt, &row[rAmt], 8);
            std::memcpy(&d, &row[rD], 4);
            std::memcpy(&len, &row[rName], 2);
            unsigned y, m, dd;
            fb.util->decodeDate(d, &y, &m, &dd);
            sum.Add(id, QString::fromUtf8(reinterpret_cast<const char *>(&row[rName + 2]), len), amt, QDate(int(y), int(m), int(dd)));
        }
        benchmark::DoNotOptimize(sum);
        rs->close(&st);
        out->release();
        sel->free(&st);
        tra->commit(&st);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// ---- raw libpq -------------------------------------------------------------

void PgOk(PGconn *c, PGresult *r, ExecStatusType want = PGRES_COMMAND_OK)
{
    // A null result counts as a fatal error in PQresultStatus, so a lost connection is caught here
    // as well. The result is not cleared: that stays with the caller.
    if (PQresultStatus(r) != want) {
        std::fprintf(stderr, "%s\n", PQerrorMessage(c));
        std::abort();
    }
}

// One row's parameters as libpq text.
struct TPgParams
{
    char id[24], amount[32], day[16];
    QByteArray name;
    // The entries point into this same object, so it must not be copied: the copy's pointers would
    // still lead to the original's buffers. The name's entry stays null until Set has run.
    const char *values[4] = {id, nullptr, amount, day};

    // Overwrites the previous row's texts in place. That is fine even with many statements under
    // way, because libpq copies the parameters into its send buffer during the call.
    void Set(const TRow &r)
    {
        std::snprintf(id, sizeof id, "%lld", static_cast<long long>(r.id));
        name = r.name.toUtf8();
        // The array is replaced for each row and its data may move, so the pointer is taken anew
        // every time.
        values[1] = name.constData();
        // The cents are padded to two digits, so 105 becomes "1.05" and not "1.5". This form needs
        // amounts that are not negative, and Rows() starts at 1 cent.
        std::snprintf(amount, sizeof amount, "%lld.%02lld", static_cast<long long>(r.cents / 100), static_cast<long long>(r.cents % 100));
        std::snprintf(day, sizeof day, "%04d-%02d-%02d", r.day.year(), r.day.month(), r.day.day());
    }
};

void InsertRawPostgres(benchmark::State &state, bool pipelined)
{
    if (SkipWithoutEngine(state, TSqlEngine::PostgreSQL))
        return;
    auto db = MakeDb(TSqlEngine::PostgreSQL);
    auto layer = TSqlConnection::Open(db->params);
    PGconn *c = PQconnectdb(PgConnInfo(*db).constData());
    for (auto _ : state) {
        PQclear(PQexec(c, "BEGIN"));
        // The statement is prepared again in each iteration, inside the same transaction as the
        // rows, so that its cost counts here as it does in InsertLayer.
        PGresult *p = PQprepare(c, "ins", "insert into BENCH (ID, NAME, AMOUNT, D) values ($1, $2, $3, $4)", 4, nullptr);
        PgOk(c, p);
        PQclear(p);
        TPgParams v;
        if (!pipelined) {
            for (const TRow &r : Rows()) {
                v.Set(r);
                PGresult *res = PQexecPrepared(c, "ins", 4, v.values, nullptr, nullptr, 0);
                PgOk(c, res);
                PQclear(res);
            }
        } else {
            // Sent 500 ahead of the answers read, one sync at the end.
            PQenterPipelineMode(c);
            // Reading lags one chunk behind sending. After the first 500 rows nothing is read,
            // after 1,000 the first 500 answers are, so at most 1,000 are open at a time. Sending
            // everything first could leave both sides waiting on full buffers.
            const int chunk = 500;
            int sent = 0, received = 0;
            auto receive = [&] {
                PGresult *res = PQgetResult(c);
                PgOk(c, res);
                PQclear(res);
                // In pipeline mode the results of each statement end with a null, which has to be
                // fetched before the next statement's result can be reached. PQclear accepts the
                // null.
                PQclear(PQgetResult(c));
                ++received;
            };
            while (sent < kRows) {
                const int end = std::min(kRows, sent + chunk);
                for (; sent < end; ++sent) {
                    v.Set(Rows()[sent]);
                    PQsendQueryPrepared(c, "ins", 4, v.values, nullptr, nullptr, 0);
                }
                // Asks the server to send the answers it has ready, which it may otherwise hold
                // back until a sync. PQflush then pushes the request out, so that receive does not
                // wait for answers that never come.
                PQsendFlushRequest(c);
                PQflush(c);
                while (received < end - chunk)
                    receive();
            }
            // After the last chunk 500 answers are still open. They come first, then the result
            // for the sync itself, which has no null after it. Pipeline mode can be left only when
            // all of these have been read.
            PQpipelineSync(c);
            while (received < sent)
                receive();
            PGresult *sync = PQgetResult(c);
            PgOk(c, sync, PGRES_PIPELINE_SYNC);
            PQclear(sync);
            PQexitPipelineMode(c);
        }
        // A prepared statement belongs to the session and survives the commit. Without this the
        // next iteration could not prepare "ins" again.
        PQclear(PQexec(c, "DEALLOCATE ins"));
        PQclear(PQexec(c, "COMMIT"));
        state.PauseTiming();
        Empty(*layer);
        state.ResumeTiming();
    }
    PQfinish(c);
    state.SetItemsProcessed(state.iterations() * kRows);
}

void ReadRawPostgres(benchmark::State &state)
{
    if (SkipWithoutEngine(state, TSqlEngine::PostgreSQL))
        return;
    auto db = MakeDb(TSqlEngine::PostgreSQL);
    Fill(*TSqlConnection::Open(db->params));
    PGconn *c = PQconnectdb(PgConnInfo(*db).constData());
    // Fixes dates as "2024-01-05", whatever the server's default. The loop below relies on it when
    // it reads the year at position 0, the month at 5 and the day at 8.
    PQclear(PQexec(c, "SET DateStyle TO ISO, YMD"));
    for (auto _ : state) {
        PQclear(PQexec(c, "BEGIN READ ONLY"));
        // PQexec returns only when the whole result is in the client's memory, so the loop below
        // converts values without further trips to the server.
        PGresult *r = PQexec(c, kSelect);
        PgOk(c, r, PGRES_TUPLES_OK);
        TReadSum sum;
        for (int i = 0, n = PQntuples(r); i < n; ++i) {
            const char *amount = PQgetvalue(r, i, 2);
            const char *dot = std::strchr(amount, '.');
            // The column always has two decimals, so the digits after the point are the cents:
            // "7.05" gives 7 * 100 + 5 = 705. This holds for amounts that are not negative, as all
            // those in Rows() are.
            const qint64 cents = std::atoll(amount) * 100 + (dot ? std::atoi(dot + 1) : 0);
            const char *d = PQgetvalue(r, i, 3);
            sum.Add(std::atoll(PQgetvalue(r, i, 0)), QString::fromUtf8(PQgetvalue(r, i, 1), PQgetlength(r, i, 1)), cents,
                    QDate(std::atoi(d), std::atoi(d + 5), std::atoi(d + 8)));
        }
        benchmark::DoNotOptimize(sum);
        PQclear(r);
        PQclear(PQexec(c, "COMMIT"));
    }
    PQfinish(c);
    state.SetItemsProcessed(state.iterations() * kRows);
}

} // namespace

// A fixed number of iterations keeps these long runs short, and each layer run stands next to the
// raw run it is compared with.
BENCHMARK_CAPTURE(InsertLayer, RowByRowFirebird, TSqlEngine::Firebird, InsertRowByRow)->Name("Insert/Layer/RowByRow/Firebird")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(InsertLayer, BatchFirebird, TSqlEngine::Firebird, InsertBatch)->Name("Insert/Layer/Batch/Firebird")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(InsertRawFirebird)->Name("Insert/Raw/Firebird")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(InsertLayer, RowByRowPostgreSQL, TSqlEngine::PostgreSQL, InsertRowByRow)->Name("Insert/Layer/RowByRow/PostgreSQL")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(InsertRawPostgres, RowByRow, false)->Name("Insert/Raw/PostgreSQL")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(InsertLayer, BatchPostgreSQL, TSqlEngine::PostgreSQL, InsertBatch)->Name("Insert/Layer/Batch/PostgreSQL")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(InsertRawPostgres, Pipelined, true)->Name("Insert/RawPipelined/PostgreSQL")->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_CAPTURE(ReadLayer, Firebird, TSqlEngine::Firebird)->Name("Read/Layer/Firebird")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(ReadRawFirebird)->Name("Read/Raw/Firebird")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(ReadLayer, PostgreSQL, TSqlEngine::PostgreSQL)->Name("Read/Layer/PostgreSQL")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(ReadRawPostgres)->Name("Read/Raw/PostgreSQL")->Unit(benchmark::kMillisecond)->Iterations(5);

// No iteration count is given for the single selects. One takes so little time that the library is
// left to repeat it until the average is steady.
BENCHMARK_CAPTURE(PointSelect, Firebird, TSqlEngine::Firebird, true)->Name("PointSelect/Layer/Firebird")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PointSelect, PostgreSQL, TSqlEngine::PostgreSQL, true)->Name("PointSelect/Layer/PostgreSQL")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PointSelect, SelectValueFirebird, TSqlEngine::Firebird, false)->Name("SelectValue/Layer/Firebird")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PointSelect, SelectValuePostgreSQL, TSqlEngine::PostgreSQL, false)->Name("SelectValue/Layer/PostgreSQL")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PointSelect, SelectValueUncachedFirebird, TSqlEngine::Firebird, false, 0)->Name("SelectValue/LayerWithoutCache/Firebird")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PointSelect, SelectValueUncachedPostgreSQL, TSqlEngine::PostgreSQL, false, 0)->Name("SelectValue/LayerWithoutCache/PostgreSQL")->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
