/*
 * Edits one profile of type I, C, V, A or O in a window of tabbed pages, and offers routines and
 * shell actions that open it. The constructor builds the pages and creates the local data module.
 * LoadProfile fills the module, copies its rows into the controls, arranges the window for the
 * type and binds the list frames to their datasets. Saving goes the other way: Validate,
 * UpdateProfileFromControls, then the module's SaveProfile. Profile_Type steers loading, layout
 * and storing, and whether a control is hidden decides what a save does with its column, so the
 * layout must follow each load.
 */
#include "profiles/ui/TProfileForm1.h"

#include "controls/ControlErrors.h"
#include "controls/TCDSListView.h"
#include "controls/TDecimalEdit.h"
#include "controls/TNumEdit.h"
#include "controls/TQLXComboBranch.h"
#include "controls/TQLXComboGLBranch.h"
#include "controls/TShellActions.h"
#include "controls/TVKComboCheckList.h"
#include "controls/TVKGLNoEdit.h"
#include "controls/TVKProfileEdit.h"
#include "foundation/system/GlobalConsts.h"
#include "foundation/text/Misc.h"
#include "framework/client/TGlobalDefaults.h"
#include "framework/client/TSessionValues.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "profiles/client/TDMLocalProfile.h"
#include "profiles/client/TdmLocalAirlineProfile.h"
#include "profiles/ui/ProfileFormRules.h"
#include "profiles/ui/ReminderRoutines.h"
#include "profiles/ui/TfmAddModifyAttachmentsFrame.h"
#include "profiles/ui/TfmAddModifyTravelerCardsDlg.h"
#include "profiles/ui/TfmAddModifyTravelerCommsDlg.h"
#include "profiles/ui/TfmProfileCommInfoFrame1.h"
#include "profiles/ui/TfmProfilePaymentInfoFrame1.h"
#include "profiles/ui/TfmProfileQueryDlg.h"
#include "profiles/ui/TfmReminderQueryDlg.h"
#include "profiles/ui/TfmTravelerQueryDlg.h"
#include "profiles/ui/TfmProfileAgentInfoframe1.h"
#include "profiles/ui/TfmProfileFamilyInfoFrame1.h"
#include "profiles/ui/TfmProfileMarketingInfoFrame1.h"
#include "setup/ui/THistoryForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QBoxLayout>
#include <QVBoxLayout>

namespace
{
// For columns that have to exist: the result is used without a null test. Where a column may be
// absent, the code takes FindField and checks.
TField *F(TDataSet &Ds, const char *Name)
{
    return Ds.FieldByName(QString::fromLatin1(Name));
}

// The two types treated as clients: they get credit limit, branch, primary agent and the Agents
// page, and their people are called travelers instead of contacts.
bool IsClientType(const QString &Type)
{
    return Type == QLatin1String("I") || Type == QLatin1String("C");
}

// Edits the row on its first real change, so that an unchanged row stays unchanged.
class TRowWriter
{
public:
    // The writer remembers no position and writes to whatever row is current, so the dataset must
    // not be moved between the first write and Finish.
    explicit TRowWriter(TClientDataSet &Ds) : m_ds(Ds) {}
    TField *Field(const char *Name) { return F(m_ds, Name); }
    // Writes without comparing, so callers test for a difference first; otherwise an unchanged row
    // would be put into edit state.
    void Assign(const char *Name, const QVariant &Value)
    {
        Touch();
        Field(Name)->SetValue(Value);
    }
    // Text columns: assigned when the text differs.
    void Text(const char *Name, const QString &Value)
    {
        if (Field(Name)->AsString() != Value)
            Assign(Name, Value);
    }
    // A null column of an empty text becomes an empty string.
    void TextNotNull(const char *Name, const QString &Value)
    {
        // A null column reads as empty text, so comparing texts alone cannot tell the two apart.
        // With a null LastName and an empty edit, Text would leave the null, while this stores "".
        if (Field(Name)->AsString() != Value || (Value.isEmpty() && Field(Name)->IsNull()))
            Assign(Name, Value);
    }
    // Number columns: Blank clears a column that is not null; otherwise assigned when
    // null or different.
    void Number(const char *Name, bool Blank, qint64 Value)
    {
        // The null test keeps "nothing entered" and 0 apart: a null column with an entered 0 is
        // written, a stored 0 with an entered 0 is not, and a stored 0 with a blank edit is
        // cleared.
        TField *f = Field(Name);
        if (Blank) {
            if (!f->IsNull()) {
                Touch();
                f->Clear();
            }
        } else if (f->IsNull() || f->AsLargeInt() != Value) {
            Touch();
            f->SetAsLargeInt(Value);
        }
    }
    void Finish()
    {
        // Posts nothing if no value differed. A row the caller appended before making the writer
        // is posted too, since the dataset is then in insert state.
        if (m_ds.State() == dsEdit || m_ds.State() == dsInsert)
            m_ds.Post();
    }

private:
    void Touch()
    {
        // An appended row is already in insert state and must stay there, so Edit is called only
        // from a browsing state.
        if (m_ds.State() != dsEdit && m_ds.State() != dsInsert)
            m_ds.Edit();
    }
    TClientDataSet &m_ds;
};

QString YN(bool Value)
{
    return Value ? QStringLiteral("Y") : QStringLiteral("N");
}

const QStringList kCourtesyTitles = {QStringLiteral("Dr."),  QStringLiteral("Mr."),        QStringLiteral("Mrs."),
                                     QStringLiteral("Miss"), QStringLiteral("Ms."),        QStringLiteral("Mr. & Mrs."),
                                     QStringLiteral("Mr. and Mrs.")};
// Moves to the first row whose integer column holds Value; false (at the end) when none.
bool Find(TClientDataSet &Ds, const char *Name, int Value)
{
    // Searches from the first row and so loses the caller's position. Null is skipped, so that it
    // cannot pass for a 0.
    for (Ds.First(); !Ds.Eof(); Ds.Next())
        if (!F(Ds, Name)->IsNull() && F(Ds, Name)->AsInteger() == Value)
            return true;
    return false;
}

// The order must match the captions and names in BuildRatesPage: index c means the same column in
// RateEdits[n][c], when loading and when storing.
const char *const kRateColumns[4] = {"InsideRate", "OutsideRate", "InsideAmt", "OutsideAmt"};
} // namespace

// The pages come first, because the frames created with them are wired up further down, and the
// data module is created before anything that takes its address.
TProfileForm1::TProfileForm1(QWidget *Owner, bool Modal, TDMAppServerClient *Connection)
    : TfmBaseEditDlg(Owner, Modal), m_connection(Connection)
{
    setObjectName(QStringLiteral("ProfileForm1"));
    setWindowTitle(QStringLiteral("Profile"));
    resize(820, 620);
    CheckBoxContinue->setText(QStringLiteral("&Continue entering Profiles"));
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl1"));
    // The cast relies on the base dialog having a QVBoxLayout; the pages go above everything it
    // already holds.
    static_cast<QVBoxLayout *>(layout())->insertWidget(0, PageControl, 1);
    BuildGeneralPage();
    BuildFramePages();
    BuildMarketingPage();
    BuildRatesPage();
    // Pages in their order on the window.
    for (QWidget *page : {General, Communication, FamilyInfo, PaymentInfo, Groups, Marketing, AgentInfo, DefaultRates,
                          Attachments})
        PageControl->addTab(page, page->property("caption").toString());
    // Connected after the tabs are added, so the signal sent for the first tab does not reach
    // PageChanged while the data module does not exist yet.
    connect(PageControl, &QTabWidget::currentChanged, this, &TProfileForm1::PageChanged);

    m_profileDM = TDMBaseLocalDatasnap::Create<TDMLocalProfile>(m_connection);
    Rights = TProfileUserRights::Read(m_connection);
    fmProfileFamilyInfoFrame1->Authorization = Rights.Authorization;
    fmProfilePaymentInfoFrame1->EnableViewFullCCNo = Rights.EnableViewFullCCNo;
    // Both dialogs work on this form's own data module, so what they change becomes part of the
    // profile being edited and is saved with it.
    fmProfileFamilyInfoFrame1->EditTravelerDetails = [this](bool Cards) {
        return Cards ? TfmAddModifyTravelerCardsDlg::Execute(this, *m_profileDM, RecNo(), Rights.EnableViewFullCCNo)
                     : TfmAddModifyTravelerCommsDlg::Execute(this, *m_profileDM, RecNo());
    };
    // The search runs before the dialog is shown, so without a hit no window appears. Choice is
    // filled only after a traveler was picked and confirmed; on every false it keeps what the
    // caller had in it.
    fmProfileFamilyInfoFrame1->SearchTraveler = [this](const QString &First, const QString &Middle,
                                                       const QString &Last, TTravelerChoice &Choice) {
        TfmTravelerQueryDlg search(this, true, m_connection);
        search.setSizeGripEnabled(true);
        search.Reset(true);
        search.EditFirstName->setText(First);
        search.EditMiddleName->setText(Middle);
        search.EditLastName->setText(Last);
        search.AllowSelect = true;
        try {
            search.DoQueryClick(false);
        } catch (const std::exception &) {
            // No rows, or the search failed: the traveler is added as typed.
            return false;
        }
        TClientDataSet *rows = search.MainQuery();
        if (!rows || !rows->Active() || rows->RecordCount() == 0)
            return false;
        if (search.exec() != QDialog::Accepted || search.SelectedPassengerNo == 0)
            return false;
        Choice.PassengerNo = search.SelectedPassengerNo;
        Choice.FirstName = search.SelectedPassengerFirstName;
        Choice.MiddleName = search.SelectedPassengerMiddleName;
        Choice.LastName = search.SelectedPassengerLastName;
        Choice.ProfileNo = search.SelectedPassengerAssociatedProfileNo;
        return true;
    };
    fmProfileFamilyInfoFrame1->ShowAssociatedProfiles = [this](qint64 PassengerNo) {
        auto *query = new TfmProfileQueryDlg(this, false, m_connection);
        query->setSizeGripEnabled(true);
        query->Reset(true);
        // Set after Reset, so that clearing the criteria cannot wipe it, and before the search
        // that needs it.
        query->PassengerNo = PassengerNo;
        query->setWindowTitle(QStringLiteral("Associated Profiles"));
        query->show();
        ControlErrors::Run(query, [query] { query->DoQueryClick(false); });
    };
    // The click alone marks the profile as changed, whatever becomes of the dialog it opens.
    for (auto *frame : std::initializer_list<TfmBaseAddModifyCDSFrame *>{
             fmProfileCommInfoFrame1, fmProfilePaymentInfoFrame1, fmProfileFamilyInfoFrame1,
             fmProfileMarketingInfoFrame1, fmProfileAgentInfoframe1})
        for (QPushButton *b : {frame->AddButton, frame->UpdateButton, frame->DeleteButton})
            connect(b, &QPushButton::clicked, this, [this] { SetChanged(true); });
    // The frames get a plain pointer; the form keeps the ownership. The communications frame
    // receives its pointer in LoadProfile.
    fmProfileFamilyInfoFrame1->ProfileDM = m_profileDM.get();
    fmProfileMarketingInfoFrame1->ProfileDM = m_profileDM.get();
    fmProfileAgentInfoframe1->ProfileDM = m_profileDM.get();

    ConfirmDuplicateID = [this](const QString &Question) {
        return QMessageBox::question(this, windowTitle(), Question, QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    };
    // Reads the setting at each call, so a later change of the global default counts for the next
    // Validate.
    RequireUniqueInterfaceID = [] { return TGlobalDefaults::Instance().NotAllowBlankDupeInterfaceID; };
    BtnReminders = new QPushButton(QStringLiteral("View Reminders"), this);
    BtnReminders->setObjectName(QStringLiteral("BtnReminders"));
    // Beside History in the button row.
    if (QLayout *main = layout())
        for (int i = 0; i < main->count(); ++i)
            if (auto *row = qobject_cast<QBoxLayout *>(main->itemAt(i)->layout()); row && row->indexOf(BtnHistory) >= 0) {
                // The button row is a layout nested in the main one. Items that are widgets have
                // no layout and are passed over by the cast.
                row->insertWidget(row->indexOf(BtnHistory) + 1, BtnReminders);
                break;
            }
    connect(BtnReminders, &QPushButton::clicked, this, [this] { ControlErrors::Run(this, [this] { BtnRemindersClick(); }); });
    connect(BtnHistory, &QPushButton::clicked, this, [this] {
        ControlErrors::Run(this, [this] { ShowRecordHistory(RecNo(), QStringLiteral("PROFILE"), QStringLiteral("Profile"), m_connection); });
    });
    CountrySetup();
    WatchChanges();
    PageControl->setCurrentWidget(General);
}

// The data module is a member and is destroyed before the child widgets, which the base class
// frees later. Without this step the lists would still point at datasets that are gone.
TProfileForm1::~TProfileForm1()
{
    // The frames' lists hold the module's datasets.
    for (auto *frame : std::initializer_list<TfmBaseAddModifyCDSFrame *>{
             fmProfileCommInfoFrame1, fmProfilePaymentInfoFrame1, fmProfileFamilyInfoFrame1,
             fmProfileMarketingInfoFrame1, fmProfileAgentInfoframe1, fmAddModifyAttachmentsFrame1})
        if (frame)
            frame->AddModifyListView->SetDataset(nullptr);
}

void TProfileForm1::BuildGeneralPage()
{
    General = new QWidget;
    General->setObjectName(QStringLiteral("General"));
    // The constructor reads this property as the tab's text when it adds the pages, so each page
    // needs one.
    General->setProperty("caption", QStringLiteral("General"));
    auto *grid = new QGridLayout(General);
    auto edit = [this](const char *Name, int MaxLength) {
        auto *e = new QLineEdit(General);
        e->setObjectName(QString::fromLatin1(Name));
        // A length of 0 leaves Qt's own limit in place; the read-only profile id uses it.
        if (MaxLength > 0)
            e->setMaxLength(MaxLength);
        return e;
    };
    // The label goes into column Col and the control into Col + 1, over Span columns. The label is
    // returned because some must be hidden or renamed with their control in LayoutByType or
    // CountrySetup.
    auto place = [this, grid](const char *Caption, QWidget *W, int Row, int Col, int Span = 1) {
        auto *l = new QLabel(QString::fromLatin1(Caption), General);
        l->setBuddy(W);
        grid->addWidget(l, Row, Col);
        grid->addWidget(W, Row, Col + 1, 1, Span);
        return l;
    };
    EditName = edit("EditName", 150);
    LabelName = place("&Name", EditName, 0, 0, 3);
    EditLastname = edit("EditLastname", 50);
    LabelLastname = place("&Last Name", EditLastname, 1, 0);
    EditFirstname = edit("EditFirstname", 50);
    place("&First Name", EditFirstname, 1, 2);
    EditMiddle = edit("EditMiddle", 50);
    place("&Middle", EditMiddle, 2, 0);
    EditTitle = edit("EditTitle", 15);
    place("&Title", EditTitle, 2, 2);
    ComboBoxCourtesyTitle = new QComboBox(General);
    ComboBoxCourtesyTitle->setObjectName(QStringLiteral("ComboBoxCourtesyTitle"));
    ComboBoxCourtesyTitle->setEditable(true);
    ComboBoxCourtesyTitle->addItems(kCourtesyTitles);
    place("&Courtesy Title", ComboBoxCourtesyTitle, 3, 0);
    EditSalutation = edit("EditSalutation", 80);
    place("&Salutation", EditSalutation, 3, 2);
    EditAddress1 = edit("EditAddress1", 80);
    place("&Address", EditAddress1, 4, 0, 3);
    EditAddress2 = edit("EditAddress2", 80);
    place("", EditAddress2, 5, 0, 3);
    EditAptSuite = edit("EditAptSuite", 20);
    place("Apt/Suite", EditAptSuite, 6, 0);
    EditCity = edit("EditCity", 80);
    place("Cit&y", EditCity, 6, 2);
    ComboBoxState = new QComboBox(General);
    ComboBoxState->setObjectName(QStringLiteral("ComboBoxState"));
    ComboBoxState->setEditable(true);
    ComboBoxState->lineEdit()->setMaxLength(30);
    place("State", ComboBoxState, 7, 0);
    EditZip = edit("EditZip", 12);
    place("Zip Code", EditZip, 7, 2);
    EditCountry = edit("EditCountry", 80);
    place("Countr&y", EditCountry, 8, 0);
    EditPayeeName = edit("EditPayeeName", 128);
    place("&Payee Name", EditPayeeName, 8, 2);
    EditInterfaceID = edit("EditInterfaceID", 10);
    place("&Interface ID", EditInterfaceID, 9, 0);
    EditAirlineNo = new TNumEdit(General);
    EditAirlineNo->setObjectName(QStringLiteral("EditAirlineNo"));
    EditAirlineNo->SetAllowBlank(true);
    EditAirlineNo->SetNumType(vkntInteger);
    // An airline's number is its three-digit code: "006" is shown as the airline writes it.
    EditAirlineNo->SetMax(999);
    EditAirlineNo->SetLeadZeros(true);
    LabelAirlineNo = place("Airline No", EditAirlineNo, 9, 2);
    CheckBoxPreferred = new QCheckBox(QStringLiteral("Preferred"), General);
    CheckBoxPreferred->setObjectName(QStringLiteral("CheckBoxPreferred"));
    grid->addWidget(CheckBoxPreferred, 10, 1);
    InactiveCheckBox = new QCheckBox(QStringLiteral("Inactive"), General);
    InactiveCheckBox->setObjectName(QStringLiteral("InactiveCheckBox"));
    grid->addWidget(InactiveCheckBox, 10, 3);
    // Two decimals mean the value is held in hundredths: a stored 1250 shows as 12.50. Blank is
    // allowed and stands for a null column.
    auto rate = [this](const char *Name) {
        auto *e = new TDecimalEdit(General);
        e->setObjectName(QString::fromLatin1(Name));
        e->SetAllowBlank(true);
        e->SetDecimals(2);
        return e;
    };
    EditRate1 = rate("EditRate1");
    LabelRate1 = place("Inside Rate", EditRate1, 11, 0);
    EditRate2 = rate("EditRate2");
    LabelRate2 = place("Outside Rate", EditRate2, 11, 2);
    EditGLNameNo = new TVKGLNoEdit(General);
    EditGLNameNo->setObjectName(QStringLiteral("EditGLNameNo"));
    LabelGLNameNo = place("G/L Account", EditGLNameNo, 12, 0);
    EditGLNameNo2 = new TVKGLNoEdit(General);
    EditGLNameNo2->setObjectName(QStringLiteral("EditGLNameNo2"));
    LabelGLNameNo2 = place("G/L Account 2", EditGLNameNo2, 12, 2);
    EditGLNameNo2Rate = new TNumEdit(General);
    EditGLNameNo2Rate->setObjectName(QStringLiteral("EditGLNameNo2Rate"));
    EditGLNameNo2Rate->SetAllowBlank(true);
    EditGLNameNo2Rate->SetNumType(vkntInteger);
    LabelGLNameNo2Rate = place("G/L Rate", EditGLNameNo2Rate, 13, 0);
    ComboGLBranch = new TQLXComboGLBranch(General);
    ComboGLBranch->setObjectName(QStringLiteral("ComboGLBranch"));
    ComboGLBranch->SetAllowBlank(true);
    LabelGLBranch = place("G/L Branch", ComboGLBranch, 13, 2);
    EditCreditLimit = new TDecimalEdit(General);
    EditCreditLimit->setObjectName(QStringLiteral("EditCreditLimit"));
    EditCreditLimit->SetAllowBlank(true);
    EditCreditLimit->SetIsCurrency(true);
    LabelCreditLimit = place("Credit Limit", EditCreditLimit, 14, 0);
    ComboBranch = new TQLXComboBranch(General);
    ComboBranch->setObjectName(QStringLiteral("ComboBranch"));
    ComboBranch->SetAllowBlank(true);
    LabelBranch = place("Branch", ComboBranch, 14, 2);
    EditPrimaryAgent = new TVKProfileEdit(General);
    EditPrimaryAgent->setObjectName(QStringLiteral("EditPrimaryAgent"));
    EditPrimaryAgent->ProfileTypes = prAgent;
    EditPrimaryAgent->AllowNew = true;
    LabelPrimaryAgent = place("Primary A&gent", EditPrimaryAgent, 15, 0);
    connect(EditPrimaryAgent, &TVKBaseComboEdit::OnCreateNew, this, [this] { PrimaryAgentCreateNew(); });
    EditYPID = edit("EditYPID", 0);
    EditYPID->setReadOnly(true);
    LabelYPID = place("Parlo Profile ID", EditYPID, 15, 2);
    EditMisc1 = edit("EditMisc1", 20);
    LabelMisc1 = place("VAT/ABN No", EditMisc1, 16, 0);
    EditMisc2 = edit("EditMisc2", 20);
    LabelMisc2 = place("ACN No", EditMisc2, 16, 2);
    grid->setRowStretch(17, 1);

    // Uses textChanged and not textEdited, so that names set by code, as in loading or
    // SetDefaults, rebuild the full name as well.
    connect(EditLastname, &QLineEdit::textChanged, this, [this] { NameChanged(); });
    connect(EditFirstname, &QLineEdit::textChanged, this, [this] { NameChanged(); });
    connect(EditName, &QLineEdit::textChanged, this, [this] { UpdateProfileCaption(); });
    // Interface ids show upper-cased.
    for (QLineEdit *e : {EditInterfaceID})
        connect(e, &QLineEdit::textEdited, e, [e](const QString &T) {
            // setText moves the cursor to the end, so its position is put back for typing in the
            // middle. It sends no textEdited, so the handler does not call itself.
            if (T != T.toUpper()) {
                const int pos = e->cursorPosition();
                e->setText(T.toUpper());
                e->setCursorPosition(pos);
            }
        });
}

void TProfileForm1::BuildMarketingPage()
{
    Marketing = new QWidget;
    Marketing->setObjectName(QStringLiteral("Marketing"));
    Marketing->setProperty("caption", QStringLiteral("Marketing"));
    auto *grid = new QGridLayout(Marketing);
    auto place = [this, grid](const char *Caption, QWidget *W, const char *Name, int Row) {
        W->setObjectName(QString::fromLatin1(Name));
        auto *l = new QLabel(QString::fromLatin1(Caption), Marketing);
        l->setBuddy(W);
        grid->addWidget(l, Row, 0);
        grid->addWidget(W, Row, 1);
        return l;
    };
    auto edit = [this](int MaxLength) {
        auto *e = new QLineEdit(Marketing);
        e->setMaxLength(MaxLength);
        return e;
    };
    EditBusinessType = edit(50);
    LabelBusinessType = place("&Business Affil", EditBusinessType, "EditBusinessType", 0);
    EditOther = edit(80);
    place("&Other", EditOther, "EditOther", 1);
    MemoNotes = new QPlainTextEdit(Marketing);
    place("&Notes", MemoNotes, "MemoNotes", 2);
    MemoAdditionalNotes = new QPlainTextEdit(Marketing);
    place("A&dditional Notes", MemoAdditionalNotes, "MemoAdditionalNotes", 3);
    EditStmtRemarks = edit(128);
    place("&Statement Remarks", EditStmtRemarks, "EditStmtRemarks", 4);
    EditTravelPref = edit(128);
    place("&Travel Preference", EditTravelPref, "EditTravelPref", 5);
    ComboCheckListTravelCategory = new TVKComboCheckList(Marketing);
    // The list is one text with CR between the entries.
    QStringList categories = GlobalConsts::StrTravelCategoryItemList.split(u'\r', Qt::SkipEmptyParts);
    if (categories.isEmpty()) // before the translations are filled
        categories = {QStringLiteral("Air"),       QStringLiteral("Hotel"),          QStringLiteral("Car"),
                      QStringLiteral("Cruise"),    QStringLiteral("Tour"),           QStringLiteral("Rail"),
                      QStringLiteral("Transportation"), QStringLiteral("Insurance"), QStringLiteral("Serv Fee"),
                      QStringLiteral("Other")};
    // The position in this list is the stored number less one: in the built-in list "Air" is 1 and
    // "Other" is 10. Reordering the entries would change the meaning of stored rows.
    ComboCheckListTravelCategory->SetItems(categories);
    place("Travel &Categories", ComboCheckListTravelCategory, "ComboCheckListTravelCategory", 6);
    EditCheckRemarks = edit(128);
    place("&Check Remarks", EditCheckRemarks, "EditCheckRemarks", 7);
    EditAltInterfaceId = edit(20);
    place("&Alternate Interface ID", EditAltInterfaceId, "EditAltInterfaceId", 8);
    connect(EditAltInterfaceId, &QLineEdit::textEdited, EditAltInterfaceId, [this](const QString &T) {
        if (T != T.toUpper()) {
            const int pos = EditAltInterfaceId->cursorPosition();
            EditAltInterfaceId->setText(T.toUpper());
            EditAltInterfaceId->setCursorPosition(pos);
        }
    });
}

// Builds a fixed table of 50 travel types with four amounts each. Row n (0-based) belongs to
// TravelType_LinkNo n + 1; the row captions are filled in by CountrySetup.
void TProfileForm1::BuildRatesPage()
{
    DefaultRates = new QWidget;
    DefaultRates->setObjectName(QStringLiteral("DefaultRates"));
    DefaultRates->setProperty("caption", QStringLiteral("Default Rates"));
    auto *outer = new QVBoxLayout(DefaultRates);
    auto *scroll = new QScrollArea(DefaultRates);
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);
    auto *inner = new QWidget;
    auto *grid = new QGridLayout(inner);
    const char *const captions[4] = {"Inside Rate", "Outside Rate", "Inside Amount", "Outside Amount"};
    const char *const names[4] = {"tt%1insiderate", "tt%1Outsiderate", "tt%1insideamt", "tt%1outsideamt"};
    for (int c = 0; c < 4; ++c)
        grid->addWidget(new QLabel(QString::fromLatin1(captions[c]), inner), 0, c + 1);
    for (int n = 0; n < 50; ++n) {
        TravelTypeLabels[n] = new QLabel(inner);
        TravelTypeLabels[n]->setObjectName(QStringLiteral("ttlabel%1").arg(n + 1));
        grid->addWidget(TravelTypeLabels[n], n + 1, 0);
        for (int c = 0; c < 4; ++c) {
            auto *e = new TDecimalEdit(inner);
            // The number in the name is 1-based: the second column of the third row is
            // "tt3Outsiderate".
            e->setObjectName(QString::fromLatin1(names[c]).arg(n + 1));
            e->SetAllowBlank(true);
            e->SetDecimals(2);
            grid->addWidget(e, n + 1, c + 1);
            RateEdits[n][c] = e;
        }
    }
    scroll->setWidget(inner);
}

// Creates the pages that hold only a list frame. The data module does not exist yet at this point,
// so the frames get their pointers and datasets later, from the constructor, LoadProfile and
// BindFrames.
void TProfileForm1::BuildFramePages()
{
    auto page = [](const char *Name, const char *Caption) {
        auto *w = new QWidget;
        w->setObjectName(QString::fromLatin1(Name));
        w->setProperty("caption", QString::fromLatin1(Caption));
        auto *l = new QVBoxLayout(w);
        l->setContentsMargins(4, 4, 4, 4);
        return w;
    };
    Communication = page("Communication", "Communications");
    FamilyInfo = page("FamilyInfo", "Travelers");
    PaymentInfo = page("PaymentInfo", "Payment Info");
    Groups = page("Groups", "Groups");
    AgentInfo = page("AgentInfo", "Agents");
    Attachments = page("Attachments", "Attachments");
    fmProfileCommInfoFrame1 = new TfmProfileCommInfoFrame1(Communication);
    fmProfileCommInfoFrame1->setObjectName(QStringLiteral("fmProfileCommInfoFrame1"));
    Communication->layout()->addWidget(fmProfileCommInfoFrame1);
    fmProfilePaymentInfoFrame1 = new TfmProfilePaymentInfoFrame1(PaymentInfo);
    fmProfilePaymentInfoFrame1->setObjectName(QStringLiteral("fmProfilePaymentInfoFrame1"));
    PaymentInfo->layout()->addWidget(fmProfilePaymentInfoFrame1);
    fmProfileFamilyInfoFrame1 = new TfmProfileFamilyInfoFrame1(FamilyInfo);
    FamilyInfo->layout()->addWidget(fmProfileFamilyInfoFrame1);
    fmProfileMarketingInfoFrame1 = new TfmProfileMarketingInfoFrame1(Groups);
    Groups->layout()->addWidget(fmProfileMarketingInfoFrame1);
    fmProfileAgentInfoframe1 = new TfmProfileAgentInfoframe1(AgentInfo);
    AgentInfo->layout()->addWidget(fmProfileAgentInfoframe1);
    fmAddModifyAttachmentsFrame1 = new TfmAddModifyAttachmentsFrame(Attachments, m_connection);
    fmAddModifyAttachmentsFrame1->setObjectName(QStringLiteral("fmAddModifyAttachmentsFrame1"));
    Attachments->layout()->addWidget(fmAddModifyAttachmentsFrame1);
}

// Adapts the tax number fields, the state list and the travel type names to the session's country
// version. It runs once, from the constructor, so a later change of that version does not reach an
// open form.
void TProfileForm1::CountrySetup()
{
    const int country = TSessionValues::Current().CountryVersionNo;
    // Versions 2 to 8 show the first number: 2, 4 and 8 as "VAT No", 5 as "ABN No", and 3, 6 and 7
    // with the caption taken from StrABNVAT. The second number appears for 5 only.
    const bool vat = country >= 2 && country <= 8;
    LabelMisc1->setVisible(vat);
    EditMisc1->setVisible(vat);
    if (country == 2 || country == 4 || country == 8)
        LabelMisc1->setText(QStringLiteral("VAT No"));
    else if (country == 5)
        LabelMisc1->setText(QStringLiteral("ABN No"));
    else
        LabelMisc1->setText(GlobalConsts::StrABNVAT + QStringLiteral(" No"));
    LabelMisc2->setVisible(country == 5);
    EditMisc2->setVisible(country == 5);
    // Counties keep their case; states and provinces are codes.
    if (country != 4)
        connect(ComboBoxState->lineEdit(), &QLineEdit::textEdited, this, [this](const QString &T) {
            if (T != T.toUpper())
                ComboBoxState->setEditText(T.toUpper());
        });
    // For versions 5 and 8 the box has no list, and the state is typed freely.
    if (country != 5 && country != 8)
        ComboBoxState->addItems(GlobalConsts::StrStateItemList.split(u'\r', Qt::SkipEmptyParts));
    // Adding entries to an empty combo box selects the first one; without this a new profile would
    // begin with a state nobody chose.
    ComboBoxState->setCurrentIndex(-1);
    const QStringList &types = TGlobalDefaults::Instance().TravelTypeList;
    // Beyond the end of the list value() gives an empty text, so spare rows have no caption.
    for (int n = 0; n < 50; ++n)
        TravelTypeLabels[n]->setText(types.value(n));
}

// Marks the form as changed on user input only. The signals for edits, check boxes and combo boxes
// do not fire when code sets a value. A memo has just textChanged, which fires for both, so it is
// guarded by m_loading.
void TProfileForm1::WatchChanges()
{
    for (QWidget *page : {General, Marketing, DefaultRates}) {
        for (QLineEdit *e : page->findChildren<QLineEdit *>())
            connect(e, &QLineEdit::textEdited, this, [this] { SetChanged(true); });
        for (QPlainTextEdit *e : page->findChildren<QPlainTextEdit *>())
            connect(e, &QPlainTextEdit::textChanged, this, [this] {
                if (!m_loading)
                    SetChanged(true);
            });
        for (QCheckBox *c : page->findChildren<QCheckBox *>())
            connect(c, &QCheckBox::clicked, this, [this] { SetChanged(true); });
        for (QComboBox *c : page->findChildren<QComboBox *>())
            connect(c, &QComboBox::activated, this, [this] { SetChanged(true); });
    }
}

void TProfileForm1::FormShow()
{
    TfmBaseEditDlg::FormShow();
    LoadWindowSizeFromRegistry(QStringLiteral("Profile"), CheckBoxContinue, false);
}

void TProfileForm1::FormDestroy()
{
    // The attachments frame is finished before the base class goes on with its own teardown.
    if (fmAddModifyAttachmentsFrame1)
        fmAddModifyAttachmentsFrame1->Finalize();
    TfmBaseEditDlg::FormDestroy();
}

// Runs on each change of the name and once after loading, because type, record number and new
// state also enter the caption and change without a signal.
void TProfileForm1::UpdateProfileCaption()
{
    SetWindowCaption(ProfileFormRules::Caption(Profile_Type, IsNew(), RecNo(), EditName->text()));
}

void TProfileForm1::NameChanged()
{
    if (Profile_Type == QLatin1String("I"))
        EditName->setText(ProfileFormRules::JoinedName(EditLastname->text(), EditFirstname->text()));
}

void TProfileForm1::PageChanged(int Index)
{
    QWidget *page = PageControl->widget(Index);
    // While a profile is loading, the datasets and the frames' bindings are not settled, so tab
    // changes are ignored then.
    if (m_loading || !page)
        return;
    ControlErrors::Run(this, [this, page] {
        // Row counts are taken again on each visit, because work on another page, such as the
        // traveler dialogs, may have added or removed rows in these datasets.
        if (page == Communication) {
            fmProfileCommInfoFrame1->Initialize(*m_profileDM);
            fmProfileCommInfoFrame1->AddModifyListView->SetItemCount(m_profileDM->ProfileCommCDS().RecordCount());
            fmProfileCommInfoFrame1->AddModifyListView->viewport()->update();
        } else if (page == PaymentInfo) {
            fmProfilePaymentInfoFrame1->AddModifyListView->SetItemCount(m_profileDM->ProfileCCCDS().RecordCount());
            fmProfilePaymentInfoFrame1->AddModifyListView->viewport()->update();
        } else if (page == FamilyInfo)
            fmProfileFamilyInfoFrame1->Initialize(nullptr);
        else if (page == Groups)
            fmProfileMarketingInfoFrame1->Initialize(nullptr);
        else if (page == AgentInfo)
            fmProfileAgentInfoframe1->Initialize(nullptr);
        else if (page == Attachments) {
            fmAddModifyAttachmentsFrame1->Initialize(nullptr);
            // Permission 0 makes the attachments read-only; this is set before the dataset is
            // handed over.
            fmAddModifyAttachmentsFrame1->SetReadOnly(Rights.ProfilePermissions == 0);
            fmAddModifyAttachmentsFrame1->SetDataset(&m_profileDM->ProfileAttachmentsCDS());
        }
    });
}

void TProfileForm1::ShowGeneralPage(QWidget *Focus)
{
    PageControl->setCurrentWidget(General);
    // Focus is moved only in a visible window, as this also serves forms filled by code without
    // being shown.
    if (Focus && isVisible())
        Focus->setFocus();
}

void TProfileForm1::LoadRecord(qint64 RecNo, qint64 CopyRecNo)
{
    TfmBaseEditDlg::LoadRecord(RecNo, CopyRecNo);
    LoadProfile(RecNo, CopyRecNo);
}

// Creates an empty profile row of Profile_Type and blanks the window. Profile_Type must be set
// before, since the data module and SetDefaults both go by it.
void TProfileForm1::StartNewProfile()
{
    SetRecNo(m_profileDM->NewProfile(Profile_Type, false));
    // Clearing the memos sends textChanged, which would otherwise mark the untouched new profile
    // as changed.
    m_loading = true;
    ClearControls();
    SetDefaults({}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {});
    m_loading = false;
    // A profile that was never saved has no history to show.
    BtnHistory->hide();
    ComboBranch->SetShowInactive(false);
}

void TProfileForm1::ClearControls()
{
    for (QWidget *page : {General, Marketing, DefaultRates}) {
        // The search also finds the line edits inside combo boxes. Those are skipped here and
        // reset through their own combo boxes below.
        for (QLineEdit *e : page->findChildren<QLineEdit *>())
            if (!qobject_cast<QComboBox *>(e->parentWidget()))
                e->clear();
        for (QPlainTextEdit *e : page->findChildren<QPlainTextEdit *>())
            e->clear();
        for (QCheckBox *c : page->findChildren<QCheckBox *>())
            c->setChecked(false);
    }
    ComboBoxCourtesyTitle->setCurrentIndex(-1);
    ComboBoxCourtesyTitle->setEditText(QString());
    ComboBoxState->setCurrentIndex(-1);
    ComboBoxState->setEditText(QString());
    // -1 is "none" for the branch boxes, while 0 is "none" for the accounts and the agent.
    // UpdateProfileFromControls relies on the same values.
    ComboBranch->SetNumber(-1);
    ComboGLBranch->SetNumber(-1);
    EditGLNameNo->SetGLNo(0);
    EditGLNameNo2->SetGLNo(0);
    EditPrimaryAgent->SetProfileNo(0);
    ComboCheckListTravelCategory->SetAllChecked(false);
}

// ProfileNo -1 means a new profile, optionally filled from Copy_ProfileNo; any other number is
// loaded. The common part below needs RecNo and Profile_Type, which both branches have set by
// then.
void TProfileForm1::LoadProfile(qint64 ProfileNo, qint64 Copy_ProfileNo)
{
    // Comes before any data is touched, so a refusal leaves the form as it was.
    ProfileFormRules::CheckLoadPermission(Rights.ProfilePermissions, ProfileNo == -1);
    if (ProfileNo == -1) {
        StartNewProfile();
        // A copy starts as an ordinary new profile, so it has its own record number. LoadControls
        // then shows the copied values and takes the type from the copied row.
        if (Copy_ProfileNo != -1) {
            m_profileDM->CopyProfile(Copy_ProfileNo);
            LoadControls();
        }
    } else {
        SetRecNo(ProfileNo);
        m_profileDM->LoadProfile(ProfileNo, true);
        LoadControls();
    }
    // LoadControls has switched the flag off at its end, so it is set again for the layout and the
    // binding, which may change tabs.
    m_loading = true;
    if (Profile_Type == QLatin1String("A"))
        LoadTravelTypeRates();
    LayoutByType();
    // Without the right to save, the profile can still be viewed; SaveRecord looks at this button
    // before it writes.
    BtnOK->setEnabled(ProfileFormRules::SaveAllowed(Rights.ProfilePermissions, IsNew()));
    BindFrames();
    m_loading = false;
    UpdateProfileCaption();
    fmProfileCommInfoFrame1->ProfileDM = m_profileDM.get();
    fmProfileCommInfoFrame1->Reset();
    // Done here once per load, because PageChanged only refreshes the row count of this frame.
    fmProfilePaymentInfoFrame1->Initialize(*m_profileDM);
}

// Copies the current head row, the address and the travel categories from the data module into the
// controls. Type and names come first, since setting a name edit already triggers NameChanged,
// which looks at Profile_Type.
void TProfileForm1::LoadControls()
{
    m_loading = true;
    TClientDataSet &head = *m_profileDM->GetMainQueryDataset();
    TClientDataSet &address = m_profileDM->ProfileAddressCDS();
    auto text = [&head](const char *Name) { return F(head, Name)->AsString(); };
    Profile_Type = text("ProfileType_LinkCode");
    // Kept as it came from the row, so that Validate can compare the typed id with the stored one.
    m_storedInterfaceID = text("InterfaceID");
    EditLastname->setText(text("LastName"));
    EditFirstname->setText(text("FirstName"));
    if (Profile_Type == QLatin1String("I")) {
        // A leisure name kept only whole (older rows) is split, so a save keeps it.
        if (EditLastname->text().isEmpty() && EditFirstname->text().isEmpty() && !text("Name").isEmpty()) {
            QString last, first;
            ProfileFormRules::SplitName(text("Name"), last, first);
            EditLastname->setText(last);
            EditFirstname->setText(first);
        }
        // Called outright, because setText with the text an edit already holds sends no
        // textChanged and the full name would not be rebuilt.
        NameChanged();
    } else {
        EditName->setText(text("Name"));
    }
    EditMiddle->setText(Misc::TrimBlanks(text("MiddleInit")));
    EditTitle->setText(text("Title"));
    EditSalutation->setText(text("Salutation"));
    ComboBoxCourtesyTitle->setEditText(text("CourtesyTitle"));
    MemoNotes->setPlainText(text("Notes"));
    MemoAdditionalNotes->setPlainText(text("AdditionalNotes"));
    EditOther->setText(text("Other"));
    EditPayeeName->setText(text("PayeeName"));
    EditBusinessType->setText(text("BusinessType"));
    EditTravelPref->setText(text("TravelPref"));
    EditCheckRemarks->setText(text("CheckRemarks"));
    EditStmtRemarks->setText(text("StmtRemarks"));
    EditInterfaceID->setText(text("InterfaceID").toUpper());
    EditAltInterfaceId->setText(text("AltInterfaceID").toUpper());
    EditMisc1->setText(text("Misc1"));
    EditMisc2->setText(text("Misc2"));
    // Null shows as blank and not as 0, so a save can tell the two apart again.
    if (F(head, "AirlineNo")->IsNull())
        EditAirlineNo->clear();
    else
        EditAirlineNo->SetValue(F(head, "AirlineNo")->AsInteger());
    CheckBoxPreferred->setChecked(text("PreferredVendor") == QLatin1String("Y"));
    InactiveCheckBox->setChecked(text("IsActive") == QLatin1String("N"));
    // Amounts go over in hundredths, as stored: 1250 shows as 12.50. A null column blanks the
    // edit.
    auto decimal = [&head](TDecimalEdit *E, const char *Name) {
        if (F(head, Name)->IsNull())
            E->clear();
        else
            E->SetValue(F(head, Name)->AsLargeInt());
    };
    decimal(EditRate1, "Rate1");
    decimal(EditRate2, "OutsideRate");
    decimal(EditCreditLimit, "CreditLimit");
    // Accounts are shown only for types A and O. This must stay the same test as in LayoutByType,
    // which hides the controls for the other types.
    const bool glTypes = Profile_Type == QLatin1String("A") || Profile_Type == QLatin1String("O");
    auto gl = [](TVKGLNoEdit *E, qint64 No) {
        try {
            E->SetGLNo(No);
        } catch (const std::exception &) {
            // An account that cannot be read shows as none.
            E->SetGLNo(0);
        }
    };
    gl(EditGLNameNo, glTypes ? F(head, "GL_LinkNo")->AsLargeInt() : 0);
    gl(EditGLNameNo2, glTypes ? F(head, "GL2_LinkNo")->AsLargeInt() : 0);
    if (glTypes && !F(head, "GL2Rate")->IsNull())
        EditGLNameNo2Rate->SetValue(F(head, "GL2Rate")->AsInteger());
    else
        EditGLNameNo2Rate->clear();
    const bool hasBranch = !F(head, "Branch_LinkNo")->IsNull();
    // Set before the number, so that a stored branch that has become inactive can still be found
    // and shown.
    ComboBranch->SetShowInactive(hasBranch);
    ComboBranch->SetNumber(hasBranch ? F(head, "Branch_LinkNo")->AsInteger() : -1);
    ComboGLBranch->SetNumber(F(head, "GLBranch_LinkNo")->IsNull() ? -1 : F(head, "GLBranch_LinkNo")->AsInteger());
    // An agent that cannot be read shows as none and does not stop the whole profile from loading.
    try {
        EditPrimaryAgent->SetProfileNo(F(head, "PrimaryAgent_LinkNo")->AsLargeInt());
    } catch (const std::exception &) {
        EditPrimaryAgent->SetProfileNo(0);
    }
    const QString ypid = text("YPUniqueID");
    EditYPID->setText(ypid);
    // The id cannot be edited, so it takes up room only when there is one.
    LabelYPID->setVisible(!ypid.isEmpty());
    EditYPID->setVisible(!ypid.isEmpty());
    if (address.Active() && address.RecordCount() > 0) {
        EditAddress1->setText(F(address, "Address1")->AsString());
        EditAddress2->setText(F(address, "Address2")->AsString());
        EditAptSuite->setText(F(address, "AptSuite")->AsString());
        EditCity->setText(F(address, "City")->AsString());
        ComboBoxState->setEditText(F(address, "State")->AsString());
        EditZip->setText(F(address, "Zip")->AsString());
        EditCountry->setText(F(address, "Country")->AsString());
    }
    ComboCheckListTravelCategory->SetAllChecked(false);
    TClientDataSet &categories = m_profileDM->ProfileTravelCategoryCDS();
    if (categories.Active())
        for (categories.First(); !categories.Eof(); categories.Next()) {
            const int i = F(categories, "TravelCategory_LinkNo")->AsInteger() - 1;
            // Category 1 ticks entry 0. A stored number beyond the list is ignored here and left
            // alone by StoreTravelCategories.
            if (i >= 0 && i < ComboCheckListTravelCategory->Count())
                ComboCheckListTravelCategory->SetChecked(i, true);
        }
    // What the controls showed, so that a save writes only what the user changed.
    setProperty("loadedBranch", ComboBranch->GetNumber());
    setProperty("loadedGLBranch", ComboGLBranch->GetNumber());
    setProperty("loadedGL1", EditGLNameNo->GLNo());
    setProperty("loadedGL2", EditGLNameNo2->GLNo());
    setProperty("loadedAgent", EditPrimaryAgent->ProfileNo());
    m_loading = false;
}

void TProfileForm1::LoadTravelTypeRates()
{
    TClientDataSet &rates = m_profileDM->ProfileAgentRateCDS();
    if (!rates.Active())
        return;
    rates.First();
    for (int n = 1; n <= 50; ++n) {
        // Skips rows with smaller numbers, such as a second row of a type already shown.
        while (!rates.Eof() && F(rates, "TravelType_LinkNo")->AsInteger() < n)
            rates.Next();
        const bool here = !rates.Eof() && F(rates, "TravelType_LinkNo")->AsInteger() == n;
        for (int c = 0; c < 4; ++c) {
            TDecimalEdit *e = RateEdits[n - 1][c];
            if (here && !F(rates, kRateColumns[c])->IsNull())
                e->SetValue(F(rates, kRateColumns[c])->AsInteger());
            else
                e->clear();
        }
        if (here)
            rates.Next();
    }
}

// Shows, hides and renames controls for the current type. The hidden state is more than looks:
// Validate and UpdateProfileFromControls read it to decide which values count.
void TProfileForm1::LayoutByType()
{
    const QString &t = Profile_Type;
    const bool leisure = t == QLatin1String("I");
    const bool agent = t == QLatin1String("A");
    const bool vendor = t == QLatin1String("V");
    const bool client = IsClientType(t);
    // The full name of a leisure profile follows from its two name edits, so it cannot be typed.
    LabelName->setEnabled(!leisure);
    EditName->setEnabled(!leisure);
    if (leisure && PageControl->currentWidget() == General && isVisible())
        EditLastname->setFocus();
    // One column with two meanings: the inside rate of an agent and the commission of a vendor.
    // The other types do not see it.
    LabelRate1->setVisible(agent || vendor);
    EditRate1->setVisible(agent || vendor);
    LabelRate1->setText(agent ? QStringLiteral("Inside Rate") : QStringLiteral("% Commission"));
    LabelRate2->setVisible(agent);
    EditRate2->setVisible(agent);
    const bool gl = agent || t == QLatin1String("O");
    for (QWidget *w : std::initializer_list<QWidget *>{LabelGLNameNo, EditGLNameNo, LabelGLNameNo2, EditGLNameNo2,
                                                       LabelGLNameNo2Rate, EditGLNameNo2Rate, LabelGLBranch,
                                                       ComboGLBranch})
        w->setVisible(gl);
    LabelAirlineNo->setVisible(vendor);
    EditAirlineNo->setVisible(vendor);
    CheckBoxPreferred->setVisible(vendor);
    LabelLastname->setText(client ? QStringLiteral("&Last Name") : QStringLiteral("Contact &Last Name"));
    PageControl->setTabText(PageControl->indexOf(FamilyInfo), client ? QStringLiteral("Travelers")
                                                                     : QStringLiteral("Contacts"));
    for (QWidget *w : std::initializer_list<QWidget *>{LabelCreditLimit, EditCreditLimit, LabelPrimaryAgent,
                                                       EditPrimaryAgent, LabelBranch, ComboBranch})
        w->setVisible(client);
    PageControl->setTabVisible(PageControl->indexOf(AgentInfo), client);
    PageControl->setTabVisible(PageControl->indexOf(DefaultRates), agent);
    LabelBusinessType->setText(leisure ? QStringLiteral("&Business Affil") : QStringLiteral("&Business Type"));
    fmProfileFamilyInfoFrame1->ProfileType = t;
    // Reset comes after the type is set, so the frame can arrange itself for it.
    fmProfileFamilyInfoFrame1->Reset();
    fmProfileMarketingInfoFrame1->Profile_Type = t;
}

// Gives the list frames their datasets. RecNo must be set already, because three frames also take
// the profile's number. The destructor undoes these bindings.
void TProfileForm1::BindFrames()
{
    fmProfilePaymentInfoFrame1->ProfileNo = RecNo();
    fmProfilePaymentInfoFrame1->SetDataset(&m_profileDM->ProfileCCCDS());
    fmProfileCommInfoFrame1->ProfileNo = RecNo();
    fmProfileCommInfoFrame1->SetDataset(&m_profileDM->ProfileCommCDS());
    fmProfileFamilyInfoFrame1->ProfileNo = RecNo();
    fmProfileFamilyInfoFrame1->SetDataset(&m_profileDM->ProfilePassengerCDS());
    fmProfileMarketingInfoFrame1->SetDataset(&m_profileDM->ProfileMarketingCDS());
    // Needs the dataset bound in the line before.
    fmProfileMarketingInfoFrame1->FillGroupList();
    fmProfileAgentInfoframe1->SetDataset(&m_profileDM->ProfileAgentCDS());
    fmAddModifyAttachmentsFrame1->SetDataset(&m_profileDM->ProfileAttachmentsCDS());
}

// Puts given values into a new profile's controls. It writes to the window only; the row gets the
// values when the profile is saved.
void TProfileForm1::SetDefaults(const QString &Name, const QString &LastName, const QString &FirstName,
                                const QString &PayeeName, const QString &Address, const QString &City,
                                const QString &State, const QString &Zip, const QString &Country, const QString &Other,
                                const QString &Notes, const QString &AdditionalNotes, const QString &BusinessType,
                                const QString &InterfaceId, const QString &TravelPref)
{
    EditName->setText(Name);
    // For a leisure profile given by its full name alone, the name is split into the two edits.
    // They rebuild EditName as they change, so a name put only there would be lost at the next
    // edit. With a first or last name given, the joined form replaces Name.
    if (!LastName.isEmpty() || !FirstName.isEmpty() || Profile_Type != QLatin1String("I")) {
        EditLastname->setText(LastName);
        EditFirstname->setText(FirstName);
    } else {
        QString last, first;
        ProfileFormRules::SplitName(Name, last, first);
        EditLastname->setText(last);
        EditFirstname->setText(first);
    }
    EditPayeeName->setText(PayeeName);
    EditAddress1->setText(Address);
    EditCity->setText(City);
    ComboBoxState->setEditText(State);
    EditZip->setText(Zip);
    EditCountry->setText(Country);
    EditOther->setText(Other);
    MemoNotes->setPlainText(Notes);
    EditBusinessType->setText(BusinessType);
    MemoAdditionalNotes->setPlainText(AdditionalNotes);
    // Upper-cased here, because the edit's own handler reacts to typing only.
    EditInterfaceID->setText(InterfaceId.toUpper());
    EditTravelPref->setText(TravelPref);
}

void TProfileForm1::AddDefaultCommunication(const QString &CommValue, int CommTypeNo, bool IsPrimary,
                                            bool NoPromptOnError)
{
    // The page may never have been opened, and otherwise only PageChanged initializes this frame.
    fmProfileCommInfoFrame1->Initialize(*m_profileDM);
    fmProfileCommInfoFrame1->AddDefaultCommunication(CommValue, CommTypeNo, IsPrimary, NoPromptOnError);
}

void TProfileForm1::AddDefaultFamilyMember(const QString &FirstName, const QString &LastName)
{
    fmProfileFamilyInfoFrame1->Initialize(nullptr);
    fmProfileFamilyInfoFrame1->AddDefaultFamilyMember(FirstName, LastName);
}

// An agent number other than -1 is taken as it is; with -1 the agent is looked up by its id among
// type A profiles.
void TProfileForm1::SetPrimaryAgent(qint64 AgentNo, const QString &AgentID)
{
    if (AgentNo != -1) {
        EditPrimaryAgent->SetProfileNo(AgentNo);
        return;
    }
    const qint64 found = m_profileDM->FindProfileByID(AgentID.toUpper(), QStringLiteral("A"), false);
    if (found > 0) {
        EditPrimaryAgent->SetProfileNo(found);
    } else {
        // With no match the id stays as plain text for the user to search with. Validate refuses
        // to save while no agent number stands behind it.
        EditPrimaryAgent->SetText(AgentID);
        EditPrimaryAgent->SetSearchBy(1);
    }
}

// Fills the controls of a vendor from the airline with this id. False means no such airline, and
// then nothing in the window was touched.
bool TProfileForm1::LoadAirlineProfileVendor(const QString &AirlineId)
{
    auto airline = TDMBaseLocalDatasnap::Create<TdmLocalAirlineProfile>(m_connection);
    airline->PrepareQuery();
    airline->ParamByName(QStringLiteral("InterfaceID")).SetAsString(AirlineId);
    airline->RunQuery();
    TClientDataSet *ds = airline->GetMainQueryDataset();
    if (!ds || !ds->Active() || ds->RecordCount() == 0)
        return false;
    ds->First();
    // The columns may differ from those expected here: a missing one reads as blank.
    auto text = [ds](const char *Name) {
        TField *f = ds->FindField(QString::fromLatin1(Name));
        return f ? f->AsString() : QString();
    };
    EditName->setText(text("Name"));
    EditAddress1->setText(text("Address1"));
    EditAddress2->setText(text("Address2"));
    EditCity->setText(text("City"));
    ComboBoxState->setEditText(text("State"));
    EditZip->setText(text("Zip"));
    EditInterfaceID->setText(text("InterfaceId").toUpper());
    // The airline number applies only while the type shows its edit, and 0 counts as not known, so
    // an existing entry is kept.
    if (!EditAirlineNo->isHidden() && ds->FindField(QStringLiteral("AirlineNo")) &&
        F(*ds, "AirlineNo")->AsInteger() != 0)
        EditAirlineNo->SetValue(F(*ds, "AirlineNo")->AsInteger());
    // Phone and fax are added as not primary and without prompting on errors. They have to come
    // from the airline row to be added at all; blanks are skipped.
    if (!text("Phone1").isEmpty())
        AddDefaultCommunication(text("Phone1"), 2, false, true);
    if (!text("Fax").isEmpty())
        AddDefaultCommunication(text("Fax"), 1, false, true);
    return true;
}

// Checks the interface id and the primary agent before a save. It either returns false or leaves
// by an error, and in both cases nothing has been written to the rows yet.
bool TProfileForm1::Validate()
{
    if (!TfmBaseEditDlg::Validate())
        return false;
    const QString id = EditInterfaceID->text();
    const bool requireUnique = RequireUniqueInterfaceID && RequireUniqueInterfaceID();
    // The lookup for duplicates is passed as a function, so CheckInterfaceID decides whether the
    // data module has to be asked at all.
    const auto check = ProfileFormRules::CheckInterfaceID(
        id, m_storedInterfaceID, IsNew(), Profile_Type, requireUnique,
        [this](const QString &ID) { return m_profileDM->CheckInterfaceID(ID, Profile_Type, -1); });
    switch (check) {
    case ProfileFormRules::icBlank:
    case ProfileFormRules::icDuplicate:
        // The page is switched first, so that the edit named in the error can take the focus. The
        // case has no break: it relies on ValidateError leaving by an exception, since control
        // would otherwise run on into the question below.
        PageControl->setCurrentWidget(General);
        ValidateError(ProfileFormRules::InterfaceIDMessage(check, id), EditInterfaceID);
    case ProfileFormRules::icAsk:
        // A form that is not visible accepts the duplicate without asking. In a visible one an
        // unset ConfirmDuplicateID counts as "no" and the user is sent back to the id.
        if (isVisible() && !(ConfirmDuplicateID && ConfirmDuplicateID(ProfileFormRules::InterfaceIDMessage(check, id)))) {
            ShowGeneralPage(EditInterfaceID);
            return false;
        }
        break;
    case ProfileFormRules::icPass: break;
    }
    // A blank agent is allowed, but text without an agent behind it is not. A lookup that fails
    // counts as no agent, and the form stays open at that edit.
    if (!EditPrimaryAgent->isHidden() && !EditPrimaryAgent->text().trimmed().isEmpty()) {
        qint64 agent = 0;
        try {
            agent = EditPrimaryAgent->ProfileNo();
        } catch (const std::exception &) {
            agent = 0;
        }
        if (agent <= 0) {
            ShowGeneralPage(EditPrimaryAgent);
            return false;
        }
    }
    return true;
}

// Brings the category rows in line with the ticks: a row is added for a new tick and deleted for a
// removed one. Rows that already agree are not touched, so they do not count as changes.
void TProfileForm1::StoreTravelCategories()
{
    TClientDataSet &categories = m_profileDM->ProfileTravelCategoryCDS();
    if (!categories.Active())
        return;
    for (int i = 0; i < ComboCheckListTravelCategory->Count(); ++i) {
        const bool listed = Find(categories, "TravelCategory_LinkNo", i + 1);
        if (ComboCheckListTravelCategory->Checked(i) && !listed) {
            categories.Append();
            F(categories, "TravelCategory_LinkNo")->SetAsInteger(i + 1);
            categories.Post();
        } else if (!ComboCheckListTravelCategory->Checked(i) && listed) {
            // Find has left the dataset on the matching row, which is the one deleted.
            categories.Delete();
        }
    }
}

// The counterpart of LoadTravelTypeRates, with the same forward walk over ordered rows. It updates
// existing rows and adds a row only for a travel type that has something entered.
void TProfileForm1::StoreTravelTypeRates()
{
    TClientDataSet &rates = m_profileDM->ProfileAgentRateCDS();
    if (!rates.Active())
        return;
    rates.First();
    for (int n = 1; n <= 50; ++n) {
        TDecimalEdit *const *edits = RateEdits[n - 1];
        while (!rates.Eof() && F(rates, "TravelType_LinkNo")->AsInteger() < n)
            rates.Next();
        // No row for type n: the walk is at the end or already at a later type. If all four edits
        // are blank the type is passed over, and the later row stays current for its own turn.
        if (rates.Eof() || F(rates, "TravelType_LinkNo")->AsInteger() > n) {
            if (edits[0]->IsBlank() && edits[1]->IsBlank() && edits[2]->IsBlank() && edits[3]->IsBlank())
                continue;
            rates.Append();
            F(rates, "TravelType_LinkNo")->SetAsInteger(n);
        }
        TRowWriter row(rates);
        // For an existing row, blank edits clear the columns but the row itself remains.
        for (int c = 0; c < 4; ++c)
            row.Number(kRateColumns[c], edits[c]->IsBlank(), edits[c]->IsBlank() ? 0 : edits[c]->Value());
        row.Finish();
        // The row just written is current again: the walk goes on after it.
        Find(rates, "TravelType_LinkNo", n);
        rates.Next();
    }
}

// Writes the controls back into the head row, the address, the categories and the rates, touching
// only what differs. If nothing differs in the head row, it never enters edit state.
void TProfileForm1::UpdateProfileFromControls()
{
    TClientDataSet &head = *m_profileDM->GetMainQueryDataset();
    TRowWriter row(head);
    row.Text("Name", EditName->text());
    // The two name columns are written as empty text and not left null, unlike the other texts.
    row.TextNotNull("LastName", EditLastname->text());
    row.TextNotNull("FirstName", EditFirstname->text());
    row.Text("MiddleInit", EditMiddle->text());
    row.Text("Title", EditTitle->text());
    row.Text("Salutation", EditSalutation->text());
    row.Text("CourtesyTitle", ComboBoxCourtesyTitle->currentText());
    row.Text("Notes", MemoNotes->toPlainText());
    row.Text("AdditionalNotes", MemoAdditionalNotes->toPlainText());
    row.Text("Other", EditOther->text());
    row.Text("PayeeName", EditPayeeName->text());
    row.Text("BusinessType", EditBusinessType->text());
    row.Text("TravelPref", EditTravelPref->text());
    row.Text("CheckRemarks", EditCheckRemarks->text());
    row.Text("StmtRemarks", EditStmtRemarks->text());
    // Compared in upper case, so an id stored in lower case counts as different and is rewritten.
    row.Text("InterfaceID", EditInterfaceID->text().toUpper());
    row.Text("AltInterfaceID", EditAltInterfaceId->text().toUpper());
    row.Text("Misc1", EditMisc1->text());
    row.Text("Misc2", EditMisc2->text());
    // A control the profile's type hides cannot have been changed: its column is kept.
    auto number = [&row](const char *Name, TBaseEdit *Edit, const std::function<qint64()> &Value) {
        // isHidden tells whether the control itself was hidden by LayoutByType. isVisible would
        // also be false for a control on a page that is not in front, and its value would then be
        // lost.
        if (!Edit->isHidden())
            row.Number(Name, Edit->IsBlank(), Edit->IsBlank() ? 0 : Value());
    };
    number("AirlineNo", EditAirlineNo, [this] { return EditAirlineNo->Value(); });
    // Y/N columns change only when the box says otherwise than the stored value.
    if ((row.Field("PreferredVendor")->AsString() == QLatin1String("Y")) != CheckBoxPreferred->isChecked())
        row.Assign("PreferredVendor", YN(CheckBoxPreferred->isChecked()));
    // A null IsActive counts as active: with the box unticked both sides agree and the null stays.
    // Ticking the box writes "N".
    if ((row.Field("IsActive")->AsString() == QLatin1String("N")) != InactiveCheckBox->isChecked())
        row.Assign("IsActive", YN(!InactiveCheckBox->isChecked()));
    number("Rate1", EditRate1, [this] { return EditRate1->Value(); });
    number("OutsideRate", EditRate2, [this] { return EditRate2->Value(); });
    number("CreditLimit", EditCreditLimit, [this] { return EditCreditLimit->Value(); });
    // Pick lists and lookups are written only when the user changed them: a stored value
    // they cannot show (a branch the user may not use, a vanished account) is kept.
    auto picked = [&row](const char *Name, qint64 Now, const QVariant &Loaded, bool Visible, qint64 None) {
        if (Now == Loaded.toLongLong() && Visible)
            return;
        // Not visible means cleared. Only the two accounts pass a real visibility, so a type
        // without accounts loses them, while branch and agent pass true and keep their stored
        // value.
        const bool blank = !Visible || Now == None;
        row.Number(Name, blank, Now);
    };
    // One account edit stands for the whole group, because LayoutByType shows or hides these
    // controls together.
    const bool gl = !EditGLNameNo->isHidden();
    picked("GL_LinkNo", EditGLNameNo->GLNo(), property("loadedGL1"), gl, 0);
    picked("GL2_LinkNo", EditGLNameNo2->GLNo(), property("loadedGL2"), gl, 0);
    // The rate is typed and not looked up, so it needs no remembered value; it is cleared along
    // with the accounts when they are hidden.
    row.Number("GL2Rate", !gl || EditGLNameNo2Rate->IsBlank(),
               EditGLNameNo2Rate->IsBlank() ? 0 : EditGLNameNo2Rate->Value());
    picked("Branch_LinkNo", ComboBranch->GetNumber(), property("loadedBranch"), true, -1);
    picked("GLBranch_LinkNo", ComboGLBranch->GetNumber(), property("loadedGLBranch"), true, -1);
    picked("PrimaryAgent_LinkNo", EditPrimaryAgent->ProfileNo(), property("loadedAgent"), true, 0);
    row.Finish();

    TClientDataSet &address = m_profileDM->ProfileAddressCDS();
    // Only an existing address row is updated; none is added here.
    if (address.Active() && address.RecordCount() > 0) {
        TRowWriter a(address);
        a.Text("Address1", EditAddress1->text());
        a.Text("Address2", EditAddress2->text());
        a.Text("AptSuite", EditAptSuite->text());
        a.Text("City", EditCity->text());
        a.Text("State", ComboBoxState->currentText());
        a.Text("Zip", EditZip->text());
        a.Text("Country", EditCountry->text());
        a.Finish();
    }
    // These two write to datasets of their own, after the head row is posted. Rates are stored for
    // agents only, since the table is loaded only for them.
    StoreTravelCategories();
    if (Profile_Type == QLatin1String("A"))
        StoreTravelTypeRates();
}

// Saves the profile and reports whether the window may close. False comes only from a failed
// check; errors from the data module pass on to the caller.
bool TProfileForm1::SaveRecord(QObject *Sender)
{
    Q_UNUSED(Sender);
    if (!Validate())
        return false;
    // With the button disabled nothing is written, yet the call still succeeds, so a view-only
    // user can get through it.
    if (BtnOK->isEnabled()) {
        UpdateProfileFromControls();
        EditRecordSaved() = m_profileDM->SaveProfile();
    }
    setResult(QDialog::Accepted);
    SaveWindowSizeToRegistry(QStringLiteral("Profile"), CheckBoxContinue);
    return true;
}

// Opens a second profile window modally with the typed text as the new agent's name. After a
// cancel the number is -1 and the edit stays as typed.
void TProfileForm1::PrimaryAgentCreateNew()
{
    const qint64 no = NewProfile(QStringLiteral("A"), EditPrimaryAgent->text(), true, this);
    if (no > 0) {
        EditPrimaryAgent->SetProfileNo(no);
        // Setting the number in code sends no user signal, so the change has to be marked by hand.
        SetChanged(true);
    }
}

// Works in two ways: for a profile opened for viewing it lists its reminders, and for a new one it
// saves the profile, closes the window and opens a new reminder for it.
void TProfileForm1::BtnRemindersClick()
{
    if (ProfileView) {
        TfmReminderQueryDlg dlg(this, true, m_connection);
        dlg.setSizeGripEnabled(true);
        dlg.AllowSelect = false;
        dlg.ProfileNo = RecNo();
        dlg.setWindowTitle(dlg.windowTitle() +
                           QStringLiteral(": All Reminders For Profile #%1, %2").arg(RecNo()).arg(EditName->text()));
        try {
            dlg.DoQueryClick(false);
        } catch (const Exception &e) {
            // A profile without reminders is no failure here.
            if (e.Message() != QLatin1String("Record Not Found."))
                throw;
        }
        // When set, this function takes the place of the modal dialog.
        if (RunReminderQuery)
            RunReminderQuery(dlg);
        else
            dlg.exec();
        return;
    }
    // The reminder belongs to a saved profile only: a refused save opens nothing.
    if (!SaveRecord(BtnOK) || RecNo() <= 0)
        return;
    // The number is read before the form closes. The reminder gets this form's parent as its
    // owner, so it does not disappear together with the form.
    const qint64 profileNo = RecNo();
    accept();
    ReminderRoutines::NewReminder(false, -1, nullptr, 0, 0, profileNo, parentWidget(), m_connection);
}

// Opens an empty form for a new profile. Modal: the new number after OK, else -1. Modeless: always
// -1, since the number is not known yet.
qint64 NewProfile(const QString &ProfileType, const QString &Name, bool Modal, QWidget *AOwner)
{
    auto *form = new TProfileForm1(AOwner, Modal);
    // Frees the form if anything below throws; a modeless form is released once it is ready to be
    // shown.
    std::unique_ptr<TProfileForm1> owned(form);
    form->ProfileView = false;
    form->BtnReminders->setText(QStringLiteral("Add Reminder"));
    // A profile created from a form that is doing interface processing gets no reminder button, as
    // that button would save and close it to open another window.
    if (auto *owner = qobject_cast<TProfileForm1 *>(AOwner); owner && owner->InterfaceProcessing())
        form->BtnReminders->hide();
    // Must precede NewRecord, so that the new row and the layout are made for this type; the
    // defaults follow it, because starting a record blanks the controls.
    form->Profile_Type = ProfileType;
    form->NewRecord();
    form->SetDefaults(Name, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {},
                      ProfileFormRules::NewProfileInterfaceID(ProfileType, Name), {});
    // Filling the memos may already have marked the form. It should count as changed only if a
    // name was handed in.
    form->SetChanged(!Name.isEmpty());
    if (!Modal) {
        owned.release()->show();
        return -1;
    }
    // The caller waits for one number, so there is no entering of further profiles.
    form->CheckBoxContinue->hide();
    return form->exec() == QDialog::Accepted ? form->RecNo() : -1;
}

// Opens an existing profile for viewing or editing; -1 does nothing. If loading throws, the
// unique_ptr frees the form before it was ever shown.
void ShowProfile(qint64 ProfileNo, int Page, bool Modal, TfmBaseRecQueryDlg *QueryFm, QWidget *AOwner)
{
    if (ProfileNo == -1)
        return;
    auto form = std::make_unique<TProfileForm1>(AOwner, Modal);
    form->ProfileView = true;
    form->BtnReminders->setText(QStringLiteral("View Reminders"));
    form->SetQueryFm(QueryFm);
    form->LoadRecord(ProfileNo, -1);
    // Page 4 opens the payment page, 2 the travelers and any other number the general page. This
    // comes after loading, so PageChanged finds filled datasets.
    form->PageControl->setCurrentWidget(Page == 4 ? form->PaymentInfo : Page == 2 ? form->FamilyInfo : form->General);
    // Whatever loading and choosing the page have marked is not a change by the user.
    form->SetChanged(false);
    if (Modal)
        form->exec();
    else
        form.release()->show();
}

// Returns 0 and not -1 when cancelled or modeless, unlike NewProfile.
qint64 NewProfileFromCopy(qint64 CopyProfileNo, bool Modal, QWidget *AOwner)
{
    auto form = std::make_unique<TProfileForm1>(AOwner, Modal);
    // No type is set here: LoadControls takes it from the copied row.
    form->LoadRecord(-1, CopyProfileNo);
    if (!Modal) {
        form.release()->show();
        return 0;
    }
    form->CheckBoxContinue->hide();
    return form->exec() == QDialog::Accepted ? form->RecNo() : 0;
}

// Args: "ProfileType" (I, C, V, A or O), "Name", "Modal".
VESKO_REGISTER_SHELL_ACTION(NewProfile, QStringLiteral("NewProfile"), [](QWidget *Owner, const QVariantMap &Args) {
    // Without a ProfileType a leisure profile (I) is created. The returned number is dropped, so a
    // caller that needs it has to use the function.
    NewProfile(Args.value(QStringLiteral("ProfileType"), QStringLiteral("I")).toString(),
               Args.value(QStringLiteral("Name")).toString(), Args.value(QStringLiteral("Modal"), false).toBool(), Owner);
})
// Args: "ProfileNo", "Page", "Modal".
VESKO_REGISTER_SHELL_ACTION(ShowProfile, QStringLiteral("ShowProfile"), [](QWidget *Owner, const QVariantMap &Args) {
    // A missing ProfileNo becomes -1, for which ShowProfile does nothing; a missing Page becomes 0
    // and opens the general page.
    ShowProfile(Args.value(QStringLiteral("ProfileNo"), -1).toLongLong(), Args.value(QStringLiteral("Page")).toInt(),
                Args.value(QStringLiteral("Modal"), false).toBool(), nullptr, Owner);
})
// Args: "CopyProfileNo", "Modal".
VESKO_REGISTER_SHELL_ACTION(NewProfileFromCopy, QStringLiteral("NewProfileFromCopy"),
                            [](QWidget *Owner, const QVariantMap &Args) {
                                NewProfileFromCopy(Args.value(QStringLiteral("CopyProfileNo")).toLongLong(),
                                                   Args.value(QStringLiteral("Modal"), false).toBool(), Owner);
                            })
