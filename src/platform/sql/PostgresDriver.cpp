#include "platform/sql/PostgresDriver.h"

#include "platform/VariantIsNull.h"
#include "platform/dataset/LocalTimeMemo.h"
#include "platform/sql/SqlParamParserApart.h"
#include "platform/sql/ESqlError.h"
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlDecimal.h"
#include "platform/sql/TSqlResult.h"
#include "platform/sql/TSqlStatement.h"
#include "platform/sql/TSqlStatementCache.h"
#include "platform/sql/TSqlTransaction.h"

#include <QDateTime>
#include <QRegularExpression>

#include <libpq-fe.h>

#include <atomic>
#include <exception>
#include <functional>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

namespace {

// Type oids of the built-in types the layer reads.
enum : Oid {
    kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kText = 25, kOid = 26, kFloat4 = 700, kFloat8 = 701,
    kBpchar = 1042, kVarchar = 1043, kDate = 1082, kTime = 1083, kTimestamp = 1114, kTimestampTz = 1184, kNumeric = 1700, kVoid = 2278,
};

std::atomic<quint64> g_statementCounter{0};

[[noreturn]] void RaiseConnectFailure(const QString &message)
{
    QString state = QStringLiteral("08001");
    TSqlErrorKind kind = TSqlErrorKind::DatabaseUnavailable;
    if (message.contains(QLatin1String("password authentication failed")) || message.contains(QLatin1String("no password supplied"))
        || (message.contains(QLatin1String("role \"")) && message.contains(QLatin1String("does not exist")))) {
        state = QStringLiteral("28P01");
        kind = TSqlErrorKind::LoginFailed;
    } else if (message.contains(QLatin1String("database \"")) && message.contains(QLatin1String("does not exist"))) {
        state = QStringLiteral("3D000");
    }
    SqlErrors::Raise(message.trimmed(), kind, ESqlError::IscCodeOfSqlState(state) ? ESqlError::IscCodeOfSqlState(state) : 335544344, state);
}

[[noreturn]] void RaiseResult(PGconn *conn, PGresult *r)
{
    auto field = [&](int code) { return r ? QString::fromUtf8(PQresultErrorField(r, code)) : QString(); };
    QString state = field(PG_DIAG_SQLSTATE);
    QString message = field(PG_DIAG_MESSAGE_PRIMARY);
    const QString detail = field(PG_DIAG_MESSAGE_DETAIL);
    if (!detail.isEmpty())
        message += QLatin1Char('\n') + detail;
    if (message.isEmpty())
        message = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    if (r)
        PQclear(r);
    TSqlErrorKind kind = ESqlError::KindOfSqlState(state);
    qint64 code = ESqlError::IscCodeOfSqlState(state);
    if (PQstatus(conn) == CONNECTION_BAD) {
        kind = TSqlErrorKind::ConnectionLost;
        code = 335544741;
        if (state.isEmpty())
            state = QStringLiteral("08006");
    }
    SqlErrors::Raise(message, kind, code, state);
}

class TPgResult;

struct PgBackend
{
    PGconn *conn = nullptr;
    PGcancel *cancel = nullptr;
    bool inUse = false;
    std::atomic<bool> busy{false};
    // Prepared statements to drop once the backend can run commands again.
    QList<QByteArray> stale;
    // Prepared statements kept for reuse; set while the backend closes, when
    // nothing needs dropping any more.
    std::unique_ptr<TSqlStatementCache> cache;
    bool closing = false;
    // The result whose rows are still arriving; the backend takes no other
    // command until it is settled.
    TPgResult *streaming = nullptr;
    // Tables whose NOT NULL columns are known, and those columns.
    std::set<Oid> describedTables;
    std::set<std::pair<Oid, int>> notNull;

    // Makes the backend free for another command: the streaming result keeps
    // its remaining rows in memory, or with keep false they are read and dropped.
    void Settle(bool keep = true);

    ~PgBackend()
    {
        closing = true;
        cache.reset();
        if (cancel)
            PQfreeCancel(cancel);
        if (conn)
            PQfinish(conn);
    }

    PGresult *Exec(const QByteArray &sql)
    {
        Settle();
        busy = true;
        PGresult *r = PQexec(conn, sql.constData());
        busy = false;
        return Checked(r);
    }

    PGresult *Checked(PGresult *r)
    {
        const ExecStatusType s = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
        if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK && s != PGRES_EMPTY_QUERY)
            RaiseResult(conn, r);
        return r;
    }

    void Run(const QByteArray &sql) { PQclear(Exec(sql)); }

    // Drops the stale statements in one round trip, between transactions.
    void FlushStale()
    {
        Settle();
        if (stale.isEmpty() || PQtransactionStatus(conn) != PQTRANS_IDLE)
            return;
        QByteArray sql;
        for (const QByteArray &name : std::as_const(stale))
            sql += "DEALLOCATE " + name + ';';
        stale.clear();
        PQclear(PQexec(conn, sql.constData()));
    }
};

// A statement prepared on a backend and what the layer knows of it; kept in
// the backend's statement cache between uses.
struct TPgPrepared : TSqlStatementCache::TEntry
{
    PgBackend *b = nullptr;
    QByteArray name;
    QList<Oid> paramTypes;
    // Set when every occurrence of a name has a placeholder of its own: per
    // placeholder, the index of its name.
    QList<int> occurrences;
    QList<TSqlColumn> columns;
    QList<Oid> types;

    ~TPgPrepared() override
    {
        // No name: the server refused to prepare it.
        if (!b->closing && !name.isEmpty())
            b->stale << name;
    }
};

std::unique_ptr<PgBackend> Connect(const TSqlConnectParams &p, const QString &database)
{
    QList<QByteArray> keys, values;
    auto add = [&](const char *k, const QString &v) {
        if (!v.isEmpty()) {
            keys << QByteArray(k);
            values << v.toUtf8();
        }
    };
    if (!p.Options.isEmpty()) {
        char *err = nullptr;
        PQconninfoOption *opts = PQconninfoParse(p.Options.toUtf8().constData(), &err);
        if (!opts) {
            PQfreemem(err);
            throw ESqlError(QStringLiteral("Invalid PostgreSQL connection options"));
        }
        for (PQconninfoOption *o = opts; o->keyword; ++o)
            if (o->val)
                add(o->keyword, QString::fromUtf8(o->val));
        PQconninfoFree(opts);
    }
    add("host", p.Host);
    add("port", p.Port ? QString::number(p.Port) : QString());
    add("dbname", database);
    add("user", p.User);
    add("password", p.Password);
    add("client_encoding", QStringLiteral("UTF8"));
    add("application_name", QStringLiteral("vesko"));
    std::vector<const char *> kw, vw;
    for (int i = 0; i < keys.size(); ++i) {
        kw.push_back(keys[i].constData());
        vw.push_back(values[i].constData());
    }
    kw.push_back(nullptr);
    vw.push_back(nullptr);
    auto b = std::make_unique<PgBackend>();
    b->conn = PQconnectdbParams(kw.data(), vw.data(), 0);
    if (!b->conn)
        throw ESqlError(QStringLiteral("Out of memory connecting to PostgreSQL"));
    if (PQstatus(b->conn) != CONNECTION_OK)
        RaiseConnectFailure(QString::fromUtf8(PQerrorMessage(b->conn)));
    // Server notices (e.g. "relation already exists, skipping") are not errors.
    PQsetNoticeProcessor(b->conn, [](void *, const char *) {}, nullptr);
    b->Run("SET DateStyle TO ISO, YMD; SET extra_float_digits TO 3; SET bytea_output TO hex; "
           "SET standard_conforming_strings TO on");
    b->cancel = PQgetCancel(b->conn);
    b->cache = std::make_unique<TSqlStatementCache>(p.StatementCacheSize, false);
    return b;
}

class TPgConnection : public TSqlConnection
{
public:
    TPgConnection(const TSqlConnectParams &p, std::unique_ptr<PgBackend> first) : TSqlConnection(p)
    {
        SetPasswordCheckedByServer(PQconnectionUsedPassword(first->conn) == 1);
        m_backends.push_back(std::move(first));
    }
    ~TPgConnection() override { DetachAll(); }

    PgBackend *Acquire()
    {
        {
            std::lock_guard lock(m_backendLock);
            for (auto &b : m_backends) {
                if (!b->inUse && PQstatus(b->conn) == CONNECTION_OK) {
                    b->inUse = true;
                    return b.get();
                }
            }
        }
        auto b = Connect(Params(), Params().Database);
        std::lock_guard lock(m_backendLock);
        b->inUse = true;
        m_backends.push_back(std::move(b));
        return m_backends.back().get();
    }

    void Release(PgBackend *b)
    {
        std::lock_guard lock(m_backendLock);
        b->inUse = false;
        // A broken backend is not handed out again.
        if (PQstatus(b->conn) != CONNECTION_OK) {
            for (auto it = m_backends.begin(); it != m_backends.end(); ++it)
                if (it->get() == b) {
                    const TSqlStatementCacheStats one = b->cache->Stats();
                    m_closedStats.Prepared += one.Prepared;
                    m_closedStats.Reused += one.Reused;
                    m_backends.erase(it);
                    break;
                }
        }
    }

protected:
    std::unique_ptr<TSqlTransaction> DoStartTransaction(const TSqlTransactionOptions &options) override;
    void DoCancel() override
    {
        std::lock_guard lock(m_backendLock);
        char err[256];
        for (auto &b : m_backends)
            if (b->busy && b->cancel)
                PQcancel(b->cancel, err, sizeof err);
    }
    QString DoServerVersion() override
    {
        std::lock_guard lock(m_backendLock);
        return QString::fromUtf8(PQparameterStatus(m_backends.front()->conn, "server_version"));
    }
    TSqlStatementCacheStats DoStatementCacheStats() override
    {
        std::lock_guard lock(m_backendLock);
        TSqlStatementCacheStats sum;
        for (auto &b : m_backends) {
            const TSqlStatementCacheStats one = b->cache->Stats();
            sum.Cached += one.Cached;
            sum.Prepared += one.Prepared;
            sum.Reused += one.Reused;
        }
        // Counts of backends closed since stay in the sum.
        sum.Prepared += m_closedStats.Prepared;
        sum.Reused += m_closedStats.Reused;
        return sum;
    }
    void DoClearStatementCache() override
    {
        std::lock_guard lock(m_backendLock);
        for (auto &b : m_backends)
            b->cache->Clear();
    }

private:
    std::mutex m_backendLock;
    std::vector<std::unique_ptr<PgBackend>> m_backends;
    TSqlStatementCacheStats m_closedStats;
};

class TPgTransaction : public TSqlTransaction
{
public:
    TPgTransaction(TPgConnection &c, const TSqlTransactionOptions &o) : TSqlTransaction(c, o), m_conn(c), m_b(c.Acquire()) {}
    ~TPgTransaction() override
    {
        Detach();
        m_conn.Release(m_b);
    }
    PgBackend *Backend() const { return m_b; }
    TPgConnection &Conn() const { return m_conn; }

    // Notes that a statement runs; true when it is the first since BEGIN.
    bool FirstWork() { return !std::exchange(m_worked, true); }
    bool HasWorked() const { return m_worked; }
    // Begins anew after a failure before any work, which lost nothing.
    void BeginAgain()
    {
        m_b->Settle(false);
        m_b->Run("ROLLBACK");
        DoStart();
    }
    // Begins anew after a failure of the transaction's first statement, which
    // had nothing before it to lose.
    void Restart()
    {
        m_b->Settle(false);
        m_b->Run("ROLLBACK");
        DoStart();
        m_worked = true;
    }
    // A failed statement leaves a PostgreSQL transaction refusing everything
    // until it ends. A read-committed one kept for reads holds nothing the
    // failure has not already lost, so it begins anew before its next
    // statement: a session's long-lived read transaction is not spoilt by one
    // bad query.
    void RecoverFailedRead()
    {
        if (!IsActive() || Options().Isolation != TSqlIsolation::ReadCommitted ||
            !(Options().ReadOnly || Options().BeginsAnewAfterFailure))
            return;
        if (PQtransactionStatus(m_b->conn) != PQTRANS_INERROR)
            return;
        m_b->Settle(false);
        m_b->Run("ROLLBACK");
        DoStart();
    }

protected:
    void DoStart() override
    {
        m_worked = false;
        if (PQstatus(m_b->conn) != CONNECTION_OK)
            SqlErrors::Raise(QStringLiteral("Connection to the database server lost"), TSqlErrorKind::ConnectionLost, 335544741, QStringLiteral("08006"));
        m_b->FlushStale();
        QByteArray sql = "BEGIN ISOLATION LEVEL ";
        switch (Options().Isolation) {
        case TSqlIsolation::ReadCommitted: sql += "READ COMMITTED"; break;
        case TSqlIsolation::Snapshot: sql += "REPEATABLE READ"; break;
        case TSqlIsolation::Serializable: sql += "SERIALIZABLE"; break;
        }
        sql += Options().ReadOnly ? " READ ONLY" : " READ WRITE";
        if (Options().LockTimeout >= 0)
            sql += "; SET LOCAL lock_timeout = " + QByteArray::number(qMax(1, Options().LockTimeout * 1000));
        m_b->Run(sql);
    }
    void DoCommit() override
    {
        m_b->Settle(false);
        PGresult *r = m_b->Exec("COMMIT");
        // COMMIT of a transaction that had a failed statement answers ROLLBACK.
        const bool rolledBack = qstrcmp(PQcmdStatus(r), "ROLLBACK") == 0;
        PQclear(r);
        m_b->FlushStale();
        if (rolledBack)
            throw ESqlError(QStringLiteral("The transaction was rolled back: a statement in it failed"),
                            TSqlErrorKind::Other, 0, QStringLiteral("25P02"));
    }
    void DoRollback() override
    {
        if (PQstatus(m_b->conn) != CONNECTION_OK)
            return;
        m_b->Settle(false);
        m_b->Run("ROLLBACK");
        m_b->FlushStale();
    }
    std::unique_ptr<TSqlStatement> DoPrepare(const QString &sql) override;
    void DoExecuteDirect(const QString &sql) override
    {
        m_worked = true;
        m_b->Run(sql.toUtf8());
    }
    void DoExecuteRuns(const QList<TSqlRun> &Runs, QList<qint64> &Counts) override;

private:
    TPgConnection &m_conn;
    PgBackend *m_b;
    bool m_worked = false;
};

QTime ParseTime(QStringView s)
{
    // HH:MM:SS[.ffffff]
    if (s.size() < 8)
        return QTime();
    int ms = 0;
    if (s.size() > 9 && s[8] == QLatin1Char('.')) {
        QString frac = s.mid(9, 3).toString();
        while (frac.size() < 3)
            frac += QLatin1Char('0');
        ms = frac.toInt();
    }
    return QTime(s.mid(0, 2).toInt(), s.mid(3, 2).toInt(), s.mid(6, 2).toInt(), ms);
}

// Digits at text[0..n) as a number; false when one is not a digit.
bool Digits(const char *text, int n, int *out)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        v = v * 10 + (text[i] - '0');
    }
    *out = v;
    return true;
}

// "2024-01-31" read straight from the bytes; other forms (years past 9999,
// BC, infinity) are left to the slow path.
bool FastDate(const char *text, int len, QDate *out)
{
    int y, m, d;
    if (len < 10 || text[4] != '-' || text[7] != '-' || !Digits(text, 4, &y) || !Digits(text + 5, 2, &m)
        || !Digits(text + 8, 2, &d))
        return false;
    *out = QDate(y, m, d);
    return out->isValid();
}

// Up to 18 characters hold at most 18 digits, which fit in 64 bits.
bool FastNumeric(const char *text, int len, TSqlDecimal *out)
{
    if (len == 0 || len > 18)
        return false;
    int i = text[0] == '-' ? 1 : 0;
    qint64 v = 0;
    int scale = -1;
    for (; i < len; ++i) {
        const char c = text[i];
        if (c == '.' && scale < 0) {
            scale = 0;
            continue;
        }
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
        if (scale >= 0)
            ++scale;
    }
    *out = TSqlDecimal(text[0] == '-' ? -v : v, qMax(0, scale));
    return true;
}

QVariant DecodeValue(Oid type, const char *text, int len)
{
    const QByteArray raw = QByteArray::fromRawData(text, len);
    switch (type) {
    case kBool:
        return QVariant(text[0] == 't');
    case kInt2: case kInt4: case kInt8: case kOid:
        return QVariant(raw.toLongLong());
    case kFloat4: case kFloat8:
        return QVariant(raw.toDouble());
    case kNumeric: {
        TSqlDecimal d;
        if (FastNumeric(text, len, &d))
            return QVariant::fromValue(d);
        return QVariant::fromValue(TSqlDecimal::FromString(QString::fromLatin1(raw)));
    }
    case kBytea: {
        size_t n = 0;
        unsigned char *data = PQunescapeBytea(reinterpret_cast<const unsigned char *>(text), &n);
        QByteArray out(reinterpret_cast<const char *>(data), qsizetype(n));
        PQfreemem(data);
        return out;
    }
    case kDate: {
        QDate d;
        if (len == 10 && FastDate(text, len, &d))
            return d;
        return QDate::fromString(QString::fromLatin1(raw), Qt::ISODate);
    }
    case kTime:
        return ParseTime(QString::fromLatin1(raw));
    case kTimestamp: {
        const QString s = QString::fromLatin1(raw);
        QDate d;
        if (!FastDate(text, len, &d))
            d = QDate::fromString(s.left(10), Qt::ISODate);
        return LocalTimeMemo::Local(d, ParseTime(QStringView(s).mid(11)));
    }
    case kTimestampTz: {
        QString s = QString::fromLatin1(raw);
        // "2024-01-02 03:04:05.678+01" or "+05:30"
        int signPos = qMax(s.lastIndexOf(QLatin1Char('+')), s.lastIndexOf(QLatin1Char('-')));
        int offset = 0;
        if (signPos > 10) {
            const QString off = s.mid(signPos + 1);
            offset = off.left(2).toInt() * 3600 + (off.size() >= 5 ? off.mid(3, 2).toInt() * 60 : 0);
            if (s[signPos] == QLatin1Char('-'))
                offset = -offset;
            s.truncate(signPos);
        }
        QDateTime dt(QDate::fromString(s.left(10), Qt::ISODate), ParseTime(QStringView(s).mid(11)), Qt::OffsetFromUTC, offset);
        return dt.toLocalTime();
    }
    case kBpchar: {
        int n = len;
        while (n > 0 && text[n - 1] == ' ')
            --n;
        return QString::fromUtf8(text, n);
    }
    case kVoid:
        return QVariant();
    default:
        return QString::fromUtf8(text, len);
    }
}

// Rows arrive one by one (libpq single-row mode), so a large result never
// sits in memory whole. Another command on the same backend first settles
// the result (see PgBackend::Settle).
class TPgResult : public TSqlResult
{
public:
    // The query has been sent; the first answer is read here so that a
    // failing query raises from Open.
    TPgResult(TSqlConnection &c, const QList<TSqlColumn> &columns, const QList<Oid> &types, PgBackend *b)
        : TSqlResult(c, columns), m_b(b), m_types(types)
    {
        m_b->streaming = this;
        Advance();
    }
    ~TPgResult() override
    {
        if (m_streaming)
            Drain();
        PQclear(m_cur);
    }

    void Buffer()
    {
        try {
            for (;;) {
                while (m_cur && m_at < PQntuples(m_cur)) {
                    QVariantList row;
                    DecodeRow(row);
                    m_buffered << row;
                }
                if (!m_streaming)
                    break;
                Advance();
            }
        } catch (const ESqlError &) {
            m_error = std::current_exception();
        }
    }

    void Discard()
    {
        if (!m_streaming)
            return;
        Drain();
        m_closed = true;
    }

protected:
    bool DoNext(QVariantList &row) override
    {
        if (!m_buffered.isEmpty()) {
            row = m_buffered.takeFirst();
            return true;
        }
        if (m_error)
            std::rethrow_exception(std::exchange(m_error, nullptr));
        for (;;) {
            if (m_cur && m_at < PQntuples(m_cur)) {
                DecodeRow(row);
                return true;
            }
            if (!m_streaming) {
                if (m_closed)
                    throw ESqlError(QStringLiteral("The query was closed with its transaction before all rows were read"));
                return false;
            }
            Advance();
        }
    }

private:
    // Into the caller's list, which keeps its storage from row to row.
    void DecodeRow(QVariantList &row)
    {
        row.resize(m_types.size());
        for (int i = 0; i < m_types.size(); ++i) {
            if (PQgetisnull(m_cur, m_at, i))
                row[i] = QVariant();
            else
                row[i] = DecodeValue(m_types[i], PQgetvalue(m_cur, m_at, i), PQgetlength(m_cur, m_at, i));
        }
        ++m_at;
    }

    void Advance()
    {
        PQclear(m_cur);
        m_cur = nullptr;
        m_at = 0;
        PGresult *r = PQgetResult(m_b->conn);
        if (!r) {
            Finish();
            return;
        }
        switch (PQresultStatus(r)) {
        case PGRES_SINGLE_TUPLE:
            m_cur = r;
            return;
        case PGRES_TUPLES_OK: case PGRES_COMMAND_OK: case PGRES_EMPTY_QUERY:
            // Holds every row when the server refused single-row mode.
            m_cur = r;
            Finish();
            return;
        default:
            Finish();
            RaiseResult(m_b->conn, r);
        }
    }

    void Drain()
    {
        while (PGresult *r = PQgetResult(m_b->conn))
            PQclear(r);
        Finish();
    }

    // The query's answer is complete: reads the end marker and frees the backend.
    void Finish()
    {
        while (PGresult *r = PQgetResult(m_b->conn))
            PQclear(r);
        m_streaming = false;
        m_b->busy = false;
        if (m_b->streaming == this)
            m_b->streaming = nullptr;
    }

    PgBackend *m_b;
    QList<Oid> m_types;
    PGresult *m_cur = nullptr;
    int m_at = 0;
    bool m_streaming = true;
    bool m_closed = false;
    QList<QVariantList> m_buffered;
    std::exception_ptr m_error;
};

void PgBackend::Settle(bool keep)
{
    if (!streaming)
        return;
    TPgResult *r = streaming;
    if (keep)
        r->Buffer();
    else
        r->Discard();
}

TSqlColumn DeclaredColumn(Oid type, int mod)
{
    TSqlColumn c;
    switch (type) {
    case kBool: c.Type = TSqlColumnType::Boolean; break;
    case kInt2: c.Type = TSqlColumnType::SmallInt; break;
    case kInt4: c.Type = TSqlColumnType::Integer; break;
    case kInt8: case kOid: c.Type = TSqlColumnType::BigInt; break;
    case kFloat4: c.Type = TSqlColumnType::Float; break;
    case kFloat8: c.Type = TSqlColumnType::Double; break;
    case kNumeric:
        c.Type = TSqlColumnType::Numeric;
        // typmod is ((precision << 16) | scale) + 4; -1 when unconstrained.
        c.Scale = mod >= 4 ? (mod - 4) & 0xffff : -1;
        break;
    case kBpchar: c.Type = TSqlColumnType::Char; c.Size = mod >= 4 ? mod - 4 : 0; break;
    case kVarchar: c.Type = TSqlColumnType::VarChar; c.Size = mod >= 4 ? mod - 4 : 0; break;
    case kText: c.Type = TSqlColumnType::Text; break;
    case kBytea: c.Type = TSqlColumnType::Blob; break;
    case kDate: c.Type = TSqlColumnType::Date; break;
    case kTime: c.Type = TSqlColumnType::Time; break;
    case kTimestamp: case kTimestampTz: c.Type = TSqlColumnType::DateTime; break;
    default: break;
    }
    return c;
}

// PostgreSQL tells a result column's table and column number, not whether it
// is NOT NULL: the catalog does, once per table and backend.
void MarkNotNull(PgBackend *b, PGresult *described)
{
    QByteArray wanted;
    for (int i = 0; i < PQnfields(described); ++i) {
        const Oid table = PQftable(described, i);
        if (table != InvalidOid && !b->describedTables.count(table)) {
            b->describedTables.insert(table);
            wanted += (wanted.isEmpty() ? "{" : ",") + QByteArray::number(table);
        }
    }
    if (!wanted.isEmpty()) {
        wanted += '}';
        const char *values[1] = {wanted.constData()};
        PGresult *r = b->Checked(PQexecParams(b->conn,
            "select attrelid, attnum from pg_catalog.pg_attribute where attrelid = any($1::oid[]) and attnum > 0 and attnotnull",
            1, nullptr, values, nullptr, nullptr, 0));
        for (int row = 0; row < PQntuples(r); ++row)
            b->notNull.insert({Oid(QByteArray(PQgetvalue(r, row, 0)).toUInt()), QByteArray(PQgetvalue(r, row, 1)).toInt()});
        PQclear(r);
    }
}

// Rows of a batch sent before the answers to earlier ones are read. Two
// chunks of answers stay well inside the socket buffers, so neither side
// blocks writing while the other waits.
constexpr int kPipelineChunk = 500;

class TPgStatement : public TSqlStatement
{
public:
    TPgStatement(TPgTransaction &t, const QString &sql) : TSqlStatement(t, sql, TSqlEngine::PostgreSQL), m_tx(t)
    {
        if (!ChangesSchema())
            m_p.reset(static_cast<TPgPrepared *>(t.Backend()->cache->Take(sql).release()));
        m_fromCache = m_p != nullptr;
        if (!m_p)
            Prepare();
    }
    ~TPgStatement() override { Detach(); }

protected:
    qint64 DoExecute() override
    {
        return Replanned([this] {
            PGresult *r = Run();
            const qint64 n = QByteArray(PQcmdTuples(r)).toLongLong();
            PQclear(r);
            return n;
        });
    }
    std::unique_ptr<TSqlResult> DoOpen() override
    {
        return Replanned([this] {
            Run(true);
            return std::make_unique<TPgResult>(m_tx.Conn(), m_p->columns, m_p->types, m_tx.Backend());
        });
    }
    void DoExecuteBatch(const QList<QVariantList> &rows, QList<qint64> &counts) override
    {
        // Rows coming back could fill the socket buffers: queries run one by one.
        if (rows.size() < 2 || !m_p->columns.isEmpty()) {
            TSqlStatement::DoExecuteBatch(rows, counts);
            return;
        }
        Replanned([&] {
            counts.clear();
            Pipeline(rows, counts);
            return 0;
        });
    }
    void DoFree() override
    {
        if (!m_p)
            return;
        PgBackend *b = m_tx.Backend();
        if (!ChangesSchema() && PQstatus(b->conn) == CONNECTION_OK)
            b->cache->Put(Sql(), std::move(m_p));
        m_p.reset();
    }

private:
    void Prepare()
    {
        m_p.reset();
        m_tx.RecoverFailedRead();
        PgBackend *b = m_tx.Backend();
        b->Settle();
        auto p = std::make_unique<TPgPrepared>();
        p->b = b;
        const QByteArray name = "vesko_s" + QByteArray::number(++g_statementCounter);
        if (Parsed().Placeholders.size() > Parsed().Names.size())
            PrepareRepeatedNames(*p, name);
        else
            PQclear(b->Checked(PQprepare(b->conn, name.constData(), Parsed().Text.constData(), 0, nullptr)));
        p->name = name;
        b->cache->NotePrepared();
        PGresult *d = b->Checked(PQdescribePrepared(b->conn, name.constData()));
        for (int i = 0; i < PQnparams(d); ++i)
            p->paramTypes << PQparamtype(d, i);
        for (int i = 0; i < PQnfields(d); ++i) {
            TSqlColumn c = DeclaredColumn(PQftype(d, i), PQfmod(d, i));
            c.Name = QString::fromUtf8(PQfname(d, i));
            p->columns << c;
            p->types << PQftype(d, i);
        }
        try {
            MarkNotNull(b, d);
        } catch (...) {
            PQclear(d);
            throw;
        }
        for (int i = 0; i < PQnfields(d); ++i)
            p->columns[i].Nullable = !b->notNull.count({PQftable(d, i), PQftablecol(d, i)});
        PQclear(d);
        m_p = std::move(p);
    }

    // A name used where PostgreSQL deduces different types for it (a bigint
    // and an integer column) is refused: "inconsistent types deduced" (42P08).
    // Such a statement is prepared again with a placeholder per occurrence;
    // an occurrence whose type nothing around it tells (":P is null") is
    // sent as text. A refused prepare aborts the transaction, so after earlier
    // work the tries run inside a savepoint; before any, the transaction
    // simply begins anew.
    void PrepareRepeatedNames(TPgPrepared &p, const QByteArray &name)
    {
        PgBackend *b = m_tx.Backend();
        const bool guarded = m_tx.HasWorked();
        if (guarded)
            b->Run("SAVEPOINT vesko_prepare");
        auto attempt = [&](const QByteArray &text, const QList<Oid> &types) -> PGresult * {
            PGresult *r = PQprepare(b->conn, name.constData(), text.constData(), int(types.size()),
                                    types.isEmpty() ? nullptr : types.constData());
            if (r && PQresultStatus(r) == PGRES_COMMAND_OK) {
                PQclear(r);
                return nullptr;
            }
            return r;
        };
        auto state = [](PGresult *r) { return r ? QByteArray(PQresultErrorField(r, PG_DIAG_SQLSTATE)) : QByteArray(); };
        auto recover = [&] {
            if (guarded)
                b->Run("ROLLBACK TO SAVEPOINT vesko_prepare");
            else
                m_tx.BeginAgain();
        };
        PGresult *failed = attempt(Parsed().Text, {});
        if (failed && state(failed) == "42P08" && PQstatus(b->conn) == CONNECTION_OK) {
            PQclear(failed);
            recover();
            const SqlParamParser::TParsedSql each = SqlParamParser::ParseApart(Sql());
            QList<Oid> types(each.Placeholders.size(), Oid(0));
            for (;;) {
                failed = attempt(each.Text, types);
                if (!failed) {
                    p.occurrences = each.Placeholders;
                    break;
                }
                // "could not determine data type of parameter $n"
                static const QRegularExpression number(QStringLiteral("\\$(\\d+)"));
                const int at = state(failed) == "42P18"
                                   ? number.match(QString::fromUtf8(PQresultErrorField(failed, PG_DIAG_MESSAGE_PRIMARY))).captured(1).toInt() - 1
                                   : -1;
                if (at < 0 || at >= types.size() || types[at] != 0 || PQstatus(b->conn) != CONNECTION_OK)
                    break;
                PQclear(failed);
                recover();
                types[at] = kText;
            }
        }
        if (failed) {
            // The transaction is left as a plain failed prepare leaves it.
            RaiseResult(b->conn, failed);
        }
        if (guarded)
            b->Run("RELEASE SAVEPOINT vesko_prepare");
    }

    // A statement kept from before another program changed a table it reads
    // fails with "cached plan must not change result type" (0A000), which
    // aborts the transaction. What the backend keeps is dropped; when nothing
    // ran in the transaction before, it begins anew and the statement is
    // prepared and run once more, else the error stands and the next try works.
    template <typename F>
    auto Replanned(F &&run) -> decltype(run())
    {
        m_tx.RecoverFailedRead();
        const bool first = m_tx.FirstWork();
        try {
            return run();
        } catch (const ESqlError &e) {
            if (e.SqlState() != QLatin1String("0A000"))
                throw;
            m_tx.Backend()->cache->Clear();
            if (!m_fromCache || !first)
                throw;
        }
        m_fromCache = false;
        m_tx.Restart();
        Prepare();
        return run();
    }

    // Values as text, pointers to them for libpq (null for NULL).
    void Encode(const QVariantList &values)
    {
        const QList<int> &each = m_p->occurrences;
        const int n = each.isEmpty() ? int(Parsed().Names.size()) : int(each.size());
        m_texts.resize(n);
        m_ptrs.assign(n, nullptr);
        for (int i = 0; i < n; ++i) {
            const QVariant &v = values[each.isEmpty() ? i : each[i]];
            if (VariantIsNull(v))
                continue;
            m_texts[i] = Text(v, m_p->paramTypes.value(i));
            m_ptrs[i] = m_texts[i].constData();
        }
    }

    // Runs the statement to its end, or with stream only sends it.
    PGresult *Run(bool stream = false)
    {
        Encode(Values());
        const int n = int(m_ptrs.size());
        PgBackend *b = m_tx.Backend();
        b->Settle();
        b->busy = true;
        if (!stream) {
            PGresult *r = PQexecPrepared(b->conn, m_p->name.constData(), n, m_ptrs.data(), nullptr, nullptr, 0);
            b->busy = false;
            return b->Checked(r);
        }
        if (!PQsendQueryPrepared(b->conn, m_p->name.constData(), n, m_ptrs.data(), nullptr, nullptr, 0)) {
            b->busy = false;
            RaiseResult(b->conn, nullptr);
        }
        PQsetSingleRowMode(b->conn);
        return nullptr;
    }

    void Pipeline(const QList<QVariantList> &rows, QList<qint64> &counts)
    {
        PGconn *conn = m_tx.Backend()->conn;
        PipelineSends(m_tx.Backend(), int(rows.size()), [&](int i) {
            Encode(rows[i]);
            return PQsendQueryPrepared(conn, m_p->name.constData(), int(m_ptrs.size()), m_ptrs.data(), nullptr, nullptr,
                                       0) != 0;
        }, counts);
    }

public:
    // A statement that returns no rows and leaves the schema alone: it can go
    // in a pipeline with others.
    bool Pipelinable() const { return m_p && m_p->columns.isEmpty() && !ChangesSchema(); }
    // Sends one run with these values, in pipeline mode.
    bool Send(const QVariantList &values)
    {
        Encode(values);
        return PQsendQueryPrepared(m_tx.Backend()->conn, m_p->name.constData(), int(m_ptrs.size()), m_ptrs.data(),
                                   nullptr, nullptr, 0) != 0;
    }

    // Runs sent in pipeline mode, send(i) sending the i-th: a chunk ahead of
    // the answers read, one sync at the end. After a failing run the server
    // skips the rest up to the sync, so nothing more is sent; the transaction
    // stays aborted.
    static void PipelineSends(PgBackend *b, int n, const std::function<bool(int)> &send, QList<qint64> &counts)
    {
        PGconn *conn = b->conn;
        b->Settle();
        if (!PQenterPipelineMode(conn))
            RaiseResult(conn, nullptr);
        b->busy = true;
        counts.fill(0, n);
        int sent = 0;
        int received = 0;
        int failedRow = -1;
        PGresult *failure = nullptr;
        bool broken = false;
        // The answer to the next run sent, and the end marker after it.
        auto receive = [&] {
            PGresult *r = PQgetResult(conn);
            if (!r) {
                broken = true;
                return;
            }
            const ExecStatusType status = PQresultStatus(r);
            if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
                counts[received] = QByteArray(PQcmdTuples(r)).toLongLong();
                PQclear(r);
            } else if (status == PGRES_PIPELINE_ABORTED || failedRow >= 0) {
                PQclear(r);
            } else {
                failedRow = received;
                failure = r;
                if (PQstatus(conn) == CONNECTION_BAD)
                    broken = true;
            }
            while (PGresult *more = PQgetResult(conn))
                PQclear(more);
            ++received;
        };
        while (sent < n && failedRow < 0 && !broken) {
            const int end = qMin(n, sent + kPipelineChunk);
            for (; sent < end && !broken; ++sent)
                broken = !send(sent);
            broken = broken || !PQsendFlushRequest(conn) || PQflush(conn) != 0;
            // The answers to the chunk before, while the server runs this one.
            while (!broken && failedRow < 0 && received < end - kPipelineChunk)
                receive();
        }
        if (!broken)
            broken = !PQpipelineSync(conn);
        while (!broken && received < sent)
            receive();
        if (!broken) {
            PGresult *sync = PQgetResult(conn);
            broken = !sync || PQresultStatus(sync) != PGRES_PIPELINE_SYNC;
            PQclear(sync);
        }
        if (!broken)
            PQexitPipelineMode(conn);
        b->busy = false;
        if (failedRow < 0 && !broken)
            return;
        try {
            RaiseResult(conn, failure);
        } catch (const ESqlError &e) {
            SqlErrors::RaiseForBatchRow(e, failedRow >= 0 ? failedRow : received);
        }
    }

private:
    static bool PlainYear(const QDate &d) { return d.isValid() && d.year() >= 1 && d.year() <= 9999; }
    // "yyyy-MM-dd", "HH:mm:ss.zzz" or both joined by a space, as the Qt
    // formats write them, digit by digit: a saved row has several dates and
    // formatting them through the locale was half the cost of its values.
    static QByteArray DateTimeText(const QDate *d, const QTime *t)
    {
        char buf[23];
        char *at = buf;
        auto put = [&at](int value, int digits, char after) {
            for (int i = digits - 1; i >= 0; --i, value /= 10)
                at[i] = char('0' + value % 10);
            at += digits;
            if (after)
                *at++ = after;
        };
        if (d) {
            put(d->year(), 4, '-');
            put(d->month(), 2, '-');
            put(d->day(), 2, t ? ' ' : 0);
        }
        if (t) {
            put(t->hour(), 2, ':');
            put(t->minute(), 2, ':');
            put(t->second(), 2, '.');
            put(t->msec(), 3, 0);
        }
        return QByteArray(buf, at - buf);
    }

    static QByteArray Text(const QVariant &v, Oid type)
    {
        if (v.metaType() == QMetaType::fromType<TSqlDecimal>())
            return v.value<TSqlDecimal>().ToString().toLatin1();
        switch (v.metaType().id()) {
        case QMetaType::Bool:
            return v.toBool() ? "t" : "f";
        case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
        case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
            return QByteArray::number(v.toLongLong());
        case QMetaType::Double: case QMetaType::Float:
            return QByteArray::number(v.toDouble(), 'g', 17);
        case QMetaType::QDate: {
            const QDate d = v.toDate();
            if (PlainYear(d))
                return DateTimeText(&d, nullptr);
            return d.toString(Qt::ISODate).toLatin1();
        }
        case QMetaType::QTime: {
            const QTime t = v.toTime();
            if (t.isValid())
                return DateTimeText(nullptr, &t);
            return t.toString(QStringLiteral("HH:mm:ss.zzz")).toLatin1();
        }
        case QMetaType::QDateTime: {
            const QDateTime at = v.toDateTime();
            const QDate d = at.date();
            if (at.isValid() && PlainYear(d)) {
                const QTime t = at.time();
                return DateTimeText(&d, &t);
            }
            return at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1();
        }
        case QMetaType::QByteArray:
            if (type == kBytea)
                return "\\x" + v.toByteArray().toHex();
            return v.toByteArray();
        default: {
            const QByteArray utf8 = v.toString().toUtf8();
            return type == kBytea ? "\\x" + utf8.toHex() : utf8;
        }
        }
    }

    TPgTransaction &m_tx;
    std::unique_ptr<TPgPrepared> m_p;
    bool m_fromCache = false;
    std::vector<QByteArray> m_texts;
    std::vector<const char *> m_ptrs;
};

std::unique_ptr<TSqlTransaction> TPgConnection::DoStartTransaction(const TSqlTransactionOptions &options)
{
    return std::make_unique<TPgTransaction>(*this, options);
}

std::unique_ptr<TSqlStatement> TPgTransaction::DoPrepare(const QString &sql)
{
    return std::make_unique<TPgStatement>(*this, sql);
}

void TPgTransaction::DoExecuteRuns(const QList<TSqlRun> &Runs, QList<qint64> &Counts)
{
    // With the statement log on, each run logs as it runs.
    std::vector<TPgStatement *> statements;
    statements.reserve(Runs.size());
    for (const TSqlRun &r : Runs) {
        auto *s = dynamic_cast<TPgStatement *>(r.Statement);
        if (!s || !s->Pipelinable())
            break;
        statements.push_back(s);
    }
    if (Runs.size() < 2 || statements.size() != size_t(Runs.size()) || m_conn.LogStatements()) {
        TSqlTransaction::DoExecuteRuns(Runs, Counts);
        return;
    }
    m_worked = true;
    try {
        TPgStatement::PipelineSends(m_b, int(Runs.size()), [&](int i) { return statements[i]->Send(Runs[i].Values); },
                                    Counts);
    } catch (const ESqlError &e) {
        // A kept statement out of date with its table: the next try prepares anew.
        if (e.SqlState() == QLatin1String("0A000"))
            m_b->cache->Clear();
        throw;
    }
}

std::unique_ptr<PgBackend> Maintenance(const TSqlConnectParams &p)
{
    return Connect(p, QStringLiteral("postgres"));
}

QByteArray QuotedName(const QString &name)
{
    SqlNames::CheckIdentifier(name, "database");
    return '"' + name.toUtf8() + '"';
}

} // namespace

std::unique_ptr<TSqlConnection> PostgresDriver::Open(const TSqlConnectParams &params)
{
    return std::make_unique<TPgConnection>(params, Connect(params, params.Database));
}

void PostgresDriver::CreateDatabase(const TSqlConnectParams &params)
{
    auto b = Maintenance(params);
    b->Run("CREATE DATABASE " + QuotedName(params.Database) + " ENCODING 'UTF8' TEMPLATE template0 LC_COLLATE 'C' LC_CTYPE 'C'");
}

void PostgresDriver::DropDatabase(const TSqlConnectParams &params)
{
    auto b = Maintenance(params);
    b->Run("DROP DATABASE IF EXISTS " + QuotedName(params.Database) + " WITH (FORCE)");
}

bool PostgresDriver::DatabaseExists(const TSqlConnectParams &params)
{
    auto b = Maintenance(params);
    const QByteArray name = params.Database.toUtf8();
    const char *values[1] = {name.constData()};
    PGresult *r = b->Checked(PQexecParams(b->conn, "select 1 from pg_database where datname = $1", 1, nullptr, values, nullptr, nullptr, 0));
    const bool found = PQntuples(r) > 0;
    PQclear(r);
    return found;
}
