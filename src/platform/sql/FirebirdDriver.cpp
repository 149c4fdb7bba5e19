/*
 * Connects the program's SQL layer to Firebird through the client library's object interface.
 * Control runs from an attachment to a transaction, to a prepared statement, to a result. A
 * statement writes its parameter values into a message buffer, runs, and decodes each output row
 * from a second buffer. The prepared statement with both buffers, its layouts and its status
 * object is lent by the connection's cache and shared with the results read from it, so a result
 * must not outlive its statement, nor a statement its transaction. Engine failures leave most
 * calls as ESqlError exceptions built from the status vector.
 */
#include "platform/sql/FirebirdDriver.h"

#include "platform/dataset/LocalTimeMemo.h"
#include "platform/sql/ESqlError.h"
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlDecimal.h"
#include "platform/sql/TSqlResult.h"
#include "platform/sql/TSqlStatement.h"
#include "platform/sql/TSqlStatementCache.h"
#include "platform/VariantIsNull.h"
#include "platform/sql/TSqlTransaction.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <ibase.h>
#include <firebird/Interface.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

using namespace Firebird;

namespace {

// Used both to create databases and to prepare or run statement text, so that a database made here
// and the SQL sent to it follow the same rules.
const unsigned kDialect = 3;
// Firebird's numbers for character sets, as a column's metadata reports them. Octets means raw
// bytes: such values become QByteArray and are neither trimmed nor converted as text.
const unsigned kCharsetNone = 0;
const unsigned kCharsetOctets = 1;
const unsigned kCharsetAscii = 2;
const unsigned kCharsetUtf8 = 4;

// The static is set by the first call, which C++ guards against concurrent callers. The pointer is
// borrowed, so nobody here releases it.
IMaster *Master()
{
    static IMaster *master = fb_get_master_interface();
    return master;
}

IUtil *Util()
{
    return Master()->getUtilInterface();
}

// Firebird counts dates in days from 17 November 1858 (proleptic Gregorian,
// as QDate) and times in ten-thousandths of a second; converted here without
// a call into the client library for every value.
constexpr qint64 kJulianDayOfFirebirdZero = 2400001;

// Day 0 gives Julian day 2400001, 17 November 1858; day 40587 gives 2440588, 1 January 1970.
QDate DateOf(ISC_DATE x)
{
    return QDate::fromJulianDay(x + kJulianDayOfFirebirdZero);
}

// The inverse of DateOf: 1 January 1970 is Julian day 2440588 and becomes 40587.
ISC_DATE FbDate(const QDate &d)
{
    return ISC_DATE(d.toJulianDay() - kJulianDayOfFirebirdZero);
}

// The division drops the last digit, which QTime cannot hold: 123456789 becomes 12345678 ms, or
// 03:25:45.678.
QTime TimeOf(ISC_TIME x)
{
    return QTime::fromMSecsSinceStartOfDay(int(x / 10));
}

// The result ends in 0, since QTime stops at milliseconds. A time read as 123456789 and written
// back is therefore stored as 123456780.
ISC_TIME FbTime(const QTime &t)
{
    return ISC_TIME(t.msecsSinceStartOfDay()) * 10;
}

// One status object per call; Check() turns an error into the exception.
class FbStatus
{
public:
    // The raw status is owned here and the wrapper only refers to it, which is why m_raw is
    // declared before m_wrap: members are initialised in the order of declaration.
    FbStatus() : m_raw(Master()->getStatus()), m_wrap(m_raw) {}
    ~FbStatus() { m_raw->dispose(); }
    // A copy would dispose the same raw status twice.
    FbStatus(const FbStatus &) = delete;
    FbStatus &operator=(const FbStatus &) = delete;

    CheckStatusWrapper *W() { return &m_wrap; }
    // Looks at the error bit alone, so a call that leaves just warnings counts as a success.
    bool Failed() const { return (m_wrap.getState() & IStatus::STATE_ERRORS) != 0; }
    // Clears what an earlier call left behind, for a status object that is kept and used again, as
    // the one in TFbPrepared is.
    void Reset() { m_wrap.init(); }
    void Check()
    {
        if (Failed())
            Raise();
    }

    // Turns the status vector into an exception: the numeric codes are gathered, the engine
    // formats the text, and the kind comes from the codes. It expects an error to be present and
    // does not test for one.
    [[noreturn]] void Raise()
    {
        const intptr_t *v = m_wrap.getErrors();
        QList<qint64> codes;
        // The vector is a flat run of a tag followed by its argument, closed by isc_arg_end. A
        // counted string has two arguments, length and pointer, so it takes three slots; stepping
        // by two there would read the pointer as a tag. For code, counted string, end, the tags
        // sit at slots 0, 2 and 5.
        for (const intptr_t *p = v; *p != isc_arg_end;) {
            if (p[0] == isc_arg_gds)
                codes << qint64(p[1]);
            p += p[0] == isc_arg_cstring ? 3 : 2;
        }
        char buf[4096];
        // The return value is the length of the text written, and a message longer than the buffer
        // is cut to fit.
        const unsigned n = Util()->formatStatus(buf, sizeof buf, &m_wrap);
        // Five characters of SQLSTATE and the closing zero.
        char state[6] = {0};
        fb_sqlstate(state, reinterpret_cast<const ISC_STATUS *>(v));
        TSqlErrorKind kind = TSqlErrorKind::Other;
        // The leading code may be one that maps to Other while a later one tells the real cause,
        // so the search goes on until a code gives a definite kind.
        for (qint64 c : codes) {
            kind = ESqlError::KindOfIscCode(c);
            if (kind != TSqlErrorKind::Other)
                break;
        }
        const QString message = QString::fromUtf8(buf, int(n)).trimmed();
        // ErrorCode() becomes the first code, or 0 if the vector held none. The whole list goes
        // along because Reprepared looks for its codes anywhere in it.
        SqlErrors::Raise(message, kind, codes.value(0), QString::fromLatin1(state, 5), codes);
    }

private:
    IStatus *m_raw;
    CheckStatusWrapper m_wrap;
};

// The embedded engine installs its own SIGINT/SIGTERM handlers when it
// loads, after which the program no longer stops on Ctrl+C or kill; the
// program's handlers are put back after each call that may load it.
class KeepSignalHandlers
{
public:
    // A null new action makes sigaction only report the current handler, so nothing changes until
    // the destructor runs.
    KeepSignalHandlers()
    {
        sigaction(SIGINT, nullptr, &m_int);
        sigaction(SIGTERM, nullptr, &m_term);
    }
    // Being a destructor, this also runs when the guarded call leaves by an exception.
    ~KeepSignalHandlers()
    {
        sigaction(SIGINT, &m_int, nullptr);
        sigaction(SIGTERM, &m_term, nullptr);
    }

private:
    // The word struct is needed because sigaction is also the name of the function.
    struct sigaction m_int {};
    struct sigaction m_term {};
};

// Gives host/port:database, leaving out a port of 0 and the whole prefix without a host. Host db1,
// port 3051 and /data/a.fdb make db1/3051:/data/a.fdb.
QByteArray DatabaseString(const TSqlConnectParams &p)
{
    QString s = p.Database;
    if (!p.Host.isEmpty())
        s = p.Host + (p.Port ? QStringLiteral("/%1").arg(p.Port) : QString()) + QLatin1Char(':') + p.Database;
    return s.toUtf8();
}

// A colon inside Database counts as remote too, because the string may already carry its host, as
// in db1:/data/a.fdb. The answer decides whether the password counts as checked, which cleanup
// policy is set, and whether the file system may be asked about the database.
bool IsEmbedded(const TSqlConnectParams &p)
{
    return p.Host.isEmpty() && !p.Database.contains(QLatin1Char(':'));
}

// Builds the attach/create parameter block.
class Dpb
{
public:
    // Fills in what attaching and creating have in common. Callers add their own entries through
    // B() and St() before they use the buffer.
    explicit Dpb(const TSqlConnectParams &p)
    {
        m_b = Util()->getXpbBuilder(m_st.W(), IXpbBuilder::DPB, nullptr, 0);
        m_st.Check();
        // Embedded access checks no password, but the engine still wants a name.
        const QByteArray user = (p.User.isEmpty() ? QStringLiteral("SYSDBA") : p.User).toUtf8();
        m_b->insertString(m_st.W(), isc_dpb_user_name, user.constData());
        if (!p.Password.isEmpty())
            m_b->insertString(m_st.W(), isc_dpb_password, p.Password.toUtf8().constData());
        if (!p.Role.isEmpty())
            m_b->insertString(m_st.W(), isc_dpb_sql_role_name, p.Role.toUtf8().constData());
        // Text crosses the connection as UTF-8 in both directions. The conversions in binding and
        // Decode, and the rule of four bytes per character, rest on this.
        m_b->insertString(m_st.W(), isc_dpb_lc_ctype, "UTF8");
        // In an embedded database the transaction that meets old record
        // versions removes them. Otherwise the engine wakes its collector
        // thread at the start of every transaction: a thread switch for each
        // record saved in its own transaction.
        if (IsEmbedded(p))
            m_b->insertString(m_st.W(), isc_dpb_config, "GCPolicy = cooperative");
        m_st.Check();
    }
    ~Dpb() { m_b->dispose(); }
    IXpbBuilder *B() { return m_b; }
    FbStatus &St() { return m_st; }
    unsigned Length() { return m_b->getBufferLength(m_st.W()); }
    // The memory belongs to the builder, so the Dpb must live until the attach or create call has
    // returned.
    const unsigned char *Buffer() { return m_b->getBuffer(m_st.W()); }

private:
    FbStatus m_st;
    IXpbBuilder *m_b = nullptr;
};

// ForceWrite 0 or 1 also stores the database's forced-writes setting.
IAttachment *Attach(const TSqlConnectParams &p, int ForceWrite = -1)
{
    // Declared first so that it is destroyed last: the handlers go back after everything below has
    // finished, including the first use of the client library by Dpb.
    KeepSignalHandlers keep;
    Dpb dpb(p);
    // The default of -1 leaves the stored setting of the database as it is.
    if (ForceWrite >= 0) {
        dpb.B()->insertInt(dpb.St().W(), isc_dpb_force_write, ForceWrite);
        dpb.St().Check();
    }
    FbStatus st;
    IProvider *prov = Master()->getDispatcher();
    IAttachment *att = prov->attachDatabase(st.W(), DatabaseString(p).constData(), dpb.Length(), dpb.Buffer());
    // Released before the status is checked, since Check may throw and nothing else would let go
    // of the provider.
    prov->release();
    st.Check();
    // The caller owns the attachment and must detach it, or release it if detaching fails.
    return att;
}

class TFbConnection;
class TFbTransaction;

// One column or parameter of a message. Lengths are in bytes, and the scale is negative for
// decimals (-2 means two decimal places). The two offsets are byte positions in the message
// buffer, so they hold only for the layout they were read from.
struct ColumnInfo
{
    unsigned type;
    int subType;
    unsigned length;
    int scale;
    unsigned charset;
    unsigned offset;
    // Place of a 16-bit flag beside the value: binding writes -1 for null and 0 otherwise, and
    // Decode takes anything but 0 as null.
    unsigned nullOffset;
};

// Reads the whole layout once, so that later rows are bound and decoded from plain memory. The
// position in the vector is the engine's own index of the column or parameter.
std::vector<ColumnInfo> Describe(IMessageMetadata *meta)
{
    FbStatus st;
    std::vector<ColumnInfo> cols;
    const unsigned n = meta->getCount(st.W());
    st.Check();
    for (unsigned i = 0; i < n; ++i) {
        ColumnInfo c;
        c.type = meta->getType(st.W(), i);
        c.subType = meta->getSubType(st.W(), i);
        c.length = meta->getLength(st.W(), i);
        c.scale = meta->getScale(st.W(), i);
        c.charset = meta->getCharSet(st.W(), i);
        c.offset = meta->getOffset(st.W(), i);
        c.nullOffset = meta->getNullOffset(st.W(), i);
        st.Check();
        cols.push_back(c);
    }
    return cols;
}

// The status the engine hands to the layout, passed on as it is: the
// layout's own answers cannot fail, and a full status wrapper costs more to
// make at every question than the answer.
struct TPassedStatus
{
    explicit TPassedStatus(IStatus *Status) : Raw(Status) {}
    // The interface templates call this when a method throws. Nothing is recorded here; questions
    // passed on to the statement's layout leave their errors in the raw status instead.
    static void catchException(TPassedStatus *) {}
    IStatus *Raw;
};

// A statement's own input layout answered from memory. The engine asks the
// layout for every parameter's type, length, scale, character set and
// place at every execution; the client library's object answers each
// question through two more calls.
class TFbInputLayout final : public IMessageMetadataImpl<TFbInputLayout, TPassedStatus>
{
public:
    // Own stays the statement's: names, builder and questions out of range
    // go to it.
    TFbInputLayout(IMessageMetadata *Own, std::vector<ColumnInfo> Columns, unsigned Length)
        : m_own(Own), m_cols(std::move(Columns)), m_length(Length)
    {
        // A reference of its own, given back in the destructor. TFbPrepared holds and releases
        // another one for the same object, so either may go first.
        m_own->addRef();
    }

    // Relaxed order is enough for counting up, as the caller already holds a reference that keeps
    // the object alive.
    void addRef() override { m_refs.fetch_add(1, std::memory_order_relaxed); }
    int release() override
    {
        // fetch_sub gives the count before the subtraction, so 1 means this was the last holder.
        // The stronger order makes what other threads did with the object visible before it is
        // deleted.
        if (m_refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            delete this;
            return 0;
        }
        return 1;
    }

    unsigned getCount(TPassedStatus *) override { return unsigned(m_cols.size()); }
    const char *getField(TPassedStatus *S, unsigned I) override
    {
        return Asked(S, &IMessageMetadata::getField<CheckStatusWrapper>, I);
    }
    const char *getRelation(TPassedStatus *S, unsigned I) override
    {
        return Asked(S, &IMessageMetadata::getRelation<CheckStatusWrapper>, I);
    }
    const char *getOwner(TPassedStatus *S, unsigned I) override
    {
        return Asked(S, &IMessageMetadata::getOwner<CheckStatusWrapper>, I);
    }
    const char *getAlias(TPassedStatus *S, unsigned I) override
    {
        return Asked(S, &IMessageMetadata::getAlias<CheckStatusWrapper>, I);
    }
    FB_BOOLEAN isNullable(TPassedStatus *S, unsigned I) override
    {
        return Asked(S, &IMessageMetadata::isNullable<CheckStatusWrapper>, I);
    }
    unsigned getType(TPassedStatus *S, unsigned I) override
    {
        return Held(S, I, &ColumnInfo::type, &IMessageMetadata::getType<CheckStatusWrapper>);
    }
    int getSubType(TPassedStatus *S, unsigned I) override
    {
        return Held(S, I, &ColumnInfo::subType, &IMessageMetadata::getSubType<CheckStatusWrapper>);
    }
    unsigned getLength(TPassedStatus *S, unsigned I) override
    {
        return Held(S, I, &ColumnInfo::length, &IMessageMetadata::getLength<CheckStatusWrapper>);
    }
    int getScale(TPassedStatus *S, unsigned I) override
    {
        return Held(S, I, &ColumnInfo::scale, &IMessageMetadata::getScale<CheckStatusWrapper>);
    }
    unsigned getCharSet(TPassedStatus *S, unsigned I) override
    {
        return Held(S, I, &ColumnInfo::charset, &IMessageMetadata::getCharSet<CheckStatusWrapper>);
    }
    unsigned getOffset(TPassedStatus *S, unsigned I) override
    {
        return Held(S, I, &ColumnInfo::offset, &IMessageMetadata::getOffset<CheckStatusWrapper>);
    }
    unsigned getNullOffset(TPassedStatus *S, unsigned I) override
    {
        return Held(S, I, &ColumnInfo::nullOffset, &IMessageMetadata::getNullOffset<CheckStatusWrapper>);
    }
    // The builder starts from the statement's own layout, so a caller changes just what differs.
    IMetadataBuilder *getBuilder(TPassedStatus *S) override
    {
        CheckStatusWrapper w(S->Raw);
        return m_own->getBuilder(&w);
    }
    // The same number that sizes ownBuf in Prepare. The engine reads that many bytes of the
    // message, so the two must agree.
    unsigned getMessageLength(TPassedStatus *) override { return m_length; }

private:
    // Private, so that the object cannot be put on the stack or deleted directly, past the
    // reference count.
    ~TFbInputLayout() override { m_own->release(); }

    // A pointer to one of the interface's methods that take an index. It lets Held and Asked serve
    // every such method whatever its return type.
    template <typename R>
    using TQuestion = R (IMessageMetadata::*)(CheckStatusWrapper *, unsigned);

    // A question the layout does not hold the answer to (a name, a place
    // out of range): the statement's own layout answers or raises it.
    template <typename R>
    R Asked(TPassedStatus *S, TQuestion<R> Question, unsigned I)
    {
        // Wrapping the engine's own status object puts an error where the engine will look for it.
        CheckStatusWrapper w(S->Raw);
        return (m_own->*Question)(&w, I);
    }
    // An index in range is answered from the column list. One past the end goes to the statement's
    // layout, so the caller gets the library's own error and not a read beyond the vector.
    template <typename R, typename T>
    R Held(TPassedStatus *S, unsigned I, T ColumnInfo::*Answer, TQuestion<R> Question)
    {
        return I < m_cols.size() ? R(m_cols[I].*Answer) : Asked(S, Question, I);
    }

    IMessageMetadata *m_own;
    const std::vector<ColumnInfo> m_cols;
    const unsigned m_length;
    // Starts at 1 for the creator: TFbPrepared drops that reference in its destructor.
    std::atomic<int> m_refs{1};
};

// Maps the engine's type to the program's column type. A VARCHAR(20) in UTF8 reports 80 bytes, and
// 80 / 4 gives Size 20. Name and Nullable are filled in by Prepare.
TSqlColumn DeclaredColumn(const ColumnInfo &c)
{
    // Message lengths are bytes: a UTF8 character takes up to 4, UNICODE_FSS 3.
    const int bytesPerChar = c.charset == 4 ? 4 : c.charset == 3 ? 3 : 1;
    TSqlColumn out;
    switch (c.type) {
    case SQL_BOOLEAN: out.Type = TSqlColumnType::Boolean; break;
    case SQL_SHORT: out.Type = TSqlColumnType::SmallInt; break;
    case SQL_LONG: out.Type = TSqlColumnType::Integer; break;
    case SQL_INT64: out.Type = TSqlColumnType::BigInt; break;
    case SQL_FLOAT: out.Type = TSqlColumnType::Float; break;
    case SQL_DOUBLE: case SQL_D_FLOAT: out.Type = TSqlColumnType::Double; break;
    case SQL_TEXT: out.Type = TSqlColumnType::Char; out.Size = int(c.length) / bytesPerChar; break;
    case SQL_VARYING: out.Type = TSqlColumnType::VarChar; out.Size = int(c.length) / bytesPerChar; break;
    case SQL_BLOB: out.Type = c.subType == 1 ? TSqlColumnType::Text : TSqlColumnType::Blob; break;
    case SQL_TYPE_DATE: out.Type = TSqlColumnType::Date; break;
    case SQL_TYPE_TIME: out.Type = TSqlColumnType::Time; break;
    case SQL_TIMESTAMP: out.Type = TSqlColumnType::DateTime; break;
    // An unlisted type keeps the defaults of TSqlColumn and raises nothing here; Decode is where a
    // value of an unsupported type raises.
    default: break;
    }
    // NUMERIC and DECIMAL travel as scaled integers.
    if (c.scale < 0 && (c.type == SQL_SHORT || c.type == SQL_LONG || c.type == SQL_INT64)) {
        // Replaces the integer type set in the switch: a NUMERIC(9,2) arrives as SQL_LONG with
        // scale -2 and becomes Numeric with Scale 2.
        out.Type = TSqlColumnType::Numeric;
        out.Scale = -c.scale;
    }
    return out;
}

class TFbConnection : public TSqlConnection
{
public:
    // Takes over the attachment, which the destructor detaches.
    TFbConnection(const TSqlConnectParams &p, IAttachment *att)
        : TSqlConnection(p), m_att(att), m_cache(std::make_unique<TSqlStatementCache>(p.StatementCacheSize, true))
    {
        // Only a server checks the password; an embedded attachment takes any.
        SetPasswordCheckedByServer(!IsEmbedded(p));
    }
    ~TFbConnection() override
    {
        // Done here and not left to the base class, because the attachment and the cache are gone
        // once this destructor has finished.
        DetachAll();
        // Statements go before the attachment they belong to.
        m_cache.reset();
        FbStatus st;
        m_att->detach(st.W());
        // A successful detach gives up the interface itself, while after a failure the reference
        // is still held and has to be released. Transactions, cursors, statements and blobs below
        // end by the same pattern.
        if (st.Failed())
            m_att->release();
    }
    IAttachment *Att() const { return m_att; }
    TSqlStatementCache &Cache() const { return *m_cache; }

protected:
    std::unique_ptr<TSqlTransaction> DoStartTransaction(const TSqlTransactionOptions &options) override;
    TSqlStatementCacheStats DoStatementCacheStats() override { return m_cache->Stats(); }
    void DoClearStatementCache() override { m_cache->Clear(); }
    // Asks the engine to break off the running call, which then fails with an error where it was
    // made. The status is a local one, apart from the one the running statement is using.
    void DoCancel() override
    {
        FbStatus st;
        // "Nothing to cancel" when idle: not an error for the caller.
        m_att->cancelOperation(st.W(), fb_cancel_raise);
    }
    QString DoServerVersion() override;

private:
    IAttachment *m_att;
    std::unique_ptr<TSqlStatementCache> m_cache;
};

// Wraps one engine transaction. The handle is null before DoStart and again after a commit or
// rollback, whether that succeeded or not.
class TFbTransaction : public TSqlTransaction
{
public:
    TFbTransaction(TFbConnection &c, const TSqlTransactionOptions &o) : TSqlTransaction(c, o), m_conn(c) {}
    // Called in this destructor because virtual calls still reach this class here; from the base
    // class's destructor they would not.
    ~TFbTransaction() override { Detach(); }

    ITransaction *Handle() const { return m_tra; }
    IAttachment *Att() const { return m_conn.Att(); }
    TFbConnection &Conn() const { return m_conn; }

protected:
    // Builds the parameter block in three parts, access mode, isolation and lock waiting, and then
    // starts the transaction with it.
    void DoStart() override
    {
        FbStatus st;
        IXpbBuilder *tpb = Util()->getXpbBuilder(st.W(), IXpbBuilder::TPB, nullptr, 0);
        st.Check();
        tpb->insertTag(st.W(), Options().ReadOnly ? isc_tpb_read : isc_tpb_write);
        switch (Options().Isolation) {
        case TSqlIsolation::ReadCommitted:
            // With rec_version a reader gets the last committed version of a record that another
            // transaction is changing, and does not wait or fail on it.
            tpb->insertTag(st.W(), isc_tpb_read_committed);
            tpb->insertTag(st.W(), isc_tpb_rec_version);
            break;
        case TSqlIsolation::Snapshot:
            // Sees the database as it stood when the transaction started.
            tpb->insertTag(st.W(), isc_tpb_concurrency);
            break;
        case TSqlIsolation::Serializable:
            // Works by locking whole tables, so other writers can be held up for as long as the
            // transaction lasts.
            tpb->insertTag(st.W(), isc_tpb_consistency);
            break;
        }
        // 0 fails at once on a lock conflict, a positive value waits at most that many seconds,
        // and a negative one waits without a limit.
        if (Options().LockTimeout == 0) {
            tpb->insertTag(st.W(), isc_tpb_nowait);
        } else {
            tpb->insertTag(st.W(), isc_tpb_wait);
            if (Options().LockTimeout > 0)
                tpb->insertInt(st.W(), isc_tpb_lock_timeout, Options().LockTimeout);
        }
        // The builder has no owning object, so it is disposed by hand before the exception leaves.
        if (st.Failed()) {
            tpb->dispose();
            st.Raise();
        }
        m_tra = Att()->startTransaction(st.W(), tpb->getBufferLength(st.W()), tpb->getBuffer(st.W()));
        // The block's memory belongs to the builder, so it goes only after the start call, yet
        // before Check can throw.
        tpb->dispose();
        st.Check();
    }
    void DoCommit() override
    {
        // The rollback after a failed commit uses a second status, so the commit's error is still
        // intact when it is raised. The handle is cleared first, which keeps a later DoRollback
        // from touching it.
        FbStatus st;
        m_tra->commit(st.W());
        if (st.Failed()) {
            // Leave nothing half open: undo what can be undone, then report the commit error.
            FbStatus st2;
            m_tra->rollback(st2.W());
            if (st2.Failed())
                m_tra->release();
            m_tra = nullptr;
            st.Raise();
        }
        m_tra = nullptr;
    }
    void DoRollback() override
    {
        // Nothing to undo if the transaction never started or has already ended.
        if (!m_tra)
            return;
        FbStatus st;
        m_tra->rollback(st.W());
        if (st.Failed())
            m_tra->release();
        // Cleared before Check, so that even a failed rollback leaves no handle for a second
        // attempt.
        m_tra = nullptr;
        st.Check();
    }
    std::unique_ptr<TSqlStatement> DoPrepare(const QString &sql) override;
    void DoExecuteDirect(const QString &sql) override
    {
        FbStatus st;
        const QByteArray text = sql.toUtf8();
        // The text goes to the engine as it stands, without parsing of named parameters, values,
        // output or the statement cache. The length of 0 means that the text ends at its zero
        // byte.
        Att()->execute(st.W(), m_tra, 0, text.constData(), kDialect, nullptr, nullptr, nullptr, nullptr);
        st.Check();
    }

private:
    TFbConnection &m_conn;
    ITransaction *m_tra = nullptr;
};

// One prepared statement and what the layer keeps of it: kept in the
// connection's statement cache between uses.
struct TFbPrepared : TSqlStatementCache::TEntry
{
    IStatement *stmt = nullptr;
    unsigned type = 0;
    IMessageMetadata *in = nullptr;
    IMessageMetadata *out = nullptr;
    // Layouts read once by Describe; the index is the marker's or the column's number.
    std::vector<ColumnInfo> inCols, outCols;
    // What results show to the program, in the same order as outCols.
    QList<TSqlColumn> columns;
    // Holds one output row, overwritten by the next fetch or execution, so Decode must copy the
    // values out before then.
    std::vector<unsigned char> outBuf;
    // The input as last bound: the own layout with ownBuf when every value
    // was in the statement's own types, else `converted` with its buffer.
    IMessageMetadata *inMeta = nullptr;
    // Owned through the one reference it is created with. inMeta merely points to this or to
    // `converted` and is not released on its own.
    TFbInputLayout *ownLayout = nullptr;
    std::vector<unsigned char> ownBuf;
    // Numbers of the blob parameters of the current row, gathered by BindOwnTypes while it checks
    // the other values.
    std::vector<size_t> blobParams;
    // The metadata for values of other types (the engine converts them),
    // kept while they come in the same types: rows that alternate between
    // the two layouts build it once.
    IMessageMetadata *converted = nullptr;
    // The types asked for when `converted` was built; a later row with the same types can use it
    // again.
    std::vector<ColumnInfo> convertedWant;
    // The same parameters as the library laid them out, with the offsets that are valid in
    // convertedBuf.
    std::vector<ColumnInfo> convertedBound;
    std::vector<unsigned char> convertedBuf;
    // Scratch of each binding, kept to spare allocations per row.
    std::vector<ColumnInfo> want;
    // Encoded text or binary value of each parameter; a null entry means that the value has none.
    std::vector<QByteArray> bytes;
    std::vector<char> nulls;
    // Serves the statement's executions and fetches, sparing a new status object for each row.
    FbStatus st;

    // An INSERT of one VALUES row: it stores that row when it succeeds, so
    // the engine is not asked for the count.
    bool oneRowInsert = false;

    // These two kinds are read through a cursor. Anything else is run with execute and yields at
    // most one row.
    bool IsSelect() const { return type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd; }
    // Picks the buffer that belongs to inMeta. The layout and the bytes must go to the engine as a
    // pair, so a binding has to set inMeta first.
    unsigned char *Message() { return inMeta == ownLayout ? ownBuf.data() : convertedBuf.data(); }

    ~TFbPrepared() override
    {
        if (converted)
            converted->release();
        if (ownLayout)
            ownLayout->release();
        if (in)
            in->release();
        if (out)
            out->release();
        // free also drops the statement on the server and gives up the interface; if it fails, the
        // local reference is released.
        if (stmt) {
            FbStatus fs;
            stmt->free(fs.W());
            if (fs.Failed())
                stmt->release();
        }
    }
};

class TFbStatement;

// Hands out rows either from an open cursor or from one row already decoded. It reads through the
// statement's buffers and holds a plain reference to it.
class TFbResult : public TSqlResult
{
public:
    TFbResult(TFbStatement &s, const QList<TSqlColumn> &columns, IResultSet *rs);
    TFbResult(TFbStatement &s, const QList<TSqlColumn> &columns, QVariantList singleRow);
    ~TFbResult() override { CloseCursor(); }

protected:
    bool DoNext(QVariantList &row) override;

private:
    void TransactionEnding() override
    {
        // Noted before CloseCursor clears the pointer. A later DoNext then reports that rows are
        // missing and does not take the closed cursor for the end of the data. A single row is
        // held in memory and stays readable.
        m_closed = m_rs != nullptr;
        CloseCursor();
    }
    // Can be called again without effect. Errors are dropped, as this also runs in the destructor,
    // which must not throw.
    void CloseCursor()
    {
        if (!m_rs)
            return;
        FbStatus st;
        m_rs->close(st.W());
        if (st.Failed())
            m_rs->release();
        m_rs = nullptr;
    }

    TFbStatement &m_stmt;
    IResultSet *m_rs = nullptr;
    bool m_closed = false;
    bool m_single = false;
    QVariantList m_singleRow;
};

class TFbStatement : public TSqlStatement
{
public:
    TFbStatement(TFbTransaction &t, const QString &sql) : TSqlStatement(t, sql, TSqlEngine::Firebird), m_tx(t)
    {
        // A statement that changes the schema bypasses the cache here and in DoFree. The cast
        // holds because DoFree puts nothing but TFbPrepared entries into this cache.
        if (!ChangesSchema())
            m_p.reset(static_cast<TFbPrepared *>(t.Conn().Cache().Take(sql).release()));
        // Allows Reprepared one second attempt. A freshly prepared statement gets none, as
        // preparing it again would change nothing.
        m_fromCache = m_p != nullptr;
        if (!m_p)
            Prepare();
    }
    ~TFbStatement() override { Detach(); }

    // The current output row into the caller's list, which keeps its storage.
    void Decode(QVariantList &row);

protected:
    qint64 DoExecute() override
    {
        // The lambda reaches everything through m_p and keeps no reference outside, because
        // Reprepared may put a new prepared statement there between two runs.
        return Reprepared([this] {
            // A query run without reading its rows: binding and opening still raise their errors,
            // and the count reported is 0.
            if (m_p->IsSelect()) {
                FbStatus &st = m_p->st;
                OpenCursor()->close(st.W());
                return qint64(0);
            }
            ExecuteOnce();
            if (m_p->oneRowInsert)
                return qint64(1);
            FbStatus &st = m_p->st;
            const qint64 n = qint64(m_p->stmt->getAffectedRecords(st.W()));
            st.Check();
            return n;
        });
    }
    std::unique_ptr<TSqlResult> DoOpen() override
    {
        return Reprepared([this]() -> std::unique_ptr<TSqlResult> {
            if (m_p->IsSelect())
                return std::make_unique<TFbResult>(*this, m_p->columns, OpenCursor());
            // EXECUTE PROCEDURE and INSERT ... RETURNING: at most one row.
            ExecuteOnce();
            QVariantList row;
            // Decoded at once, because the row lies in the shared output buffer. Without output
            // columns the list stays empty, and the result then reports no row.
            if (!m_p->outCols.empty())
                Decode(row);
            return std::make_unique<TFbResult>(*this, m_p->columns, row);
        });
    }
    void DoFree() override
    {
        // Already freed, or never successfully prepared.
        if (!m_p)
            return;
        // Goes back to the cache under its SQL text for the next statement with the same text.
        // After a lost connection the handle is useless, so the entry is destroyed instead.
        if (!ChangesSchema() && !m_tx.Conn().IsLost())
            m_tx.Conn().Cache().Put(Sql(), std::move(m_p));
        m_p.reset();
    }

private:
    void Prepare()
    {
        m_p.reset();
        // Built apart and moved into m_p at the end: if a step throws, the unique_ptr frees what
        // was made so far and m_p stays null, not half filled.
        auto p = std::make_unique<TFbPrepared>();
        FbStatus &st = p->st;
        // Fetching the metadata along with the prepare spares a further exchange with the server
        // for the type and the two layouts.
        p->stmt = m_tx.Att()->prepare(st.W(), m_tx.Handle(), 0, Parsed().Text.constData(), kDialect,
                                      IStatement::PREPARE_PREFETCH_METADATA);
        st.Check();
        // Counted only after the engine accepted the statement.
        m_tx.Conn().Cache().NotePrepared();
        p->type = p->stmt->getType(st.W());
        p->in = p->stmt->getInputMetadata(st.W());
        p->out = p->stmt->getOutputMetadata(st.W());
        st.Check();
        p->inCols = Describe(p->in);
        p->outCols = Describe(p->out);
        const unsigned inLength = p->in->getMessageLength(st.W());
        st.Check();
        p->ownLayout = new TFbInputLayout(p->in, p->inCols, inLength);
        p->ownBuf.assign(inLength, 0);
        p->outBuf.resize(p->out->getMessageLength(st.W()));
        for (unsigned i = 0; i < p->outCols.size(); ++i) {
            TSqlColumn c = DeclaredColumn(p->outCols[i]);
            c.Name = QString::fromUtf8(p->out->getAlias(st.W(), i));
            c.Nullable = p->out->isNullable(st.W(), i);
            p->columns << c;
        }
        st.Check();
        // Binding looks up Placeholders by the engine's parameter number, so with 3 markers and 2
        // placeholders it would read past the end of the list.
        if (p->inCols.size() != size_t(Parsed().Placeholders.size()))
            throw ESqlError(QStringLiteral("Statement has %1 parameter markers, %2 named").arg(p->inCols.size()).arg(Parsed().Placeholders.size()));
        // Needs the type and the output columns set above.
        p->oneRowInsert = OneRowInsert(*p);
        m_p = std::move(p);
    }
    // Asking the engine for the count of each execution costs about a tenth
    // of a row's insert. A plain "insert into <name> (...) values (...)"
    // without RETURNING stores its one row or fails, and the engine counts
    // one for it even where a view's trigger stores it elsewhere; any other
    // form is counted by the engine.
    bool OneRowInsert(const TFbPrepared &P) const
    {
        // Compiled once. It accepts "insert into T (A, B) values (" and refuses "insert into T
        // select ..." or a quoted table name; refusing merely costs the question to the engine.
        static const QRegularExpression plain(
            QStringLiteral("^\\s*insert\\s+into\\s+[A-Za-z][A-Za-z0-9_$]*\\s*(\\([^()]*\\))?\\s*values\\s*\\("),
            QRegularExpression::CaseInsensitiveOption);
        return P.type == isc_info_sql_stmt_insert && P.outCols.empty() &&
               plain.match(QString::fromUtf8(Parsed().Text)).hasMatch();
    }

    // A statement kept from before a schema change made elsewhere may be
    // refused; it is prepared again once. A failed statement leaves a
    // Firebird transaction usable, so running it again is safe.
    template <typename F>
    auto Reprepared(F &&run) -> decltype(run())
    {
        try {
            return run();
        } catch (const ESqlError &e) {
            // The telling code may stand behind a more general one, so the whole list is searched
            // and not ErrorCode() alone.
            const bool stale = e.AllCodes().contains(isc_obsolete_metadata) || e.AllCodes().contains(isc_bad_req_handle)
                               || e.AllCodes().contains(isc_bad_stmt_handle);
            // A bare throw passes on the original object with its class, such as
            // ESqlConnectionLost.
            if (!m_fromCache || !stale)
                throw;
        }
        // The second run lies outside the try block, so its failure goes to the caller. The
        // cleared flag also keeps later executions from trying again.
        m_fromCache = false;
        Prepare();
        return run();
    }

    // Binds the values and opens the query's cursor.
    IResultSet *OpenCursor()
    {
        // Must come first: it chooses inMeta and fills the buffer that Message() returns.
        BuildInput();
        FbStatus &st = m_p->st;
        st.Reset();
        // Passing the statement's own output layout makes rows arrive at the offsets that outCols
        // holds. The cursor belongs to the caller.
        IResultSet *rs = m_p->stmt->openCursor(st.W(), m_tx.Handle(), m_p->inMeta, m_p->Message(), m_p->out, 0);
        st.Check();
        return rs;
    }
    // Binds the values and runs a statement that is not a query; its one
    // output row, if any, is left in the output buffer.
    void ExecuteOnce()
    {
        BuildInput();
        FbStatus &st = m_p->st;
        st.Reset();
        // A statement without output columns gets null for both layout and buffer.
        const bool output = !m_p->outCols.empty();
        m_p->stmt->execute(st.W(), m_tx.Handle(), m_p->inMeta, m_p->Message(), output ? m_p->out : nullptr,
                           output ? m_p->outBuf.data() : nullptr);
        st.Check();
    }
    void BuildInput();
    bool BindOwnTypes();
    void BindConverted();
    QByteArray ReadBlob(ISC_QUAD id);
    ISC_QUAD WriteBlob(const QByteArray &data);

    TFbTransaction &m_tx;
    std::unique_ptr<TFbPrepared> m_p;
    bool m_fromCache = false;

    friend class TFbResult;
};

// Rounds up to a multiple of 64, and at least to 64: 0 gives 64, 64 stays, 65 gives 128. Texts of
// similar length thus ask for the same parameter length, and the converted layout can be kept.
unsigned RoundUp(unsigned n)
{
    return qMax(64u, (n + 63u) & ~63u);
}

// Counts the bytes that do not continue a character, those whose top bits are not 10. The two
// bytes C3 A9 count as one character.
qsizetype Utf8Chars(const QByteArray &Utf8)
{
    qsizetype n = 0;
    for (const char c : Utf8)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// Keys and amounts arrive as 64-bit numbers: read in place. An exact
// decimal gives its unscaled digits (its scale goes with the parameter).
qint64 IntegerOf(const QVariant &Value)
{
    const int t = Value.typeId();
    if (t == QMetaType::LongLong)
        return *static_cast<const qint64 *>(Value.constData());
    if (t == QMetaType::Int)
        return *static_cast<const int *>(Value.constData());
    // The scale is dropped here, so the parameter must already have been given the decimal's own
    // scale.
    if (Value.metaType() == QMetaType::fromType<TSqlDecimal>())
        return Value.value<TSqlDecimal>().Unscaled();
    return Value.toLongLong();
}

// Digits, perhaps after a minus, and nothing else, at most 18 of them: the
// number the engine would read from the text. Any other text is left to
// the engine's own conversion.
bool PlainInteger(const QString &Text, qint64 &Value)
{
    // "-42" gives -42. "+5", " 5", "1.0", an empty text and a lone minus return false and leave
    // Value unchanged.
    const QChar *c = Text.constData();
    qsizetype n = Text.size();
    const bool negative = n > 0 && *c == u'-';
    if (negative)
        ++c, --n;
    // The largest number of 18 digits is below the limit of a 64-bit integer, so the sum cannot
    // overflow.
    if (n == 0 || n > 18)
        return false;
    qint64 x = 0;
    for (qsizetype k = 0; k < n; ++k) {
        if (c[k] < u'0' || c[k] > u'9')
            return false;
        x = x * 10 + (c[k].unicode() - u'0');
    }
    Value = negative ? -x : x;
    return true;
}

// Leaves out the offsets on purpose: they depend on the neighbouring parameters and not on the
// type.
bool SameType(const ColumnInfo &a, const ColumnInfo &b)
{
    return a.type == b.type && a.subType == b.subType && a.length == b.length && a.scale == b.scale &&
           a.charset == b.charset;
}

// A value that fits the parameter's own type is sent in that type, so that
// the engine copies it instead of converting it. Only values the column takes
// as they stand qualify (integers in range, UTF-8 text within the length in
// characters, the date of a date-time for a DATE); any other goes as before
// and the engine converts or refuses it.
void TakeOwnType(ColumnInfo &Want, const ColumnInfo &Own, const QVariant &Value, const QByteArray &Text)
{
    // Called for values that are not null, once the type they would be sent in is known. Assigning
    // Own to Want is the sole change it makes.
    if (Own.scale == 0 && Want.type == SQL_INT64 && Want.scale == 0) {
        const qint64 x = IntegerOf(Value);
        // Casting down and back shows whether the value fits: 5 passes for a SMALLINT, while 70000
        // turns into 4464, differs, and stays a 64-bit number for the engine to refuse.
        if ((Own.type == SQL_LONG && x == qint64(qint32(x))) || (Own.type == SQL_SHORT && x == qint64(qint16(x))))
            Want = Own;
    } else if ((Own.type == SQL_VARYING || Own.type == SQL_TEXT) && Own.charset == kCharsetUtf8 &&
               Want.type == SQL_VARYING && Want.charset == kCharsetUtf8 && unsigned(Text.size()) <= Own.length &&
               Utf8Chars(Text) <= qsizetype(Own.length / 4)) {
        // Both limits count. A VARCHAR(10) has 40 bytes: ten two-byte letters fit, but eleven
        // ASCII letters exceed the ten characters though they take only 11 bytes.
        Want = Own;
    } else if (Own.type == SQL_TYPE_DATE && Want.type == SQL_TIMESTAMP) {
        // The time of day is lost here, as a DATE has no place for it.
        Want = Own;
    }
}

void TFbStatement::BuildInput()
{
    // The second way writes its message from the beginning, so what the first left half done in
    // ownBuf does no harm.
    if (!BindOwnTypes())
        BindConverted();
}

// Most rows bring every value in its parameter's own type (keys, amounts,
// dates, plain ASCII text within the column): those are written straight
// into the statement's own message. False at the first other value; the
// general binding then writes the whole message again.
bool TFbStatement::BindOwnTypes()
{
    TFbPrepared &P = *m_p;
    static const int decimalType = QMetaType::fromType<TSqlDecimal>().id();
    const QVariantList &values = Values();
    // Translates a marker's number into an index into Values(), so two markers can share one
    // value.
    const auto &places = Parsed().Placeholders;
    unsigned char *buf = P.ownBuf.data();
    const size_t n = P.inCols.size();
    // Still holds the numbers of the previous row.
    P.blobParams.clear();
    for (size_t i = 0; i < n; ++i) {
        const QVariant &v = values[places[qsizetype(i)]];
        const ColumnInfo &c = P.inCols[i];
        short *nullFlag = reinterpret_cast<short *>(buf + c.nullOffset);
        unsigned char *p = buf + c.offset;
        // The slot keeps its old bytes for a null; the flag alone tells the engine to ignore them.
        if (VariantIsNull(v)) {
            *nullFlag = -1;
            continue;
        }
        *nullFlag = 0;
        const int t = v.typeId();
        switch (c.type) {
        case SQL_INT64:
        case SQL_LONG:
        case SQL_SHORT: {
            // A value is taken only at the column's own scale. A decimal 12.50, unscaled 1250 at
            // scale 2, fits a column of scale -2 as it is, while an integer 5 would have to become
            // 500 and is left to the engine.
            qint64 x = 0;
            if (t == QMetaType::LongLong && c.scale == 0)
                x = *static_cast<const qint64 *>(v.constData());
            else if (t == QMetaType::Int && c.scale == 0)
                x = *static_cast<const int *>(v.constData());
            else if (t == decimalType && c.scale == -static_cast<const TSqlDecimal *>(v.constData())->Scale())
                x = static_cast<const TSqlDecimal *>(v.constData())->Unscaled();
            else if (t != QMetaType::QString || c.scale != 0 || !PlainInteger(*static_cast<const QString *>(v.constData()), x))
                return false;
            if (c.type == SQL_INT64) {
                std::memcpy(p, &x, 8);
            } else if (c.type == SQL_LONG) {
                // The cast down and back finds numbers out of range; they go the general way,
                // where the engine judges them.
                if (x != qint64(qint32(x)))
                    return false;
                const qint32 y = qint32(x);
                std::memcpy(p, &y, sizeof y);
            } else {
                if (x != qint64(qint16(x)))
                    return false;
                const qint16 y = qint16(x);
                std::memcpy(p, &y, sizeof y);
            }
            break;
        }
        case SQL_VARYING:
        case SQL_TEXT: {
            // Plain ASCII is the same bytes in UTF-8 and in a column of no
            // or of the ASCII character set (a flight number's), so it goes
            // as it would after the engine's own conversion.
            const bool utf8 = c.charset == kCharsetUtf8;
            if (t != QMetaType::QString || (!utf8 && c.charset != kCharsetNone && c.charset != kCharsetAscii))
                return false;
            const QString &text = *static_cast<const QString *>(v.constData());
            const qsizetype len = text.size();
            // Within the column's length in characters, as one byte each.
            if (len > qsizetype(utf8 ? c.length / 4 : c.length))
                return false;
            const char16_t *from = reinterpret_cast<const char16_t *>(text.constData());
            // A VARYING value starts with its 16-bit length, so the characters begin two bytes in.
            char *to = reinterpret_cast<char *>(c.type == SQL_VARYING ? p + 2 : p);
            for (qsizetype k = 0; k < len; ++k) {
                // Checked while copying, to pass over the text once. The part already written does
                // not matter, since the whole message is then bound again.
                if (from[k] >= 0x80)
                    return false;
                to[k] = char(from[k]);
            }
            if (c.type == SQL_VARYING) {
                const unsigned short l = static_cast<unsigned short>(len);
                std::memcpy(p, &l, 2);
            } else {
                // CHAR has no length field and is filled with blanks in bytes: "AB" in a CHAR(5)
                // of UTF8 is 2 letters and 18 blanks, 20 bytes in all.
                std::memset(to + len, ' ', c.length - unsigned(len));
            }
            break;
        }
        case SQL_TIMESTAMP: {
            if (t != QMetaType::QDateTime)
                return false;
            const QDateTime &dt = *static_cast<const QDateTime *>(v.constData());
            ISC_TIMESTAMP x;
            // Date and time go as the value's own clock shows them, without conversion to another
            // zone.
            x.timestamp_date = FbDate(dt.date());
            x.timestamp_time = FbTime(dt.time());
            std::memcpy(p, &x, sizeof x);
            break;
        }
        case SQL_TYPE_DATE: {
            ISC_DATE x;
            if (t == QMetaType::QDate)
                x = FbDate(*static_cast<const QDate *>(v.constData()));
            else if (t == QMetaType::QDateTime)
                x = FbDate(static_cast<const QDateTime *>(v.constData())->date());
            else
                return false;
            std::memcpy(p, &x, sizeof x);
            break;
        }
        case SQL_TYPE_TIME: {
            if (t != QMetaType::QTime)
                return false;
            const ISC_TIME x = FbTime(*static_cast<const QTime *>(v.constData()));
            std::memcpy(p, &x, sizeof x);
            break;
        }
        case SQL_BOOLEAN:
            if (t != QMetaType::Bool)
                return false;
            *p = *static_cast<const bool *>(v.constData()) ? 1 : 0;
            break;
        case SQL_DOUBLE: {
            if (t != QMetaType::Double)
                return false;
            std::memcpy(p, v.constData(), 8);
            break;
        }
        case SQL_BLOB:
            // Written once every other value has fitted: a blob made for a
            // row that then goes the general way would be made twice.
            if (t != QMetaType::QString && t != QMetaType::QByteArray)
                return false;
            // Null blobs were passed over above, so each number kept here has a value.
            P.blobParams.push_back(i);
            break;
        default:
            return false;
        }
    }
    for (size_t i : P.blobParams) {
        const QVariant &v = values[places[qsizetype(i)]];
        const ISC_QUAD id = WriteBlob(v.typeId() == QMetaType::QByteArray ? *static_cast<const QByteArray *>(v.constData())
                                                                         : static_cast<const QString *>(v.constData())->toUtf8());
        // The message carries just the blob's id; the content has already gone to the engine.
        std::memcpy(buf + P.inCols[i].offset, &id, sizeof id);
    }
    // Set only when every value has been written, so that Message() picks ownBuf.
    P.inMeta = P.ownLayout;
    return true;
}

// Values of other types: each is sent in the type it has (the engine
// converts it), or in the parameter's own type where that holds it.
void TFbStatement::BindConverted()
{
    TFbPrepared &P = *m_p;
    const int n = int(P.inCols.size());
    std::vector<ColumnInfo> &want = P.want;
    std::vector<QByteArray> &bytes = P.bytes;
    // Starting from the statement's own types means that a null keeps its parameter's type and
    // does not by itself force another layout.
    want.assign(P.inCols.begin(), P.inCols.end());
    bytes.resize(n);
    P.nulls.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        const QVariant &v = Values()[Parsed().Placeholders[i]];
        ColumnInfo &w = want[i];
        const ColumnInfo &orig = P.inCols[i];
        // The scratch list survives from row to row, so an old text must not be taken for this
        // row's value.
        if (!bytes[i].isNull())
            bytes[i] = QByteArray();
        const bool isNull = v.isNull();
        P.nulls[size_t(i)] = isNull;
        if (isNull)
            continue;
        const int t = v.metaType().id();
        // Keeps the encoded bytes and, unless the parameter is a blob, asks for a VARYING wide
        // enough for them. A blob returns early because its content travels apart and has no such
        // limit on length.
        auto asText = [&](const QByteArray &data, unsigned charset) {
            bytes[i] = data;
            if (orig.type == SQL_BLOB)
                return;
            if (data.size() > 32765)
                throw ESqlError(QStringLiteral("Value of parameter %1 is too long").arg(Parsed().Names[Parsed().Placeholders[i]]));
            w.type = SQL_VARYING;
            w.subType = 0;
            w.scale = 0;
            w.charset = charset;
            const bool textColumn = orig.type == SQL_VARYING || orig.type == SQL_TEXT;
            // At least the column's own length, so rows with shorter texts share a layout. For a
            // column of 40 bytes, 5 bytes of text ask for 64 and 70 bytes ask for 128.
            w.length = qMin(32765u, qMax(textColumn ? orig.length : 0u, RoundUp(unsigned(data.size()))));
        };
        // Every value's type is compared with it: its number is found once.
        static const int decimalType = QMetaType::fromType<TSqlDecimal>().id();
        if (t == decimalType) {
            // The decimal's own scale is sent, and the engine rescales it to the column's.
            w.type = SQL_INT64, w.length = 8, w.scale = -v.value<TSqlDecimal>().Scale(), w.subType = 0;
        } else {
            switch (t) {
            case QMetaType::Bool:
                w.type = SQL_BOOLEAN, w.length = 1, w.scale = 0, w.subType = 0;
                break;
            case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
            case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
                w.type = SQL_INT64, w.length = 8, w.scale = 0, w.subType = 0;
                break;
            case QMetaType::Double: case QMetaType::Float:
                w.type = SQL_DOUBLE, w.length = 8, w.scale = 0, w.subType = 0;
                break;
            case QMetaType::QDate:
                w.type = SQL_TYPE_DATE, w.length = 4, w.scale = 0, w.subType = 0;
                break;
            case QMetaType::QTime:
                w.type = SQL_TYPE_TIME, w.length = 4, w.scale = 0, w.subType = 0;
                break;
            case QMetaType::QDateTime:
                w.type = SQL_TIMESTAMP, w.length = 8, w.scale = 0, w.subType = 0;
                break;
            case QMetaType::QByteArray:
                // Marked as octets so that the engine applies no character set conversion to the
                // bytes.
                asText(v.toByteArray(), kCharsetOctets);
                break;
            case QMetaType::QString:
                asText(static_cast<const QString *>(v.constData())->toUtf8(), kCharsetUtf8);
                break;
            default:
                asText(v.toString().toUtf8(), kCharsetUtf8);
                break;
            }
        }
    }
    // The loop does not stop at the first difference, because the remaining values may still take
    // their parameter's own type.
    bool own = true;
    for (int i = 0; i < n; ++i) {
        if (!P.nulls[size_t(i)] && !SameType(want[i], P.inCols[i]))
            TakeOwnType(want[i], P.inCols[i], Values()[Parsed().Placeholders[i]], bytes[i]);
        own = own && SameType(want[i], P.inCols[i]);
    }
    FbStatus &st = P.st;
    st.Reset();
    if (own) {
        // Every value in the statement's own types: its own message.
        P.inMeta = P.ownLayout;
    } else {
        // Compares lengths along with types. Both ends are given for each list, so lists of
        // different size simply differ.
        const bool sameShape = P.converted && std::equal(want.begin(), want.end(), P.convertedWant.begin(),
                                                         P.convertedWant.end(), SameType);
        if (!sameShape) {
            IMetadataBuilder *b = P.in->getBuilder(st.W());
            st.Check();
            for (int i = 0; i < n; ++i) {
                b->setType(st.W(), i, want[i].type);
                b->setSubType(st.W(), i, want[i].subType);
                b->setLength(st.W(), i, want[i].length);
                b->setScale(st.W(), i, want[i].scale);
                b->setCharSet(st.W(), i, want[i].charset);
            }
            IMessageMetadata *meta = b->getMetadata(st.W());
            // Released before Check, which may throw.
            b->release();
            st.Check();
            // The old layout goes only after the new one was built, so a failure above leaves the
            // earlier one in place.
            if (P.converted)
                P.converted->release();
            P.converted = meta;
            P.convertedWant = want;
            // Read back from the library, because the new types give the parameters other offsets
            // than the statement's own layout has.
            P.convertedBound = Describe(meta);
            P.convertedBuf.assign(meta->getMessageLength(st.W()), 0);
            st.Check();
        }
        P.inMeta = P.converted;
    }
    unsigned char *buf = P.Message();
    // The offsets must be those of the buffer being filled. `want` cannot serve, as its offsets
    // are copies from the statement's own layout.
    const std::vector<ColumnInfo> &bound = own ? P.inCols : P.convertedBound;
    for (int i = 0; i < n; ++i) {
        const QVariant &v = Values()[Parsed().Placeholders[i]];
        const ColumnInfo &c = bound[i];
        short *nullFlag = reinterpret_cast<short *>(buf + c.nullOffset);
        unsigned char *p = buf + c.offset;
        if (P.nulls[size_t(i)]) {
            *nullFlag = -1;
            continue;
        }
        *nullFlag = 0;
        // Goes by the type the parameter is sent in, which may differ from the type of the value.
        switch (c.type) {
        case SQL_BOOLEAN:
            *p = v.toBool() ? 1 : 0;
            break;
        case SQL_INT64: {
            const qint64 x = IntegerOf(v);
            std::memcpy(p, &x, 8);
            break;
        }
        case SQL_DOUBLE: {
            const double x = v.toDouble();
            std::memcpy(p, &x, 8);
            break;
        }
        case SQL_TYPE_DATE: {
            const QDate d = v.toDate();
            const ISC_DATE x = FbDate(d);
            std::memcpy(p, &x, sizeof x);
            break;
        }
        case SQL_TYPE_TIME: {
            const QTime t = v.toTime();
            const ISC_TIME x = FbTime(t);
            std::memcpy(p, &x, sizeof x);
            break;
        }
        case SQL_TIMESTAMP: {
            const QDateTime dt = v.toDateTime();
            ISC_TIMESTAMP x;
            x.timestamp_date = FbDate(dt.date());
            x.timestamp_time = FbTime(dt.time());
            std::memcpy(p, &x, sizeof x);
            break;
        }
        case SQL_SHORT: {
            // Loses nothing: a parameter has this type here only after TakeOwnType found that the
            // number fits. The same holds for SQL_LONG.
            const qint16 x = qint16(IntegerOf(v));
            std::memcpy(p, &x, sizeof x);
            break;
        }
        case SQL_LONG: {
            const qint32 x = qint32(IntegerOf(v));
            std::memcpy(p, &x, sizeof x);
            break;
        }
        case SQL_TEXT: {
            // CHAR is blank-padded to its length in bytes, as the engine pads it.
            const QByteArray &b = bytes[i];
            // TakeOwnType accepted the text only if its bytes fit the column, so the rest to fill
            // with blanks is not negative.
            std::memcpy(p, b.constData(), b.size());
            std::memset(p + b.size(), ' ', c.length - unsigned(b.size()));
            break;
        }
        case SQL_VARYING: {
            const QByteArray &b = bytes[i];
            // asText limits the size to 32765 bytes, which fits the 16-bit length.
            const unsigned short len = static_cast<unsigned short>(b.size());
            std::memcpy(p, &len, 2);
            std::memcpy(p + 2, b.constData(), b.size());
            break;
        }
        case SQL_BLOB: {
            QByteArray data = bytes[i];
            if (data.isNull())
                data = v.metaType().id() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
            const ISC_QUAD id = WriteBlob(data);
            std::memcpy(p, &id, sizeof id);
            break;
        }
        default:
            throw ESqlError(QStringLiteral("Unsupported parameter type %1").arg(c.type));
        }
    }
}

// Stores the bytes as a new blob in the current transaction and returns its id for the message.
// Empty data makes an empty blob.
ISC_QUAD TFbStatement::WriteBlob(const QByteArray &data)
{
    FbStatus st;
    ISC_QUAD id;
    IBlob *blob = m_tx.Att()->createBlob(st.W(), m_tx.Handle(), &id, 0, nullptr);
    st.Check();
    // Sent in pieces of at most 32768 bytes: 70000 bytes go as 32768, 32768 and 4464. The loop
    // ends at the first error.
    for (qsizetype pos = 0; pos < data.size() && !st.Failed(); pos += 32768)
        blob->putSegment(st.W(), unsigned(qMin<qsizetype>(32768, data.size() - pos)), data.constData() + pos);
    // cancel discards the unfinished blob. Its own status keeps the error of the failed write for
    // Raise.
    if (st.Failed()) {
        FbStatus st2;
        blob->cancel(st2.W());
        st.Raise();
    }
    blob->close(st.W());
    st.Check();
    return id;
}

// Collects the whole blob in memory, so a large one costs its full size. The id must be one that
// the current transaction can open.
QByteArray TFbStatement::ReadBlob(ISC_QUAD id)
{
    FbStatus st;
    IBlob *blob = m_tx.Att()->openBlob(st.W(), m_tx.Handle(), &id, 0, nullptr);
    st.Check();
    QByteArray data;
    char seg[32768];
    for (;;) {
        unsigned len = 0;
        const int r = blob->getSegment(st.W(), sizeof seg, seg, &len);
        // RESULT_SEGMENT means that the segment was longer than the buffer and continues with the
        // next call, so its bytes count as well. Any other result is the end or an error, told
        // apart below.
        if (r == IStatus::RESULT_OK || r == IStatus::RESULT_SEGMENT)
            data.append(seg, len);
        else
            break;
    }
    if (st.Failed()) {
        FbStatus st2;
        blob->close(st2.W());
        if (st2.Failed())
            blob->release();
        st.Raise();
    }
    blob->close(st.W());
    st.Check();
    return data;
}

// Copies each value out of the output buffer, so the row stays valid after the next fetch. Blob
// columns cause further calls to the engine, which is why the transaction must still be open.
void TFbStatement::Decode(QVariantList &row)
{
    row.clear();
    row.reserve(int(m_p->outCols.size()));
    const unsigned char *buf = m_p->outBuf.data();
    for (const ColumnInfo &c : m_p->outCols) {
        const unsigned char *p = buf + c.offset;
        // A null gives an invalid QVariant, whatever the column's type.
        if (*reinterpret_cast<const short *>(buf + c.nullOffset)) {
            row << QVariant();
            continue;
        }
        // A scale of -2 turns 1250 into the decimal 12.50. Without a scale each integer width
        // arrives in the row as a 64-bit number.
        auto integer = [&](qint64 x) {
            if (c.scale < 0)
                row << QVariant::fromValue(TSqlDecimal(x, -c.scale));
            else
                row << QVariant(x);
        };
        switch (c.type) {
        case SQL_TEXT: {
            if (c.charset == kCharsetOctets) {
                // Taken at full length, because a trailing byte equal to a blank may be part of
                // binary data.
                row << QByteArray(reinterpret_cast<const char *>(p), int(c.length));
            } else {
                // CHAR columns come padded with blanks; the value is without them.
                int len = int(c.length);
                while (len > 0 && p[len - 1] == ' ')
                    --len;
                row << QString::fromUtf8(reinterpret_cast<const char *>(p), len);
            }
            break;
        }
        case SQL_VARYING: {
            unsigned short len;
            // Copied by memcpy, here and below, so that no read depends on how the value is
            // aligned in the byte buffer.
            std::memcpy(&len, p, 2);
            if (c.charset == kCharsetOctets)
                row << QByteArray(reinterpret_cast<const char *>(p + 2), len);
            else
                row << QString::fromUtf8(reinterpret_cast<const char *>(p + 2), len);
            break;
        }
        case SQL_SHORT: {
            qint16 x;
            std::memcpy(&x, p, 2);
            integer(x);
            break;
        }
        case SQL_LONG: {
            qint32 x;
            std::memcpy(&x, p, 4);
            integer(x);
            break;
        }
        case SQL_INT64: {
            qint64 x;
            std::memcpy(&x, p, 8);
            integer(x);
            break;
        }
        case SQL_FLOAT: {
            float x;
            std::memcpy(&x, p, 4);
            // Widening keeps the float's own inexactness: a stored 0.1 reads as about
            // 0.10000000149.
            row << double(x);
            break;
        }
        case SQL_DOUBLE: case SQL_D_FLOAT: {
            double x;
            std::memcpy(&x, p, 8);
            row << x;
            break;
        }
        case SQL_BOOLEAN:
            row << bool(*p != 0);
            break;
        case SQL_TYPE_DATE: {
            ISC_DATE x;
            std::memcpy(&x, p, sizeof x);
            row << DateOf(x);
            break;
        }
        case SQL_TYPE_TIME: {
            ISC_TIME x;
            std::memcpy(&x, p, sizeof x);
            row << TimeOf(x);
            break;
        }
        case SQL_TIMESTAMP: {
            ISC_TIMESTAMP x;
            std::memcpy(&x, p, sizeof x);
            // Rows often repeat a stamp: the zone's answer is remembered.
            row << LocalTimeMemo::Local(DateOf(x.timestamp_date), TimeOf(x.timestamp_time));
            break;
        }
        case SQL_BLOB: {
            ISC_QUAD id;
            std::memcpy(&id, p, sizeof id);
            const QByteArray data = ReadBlob(id);
            // Subtype 1 is text and becomes a string; the other subtypes stay bytes.
            if (c.subType == 1)
                row << QString::fromUtf8(data);
            else
                row << data;
            break;
        }
        case SQL_NULL:
            row << QVariant();
            break;
        default:
            throw ESqlError(QStringLiteral("Unsupported column type %1").arg(c.type));
        }
    }
}

TFbResult::TFbResult(TFbStatement &s, const QList<TSqlColumn> &columns, IResultSet *rs)
    : TSqlResult(s.m_tx.Conn(), columns), m_stmt(s), m_rs(rs)
{
}

// Takes a row decoded beforehand; an empty list stands for a statement that returned none.
TFbResult::TFbResult(TFbStatement &s, const QList<TSqlColumn> &columns, QVariantList singleRow)
    : TSqlResult(s.m_tx.Conn(), columns), m_stmt(s), m_single(true), m_singleRow(std::move(singleRow))
{
}

bool TFbResult::DoNext(QVariantList &row)
{
    if (m_single) {
        // The list is emptied once handed over, so the second call ends the result.
        if (m_singleRow.isEmpty())
            return false;
        row = m_singleRow;
        m_singleRow.clear();
        return true;
    }
    if (m_closed)
        throw ESqlError(QStringLiteral("The query was closed with its transaction before all rows were read"));
    // The status and the row buffer are the statement's, so running that statement again while
    // this cursor is being read would overwrite them.
    FbStatus &st = m_stmt.m_p->st;
    st.Reset();
    const int r = m_rs->fetchNext(st.W(), m_stmt.m_p->outBuf.data());
    st.Check();
    // The end of the rows is a result code and not an error, so Check lets it pass.
    if (r != IStatus::RESULT_OK)
        return false;
    m_stmt.Decode(row);
    return true;
}

std::unique_ptr<TSqlTransaction> TFbConnection::DoStartTransaction(const TSqlTransactionOptions &options)
{
    return std::make_unique<TFbTransaction>(*this, options);
}

std::unique_ptr<TSqlStatement> TFbTransaction::DoPrepare(const QString &sql)
{
    return std::make_unique<TFbStatement>(*this, sql);
}

// Asks in a short read-only transaction of its own, which ends with the local variable.
// rdb$database holds one row, so the query yields one value.
QString TFbConnection::DoServerVersion()
{
    auto t = StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
    return t->SelectValue(QStringLiteral("select rdb$get_context('SYSTEM', 'ENGINE_VERSION') from rdb$database")).toString();
}

} // namespace

std::unique_ptr<TSqlConnection> FirebirdDriver::Open(const TSqlConnectParams &params)
{
    // Attaching comes first: if it raises, no connection object is made, and otherwise the object
    // owns the attachment.
    return std::make_unique<TFbConnection>(params, Attach(params));
}

void FirebirdDriver::CreateDatabase(const TSqlConnectParams &params)
{
    // Only for an embedded database is the file on this machine. For a server, an existing file or
    // a missing folder is left for the engine to report.
    if (IsEmbedded(params)) {
        const QFileInfo fi(params.Database);
        if (fi.exists())
            throw ESqlError(QStringLiteral("Database file %1 already exists").arg(params.Database));
        QDir().mkpath(fi.absolutePath());
    }
    KeepSignalHandlers keep;
    Dpb dpb(params);
    dpb.B()->insertInt(dpb.St().W(), isc_dpb_page_size, 8192);
    dpb.B()->insertInt(dpb.St().W(), isc_dpb_sql_dialect, kDialect);
    // The default for text columns of the new database, matching the connection's own character
    // set.
    dpb.B()->insertString(dpb.St().W(), isc_dpb_set_db_charset, "UTF8");
    dpb.B()->insertInt(dpb.St().W(), isc_dpb_force_write, params.ForcedWrites ? 1 : 0);
    dpb.St().Check();
    FbStatus st;
    IProvider *prov = Master()->getDispatcher();
    IAttachment *att = prov->createDatabase(st.W(), DatabaseString(params).constData(), dpb.Length(), dpb.Buffer());
    prov->release();
    st.Check();
    // Creating also attaches. That attachment is not kept, and the program opens the database
    // through Open.
    att->detach(st.W());
    if (st.Failed())
        att->release();
}

void FirebirdDriver::SetForcedWrites(const TSqlConnectParams &params, bool on)
{
    // Attaching with the parameter is what stores the setting, so nothing remains but to detach.
    IAttachment *att = Attach(params, on ? 1 : 0);
    FbStatus st;
    att->detach(st.W());
    if (st.Failed())
        att->release();
}

void FirebirdDriver::DropDatabase(const TSqlConnectParams &params)
{
    // A database that does not exist counts as dropped and raises nothing.
    if (!DatabaseExists(params))
        return;
    IAttachment *att = Attach(params);
    FbStatus st;
    att->dropDatabase(st.W());
    // A successful drop gives up the attachment itself. After a failure it is still open, so it is
    // detached with a second status and the error of the drop is raised.
    if (st.Failed()) {
        FbStatus st2;
        att->detach(st2.W());
        if (st2.Failed())
            att->release();
        st.Raise();
    }
}

bool FirebirdDriver::DatabaseExists(const TSqlConnectParams &params)
{
    // Asks just whether the path exists, not whether it holds a database.
    if (IsEmbedded(params))
        return QFileInfo::exists(params.Database);
    // On a server the test is a real attach with the given login, so a wrong password raises here
    // and does not count as absence.
    try {
        IAttachment *att = Attach(params);
        FbStatus st;
        att->detach(st.W());
        if (st.Failed())
            att->release();
        return true;
    } catch (const ESqlError &e) {
        if (e.Kind() == TSqlErrorKind::DatabaseUnavailable)
            return false;
        throw;
    }
}

bool FirebirdDriver::ShutdownEngine(int timeoutMs, const std::function<void()> &closeConnections)
{
    struct TDone
    {
        std::mutex lock;
        std::condition_variable signal;
        bool done = false;
    };
    // Shared with the thread, which may still be running after this function has returned; locals
    // held by reference would be gone by then.
    auto state = std::make_shared<TDone>();
    // A negative time counts as 0.
    const unsigned bound = unsigned(std::max(0, timeoutMs));
    // Detached: a shutdown that never returns must not hold up the caller.
    std::thread([state, bound, closeConnections] {
        try {
            // Runs on the new thread, perhaps beyond the return of this function, so whatever the
            // callback refers to must live long enough. Connections are closed before the engine
            // goes down.
            if (closeConnections)
                closeConnections();
        } catch (...) {
            // the engine goes down all the same
        }
        fb_shutdown(bound, fb_shutrsn_app_stopped);
        // Set under the lock, so the change cannot slip in between the waiter's test of the flag
        // and its going to sleep.
        std::lock_guard<std::mutex> l(state->lock);
        state->done = true;
        state->signal.notify_all();
    }).detach();
    std::unique_lock<std::mutex> l(state->lock);
    // The time covers closing the connections and shutting down together. The test of the flag
    // handles a thread that finished before the wait began as well as a wake-up without cause.
    // False means that the shutdown is still under way in the background.
    return state->signal.wait_for(l, std::chrono::milliseconds(bound), [&] { return state->done; });
}
