/*
 * Builds a search window for reminders, turns its criteria into parameters of the activity query
 * and words the result cells row by row. The constructor reads the user's rights first, then makes
 * criteria, columns and buttons, and fills the user lists last, because that step ends in Reset.
 * PrepareQuery sends only the criteria that are filled in, and a reminder number overrules the
 * rest. When ViewOwnRemindersOnly is set, Reset disables the Assigned To list, and that disabled
 * state tells the code that saves and restores settings to leave the list alone. Deleting is
 * handled here, while opening, copying and creating go through ReminderRoutines.
 */
#include "profiles/ui/TfmReminderQueryDlg.h"

#include "controls/ControlErrors.h"
#include "controls/TCDSListView.h"
#include "controls/TDateEdit.h"
#include "controls/TScrollBox.h"
#include "foundation/text/FormatSettings.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TDMLocalUserProfile.h"
#include "framework/client/TSessionPermissions.h"
#include "framework/client/TSessionValues.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "profiles/client/TDMLocalActivity.h"
#include "profiles/client/TDMLocalActivityQuery.h"
#include "profiles/ui/ReminderRoutines.h"
#include "profiles/ui/TProfileUserRights.h"
#include "profiles/ui/TfmReminderDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// Without a Connection the process connection is used. If there is none either, Authorization
// stays 1, ViewOwnRemindersOnly stays false and the user lists stay empty.
TfmReminderQueryDlg::TfmReminderQueryDlg(QWidget *Owner, bool Modal, TDMAppServerClient *Connection)
    : TfmBaseRecQueryDlg(Owner, Modal), m_connection(Connection ? Connection : TDMAppServerClient::ProcessConnection())
{
    setObjectName(QStringLiteral("fmReminderQueryDlg"));
    setWindowTitle(QStringLiteral("Reminder Query"));
    BatchId = 183;
    AppUserName = TSessionValues::Current().LoginName.toUpper();
    if (m_connection) {
        Authorization = TProfileUserRights::Read(m_connection).Authorization;
        ViewOwnRemindersOnly = TSessionPermissions::Read(m_connection).ViewOwnRemindersOnly;
    }
    // This class owns the query and the base gets a plain pointer to it, so the pointer has to be
    // taken back before the query is freed (see the destructor).
    dmActivityQuery = TDMBaseLocalDatasnap::Create<TDMLocalActivityQuery>(m_connection);
    SetDMLocalQuery(dmActivityQuery.get());

    auto *grid = new QGridLayout(PanelCriteria);
    int row = 0;
    // Places a caption and its control side by side in the current row: Col 0 fills cells 0 and 1,
    // Col 2 fills cells 2 and 3. The object name is more than a label, since the Assigned To
    // setting is saved and found again under it.
    auto add = [&](const char *Caption, QWidget *W, const char *Name, int Col) {
        W->setObjectName(QString::fromLatin1(Name));
        auto *l = new QLabel(QString::fromLatin1(Caption), PanelCriteria);
        l->setBuddy(W);
        grid->addWidget(l, row, Col);
        grid->addWidget(W, row, Col + 1);
    };
    auto choice = [&](const QStringList &Items) {
        auto *c = new QComboBox(PanelCriteria);
        c->addItems(Items);
        return c;
    };
    // PrepareQuery goes by the position, not the text: 0 sets no condition, 1 means yes, 2 means
    // no. Keep this order when the wording changes.
    const QStringList allYesNo{QStringLiteral("All"), tr("Yes"), tr("No")};
    DateEditFrom = new TDateEdit(PanelCriteria);
    add("Reminder Date From", DateEditFrom, "DateEditFrom", 0);
    DateEditTo = new TDateEdit(PanelCriteria);
    add("To", DateEditTo, "DateEditTo", 2);
    ++row;
    DateEditCreatedFrom = new TDateEdit(PanelCriteria);
    add("Created From", DateEditCreatedFrom, "DateEditCreatedFrom", 0);
    DateEditCreatedTo = new TDateEdit(PanelCriteria);
    add("To", DateEditCreatedTo, "DateEditCreatedTo", 2);
    ++row;
    // The position less one is the priority value sent to the query, so High is 0, Medium 1 and
    // Low 2. The Priority column below reads the same numbers back into names.
    ComboPriority = choice({QStringLiteral("All"), QStringLiteral("High"), QStringLiteral("Medium"), QStringLiteral("Low")});
    add("Priority", ComboPriority, "ComboPriority", 0);
    ComboCompleted = choice(allYesNo);
    add("Completed", ComboCompleted, "ComboCompleted", 2);
    ++row;
    ComboToDo = choice(allYesNo);
    add("Is To-Do", ComboToDo, "ComboToDo", 0);
    ComboPrivate = choice(allYesNo);
    add("Is Private", ComboPrivate, "ComboPrivate", 2);
    ++row;
    ListAssignedTo = new QListWidget(PanelCriteria);
    add("Assigned To", ListAssignedTo, "ListAssignedTo", 0);
    ComboCreatedBy = new QComboBox(PanelCriteria);
    ComboCreatedBy->setEditable(true);
    add("Created By", ComboCreatedBy, "ComboCreatedBy", 2);
    ++row;
    ComboType = new QComboBox(PanelCriteria);
    add("Reminder Type", ComboType, "ComboType", 0);
    ComboSubject = new QComboBox(PanelCriteria);
    add("Subject", ComboSubject, "ComboSubject", 2);
    // The filter must sit on both combos, because eventFilter refills a list just before it drops
    // down.
    ComboType->installEventFilter(this);
    ComboSubject->installEventFilter(this);
    ++row;
    EditReminderNo = new QLineEdit(PanelCriteria);
    add("Reminder No", EditReminderNo, "EditReminderNo", 0);
    EditInvoiceNumber = new QLineEdit(PanelCriteria);
    add("Invoice Number", EditInvoiceNumber, "EditInvoiceNumber", 2);

    // The fields named below, and alarmDateTimeLocal, which the Alarm column reads as well, also
    // stand in the includeCols list of PrepareQuery. Keep the two in step when a column is added
    // or renamed.
    TCDSListColumns &columns = QueryListView->QueryColFields();
    using TRowText = std::function<QString(TClientDataSet &Row)>;
    // Adds a column and, when Text is given, computes its cells from the dataset's current row.
    // Text is captured by value because the handler runs long after the constructor has returned.
    // The returned reference lets the caller set the alignment.
    auto column = [&](const char *Caption, const char *Field, TRowText Text = {}) -> TCDSListColumn & {
        TCDSListColumn &c = columns.Add(QString::fromLatin1(Caption), QString::fromLatin1(Field));
        if (Text)
            c.OnGetText = [Text](TCDSListView &Sender, TCDSListColumn &, QString &Out, int) { Out = Text(*Sender.Dataset()); };
        return c;
    };
    auto value = [](TClientDataSet &Row, const char *Field) { return Row.FieldByName(QString::fromLatin1(Field)); };
    // A null date becomes an invalid QDateTime, which the date and time texts turn into an empty
    // cell.
    auto local = [value](TClientDataSet &Row) {
        TField *f = value(Row, "actDateTimeLocal");
        return f->IsNull() ? QDateTime() : f->AsDateTime();
    };
    const QString yes = tr("Yes");
    column("Activity No", "activityNo").Alignment = Qt::AlignRight;
    column("Reminder Date", "actDateTimeLocal", [local](TClientDataSet &Row) { return ReminderDateText(local(Row)); });
    column("Assigned To", "userName");
    column("Created By", "createUser");
    // The two flags are stored differently: isToDo holds "Y", private holds "1". Other values
    // leave the cell empty.
    column("Is To-Do", "isToDo", [value, yes](TClientDataSet &Row) {
        return value(Row, "isToDo")->AsString() == QLatin1String("Y") ? yes : QString();
    });
    // A number outside 0 to 2 gives an empty cell, since QStringList::value returns an empty
    // string for a position it does not have.
    column("Priority", "priority", [value](TClientDataSet &Row) {
        TField *f = value(Row, "priority");
        static const QStringList names{QStringLiteral("High"), QStringLiteral("Medium"), QStringLiteral("Low")};
        return f->IsNull() ? QString() : names.value(f->AsInteger());
    });
    column("Is Private", "private", [value, yes](TClientDataSet &Row) {
        return value(Row, "private")->AsString() == QLatin1String("1") ? yes : QString();
    });
    column("Reminder Type", "subCategory");
    column("Subject", "subject");
    // The offset alone does not prove that there is an alarm; the alarm time must be present too.
    column("Alarm", "alarmMinOffset", [value](TClientDataSet &Row) {
        return AlarmText(value(Row, "alarmMinOffset")->Value(), !value(Row, "alarmDateTimeLocal")->IsNull());
    });
    column("Profile Name", "profileName");
    // The column is bound to actDateTime, but its text comes from the local time, the same source
    // as the Reminder Date, so date and time in a row belong together.
    column("Reminder Time", "actDateTime", [value, local](TClientDataSet &Row) {
        return ReminderTimeText(value(Row, "isToDo")->AsString() == QLatin1String("Y"), local(Row));
    });
    column("Duration", "duration", [value](TClientDataSet &Row) { return DurationText(value(Row, "duration")->Value()); });
    column("Completion Date", "completionDate", [value](TClientDataSet &Row) {
        TField *f = value(Row, "completionDate");
        return f->IsNull() ? QString() : ReminderDateText(f->AsDateTime());
    });
    column("Invoice Number", "invoiceNumber").Alignment = Qt::AlignRight;

    auto *right = qobject_cast<QVBoxLayout *>(ScrollBox2->widget()->layout());
    BtnDelete = new QPushButton(QStringLiteral("Delete"), ScrollBox2->widget());
    BtnDelete->setObjectName(QStringLiteral("BtnDelete"));
    BtnCopy = new QPushButton(QStringLiteral("Copy"), ScrollBox2->widget());
    BtnCopy->setObjectName(QStringLiteral("BtnCopy"));
    // Both buttons go in at the current position of BtnQueryPrint, which moves down each time. The
    // result from top to bottom is Delete, Copy, Print.
    right->insertWidget(right->indexOf(BtnQueryPrint), BtnDelete);
    right->insertWidget(right->indexOf(BtnQueryPrint), BtnCopy);
    connect(BtnDelete, &QPushButton::clicked, this, [this] { ControlErrors::Run(this, [this] { DeleteSelectedReminder(); }); });
    connect(BtnCopy, &QPushButton::clicked, this, [this] { ControlErrors::Run(this, [this] { CopySelectedReminder(); }); });

    // Only Yes lets the deletion go on; closing the box with Escape counts as No.
    ConfirmDelete = [this](const QString &Question) {
        return QMessageBox::warning(this, windowTitle(), Question, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    // This has to stay behind the creation of the controls, because SetUserList ends in Reset,
    // which touches nearly all of them.
    if (m_connection) {
        try {
            auto users = TDMBaseLocalDatasnap::Create<TDMLocalUserProfile>(m_connection);
            SetUserList(users->GetUserList(true).split(QLatin1Char('\n'), Qt::SkipEmptyParts));
        } catch (const std::exception &) {
            // Without the list the search runs for every user the rights allow.
        }
    }
}

TfmReminderQueryDlg::~TfmReminderQueryDlg()
{
    // The members are destroyed after this body but before the base destructor runs, so without
    // this line the base would hold a pointer to a freed query.
    SetDMLocalQuery(nullptr);
}

// Replaces both user lists and then resets the whole form, so criteria entered earlier are lost,
// and so are ProfileNo and InvNo. Set those after this call.
void TfmReminderQueryDlg::SetUserList(const QStringList &Names)
{
    ListAssignedTo->clear();
    ComboCreatedBy->clear();
    // The empty first item stands for any creator; Reset selects it by position 0.
    ComboCreatedBy->addItem(QString());
    for (QString n : Names) {
        n = n.trimmed();
        if (n.isEmpty())
            continue;
        auto *item = new QListWidgetItem(n, ListAssignedTo);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // A list item shows a check box only once it has a check state. Reset then narrows the
        // checks to the user's own name where the rights demand it.
        item->setCheckState(Qt::Checked);
        ComboCreatedBy->addItem(n);
    }
    Reset(true);
}

QString TfmReminderQueryDlg::ReminderDateText(const QDateTime &Local)
{
    return Local.isValid() ? Local.date().toString(TFormatSettings::Current().ShortDateFormat) : QString();
}

// A to-do has a day but no time of day, so its cell stays empty. A timed reminder at 14:05 reads
// "2:05 PM".
QString TfmReminderQueryDlg::ReminderTimeText(bool ToDo, const QDateTime &Local)
{
    return ToDo || !Local.isValid() ? QString() : Local.time().toString(QStringLiteral("h:mm AP"));
}

// An offset without an alarm gives no text, while an offset of 0 with an alarm is valid and reads
// "0 Minutes Prior".
QString TfmReminderQueryDlg::AlarmText(const QVariant &Minutes, bool AlarmSet)
{
    if (!AlarmSet || Minutes.isNull() || !Minutes.isValid())
        return QString();
    return QString::number(Minutes.toInt()) + QStringLiteral(" Minutes Prior");
}

// Unlike the alarm offset, a duration of 0 counts as none: 30 reads "30 Minutes", 0 and null stay
// empty.
QString TfmReminderQueryDlg::DurationText(const QVariant &Minutes)
{
    if (Minutes.isNull() || !Minutes.isValid() || Minutes.toInt() < 1)
        return QString();
    return QString::number(Minutes.toInt()) + QStringLiteral(" Minutes");
}

// Refills one lookup combo. KeepText restores the current text afterwards, for a refill while the
// user is working; Reset passes false and so clears the choice.
void TfmReminderQueryDlg::FillLookup(QComboBox *Combo, int CatNo, bool KeepText)
{
    // Read the text first, as the next lines wipe it.
    const QString text = KeepText ? Combo->currentText() : QString();
    Combo->setCurrentIndex(-1);
    Combo->setEditText(QString());
    try {
        TfmReminderDlg::FillLookupCombo(Combo, CatNo);
    } catch (const std::exception &) {
        // If the list cannot be loaded, the combo becomes a free text field, so the user can still
        // search by typing the value.
        Combo->clear();
        Combo->setEditable(true);
    }
    // A pick list starts with the empty choice: no condition.
    if (!Combo->isEditable())
        Combo->insertItem(0, QString());
    // Comes last, when the items and the empty choice are in place. With an empty text no
    // condition remains.
    TfmReminderDlg::SetLookupText(Combo, text);
}

void TfmReminderQueryDlg::FillLookups()
{
    FillLookup(ComboType, TfmReminderDlg::ReminderTypeLookup, false);
    FillLookup(ComboSubject, TfmReminderDlg::ReminderSubjectLookup, false);
}

// Refills the Type or Subject list when it is about to open. A filter sees the event before the
// combo does, so the list is up to date when it drops down. The event is then passed on, otherwise
// the list would not open.
bool TfmReminderQueryDlg::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == ComboType || Watched == ComboSubject) {
        bool opening = Event->type() == QEvent::MouseButtonPress;
        if (Event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(Event);
            // The keys that open a combo: F4, Alt+Down and Alt+Up. Plain arrow keys only change
            // the choice and must not cause a reload on each press.
            opening = key->key() == Qt::Key_F4 ||
                      ((key->modifiers() & Qt::AltModifier) && (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up));
        }
        if (opening)
            FillLookup(static_cast<QComboBox *>(Watched),
                       Watched == ComboType ? TfmReminderDlg::ReminderTypeLookup : TfmReminderDlg::ReminderSubjectLookup,
                       true);
    }
    return TfmBaseRecQueryDlg::eventFilter(Watched, Event);
}

void TfmReminderQueryDlg::GetControlValues(TBatchRepFieldList &FList, bool SkipLiteralDate)
{
    TfmBaseRecQueryDlg::GetControlValues(FList, SkipLiteralDate);
    // A disabled list holds the limit set by the user's rights, not a choice, and is therefore not
    // written to the settings.
    if (!ListAssignedTo || !ListAssignedTo->isEnabled())
        return;
    QStringList checked;
    for (int i = 0; i < ListAssignedTo->count(); ++i)
        if (ListAssignedTo->item(i)->checkState() == Qt::Checked)
            checked << ListAssignedTo->item(i)->text();
    // With ANN and BOB checked, the entry carries the count 2 and the text "ANN,BOB".
    // SetControlValue splits the text at the commas again.
    FList.AddField(ListAssignedTo->objectName(), 0, checked.size(), checked.join(QLatin1Char(',')));
}

void TfmReminderQueryDlg::SetControlValue(const QString &ControlName, const QString &TxtValue, qint64 NumValue)
{
    if (ListAssignedTo && ControlName.compare(ListAssignedTo->objectName(), Qt::CaseInsensitive) == 0) {
        // A user limited to his own reminders keeps only his name, whatever the setting says.
        if (!ListAssignedTo->isEnabled())
            return;
        const QStringList names = TxtValue.split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (int i = 0; i < ListAssignedTo->count(); ++i) {
            QListWidgetItem *item = ListAssignedTo->item(i);
            // The saved names replace the present checks: a listed name that is not in the text is
            // unchecked, and a saved name that is no longer in the list is ignored.
            item->setCheckState(names.contains(item->text(), Qt::CaseInsensitive) ? Qt::Checked : Qt::Unchecked);
        }
        return;
    }
    TfmBaseRecQueryDlg::SetControlValue(ControlName, TxtValue, NumValue);
}

// Returns the criteria to their start values. The null checks allow a call before all controls
// have been created.
void TfmReminderQueryDlg::Reset(bool LoadDefaults)
{
    for (TDateEdit *d : {DateEditFrom, DateEditTo, DateEditCreatedFrom, DateEditCreatedTo})
        if (d)
            d->SetValue(QDate());
    for (QComboBox *c : {ComboPriority, ComboCompleted, ComboToDo, ComboPrivate})
        if (c)
            c->setCurrentIndex(0);
    if (ListAssignedTo) {
        // A user limited to his own reminders has only his name checked.
        for (int i = 0; i < ListAssignedTo->count(); ++i) {
            QListWidgetItem *item = ListAssignedTo->item(i);
            const bool own = item->text().compare(AppUserName, Qt::CaseInsensitive) == 0;
            item->setCheckState(!ViewOwnRemindersOnly || own ? Qt::Checked : Qt::Unchecked);
        }
        ListAssignedTo->setEnabled(!ViewOwnRemindersOnly);
    }
    if (ComboCreatedBy)
        ComboCreatedBy->setCurrentIndex(0);
    for (QLineEdit *e : {EditReminderNo, EditInvoiceNumber})
        if (e)
            e->clear();
    if (ComboType && ComboSubject)
        FillLookups();
    // These narrow the search as well, so a value left over from an earlier use would silently
    // hide reminders. A caller that wants them must set them after Reset.
    ProfileNo = InvNo = InvNum = 0;
    TfmBaseRecQueryDlg::Reset(LoadDefaults);
}

// Turns the criteria into query parameters, after the base has done its part. An empty criterion
// sets no parameter. UTCOffset is a fraction of a day taken from the present offset of LocalZone:
// at five hours behind UTC it is -18000 / 86400, about -0.208.
void TfmReminderQueryDlg::PrepareQuery()
{
    TfmBaseRecQueryDlg::PrepareQuery();
    dmActivityQuery->LocalZone = LocalZone;
    auto set = [this](const char *Name, const QVariant &Value) {
        dmActivityQuery->ParamByName(QString::fromLatin1(Name)).SetValue(Value);
    };
    set("activityType", 0);
    set("includeCols", QStringLiteral("activityNo,actType_LinkNo,actDateTimeLocal,alarmDateTimeLocal,userName,createUser,"
                                      "isToDo,priority,private,subCategory,subject,alarmMinOffset,profileName,actDateTime,"
                                      "duration,completionDate,invoiceNumber"));
    // Text that is not a number converts to 0 and counts as empty. A positive number identifies
    // one reminder, so the method returns and ignores the other criteria.
    const qint64 reminderNo = EditReminderNo->text().trimmed().toLongLong();
    if (reminderNo > 0) {
        set("recNo", reminderNo);
        return;
    }
    if (DateEditFrom->Value().isValid())
        set("activityDateFrom", DateEditFrom->Value());
    if (DateEditTo->Value().isValid())
        set("activityDateTo", DateEditTo->Value());
    // Local time minus UTC, in days, as the server counts the days of timed reminders.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    set("UTCOffset", LocalZone.offsetFromUtc(now) / 86400.0);
    if (DateEditCreatedFrom->Value().isValid())
        set("createDateFrom", DateEditCreatedFrom->Value());
    if (DateEditCreatedTo->Value().isValid())
        set("createDateTo", DateEditCreatedTo->Value());
    // Position 0 is "All". High, at position 1, is sent as 0.
    if (ComboPriority->currentIndex() > 0)
        set("priority", ComboPriority->currentIndex() - 1);
    // Yes sends true and No sends false; "All" sends nothing, which is not the same as false.
    auto yesNo = [&](QComboBox *C, const char *Name) {
        if (C->currentIndex() > 0)
            set(Name, C->currentIndex() == 1);
    };
    yesNo(ComboCompleted, "completed");
    yesNo(ComboToDo, "isToDo");
    yesNo(ComboPrivate, "isPrivate");
    if (!ComboType->currentText().isEmpty())
        set("reminderType", ComboType->currentText());
    if (!ComboSubject->currentText().isEmpty())
        set("subject", ComboSubject->currentText());
    if (!ComboCreatedBy->currentText().isEmpty())
        set("createdBy", ComboCreatedBy->currentText());
    if (ProfileNo > 0)
        set("profileNo", ProfileNo);
    QStringList checked;
    for (int i = 0; i < ListAssignedTo->count(); ++i)
        if (ListAssignedTo->item(i)->checkState() == Qt::Checked)
            checked << ListAssignedTo->item(i)->text();
    // The names are sent only when they narrow the search: 3 of 10 checked go out as a comma list,
    // while 10 of 10 set no condition.
    if (!checked.isEmpty() && checked.size() < ListAssignedTo->count())
        set("assignedTo", checked.join(QLatin1Char(',')));
    if (InvNo > 0)
        set("invoiceNo", InvNo);
}

// Authorization 0 and 2 may delete any reminder; with other values the user must have created it,
// compared without regard to case. The creator is read from the dataset's current row, so that row
// must be the selected one.
bool TfmReminderQueryDlg::CanDeleteSelected()
{
    TClientDataSet *rows = MainQuery();
    if (QueryListView->SelCount() < 1 || !rows || !rows->Active() || rows->RecordCount() == 0)
        return false;
    if (Authorization == 0 || Authorization == 2)
        return true;
    TField *creator = rows->FindField(QStringLiteral("createUser"));
    return creator && creator->AsString().toUpper() == AppUserName.toUpper();
}

void TfmReminderQueryDlg::UpdateButtons()
{
    TfmBaseRecQueryDlg::UpdateButtons();
    // The base can ask for the button states before the constructor has made the buttons. One
    // check is enough, as BtnCopy is created directly after BtnDelete.
    if (!BtnDelete)
        return;
    BtnDelete->setEnabled(CanDeleteSelected());
    BtnCopy->setEnabled(QueryListView->SelCount() > 0);
}

void TfmReminderQueryDlg::DeleteSelectedReminder()
{
    // Checked again here, because the method is public and can be called without the button.
    if (!CanDeleteSelected())
        return;
    TClientDataSet *rows = MainQuery();
    const qint64 no = GetSelectedRecNo();
    const QString question = QStringLiteral("Delete Reminder %1?")
                                 .arg(rows->FieldByName(QStringLiteral("subject"))->AsString() + QLatin1Char(' ') +
                                      rows->FieldByName(QStringLiteral("profileName"))->AsString());
    if (!ConfirmDelete || !ConfirmDelete(question))
        return;
    auto dm = TDMBaseLocalDatasnap::Create<TDMLocalActivity>(m_connection);
    // The record is deleted on the server first; if that throws, the row stays in the list.
    // Merging the change log afterwards makes the removal part of the data, so it does not linger
    // as a pending change.
    dm->DeleteRecord(no);
    rows->Delete();
    rows->MergeChangeLog();
    UpdateButtons();
}

void TfmReminderQueryDlg::CopySelectedReminder()
{
    if (QueryListView->SelCount() < 1)
        return;
    ReminderRoutines::CopyReminder(GetSelectedRecNo(), false, this, m_connection);
}

void TfmReminderQueryDlg::ViewRecord()
{
    TfmBaseRecQueryDlg::ViewRecord();
    ReminderRoutines::ShowReminder(GetSelectedRecNo(), false, this, this, m_connection);
}

void TfmReminderQueryDlg::NewRecord(QObject *Sender)
{
    Q_UNUSED(Sender);
    // Hands over the invoice and profile this search is limited to, or zeros when there is no such
    // limit.
    ReminderRoutines::NewReminder(false, -1, this, InvNo, InvNum, ProfileNo, this, m_connection);
}
