/*
 * Shows the active reminder alarms in a table, with a ringing tray icon, and lets the user snooze,
 * dismiss or open them. CheckForAlarms is the centre: it requeries dmAlarms, refills the table,
 * updates the count and tray, and plans the next poll. UpdateAlarmRegister starts tmPollAlarm,
 * whose ticks count PollCycles down and refresh only the due texts until the count runs out and
 * CheckForAlarms runs again. Snooze and Dismiss change alarms through dmAlarms, then take the same
 * path through AfterAction. The activity number stored in the cells ties a table row to its alarm.
 */
#include "profiles/ui/TfmBaseActiveAlarms.h"

#include "controls/ControlErrors.h"
#include "controls/TIntervalComboBox.h"
#include "foundation/log/DebugLog.h"
#include "framework/client/SessionRoutines.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelection>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QSystemTrayIcon>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {
// Indexed by an alarm's Priority, 0 to 2; FillList checks that range before looking a name up.
const char *const Priorities[] = {"High", "Medium", "Low"};

// A bell swinging from its top: one image per angle.
QList<QIcon> BellFrames()
{
    QList<QIcon> frames;
    // The angles go out to one side, back through 0 and out to the other, so the last image (-12)
    // leads into the first (0) without a jump when AnimateTray wraps round.
    for (int angle : {0, 12, 24, 12, 0, -12, -24, -12}) {
        QPixmap image(32, 32);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // Moving the origin to the pivot before rotating makes the bell turn about its top; in the
        // other order it would swing about the image's corner.
        p.translate(16, 3);
        p.rotate(angle);
        QPainterPath bell;
        bell.moveTo(-3, 2);
        bell.cubicTo(-9, 4, -9, 14, -12, 22);
        bell.lineTo(12, 22);
        bell.cubicTo(9, 14, 9, 4, 3, 2);
        bell.closeSubpath();
        p.setPen(QPen(QColor(120, 80, 0), 1.5));
        p.setBrush(QColor(240, 190, 40));
        p.drawPath(bell);
        p.setBrush(QColor(120, 80, 0));
        p.drawEllipse(QPointF(0, 25), 3, 3);
        p.drawEllipse(QPointF(0, 0), 2, 2);
        frames << QIcon(image);
    }
    return frames;
}
} // namespace

TfmBaseActiveAlarms::TfmBaseActiveAlarms(QWidget *Owner, const QString &UserName, const QString &Password,
                                         const QString &DBPath, const QString &AliasName, const QString &AppServerName,
                                         int AppType, std::function<QDateTime()> NowUTC, const QTimeZone &Zone)
    : TfmBaseDlg(Owner, false), m_now(std::move(NowUTC))
{
    setObjectName(QStringLiteral("fmBaseActiveAlarms"));
    setWindowTitle(QStringLiteral("Alarms"));
    // dmAlarms gets its clock and zone before it logs in, and it must exist before
    // UpdateAlarmCount at the end of the constructor, which asks it for the count.
    dmAlarms = std::make_unique<TdmAlarmsClone>(AppType);
    dmAlarms->NowUTC = m_now;
    dmAlarms->LocalZone = Zone;
    dmAlarms->dbLogin(UserName, Password, DBPath, AliasName, AppServerName);

    auto *layout = new QVBoxLayout(this);
    lblAlarmCount = new QLabel(this);
    lblAlarmCount->setObjectName(QStringLiteral("lblAlarmCount"));
    layout->addWidget(lblAlarmCount);
    // Other methods address these columns by position: PollAlarmTimer rewrites column 2, and
    // ShowAlarmDetails reads 0, 3, 5 and 6. Reordering them means changing those methods and
    // FillList together.
    gActiveAlarms = new QTableWidget(0, 7, this);
    gActiveAlarms->setObjectName(QStringLiteral("gActiveAlarms"));
    gActiveAlarms->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Priority"), QStringLiteral("Due in"),
                                              QStringLiteral("Reminder Date/Time"), QStringLiteral("Duration"),
                                              QStringLiteral("Subject"), QStringLiteral("Remarks")});
    gActiveAlarms->setSelectionBehavior(QAbstractItemView::SelectRows);
    gActiveAlarms->setSelectionMode(QAbstractItemView::ExtendedSelection);
    gActiveAlarms->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gActiveAlarms->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(gActiveAlarms, 1);
    auto *details = new QGridLayout;
    auto detail = [&](const char *Caption, QWidget *W, int Row) {
        details->addWidget(new QLabel(QString::fromLatin1(Caption), this), Row, 0);
        details->addWidget(W, Row, 1);
    };
    lblWhen = new QLabel(this);
    lblName = new QLabel(this);
    lblSubject = new QLabel(this);
    mmRemarks = new QPlainTextEdit(this);
    mmRemarks->setReadOnly(true);
    detail("When:", lblWhen, 0);
    detail("Name:", lblName, 1);
    detail("Subject:", lblSubject, 2);
    detail("Remarks:", mmRemarks, 3);
    layout->addLayout(details);
    auto *buttons = new QHBoxLayout;
    auto button = [&](const char *Caption, const char *Name) {
        auto *b = new QPushButton(QString::fromLatin1(Caption), this);
        b->setObjectName(QString::fromLatin1(Name));
        buttons->addWidget(b);
        return b;
    };
    btnView = button("View", "btnView");
    btnDismiss = button("Dismiss", "btnDismiss");
    btnDismissAll = button("Dismiss All", "btnDismissAll");
    cbSnoozeInterval = new TIntervalComboBox(this);
    cbSnoozeInterval->setObjectName(QStringLiteral("cbSnoozeInterval"));
    QStringList snooze{QStringLiteral("5 minutes"), QStringLiteral("10 minutes"), QStringLiteral("15 minutes"),
                       QStringLiteral("30 minutes"), QStringLiteral("1 hour")};
    for (int h = 2; h <= 11; ++h)
        snooze << QStringLiteral("%1 hours").arg(h);
    snooze << QStringLiteral("18 hours") << QStringLiteral("1 day") << QStringLiteral("2 days") << QStringLiteral("3 days")
           << QStringLiteral("4 days");
    cbSnoozeInterval->SetItems(snooze, 0);
    buttons->addWidget(cbSnoozeInterval);
    btnSnooze = button("Snooze", "btnSnooze");
    btnSnooze->setDefault(true);
    btnSnoozeAll = button("Snooze All", "btnSnoozeAll");
    layout->addLayout(buttons);

    // Created stopped; UpdateAlarmRegister starts it. Other methods restart it only if it was
    // running before, or from its own tick.
    tmPollAlarm = new QTimer(this);
    tmPollAlarm->setObjectName(QStringLiteral("tmPollAlarm"));
    tmPollAlarm->setSingleShot(false);
    connect(tmPollAlarm, &QTimer::timeout, this, &TfmBaseActiveAlarms::PollAlarmTimer);
    tiAlarm = new QSystemTrayIcon(this);
    tiAlarm->setObjectName(QStringLiteral("tiAlarm"));
    AlarmFrames = BellFrames();
    tiAlarm->setIcon(AlarmFrames.first());
    tmAnimate = new QTimer(this);
    tmAnimate->setObjectName(QStringLiteral("tmAnimate"));
    tmAnimate->setInterval(AnimationIntervalMSec);
    connect(tmAnimate, &QTimer::timeout, this, &TfmBaseActiveAlarms::AnimateTray);
    connect(tiAlarm, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason R) {
        if (R == QSystemTrayIcon::DoubleClick)
            ShowAlarmWindow();
    });
    Beep = [] { QApplication::beep(); };

    connect(gActiveAlarms, &QTableWidget::itemSelectionChanged, this, &TfmBaseActiveAlarms::ShowAlarmDetails);
    connect(gActiveAlarms, &QTableWidget::cellDoubleClicked, this, [this] { View(); });
    // A click on Snooze puts the interval back to the first entry afterwards; Snooze All leaves
    // the chosen interval as it is.
    connect(btnSnooze, &QPushButton::clicked, this, [this] {
        ControlErrors::Run(this, [this] { Snooze(false); });
        cbSnoozeInterval->setCurrentIndex(0);
    });
    connect(btnSnoozeAll, &QPushButton::clicked, this, [this] { ControlErrors::Run(this, [this] { Snooze(true); }); });
    connect(btnDismiss, &QPushButton::clicked, this, [this] { ControlErrors::Run(this, [this] { Dismiss(false); }); });
    connect(btnDismissAll, &QPushButton::clicked, this, [this] { ControlErrors::Run(this, [this] { Dismiss(true); }); });
    connect(btnView, &QPushButton::clicked, this, [this] { ControlErrors::Run(this, [this] { View(); }); });

    pmAlarms = new QMenu(this);
    // The menu entries click the buttons instead of calling the methods, so they share the
    // buttons' error handling and the interval reset.
    miSnooze = pmAlarms->addAction(QStringLiteral("Snooze"), btnSnooze, &QPushButton::click);
    miDismiss = pmAlarms->addAction(QStringLiteral("Dismiss"), btnDismiss, &QPushButton::click);
    miView = pmAlarms->addAction(QStringLiteral("View"), btnView, &QPushButton::click);
    pmAlarms->addSeparator();
    // Reads the old state of every row into one new selection and applies it in a single step, so
    // inverting never sees a half-changed selection and the details are not redrawn row by row.
    auto selectRows = [this](const std::function<bool(bool)> &Selected) {
        QItemSelection rows;
        const int last = gActiveAlarms->columnCount() - 1;
        for (int r = 0; r < gActiveAlarms->rowCount(); ++r)
            if (Selected(gActiveAlarms->selectionModel()->isRowSelected(r, QModelIndex())))
                rows.select(gActiveAlarms->model()->index(r, 0), gActiveAlarms->model()->index(r, last));
        gActiveAlarms->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect);
    };
    miSelectAll = pmAlarms->addAction(QStringLiteral("Select All"), this, [selectRows] { selectRows([](bool) { return true; }); });
    miSelectNone = pmAlarms->addAction(QStringLiteral("Select None"), this, [selectRows] { selectRows([](bool) { return false; }); });
    miInvertSelection = pmAlarms->addAction(QStringLiteral("Invert Selection"), this,
                                            [selectRows] { selectRows([](bool Was) { return !Was; }); });
    gActiveAlarms->setContextMenuPolicy(Qt::CustomContextMenu);
    // The point arrives in viewport coordinates, so the viewport maps it to the screen; the table
    // itself would be off by its headers.
    connect(gActiveAlarms, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &P) { pmAlarms->popup(gActiveAlarms->viewport()->mapToGlobal(P)); });
    UpdateAlarmCount();
}

// The timers stop before dmAlarms is released, so no tick can reach it afterwards.
TfmBaseActiveAlarms::~TfmBaseActiveAlarms()
{
    tmPollAlarm->stop();
    tmAnimate->stop();
    tiAlarm->hide();
    dmAlarms.reset();
}

QDateTime TfmBaseActiveAlarms::NowUTC() const
{
    return m_now ? m_now() : QDateTime::currentDateTimeUtc();
}

// Keeps at most two units, and fewer the further off the time is: 3 days 5 hours gives "3 days",
// and 1 day 3 hours 20 minutes gives "1 day 3 hours". Leftover seconds count only when Minutes is
// 0, where they show as "1 minute", so 30 seconds does not come out blank.
QString TfmBaseActiveAlarms::FormatDueIn(qint64 Days, int Hours, int Minutes, int Seconds)
{
    QString hours, minutes;
    if (Hours >= 2)
        hours = QStringLiteral(" %1 hours").arg(Hours);
    else if (Hours == 1)
        hours = QStringLiteral(" 1 hour");
    if (Minutes >= 2)
        minutes = QStringLiteral(" %1 minutes").arg(Minutes);
    else if (Minutes == 1 || (Minutes == 0 && Seconds > 0))
        minutes = QStringLiteral(" 1 minute");
    QString text;
    if (Days >= 2)
        text = QStringLiteral("%1 days").arg(Days);
    else if (Days == 1)
        text = QStringLiteral("1 day") + hours;
    else
        text = hours + minutes;
    return text.trimmed();
}

// Splits the absolute distance into units: 3690 seconds ahead is 1 hour, 1 minute and 30 seconds,
// shown as "1 hour 1 minute". An alarm less than a minute late reads "now". For later ones the
// seconds are passed as 0, so 2 hours and 30 seconds late is "Overdue 2 hours", not "2 hours 1
// minute".
QString TfmBaseActiveAlarms::DueInText(const QDateTime &ActDateTimeUTC, const QDateTime &NowUTC)
{
    const qint64 secs = NowUTC.secsTo(ActDateTimeUTC);
    const qint64 a = std::llabs(secs);
    const qint64 days = a / 86400;
    const int hours = int(a % 86400 / 3600), minutes = int(a % 3600 / 60), seconds = int(a % 60);
    if (secs >= 0)
        return FormatDueIn(days, hours, minutes, seconds);
    if (days + hours + minutes < 1)
        return QStringLiteral("now");
    return QStringLiteral("Overdue ") + FormatDueIn(days, hours, minutes, 0);
}

void TfmBaseActiveAlarms::UpdateAlarmCount()
{
    const int n = dmAlarms->GetAlarmCount();
    lblAlarmCount->setText(QStringLiteral("Alarm Count:"));
    tiAlarm->setToolTip(QStringLiteral("Alarm Count: %1").arg(n));
    const bool on = n > 0;
    // Each count starts the ringing from the first image; without alarms it stands still.
    AnimationFrame = 0;
    tiAlarm->setIcon(AlarmFrames.first());
    m_trayEnabled = on;
    // A running animation timer is left alone, since starting it again would restart its interval.
    if (on && !tmAnimate->isActive())
        tmAnimate->start();
    else if (!on)
        tmAnimate->stop();
    tiAlarm->setVisible(on && QSystemTrayIcon::isSystemTrayAvailable());
}

void TfmBaseActiveAlarms::AnimateTray()
{
    if (!m_trayEnabled || AlarmFrames.isEmpty())
        return;
    AnimationFrame = (AnimationFrame + 1) % int(AlarmFrames.size());
    tiAlarm->setIcon(AlarmFrames.at(AnimationFrame));
}

// Selects the first row only when nothing is selected, so a selection restored by CheckForAlarms
// survives.
void TfmBaseActiveAlarms::ShowAlarmWindow()
{
    show();
    raise();
    if (gActiveAlarms->rowCount() > 0 && gActiveAlarms->selectedItems().isEmpty())
        gActiveAlarms->selectRow(0);
}

// Rebuilds the rows from the alarms dmAlarms already holds, without a query. The stable sort keeps
// alarms due at the same moment in their given order. A priority outside 0 to 2 or a negative
// duration leaves its cell blank.
void TfmBaseActiveAlarms::FillList()
{
    const QDateTime now = NowUTC();
    QList<TdmAlarmsClone::TAlarm> rows = dmAlarms->ActiveAlarms();
    // Soonest first.
    std::stable_sort(rows.begin(), rows.end(), [](const auto &A, const auto &B) { return A.ActDateTime < B.ActDateTime; });
    gActiveAlarms->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const auto &a = rows.at(r);
        const QStringList cells{a.ProfileName,
                                a.Priority >= 0 && a.Priority <= 2 ? QString::fromLatin1(Priorities[a.Priority]) : QString(),
                                DueInText(a.ActDateTime, now),
                                a.ActDateTimeLocal.toString(QStringLiteral("M/d/yyyy h:mm AP")),
                                a.Duration >= 0 ? QString::number(a.Duration) : QString(),
                                a.Subject,
                                a.Remarks};
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells.at(c));
            // SelectedActivities, CheckForAlarms and PollAlarmTimer read this number back from
            // column 0 to find the alarm behind a row.
            item->setData(Qt::UserRole, a.ActivityNo);
            gActiveAlarms->setItem(r, c, item);
        }
    }
}

// Follows the current row, also when several are selected. With no selection the cells read as
// empty and the details are cleared, though a current row may remain.
void TfmBaseActiveAlarms::ShowAlarmDetails()
{
    const int r = gActiveAlarms->currentRow();
    auto cell = [&](int C) {
        QTableWidgetItem *i = r >= 0 && !gActiveAlarms->selectedItems().isEmpty() ? gActiveAlarms->item(r, C) : nullptr;
        return i ? i->text() : QString();
    };
    lblWhen->setText(cell(3));
    lblName->setText(cell(0));
    lblSubject->setText(cell(5));
    mmRemarks->setPlainText(cell(6));
}

// Returns activity numbers, not rows, in table order, so callers can still use them after the
// table has been refilled.
QList<qint64> TfmBaseActiveAlarms::SelectedActivities(bool All) const
{
    QList<qint64> numbers;
    for (int r = 0; r < gActiveAlarms->rowCount(); ++r) {
        QTableWidgetItem *i = gActiveAlarms->item(r, 0);
        if (i && (All || gActiveAlarms->selectionModel()->isRowSelected(r, QModelIndex())))
            numbers << i->data(Qt::UserRole).toLongLong();
    }
    return numbers;
}

// Stores the header state as Base64 text because the setting is a string; an empty settings key
// means nothing is saved.
void TfmBaseActiveAlarms::SaveColumns()
{
    const QString key = GetSettingsKey();
    if (!key.isEmpty())
        SessionRoutines::SetPerUserRegString(key, QString::fromLatin1(gActiveAlarms->horizontalHeader()->saveState().toBase64()));
}

// Has to run before the first CheckForAlarms, which saves the current columns at its start and
// would overwrite the stored layout.
void TfmBaseActiveAlarms::LoadColumns()
{
    const QString key = GetSettingsKey();
    const QString saved = key.isEmpty() ? QString() : SessionRoutines::GetPerUserRegString(key);
    if (!saved.isEmpty())
        gActiveAlarms->horizontalHeader()->restoreState(QByteArray::fromBase64(saved.toLatin1()));
}

// The flag turns a nested call into a no-op while a check is under way. The timer rests meanwhile
// and is started again only if it was running; when a poll tick or Snooze has already stopped it,
// restarting is left to that caller.
void TfmBaseActiveAlarms::CheckForAlarms()
{
    if (FCheckingAlarms)
        return;
    FCheckingAlarms = true;
    SaveColumns();
    const bool wasRunning = tmPollAlarm->isActive();
    tmPollAlarm->stop();
    QElapsedTimer used;
    used.start();
    try {
        // A single selected alarm is remembered by number, because the refill may move it to
        // another row. 0 stands for none, and a multiple selection is not remembered.
        qint64 selected = 0;
        if (const auto sel = SelectedActivities(false); sel.size() == 1)
            selected = sel.first();
        QSet<qint64> before;
        for (const auto &a : dmAlarms->ActiveAlarms())
            before.insert(a.ActivityNo);
        dmAlarms->RequeryAlarms();
        // The count alone misses a swap: going from alarms 1 and 2 to 2 and 3 keeps it at two, but
        // 3 was not there before, so it is fresh.
        bool fresh = dmAlarms->GetAlarmCount() > before.size();
        for (const auto &a : dmAlarms->ActiveAlarms())
            fresh = fresh || !before.contains(a.ActivityNo);
        FillList();
        UpdateAlarmCount();
        for (int r = 0; selected && r < gActiveAlarms->rowCount(); ++r)
            if (gActiveAlarms->item(r, 0)->data(Qt::UserRole).toLongLong() == selected)
                gActiveAlarms->selectRow(r);
        ShowAlarmDetails();
        ScheduleNextPoll();
        FLastRefreshUTC = NowUTC();
        if (fresh && isEnabled() && gActiveAlarms->rowCount() > 0) {
            ShowAlarmWindow();
            if (Beep)
                Beep();
        }
        DebugLog().AddPriority(QStringLiteral("[CheckForAlarms Time] %1").arg(used.elapsed() / 1000.0), 0);
    } catch (...) {
        // Clearing the flag and restarting the timer before rethrowing keeps one failed query from
        // blocking all later checks.
        FCheckingAlarms = false;
        if (wasRunning)
            tmPollAlarm->start();
        throw;
    }
    if (wasRunning)
        tmPollAlarm->start();
    // Runs after ScheduleNextPoll and replaces the interval set there; PollCycles is kept. On a
    // running timer, setInterval also restarts the wait.
    AlignPollToMinute();
    FCheckingAlarms = false;
}

// With PollCycles at 0 the first tick, 3.5 seconds later, takes it to -1 and so goes straight to a
// full check. Alarm types without polling stop the timer.
void TfmBaseActiveAlarms::UpdateAlarmRegister()
{
    const TAlarmType t = GetAlarmType();
    if (t == atGlobalPolling || t == atLocalPolling || t == atOverrideWithPolling) {
        PollCycles = 0;
        tmPollAlarm->setInterval(3500);
        tmPollAlarm->start();
    } else {
        tmPollAlarm->stop();
    }
}

// With PollCycles at 3, the next two ticks only rewrite the "Due in" texts from the alarms in
// memory, and the third brings it to 0 and requeries.
void TfmBaseActiveAlarms::PollAlarmTimer()
{
    try {
        DebugLog().AddPriority(QStringLiteral("Polling for active alarms..."), 0);
        tmPollAlarm->stop();
        --PollCycles;
        if (PollCycles > 0) {
            const QDateTime now = NowUTC();
            for (int r = 0; r < gActiveAlarms->rowCount(); ++r)
                for (const auto &a : dmAlarms->ActiveAlarms())
                    if (gActiveAlarms->item(r, 0)->data(Qt::UserRole).toLongLong() == a.ActivityNo)
                        gActiveAlarms->item(r, 2)->setText(DueInText(a.ActDateTime, now));
            AlignPollToMinute();
        } else {
            CheckForAlarms();
        }
    } catch (const std::exception &e) {
        DebugLog().AddPriority(QStringLiteral("TfmBaseActiveAlarms.PollAlarmTimer Error: ") + QString::fromUtf8(e.what()), 2);
    }
    // Reached after a logged error too, so polling goes on after a failed check.
    tmPollAlarm->start();
}

// Waits out the rest of the current minute, so the due texts change as the clock does: at second
// 20 the interval is 40000 ms, at second 0 a full 60000.
void TfmBaseActiveAlarms::AlignPollToMinute()
{
    const int second = NowUTC().time().second();
    tmPollAlarm->setInterval(second == 0 ? 60000 : 60000 - 1000 * second);
}

// Works out how many timer ticks may pass before the next requery. The start is the polling period
// in minutes for global or local polling, and 1 for other types.
void TfmBaseActiveAlarms::ScheduleNextPoll()
{
    const TAlarmType t = GetAlarmType();
    int cycles = t == atGlobalPolling ? GetGlobalPollMinutes() : t == atLocalPolling ? GetLocalPollMinutes() : 1;
    const int o = dmAlarms->GetNextAlarmTimeOffsetFromNowInMinutes();
    // An alarm due sooner than the polling period shortens it: 15 cycles with an alarm 4 minutes
    // off become 4. Offsets of 0 or less are ignored here.
    if (o > 0 && o < cycles)
        cycles = o;
    const QDateTime c = NowUTC();
    // Counts from the start of the current minute plus one second: at 10:07:30 with 4 cycles the
    // target is 10:11:01.
    const QDateTime target =
        QDateTime(c.date(), QTime(c.time().hour(), c.time().minute()), Qt::UTC).addSecs(qint64(cycles) * 60 + 1);
    int seconds = 60;
    const QDateTime n = dmAlarms->NextAlarmDateTimeUTC(), r = dmAlarms->CurrAlarmDateTimeUTC();
    if (n.isValid() && r.isValid()) {
        if (n <= c) {
            seconds = 5;
            cycles = 1;
        } else if (r < n && n < target) {
            // Rounds milliseconds up to whole seconds, then down to whole minutes: 180500 ms is
            // 181 seconds and gives 3 cycles. A result of 59000 ms gives 0, which the next check
            // raises to 1.
            const qint64 ms = TdmAlarmsClone::CalcNextAlarmIntervalMSec(c, target);
            cycles = int((ms / 1000 + (ms % 1000 > 0 ? 1 : 0)) / 60);
        }
    }
    if (cycles <= 0) {
        cycles = 1;
        seconds = 4;
    }
    if (seconds < 60)
        cycles = 1;
    tmPollAlarm->setInterval(seconds * 1000);
    PollCycles = cycles;
}

// The requery drops the alarms just dealt with from the table; once none are left the window hides
// itself.
void TfmBaseActiveAlarms::AfterAction()
{
    CheckForAlarms();
    if (isVisible() && dmAlarms->GetAlarmCount() == 0)
        hide();
}

// The interval is rounded to whole minutes and read once, so all chosen alarms get the same one.
// Because the timer is stopped first, CheckForAlarms inside AfterAction does not restart it; that
// happens at the end, if it was running.
void TfmBaseActiveAlarms::Snooze(bool All)
{
    const bool wasRunning = tmPollAlarm->isActive();
    tmPollAlarm->stop();
    const int minutes = int(std::lround(cbSnoozeInterval->AsMinutes()));
    for (qint64 no : SelectedActivities(All))
        dmAlarms->SnoozeAlarmActivityNo(no, minutes, NowUTC());
    AfterAction();
    if (wasRunning)
        tmPollAlarm->start();
}

// The optional callback gets each number after that alarm is turned off and before the table is
// refilled.
void TfmBaseActiveAlarms::Dismiss(bool All)
{
    const bool wasRunning = tmPollAlarm->isActive();
    tmPollAlarm->stop();
    for (qint64 no : SelectedActivities(All)) {
        dmAlarms->TurnOffAlarmForActivityNo(no);
        if (OnAfterDismissReminderAlarm)
            OnAfterDismissReminderAlarm(no);
    }
    AfterAction();
    if (wasRunning)
        tmPollAlarm->start();
}

// Opens the selected alarms through the OnDoOpenReminderAlarm callback, and does nothing if none
// is set. While a modal dialog is open, nothing is opened: that dialog is raised, with a beep, so
// the user can finish it first.
void TfmBaseActiveAlarms::View()
{
    if (!OnDoOpenReminderAlarm || gActiveAlarms->rowCount() == 0)
        return;
    if (QWidget *modal = QApplication::activeModalWidget()) {
        modal->raise();
        if (Beep)
            Beep();
        return;
    }
    for (qint64 no : SelectedActivities(false))
        OnDoOpenReminderAlarm(no);
}
