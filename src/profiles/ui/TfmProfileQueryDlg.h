#pragma once
// "Profile Query": searches profiles by many criteria and acts on the rows found: view,
// new, copy, delete, label printing, group assignment and export. Its two class
// procedures make it the profile picker of the whole program.

#include "controls/TfmBaseRecQueryTabbedDlg.h"

#include <QMessageBox>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class TDMAppServerClient;
class TDMLocalNewProfile;
class TDMLocalProfileQuery;
class TDateEdit;
class TVKComboCheckList;
class TVKProfileEdit;

class TfmProfileQueryDlg : public TfmBaseRecQueryTabbedDlg
{
    Q_OBJECT

public:
    // Connection: the session's connection (null: the process-wide one).
    explicit TfmProfileQueryDlg(QWidget *Owner = nullptr, bool Modal = false, TDMAppServerClient *Connection = nullptr);
    ~TfmProfileQueryDlg() override;

    QString SelectedProfileName;
    qint64 SelectedProfileNo = 0;
    QString SelectedProfileTypeCode;
    // When not 0 only the profiles linked to this traveler are searched.
    qint64 PassengerNo = 0;

    // The user's profile level (0 read only, 1 read/write, 2 read/write/delete, 3 none,
    // 4 create) and authorization (0 manager, 1 user, 2 administrator); the session's
    // unless changed.
    int ProfilePermissionLevel = 3;
    int UserAuthorization = 1;

    // Criteria.
    QLineEdit *EditProfileNumber = nullptr;
    TVKComboCheckList *ComboProfileTypes = nullptr;
    QComboBox *ComboName = nullptr;
    QLineEdit *EditProfileName = nullptr;
    QLineEdit *EditFirstName = nullptr;
    QLineEdit *EditLastName = nullptr;
    QLineEdit *EditPayeeName = nullptr;
    QComboBox *ComboAddress = nullptr;
    QLineEdit *EditAddress = nullptr;
    QComboBox *ComboCity = nullptr;
    QLineEdit *EditCity = nullptr;
    QComboBox *ComboState = nullptr;
    QLineEdit *EditST = nullptr;
    QComboBox *ComboZip = nullptr;
    QLineEdit *EditZip = nullptr;
    QComboBox *ComboCountry = nullptr;
    QLineEdit *EditCountry = nullptr;
    QComboBox *ComboID = nullptr;
    QLineEdit *EditInterfaceID = nullptr;
    QLineEdit *EditOther = nullptr;
    QLineEdit *EditNotes = nullptr;
    QLineEdit *EditAdditionalNotes = nullptr;
    QLineEdit *EditBusType = nullptr;
    QLineEdit *EditTravelPref = nullptr;
    TDateEdit *EditCreationDate1 = nullptr;
    TDateEdit *EditCreationDate2 = nullptr;
    TVKProfileEdit *EditPrimaryAgent = nullptr;
    QLineEdit *EditCountryCode = nullptr;
    QLineEdit *EditAreaCode = nullptr;
    QLineEdit *EditPhone1 = nullptr; // mask "999-9999999999"
    QLineEdit *EditEmail = nullptr;
    QComboBox *ComboBoxProfileGroup = nullptr;
    QComboBox *ComboPassengerName = nullptr;
    QLineEdit *EditProfilePassengerName = nullptr;
    QComboBox *ProfileStatusComboBox = nullptr;
    QComboBox *ComboBoxTravelCategory = nullptr;
    QComboBox *ComboBoxHasAttachments = nullptr;

    // Buttons and list-menu items beside the base's.
    QPushButton *BtnCopy = nullptr;
    QPushButton *BtnDelete = nullptr;
    QPushButton *BtnPrintLabel = nullptr;
    QPushButton *BtnGlobalModify = nullptr;
    QAction *MenuCopy = nullptr;
    QAction *MenuDelete = nullptr;
    QAction *MenuPrintLabel = nullptr;
    QAction *MenuExportProfile = nullptr;
    QAction *MenuAnonymizeProfile = nullptr;
    // "Reminders" with "View Reminders" and "New Reminder" for one row.
    QToolButton *BtnReminders = nullptr;
    QAction *MenuViewReminders = nullptr;
    QAction *MenuNewReminder = nullptr;

    // The picker: ProfileNumber is the chosen profile, 0 after Cancel. Type index 0
    // leisure, 1 corporate, 2 vendor, 3 agent, 4 other, 5 any, 6 leisure or corporate; a
    // chosen profile of another kind raises "Invalid Profile Type.".
    static void SelectProfile(int ProfileTypeIndex, const QString &ProfileName, qint64 &ProfileNumber);
    // The picker of several profiles. Numbers already in ProfileList are selected in the
    // result (one not found becomes 0); after OK the list holds the chosen profiles.
    static void SelectProfileList(int ProfileTypeIndex, const QString &ProfileName, QVector<qint64> &ProfileList);
    // Whether a profile of kind TypeCode suits the picker's type index.
    static bool ProfileTypeFits(int ProfileTypeIndex, const QString &TypeCode);
    // How the pickers run their modal dialog; tests drive it themselves.
    static std::function<int(TfmProfileQueryDlg &)> &RunPicker();

    void SetProfileTypes(int ProfileTypeIndex);
    // The profile groups of the checked kinds into the group list.
    void FillProfileGroupList();

    void Reset(bool LoadDefaults) override;
    void PrepareQuery() override;
    void UpdateButtons() override;
    void NewRecord(QObject *Sender) override;
    void ViewRecord() override;
    void SelectRecord() override;
    void HandleNoRecords() override;
    QString GetRegistryKeyName() const override { return QStringLiteral("ProfileQuery"); }
    QString GetRecNoFieldName() const override { return QStringLiteral("ProfileNo"); }

    // Starts a new profile of kind TypeCode ("I", "C", "V", "A", "O") with the name
    // criterion's text.
    void NewProfileOfType(const QString &TypeCode);
    void CopyProfile();
    // Deletes the selected profiles one after the other, each checked and confirmed.
    void DeleteProfiles();
    void PrintLabels();
    void GlobalModify();
    void ExportProfile();
    // Checks the selected profile, asks, anonymizes it and refreshes its row.
    void AnonymizeProfile();
    // The reminder query of the selected profile, or a new reminder for it.
    void ViewReminders();
    void NewReminder();

    // The column text of the travel categories of a row: the names of the categories
    // whose count is above 0, joined by "/".
    static QString TravelCategoriesText(const QVector<int> &Counts);

    // Where messages and questions reach the user; tests answer them.
    using TMessageBox = std::function<QMessageBox::StandardButton(
        QMessageBox::Icon Icon, const QString &Text, QMessageBox::StandardButtons Buttons,
        QMessageBox::StandardButton Default)>;
    TMessageBox MessageBox;
    // How the profile's reminder query runs its modal loop; tests look at it instead.
    std::function<void(class TfmReminderQueryDlg &)> RunReminderQuery;
    // Runs a modal dialog (type picker, label, global modify); tests answer them.
    std::function<int(QDialog &Dialog)> ExecDialog;
    // The file an export writes; empty when the user cancelled.
    std::function<QString()> AskJSONFileName;

    TDMLocalProfileQuery *DMProfileQuery() const { return m_dm.get(); }
    TDMAppServerClient *Connection() const { return m_connection; }

protected:
    void FormShow() override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void BuildCriteria();
    void BuildColumns();
    void BuildButtons();
    QStringList CheckedTypeCodes() const;
    QString SelectedText(const QString &FieldName);
    int RowOfRecNo(qint64 RecNo);
    QMessageBox::StandardButton Ask(QMessageBox::Icon Icon, const QString &Text, QMessageBox::StandardButtons Buttons,
                                    QMessageBox::StandardButton Default = QMessageBox::NoButton);

    TDMAppServerClient *m_connection = nullptr;
    std::unique_ptr<TDMLocalProfileQuery> m_dm;
    QStringList TravelCategoryStringList;
    QString IncludedColumns;
    bool m_quietNoRecords = false;
    // The newer profile module of the delete check, the delete and the export.
    TDMLocalNewProfile &NewProfileModule();
    std::unique_ptr<TDMLocalNewProfile> m_newProfile;
};
