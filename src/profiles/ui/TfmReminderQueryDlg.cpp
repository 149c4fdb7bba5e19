#include "profiles/ui/TfmReminderQueryDlg.h"

#include "controls/ControlErrors.h"
#include "controls/TCDSListView.h"
#include "controls/TDateEdit.h"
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

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

TfmReminderQueryDlg::TfmReminderQueryDlg(QWidget *Owner, bool Modal, TDMAppServerClient *Connection)
    : TfmBaseRecQueryDlg(Owner, Modal), m_connection(Connection ? Connection : TDMAppServerClient::ProcessConnection())
{
    setObjectName(QStringLiteral("fmReminderQueryDlg"));
    setWindowTitle(QStringLiteral("Reminder Query"));
    AppUserName = TSessionValues::Current().LoginName.toUpper();
    if (m_connection) {
        Authorization = TProfileUserRights::Read(m_connection).Authorization;
        ViewOwnRemindersOnly = TSessionPermissions::Read(m_connection).ViewOwnRemindersOnly;
    }
    dmActivityQuery = TDMBaseLocalDatasnap::Create<TDMLocalActivityQuery>(m_connection);
    SetDMLocalQuery(dmActivityQuery.get());

    auto *grid = new QGridLayout(PanelCriteria);
    int row = 0;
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
    EditType = new QLineEdit(PanelCriteria);
    add("Reminder Type", EditType, "EditType", 0);
    EditSubject = new QLineEdit(PanelCriteria);
    add("Subject", EditSubject, "EditSubject", 2);
    ++row;
    EditReminderNo = new QLineEdit(PanelCriteria);
    add("Reminder No", EditReminderNo, "EditReminderNo", 0);
    EditInvoiceNumber = new QLineEdit(PanelCriteria);
    add("Invoice Number", EditInvoiceNumber, "EditInvoiceNumber", 2);

    TCDSListColumns &columns = QueryListView->QueryColFields();
    columns.Add(QStringLiteral("Activity No"), QStringLiteral("activityNo"));
    columns.Add(QStringLiteral("Reminder Date"), QStringLiteral("actDateTimeLocal"));
    columns.Add(QStringLiteral("Assigned To"), QStringLiteral("userName"));
    columns.Add(QStringLiteral("Created By"), QStringLiteral("createUser"));
    columns.Add(QStringLiteral("Is To-Do"), QStringLiteral("isToDo"));
    columns.Add(QStringLiteral("Priority"), QStringLiteral("priority"));
    columns.Add(QStringLiteral("Is Private"), QStringLiteral("private"));
    columns.Add(QStringLiteral("Reminder Type"), QStringLiteral("subCategory"));
    columns.Add(QStringLiteral("Subject"), QStringLiteral("subject"));
    columns.Add(QStringLiteral("Alarm"), QStringLiteral("alarmMinOffset"));
    columns.Add(QStringLiteral("Profile Name"), QStringLiteral("profileName"));
    columns.Add(QStringLiteral("Duration"), QStringLiteral("duration"));
    columns.Add(QStringLiteral("Completion Date"), QStringLiteral("completionDate"));
    columns.Add(QStringLiteral("Invoice Number"), QStringLiteral("invoiceNumber"));

    auto *right = qobject_cast<QVBoxLayout *>(ScrollBox2->layout());
    BtnDelete = new QPushButton(QStringLiteral("Delete"), ScrollBox2);
    BtnDelete->setObjectName(QStringLiteral("BtnDelete"));
    BtnCopy = new QPushButton(QStringLiteral("Copy"), ScrollBox2);
    BtnCopy->setObjectName(QStringLiteral("BtnCopy"));
    right->insertWidget(right->indexOf(BtnQueryPrint), BtnDelete);
    right->insertWidget(right->indexOf(BtnQueryPrint), BtnCopy);
    connect(BtnDelete, &QPushButton::clicked, this, [this] { ControlErrors::Run(this, [this] { DeleteSelectedReminder(); }); });
    connect(BtnCopy, &QPushButton::clicked, this, [this] { ControlErrors::Run(this, [this] { CopySelectedReminder(); }); });

    ConfirmDelete = [this](const QString &Question) {
        return QMessageBox::warning(this, windowTitle(), Question, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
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
    SetDMLocalQuery(nullptr);
}

void TfmReminderQueryDlg::SetUserList(const QStringList &Names)
{
    ListAssignedTo->clear();
    ComboCreatedBy->clear();
    ComboCreatedBy->addItem(QString());
    for (QString n : Names) {
        n = n.trimmed();
        if (n.isEmpty())
            continue;
        auto *item = new QListWidgetItem(n, ListAssignedTo);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
        ComboCreatedBy->addItem(n);
    }
    Reset(true);
}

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
    for (QLineEdit *e : {EditType, EditSubject, EditReminderNo, EditInvoiceNumber})
        if (e)
            e->clear();
    ProfileNo = InvNo = InvNum = 0;
    TfmBaseRecQueryDlg::Reset(LoadDefaults);
}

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
    if (ComboPriority->currentIndex() > 0)
        set("priority", ComboPriority->currentIndex() - 1);
    auto yesNo = [&](QComboBox *C, const char *Name) {
        if (C->currentIndex() > 0)
            set(Name, C->currentIndex() == 1);
    };
    yesNo(ComboCompleted, "completed");
    yesNo(ComboToDo, "isToDo");
    yesNo(ComboPrivate, "isPrivate");
    if (!EditType->text().isEmpty())
        set("reminderType", EditType->text());
    if (!EditSubject->text().isEmpty())
        set("subject", EditSubject->text());
    if (!ComboCreatedBy->currentText().isEmpty())
        set("createdBy", ComboCreatedBy->currentText());
    if (ProfileNo > 0)
        set("profileNo", ProfileNo);
    QStringList checked;
    for (int i = 0; i < ListAssignedTo->count(); ++i)
        if (ListAssignedTo->item(i)->checkState() == Qt::Checked)
            checked << ListAssignedTo->item(i)->text();
    if (!checked.isEmpty() && checked.size() < ListAssignedTo->count())
        set("assignedTo", checked.join(QLatin1Char(',')));
    if (InvNo > 0)
        set("invoiceNo", InvNo);
}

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
    if (!BtnDelete)
        return;
    BtnDelete->setEnabled(CanDeleteSelected());
    BtnCopy->setEnabled(QueryListView->SelCount() > 0);
}

void TfmReminderQueryDlg::DeleteSelectedReminder()
{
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
    ReminderRoutines::NewReminder(false, -1, this, InvNo, InvNum, ProfileNo, this, m_connection);
}
