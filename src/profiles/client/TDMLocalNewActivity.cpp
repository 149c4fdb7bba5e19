/*
 * Starts, loads and copies activity records held in the base module's main query dataset.
 * NewActivity loads record -1 to get a number and a row, then writes the defaults into that row.
 * CopyActivity overwrites some of the same fields from another activity, so a main record has to
 * be loaded first. None of these methods sends updates; the values stay in the dataset until the
 * caller saves.
 */
#include "profiles/client/TDMLocalNewActivity.h"

#include "framework/client/ClientModuleRegistration.h"
#include "framework/client/TDMLocalGlobalSettings.h"
#include "platform/dataset/ClientDataSet.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalNewActivity)

namespace
{
TField *F(TDataSet &Ds, const char *Name)
{
    return Ds.FieldByName(QString::fromLatin1(Name));
}

constexpr int AlarmDefaultEnabledSetting = 1054;
constexpr int DefaultAlarmMinutes = 15;
constexpr int DefaultDuration = 15;
} // namespace

qint64 TDMLocalNewActivity::LoadActivity(qint64 RecNo)
{
    return LoadRecord(RecNo, QStringLiteral("recNo"), false);
}

QDateTime TDMLocalNewActivity::NextQuarterHour(const QDateTime &LocalTime)
{
    const QTime t = LocalTime.time();
    // 10:07 gives 600 + (0 + 1) * 15 = 615, which is 10:15; 10:15 gives 630, which is 10:30. 23:50
    // gives 1440 and rolls over below.
    int minutes = t.hour() * 60 + (t.minute() / 15 + 1) * 15;
    QDate day = LocalTime.date();
    // 24:00 is midnight of the next day.
    if (minutes >= 24 * 60) {
        minutes -= 24 * 60;
        day = day.addDays(1);
    }
    return QDateTime(day, QTime(minutes / 60, minutes % 60), LocalTime.timeSpec() == Qt::TimeZone
                                                                 ? LocalTime.timeZone()
                                                                 : QTimeZone::systemTimeZone());
}

QDateTime TDMLocalNewActivity::SetDefaultStartTime()
{
    const QDateTime now = LocalNow ? LocalNow() : QDateTime::currentDateTime().toTimeZone(LocalZone);
    return NextQuarterHour(now);
}

qint64 TDMLocalNewActivity::NewActivity()
{
    const qint64 number = LoadActivity(-1);
    TClientDataSet &act = *MainQueryDataset();
    F(act, "activityNo")->SetAsLargeInt(number);
    F(act, "createUser")->SetAsString(AppUserName);
    F(act, "createDate")->SetAsDate(QDate::currentDate());
    F(act, "actType_LinkNo")->SetAsInteger(0);
    F(act, "isToDo")->SetAsString(QStringLiteral("N"));
    F(act, "priority")->SetAsInteger(1);
    F(act, "duration")->SetAsInteger(DefaultDuration);
    const QDateTime start = SetDefaultStartTime();
    // Only the date and clock reading of start are used: they are taken as LocalZone time, and
    // that moment is converted to UTC.
    F(act, "actDateTime")->SetAsDateTime(QDateTime(start.date(), start.time(), LocalZone).toUTC());
    auto settings = Create<TDMLocalGlobalSettings>(&DMAppServerClient());
    if (settings->GetGlobalYNSetting(1, AlarmDefaultEnabledSetting, true))
        F(act, "alarmMinOffset")->SetAsInteger(DefaultAlarmMinutes);
    return number;
}

void TDMLocalNewActivity::CopyActivity(qint64 ActivityNo)
{
    CopyRecord(ActivityNo, QStringLiteral("recNo"));
    TClientDataSet &source = CopyDataset();
    TClientDataSet &act = *MainQueryDataset();
    if (act.State() != dsInsert && act.State() != dsEdit)
        act.Edit();
    for (const char *name : {"isToDo", "priority", "duration", "userName", "status", "subject", "private",
                             "subCategory", "remarks", "mailerID", "linkDetails"})
        F(act, name)->SetValue(F(source, name)->Value());
    // A null alarm in the source leaves the field as it was, so a new activity keeps its default
    // offset if it got one.
    for (const char *name : {"alarmDateTime", "alarmMinOffset"})
        if (!F(source, name)->IsNull())
            F(act, name)->SetValue(F(source, name)->Value());
}
