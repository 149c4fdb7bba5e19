/*
 * Works out which schema steps a database lacks and runs them one after another, recording each.
 * The step list merges the compiled-in SQL files with the steps written in code, sorted by
 * version. Apply first reads the recorded steps and the active version, refuses a database that is
 * ahead of the program, and only then runs what is missing. Each step ends by writing its
 * SchemaStep row and a new active TableVersion row in the transaction of its last statements.
 */
#include "database/schema/SchemaUpdater.h"

#include "VeskoVersion.h"
#include "database/schema/AgencyStarterRows.h"
#include "database/schema/SchemaScript.h"
#include "database/schema/SchemaSource.h"
#include "platform/sql/ESqlError.h"
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlTransaction.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace {

// Unquoted names are stored in upper case by Firebird and in lower case by PostgreSQL, so the name
// is folded to match before the catalog is asked. On PostgreSQL only the current schema counts, so
// a table of the same name in another schema is not taken for this one.
bool TableExists(TSqlTransaction &t, const QString &table)
{
    if (t.Connection().Engine() == TSqlEngine::Firebird)
        return t.SelectValue(QStringLiteral("select count(*) from rdb$relations where rdb$relation_name = :N"),
                             {{QStringLiteral("N"), table.toUpper()}})
                   .toLongLong() > 0;
    return t.SelectValue(QStringLiteral("select count(*) from information_schema.tables where table_name = :N "
                                        "and table_schema = current_schema()"),
                         {{QStringLiteral("N"), table.toLower()}})
               .toLongLong() > 0;
}

// The identity of a step, for example "core/117.003_core". It is compared with the SchemaStep
// rows, so renaming a step that databases already hold makes the old row unknown and Apply refuses
// those databases.
QString StepKey(const SchemaUpdater::TStep &s)
{
    return s.Area + QLatin1Char('/') + s.Name;
}

// Steps of the program's own code, applied in version order with the files.
QList<SchemaUpdater::TStep> CodeSteps()
{
    // The order here is not the order of running: ProgramSteps sorts by version and then by key,
    // so within 117.29 agencystarterrows runs first, builtinlayouts second and grouptypes third.
    return {
        // Agencies made before the program created their starter rows get them now.
        {QStringLiteral("setup"), QStringLiteral("117.029_agencystarterrows"), {117, 29}, QString(),
         [](TSqlTransaction &t) { AgencyStarterRows::AddToEveryAgency(t); }},
        // Agencies made before the program created their group types get them now.
        {QStringLiteral("setup"), QStringLiteral("117.029_grouptypes"), {117, 29}, QString(),
         [](TSqlTransaction &t) { AgencyStarterRows::AddGroupTypesToEveryAgency(t); }},
        // Agencies whose built-in header/footers were made empty get their layouts now.
        {QStringLiteral("setup"), QStringLiteral("117.029_builtinlayouts"), {117, 29}, QString(),
         [](TSqlTransaction &t) { AgencyStarterRows::FillEmptyBuiltInLayouts(t); }},
        // Each agency gets its own payee for deposits and withdrawals.
        {QStringLiteral("setup"), QStringLiteral("117.032_depositprofiles"), {117, 32}, QString(),
         [](TSqlTransaction &t) { AgencyStarterRows::AddDepositProfileToEveryAgency(t); }},
    };
}

// Rows written by a statement are seen by the next one in the same
// transaction; new metadata is not (on Firebird).
bool ChangesRowsOnly(const QString &sql)
{
    // A statement not starting with insert, update or delete counts as metadata and gets a commit
    // after it on Firebird.
    static const QRegularExpression dml(QStringLiteral("^\\s*(insert|update|delete)\\b"), QRegularExpression::CaseInsensitiveOption);
    return dml.match(sql).hasMatch();
}

} // namespace

QString SchemaUpdater::TVersion::ToString() const
{
    // Prints the minor number without padding: 117.003 becomes "117.3".
    return QStringLiteral("%1.%2").arg(Major).arg(Minor);
}

QList<SchemaUpdater::TStep> SchemaUpdater::ProgramSteps()
{
    // "core/117.003_core.sql" gives the area "core", the name "117.003_core", major 117 and minor
    // 3. A name that does not fit raises an error for the whole list, so a misnamed file cannot be
    // skipped unnoticed.
    static const QRegularExpression name(QStringLiteral("^([A-Za-z0-9_]+)/((\\d+)\\.(\\d+)_[A-Za-z0-9_]+)\\.sql$"));
    QList<TStep> steps;
    for (const SchemaSource::TFile *f = SchemaSource::Files(); f->Path; ++f) {
        const auto m = name.match(QString::fromUtf8(f->Path));
        if (!m.hasMatch())
            throw Exception(QStringLiteral("Schema file name \"%1\" is not <area>/<major>.<minor>_<title>.sql").arg(f->Path));
        steps << TStep{m.captured(1), m.captured(2), {m.captured(3).toInt(), m.captured(4).toInt()}, QString::fromUtf8(f->Text), {}};
    }
    steps << CodeSteps();
    std::stable_sort(steps.begin(), steps.end(), [](const TStep &a, const TStep &b) {
        if (!(a.Version == b.Version))
            return a.Version < b.Version;
        return StepKey(a) < StepKey(b);
    });
    return steps;
}

SchemaUpdater::TVersion SchemaUpdater::ProgramVersion()
{
    const QList<TStep> steps = ProgramSteps();
    return steps.isEmpty() ? TVersion{} : steps.last().Version;
}

SchemaUpdater::TVersion SchemaUpdater::DatabaseVersion(TSqlConnection &connection)
{
    auto t = connection.StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
    if (!TableExists(*t, QStringLiteral("TableVersion")))
        return {};
    const auto rows = t->SelectRows(QStringLiteral("select TableVersionNo, KDVMinorVersionNo from TableVersion where ActiveVersion = 'Y'"));
    if (rows.isEmpty())
        return {};
    return {rows[0][0].toInt(), rows[0][1].toInt()};
}

QStringList SchemaUpdater::Apply(TSqlConnection &connection, const TProgress &progress)
{
    return Apply(connection, ProgramSteps(), progress);
}

QStringList SchemaUpdater::Apply(TSqlConnection &connection, const QList<TStep> &steps, const TProgress &progress)
{
    const TSqlEngine engine = connection.Engine();
    // The last step is taken as the highest version, so a list passed in by a caller has to be
    // sorted by version already.
    const TVersion programVersion = steps.isEmpty() ? TVersion{} : steps.last().Version;
    QSet<QString> known;
    for (const TStep &s : steps)
        known << StepKey(s);

    QSet<QString> applied;
    {
        auto t = connection.StartTransaction();
        if (!TableExists(*t, QStringLiteral("SchemaStep"))) {
            t->ExecuteDirect(QStringLiteral("create table SchemaStep (Area varchar(40) not null, StepName varchar(100) not null, "
                                            "AppliedAt timestamp, constraint PK_SchemaStep primary key (Area, StepName))"));
        } else {
            for (const QVariantList &r : t->SelectRows(QStringLiteral("select Area, StepName from SchemaStep")))
                applied << r[0].toString() + QLatin1Char('/') + r[1].toString();
        }
        t->Commit();
    }

    const TVersion dbVersion = DatabaseVersion(connection);
    if (programVersion < dbVersion)
        throw ESchemaVersionException(
            QStringLiteral("The database is at version %1, newer than the version %2 this program knows. "
                           "Please use Vesko %3 or later with it, or a copy of the database made for this version.")
                .arg(dbVersion.ToString(), programVersion.ToString(), QStringLiteral(VESKO_VERSION_STR)));
    QStringList unknown;
    for (const QString &a : applied)
        if (!known.contains(a))
            unknown << a;
    // This catches what the version check cannot: a newer program may have added a step under a
    // version this program already has.
    if (!unknown.isEmpty()) {
        unknown.sort();
        throw ESchemaVersionException(
            QStringLiteral("The database holds schema steps this program does not know (%1). Please use the newer program "
                           "that made them.")
                .arg(unknown.join(QStringLiteral(", "))));
    }

    int toApply = 0;
    for (const TStep &step : steps)
        if (!applied.contains(StepKey(step)))
            ++toApply;
    QStringList done;
    TVersion current = dbVersion;
    for (const TStep &step : steps) {
        if (applied.contains(StepKey(step)))
            continue;
        if (progress)
            progress(int(done.size()) + 1, toApply);
        // A step written in code has no statements; its Run gets the transaction below instead.
        const QStringList statements = step.Run ? QStringList() : SchemaScript::Statements(step.Text, engine);
        try {
            // Firebird needs new metadata committed before the next statement
            // may use it; PostgreSQL runs the whole step as one transaction.
            auto t = connection.StartTransaction();
            for (const QString &sql : statements) {
                t->ExecuteDirect(sql);
                if (engine == TSqlEngine::Firebird && !ChangesRowsOnly(sql)) {
                    t->Commit();
                    t->Start();
                }
            }
            if (step.Run)
                step.Run(*t);
            // Recorded after the step's own work, so a step whose statements fail is not marked as
            // applied and is tried again on the next run.
            t->Execute(QStringLiteral("insert into SchemaStep (Area, StepName, AppliedAt) values (:AREA, :NAME, :AT)"),
                       {{QStringLiteral("AREA"), step.Area}, {QStringLiteral("NAME"), step.Name},
                        {QStringLiteral("AT"), QDateTime::currentDateTime()}});
            // The version only rises. When a database at 117.32 still lacks a step of 117.29, that
            // step runs now and the version stays 117.32.
            if (current < step.Version)
                current = step.Version;
            // Clears the old active row before adding the new one, since DatabaseVersion reads the
            // first active row it finds. Each applied step writes here, so the first step run on
            // an empty database must create TableVersion.
            t->Execute(QStringLiteral("update TableVersion set ActiveVersion = 'N' where ActiveVersion = 'Y'"));
            t->Execute(QStringLiteral("insert into TableVersion (TableVersionNo, KDVMinorVersionNo, MinVersion, ActiveVersion, DateApplied) "
                                      "values (:MAJOR, :MINOR, :MINVERSION, 'Y', :AT)"),
                       {{QStringLiteral("MAJOR"), current.Major},
                        {QStringLiteral("MINOR"), current.Minor},
                        {QStringLiteral("MINVERSION"), QStringLiteral(VESKO_VERSION_STR)},
                        {QStringLiteral("AT"), QDateTime::currentDateTime()}});
            t->Commit();
        } catch (const ESqlError &e) {
            // Only database errors get the step's name added; other exceptions pass through as
            // they are.
            throw Exception(QStringLiteral("Database upgrade step %1 failed: %2").arg(StepKey(step), e.Message()));
        }
        done << StepKey(step);
    }
    return done;
}
