/*
 * Keeps a second server connection for one user's alarms, separate from the session's own. dbLogin
 * opens it and creates the activity modules, which exist only until dbLogout, so snoozing or
 * turning off an alarm needs a login first, while RequeryAlarms logs in again by itself.
 * RequeryAlarms reads the user's open activities and splits them into m_active, already due, and
 * m_all, still to come; the next-alarm methods work from m_all. Changes to an alarm are saved to
 * the activity record and reach the lists at the next requery.
 */
#include "profiles/client/TdmAlarmsClone.h"

#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TDMLocalAppMethods.h"
#include "framework/client/TSecondLogin.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "profiles/client/TDMLocalActivity.h"
#include "profiles/client/TDMLocalActivityQuery.h"

#include <cmath>

TdmAlarmsClone::TdmAlarmsClone(int AppType) : m_appType(AppType) {}

TdmAlarmsClone::~TdmAlarmsClone()
{
    // An exception leaving a destructor would end the program, so a failing logout stops here.
    try {
        dbLogout();
    } catch (const std::exception &) {
        // Going away regardless.
    }
}

// The NowUTC hook, when set, replaces the system clock for the requery and next-alarm
// calculations. SnoozeAlarmActivityNo takes a parameter of the same name instead.
QDateTime TdmAlarmsClone::Now() const
{
    return NowUTC ? NowUTC() : QDateTime::currentDateTimeUtc();
}

// A live link is not enough: the activity modules are created only after the login has succeeded.
bool TdmAlarmsClone::Connected() const
{
    return m_client && m_client->Connected() && m_loggedIn;
}

// The arguments are stored before anything can fail, so dbReLogin can repeat the attempt later.
// From dbReLogin they are these very members, and the assignments are then harmless
// self-assignments. Throws when the login is refused; m_loggedIn then stays false.
void TdmAlarmsClone::dbLogin(const QString &UserName, const QString &Password, const QString &DBPath,
                             const QString &AliasName, const QString &AppServerName)
{
    m_userName = UserName;
    m_password = Password;
    m_dbPath = DBPath;
    m_aliasName = AliasName;
    m_appServerName = AppServerName;
    dbLogout();
    m_client = std::make_unique<TDMAppServerClient>();
    m_client->OnReconnect = [this] { dbReLogin(); };
    QString sid, msg;
    // Starts as a failure, so an exception from Connect or Create ends as a refusal carrying the
    // exception's text.
    int code = -1;
    try {
        m_client->Connect(AppServerName);
        m_appMethods = TDMBaseLocalDatasnap::Create<TDMLocalAppMethods>(m_client.get());
        if (const TSecondLogin::TLogin &sessionLogin = TSecondLogin::Current()) {
            // As the session logged in: an in-process alias names no server alias.
            code = sessionLogin(*m_appMethods, m_appType, QStringLiteral("Alarms"), sid, msg);
        } else {
            // With both a server name and an alias, the alias alone identifies the database and
            // the path is left out; otherwise DBPath is sent.
            const bool byAlias = !AppServerName.isEmpty() && !AliasName.isEmpty();
            code = m_appMethods->Login(AliasName, byAlias ? QString() : DBPath, {}, {}, UserName, Password, m_appType,
                                       QStringLiteral("Alarms"), 0, 0, 0, {}, {}, sid, msg, {}, false, {}, {});
        }
    } catch (const std::exception &e) {
        msg = QString::fromUtf8(e.what());
    }
    // A refusal without a message still gets one: code 3 gives "Login refused (3)". A zero code
    // counts as success even if a message came with it.
    if (code != 0 && msg.isEmpty())
        msg = QStringLiteral("Login refused (%1)").arg(code);
    if (!msg.isEmpty() && code != 0)
        throw Exception(QStringLiteral("Unable to create secondary connection for alarms: ") + msg);
    m_loggedIn = true;
    m_activityQuery = TDMBaseLocalDatasnap::Create<TDMLocalActivityQuery>(m_client.get());
    m_activity = TDMBaseLocalDatasnap::Create<TDMLocalActivity>(m_client.get());
}

// Can be called with nothing open, as dbLogin does. The modules were created on m_client, so they
// are released before it.
void TdmAlarmsClone::dbLogout()
{
    m_activityQuery.reset();
    m_activity.reset();
    if (m_appMethods && m_loggedIn) {
        // Cleared before the call, so the state is logged out even if Logout throws.
        m_loggedIn = false;
        try {
            m_appMethods->Logout();
        } catch (const std::exception &) {
            // A lost connection has logged out already.
        }
    }
    m_loggedIn = false;
    m_appMethods.reset();
    if (m_client)
        m_client->Disconnect();
    m_client.reset();
}

void TdmAlarmsClone::dbReLogin()
{
    dbLogin(m_userName, m_password, m_dbPath, m_aliasName, m_appServerName);
}

void TdmAlarmsClone::RequeryAlarms()
{
    if (!Connected()) {
        try {
            dbReLogin();
        } catch (const std::exception &) {
            // The previous lists stay.
        }
        if (!Connected())
            return;
    }
    if (BeforeAlarmRefresh)
        BeforeAlarmRefresh();
    // Taken once, so the query, the due cut-off and FindNextAlarmTime all measure from the same
    // moment.
    m_curr = Now();
    m_activityQuery->LocalZone = LocalZone;
    m_activityQuery->PrepareQuery();
    auto set = [this](const char *Name, const QVariant &Value) {
        m_activityQuery->ParamByName(QString::fromLatin1(Name)).SetValue(Value);
    };
    set("assignedTo", m_userName);
    set("alarmUTC_ExtraOffsetHrs", 2);
    set("alarmUTC", QDateTime(m_curr.date(), m_curr.time(), Qt::UTC));
    set("activityType", 0);
    set("completed", false);
    set("profileIsActive", true);
    set("includeCols", QStringLiteral("activityNo,actType_LinkNo,subject,priority,remarks,createUser,isToDo,profileNo,"
                                      "actDateTime,alarmMinOffset,profileName,profileType_LinkCode,actDateTimeLocal,"
                                      "alarmDateTimeLocal,duration,completionDate"));
    // Rows are collected here first; if the query or a field read throws, the lists from the
    // previous run remain whole.
    QList<TAlarm> rows;
    TClientDataSet *ds = m_activityQuery->GetMainQueryDataset();
    try {
        m_activityQuery->RunQuery();
        for (ds->First(); !ds->Eof(); ds->Next()) {
            auto f = [ds](const char *Name) { return ds->FieldByName(QString::fromLatin1(Name)); };
            // Without an offset or a time there is no alarm moment to compute. This is also how an
            // alarm that was turned off drops out.
            if (f("alarmMinOffset")->IsNull() || f("actDateTime")->IsNull())
                continue;
            TAlarm a;
            a.ActivityNo = f("activityNo")->AsLargeInt();
            a.ProfileName = f("profileName")->AsString();
            // -1 stands for a missing value, here and for Duration.
            a.Priority = f("priority")->IsNull() ? -1 : f("priority")->AsInteger();
            a.Subject = f("subject")->AsString();
            a.Remarks = f("remarks")->AsString();
            a.Duration = f("duration")->IsNull() ? -1 : f("duration")->AsInteger();
            a.AlarmMinOffset = f("alarmMinOffset")->AsInteger();
            const QDateTime at = f("actDateTime")->AsDateTime();
            // Relabels the clock reading as UTC without shifting it: 14:30 stays 14:30, whatever
            // zone the field's value carried.
            a.ActDateTime = QDateTime(at.date(), at.time(), Qt::UTC);
            a.ActDateTimeLocal = f("actDateTimeLocal")->AsDateTime();
            rows << a;
        }
    } catch (...) {
        if (ds->Active())
            ds->Close();
        throw;
    }
    ds->Close();
    // Due counts by the whole minute.
    const QDateTime cutoff(m_curr.date(), QTime(m_curr.time().hour(), m_curr.time().minute()), Qt::UTC);
    // At 10:15:40 the cut-off is 10:15:00: an alarm for 10:15:00 goes to m_active, one for
    // 10:16:00 to m_all. Despite its name, m_all therefore lacks the alarms already due.
    m_all.clear();
    m_active.clear();
    for (const TAlarm &a : rows)
        (a.AlarmMoment() > cutoff ? m_all : m_active) << a;
    FindNextAlarmTime();
    if (AfterAlarmRefresh)
        AfterAlarmRefresh();
}

// A target less than a day ahead gives its distance plus one millisecond, so a wait of that length
// ends just after it: 90000 becomes 90001. A target already past, or a day or more away, gives one
// hour.
qint64 TdmAlarmsClone::CalcNextAlarmIntervalMSec(const QDateTime &CurrDateTime, const QDateTime &TargetDateTime)
{
    const qint64 ms = CurrDateTime.msecsTo(TargetDateTime);
    if (ms >= 0 && ms < 86400000)
        return ms + 1;
    return 3600000;
}

void TdmAlarmsClone::FindNextAlarmTime()
{
    if (m_all.isEmpty()) {
        m_next = QDateTime();
        return;
    }
    const QDateTime c = Now();
    // The search is capped at a day from now, so when no alarm falls earlier m_next is that limit
    // and not an alarm's time.
    QDateTime best = c.addDays(1);
    for (const TAlarm &a : m_all) {
        const QDateTime t = a.AlarmMoment();
        if (t > m_curr && t < best) {
            best = t;
            // An alarm within about five seconds is near enough, and the search ends without
            // looking for a nearer one.
            if (CalcNextAlarmIntervalMSec(c, t) <= 5000)
                break;
        }
    }
    m_next = best;
}

// Gives -1 with no alarm pending, else the wait for the earliest one in minutes, rounded up. An
// alarm 90 seconds ahead gives 90001 ms, which is 1 full minute and a remainder, so 2. The
// one-hour fallback of CalcNextAlarmIntervalMSec shows up as 60.
int TdmAlarmsClone::GetNextAlarmTimeOffsetFromNowInMinutes() const
{
    if (m_all.isEmpty())
        return -1;
    const QDateTime c = Now();
    int result = -1;
    QDateTime last;
    for (const TAlarm &a : m_all) {
        const QDateTime t = a.AlarmMoment();
        if (!last.isValid() || t < last) {
            last = t;
            const qint64 ms = CalcNextAlarmIntervalMSec(c, t);
            result = int(ms / 60000 + (ms % 60000 ? 1 : 0));
            if (result == 0 || result == 1)
                break;
        }
    }
    return result;
}

// The offset counts minutes back from the activity. For 14:00, with now at 13:30:20 and a snooze
// of 5, 1780 seconds make 29 minutes and the result is 24, so the alarm falls at 13:36. An
// activity already past gives a negative offset, which places the alarm after it.
int TdmAlarmsClone::SnoozeOffset(const QDateTime &ActDateTime, const QDateTime &NowUTC, int MinutesInterval)
{
    const qint64 secs = NowUTC.secsTo(ActDateTime);
    const int minutes = int(secs / 60); // whole minutes, toward zero
    return minutes - MinutesInterval;
}

// Needs a logged-in connection, since m_activity is null otherwise. The dataset is closed on
// success and on failure, so no half-edited record stays open.
void TdmAlarmsClone::SnoozeAlarmActivityNo(qint64 ActivityNo, int MinutesInterval, const QDateTime &NowUTC)
{
    TClientDataSet &act = *m_activity->MainQueryDataset();
    try {
        m_activity->LoadActivity(ActivityNo);
        if (act.RecordCount() == 0)
            throw Exception(QStringLiteral("Record Not Found."));
        act.Edit();
        // Relabelled as UTC below, just as RequeryAlarms does, so that the difference from NowUTC
        // is not skewed by a zone.
        const QDateTime at = act.FieldByName(QStringLiteral("ActDateTime"))->AsDateTime();
        act.FieldByName(QStringLiteral("AlarmMinOffset"))
            ->SetAsInteger(SnoozeOffset(QDateTime(at.date(), at.time(), Qt::UTC), NowUTC, MinutesInterval));
        act.Post();
        m_activity->SaveActivity();
    } catch (...) {
        act.Close();
        throw;
    }
    act.Close();
}

void TdmAlarmsClone::TurnOffAlarmForActivityNo(qint64 ActivityNo)
{
    TClientDataSet &act = *m_activity->MainQueryDataset();
    try {
        m_activity->LoadActivity(ActivityNo);
        if (act.RecordCount() == 0)
            throw Exception(QStringLiteral("Record Not Found."));
        act.Edit();
        // Null is what removes the alarm; a 0 would still be an offset, and RequeryAlarms skips
        // only null ones. The activity itself stays.
        act.FieldByName(QStringLiteral("AlarmMinOffset"))->Clear();
        act.Post();
        m_activity->SaveActivity();
    } catch (...) {
        act.Close();
        throw;
    }
    act.Close();
}
