/*
 * Builds and runs the entry form for one reminder. The constructor lays out the controls, and
 * loading then fills them from the single row that DMReminder holds in its main dataset. Copying
 * goes the other way: it checks the input, writes the controls into that row and posts it, and
 * saving sends the row on only when it counts as changed. The linked profile and invoice live in
 * ProfileNo, InvNo and InvNum beside their edit boxes, because the text shown may differ from the
 * number stored. AppUserName, LocalZone and LocalNow are handed to DMReminder at the start of
 * loading, so they must be set before that.
 */
#include "profiles/ui/TfmReminderDlg.h"

#include "controls/ControlErrors.h"
#include "controls/TDateEdit.h"
#include "controls/TShellActions.h"
#include "controls/TTimeEdit.h"
#include "controls/TVKProfileEdit.h"
#include "controls/TfmBaseRecQueryDlg.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TDMLocalUserProfile.h"
#include "framework/client/TSessionValues.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "profiles/client/TDMLocalActivity.h"
#include "profiles/ui/TProfileUserRights.h"
#include "profiles/ui/TfmProfileQueryDlg.h"
#include "setup/client/TdmLocalGlobal.h"
#include "setup/ui/THistoryForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {
const QString LoadError = QStringLiteral("Error Loading Reminder (May have been deleted)");

// Whole hours only above 60: 120 gives "2 hours", while 90 would be cut to "1 hours". The two
// minute lists therefore hold only multiples of 60 beyond one hour.
QString MinutesText(int M)
{
    if (M < 60)
        return QStringLiteral("%1 minutes").arg(M);
    return M == 60 ? QStringLiteral("1 hour") : QStringLiteral("%1 hours").arg(M / 60);
}

// Index of the last entry that does not exceed Minutes, or -1 when even the first is larger. Items
// must be ascending. With the alarm list, 50 minutes gives index 5, the entry 45; anything from 60
// up gives the last index, 6.
int LastNotAbove(const QList<int> &Items, int Minutes)
{
    int at = -1;
    for (int i = 0; i < Items.size(); ++i)
        if (Items.at(i) <= Minutes)
            at = i;
    return at;
}

// A text field is set from a non-empty text and cleared when the text is empty.
void SetText(TField *F, const QString &Text)
{
    // A field that is already null is left untouched, so an empty box writes nothing to a field
    // that has nothing to clear.
    if (!Text.isEmpty())
        F->SetAsString(Text);
    else if (!F->IsNull())
        F->Clear();
}
} // namespace

// The combo is filled from this list in order, and its index is turned back into minutes through
// the same list. Order and positions therefore matter: index 3, the preset for a timed reminder,
// is 15 minutes.
const QList<int> &TfmReminderDlg::DurationMinutes()
{
    static const QList<int> items{0, 5, 10, 15, 20, 25, 30, 45, 60, 120, 180, 240, 300, 360, 420, 480, 540, 600};
    return items;
}

// Index and minutes correspond here as in the duration list. Index 3, shown while the alarm is
// off, is 15 minutes.
const QList<int> &TfmReminderDlg::AlarmMinutes()
{
    static const QList<int> items{0, 5, 10, 15, 30, 45, 60};
    return items;
}

// A null duration gives -1, so the combo shows nothing; 0 is a real entry and gives index 0. A
// value between two entries falls to the lower one: 50 minutes selects 45 at index 7.
int TfmReminderDlg::DurationIndex(const QVariant &Minutes)
{
    if (Minutes.isNull() || !Minutes.isValid())
        return -1;
    return LastNotAbove(DurationMinutes(), Minutes.toInt());
}

// Unlike a duration, a negative alarm offset selects the first entry, 0 minutes, instead of none.
int TfmReminderDlg::AlarmIndex(int Minutes)
{
    return Minutes < 0 ? 0 : LastNotAbove(AlarmMinutes(), Minutes);
}

// Holds one function shared by all reminder dialogs, returned by reference so that it can be
// assigned from elsewhere. It starts empty and must be tested before the call. It turns an
// InvoiceNo into the invoice number shown to the user.
std::function<qint64(TDMAppServerClient *, qint64)> &TfmReminderDlg::InvoiceNumberOf()
{
    static std::function<qint64(TDMAppServerClient *, qint64)> f;
    return f;
}

// The reverse lookup, from a typed invoice number to the InvoiceNo that is stored as the link. It
// too is empty until assigned.
std::function<qint64(TDMAppServerClient *, qint64)> &TfmReminderDlg::InvoiceNoOf()
{
    static std::function<qint64(TDMAppServerClient *, qint64)> f;
    return f;
}

// Shared invoice picker, empty until assigned. It returns whether an invoice was chosen and hands
// back InvoiceNo and invoice number through its two references, in that order.
std::function<bool(QWidget *, qint64 &, qint64 &)> &TfmReminderDlg::SelectInvoice()
{
    static std::function<bool(QWidget *, qint64 &, qint64 &)> f;
    return f;
}

// Refills a combo while keeping its text. The lists are read before the combo is cleared, so an
// exception from the lookup leaves the old items in place. Without a TdmLocalGlobal instance the
// combo ends up empty but editable.
void TfmReminderDlg::FillLookupCombo(QComboBox *Combo, int CatNo)
{
    const QString text = Combo->currentText();
    QStringList items;
    bool freeText = true;
    if (TdmLocalGlobal *global = TdmLocalGlobal::Instance()) {
        // The session's cache reads the lists once; the setup of the lists refreshes it.
        global->SetLookupItems(CatNo, items);
        freeText = global->GetLookupItemFreeFlow(CatNo);
    }
    Combo->clear();
    Combo->setEditable(freeText);
    Combo->addItems(items);
    // Must come after setEditable, because the way a text is shown depends on that mode.
    SetLookupText(Combo, text);
}

// Shows a text even when it is not among the items, so that a stored value is not lost when the
// record is written back.
void TfmReminderDlg::SetLookupText(QComboBox *Combo, const QString &Text)
{
    if (Combo->isEditable()) {
        // The index goes first: a text that is not found gives -1, which empties the edit line,
        // and setEditText then puts the text in.
        Combo->setCurrentIndex(Combo->findText(Text));
        Combo->setEditText(Text);
        return;
    }
    int at = Combo->findText(Text);
    // A fixed list cannot show an unknown text, so it is added as an item. An empty text is not
    // added and leaves nothing selected, unless the list has an empty entry.
    if (at < 0 && !Text.isEmpty()) {
        Combo->addItem(Text);
        at = Combo->count() - 1;
    }
    Combo->setCurrentIndex(at);
}

TfmReminderDlg::TfmReminderDlg(QWidget *Owner, bool Modal, TDMAppServerClient *Connection)
    : TfmBaseEditDlg(Owner, Modal), m_connection(Connection ? Connection : TDMAppServerClient::ProcessConnection())
{
    setObjectName(QStringLiteral("fmReminderDlg"));
    setWindowTitle(QStringLiteral("Create New Reminder"));
    CheckBoxContinue->setText(QStringLiteral("&Continue entering Reminders"));
    DMReminder = TDMBaseLocalDatasnap::Create<TDMLocalActivity>(m_connection);
    AppUserName = TSessionValues::Current().LoginName.toUpper();
    if (m_connection)
        Authorization = TProfileUserRights::Read(m_connection).Authorization;
    connect(BtnHistory, &QPushButton::clicked, this, [this] {
        ControlErrors::Run(this, [this] {
            ShowRecordHistory(ReminderNo(), QStringLiteral("ACTIVITY"), QStringLiteral("Reminder"), m_connection);
        });
    });

    auto *grid = new QGridLayout;
    // Index 0 puts the grid above whatever the base dialog has already laid out. The cast relies
    // on the base having installed a QVBoxLayout.
    static_cast<QVBoxLayout *>(layout())->insertLayout(0, grid, 1);
    int row = 0;
    // Places a caption and its control side by side in the current row. The row is captured by
    // reference and not advanced here, so a second pair can go into column 2 before the caller
    // increments it.
    auto label = [&](const char *Caption, QWidget *W, int Col = 0) {
        auto *l = new QLabel(QString::fromLatin1(Caption), this);
        l->setBuddy(W);
        grid->addWidget(l, row, Col);
        grid->addWidget(W, row, Col + 1);
        return l;
    };
    auto named = [](QWidget *W, const char *Name) {
        W->setObjectName(QString::fromLatin1(Name));
        return W;
    };
    CheckBoxToDo = static_cast<QCheckBox *>(named(new QCheckBox(QStringLiteral("To-Do"), this), "CheckBoxToDo"));
    grid->addWidget(CheckBoxToDo, row++, 1);
    DateEditDate = static_cast<TDateEdit *>(named(new TDateEdit(this), "DateEditDate"));
    label("Date", DateEditDate);
    TimeEditStart = static_cast<TTimeEdit *>(named(new TTimeEdit(this), "TimeEditStart"));
    TimeEditStart->SetMinuteIntervals(15);
    label("Start", TimeEditStart, 2);
    ++row;
    ComboDuration = static_cast<QComboBox *>(named(new QComboBox(this), "ComboDuration"));
    for (int m : DurationMinutes())
        ComboDuration->addItem(MinutesText(m));
    label("Duration", ComboDuration);
    ComboPriority = static_cast<QComboBox *>(named(new QComboBox(this), "ComboPriority"));
    // The index is stored as the Priority value: 0 high, 1 medium, 2 low. Reordering the items
    // would change the meaning of stored reminders.
    ComboPriority->addItems({tr("High"), tr("Medium"), tr("Low")});
    label("Priority", ComboPriority, 2);
    ++row;
    CheckBoxAlarm = static_cast<QCheckBox *>(named(new QCheckBox(QStringLiteral("Alarm"), this), "CheckBoxAlarm"));
    grid->addWidget(CheckBoxAlarm, row, 0);
    ComboAlarm = static_cast<QComboBox *>(named(new QComboBox(this), "ComboAlarm"));
    for (int m : AlarmMinutes())
        ComboAlarm->addItem(MinutesText(m));
    grid->addWidget(ComboAlarm, row, 1);
    LabelAlarm = new QLabel(QStringLiteral("Prior to scheduled time of Reminder"), this);
    LabelAlarm->setObjectName(QStringLiteral("LabelAlarm"));
    grid->addWidget(LabelAlarm, row++, 2, 1, 2);
    ComboAssignedTo = static_cast<QComboBox *>(named(new QComboBox(this), "ComboAssignedTo"));
    label("Assigned To", ComboAssignedTo);
    ListAssignedTo = static_cast<QListWidget *>(named(new QListWidget(this), "ListAssignedTo"));
    grid->addWidget(ListAssignedTo, row, 1);
    LabelCreatedBy = new QLabel(this);
    LabelCreatedBy->setObjectName(QStringLiteral("LabelCreatedBy"));
    label("Created By", LabelCreatedBy, 2);
    ++row;
    ComboType = static_cast<QComboBox *>(named(new QComboBox(this), "ComboType"));
    label("Type", ComboType);
    ComboSubject = static_cast<QComboBox *>(named(new QComboBox(this), "ComboSubject"));
    label("Subject", ComboSubject, 2);
    try {
        FillLookupCombo(ComboType, ReminderTypeLookup);
        FillLookupCombo(ComboSubject, ReminderSubjectLookup);
    } catch (const std::exception &) {
        // Without the lists both take free text.
        ComboType->setEditable(true);
        ComboSubject->setEditable(true);
    }
    ++row;
    CheckBoxPrivate = static_cast<QCheckBox *>(named(new QCheckBox(QStringLiteral("Private"), this), "CheckBoxPrivate"));
    grid->addWidget(CheckBoxPrivate, row, 1);
    CheckBoxCompleted =
        static_cast<QCheckBox *>(named(new QCheckBox(QStringLiteral("Completed"), this), "CheckBoxCompleted"));
    grid->addWidget(CheckBoxCompleted, row, 2);
    DateEditCompleted = static_cast<TDateEdit *>(named(new TDateEdit(this), "DateEditCompleted"));
    grid->addWidget(DateEditCompleted, row++, 3);
    EditProfile = static_cast<TVKProfileEdit *>(named(new TVKProfileEdit(this), "EditProfile"));
    label("Profile", EditProfile);
    // Runs for changes made in the editor itself. ShowProfile blocks this signal, so showing a
    // profile from code does not mark the reminder as changed.
    connect(EditProfile, &TVKBaseComboEdit::OnValueChanged, this, [this] {
        ProfileNo = EditProfile->ProfileNo();
        SetChanged(true);
    });
    GroupInvoice = static_cast<QGroupBox *>(named(new QGroupBox(QStringLiteral("Invoice"), this), "GroupInvoice"));
    auto *invoiceRow = new QHBoxLayout(GroupInvoice);
    EditInvoiceNumber = static_cast<QLineEdit *>(named(new QLineEdit(GroupInvoice), "EditInvoiceNumber"));
    invoiceRow->addWidget(EditInvoiceNumber, 1);
    BtnInvoice = static_cast<QPushButton *>(named(new QPushButton(QStringLiteral("Invoice"), GroupInvoice), "BtnInvoice"));
    invoiceRow->addWidget(BtnInvoice);
    grid->addWidget(GroupInvoice, row, 2, 2, 2);
    ++row;
    BtnProfile = static_cast<QPushButton *>(named(new QPushButton(QStringLiteral("Profile &Name"), this), "BtnProfile"));
    grid->addWidget(BtnProfile, row, 1);
    // Type index 5 accepts a profile of any kind. The number stays 0 after Cancel, which the
    // button's handler takes as "keep the present link".
    PickProfile = [](const QString &Name) {
        qint64 no = 0;
        TfmProfileQueryDlg::SelectProfile(5, Name, no);
        return no;
    };
    connect(BtnProfile, &QPushButton::clicked, this, [this] {
        ControlErrors::Run(this, [this] {
            const qint64 no = PickProfile ? PickProfile(EditProfile->text()) : 0;
            if (no <= 0)
                return;
            ShowProfile(no);
            SetChanged(true);
        });
    });
    ++row;
    // The shared picker is looked up at each click, not now, so one assigned after this dialog was
    // built is still used. With none assigned the result is false, the same as a cancelled choice.
    PickInvoice = [this](qint64 &InvoiceNo, qint64 &InvoiceNumber) {
        return SelectInvoice() && SelectInvoice()(this, InvoiceNo, InvoiceNumber);
    };
    connect(BtnInvoice, &QPushButton::clicked, this, &TfmReminderDlg::BtnInvoiceClick);
    // A linked invoice's number box is disabled: its double click reaches the group.
    for (QObject *o : {static_cast<QObject *>(EditProfile), static_cast<QObject *>(EditInvoiceNumber),
                       static_cast<QObject *>(GroupInvoice)})
        o->installEventFilter(this);
    MemoRemarks = static_cast<QPlainTextEdit *>(named(new QPlainTextEdit(this), "MemoRemarks"));
    label("Remarks", MemoRemarks);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    // The toggled signal also fires when code changes a box, so these handlers run during loading
    // as well. It stays silent when the state does not change, which is why loading calls two of
    // them directly.
    connect(CheckBoxToDo, &QCheckBox::toggled, this, &TfmReminderDlg::CheckBoxToDoClick);
    connect(CheckBoxAlarm, &QCheckBox::toggled, this, &TfmReminderDlg::CheckBoxAlarmClick);
    connect(CheckBoxCompleted, &QCheckBox::toggled, this, &TfmReminderDlg::CheckBoxCompletedClick);

    if (m_connection) {
        try {
            auto users = TDMBaseLocalDatasnap::Create<TDMLocalUserProfile>(m_connection);
            // The list arrives as one text with a name on each line; empty lines are dropped.
            SetUserList(users->GetUserList(false).split(QLatin1Char('\n'), Qt::SkipEmptyParts));
        } catch (const std::exception &) {
            // A session without user list still enters reminders for its own user.
        }
    }
}

TfmReminderDlg::~TfmReminderDlg() = default;

// Fills both user controls from the same names: the combo assigns an existing reminder to one
// user, the check list a new one to several. Trimming also removes a carriage return left at the
// end of a line. All checks are lost on a refill.
void TfmReminderDlg::SetUserList(const QStringList &Names)
{
    ComboAssignedTo->clear();
    ListAssignedTo->clear();
    for (QString n : Names) {
        n = n.trimmed();
        if (n.isEmpty())
            continue;
        ComboAssignedTo->addItem(n);
        auto *item = new QListWidgetItem(n, ListAssignedTo);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

// Gives -1 while no row is open, the same value that stands for a new reminder when loading.
qint64 TfmReminderDlg::ReminderNo() const
{
    TClientDataSet *row = DMReminder->MainQueryDataset();
    return row && row->Active() ? row->FieldByName(QStringLiteral("ActivityNo"))->AsLargeInt() : -1;
}

// LocalNow, when set, replaces the clock; otherwise the current moment is expressed in LocalZone,
// so "today" follows that zone and not the machine's.
QDateTime TfmReminderDlg::Now() const
{
    return LocalNow ? LocalNow() : QDateTime::currentDateTime().toTimeZone(LocalZone);
}

void TfmReminderDlg::LoadRecord(qint64 RecNo, qint64 CopyRecNo)
{
    TfmBaseEditDlg::LoadRecord(RecNo, CopyRecNo);
    LoadReminder(RecNo, CopyRecNo);
}

// ActivityNo -1 starts a new reminder, and CopyNo other than -1 then fills it from an existing
// one. Any other ActivityNo opens the stored reminder for editing, and CopyNo is not used for
// loading.
void TfmReminderDlg::LoadReminder(qint64 ActivityNo, qint64 CopyNo)
{
    DMReminder->AppUserName = AppUserName;
    DMReminder->LocalZone = LocalZone;
    DMReminder->LocalNow = LocalNow;
    TClientDataSet &act = *DMReminder->MainQueryDataset();
    // Lets the query window, if there is one, refresh before the error is raised. It always
    // throws, so the code after a call to it can rely on a loaded row.
    auto missing = [&](qint64 No) {
        if (QueryFm())
            QueryFm()->RefreshRecord(No);
        throw Exception(LoadError);
    };
    // A stored reminder has a history; a new one or a copy has none yet.
    BtnHistory->setVisible(ActivityNo != -1);
    if (ActivityNo == -1) {
        SetRecNo(DMReminder->NewActivity());
        if (CopyNo != -1) {
            try {
                DMReminder->CopyActivity(CopyNo);
            } catch (const Exception &) {
                missing(CopyNo);
            }
        }
    } else {
        setWindowTitle(QStringLiteral("Edit Existing Reminder %1").arg(ActivityNo));
        DMReminder->LoadActivity(ActivityNo);
        if (!act.Active() || act.RecordCount() == 0)
            missing(-1);
        act.Edit();
    }
    auto field = [&](const char *Name) { return act.FieldByName(QString::fromLatin1(Name)); };

    const QString user = field("UserName")->AsString();
    const bool isNew = ActivityNo == -1;
    ListAssignedTo->setVisible(isNew);
    ComboAssignedTo->setVisible(!isNew);
    // A plain new reminder starts with the current user checked. A copy checks every listed user
    // found in the source's comma-separated UserName, so "A,B" checks both A and B. Case is
    // ignored in both.
    if (isNew) {
        for (int i = 0; i < ListAssignedTo->count(); ++i) {
            QListWidgetItem *item = ListAssignedTo->item(i);
            const bool mine = CopyNo == -1 ? item->text().compare(AppUserName, Qt::CaseInsensitive) == 0
                                           : user.split(QLatin1Char(',')).contains(item->text(), Qt::CaseInsensitive);
            item->setCheckState(mine ? Qt::Checked : Qt::Unchecked);
        }
    } else {
        // MatchFixedString ignores case. A user who is not in the list gives -1, and
        // CopyControlsToRecord then leaves UserName as it is.
        ComboAssignedTo->setCurrentIndex(ComboAssignedTo->findText(user, Qt::MatchFixedString));
    }

    const bool toDo = field("IsToDo")->AsString() == QLatin1String("Y");
    CheckBoxToDo->setChecked(toDo);
    if (!field("ActDateTime")->IsNull()) {
        const QDateTime local = TDMLocalActivity::LocalDateTime(toDo, field("ActDateTime")->AsDateTime(), LocalZone);
        DateEditDate->SetValue(local.date());
        // The time control takes a fraction of a day: 06:00 is 21600000 ms / 86400000 = 0.25. A
        // to-do has no time and gets -1, which CheckBoxToDoClick later recognizes as missing.
        if (toDo)
            TimeEditStart->SetValue(-1);
        else
            TimeEditStart->SetValue(local.time().msecsSinceStartOfDay() / 86400000.0);
    }
    // The stored offset alone tells whether there is an alarm; an offset of 0 is still an alarm,
    // at the time of the reminder itself.
    CheckBoxAlarm->setChecked(!field("AlarmMinOffset")->IsNull());
    LabelCreatedBy->setText(field("CreateUser")->AsString());
    SetLookupText(ComboType, field("SubCategory")->AsString());
    SetLookupText(ComboSubject, field("Subject")->AsString());
    ComboPriority->setCurrentIndex(field("Priority")->IsNull() ? -1 : field("Priority")->AsInteger());
    const bool done = !field("CompletionDate")->IsNull();
    CheckBoxCompleted->setChecked(done);
    // Called directly because toggled is not sent when the box already had this state. It enters
    // today's date for a completed reminder, so the stored date has to be set after it.
    CheckBoxCompletedClick();
    if (done)
        DateEditCompleted->SetValue(field("CompletionDate")->AsDateTime().date());
    MemoRemarks->setPlainText(field("Remarks")->AsString());
    ComboAlarm->setEnabled(CheckBoxAlarm->isChecked() && !toDo);
    ComboAlarm->setCurrentIndex(ComboAlarm->isEnabled() ? AlarmIndex(field("AlarmMinOffset")->AsInteger()) : 3);
    CheckBoxPrivate->setChecked(field("Private")->AsString() == QLatin1String("1"));
    ComboDuration->setCurrentIndex(DurationIndex(field("Duration")->Value()));
    // Applies the to-do rules even if the box did not change, and gives a timed reminder without
    // start or duration its defaults. It needs the date, time, alarm and duration controls filled
    // first.
    CheckBoxToDoClick();
    // A null link keeps the number ProfileNo already has, so a profile set before loading is shown
    // and later stored. InvNo below works the same way.
    if (!field("Profile_LinkNo")->IsNull())
        ProfileNo = field("Profile_LinkNo")->AsLargeInt();
    ShowProfile(ProfileNo);
    if (!field("Invoice_LinkNo")->IsNull()) {
        InvNo = field("Invoice_LinkNo")->AsLargeInt();
        if (InvoiceNumberOf())
            InvNum = InvoiceNumberOf()(m_connection, InvNo);
    }
    EditInvoiceNumber->setText(InvNum > 0 ? QString::number(InvNum) : QString());
    // A linked invoice cannot be replaced here: both the number box and the button are locked as
    // soon as InvNo is above 0.
    EditInvoiceNumber->setEnabled(InvNo <= 0);
    BtnInvoice->setEnabled(InvNo <= 0);
    // Has to stay last, so that nothing flagged while the controls were being filled counts as a
    // user's change.
    SetChanged(false);
}

void TfmReminderDlg::BtnInvoiceClick()
{
    ControlErrors::Run(this, [this] {
        qint64 invoiceNo = 0, invoiceNumber = 0;
        // Cancelling, or a choice without a valid InvoiceNo, leaves the present link as it was.
        if (!PickInvoice || !PickInvoice(invoiceNo, invoiceNumber) || invoiceNo <= 0)
            return;
        InvNo = invoiceNo;
        InvNum = invoiceNumber;
        EditInvoiceNumber->setText(InvNum > 0 ? QString::number(InvNum) : QString());
    });
}

// Sets the link and its display together; any number below 1 becomes 0, meaning no profile.
void TfmReminderDlg::ShowProfile(qint64 No)
{
    ProfileNo = No > 0 ? No : 0;
    // Without the blocker the editor's change handler would read the number back into ProfileNo
    // and mark the reminder as changed. After a failed lookup that could also replace the link.
    const QSignalBlocker quiet(EditProfile);
    try {
        EditProfile->SetProfileNo(ProfileNo);
    } catch (const std::exception &) {
        // A profile the lookup cannot read stays linked; its number shows.
        EditProfile->setText(ProfileNo > 0 ? QString::number(ProfileNo) : QString());
    }
}

void TfmReminderDlg::ShowLinkedProfile()
{
    if (ProfileNo <= 0)
        return;
    ControlErrors::Run(this, [this] {
        TShellActions::Run(QStringLiteral("ShowProfile"), this,
                           {{QStringLiteral("ProfileNo"), ProfileNo}, {QStringLiteral("Page"), 0},
                            {QStringLiteral("Modal"), true}});
    });
}

void TfmReminderDlg::ShowLinkedInvoice()
{
    if (InvNo == 0)
        return;
    ControlErrors::Run(this, [this] {
        TShellActions::Run(QStringLiteral("ShowInvoice"), this,
                           {{QStringLiteral("InvoiceNo"), InvNo}, {QStringLiteral("Modal"), true}});
    });
}

// Double clicks open the linked record. On the profile box they are consumed even when nothing is
// linked; on the invoice box they pass through while InvNo is 0, so the editable number keeps its
// normal double-click behaviour.
bool TfmReminderDlg::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::MouseButtonDblClick) {
        if (Watched == EditProfile) {
            ShowLinkedProfile();
            return true;
        }
        if (Watched == EditInvoiceNumber || Watched == GroupInvoice) {
            if (InvNo == 0)
                return false;
            ShowLinkedInvoice();
            return true;
        }
    }
    return TfmBaseEditDlg::eventFilter(Watched, Event);
}

// A to-do has a date but no time, so start, duration and alarm are disabled while their contents
// stay. Switching back to a timed reminder restores them and fills in what is missing.
void TfmReminderDlg::CheckBoxToDoClick()
{
    const bool timed = !CheckBoxToDo->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(CheckBoxAlarm), static_cast<QWidget *>(TimeEditStart),
                       static_cast<QWidget *>(ComboDuration)})
        w->setEnabled(timed);
    // The minutes need both a timed reminder and a checked alarm; the alarm box may stay checked
    // while it is disabled.
    ComboAlarm->setEnabled(timed && CheckBoxAlarm->isChecked());
    LabelAlarm->setEnabled(ComboAlarm->isEnabled());
    if (timed && TimeEditStart->Value() <= 0) {
        const QDateTime start = DMReminder->SetDefaultStartTime();
        TimeEditStart->SetValue(start.time().msecsSinceStartOfDay() / 86400000.0);
    }
    // Index 3 is 15 minutes.
    if (timed && ComboDuration->currentIndex() < 0)
        ComboDuration->setCurrentIndex(3);
}

void TfmReminderDlg::CheckBoxAlarmClick()
{
    ComboAlarm->setEnabled(CheckBoxAlarm->isChecked() && CheckBoxAlarm->isEnabled());
    LabelAlarm->setEnabled(ComboAlarm->isEnabled());
}

void TfmReminderDlg::CheckBoxCompletedClick()
{
    DateEditCompleted->setEnabled(CheckBoxCompleted->isChecked());
    if (CheckBoxCompleted->isChecked())
        DateEditCompleted->SetValue(Now().date());
    else
        DateEditCompleted->SetValue(QDate());
}

// Writes the controls into the open row and posts it. A missing date or an unreadable start time
// throws before any field is set, so the row is not left half filled. Without an active dataset
// nothing happens.
void TfmReminderDlg::CopyControlsToRecord()
{
    TClientDataSet &act = *DMReminder->MainQueryDataset();
    if (!act.Active())
        return;
    // The Post at the end closes the edit state, so each further call has to reopen the row.
    if (act.State() != dsInsert && act.State() != dsEdit)
        act.Edit();
    auto field = [&](const char *Name) { return act.FieldByName(QString::fromLatin1(Name)); };
    const bool toDo = CheckBoxToDo->isChecked();
    const QDate day = DateEditDate->Value();
    if (!day.isValid())
        throw Exception(QStringLiteral("Please enter the date of the reminder."));
    QDateTime local(day, QTime(0, 0), LocalZone);
    if (!toDo) {
        // An unreadable start time would put the reminder at some other moment.
        const double start = TimeEditStart->Value();
        if (start < 0)
            throw Exception(QStringLiteral("Please enter a valid start time."));
        // The fraction is rounded to whole seconds first: 0.25 * 86400 = 21600 s, or 06:00.
        // Truncating instead could turn a time such as 08:20, which has no exact fraction, into
        // 08:19:59.
        local = QDateTime(day, QTime::fromMSecsSinceStartOfDay(int(std::lround(start * 86400.0)) * 1000), LocalZone);
    }
    const QDateTime stored = TDMLocalActivity::StoredDateTime(toDo, local, LocalZone);
    // Date and clock time are taken over digit by digit and only labelled UTC; the conversion has
    // already been done by StoredDateTime.
    field("ActDateTime")->SetAsDateTime(QDateTime(stored.date(), stored.time(), Qt::UTC));

    if (IsNew()) {
        QStringList checked;
        for (int i = 0; i < ListAssignedTo->count(); ++i)
            if (ListAssignedTo->item(i)->checkState() == Qt::Checked)
                checked << ListAssignedTo->item(i)->text();
        // With a list but no check, UserName is cleared. With no list at all, the user already in
        // the row stays.
        if (!checked.isEmpty() || ListAssignedTo->count() > 0)
            SetText(field("UserName"), checked.join(QLatin1Char(',')));
    } else if (ComboAssignedTo->currentIndex() >= 0) {
        SetText(field("UserName"), ComboAssignedTo->currentText());
    }
    // A user missing from the list keeps the reminder: nothing shown, nothing changed.
    SetText(field("Subject"), ComboSubject->currentText());
    SetText(field("SubCategory"), ComboType->currentText());
    SetText(field("Remarks"), MemoRemarks->toPlainText());
    // Priority is never stored as null here: no selection becomes 0, high.
    field("Priority")->SetAsInteger(qMax(0, ComboPriority->currentIndex()));
    field("Private")->SetAsString(CheckBoxPrivate->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    // The duration combo is disabled for a to-do, so its duration is cleared even though the combo
    // still shows one.
    if (ComboDuration->isEnabled() && ComboDuration->currentIndex() >= 0)
        field("Duration")->SetAsInteger(DurationMinutes().at(ComboDuration->currentIndex()));
    else
        field("Duration")->Clear();
    field("IsToDo")->SetAsString(toDo ? QStringLiteral("Y") : QStringLiteral("N"));
    // Date and agent are written only when an open reminder becomes completed, so saving a
    // completed one again keeps the agent who completed it. Unchecking clears both.
    if (field("CompletionDate")->IsNull() && CheckBoxCompleted->isChecked()) {
        field("CompletionDate")->SetAsDateTime(QDateTime(DateEditCompleted->Value(), QTime(0, 0), Qt::UTC));
        field("CompleteAgent")->SetAsString(AppUserName);
    } else if (!field("CompletionDate")->IsNull() && !CheckBoxCompleted->isChecked()) {
        field("CompletionDate")->Clear();
        field("CompleteAgent")->Clear();
    }
    if (ProfileNo > 0)
        field("Profile_LinkNo")->SetAsLargeInt(ProfileNo);
    else
        field("Profile_LinkNo")->Clear();
    if (CheckBoxAlarm->isEnabled() && CheckBoxAlarm->isChecked() && ComboAlarm->currentIndex() >= 0) {
        // The alarm time is the reminder's own time, not the earlier moment; the lead is kept
        // apart in AlarmMinOffset. A reminder at 10:00 with a 15-minute alarm stores 10:00 and 15.
        // ActDateTime must therefore be written first.
        field("AlarmDateTime")->SetValue(field("ActDateTime")->Value());
        field("AlarmMinOffset")->SetAsInteger(AlarmMinutes().at(ComboAlarm->currentIndex()));
    } else {
        field("AlarmDateTime")->Clear();
        field("AlarmMinOffset")->Clear();
    }
    // Text that is not a number gives 0 and is ignored. A typed number is looked up only while no
    // invoice is linked, so an invoice chosen with the button takes precedence.
    const qint64 typed = EditInvoiceNumber->text().trimmed().toLongLong();
    if (typed > 0 && InvNo == 0 && InvoiceNoOf())
        InvNo = InvoiceNoOf()(m_connection, typed);
    if (InvNo > 0)
        field("Invoice_LinkNo")->SetAsLargeInt(InvNo);
    act.Post();
    // Whether there is something to save follows from the dataset's own change count after the
    // post, replacing whatever the controls had flagged.
    SetChanged(act.ChangeCount() > 0);
}

// Finds out about changes by really writing the controls to the row, so it can throw the same
// input errors as saving.
void TfmReminderDlg::UpdateChanged()
{
    CopyControlsToRecord();
}

// The base class goes first and can stop the save. An unchanged reminder reports success without
// being sent. The saved mark is set only after SaveActivity returns, so an exception from it
// leaves the mark as it was.
bool TfmReminderDlg::SaveRecord(QObject *Sender)
{
    if (!TfmBaseEditDlg::SaveRecord(Sender))
        return false;
    if (Changed()) {
        DMReminder->SaveActivity();
        EditRecordSaved() = true;
    }
    return true;
}
