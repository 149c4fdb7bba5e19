// 100,000 rows inserted in one transaction and read back, through the SQL
// layer and through the raw client library, on embedded Firebird and (with
// VESKO_TEST_PG) PostgreSQL. Compare layer/raw per engine. Read and PointSelect
// time the layer alone: a 100,000-row read, and one-row selects by key in a loop.
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlDecimal.h"

#include <benchmark/benchmark.h>

#include <QDate>
#include <QDir>
#include <QUuid>

#include <ibase.h>
#include <firebird/Interface.h>
#include <libpq-fe.h>

#include <cstring>
#include <memory>

namespace {

constexpr int kRows = 100000;
const char *const kCreate = "create table BENCH (ID bigint not null primary key, NAME varchar(40), AMOUNT numeric(18,2), D date)";
const char *const kInsert = "insert into BENCH (ID, NAME, AMOUNT, D) values (:ID, :NAME, :AMOUNT, :D)";
const char *const kSelect = "select ID, NAME, AMOUNT, D from BENCH";

struct Db
{
    TSqlConnectParams params;
    ~Db()
    {
        try {
            TSqlConnection::DropDatabase(params);
        } catch (...) {
        }
    }
};

std::unique_ptr<Db> MakeDb(TSqlEngine engine)
{
    auto db = std::make_unique<Db>();
    const QString name = QStringLiteral("vesko_bench_%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
    if (engine == TSqlEngine::PostgreSQL) {
        db->params = TSqlConnectParams::FromPgConnInfo(qEnvironmentVariable("VESKO_TEST_PG"));
        db->params.Database = name;
    } else {
        db->params = TSqlConnectParams::EmbeddedFirebird(QDir::temp().absoluteFilePath(name + QStringLiteral(".fdb")));
        db->params.ForcedWrites = false;
    }
    TSqlConnection::CreateDatabase(db->params);
    auto c = TSqlConnection::Open(db->params);
    auto t = c->StartTransaction();
    t->ExecuteDirect(QString::fromLatin1(kCreate));
    t->Commit();
    return db;
}

void Clear(TSqlConnection &c)
{
    auto t = c.StartTransaction();
    t->ExecuteDirect(QStringLiteral("delete from BENCH"));
    t->Commit();
}

void Insert(TSqlTransaction &t)
{
    const QDate base(2024, 1, 1);
    auto ins = t.Prepare(QString::fromLatin1(kInsert));
    for (int i = 0; i < kRows; ++i) {
        ins->SetParam(QStringLiteral("ID"), qint64(i));
        ins->SetParam(QStringLiteral("NAME"), QStringLiteral("Traveller %1").arg(i));
        ins->SetParam(QStringLiteral("AMOUNT"), QVariant::fromValue(TSqlDecimal(i * 7 + 1, 2)));
        ins->SetParam(QStringLiteral("D"), base.addDays(i % 3000));
        ins->Execute();
    }
}

void Fill(TSqlConnection &c)
{
    auto t = c.StartTransaction();
    Insert(*t);
    t->Commit();
}

bool SkipPg(benchmark::State &state, TSqlEngine engine)
{
    if (engine == TSqlEngine::PostgreSQL && qEnvironmentVariableIsEmpty("VESKO_TEST_PG")) {
        state.SkipWithError("VESKO_TEST_PG not set");
        return true;
    }
    return false;
}

void Layer(benchmark::State &state, TSqlEngine engine)
{
    if (SkipPg(state, engine))
        return;
    auto db = MakeDb(engine);
    auto c = TSqlConnection::Open(db->params);
    for (auto _ : state) {
        auto t = c->StartTransaction();
        Insert(*t);
        auto sel = t->Prepare(QString::fromLatin1(kSelect));
        TSqlResult &r = sel->Open();
        qint64 sum = 0, chars = 0;
        while (r.Next()) {
            sum += r.Value(0).toLongLong() + r.Value(2).value<TSqlDecimal>().Unscaled() + r.Value(3).toDate().day();
            chars += r.Value(1).toString().size();
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(chars);
        t->Commit();
        state.PauseTiming();
        Clear(*c);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void Read(benchmark::State &state, TSqlEngine engine)
{
    if (SkipPg(state, engine))
        return;
    auto db = MakeDb(engine);
    auto c = TSqlConnection::Open(db->params);
    Fill(*c);
    for (auto _ : state) {
        auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
        auto sel = t->Prepare(QString::fromLatin1(kSelect));
        TSqlResult &r = sel->Open();
        qint64 sum = 0;
        while (r.Next())
            sum += r.Value(0).toLongLong() + r.Value(1).toString().size();
        benchmark::DoNotOptimize(sum);
        t->Commit();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void PointSelect(benchmark::State &state, TSqlEngine engine)
{
    if (SkipPg(state, engine))
        return;
    auto db = MakeDb(engine);
    auto c = TSqlConnection::Open(db->params);
    Fill(*c);
    auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
    auto sel = t->Prepare(QStringLiteral("select NAME, AMOUNT from BENCH where ID = :ID"));
    qint64 i = 0, chars = 0;
    for (auto _ : state) {
        sel->SetParam(QStringLiteral("ID"), (i++ * 7919) % kRows);
        TSqlResult &r = sel->Open();
        while (r.Next())
            chars += r.Value(0).toString().size();
    }
    benchmark::DoNotOptimize(chars);
    t->Commit();
    state.SetItemsProcessed(state.iterations());
}

// ---- raw libfbclient -------------------------------------------------------

using namespace Firebird;


void RawFirebird(benchmark::State &state)
{
    auto db = MakeDb(TSqlEngine::Firebird);
    IMaster *master = fb_get_master_interface();
    IUtil *util = master->getUtilInterface();
    ThrowStatusWrapper st(master->getStatus());
    IProvider *prov = master->getDispatcher();
    IXpbBuilder *dpb = util->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(&st, isc_dpb_user_name, "SYSDBA");
    dpb->insertString(&st, isc_dpb_lc_ctype, "UTF8");
    const QByteArray path = db->params.Database.toUtf8();
    IAttachment *att = prov->attachDatabase(&st, path.constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
    dpb->dispose();
    for (auto _ : state) {
        ITransaction *tra = att->startTransaction(&st, 0, nullptr);
        IStatement *ins = att->prepare(&st, tra, 0, "insert into BENCH (ID, NAME, AMOUNT, D) values (?, ?, ?, ?)", 3, 0);
        IMessageMetadata *in = ins->getInputMetadata(&st);
        std::vector<unsigned char> buf(in->getMessageLength(&st));
        const unsigned oId = in->getOffset(&st, 0), oName = in->getOffset(&st, 1), oAmt = in->getOffset(&st, 2), oD = in->getOffset(&st, 3);
        for (unsigned k = 0; k < 4; ++k)
            *reinterpret_cast<short *>(&buf[in->getNullOffset(&st, k)]) = 0;
        const ISC_DATE base = util->encodeDate(2024, 1, 1);
        char name[64];
        for (int i = 0; i < kRows; ++i) {
            const qint64 id = i, amt = qint64(i) * 7 + 1;
            std::memcpy(&buf[oId], &id, 8);
            const auto len = static_cast<unsigned short>(std::snprintf(name, sizeof name, "Traveller %d", i));
            std::memcpy(&buf[oName], &len, 2);
            std::memcpy(&buf[oName + 2], name, len);
            std::memcpy(&buf[oAmt], &amt, 8);
            const ISC_DATE d = base + i % 3000;
            std::memcpy(&buf[oD], &d, 4);
            ins->execute(&st, tra, in, buf.data(), nullptr, nullptr);
        }
        in->release();
        ins->free(&st);
        IStatement *sel = att->prepare(&st, tra, 0, "select ID, NAME, AMOUNT, D from BENCH", 3, IStatement::PREPARE_PREFETCH_METADATA);
        IMessageMetadata *out = sel->getOutputMetadata(&st);
        std::vector<unsigned char> row(out->getMessageLength(&st));
        const unsigned rId = out->getOffset(&st, 0), rName = out->getOffset(&st, 1), rAmt = out->getOffset(&st, 2), rD = out->getOffset(&st, 3);
        IResultSet *rs = sel->openCursor(&st, tra, nullptr, nullptr, out, 0);
        qint64 sum = 0, chars = 0;
        while (rs->fetchNext(&st, row.data()) == IStatus::RESULT_OK) {
            qint64 id, amt;
            ISC_DATE d;
            unsigned short len;
            std::memcpy(&id, &row[rId], 8);
            std::memcpy(&amt, &row[rAmt], 8);
            std::memcpy(&d, &row[rD], 4);
            std::memcpy(&len, &row[rName], 2);
            unsigned y, m, dd;
            util->decodeDate(d, &y, &m, &dd);
            sum += id + amt + dd;
            chars += QString::fromUtf8(reinterpret_cast<const char *>(&row[rName + 2]), len).size();
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(chars);
        rs->close(&st);
        out->release();
        sel->free(&st);
        tra->commit(&st);
        state.PauseTiming();
        {
            ITransaction *t2 = att->startTransaction(&st, 0, nullptr);
            att->execute(&st, t2, 0, "delete from BENCH", 3, nullptr, nullptr, nullptr, nullptr);
            t2->commit(&st);
        }
        state.ResumeTiming();
    }
    att->detach(&st);
    prov->release();
    st.dispose();
    state.SetItemsProcessed(state.iterations() * kRows);
}

// ---- raw libpq -------------------------------------------------------------

void PgOk(PGconn *c, PGresult *r)
{
    const auto s = PQresultStatus(r);
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) {
        std::fprintf(stderr, "%s\n", PQerrorMessage(c));
        std::abort();
    }
}

void RawPostgres(benchmark::State &state)
{
    if (qEnvironmentVariableIsEmpty("VESKO_TEST_PG")) {
        state.SkipWithError("VESKO_TEST_PG not set");
        return;
    }
    auto db = MakeDb(TSqlEngine::PostgreSQL);
    const QByteArray conninfo = (qEnvironmentVariable("VESKO_TEST_PG") + QStringLiteral(" dbname=") + db->params.Database).toUtf8();
    PGconn *c = PQconnectdb(conninfo.constData());
    for (auto _ : state) {
        PQclear(PQexec(c, "BEGIN"));
        PGresult *p = PQprepare(c, "ins", "insert into BENCH (ID, NAME, AMOUNT, D) values ($1, $2, $3, $4)", 4, nullptr);
        PgOk(c, p);
        PQclear(p);
        char id[32], name[64], amt[32], d[16];
        const char *values[4] = {id, name, amt, d};
        const QDate base(2024, 1, 1);
        for (int i = 0; i < kRows; ++i) {
            std::snprintf(id, sizeof id, "%d", i);
            std::snprintf(name, sizeof name, "Traveller %d", i);
            const qint64 cents = qint64(i) * 7 + 1;
            std::snprintf(amt, sizeof amt, "%lld.%02lld", cents / 100, cents % 100);
            const QDate day = base.addDays(i % 3000);
            std::snprintf(d, sizeof d, "%04d-%02d-%02d", day.year(), day.month(), day.day());
            PGresult *r = PQexecPrepared(c, "ins", 4, values, nullptr, nullptr, 0);
            PgOk(c, r);
            PQclear(r);
        }
        PGresult *r = PQexec(c, "select ID, NAME, AMOUNT, D from BENCH");
        PgOk(c, r);
        qint64 sum = 0, chars = 0;
        for (int i = 0, n = PQntuples(r); i < n; ++i) {
            sum += std::atoll(PQgetvalue(r, i, 0)) + std::atoll(PQgetvalue(r, i, 2)) + std::atoi(PQgetvalue(r, i, 3) + 8);
            chars += QString::fromUtf8(PQgetvalue(r, i, 1), PQgetlength(r, i, 1)).size();
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(chars);
        PQclear(r);
        PQclear(PQexec(c, "DEALLOCATE ins"));
        PQclear(PQexec(c, "COMMIT"));
        state.PauseTiming();
        PQclear(PQexec(c, "delete from BENCH"));
        state.ResumeTiming();
    }
    PQfinish(c);
    state.SetItemsProcessed(state.iterations() * kRows);
}

} // namespace

BENCHMARK_CAPTURE(Layer, Firebird, TSqlEngine::Firebird)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(RawFirebird)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(Layer, PostgreSQL, TSqlEngine::PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(RawPostgres)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_CAPTURE(Read, Firebird, TSqlEngine::Firebird)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(Read, PostgreSQL, TSqlEngine::PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(PointSelect, Firebird, TSqlEngine::Firebird)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PointSelect, PostgreSQL, TSqlEngine::PostgreSQL)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
