#pragma once
// "Reminder Query": reminders by date, creation date, priority, completion,
// type, subject, profile and invoice, for the users the searcher may see.
// Opens, copies, creates and deletes reminders.

#include "controls/TfmBaseRecQueryDlg.h"

#include <QTimeZone>

#include <functional>
#include <memory>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class TDMAppServerClient;
class TDMLocalActivityQuery;
class TDateEdit;

class TfmReminderQueryDlg : public TfmBaseRecQueryDlg
{
    Q_OBJECT

public:
    explicit TfmReminderQueryDlg(QWidget *Owner = nullptr, bool Modal = false, TDMAppServerClient *Connection = nullptr);
    ~TfmReminderQueryDlg() override;

    TDateEdit *DateEditFrom = nullptr;
    TDateEdit *DateEditTo = nullptr;
    TDateEdit *DateEditCreatedFrom = nullptr;
    TDateEdit *DateEditCreatedTo = nullptr;
    QComboBox *ComboPriority = nullptr;
    QComboBox *ComboCompleted = nullptr;
    QComboBox *ComboToDo = nullptr;
    QComboBox *ComboPrivate = nullptr;
    QListWidget *ListAssignedTo = nullptr;
    QComboBox *ComboCreatedBy = nullptr;
    // The reminder type and subject lookup lists (free text where allowed).
    QComboBox *ComboType = nullptr;
    QComboBox *ComboSubject = nullptr;
    QLineEdit *EditReminderNo = nullptr;
    QLineEdit *EditInvoiceNumber = nullptr;
    QPushButton *BtnDelete = nullptr;
    QPushButton *BtnCopy = nullptr;

    std::unique_ptr<TDMLocalActivityQuery> dmActivityQuery;
    qint64 InvNo = 0;
    qint64 InvNum = 0;
    qint64 ProfileNo = 0;

    // The session: user, authorization, own-reminders-only right and zone.
    QString AppUserName;
    int Authorization = 1;
    bool ViewOwnRemindersOnly = false;
    QTimeZone LocalZone = QTimeZone::systemTimeZone();

    // "Delete Reminder %1?" answered (tests put theirs).
    std::function<bool(const QString &Question)> ConfirmDelete;

    void SetUserList(const QStringList &Names);
    QString GetRecNoFieldName() const override { return QStringLiteral("activityNo"); }
    QString GetRegistryKeyName() const override { return QStringLiteral("ReminderQuery"); }
    void Reset(bool LoadDefaults) override;
    // Assigned To is saved as the comma list of the checked names.
    void GetControlValues(TBatchRepFieldList &FList, bool SkipLiteralDate) override;
    void SetControlValue(const QString &ControlName, const QString &TxtValue, qint64 NumValue) override;
    // The texts of the result columns.
    static QString ReminderDateText(const QDateTime &Local);
    static QString ReminderTimeText(bool ToDo, const QDateTime &Local);
    static QString AlarmText(const QVariant &Minutes, bool AlarmSet);
    static QString DurationText(const QVariant &Minutes);
    void PrepareQuery() override;
    void UpdateButtons() override;
    void ViewRecord() override;
    void NewRecord(QObject *Sender) override;

    // Whether the selected reminder may be deleted by this user.
    bool CanDeleteSelected();
    void DeleteSelectedReminder();
    void CopySelectedReminder();

protected:
    // Opening the Type or Subject list fills it again from the session's lists.
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void FillLookups();
    void FillLookup(QComboBox *Combo, int CatNo, bool KeepText);
    TDMAppServerClient *m_connection = nullptr;
};
