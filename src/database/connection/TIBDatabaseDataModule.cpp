/*
 * Supplies the Firebird side of a pooled database connection: login, agency context, server facts,
 * database users and small data corrections. Connection parameters pass through MakeConnectParams
 * into DoConnect, which also forgets what was known about the previous attachment. The agency and
 * login last set on the attachment are remembered, and both a new loan and
 * SetAgencyConnectionValues go through SetAttachmentContext, which skips the statement when
 * nothing changed. Single-value questions to the server run on the read transaction, while grants
 * and corrections run in the nested write transaction.
 */
#include "database/connection/TIBDatabaseDataModule.h"

#include "database/login/DatabaseAdministrator.h"
#include "database/session/DatabaseLog.h"
#include "database/connection/DatabasePaths.h"
#include "database/ciphers/RijndaelCipher.h"
#include "platform/TClock.h"
#include "platform/sql/ESqlError.h"
#include "platform/sql/SqlTypes.h"
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlResult.h"
#include "platform/sql/TSqlStatement.h"
#include "platform/sql/TSqlTransaction.h"

#include <QRegularExpression>

namespace
{
// DoConnect checks this code beside the exception type, so a refused login is recognised by either
// sign.
const qint64 IscLoginFailed = 335544472;
}

TIBDatabaseDataModule::TIBDatabaseDataModule(TClock *Clock)
    : TDMBaseDatabaseConnection(Clock)
{
    // MakeConnectParams logs in with this role and GrantOrRevoke hands out the same one by name;
    // changing it in one place only would leave users logging in with a role they were not
    // granted.
    SetConnectionParam(QStringLiteral("RoleName"), QStringLiteral("VESKO_USER"));
    SetConnectionParam(QStringLiteral("DriverID"), QStringLiteral("IB"));
    m_databaseInfo.DBType = 0;
}

TIBDatabaseDataModule::~TIBDatabaseDataModule() = default;

void TIBDatabaseDataModule::SetItemInfo(TDatabaseInfo &DBInfo, const QString &AliasName, const QString &DatabasePath,
                                        const QString &DBUsername, const QString &DBPassword,
                                        const QString &AdminUsername, const QString &AdminPassword)
{
    DatabasePaths::SetIBItemInfo(DBInfo, AliasName, DatabasePath, DBUsername, DBPassword, AdminUsername,
                                 AdminPassword);
}

bool TIBDatabaseDataModule::GetTCP_ServerName(QString &ATemp, QString &ServerName, QString &FileName)
{
    return DatabasePaths::GetTCP_ServerName(ATemp, ServerName, FileName);
}

void TIBDatabaseDataModule::SetDBInfo(const QString &AliasName, const QString &DatabasePath,
                                      const QString &DBUsername, const QString &DBPassword,
                                      const QString &AdminUsername, const QString &AdminPassword)
{
    SetItemInfo(m_databaseInfo, AliasName, DatabasePath, DBUsername, DBPassword, AdminUsername, AdminPassword);
}

QString TIBDatabaseDataModule::GetDatabaseName()
{
    // Joined without a separator, so Path must already end in one: "/data/" and "main.fdb" give
    // "/data/main.fdb".
    return m_databaseInfo.Path + m_databaseInfo.Filename;
}

TSqlConnectParams TIBDatabaseDataModule::MakeConnectParams()
{
    TSqlConnectParams p;
    p.Engine = TSqlEngine::Firebird;
    p.Database = GetConnectionParam(QStringLiteral("DATABASE"));
    // Host and port are set for TCPIP only. The port comes from the database info, not from the
    // parameter lines, and a text that is no number becomes 0.
    if (GetConnectionParam(QStringLiteral("PROTOCOL")).compare(QStringLiteral("TCPIP"), Qt::CaseInsensitive) == 0) {
        p.Host = GetConnectionParam(QStringLiteral("SERVER"));
        p.Port = m_databaseInfo.DBPort.toInt();
    }
    p.User = GetConnectionParam(QStringLiteral("USER_NAME"));
    p.Password = GetConnectionParam(QStringLiteral("PASSWORD"));
    p.Role = GetConnectionParam(QStringLiteral("RoleName"));
    return p;
}

void TIBDatabaseDataModule::DoConnect()
{
    // A new attachment starts without context variables.
    m_contextKnown = false;
    // Asked again for each attachment, since the database may have been upgraded or exchanged in
    // between.
    m_contextForm = TContextForm::Unknown;
    // The loop runs at most twice. Only a first failure with an empty HostName, and not a refused
    // login, leads to the second try, and HostName then stays "localhost" for later connects.
    bool firstAttempt = true;
    for (;;) {
        try {
            TDMBaseDatabaseConnection::DoConnect();
            return;
        } catch (const ESqlError &e) {
            // Settled before the fallback, because another route to the server would not cure a
            // wrong password; it also gets an exception type of its own, so that callers can tell
            // it from an unreachable server.
            const bool badLogin = dynamic_cast<const ESqlLoginFailed *>(&e) || e.Matches(IscLoginFailed);
            if (!badLogin && m_databaseInfo.HostName.isEmpty() && firstAttempt) {
                firstAttempt = false;
                LogWithSession(QStringLiteral("Local IB Connection Failed, Trying Localhost"), 1);
                m_databaseInfo.HostName = QStringLiteral("localhost");
                continue;
            }
            const QString text = e.Message() + QStringLiteral(", IBError=") + QString::number(e.ErrorCode());
            LogWithSession(text, 9);
            if (badLogin)
                throw EVeskoDatabaseConnectInvalidUserNamePasswordException(
                    QStringLiteral("Your user name and password are not defined.  Ask your database adminstrator to "
                                   "set up an InterBase login."));
            throw EVeskoDatabaseConnectException(text);
        } catch (const std::exception &e) {
            LogWithSession(QString::fromUtf8(e.what()), 9);
            throw;
        }
    }
}

TSqlTransaction &TIBDatabaseDataModule::QueryTransaction()
{
    // The shared query and SelectFirstValue read here even while a write transaction is active, so
    // they do not see its uncommitted changes. A caller that needs them has to read on the write
    // transaction.
    return ReadTransaction();
}

bool TIBDatabaseDataModule::GetTransactionActive()
{
    // WriteTransaction is asked for only when the flag is set and a connection exists; the
    // transaction itself then has the last word, as the flag alone may outlive it.
    TSqlTransaction *t = m_transactionActive && DBConnection() ? &WriteTransaction() : nullptr;
    return t && t->IsActive();
}

void TIBDatabaseDataModule::StartDBTransaction(bool AllowNested)
{
    // The tenth failure is passed on. Nine pauses of 250 ms come before it, so a caller can be
    // held for 2.25 seconds plus the time of the attempts.
    for (int attempt = 1;; ++attempt) {
        try {
            TDMBaseDatabaseConnection::StartDBTransaction(AllowNested);
            return;
        } catch (const ESqlError &) {
            // A busy or restarting server may take a moment; nesting
            // refusals are not retried, they would only come again.
            if (attempt >= 10)
                throw;
            Clock().Sleep(250);
        }
    }
}

// The application user goes first and the database login stands in for it. The result can still be
// empty, which SetAgencyConnectionValues refuses and ConnectionLent passes over.
QString TIBDatabaseDataModule::ContextLoginName() const
{
    return !m_appUserName.isEmpty() ? m_appUserName : m_databaseInfo.Username;
}

// Decides from the catalogue: TMP_AGENCYCONNECTION as a view means Attachment, as a table or
// absent means Transaction. The answer is kept until the next DoConnect; if the query fails, the
// form stays Unknown and is asked for again.
bool TIBDatabaseDataModule::ContextOfAttachment(TSqlTransaction &T)
{
    // A database not yet upgraded keeps the values in a temporary table,
    // which has to be written in every transaction.
    if (m_contextForm == TContextForm::Unknown)
        m_contextForm = T.SelectValue(QStringLiteral("select count(*) from rdb$relations where rdb$relation_name = "
                                                     "'TMP_AGENCYCONNECTION' and rdb$view_blr is not null"))
                                    .toLongLong()
                                > 0
                            ? TContextForm::Attachment
                            : TContextForm::Transaction;
    return m_contextForm == TContextForm::Attachment;
}

// Runs the procedure only when agency or login differ from the remembered ones. With agency 5 and
// login ANN set, a second call for the same pair returns at once, while agency 6 runs it again.
void TIBDatabaseDataModule::SetAttachmentContext(TSqlTransaction &T, const QString &LoginName)
{
    const bool attachment = ContextOfAttachment(T);
    if (attachment && m_contextKnown && m_contextAgencyNo == m_agencyNo && m_contextLoginName == LoginName)
        return;
    // Unknown until the procedure has run: a failure halfway must not look set.
    m_contextKnown = false;
    T.Execute(QStringLiteral("execute procedure SetAgencyConnectionValues(:AgencyNo, :LoginName)"),
              {{QStringLiteral("AgencyNo"), qint64(m_agencyNo)}, {QStringLiteral("LoginName"), LoginName}});
    m_contextAgencyNo = m_agencyNo;
    m_contextLoginName = LoginName;
    // Stays false in the Transaction form, so the next call runs the procedure again instead of
    // relying on values that ended with their transaction.
    m_contextKnown = attachment;
}

void TIBDatabaseDataModule::SetAgencyConnectionValues()
{
    const QString login = ContextLoginName();
    // Refused before the write transaction is touched, so the remembered context stays as it was.
    if (login.isEmpty())
        throw EVeskoDatabaseException(QStringLiteral("SetAgencyConnectionValues LOGINNAME cannot be blank."));
    SetAttachmentContext(WriteTransaction(), login);
}

void TIBDatabaseDataModule::ClearAgencyConnectionValues()
{
    // Nothing to do: the values stay with the attachment for its next
    // transaction, which works for the same agency unless set again.
}

void TIBDatabaseDataModule::ConnectionLent()
{
    // The new holder's values at once, so that transactions it begins
    // outside StartDBTransaction never carry the previous holder's; a
    // blank login is refused when a transaction starts.
    const QString login = ContextLoginName();
    if (login.isEmpty() || GetTransactionActive() || !DBConnection())
        return;
    TSqlTransaction &t = ReadTransaction();
    // In the Transaction form nothing is set here, as values written in the read transaction would
    // not reach the later write transactions.
    if (ContextOfAttachment(t))
        SetAttachmentContext(t, login);
}

QString TIBDatabaseDataModule::GetSyncGuid()
{
    try {
        // gen_id with step 0 reads the generator without advancing it: at 7, the row numbered 7 is
        // fetched. A missing row and a failed query both end as an empty text.
        return SelectFirstValue(
                   QStringLiteral("SELECT DBGUID FROM SYNCDBGUID WHERE SYNCDBGUIDNO=gen_id(SYNCDBGUIDNO_PTR, 0)"))
            .toString();
    } catch (const std::exception &) {
        return QString();
    }
}

int TIBDatabaseDataModule::GetSyncGuidNo()
{
    try {
        return SelectFirstValue(QStringLiteral("select gen_id(SYNCDBGUIDNO_PTR, 0) from rdb$database")).toInt();
    } catch (const std::exception &) {
        // A caller cannot tell this 0 from a generator that stands at 0.
        return 0;
    }
}

QString TIBDatabaseDataModule::DBServerVersionStr()
{
    EnsureConnected();
    return DBConnection()->ServerVersion().section(QLatin1Char('\n'), 0, 0);
}

int TIBDatabaseDataModule::DBClientVersion()
{
    // "3.0.7" gives 3; the empty text of a failed query gives 0.
    return DBClientVersionStr().section(QLatin1Char('.'), 0, 0).toInt();
}

QString TIBDatabaseDataModule::DBClientVersionStr()
{
    try {
        return SelectFirstValue(QStringLiteral("select rdb$get_context('SYSTEM', 'ENGINE_VERSION') from rdb$database"))
            .toString()
            .left(100);
    } catch (const std::exception &) {
        return QString();
    }
}

int TIBDatabaseDataModule::DBODSVersion()
{
    return SelectFirstValue(QStringLiteral("select mon$ods_major from mon$database")).toInt();
}

// Drops all that stands before the first digit, so "LI-V4.0.1" gives 4. The number is remembered
// once it is not 0; with an on-disk structure below 10 it stays 0 and each call asks the server
// again.
int TIBDatabaseDataModule::DBServerVersion()
{
    if (m_dbServerVersionNo != 0)
        return m_dbServerVersionNo;
    // Firebird numbers its releases from 1 again, so the InterBase client
    // and database version floors do not apply.
    static const QRegularExpression leading(QStringLiteral("^[^0-9]*"));
    QString s = DBServerVersionStr();
    s.remove(leading);
    if (DBODSVersion() >= 10)
        m_dbServerVersionNo = s.section(QLatin1Char('.'), 0, 0).toInt();
    return m_dbServerVersionNo;
}

QString TIBDatabaseDataModule::DBUsersLoggedIn()
{
    EnsureConnected();
    QString users;
    // Attachments without a remote address are left out. There is one line per attachment, so a
    // user connected twice is listed twice, and the last line ends in a line break too.
    for (const QVariantList &row : ReadTransaction().SelectRows(
             QStringLiteral("select mon$user from mon$attachments where mon$remote_address is not null")))
        users += row.value(0).toString().trimmed() + QStringLiteral("\r\n");
    return users;
}

void TIBDatabaseDataModule::CheckUDFVersion(QString &UDFVer)
{
    // The schema brings its routines as PSQL; an external function library
    // is only checked where a database still declares one.
    try {
        UDFVer = SelectFirstValue(QStringLiteral("select F_FreeUDFVer() UDFVer from rdb$database")).toString();
    } catch (const ESqlError &) {
        // The caller's UDFVer keeps the value it came with.
        return;
    }
    // Compared as text, character by character: "1.01" is refused and "1.10" passes. An empty
    // text, as from a null result, sorts lower and is refused as well.
    if (UDFVer < QStringLiteral("1.02"))
        throw EVeskoDatabaseConnectException(
            QStringLiteral("You must upgrade your FREEUDFLIB.DLL file on your Interbase Server to version 1.02 before "
                           "connecting to this database.  "));
}

// Tells ManageDBUser which way to go: true when SEC$USERS holds at least one active user. A query
// that fails counts as no.
bool TIBDatabaseDataModule::EUAEnabled()
{
    try {
        return SelectFirstValue(QStringLiteral("SELECT COUNT(*) FROM SEC$USERS WHERE SEC$ACTIVE")).toInt() > 0;
    } catch (const std::exception &) {
        return false;
    }
}

int TIBDatabaseDataModule::DBWriteMode()
{
    return SelectFirstValue(QStringLiteral("select mon$forced_writes from mon$database")).toInt() == 1 ? 1 : 0;
}

int TIBDatabaseDataModule::DBSweepInterval()
{
    return SelectFirstValue(QStringLiteral("select mon$sweep_interval from mon$database")).toInt();
}

std::array<std::uint8_t, 16> TIBDatabaseDataModule::GetEncryptionCipherKey(const QString &AgencyGUID)
{
    RijndaelCipher::TKeyBlock key{};
    RijndaelCipher::KeyFromGUID(AgencyGUID, key);
    return key;
}

QString TIBDatabaseDataModule::GetGeneratorSQL(const QString &GeneratorName, int Count)
{
    // The name becomes part of the SQL text, where a parameter cannot stand, so it is checked
    // first. The result is an expression for use inside a statement: a Count of 5 advances the
    // generator by 5 and yields the new value.
    SqlNames::CheckIdentifier(GeneratorName, "generator");
    return QStringLiteral("gen_id(%1, %2)").arg(GeneratorName).arg(Count);
}

void TIBDatabaseDataModule::CancelQuery()
{
    // Without a connection there is nothing to stop, and the call does nothing.
    if (TSqlConnection *c = DBConnection())
        c->Cancel();
}

QString TIBDatabaseDataModule::QuotedUserName(const QString &Username)
{
    // One letter and up to 30 further characters, 31 in all. An empty name or one that begins with
    // a digit raises; ann comes back as "ANN", quotes included.
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,30}$"));
    if (!valid.match(Username).hasMatch())
        throw EVeskoDatabaseException(QStringLiteral("Invalid database user name \"%1\"").arg(Username));
    // Upper-cased and quoted: the same user as the unquoted name, and no way
    // for the text to leave the identifier.
    return QLatin1Char('"') + Username.toUpper() + QLatin1Char('"');
}

// Action 0 creates the user, 1 drops it, and any other value sets a new password. The password
// stands in the text as a literal, so its quotes are doubled: o'k becomes o''k. Dropping ignores
// it, which lets DeleteDBUser pass an empty one.
QString TIBDatabaseDataModule::UserStatement(int Action, const QString &Username, const QString &Password)
{
    const QString user = QuotedUserName(Username);
    QString pw = Password;
    pw.replace(QLatin1Char('\''), QStringLiteral("''"));
    if (Action != 1 && (Password.isEmpty() || Password.contains(QChar(0))))
        throw EVeskoDatabaseException(QStringLiteral("Invalid database password"));
    switch (Action) {
    case 0: return QStringLiteral("CREATE USER %1 PASSWORD '%2' ACTIVE").arg(user, pw);
    case 1: return QStringLiteral("DROP USER %1").arg(user);
    default: return QStringLiteral("ALTER USER %1 SET PASSWORD '%2'").arg(user, pw);
    }
}

void TIBDatabaseDataModule::ManageDBUser(int Action, const QString &Username, const QString &Password)
{
    // Built before anything is opened, so a bad name or password raises with no transaction or
    // connection to clean up.
    const QString sql = UserStatement(Action, Username, Password);
    if (EUAEnabled()) {
        StartDBTransaction(true);
        try {
            WriteTransaction().ExecuteDirect(sql);
        } catch (...) {
            // Closes this nesting level without a rollback, which would turn the commit of a
            // surrounding transaction into a rollback. AddModifyDBUser counts on going on after a
            // failed create.
            CommitDBTransaction();
            throw;
        }
        CommitDBTransaction();
        return;
    }
    // Otherwise as the administrator, on a connection of its own.
    TSqlConnectParams p = MakeConnectParams();
    p.User = DatabaseAdministrator::LoginName();
    p.Password = m_databaseInfo.Password;
    p.Role.clear();
    // This connection commits by itself, so a later rollback of the module's own transaction does
    // not undo the change to the user.
    auto admin = TSqlConnection::Open(p);
    auto t = admin->StartTransaction();
    // A password change first tries to create the user, in case it does not exist on this side.
    // The commit belongs inside the try, as the server may report the failure only then. Either
    // way a fresh transaction is started for the ALTER USER below.
    if (Action == 2) {
        try {
            t->ExecuteDirect(UserStatement(0, Username, Password));
            t->Commit();
            t->Start();
        } catch (const ESqlError &) {
            t->Rollback();
            t->Start();
        }
    }
    t->ExecuteDirect(sql);
    t->Commit();
}

void TIBDatabaseDataModule::AddModifyDBUser(const QString &Username, const QString &Password)
{
    try {
        ManageDBUser(0, Username, Password);
    } catch (const ESqlError &) {
        // A create that fails is taken to mean that the user exists, so only the password is set;
        // the grant below is for users created by the first call.
        ManageDBUser(2, Username, Password);
        return;
    }
    GrantOrRevoke(true, Username, false);
}

void TIBDatabaseDataModule::DeleteDBUser(const QString &Username)
{
    try {
        // The role is revoked before the user is dropped, and a failed revoke skips the drop.
        // Standard exceptions end in the handler below, so the caller does not learn whether the
        // user is gone.
        GrantOrRevoke(false, Username, false);
        ManageDBUser(1, Username, QString());
    } catch (const std::exception &) {
    }
}

void TIBDatabaseDataModule::GrantOrRevoke(bool IsGrant, const QString &LName, bool)
{
    // Checked outside the try block, so this message reaches the caller instead of the general one
    // below.
    if (DatabaseAdministrator::Is(LName))
        throw EVeskoDatabaseException(QStringLiteral("Cannot Grant/Revoke access To System Administrator."));
    if (LName.isEmpty())
        return;
    try {
        const QString user = QuotedUserName(LName);
        StartDBTransaction(true);
        try {
            WriteTransaction().ExecuteDirect(IsGrant ? QStringLiteral("Grant VESKO_USER To ") + user
                                                     : QStringLiteral("Revoke VESKO_USER From ") + user);
        } catch (...) {
            // Inside a surrounding transaction this makes its final commit a rollback, so a failed
            // grant or revoke also undoes the caller's other work.
            RollbackDBTransaction();
            throw;
        }
        CommitDBTransaction();
    } catch (const std::exception &) {
        // Replaces the cause, be it an invalid name or a server error, with one message; the
        // original text is not carried along.
        throw EVeskoDatabaseException(QStringLiteral("Unable to %1 access to user %2")
                                          .arg(IsGrant ? QStringLiteral("grant") : QStringLiteral("revoke"), LName));
    }
}

void TIBDatabaseDataModule::PerformMinorUpdates()
{
    StartDBTransaction(false);
    try {
        // The condition on CCTYPE_LINKNO makes a repeat harmless: a row with CCNO 25 and type 2
        // becomes 3 once, and the next run changes no row and logs nothing. Rows with a null type
        // do not match.
        if (WriteTransaction().Execute(QStringLiteral(
                "update CCNO_LOOKUP set CCTYPE_LINKNO=3 where CCNO between 22 and 27 and CCTYPE_LINKNO<>3"))
            > 0)
            LogWithSession(QStringLiteral("TIBDatabaseDataModule.PerformMinorUpdates: Mastercard CC number range revised"),
                           0);
        if (WriteTransaction().Execute(
                QStringLiteral("update CCNO_LOOKUP set CCTYPE_LINKNO=0 where CCNO=34 and CCTYPE_LINKNO<>0"))
            > 0)
            LogWithSession(
                QStringLiteral("TIBDatabaseDataModule.PerformMinorUpdates: American Express CC number range revised"),
                0);
    } catch (...) {
        // Commits although an update failed: if the second one raises, the change made by the
        // first is kept and the error still reaches the caller.
        CommitDBTransaction();
        throw;
    }
    CommitDBTransaction();
}
