/*
 * Holds one database connection for an agency and user, and runs queries and nested transactions
 * on it. Reads use a transaction of their own unless a write transaction is running or another
 * module's transaction has been lent, in which case queries join that one. Start, commit and
 * rollback calls are counted, and the real commit or rollback happens when the count returns to
 * zero. A lost connection is first just marked invalid; a later EnsureConnected or Connected
 * closes and reopens it. Reopening destroys the statements and transactions held here, so
 * references handed out earlier end with it.
 */
#include "database/connection/TDMBaseDatabaseConnection.h"

#include "database/connection/OnceCallTable.h"
#include "platform/transport/TTransportOnceCall.h"

#include "database/session/DatabaseLog.h"
#include "foundation/text/Misc.h"
#include "foundation/sql/SqlLogSink.h"
#include "platform/TClock.h"
#include "platform/sql/ESqlError.h"
#include "platform/sql/SqlTypes.h"
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlResult.h"
#include "platform/sql/TSqlStatement.h"
#include "platform/sql/TSqlTransaction.h"

#include <QElapsedTimer>

#include <typeinfo>

namespace
{
// GCC and Clang put the length before a plain class name, as in "25TDMBaseDatabaseConnection";
// dropping the leading digits leaves the name.
QString ClassNameOf(const TDMBaseDatabaseConnection &M)
{
    // The run-time class as logs name it; typeid names are mangled.
    const char *n = typeid(M).name();
    QString s = QString::fromLatin1(n);
    while (!s.isEmpty() && s.at(0).isDigit())
        s.remove(0, 1);
    return s;
}
}

TDMBaseDatabaseConnection::TDMBaseDatabaseConnection(TClock *Clock)
    : m_clock(Clock ? *Clock : TClock::System())
{
    m_params << QStringLiteral("SQLDialect=1");
    // Whichever program opens connection modules logs the layer's statements to the debug log.
    SqlLogSink::Install();
}

TDMBaseDatabaseConnection::~TDMBaseDatabaseConnection()
{
    // An unfinished transaction is logged rather than raised, since throwing from a destructor
    // would end the program.
    if (m_nestedTransactionCount > 0)
        DatabaseLog::Add(9, QStringLiteral("TDMBaseDatabaseConnection.DataModuleDestroy: Nested Transaction Count = %1")
                                .arg(m_nestedTransactionCount));
    DropConnection();
}

// Runs Work and, when it reports a lost connection, marks the connection invalid before passing
// the exception on. It does not retry or close anything, because callers up the stack may still
// hold statements of that connection.
template <class F>
auto TDMBaseDatabaseConnection::Guarded(F Work) -> decltype(Work())
{
    try {
        return Work();
    } catch (const ESqlConnectionLost &) {
        FDConnectionLosted();
        throw;
    }
}

// Puts the first 6 characters of the session ID before the message, so "{0A1B2C3D-..." shows as
// "{0A1B2-XXXX}": enough to group the lines without logging the whole ID.
void TDMBaseDatabaseConnection::LogWithSession(const QString &Msg, int Priority)
{
    if (m_sessionID.isEmpty())
        DatabaseLog::Add(Priority, Msg);
    else
        DatabaseLog::Add(Priority, m_sessionID.left(6) + QStringLiteral("-XXXX}\t") + Msg);
}

// Replaces the line of the same name, ignoring case, or appends one, so repeated connects do not
// pile up duplicates.
void TDMBaseDatabaseConnection::SetConnectionParam(const QString &Name, const QString &Value)
{
    const QString line = Name.toUpper() + QLatin1Char('=') + Value;
    for (QString &p : m_params) {
        if (p.section(QLatin1Char('='), 0, 0).compare(Name, Qt::CaseInsensitive) == 0) {
            p = line;
            return;
        }
    }
    m_params.append(line);
}

QString TDMBaseDatabaseConnection::GetConnectionParam(const QString &Name) const
{
    for (const QString &p : m_params) {
        // Splits at the first "=", so a value may itself contain that sign. A line without one
        // gives an empty text, the same as a missing name.
        const int eq = p.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? p : p.left(eq);
        if (name.compare(Name, Qt::CaseInsensitive) == 0)
            return eq < 0 ? QString() : p.mid(eq + 1).left(1024);
    }
    return QString();
}

// Releases from the inside out: statements, then the transactions they ran in, then the connection
// that carries both. The lent transaction belongs to its caller and is just forgotten.
void TDMBaseDatabaseConnection::DropConnection()
{
    m_testQuery.reset();
    m_readOnlyQuery.reset();
    m_readTransaction.reset();
    m_writeTransaction.reset();
    m_lentTransaction = nullptr;
    m_connection.reset();
    m_transactionActive = false;
}

// More than a query: a connection that was open but has been lost is reopened here, which can
// raise. One that was not opened, or was closed, is left closed and gives false.
bool TDMBaseDatabaseConnection::Connected()
{
    if (m_connection && (m_connectionInvalid || m_connection->IsLost())) {
        m_connectionInvalid = true;
        DoDisconnect();
        EnsureConnected();
    }
    return m_connection != nullptr;
}

// Gives 0 while closed, which is also the Firebird type, so 0 alone does not prove an open
// connection.
int TDMBaseDatabaseConnection::DBType()
{
    return m_connection ? m_databaseInfo.DBType : 0;
}

QString TDMBaseDatabaseConnection::DatabasePath()
{
    // The parameter lines survive a disconnect, so the connection itself decides whether there is
    // a path to report.
    return m_connection ? GetConnectionParam(QStringLiteral("Database")) : QString();
}

void TDMBaseDatabaseConnection::EnsureConnected()
{
    if (m_connection && !m_connectionInvalid && !m_connection->IsLost())
        return;
    // Set before the attempt and cleared after it, so a failed DoConnect leaves the connection
    // marked invalid and the next call tries again.
    m_connectionInvalid = true;
    DoConnect();
    m_connectionInvalid = false;
}

// Closes what is open, rewrites the parameter lines from m_databaseInfo and opens anew. The
// address wins over the host name, and a server of either kind forces TCPIP whatever protocol is
// stored.
void TDMBaseDatabaseConnection::DoConnect()
{
    DoDisconnect();
    const QString database = GetDatabaseName();
    SetConnectionParam(QStringLiteral("DATABASE"), database);
    SetConnectionParam(QStringLiteral("USER_NAME"), m_databaseInfo.Username);
    SetConnectionParam(QStringLiteral("PASSWORD"), m_databaseInfo.Password);
    const QString server = !m_databaseInfo.HostIP.isEmpty() ? m_databaseInfo.HostIP : m_databaseInfo.HostName;
    SetConnectionParam(QStringLiteral("SERVER"), server);
    if (!server.isEmpty())
        SetConnectionParam(QStringLiteral("PROTOCOL"), QStringLiteral("TCPIP"));
    else if (!m_databaseInfo.Protocol.isEmpty())
        SetConnectionParam(QStringLiteral("PROTOCOL"), m_databaseInfo.Protocol);
    // The values are joined by tabs in the order of %1 to %6. The password is left out on purpose
    // to this line's use: it goes to the log and into the error text below.
    const QString line =
        ClassNameOf(*this)
        + Misc::FormatTabArgs(QStringLiteral(".DoConnect: Protocol=%1, HostIP=%2, HostName=%3, Server=%4, "
                                             "Database=%5, Username=%6"),
                              QStringList{m_databaseInfo.Protocol, m_databaseInfo.HostIP, m_databaseInfo.HostName,
                                          server, database, m_databaseInfo.Username}
                                  .join(QLatin1Char('\t')));
    LogWithSession(line, 0);
    try {
        m_connection = TSqlConnection::Open(MakeConnectParams());
    } catch (Exception &e) {
        // The exception is caught by reference, so the bare throw passes on the same object with
        // its type kept and its message extended.
        e.SetMessage(e.Message() + QStringLiteral("\r\n") + line);
        throw;
    }
}

// Errors while closing are logged and swallowed, so trouble in tearing down a broken connection
// does not keep DoConnect from opening a new one.
void TDMBaseDatabaseConnection::DoDisconnect()
{
    try {
        DropConnection();
    } catch (const std::exception &e) {
        DatabaseLog::Add(9, QStringLiteral("DoDisconnect: ") + QString::fromUtf8(e.what()));
    }
}

// Agency and user are stored first, and a connection that is already open is reused for them.
// Transactions started from here on carry the new values to the database through
// SetAgencyConnectionValues.
void TDMBaseDatabaseConnection::Connect(int AgencyNo, const QString &AppUserName)
{
    m_agencyNo = AgencyNo;
    m_appUserName = AppUserName;
    if (!Connected())
        EnsureConnected();
    ConnectionLent();
}

void TDMBaseDatabaseConnection::Disconnect()
{
    DoDisconnect();
}

// Just marks the loss. The objects stay alive until the next reconnect, because this runs inside
// calls that are still using them.
void TDMBaseDatabaseConnection::FDConnectionLosted()
{
    m_connectionInvalid = true;
    LogWithSession(QStringLiteral("Connection Lost"), 1);
}

// Starts the read transaction on first use and restarts the same object after a commit or
// rollback. Needs an open connection, so callers go through EnsureConnected or check m_connection
// first.
TSqlTransaction &TDMBaseDatabaseConnection::ReadTransaction()
{
    if (!m_readTransaction)
        m_readTransaction = m_connection->StartTransaction(ReadTransactionOptions());
    else if (!m_readTransaction->IsActive())
        m_readTransaction->Start();
    return *m_readTransaction;
}

// A lent transaction takes the place of the module's own; otherwise that one is started or
// restarted as needed.
TSqlTransaction &TDMBaseDatabaseConnection::WriteTransaction()
{
    if (m_lentTransaction)
        return *m_lentTransaction;
    if (!m_writeTransaction)
        m_writeTransaction = m_connection->StartTransaction(TSqlTransactionOptions::ReadWrite());
    else if (!m_writeTransaction->IsActive())
        m_writeTransaction->Start();
    return *m_writeTransaction;
}

TSqlTransaction *TDMBaseDatabaseConnection::ReadOnlyTransaction()
{
    return m_connection ? &ReadTransaction() : nullptr;
}

// Null unless a transaction was started through this class, so asking for it does not open one by
// accident. ReadOnlyTransaction, in contrast, starts its transaction when a connection is open.
TSqlTransaction *TDMBaseDatabaseConnection::ReadWriteTransaction()
{
    return GetTransactionActive() && m_connection ? &WriteTransaction() : nullptr;
}

// Queries join the running write transaction, lent or own, so that they see its uncommitted
// changes; otherwise they use the read transaction.
TSqlTransaction &TDMBaseDatabaseConnection::QueryTransaction()
{
    if (m_lentTransaction)
        return *m_lentTransaction;
    if (m_writeTransaction && m_writeTransaction->IsActive())
        return *m_writeTransaction;
    return ReadTransaction();
}

// Runs a one-row probe and reconnects after a failure. MaxRetries counts the attempts after the
// first: with 2, the third failure is raised.
void TDMBaseDatabaseConnection::TestConnection(int MaxRetries)
{
    int counter = 0;
    for (;;) {
        try {
            EnsureConnected();
            Guarded([&] {
                m_testQuery.reset();
                m_testQuery = QueryTransaction().Prepare(QStringLiteral("select 1 from ") + GenericTableName());
                TSqlResult &r = m_testQuery->Open();
                r.Next();
                m_testQuery.reset();
            });
            m_connectionInvalid = false;
            return;
        } catch (const std::exception &e) {
            // The probe statement must go before its transaction is rolled back and the connection
            // dropped.
            m_testQuery.reset();
            ResetReadTransaction();
            LogWithSession(QStringLiteral("TDatabaseDataModule.TestConnection Error: ") + QString::fromUtf8(e.what()), 2);
            ++counter;
            // A refused user name or password would be refused again, so it is raised at once
            // without using up the retries.
            const bool badLogin = dynamic_cast<const EVeskoDatabaseConnectInvalidUserNamePasswordException *>(&e);
            if (counter > MaxRetries || badLogin)
                throw;
            Disconnect();
            LogWithSession(QStringLiteral("TDatabaseDataModule.TestConnection Reconnecting"), 0);
        }
    }
}

bool TDMBaseDatabaseConnection::GetTransactionActive()
{
    return m_transactionActive;
}

void TDMBaseDatabaseConnection::DoStartTransaction()
{
    const TSqlIsolation isolation = m_nextIsolation;
    // The chosen isolation holds for one start. It is reset before the work, so a failed start
    // uses it up too and the next one is read committed again.
    m_nextIsolation = TSqlIsolation::ReadCommitted;
    Guarded([&] {
        // Isolation is set on an existing transaction while it is idle, and WriteTransaction below
        // then restarts it. A new one gets it through its options.
        if (m_writeTransaction && !m_writeTransaction->IsActive())
            m_writeTransaction->SetIsolation(isolation);
        else if (!m_writeTransaction) {
            TSqlTransactionOptions options = TSqlTransactionOptions::ReadWrite();
            options.Isolation = isolation;
            m_writeTransaction = m_connection->StartTransaction(options);
        }
        WriteTransaction();
    });
    m_transactionActive = true;
}

// Ends the lent transaction if there is one, otherwise the module's own. The state is cleared
// before the commit, so after a failure the module already counts as having no transaction.
void TDMBaseDatabaseConnection::DoCommit()
{
    TSqlTransaction *t = m_lentTransaction ? m_lentTransaction : m_writeTransaction.get();
    m_lentTransaction = nullptr;
    m_transactionActive = false;
    try {
        Guarded([&] {
            if (t && t->IsActive())
                t->Commit();
        });
    } catch (...) {
        // A failed commit must not leave a transaction for the next start to join.
        try {
            if (t && t->IsActive())
                t->Rollback();
        } catch (...) {
        }
        throw;
    }
}

void TDMBaseDatabaseConnection::DoRollback()
{
    TSqlTransaction *t = m_lentTransaction ? m_lentTransaction : m_writeTransaction.get();
    m_lentTransaction = nullptr;
    m_transactionActive = false;
    Guarded([&] {
        if (t && t->IsActive())
            t->Rollback();
    });
}

// With AllowNested, a start inside a running transaction just raises the count. Without it, any
// transaction already running is refused.
void TDMBaseDatabaseConnection::StartDBTransaction(bool AllowNested)
{
    try {
        if (!AllowNested) {
            if (m_nestedTransactionCount != 0)
                throw EVeskoDatabaseException(QStringLiteral("Nested Transaction Already Started"));
            if (GetTransactionActive())
                throw EVeskoDatabaseException(QStringLiteral("DB transaction already started"));
        }
        if (!AllowNested || !GetTransactionActive()) {
            // Connected reopens a lost connection, and EnsureConnected also opens one that is
            // closed.
            Connected();
            EnsureConnected();
            DoStartTransaction();
            try {
                // Must run inside the new transaction and before the caller's statements. If it
                // fails, the transaction is rolled back and the count stays as it was.
                SetAgencyConnectionValues();
            } catch (...) {
                DoRollback();
                throw;
            }
        }
    } catch (const std::exception &e) {
        LogWithSession(ClassNameOf(*this) + QStringLiteral(".StartDBTransaction Error: ") + QString::fromUtf8(e.what()),
                       2);
        throw;
    }
    // Raised last, so a start that threw needs no matching commit or rollback.
    ++m_nestedTransactionCount;
}

// Works inside a transaction started elsewhere on this module's connection. The matching commit or
// rollback ends Running itself, so the caller must keep the object alive until then and not expect
// it to be active afterwards.
void TDMBaseDatabaseConnection::StartDBTransactionOn(TSqlTransaction &Running, const QString &ContextKey)
{
    if (m_nestedTransactionCount != 0 || GetTransactionActive())
        throw EVeskoDatabaseException(QStringLiteral("DB transaction already started"));
    // The connection is compared by address: a transaction of another connection would put the
    // work outside this module's.
    if (!Running.IsActive() || !m_connection || &Running.Connection() != m_connection.get())
        throw EVeskoDatabaseException(QStringLiteral("DB transaction not started"));
    m_lentTransaction = &Running;
    m_transactionActive = true;
    try {
        // Set in passing only if for the agency and login this module works for now.
        std::optional<TContextItems> items;
        if (!ContextKey.isEmpty())
            items = AgencyContextItems();
        // The procedure call is saved when ContextKey equals the key of this module's own agency
        // and login. An empty or different key sets the values again.
        if (!items || items->Key != ContextKey)
            SetAgencyConnectionValues();
    } catch (...) {
        DoRollback();
        throw;
    }
    ++m_nestedTransactionCount;
}

// Inner commits just lower the count; the one that brings it to 0 writes the once-only key, clears
// the agency values and commits, in that order, so that both statements belong to the transaction.
void TDMBaseDatabaseConnection::CommitDBTransaction()
{
    if (!GetTransactionActive())
        throw EVeskoDatabaseException(QStringLiteral("DB transaction not started"));
    // An inner rollback dooms the whole nest. After start, start, rollback, the outer commit comes
    // here with a count of 1, rolls everything back and returns without raising.
    if (m_rollbackInProgress) {
        RollbackDBTransaction();
        return;
    }
    if (m_nestedTransactionCount == 0)
        throw EVeskoDatabaseException(
            QStringLiteral("TDMBaseDatabaseConnection.CommitDBTransaction: NestedTransactionCount=0"));
    --m_nestedTransactionCount;
    if (m_nestedTransactionCount == 0) {
        // A once-only call's key goes with the first commit of its work.
        TTransportOnceCall *once = TTransportOnceCall::Current();
        // A call whose key is already recorded, or that is marked as unrecorded, is committed
        // without writing a key.
        if (once && (once->Recorded() || once->Unrecorded()))
            once = nullptr;
        try {
            if (once) {
                // The same choice as in DoCommit: the key has to go into the very transaction that
                // will be committed.
                TSqlTransaction *t = m_lentTransaction ? m_lentTransaction : m_writeTransaction.get();
                if (t && t->IsActive())
                    Guarded([&] { OnceCallTable::Record(*t, *once, m_agencyNo, m_appUserName, m_clock.Now()); });
                else
                    once = nullptr;
            }
            ClearAgencyConnectionValues();
        } catch (...) {
            // The commit must not be left half done: roll back instead.
            DoRollback();
            throw;
        }
        DoCommit();
        // Marked after the commit succeeded; a failed commit takes the key row with it, so the
        // call must not count as recorded.
        if (once)
            once->SetRecorded();
    }
}

// An inner rollback undoes nothing yet: it sets the flag that turns the outer commit into a
// rollback. The real rollback comes when the count reaches 0, and the flag is cleared for the next
// transaction.
void TDMBaseDatabaseConnection::RollbackDBTransaction()
{
    if (!GetTransactionActive())
        throw EVeskoDatabaseException(QStringLiteral("DB transaction not started"));
    if (m_nestedTransactionCount == 0)
        throw EVeskoDatabaseException(
            QStringLiteral("TDMBaseDatabaseConnection.RollbackDBTransaction: NestedTransactionCount=0"));
    --m_nestedTransactionCount;
    m_rollbackInProgress = true;
    if (m_nestedTransactionCount == 0) {
        m_rollbackInProgress = false;
        DoRollback();
    }
}

namespace
{
// Firebird gets "execute procedure NAME :A, :B", without a trailing blank when there are no
// arguments; the other engine gets "call NAME(:A, :B)".
QString ProcedureCall(const TSqlConnection &C, const QString &Name, const QString &Args)
{
    if (C.Engine() == TSqlEngine::Firebird)
        return QStringLiteral("execute procedure %1%2").arg(Name, Args.isEmpty() ? QString() : QLatin1Char(' ') + Args);
    return QStringLiteral("call %1(%2)").arg(Name, Args);
}
}

void TDMBaseDatabaseConnection::SetAgencyConnectionValues()
{
    // Falls back to the database user when no application user was given by Connect; a blank login
    // is refused before the database is asked.
    QString login = !m_appUserName.isEmpty() ? m_appUserName : m_databaseInfo.Username;
    if (login.isEmpty())
        throw EVeskoDatabaseException(QStringLiteral("SetAgencyConnectionValues LOGINNAME cannot be blank."));
    Guarded([&] {
        WriteTransaction().Execute(
            ProcedureCall(*m_connection, QStringLiteral("SETAGENCYCONNECTIONVALUES"), QStringLiteral(":AGENCYNO, :LOGINNAME")),
            {{QStringLiteral("AGENCYNO"), qint64(m_agencyNo)}, {QStringLiteral("LOGINNAME"), login}});
    });
}

void TDMBaseDatabaseConnection::ClearAgencyConnectionValues()
{
    Guarded([&] {
        WriteTransaction().Execute(
            ProcedureCall(*m_connection, QStringLiteral("CLEARAGENCYCONNECTIONVALUES"), QString()));
    });
}

TSqlTransactionOptions TDMBaseDatabaseConnection::ReadTransactionOptions() const
{
    return TSqlTransactionOptions::ReadOnlyCommitted();
}

// Keeps one prepared statement at a time: preparing the next destroys the previous one, so its
// results must have been read by then.
TSqlStatement &TDMBaseDatabaseConnection::PrepareQuery(const QString &SQL)
{
    // The old statement goes first, because the transaction it read in is ended next.
    m_readOnlyQuery.reset();
    // The previous read is over: end its transaction so none stays open
    // between requests.
    if (m_readTransaction && m_readTransaction->IsActive() && !m_connectionInvalid) {
        try {
            m_readTransaction->Commit();
        } catch (...) {
            ResetReadTransaction();
        }
    }
    EnsureConnected();
    TSqlTransaction &t = QueryTransaction();
    try {
        m_readOnlyQuery = Guarded([&] { return t.Prepare(SQL); });
    } catch (const std::exception &e) {
        // A failure inside a write transaction is left for whoever started it to roll back; just
        // the module's own read transaction is reset here.
        if (&t == m_readTransaction.get())
            ResetReadTransaction();
        LogWithSession(QStringLiteral("TDatabaseDataModule.RunQuery ") + QString::fromUtf8(e.what()) + QLatin1Char(' ')
                           + SQL,
                       2);
        throw;
    }
    return *m_readOnlyQuery;
}

// Reads in the read transaction even while a write transaction runs, so it does not see that
// transaction's uncommitted changes. It leaves the prepared query in place.
QVariant TDMBaseDatabaseConnection::SelectFirstValue(const QString &SQL, const QVariantMap &Params)
{
    EnsureConnected();
    try {
        return Guarded([&] { return ReadTransaction().SelectValue(SQL, Params); });
    } catch (...) {
        ResetReadTransaction();
        throw;
    }
}

void TDMBaseDatabaseConnection::ResetReadTransaction()
{
    // PostgreSQL refuses every further statement of a transaction after a
    // failed one; reads start afresh instead.
    try {
        if (m_readTransaction && m_readTransaction->IsActive())
            m_readTransaction->Rollback();
    } catch (...) {
    }
}

QString TDMBaseDatabaseConnection::ParamText(const QVariant &V) const
{
    return V.isNull() ? QStringLiteral("=NULL") : QLatin1Char('=') + V.toString();
}

// Binds, logs and opens the statement left by PrepareQuery. The returned result belongs to that
// statement and ends with the next PrepareQuery or a disconnect.
TSqlResult &TDMBaseDatabaseConnection::RunPreparedQuery(bool ByAgencyNo, bool DebugLog, const TQueryParams *Params)
{
    if (!m_readOnlyQuery)
        throw EVeskoDatabaseException(QStringLiteral("TDatabaseDataModule.RunQuery Query not prepared"));
    TSqlStatement &q = *m_readOnlyQuery;
    try {
        if (DebugLog)
            LogWithSession(QStringLiteral("RunQuery [SQL] ") + q.Sql(), 0);
        // Bound before Params, so a non-null AgencyNo given there replaces the module's own.
        if (ByAgencyNo)
            q.SetParam(QStringLiteral("AgencyNo"), qint64(m_agencyNo));
        QStringList described;
        if (Params) {
            for (const auto &p : *Params) {
                // Names the statement does not use are skipped, so one parameter list can serve
                // several queries.
                if (!q.HasParam(p.first))
                    continue;
                if (!p.second.isNull())
                    q.SetParam(p.first, p.second);
                if (DebugLog)
                    described << QStringLiteral("[Param] ") + p.first + ParamText(p.second);
            }
        } else if (DebugLog) {
            for (const QString &name : q.ParamNames())
                described << QStringLiteral("[Param] ") + name;
        }
        if (!described.isEmpty())
            LogWithSession(QStringLiteral("RunQuery ") + described.join(QStringLiteral(", ")), 0);
        QElapsedTimer timer;
        timer.start();
        // The timer covers the opening of the query alone; 250 ms is logged as 0.25.
        TSqlResult &r = Guarded([&]() -> TSqlResult & { return q.Open(); });
        // Rows are read forward after this, so the end is not known yet.
        if (DebugLog)
            LogWithSession(Misc::FormatTabArgs(QStringLiteral("[Execution Time] %1"),
                                               QString::number(timer.elapsed() / 1000.0)),
                           0);
        return r;
    } catch (const std::exception &e) {
        // Resets the read transaction if the statement ran in it; a failed statement in a write
        // transaction is left to that transaction's owner.
        if (m_readTransaction && &q.Transaction() == m_readTransaction.get())
            ResetReadTransaction();
        LogWithSession(QStringLiteral("TDatabaseDataModule.RunQuery ") + QString::fromUtf8(e.what()) + QLatin1Char(' ')
                           + q.Sql(),
                       2);
        throw;
    }
}

TSqlResult &TDMBaseDatabaseConnection::RunQuery(const QString &SQL, bool ByAgencyNo, bool DebugLog,
                                                const TQueryParams *Params)
{
    PrepareQuery(SQL);
    return RunPreparedQuery(ByAgencyNo, DebugLog, Params);
}

// Writes one ChangeLog row, in a transaction of its own or as part of the running one, in which
// case the row is lost if that one rolls back.
void TDMBaseDatabaseConnection::LogMsg(const QString &TableName, const QString &LogAction, qint64 RecNo,
                                       const QString &Description, const QString &FieldName, const QString &OldValue,
                                       const QString &NewValue, const QString &UserID)
{
    const QString savedUser = m_appUserName;
    // Puts the user name back on every way out, exceptions included.
    struct Restore
    {
        QString &target;
        QString value;
        ~Restore() { target = value; }
    } restore{m_appUserName, savedUser};
    // Must come before the start, since a new transaction passes m_appUserName to the database.
    // Inside a running transaction those values stay as they were, and just the LoginName column
    // shows the other user.
    if (!UserID.isEmpty() && UserID.compare(m_appUserName, Qt::CaseInsensitive) != 0)
        m_appUserName = UserID.toUpper();

    StartDBTransaction(true);
    try {
        const QVariantMap values{
            {QStringLiteral("TableName"), TableName},
            {QStringLiteral("Time_Stamp"), m_clock.Now()},
            {QStringLiteral("LogAction"), LogAction},
            {QStringLiteral("RecNo"), RecNo == -1 ? QVariant(QMetaType::fromType<qint64>()) : QVariant(RecNo)},
            {QStringLiteral("Description"), Description},
            {QStringLiteral("FieldName"), FieldName},
            {QStringLiteral("OldValue"), OldValue},
            {QStringLiteral("NewValue"), NewValue},
            {QStringLiteral("AGENCY_LINKNO"), qint64(m_agencyNo)},
            // Who did it: the card audit lists the views by login.
            {QStringLiteral("LoginName"), m_appUserName.left(40)},
        };
        Guarded([&] {
            WriteTransaction().Execute(
                QStringLiteral("Insert Into ChangeLog (TABLENAME, TIME_STAMP,  LOGACTION, RECNO,  DESCRIPTION, FIELDNAME, "
                               "OLDVALUE, NEWVALUE, AGENCY_LINKNO, LOGINNAME) Values (:TableName, :Time_Stamp, :LogAction, "
                               ":RecNo, :Description, :FieldName, :OldValue, :NewValue, :AGENCY_LINKNO, :LoginName)"),
                values);
        });
        CommitDBTransaction();
    } catch (...) {
        RollbackDBTransaction();
        throw;
    }
}

void TDMBaseDatabaseConnection::AddModifyDBUser(const QString &, const QString &)
{
}

void TDMBaseDatabaseConnection::DeleteDBUser(const QString &)
{
}

void TDMBaseDatabaseConnection::GrantOrRevoke(bool, const QString &, bool)
{
}

// Builds the text of a database function call for use inside a larger statement: alias P, no
// column name and type 2 give "ProfilePassengerComm(P.ProfileNo, 2)".
QString TDMBaseDatabaseConnection::GetPPSQL(const QString &TableAlias, const QString &ProfileNoColName, int CommType)
{
    const QString column = ProfileNoColName.isEmpty() ? QStringLiteral("ProfileNo") : ProfileNoColName;
    return QStringLiteral("ProfilePassengerComm(") + TableAlias + QLatin1Char('.') + column + QStringLiteral(", ")
           + QString::number(CommType) + QLatin1Char(')');
}
