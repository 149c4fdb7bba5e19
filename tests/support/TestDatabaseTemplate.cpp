#include "support/TestDatabaseTemplate.h"

#include "VeskoVersion.h"
#include "platform/Exception.h"
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlTransaction.h"
#include "support/TestDatabases.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <libpq-fe.h>

#include <cstdlib>

namespace {

// Bump when the way a template is made changes, so no older one is used.
constexpr char kTemplateFormat[] = "1";

QString TemplateName()
{
    static const QString name = QStringLiteral("vt_tpl_") + TestDatabaseTemplate::Fingerprint(SchemaUpdater::ProgramSteps());
    return name;
}

// Builds that share the scratch folder or the server make their template one
// at a time. The holder may take long on a loaded machine: only a holder that
// no longer runs leaves a stale lock.
class TTemplateLock
{
public:
    explicit TTemplateLock(const QString &Key)
        : m_path(QDir(TestDatabases::ScratchDir()).absoluteFilePath(TemplateName() + QLatin1Char('_') + Key + QStringLiteral(".lock"))),
          m_lock(m_path)
    {
        m_lock.setStaleLockTime(0);
        if (!m_lock.lock())
            throw Exception(QStringLiteral("Could not lock the test database template (%1)").arg(int(m_lock.error())));
    }
    const QString &Path() const { return m_path; }

private:
    const QString m_path;
    QLockFile m_lock;
};

QByteArray QuotedPgName(const QString &Name)
{
    SqlNames::CheckIdentifier(Name, "database");
    return '"' + Name.toUtf8() + '"';
}

// Runs a statement that may not run in a transaction (CREATE DATABASE) on the
// server's maintenance database. Returns the SQLSTATE of a failure, empty on
// success; Message gets the server's text.
QByteArray PgRun(const QByteArray &Sql, QString &Message)
{
    PGconn *conn = PQconnectdb((qEnvironmentVariable("VESKO_TEST_PG") + QStringLiteral(" dbname=postgres")).toUtf8().constData());
    if (PQstatus(conn) != CONNECTION_OK) {
        Message = QString::fromUtf8(PQerrorMessage(conn));
        PQfinish(conn);
        return QByteArrayLiteral("08000");
    }
    PGresult *r = PQexec(conn, Sql.constData());
    QByteArray state;
    if (PQresultStatus(r) != PGRES_COMMAND_OK) {
        state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
        if (state.isEmpty())
            state = QByteArrayLiteral("XX000");
        Message = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
    }
    PQclear(r);
    PQfinish(conn);
    return state;
}

void PgRunChecked(const QByteArray &Sql)
{
    QString message;
    if (!PgRun(Sql, message).isEmpty())
        throw Exception(QStringLiteral("%1: %2").arg(QString::fromUtf8(Sql), message));
}

// Applies the program's steps to a new database; a failure leaves none behind.
// VESKO_TEST_TEMPLATE_CRASH_AT=N ends the process as step N starts, as a run
// killed while making the template would (for the template's own tests).
void MakeWithSchema(const TSqlConnectParams &Params)
{
    TSqlConnection::CreateDatabase(Params);
    const int crashAt = qEnvironmentVariableIntValue("VESKO_TEST_TEMPLATE_CRASH_AT");
    try {
        auto c = TSqlConnection::Open(Params);
        SchemaUpdater::Apply(*c, [crashAt](int Step, int) {
            if (Step == crashAt)
                std::_Exit(9);
        });
    } catch (...) {
        TSqlConnection::DropDatabase(Params);
        throw;
    }
}

TSqlConnectParams FirebirdTemplate()
{
    QDir scratch(TestDatabases::ScratchDir());
    const QString path = scratch.absoluteFilePath(TemplateName() + QStringLiteral(".fdb"));
    TSqlConnectParams tpl = TSqlConnectParams::EmbeddedFirebird(path);
    tpl.ForcedWrites = false;
    if (QFileInfo::exists(path))
        return tpl;
    TTemplateLock lock(QStringLiteral("firebird"));
    if (QFileInfo::exists(path))
        return tpl;
    // Left by a run that ended while making it; nobody else makes one now.
    for (const QString &part : scratch.entryList({TemplateName() + QStringLiteral(".fdb.part*")}, QDir::Files))
        scratch.remove(part);
    // Templates of schemas long gone.
    const QDateTime dayAgo = QDateTime::currentDateTimeUtc().addDays(-1);
    for (const QFileInfo &old : scratch.entryInfoList({QStringLiteral("vt_tpl_*.fdb")}, QDir::Files))
        if (old.lastModified() < dayAgo)
            QFile::remove(old.absoluteFilePath());

    TSqlConnectParams part = tpl;
    part.Database = path + QStringLiteral(".part%1").arg(QCoreApplication::applicationPid());
    // Every attachment is gone when this returns: the file is complete on disk.
    MakeWithSchema(part);
    if (!QFile::rename(part.Database, path)) {
        QFile::remove(part.Database);
        throw Exception(QStringLiteral("Could not rename the test database template to %1").arg(path));
    }
    return tpl;
}

TSqlConnectParams PostgresTemplate()
{
    TSqlConnectParams tpl = TSqlConnectParams::FromPgConnInfo(qEnvironmentVariable("VESKO_TEST_PG"));
    tpl.Database = TemplateName();
    if (TSqlConnection::DatabaseExists(tpl))
        return tpl;
    const QByteArray server = QCryptographicHash::hash(QStringLiteral("%1:%2").arg(tpl.Host).arg(tpl.Port).toUtf8(),
                                                       QCryptographicHash::Sha1);
    const QString lockKey = QStringLiteral("postgres_") + QString::fromLatin1(server.toHex().left(8));
    TTemplateLock lock(lockKey);
    if (TSqlConnection::DatabaseExists(tpl))
        return tpl;

    // Left by a run of this scratch folder that ended while making it.
    const QString wipPrefix = tpl.Database + QStringLiteral("_w") +
                              QString::fromLatin1(QCryptographicHash::hash(lock.Path().toUtf8(), QCryptographicHash::Sha1).toHex().left(8)) +
                              QLatin1Char('_');
    TSqlConnectParams wip = tpl;
    {
        TSqlConnectParams server = tpl;
        server.Database = QStringLiteral("postgres");
        QStringList left;
        {
            auto c = TSqlConnection::Open(server);
            auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
            for (const QVariantList &r : t->SelectRows(QStringLiteral("select datname from pg_database where left(datname, :L) = :P"),
                                                       {{QStringLiteral("L"), int(wipPrefix.size())}, {QStringLiteral("P"), wipPrefix}}))
                left << r[0].toString();
        }
        for (const QString &name : left) {
            wip.Database = name;
            TSqlConnection::DropDatabase(wip);
        }
    }
    wip.Database = wipPrefix + QString::number(QCoreApplication::applicationPid());
    MakeWithSchema(wip);
    // Nobody connects to the template (a copy needs it to have no sessions);
    // autovacuum leaves it alone too. Its copies allow connections again.
    QString message;
    QByteArray state = PgRun("ALTER DATABASE " + QuotedPgName(wip.Database) + " WITH ALLOW_CONNECTIONS false", message);
    if (state.isEmpty())
        state = PgRun("ALTER DATABASE " + QuotedPgName(wip.Database) + " RENAME TO " + QuotedPgName(tpl.Database), message);
    if (!state.isEmpty()) {
        TSqlConnection::DropDatabase(wip);
        // Another build sharing the server was quicker: its template is as good.
        if (state != "42P04")
            throw Exception(QStringLiteral("Could not make the test database template %1: %2").arg(tpl.Database, message));
    }
    return tpl;
}

} // namespace

bool TestDatabaseTemplate::Enabled()
{
    return qEnvironmentVariable("VESKO_TEST_SCHEMA_TEMPLATE") != QLatin1String("0");
}

QString TestDatabaseTemplate::Fingerprint(const QList<SchemaUpdater::TStep> &steps)
{
    QCryptographicHash h(QCryptographicHash::Sha1);
    const auto add = [&h](const QString &s) {
        const QByteArray b = s.toUtf8();
        h.addData(QByteArray::number(b.size()) + ':');
        h.addData(b);
    };
    add(QString::fromLatin1(kTemplateFormat));
    add(QStringLiteral(VESKO_VERSION_STR));
    add(qEnvironmentVariable("VESKO_TEST_TEMPLATE_KEY"));
    // A step of the program's code is known by its name and version: once
    // made, a step never changes (databases that have it never run it again).
    for (const SchemaUpdater::TStep &s : steps) {
        add(s.Area);
        add(s.Name);
        add(s.Version.ToString());
        add(s.Text);
        add(s.Run ? QStringLiteral("code") : QString());
    }
    return QString::fromLatin1(h.result().toHex().left(16));
}

TSqlConnectParams TestDatabaseTemplate::Template(TSqlEngine engine)
{
    return engine == TSqlEngine::PostgreSQL ? PostgresTemplate() : FirebirdTemplate();
}

void TestDatabaseTemplate::CopyTo(const TSqlConnectParams &Target)
{
    const TSqlConnectParams tpl = Template(Target.Engine);
    if (Target.Engine == TSqlEngine::PostgreSQL) {
        // FILE_COPY copies the files (with a checkpoint) instead of logging
        // every page: a fraction of the server's work for a database this size.
        PgRunChecked("CREATE DATABASE " + QuotedPgName(Target.Database) + " TEMPLATE " + QuotedPgName(tpl.Database) +
                     " STRATEGY FILE_COPY");
        return;
    }
    if (QFileInfo::exists(Target.Database))
        throw Exception(QStringLiteral("Database file %1 already exists").arg(Target.Database));
    QFile source(tpl.Database);
    if (!source.copy(Target.Database))
        throw Exception(QStringLiteral("Could not copy the test database template to %1: %2").arg(Target.Database, source.errorString()));
    // Attach once, as making the database from the steps did: the embedded
    // engine then starts before the program's connection pools, and so is
    // still there when they close their connections at exit.
    TSqlConnection::Open(Target);
}
