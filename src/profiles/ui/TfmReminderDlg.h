#pragma once
// One reminder or to-do: when (a day, or a day and a local start time with a
// duration), for whom, its alarm, priority, subject and remarks, and the
// profile and invoice it belongs to. Timed reminders are stored in UTC.

#include "controls/TfmBaseEditDlg.h"

#include <QDateTime>
#include <QTimeZone>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class TVKProfileEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class TDMAppServerClient;
class TDMLocalActivity;
class TDateEdit;
class TTimeEdit;

class TfmReminderDlg : public TfmBaseEditDlg
{
    Q_OBJECT

public:
    explicit TfmReminderDlg(QWidget *Owner = nullptr, bool Modal = false, TDMAppServerClient *Connection = nullptr);
    ~TfmReminderDlg() override;

    QCheckBox *CheckBoxToDo = nullptr;
    TDateEdit *DateEditDate = nullptr;
    TTimeEdit *TimeEditStart = nullptr;
    QComboBox *ComboDuration = nullptr;
    QCheckBox *CheckBoxAlarm = nullptr;
    QComboBox *ComboAlarm = nullptr;
    QLabel *LabelAlarm = nullptr;
    QComboBox *ComboPriority = nullptr;
    QComboBox *ComboAssignedTo = nullptr;
    QListWidget *ListAssignedTo = nullptr;
    QLabel *LabelCreatedBy = nullptr;
    QComboBox *ComboType = nullptr;
    QComboBox *ComboSubject = nullptr;
    QCheckBox *CheckBoxPrivate = nullptr;
    QCheckBox *CheckBoxCompleted = nullptr;
    TDateEdit *DateEditCompleted = nullptr;
    QPlainTextEdit *MemoRemarks = nullptr;
    TVKProfileEdit *EditProfile = nullptr;
    QLineEdit *EditInvoiceNumber = nullptr;
    QPushButton *BtnInvoice = nullptr;
    // Holds the invoice number and its button; a double click opens the linked invoice.
    QGroupBox *GroupInvoice = nullptr;
    QPushButton *BtnProfile = nullptr;
    // The profile picker for the typed name: the chosen profile, 0 for none
    // (by default the profile query as a picker; tests put theirs).
    std::function<qint64(const QString &Name)> PickProfile;

    // The invoice picker: true when an invoice was chosen, with its record
    // number and invoice number (by default the invoice area's picker).
    std::function<bool(qint64 &InvoiceNo, qint64 &InvoiceNumber)> PickInvoice;

    std::unique_ptr<TDMLocalActivity> DMReminder;
    // The linked invoice's record number (0 = none) and its invoice number.
    qint64 InvNo = 0;
    qint64 InvNum = 0;
    qint64 ProfileNo = 0;

    // The session: who is logged in, his authorization, his zone and clock.
    QString AppUserName;
    int Authorization = 1;
    QTimeZone LocalZone = QTimeZone::systemTimeZone();
    std::function<QDateTime()> LocalNow;

    // Invoice numbers and record numbers (0 when none), and the invoice
    // picker; the invoice area puts its search and picker here.
    static std::function<qint64(TDMAppServerClient *Connection, qint64 InvoiceNo)> &InvoiceNumberOf();
    static std::function<qint64(TDMAppServerClient *Connection, qint64 InvoiceNumber)> &InvoiceNoOf();
    static std::function<bool(QWidget *Owner, qint64 &InvoiceNo, qint64 &InvoiceNumber)> &SelectInvoice();

    // Type and Subject: the items of their lookup lists (types 54, subjects
    // 55), free text where the list allows it. A stored value missing from a
    // pick list is offered as an item, so saving keeps it.
    static constexpr int ReminderTypeLookup = 54;
    static constexpr int ReminderSubjectLookup = 55;
    static void FillLookupCombo(QComboBox *Combo, int CatNo);
    static void SetLookupText(QComboBox *Combo, const QString &Text);

    qint64 ReminderNo() const;
    // Fills the user lists (the agency's login names).
    void SetUserList(const QStringList &Names);

    static const QList<int> &DurationMinutes();
    static const QList<int> &AlarmMinutes();
    // The last item whose minutes are not above Minutes; -1 for none.
    static int DurationIndex(const QVariant &Minutes);
    // A negative offset (a snoozed alarm) selects "0 minutes".
    static int AlarmIndex(int Minutes);

    void LoadRecord(qint64 RecNo, qint64 CopyRecNo) override;
    bool SaveRecord(QObject *Sender) override;
    void UpdateChanged() override;
    bool GetQueryAutoAddNewItems() override { return false; }
    // Writes the controls into the row; raises for a timed reminder without a start time.
    void CopyControlsToRecord();

public slots:
    void BtnInvoiceClick();
    // The linked profile's window, or the linked invoice's (modal).
    // The lookup shows the linked profile by name.
    void ShowProfile(qint64 No);
    void ShowLinkedProfile();
    void ShowLinkedInvoice();
    void CheckBoxToDoClick();
    void CheckBoxAlarmClick();
    void CheckBoxCompletedClick();

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void LoadReminder(qint64 ActivityNo, qint64 CopyNo);
    QDateTime Now() const;
    TDMAppServerClient *m_connection = nullptr;
};
