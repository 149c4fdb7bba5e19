/*
 * Prepares a single reminder row for editing: it loads one, fills a new one with defaults or takes
 * over another's contents. New and copied values go into the current row of the main query
 * dataset, which is switched to edit state when needed and not posted here. Start times pass
 * through StoredDateTime on the way in, and LocalDateTime turns them back for display, so the two
 * must stay inverse for timed reminders.
 */
#include "profiles/client/TDMLocalActivity.h"

#include "foundation/text/TimeZoneFuncs.h"
#include "framework/client/ClientModuleRegistration.h"
#include "framework/client/TDMLocalGlobalSettings.h"
#include "platform/dataset/ClientDataSet.h"
#include "profiles/client/TDMLocalNewActivity.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalActivity)

namespace
{
constexpr int AlarmDefaultEnabledSetting = 1054;
constexpr int DefaultAlarmMinutes = 15;
constexpr int DefaultDuration = 15;
} // namespace

qint64 TDMLocalActivity::LoadActivity(qint64 RecNo)
{
    return LoadRecord(RecNo, QStringLiteral("RecNo"), false);
}

QDateTime TDMLocalActivity::SetDefaultStartTime()
{
    // The system time is converted to LocalZone first, so the quarter hour is found on the user's
    // clock. A LocalNow function is used as it stands and should answer in that same zone.
    const QDateTime now = LocalNow ? LocalNow() : QDateTime::currentDateTime().toTimeZone(LocalZone);
    return TDMLocalNewActivity::NextQuarterHour(now);
}

// Only the date and time digits of Local count; its own zone is ignored in favour of Zone. In a
// zone two hours ahead of UTC, 09:30 is stored as 07:30, while a to-do keeps its date with no
// shift that could move it to another day.
QDateTime TDMLocalActivity::StoredDateTime(bool IsToDo, const QDateTime &Local, const QTimeZone &Zone)
{
    if (IsToDo)
        return QDateTime(Local.date(), QTime(0, 0), Qt::UTC);
    return TimeZoneFuncs::LocalToUTC(QDateTime(Local.date(), Local.time(), Zone), Zone);
}

QDateTime TDMLocalActivity::LocalDateTime(bool IsToDo, const QDateTime &Stored, const QTimeZone &Zone)
{
    // A to-do's digits are merely relabelled with Zone; converting midnight UTC would show the
    // previous day in zones west of UTC.
    if (IsToDo)
        return QDateTime(Stored.date(), Stored.time(), Zone);
    return TimeZoneFuncs::UTCToLocal(QDateTime(Stored.date(), Stored.time(), Qt::UTC), Zone);
}

qint64 TDMLocalActivity::NewActivity()
{
    // The number that comes back from loading with -1 becomes the new row's ActivityNo and the
    // return value.
    const qint64 number = LoadActivity(-1);
    TClientDataSet &act = *MainQueryDataset();
    if (act.State() != dsInsert && act.State() != dsEdit)
        act.Edit();
    act.FieldByName(QStringLiteral("ActivityNo"))->SetAsLargeInt(number);
    act.FieldByName(QStringLiteral("CreateUser"))->SetAsString(AppUserName);
    const QDateTime now = LocalNow ? LocalNow() : QDateTime::currentDateTime().toTimeZone(LocalZone);
    act.FieldByName(QStringLiteral("CreateDate"))->SetAsDateTime(QDateTime(now.date(), QTime(0, 0)));
    act.FieldByName(QStringLiteral("ActType_LinkNo"))->SetAsInteger(0);
    act.FieldByName(QStringLiteral("IsToDo"))->SetAsString(QStringLiteral("N"));
    act.FieldByName(QStringLiteral("Priority"))->SetAsInteger(1);
    act.FieldByName(QStringLiteral("Duration"))->SetAsInteger(DefaultDuration);
    // The false must agree with the "N" put into IsToDo above, or the start would be stored by the
    // to-do rule and lose its time.
    act.FieldByName(QStringLiteral("ActDateTime"))->SetAsDateTime(StoredDateTime(false, SetDefaultStartTime(), LocalZone));
    auto settings = Create<TDMLocalGlobalSettings>(&DMAppServerClient());
    // With the setting off, AlarmMinOffset keeps whatever the loaded row holds.
    if (settings->GetGlobalYNSetting(1, AlarmDefaultEnabledSetting, true))
        act.FieldByName(QStringLiteral("AlarmMinOffset"))->SetAsInteger(DefaultAlarmMinutes);
    return number;
}

// The target row must be loaded beforehand, for instance by NewActivity. A missing source raises
// before the target is touched.
void TDMLocalActivity::CopyActivity(qint64 ActivityNo)
{
    CopyRecord(ActivityNo, QStringLiteral("RecNo"));
    TClientDataSet &source = CopyDataset();
    source.First();
    if (source.Eof())
        throw Exception(QStringLiteral("Record Not Found."));
    TClientDataSet &act = *MainQueryDataset();
    if (act.State() != dsInsert && act.State() != dsEdit)
        act.Edit();
    // ActivityNo, CreateUser, CreateDate and ActDateTime are not in the list, so the target keeps
    // its own identity and start.
    for (const char *name : {"IsToDo", "Priority", "Duration", "UserName", "Status", "Subject", "Private",
                             "SubCategory", "Remarks", "MailerID", "LinkDetails"})
        act.FieldByName(QString::fromLatin1(name))->SetValue(source.FieldByName(QString::fromLatin1(name))->Value());
    // An empty alarm in the source leaves the target's value, such as the 15 minutes from
    // NewActivity, in place.
    for (const char *name : {"AlarmDateTime", "AlarmMinOffset"})
        if (!source.FieldByName(QString::fromLatin1(name))->IsNull())
            act.FieldByName(QString::fromLatin1(name))->SetValue(source.FieldByName(QString::fromLatin1(name))->Value());
}
