#pragma once
// The profile window: one profile of any kind (leisure, corporate, vendor, agent, other)
// entered, viewed and changed on its pages, with its travelers, communications, cards,
// groups, agents and attachments. Everything is edited in the window's own profile client
// module and saved together on OK.

#include "controls/TfmBaseEditDlg.h"
#include "profiles/ui/TProfileUserRights.h"

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class TDMAppServerClient;
class TDMLocalProfile;
class TDateEdit;
class TDecimalEdit;
class TNumEdit;
class TQLXComboBranch;
class TQLXComboGLBranch;
class TVKComboCheckList;
class TVKGLNoEdit;
class TVKProfileEdit;
class TfmAddModifyAttachmentsFrame;
class TfmProfileAgentInfoframe1;
class TfmProfileCommInfoFrame1;
class TfmProfileFamilyInfoFrame1;
class TfmProfileMarketingInfoFrame1;
class TfmProfilePaymentInfoFrame1;
class TfmBaseRecQueryDlg;

class TProfileForm1 : public TfmBaseEditDlg
{
    Q_OBJECT

public:
    // Connection: the session's (null: the process's).
    explicit TProfileForm1(QWidget *Owner = nullptr, bool Modal = true, TDMAppServerClient *Connection = nullptr);
    ~TProfileForm1() override;

    // The type code of the profile edited: I, C, V, A or O.
    QString Profile_Type = QStringLiteral("I");
    // True when opened on an existing profile.
    bool ProfileView = false;
    // Set by the interface import while it drives the window.
    void SetInterfaceProcessing(bool Value) { fInterfaceProcessing = Value; }
    bool InterfaceProcessing() const { return fInterfaceProcessing; }

    TDMLocalProfile &ProfileDM() { return *m_profileDM; }
    // The session user's rights, read when the window is made.
    TProfileUserRights Rights;

    QTabWidget *PageControl = nullptr;
    QWidget *General = nullptr;
    QWidget *Communication = nullptr;
    QWidget *FamilyInfo = nullptr;
    QWidget *PaymentInfo = nullptr;
    QWidget *Groups = nullptr;
    QWidget *Marketing = nullptr;
    QWidget *AgentInfo = nullptr;
    QWidget *DefaultRates = nullptr;
    QWidget *Attachments = nullptr;

    QLabel *LabelName = nullptr;
    QLineEdit *EditName = nullptr;
    QLabel *LabelLastname = nullptr;
    QLineEdit *EditLastname = nullptr;
    QLineEdit *EditFirstname = nullptr;
    QLineEdit *EditMiddle = nullptr;
    QLineEdit *EditTitle = nullptr;
    QComboBox *ComboBoxCourtesyTitle = nullptr;
    QLineEdit *EditSalutation = nullptr;
    QLineEdit *EditAddress1 = nullptr;
    QLineEdit *EditAddress2 = nullptr;
    QLineEdit *EditAptSuite = nullptr;
    QLineEdit *EditCity = nullptr;
    QComboBox *ComboBoxState = nullptr;
    QLineEdit *EditZip = nullptr;
    QLineEdit *EditCountry = nullptr;
    QLineEdit *EditPayeeName = nullptr;
    QLineEdit *EditInterfaceID = nullptr;
    QLabel *LabelAirlineNo = nullptr;
    TNumEdit *EditAirlineNo = nullptr;
    QCheckBox *CheckBoxPreferred = nullptr;
    QCheckBox *InactiveCheckBox = nullptr;
    QLabel *LabelRate1 = nullptr;
    TDecimalEdit *EditRate1 = nullptr;
    QLabel *LabelRate2 = nullptr;
    TDecimalEdit *EditRate2 = nullptr;
    QLabel *LabelGLNameNo = nullptr;
    TVKGLNoEdit *EditGLNameNo = nullptr;
    QLabel *LabelGLNameNo2 = nullptr;
    TVKGLNoEdit *EditGLNameNo2 = nullptr;
    QLabel *LabelGLNameNo2Rate = nullptr;
    TNumEdit *EditGLNameNo2Rate = nullptr;
    QLabel *LabelCreditLimit = nullptr;
    TDecimalEdit *EditCreditLimit = nullptr;
    QLabel *LabelGLBranch = nullptr;
    TQLXComboGLBranch *ComboGLBranch = nullptr;
    QLabel *LabelBranch = nullptr;
    TQLXComboBranch *ComboBranch = nullptr;
    QLabel *LabelPrimaryAgent = nullptr;
    TVKProfileEdit *EditPrimaryAgent = nullptr;
    QLabel *LabelYPID = nullptr;
    QLineEdit *EditYPID = nullptr;
    QLabel *LabelMisc1 = nullptr;
    QLineEdit *EditMisc1 = nullptr;
    QLabel *LabelMisc2 = nullptr;
    QLineEdit *EditMisc2 = nullptr;

    QLabel *LabelBusinessType = nullptr;
    QLineEdit *EditBusinessType = nullptr;
    QLineEdit *EditOther = nullptr;
    QPlainTextEdit *MemoNotes = nullptr;
    QPlainTextEdit *MemoAdditionalNotes = nullptr;
    QLineEdit *EditStmtRemarks = nullptr;
    QLineEdit *EditTravelPref = nullptr;
    TVKComboCheckList *ComboCheckListTravelCategory = nullptr;
    QLineEdit *EditCheckRemarks = nullptr;
    QLineEdit *EditAltInterfaceId = nullptr;

    // The four edits of travel type n (1..50) are RateEdits[n - 1][0..3]: inside rate,
    // outside rate, inside amount, outside amount.
    QLabel *TravelTypeLabels[50] = {};
    TDecimalEdit *RateEdits[50][4] = {};

    TfmProfileCommInfoFrame1 *fmProfileCommInfoFrame1 = nullptr;
    TfmProfileFamilyInfoFrame1 *fmProfileFamilyInfoFrame1 = nullptr;
    TfmProfilePaymentInfoFrame1 *fmProfilePaymentInfoFrame1 = nullptr;
    TfmProfileMarketingInfoFrame1 *fmProfileMarketingInfoFrame1 = nullptr;
    TfmProfileAgentInfoframe1 *fmProfileAgentInfoframe1 = nullptr;
    TfmAddModifyAttachmentsFrame *fmAddModifyAttachmentsFrame1 = nullptr;

    // "Duplicate Interface ID (%1). Save Anyway?" (Yes/No); true: Yes.
    std::function<bool(const QString &Question)> ConfirmDuplicateID;
    // Whether the agency requires a unique, non-blank interface id on new profiles.
    std::function<bool()> RequireUniqueInterfaceID;

    void LoadRecord(qint64 RecNo, qint64 CopyRecNo) override;
    bool SaveRecord(QObject *Sender) override;
    // "View Reminders": the profile's reminder query. "Add Reminder": saves the new
    // profile and, once it is saved, opens a new reminder for it.
    QPushButton *BtnReminders = nullptr;
    void BtnRemindersClick();
    // How the reminder query runs its modal loop; tests look at it instead.
    std::function<void(class TfmReminderQueryDlg &)> RunReminderQuery;
    bool Validate() override;

    void SetDefaults(const QString &Name, const QString &LastName, const QString &FirstName, const QString &PayeeName,
                     const QString &Address, const QString &City, const QString &State, const QString &Zip,
                     const QString &Country, const QString &Other, const QString &Notes,
                     const QString &AdditionalNotes, const QString &BusinessType, const QString &InterfaceId,
                     const QString &TravelPref);
    void AddDefaultCommunication(const QString &CommValue, int CommTypeNo, bool IsPrimary, bool NoPromptOnError);
    void AddDefaultFamilyMember(const QString &FirstName, const QString &LastName);
    void SetPrimaryAgent(qint64 AgentNo, const QString &AgentID);
    bool LoadAirlineProfileVendor(const QString &AirlineId);

    void UpdateProfileCaption();
    // The controls written into the record, only where they differ.
    void UpdateProfileFromControls();

protected:
    void FormShow() override;
    void FormDestroy() override;

private:
    void BuildGeneralPage();
    void BuildMarketingPage();
    void BuildRatesPage();
    void BuildFramePages();
    void CountrySetup();
    void LoadProfile(qint64 ProfileNo, qint64 Copy_ProfileNo);
    void StartNewProfile();
    void ClearControls();
    void LoadControls();
    void LayoutByType();
    void BindFrames();
    void LoadTravelTypeRates();
    void StoreTravelTypeRates();
    void StoreTravelCategories();
    void NameChanged();
    void PageChanged(int Index);
    void PrimaryAgentCreateNew();
    void WatchChanges();
    void ShowGeneralPage(QWidget *Focus);

    std::unique_ptr<TDMLocalProfile> m_profileDM;
    TDMAppServerClient *m_connection = nullptr;
    bool fInterfaceProcessing = false;
    bool m_loading = false;
    QString m_storedInterfaceID;
};

// Opens a new profile of the type; Name fills the name (and an agent's interface id when
// it fits). Modeless: -1 at once; modal: the saved profile's number, -1 after Cancel.
qint64 NewProfile(const QString &ProfileType, const QString &Name, bool Modal, QWidget *AOwner = nullptr);
// Opens a profile; Page 4 the Payment Info page, 2 the Travelers page. Nothing for -1.
void ShowProfile(qint64 ProfileNo, int Page, bool Modal, TfmBaseRecQueryDlg *QueryFm = nullptr,
                 QWidget *AOwner = nullptr);
// A new profile filled from another. Modal: the new profile's number after OK, else 0.
qint64 NewProfileFromCopy(qint64 CopyProfileNo, bool Modal, QWidget *AOwner = nullptr);
