#include "ledger/server/TdmServerBasePurge.h"

#include "database/session/BaseDatabaseDM.h"
#include "foundation/text/FormatSettings.h"
#include "platform/Exception.h"
#include "platform/dataset/Field.h"

#include <QLocale>

namespace {

// The as-of date as the log shows it: the short date, and the time when
// there is one.
QString AsOfText(const QDateTime &Value)
{
    const QLocale c = QLocale::c();
    QString text = c.toString(Value.date(), TFormatSettings::Current().ShortDateFormat);
    if (Value.time().isValid() && Value.time() != QTime(0, 0))
        text += QLatin1Char(' ') + c.toString(Value.time(), QStringLiteral("h:mm:ss AP"));
    return text;
}

} // namespace

int TdmServerBasePurge::GetPurgeCount(const QDateTime &AsOfDate)
{
    CheckPermission();
    return DoGetPurgeCount(AsOfDate);
}

void TdmServerBasePurge::Purge(const QDateTime &AsOfDate)
{
    CheckPermission();
    fAsOfDate = AsOfDate;
    SetPurgeParams();
    const QString action = Name() + QStringLiteral(":Purge");
    try {
        StartDBTransaction(action);
        try {
            DoPurge();
            CommitDBTransaction(action);
        } catch (const std::exception &e) {
            LogMessage(ClassName() + QStringLiteral(".Purge: ") + QString::fromUtf8(e.what()), 2);
            PurgeQuery.Close();
            RollbackDBTransaction(action);
            throw;
        }
    } catch (...) {
        // The log entry goes in after the rollback, so it stays.
        LogPurge();
        throw;
    }
    LogPurge();
}

void TdmServerBasePurge::SetPurgeParams()
{
    BindDate(PurgeQuery, fAsOfDate);
}

void TdmServerBasePurge::LogPurge()
{
    if (fLogAction.isEmpty())
        return;
    DatabaseDM().LogMsg(QStringLiteral("System"), fLogAction, -1, AsOfText(fAsOfDate), QString(), QString(), QString(),
                        QString());
}

void TdmServerBasePurge::DoPurge()
{
    const qint64 n = RunPurgeStatement(PurgeQuery, QStringLiteral("Running Query"));
    LogMessage(QStringLiteral("Records Purged: ") + QString::number(n), 0);
}

void TdmServerBasePurge::BindDate(TModuleQuery &Query, const QDateTime &AsOf)
{
    const QDate day = AsOf.date();
    if (Query.HasParam(QStringLiteral("Date")))
        Query.SetParam(QStringLiteral("Date"), day);
    // Stamps taken "on or before" a day: before the next one.
    if (Query.HasParam(QStringLiteral("DayAfter")))
        Query.SetParam(QStringLiteral("DayAfter"), QDateTime(day.addDays(1), QTime(0, 0)));
    QDateTime start = AsOf;
    start.setTime(QTime(0, 0));
    if (Query.HasParam(QStringLiteral("StampDay")))
        Query.SetParam(QStringLiteral("StampDay"), start.toUTC());
    if (Query.HasParam(QStringLiteral("StampDayAfter")))
        Query.SetParam(QStringLiteral("StampDayAfter"), start.addDays(1).toUTC());
    SetAgencyParam(Query);
}

qint64 TdmServerBasePurge::RunPurgeStatement(TModuleQuery &Query, const QString &StatusMsg)
{
    BindDate(Query, fAsOfDate);
    LogQueryStart(Query);
    LogQueryParams(Query);
    return RunQueryCancel(Query, true, StatusMsg, QStringLiteral("Cancel Query"));
}

void TdmServerBasePurge::OpenCountStatement(TModuleQuery &Query, const QDateTime &AsOfDate)
{
    BindDate(Query, AsOfDate);
    LogQueryStart(Query);
    LogQueryParams(Query);
    RunQueryCancel(Query, false, QStringLiteral("Running Query"), QStringLiteral("Cancel Query"));
}

int TdmServerBasePurge::DoGetPurgeCount(const QDateTime &AsOfDate)
{
    if (!PurgeCountQuery.HasSQL())
        return 0;
    const QString action = Name() + QStringLiteral(":GetPurgeCount");
    GrabDatabaseConnection(action);
    try {
        OpenCountStatement(PurgeCountQuery, AsOfDate);
        int count = 0;
        if (!PurgeCountQuery.Eof()) {
            TQueryResultDataSet &row = *PurgeCountQuery.Rows();
            for (int i = 0; i < row.FieldCount(); ++i)
                count += row.Fields(i)->AsInteger();
        }
        PurgeCountQuery.Close();
        ReleaseDatabaseConnection(action);
        return count;
    } catch (...) {
        PurgeCountQuery.Close();
        ReleaseDatabaseConnection(action);
        throw;
    }
}

void TdmServerBasePurge::CheckPermission()
{
    const int authorization = DatabaseDM().UserAuthorization();
    if (authorization != 0 && authorization != 2)
        throw Exception(QStringLiteral("You must be a Manager or Admin user to complete this function."));
}

void TdmServerBasePurge::CheckFirstEOPDate(const QString &Msg)
{
    const QString action = Name() + QStringLiteral(":CheckFirstEOPDate");
    TModuleQuery q(QStringLiteral("FirstEOPQuery"));
    q.SetSQL(QStringLiteral("select min(creationdate) from je where jetype_linkno=2 and Agency_LinkNo=:AgencyNo"));
    SetAgencyParam(q);
    GrabDatabaseConnection(action);
    QDate first;
    try {
        OpenQuery(q, false);
        if (!q.Eof() && !q.Rows()->Fields(0)->IsNull())
            first = q.Rows()->Fields(0)->AsDateTime().date();
        q.Close();
        q.Unprepare();
    } catch (...) {
        q.Close();
        q.Unprepare();
        ReleaseDatabaseConnection(action);
        throw;
    }
    ReleaseDatabaseConnection(action);
    if (first.isValid() && first <= fAsOfDate.date())
        throw Exception(Msg);
}

QString TdmServerBasePurge::OneRowTable()
{
    return DatabaseDM().GenericTableName();
}
