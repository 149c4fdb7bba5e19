/*
 * Searches profiles by the criteria of two tabs and lets the user view, copy, delete, label,
 * export, anonymize or change the rows found. PrepareQuery turns the input fields into query
 * parameters, the base class runs the query, and UpdateButtons derives the allowed actions from
 * the user's rights and the number of selected rows. The same dialog serves as a picker:
 * SelectProfile and SelectProfileList create it modally, preset the criteria and read the choice
 * after it closes. Most actions work on the current record, so they first move it to the selected
 * row. Message boxes and dialogs are called through replaceable functions.
 */
#include "profiles/ui/TfmProfileQueryDlg.h"

#include "controls/ControlErrors.h"
#include "controls/TCDSListView.h"
#include "controls/TDateEdit.h"
#include "controls/TPickTypeForm.h"
#include "controls/TScrollBox.h"
#include "controls/TShellActions.h"
#include "controls/TVKComboCheckList.h"
#include "controls/TVKProfileEdit.h"
#include "foundation/system/GlobalConsts.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TGlobalDefaults.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "profiles/client/TDMLocalAnonymizeProfile.h"
#include "profiles/client/TDMLocalNewProfile.h"
#include "profiles/client/TDMLocalProfileQuery.h"
#include "profiles/ui/ReminderRoutines.h"
#include "profiles/ui/TPrintLabelForm.h"
#include "profiles/ui/TProfileForm1.h"
#include "profiles/ui/TProfileUserRights.h"
#include "profiles/ui/TfmProfileGlobalModifyDlg.h"
#include "profiles/ui/TfmReminderQueryDlg.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

namespace
{
// The order is fixed: these codes are matched by index with the lines of the profile type list,
// the check boxes of ComboProfileTypes, the type parameters in PrepareQuery and the type indexes 0
// to 4 of SetProfileTypes.
const QStringList kTypeCodes = {QStringLiteral("I"), QStringLiteral("C"), QStringLiteral("V"), QStringLiteral("A"),
                                QStringLiteral("O")};
const QString kNoRecordsQuestion = QStringLiteral("Record Not Found. Would You Like To Enter A New Profile?");

// Splits one of the item lists, whose entries are separated by a carriage return alone. An empty
// text gives a list with one empty entry, not an empty list.
QStringList Lines(const QString &Text)
{
    return Text.split(QLatin1Char('\r'));
}

QString Upper(const QLineEdit *Edit)
{
    return Edit->text().toUpper();
}

// "   -          " is the phone edit without a digit.
const QString kEmptyPhoneMask = QStringLiteral("   -          ");

// Places the window by its present size, so a later resize leaves it off center. In an area of
// 1920 by 1040 at the origin, an 800 by 600 window goes to 559, 219. Without a primary screen it
// stays where it is.
void CenterOnScreen(QWidget &W)
{
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        W.move(area.center() - QPoint(W.width() / 2, W.height() / 2));
    }
}
} // namespace

// Uses the process connection when none is given. The rights are read before the buttons are
// built, because UpdateButtons works from them, and the category list is filled before
// BuildCriteria puts it into its combo.
TfmProfileQueryDlg::TfmProfileQueryDlg(QWidget *Owner, bool Modal, TDMAppServerClient *Connection)
    : TfmBaseRecQueryTabbedDlg(Owner, Modal),
      m_connection(Connection ? Connection : TDMAppServerClient::ProcessConnection())
{
    setObjectName(QStringLiteral("fmProfileQueryDlg"));
    setWindowTitle(QStringLiteral("Profile Query"));
    const TProfileUserRights rights = TProfileUserRights::Read(m_connection);
    ProfilePermissionLevel = rights.ProfilePermissions;
    UserAuthorization = rights.Authorization;
    // The dialog owns the query module; the base class only gets a pointer to it.
    m_dm = TDMBaseLocalDatasnap::Create<TDMLocalProfileQuery>(m_connection);
    SetDMLocalQuery(m_dm.get());
    BatchId = 28;
    TravelCategoryStringList = Lines(GlobalConsts::StrTravelCategoryItemList);
    BuildCriteria();
    BuildColumns();
    BuildButtons();
    PageControlCriteria->setCurrentIndex(0);

    // Every question and message of this screen goes through this function by way of Ask. The
    // window title is read at each call, so a changed title shows in later messages.
    MessageBox = [this](QMessageBox::Icon Icon, const QString &Text, QMessageBox::StandardButtons Buttons,
                        QMessageBox::StandardButton Default) {
        QMessageBox box(Icon, windowTitle(), Text, Buttons, this);
        // Without a preset button the choice of the default is left to Qt.
        if (Default != QMessageBox::NoButton)
            box.setDefaultButton(Default);
        return QMessageBox::StandardButton(box.exec());
    };
    ExecDialog = [](QDialog &Dialog) { return Dialog.exec(); };
    // Gives an empty text when the user cancels, which ExportProfile takes as the end of the
    // action.
    AskJSONFileName = [this] {
        QFileDialog dialog(this, QStringLiteral("Save profile data"), QDir::currentPath());
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilters({QStringLiteral("JSON file (*.json)"), QStringLiteral("All files (*.*)")});
        dialog.setDefaultSuffix(QStringLiteral("json"));
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                       : QString();
    };
}

TfmProfileQueryDlg::~TfmProfileQueryDlg()
{
    // Members are destroyed before the base class, so the base must let go of the module first or
    // it would keep a pointer to a freed object.
    SetDMLocalQuery(nullptr);
}

// Creates the input fields of both tabs. Each tab is a grid of two blocks, starting at column 0
// and column 3, and each block has a label and two columns for input.
void TfmProfileQueryDlg::BuildCriteria()
{
    // A length of 0 means that no limit is set here and Qt's default one applies.
    auto edit = [](QWidget *Parent, const char *Name, int MaxLength = 0) {
        auto *e = new QLineEdit(Parent);
        e->setObjectName(QString::fromLatin1(Name));
        if (MaxLength > 0)
            e->setMaxLength(MaxLength);
        return e;
    };
    auto combo = [](QWidget *Parent, const char *Name, const QStringList &Items) {
        auto *c = new QComboBox(Parent);
        c->setObjectName(QString::fromLatin1(Name));
        c->addItems(Items);
        return c;
    };
    const QStringList compare = Lines(GlobalConsts::StrStrCompareItemList);
    const QStringList compareNoBlank = Lines(GlobalConsts::StrStrCompareNoBlankItemList);

    auto *general = new QGridLayout(PanelGeneral);
    auto *advanced = new QGridLayout(PanelAdvanced);
    // Puts one criterion into the grid. With a comparison combo and an edit, the label's shortcut
    // leads to the edit, the second control; a single control takes both input columns.
    auto place = [](QGridLayout *Grid, const char *Caption, QWidget *First, QWidget *Second, int Row, int Col) {
        auto *l = new QLabel(QString::fromLatin1(Caption), Grid->parentWidget());
        l->setBuddy(Second ? Second : First);
        Grid->addWidget(l, Row, Col);
        if (Second) {
            Grid->addWidget(First, Row, Col + 1);
            Grid->addWidget(Second, Row, Col + 2);
        } else
            Grid->addWidget(First, Row, Col + 1, 1, 2);
    };

    // Eighteen digits always fit into the 64-bit number PrepareQuery converts the text to.
    EditProfileNumber = edit(PanelGeneral, "EditProfileNumber", 18);
    EditProfileNumber->setValidator(nullptr);
    place(general, "Profile Number", EditProfileNumber, nullptr, 0, 0);
    ComboProfileTypes = new TVKComboCheckList(PanelGeneral);
    ComboProfileTypes->setObjectName(QStringLiteral("ComboProfileTypes"));
    ComboProfileTypes->SetItems(Lines(GlobalConsts::StrProfileTypeItemList));
    ComboProfileTypes->SetLookup(kTypeCodes);
    ComboProfileTypes->SetAllChecked(true);
    place(general, "Profile Type", ComboProfileTypes, nullptr, 0, 3);
    ComboName = combo(PanelGeneral, "ComboName", compare);
    EditProfileName = edit(PanelGeneral, "EditProfileName", 150);
    place(general, "Name", ComboName, EditProfileName, 1, 0);
    EditFirstName = edit(PanelGeneral, "EditFirstName", 80);
    place(general, "First Name", EditFirstName, nullptr, 1, 3);
    EditLastName = edit(PanelGeneral, "EditLastName", 80);
    place(general, "Last Name", EditLastName, nullptr, 2, 3);
    ComboPassengerName = combo(PanelGeneral, "ComboPassengerName", compareNoBlank);
    EditProfilePassengerName = edit(PanelGeneral, "EditProfilePassengerName", 150);
    place(general, "Traveler/Contact", ComboPassengerName, EditProfilePassengerName, 2, 0);
    ComboAddress = combo(PanelGeneral, "ComboAddress", compare);
    EditAddress = edit(PanelGeneral, "EditAddress", 80);
    place(general, "Address", ComboAddress, EditAddress, 3, 0);
    ComboCity = combo(PanelGeneral, "ComboCity", compare);
    EditCity = edit(PanelGeneral, "EditCity", 80);
    place(general, "City", ComboCity, EditCity, 4, 0);
    ComboState = combo(PanelGeneral, "ComboState", compare);
    EditST = edit(PanelGeneral, "EditST", 30);
    place(general, "State", ComboState, EditST, 5, 0);
    ComboZip = combo(PanelGeneral, "ComboZip", compare);
    EditZip = edit(PanelGeneral, "EditZip", 12);
    place(general, "Zip", ComboZip, EditZip, 6, 0);
    EditCountryCode = edit(PanelGeneral, "EditCountryCode", 5);
    EditAreaCode = edit(PanelGeneral, "EditAreaCode", 5);
    place(general, "Country/Area Code", EditCountryCode, EditAreaCode, 3, 3);
    EditPhone1 = edit(PanelGeneral, "EditPhone1");
    // The mask has three digits, a dash and ten digits, with a space for each digit not typed.
    // kEmptyPhoneMask is exactly this mask without input, so the two have to be changed together.
    EditPhone1->setInputMask(QStringLiteral("999-9999999999; "));
    place(general, "Phone/Fa&x", EditPhone1, nullptr, 4, 3);
    EditEmail = edit(PanelGeneral, "EditEmail", 200);
    place(general, "E-mail", EditEmail, nullptr, 5, 3);
    ProfileStatusComboBox = combo(PanelGeneral, "ProfileStatusComboBox",
                                  {QStringLiteral("Active Only"), QStringLiteral("Inactive Only"), QStringLiteral("All")});
    place(general, "Status", ProfileStatusComboBox, nullptr, 6, 3);

    EditPayeeName = edit(PanelAdvanced, "EditPayeeName", 150);
    place(advanced, "Payee Name", EditPayeeName, nullptr, 0, 0);
    ComboCountry = combo(PanelAdvanced, "ComboCountry", compare);
    EditCountry = edit(PanelAdvanced, "EditCountry", 80);
    place(advanced, "Country", ComboCountry, EditCountry, 1, 0);
    ComboID = combo(PanelAdvanced, "ComboID", compare);
    EditInterfaceID = edit(PanelAdvanced, "EditInterfaceID", 20);
    place(advanced, "Interface ID", ComboID, EditInterfaceID, 2, 0);
    EditOther = edit(PanelAdvanced, "EditOther", 80);
    place(advanced, "Other", EditOther, nullptr, 3, 0);
    EditNotes = edit(PanelAdvanced, "EditNotes");
    place(advanced, "Notes", EditNotes, nullptr, 4, 0);
    EditAdditionalNotes = edit(PanelAdvanced, "EditAdditionalNotes");
    place(advanced, "Additional Notes", EditAdditionalNotes, nullptr, 5, 0);
    EditBusType = edit(PanelAdvanced, "EditBusType", 80);
    place(advanced, "Business Type", EditBusType, nullptr, 6, 0);
    EditTravelPref = edit(PanelAdvanced, "EditTravelPref");
    place(advanced, "Travel Preferences", EditTravelPref, nullptr, 0, 3);
    EditCreationDate1 = new TDateEdit(PanelAdvanced);
    EditCreationDate1->setObjectName(QStringLiteral("EditCreationDate1"));
    EditCreationDate1->SetAllowBlank(true);
    EditCreationDate2 = new TDateEdit(PanelAdvanced);
    EditCreationDate2->setObjectName(QStringLiteral("EditCreationDate2"));
    EditCreationDate2->SetAllowBlank(true);
    place(advanced, "Date Created / To", EditCreationDate1, EditCreationDate2, 1, 3);
    EditPrimaryAgent = new TVKProfileEdit(PanelAdvanced);
    EditPrimaryAgent->setObjectName(QStringLiteral("EditPrimaryAgent"));
    EditPrimaryAgent->ProfileTypes = prAgent;
    place(advanced, "Primary Agent", EditPrimaryAgent, nullptr, 2, 3);
    ComboBoxProfileGroup = combo(PanelAdvanced, "ComboBoxProfileGroup", {});
    ComboBoxProfileGroup->setEditable(true);
    ComboBoxProfileGroup->setInsertPolicy(QComboBox::NoInsert);
    place(advanced, "Group/Batch", ComboBoxProfileGroup, nullptr, 3, 3);
    // The empty first entry stands for no category and shifts the others by one: the first
    // category has index 1, and that index is what PrepareQuery sends.
    ComboBoxTravelCategory = combo(PanelAdvanced, "ComboBoxTravelCategory", QStringList{QString()} + TravelCategoryStringList);
    place(advanced, "Travel Category", ComboBoxTravelCategory, nullptr, 4, 3);
    // PrepareQuery depends on this order: index 0 sends nothing, 1 sends true and 2 sends false.
    ComboBoxHasAttachments =
        combo(PanelAdvanced, "ComboBoxHasAttachments", {QStringLiteral("All"), QStringLiteral("Yes"), QStringLiteral("No")});
    place(advanced, "Has Attachments", ComboBoxHasAttachments, nullptr, 5, 3);
    general->setColumnStretch(2, 1);
    general->setColumnStretch(5, 1);
    advanced->setColumnStretch(2, 1);
    advanced->setColumnStretch(5, 1);
    // The group list follows the checked kinds whenever it opens.
    ComboBoxProfileGroup->installEventFilter(this);
}

// Defines the columns of the result list and, from them, the list of fields the query has to
// return. A column added here is requested from the server without further work.
void TfmProfileQueryDlg::BuildColumns()
{
    TCDSListColumns &columns = QueryListView->QueryColFields();
    auto add = [&columns](const char *Caption, const char *Field) -> TCDSListColumn & {
        return columns.Add(QString::fromLatin1(Caption), QString::fromLatin1(Field));
    };
    add("Type", "ProfileType_LinkCode").LookupDictionary = &GlobalConsts::ProfileTypeWords;
    add("Name", "Name");
    add("Address", "Address1");
    add("City", "City");
    add("State", "State");
    add("Zip", "Zip");
    add("Id", "InterfaceID");
    add("Profile No", "ProfileNo");
    add("Address 2", "Address2");
    add("Country", "Country");
    add("First Name", "FirstName");
    add("Last Name", "LastName");
    add("Phone", "Phone");
    add("Fax", "Fax");
    add("Email", "Email");
    add("Apt/Suite", "AptSuite");
    add("Alt ID", "AltInterfaceID");
    add("Group", "MarketingValue");
    add("ABN/VAT No", "Misc1");
    // The category counts come along with every query (see IncludedColumns).
    add("Travel Categories", "PTC1").OnGetText = [](TCDSListView &Sender, TCDSListColumn &, QString &FieldVal, int) {
        QVector<int> counts;
        // Collects the ten counts PTC1 to PTC10 for one cell; a null count is taken as 0, which
        // TravelCategoriesText leaves out.
        for (int n = 1; n <= 10; ++n)
            if (TField *f = Sender.Dataset()->FindField(QStringLiteral("PTC%1").arg(n)))
                counts << (f->IsNull() ? 0 : f->AsInteger());
        FieldVal = TravelCategoriesText(counts);
    };
    // A count of zero or null is shown as an empty cell, so only profiles with attachments stand
    // out.
    add("Attachments", "AttachmentCount").OnGetText = [](TCDSListView &Sender, TCDSListColumn &, QString &FieldVal, int) {
        TField *f = Sender.Dataset()->FindField(QStringLiteral("AttachmentCount"));
        FieldVal = f && !f->IsNull() && f->AsInteger() > 0 ? QString::number(f->AsInteger()) : QString();
    };
    // Gathers each field name once, without regard to case. PTC1 is already there as the field of
    // the category column, so the second loop adds PTC2 to PTC10, which have no column of their
    // own but are read for the category text.
    QStringList names;
    for (int i = 0; i < columns.Count(); ++i)
        if (!names.contains(columns.Items(i).FieldName(), Qt::CaseInsensitive))
            names << columns.Items(i).FieldName();
    for (int n = 1; n <= 10; ++n)
        if (!names.contains(QStringLiteral("PTC%1").arg(n), Qt::CaseInsensitive))
            names << QStringLiteral("PTC%1").arg(n);
    IncludedColumns = names.join(QLatin1Char(','));
}

// Adds this screen's buttons and menu items to those of the base class and connects both to the
// same methods, so a button and its menu item cannot behave differently.
void TfmProfileQueryDlg::BuildButtons()
{
    auto *right = qobject_cast<QVBoxLayout *>(ScrollBox2->widget()->layout());
    auto button = [this, right](const char *Name, const char *Caption) {
        auto *b = new QPushButton(QString::fromLatin1(Caption), ScrollBox2->widget());
        b->setObjectName(QString::fromLatin1(Name));
        // Starts disabled; UpdateButtons enables it when the rights and the selection allow.
        b->setEnabled(false);
        // Before the print button, the help button and the closing stretch.
        right->insertWidget(right->indexOf(BtnQueryPrint), b);
        return b;
    };
    BtnCopy = button("BtnCopy", "&Copy");
    BtnDelete = button("BtnDelete", "&Delete");
    BtnPrintLabel = button("BtnPrintLabel", "Print &Label");
    BtnGlobalModify = button("BtnGlobalModify", "&Global Modify");
    // Each kind of profile becomes an entry of the New menu that carries its type code as data.
    // NewRecord reads the code from there and not from the caption.
    for (int i = 0; i < kTypeCodes.size(); ++i)
        AddNewMenuItem(Lines(GlobalConsts::StrProfileTypeItemList).value(i))->setData(kTypeCodes.at(i));
    MenuCopy = PopupMenu1->addAction(QStringLiteral("Copy"));
    MenuDelete = PopupMenu1->addAction(QStringLiteral("Delete"));
    MenuPrintLabel = PopupMenu1->addAction(QStringLiteral("Print Label"));
    PopupMenu1->addSeparator();
    MenuExportProfile = PopupMenu1->addAction(QStringLiteral("Export Profile"));
    MenuAnonymizeProfile = PopupMenu1->addAction(QStringLiteral("Anonymize Profile"));
    BtnReminders = new QToolButton(ScrollBox2->widget());
    BtnReminders->setObjectName(QStringLiteral("BtnReminders"));
    BtnReminders->setText(QStringLiteral("Re&minders"));
    BtnReminders->setPopupMode(QToolButton::InstantPopup);
    BtnReminders->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *reminderMenu = new QMenu(BtnReminders);
    MenuViewReminders = reminderMenu->addAction(QStringLiteral("View Reminders"));
    MenuNewReminder = reminderMenu->addAction(QStringLiteral("New Reminder"));
    BtnReminders->setMenu(reminderMenu);
    // Each insertion goes to the print button's present place and pushes that button down, so the
    // controls appear in the order in which they are created.
    right->insertWidget(right->indexOf(BtnQueryPrint), BtnReminders);
    // The button and the pop-up menu share one reminder menu, so enabling or disabling its actions
    // works in both places.
    PopupMenu1->addMenu(reminderMenu)->setText(QStringLiteral("Reminders"));
    // Wraps a method of this class for a signal. ControlErrors::Run surrounds the call, so the
    // methods can simply raise exceptions instead of each handling its own.
    auto run = [this](void (TfmProfileQueryDlg::*Action)()) {
        return [this, Action] { ControlErrors::Run(this, [this, Action] { (this->*Action)(); }); };
    };
    connect(BtnCopy, &QPushButton::clicked, this, run(&TfmProfileQueryDlg::CopyProfile));
    connect(MenuCopy, &QAction::triggered, this, run(&TfmProfileQueryDlg::CopyProfile));
    connect(BtnDelete, &QPushButton::clicked, this, run(&TfmProfileQueryDlg::DeleteProfiles));
    connect(MenuDelete, &QAction::triggered, this, run(&TfmProfileQueryDlg::DeleteProfiles));
    connect(BtnPrintLabel, &QPushButton::clicked, this, run(&TfmProfileQueryDlg::PrintLabels));
    connect(MenuPrintLabel, &QAction::triggered, this, run(&TfmProfileQueryDlg::PrintLabels));
    connect(BtnGlobalModify, &QPushButton::clicked, this, run(&TfmProfileQueryDlg::GlobalModify));
    connect(MenuExportProfile, &QAction::triggered, this, run(&TfmProfileQueryDlg::ExportProfile));
    connect(MenuAnonymizeProfile, &QAction::triggered, this, run(&TfmProfileQueryDlg::AnonymizeProfile));
    connect(MenuViewReminders, &QAction::triggered, this, run(&TfmProfileQueryDlg::ViewReminders));
    connect(MenuNewReminder, &QAction::triggered, this, run(&TfmProfileQueryDlg::NewReminder));
}

void TfmProfileQueryDlg::FormShow()
{
    TfmBaseRecQueryTabbedDlg::FormShow();
    // The base shows the select panel; its buttons follow this screen's rules.
    UpdateButtons();
}

// Joins the names of the categories with a count above zero. Counts of 2, 0 and 1 give the first
// and the third name with a slash between them; counts beyond the list of names are ignored.
QString TfmProfileQueryDlg::TravelCategoriesText(const QVector<int> &Counts)
{
    const QStringList names = Lines(GlobalConsts::StrTravelCategoryItemList);
    QStringList shown;
    for (int i = 0; i < Counts.size() && i < names.size(); ++i)
        if (Counts.at(i) > 0)
            shown << names.at(i);
    return shown.join(QLatin1Char('/'));
}

// Tests a chosen profile against the kind the caller asked for. Indexes 0 to 4 each allow one
// code, 5 allows any and 6 allows "I" or "C", so index 6 refuses "V". An unknown index fits
// nothing.
bool TfmProfileQueryDlg::ProfileTypeFits(int ProfileTypeIndex, const QString &TypeCode)
{
    switch (ProfileTypeIndex) {
    case 0: return TypeCode == QLatin1String("I");
    case 1: return TypeCode == QLatin1String("C");
    case 2: return TypeCode == QLatin1String("V");
    case 3: return TypeCode == QLatin1String("A");
    case 4: return TypeCode == QLatin1String("O");
    case 5: return true;
    case 6: return TypeCode == QLatin1String("I") || TypeCode == QLatin1String("C");
    default: return false;
    }
}

// Checks the boxes that belong to an index of ProfileTypeFits: one box for 0 to 4, all for 5, the
// first two for 6. Any other index leaves every box unchecked. The two methods have to agree, or a
// picker would offer profiles that it then refuses.
void TfmProfileQueryDlg::SetProfileTypes(int ProfileTypeIndex)
{
    ComboProfileTypes->SetAllChecked(false);
    if (ProfileTypeIndex >= 0 && ProfileTypeIndex <= 4)
        ComboProfileTypes->SetChecked(ProfileTypeIndex, true);
    else if (ProfileTypeIndex == 5)
        ComboProfileTypes->SetAllChecked(true);
    else if (ProfileTypeIndex == 6) {
        ComboProfileTypes->SetChecked(0, true);
        ComboProfileTypes->SetChecked(1, true);
    }
}

// The codes come in the order of kTypeCodes, whatever order the user checked them in;
// HandleNoRecords relies on that when it takes the first.
QStringList TfmProfileQueryDlg::CheckedTypeCodes() const
{
    QStringList codes;
    for (int i = 0; i < kTypeCodes.size() && i < ComboProfileTypes->Count(); ++i)
        if (ComboProfileTypes->Checked(i))
            codes << kTypeCodes.at(i);
    return codes;
}

// Chooses one group type for the checked kinds, and the order of the tests decides when several
// are checked: with "V" and "A" checked the type is 4. With no kind checked the list stays empty.
void TfmProfileQueryDlg::FillProfileGroupList()
{
    const QStringList codes = CheckedTypeCodes();
    int groupType = 0;
    if (codes.size() == kTypeCodes.size())
        groupType = 7; // every profile group
    else if (codes.contains(QLatin1String("I")) || codes.contains(QLatin1String("C")))
        groupType = 2;
    else if (codes.contains(QLatin1String("V")))
        groupType = 4;
    else if (codes.contains(QLatin1String("O")))
        groupType = 3;
    else if (codes.contains(QLatin1String("A")))
        groupType = 1;
    // Clearing the combo also empties its text, so the typed group is kept and restored. Index -1
    // in between removes the first item that Qt selects by itself.
    const QString text = ComboBoxProfileGroup->currentText();
    ComboBoxProfileGroup->clear();
    if (groupType > 0)
        ComboBoxProfileGroup->addItems(TGlobalDefaults::Instance().GroupNames(groupType));
    ComboBoxProfileGroup->setCurrentIndex(-1);
    ComboBoxProfileGroup->setEditText(text);
}

// Puts all criteria back to their starting values. The group text is cleared before
// FillProfileGroupList, which would otherwise keep it, and the kinds are reset before it because
// the list depends on them.
void TfmProfileQueryDlg::Reset(bool LoadDefaults)
{
    // A disabled box means that the caller fixed the kinds, as SelectProfileList does, so they
    // survive the reset.
    if (ComboProfileTypes->isEnabled()) {
        ComboProfileTypes->SetItems(Lines(GlobalConsts::StrProfileTypeItemList));
        ComboProfileTypes->SetLookup(kTypeCodes);
        ComboProfileTypes->SetAllChecked(true);
    }
    for (QLineEdit *e : {EditProfileNumber, EditProfileName, EditFirstName, EditLastName, EditPayeeName, EditAddress,
                         EditCity, EditST, EditZip, EditCountry, EditInterfaceID, EditOther, EditNotes,
                         EditAdditionalNotes, EditBusType, EditTravelPref, EditCountryCode, EditAreaCode, EditPhone1,
                         EditEmail, EditProfilePassengerName})
        e->clear();
    for (QComboBox *c : {ComboName, ComboAddress, ComboCity, ComboState, ComboZip, ComboCountry, ComboID})
        c->setCurrentIndex(5);
    ComboPassengerName->setCurrentIndex(3);
    EditCreationDate1->SetIsBlank(true);
    EditCreationDate2->SetIsBlank(true);
    EditPrimaryAgent->SetProfileNo(0);
    ComboBoxProfileGroup->setEditText(QString());
    ProfileStatusComboBox->setCurrentIndex(0);
    ComboBoxTravelCategory->setCurrentIndex(0);
    ComboBoxHasAttachments->setCurrentIndex(0);
    PassengerNo = 0;
    FillProfileGroupList();
    // Comes after the fields have been cleared, so that nothing the base sets here is wiped again.
    TfmBaseRecQueryTabbedDlg::Reset(LoadDefaults);
}

// Copies the criteria into the parameters of the query module. Most optional criteria are set only
// when filled in; those with a comparison combo always send both the index and the text.
void TfmProfileQueryDlg::PrepareQuery()
{
    TfmBaseRecQueryTabbedDlg::PrepareQuery();
    TDMLocalProfileQuery &dm = *m_dm;
    auto param = [&dm](const char *Name) -> TParam & { return dm.ParamByName(QString::fromLatin1(Name)); };
    param("includeCols").SetAsString(IncludedColumns);
    // Text that is not a number converts to 0, and the search then goes by the other criteria.
    const qint64 recNo = EditProfileNumber->text().trimmed().toLongLong();
    // A profile number identifies the profile alone, so the remaining criteria are neither checked
    // nor sent.
    if (recNo > 0) {
        param("recNo").SetAsLargeInt(recNo);
        return;
    }
    // A typed agent has to resolve to a profile number. A failure while resolving it counts the
    // same as no number, so the user sees one message for both cases.
    qint64 agent = 0;
    if (!EditPrimaryAgent->text().trimmed().isEmpty()) {
        try {
            agent = EditPrimaryAgent->ProfileNo();
        } catch (const std::exception &) {
            agent = 0;
        }
        if (agent <= 0) {
            // The agent edit is on the second tab, which is brought to the front first so that the
            // message concerns a visible field.
            PageControlCriteria->setCurrentWidget(PanelAdvanced);
            ValidateError(QStringLiteral("Agent Name Is Incomplete."), EditPrimaryAgent);
        }
    }
    // In the order of kTypeCodes. Only checked kinds set their parameter; for an unchecked one
    // none is set here.
    const char *typeParams[] = {"ProfileTypeInd", "ProfileTypeCom", "ProfileTypeVen", "ProfileTypeAgt", "ProfileTypeOth"};
    for (int i = 0; i < 5; ++i)
        if (i < ComboProfileTypes->Count() && ComboProfileTypes->Checked(i))
            param(typeParams[i]).SetAsBoolean(true);
    param("ProfileNameCombo").SetAsInteger(ComboName->currentIndex());
    param("ProfileName").SetAsString(Upper(EditProfileName));
    auto ifText = [&](const char *Name, const QString &Text) {
        if (!Text.isEmpty())
            param(Name).SetAsString(Text);
    };
    ifText("FirstName", Upper(EditFirstName));
    ifText("LastName", Upper(EditLastName));
    ifText("PayeeName", Upper(EditPayeeName));
    param("Address1Combo").SetAsInteger(ComboAddress->currentIndex());
    param("Address1").SetAsString(Upper(EditAddress));
    param("CityCombo").SetAsInteger(ComboCity->currentIndex());
    param("City").SetAsString(EditCity->text());
    param("StateCombo").SetAsInteger(ComboState->currentIndex());
    param("State").SetAsString(EditST->text());
    param("ZipCombo").SetAsInteger(ComboZip->currentIndex());
    param("Zip").SetAsString(EditZip->text());
    param("CountryCombo").SetAsInteger(ComboCountry->currentIndex());
    param("Country").SetAsString(EditCountry->text());
    param("InterfaceIDCombo").SetAsInteger(ComboID->currentIndex());
    param("InterfaceID").SetAsString(Upper(EditInterfaceID));
    ifText("Other", Upper(EditOther));
    ifText("Notes", Upper(EditNotes));
    ifText("AdditionalNotes", Upper(EditAdditionalNotes));
    ifText("BusType", Upper(EditBusType));
    ifText("TravelPref", Upper(EditTravelPref));
    const QDate from = EditCreationDate1->IsBlank() ? QDate() : EditCreationDate1->Value();
    const QDate to = EditCreationDate2->IsBlank() ? QDate() : EditCreationDate2->Value();
    if (from.isValid())
        param("CreateDateFrom").SetAsDateTime(from.startOfDay());
    // The end date covers its whole day: 15 March becomes 15 March 23:59:59.999, one millisecond
    // before the start of the 16th.
    if (to.isValid())
        // The whole day, its last minute included.
        param("CreateDateTo").SetAsDateTime(to.addDays(1).startOfDay().addMSecs(-1));
    if (agent > 0)
        param("PrimaryAgent").SetAsLargeInt(agent);
    ifText("CountryCode", EditCountryCode->text());
    ifText("AreaCode", EditAreaCode->text());
    // The displayed text is used because it keeps the places left blank. Blanks at the end are cut
    // and those in front stay: "555-1234" loses its filler, while a number typed only after the
    // dash keeps three spaces before it.
    if (EditPhone1->displayText() != kEmptyPhoneMask) {
        QString phone = EditPhone1->displayText();
        while (!phone.isEmpty() && phone.back().isSpace())
            phone.chop(1);
        param("Phone").SetAsString(phone.toUpper());
    }
    ifText("Email", Upper(EditEmail));
    ifText("ProfileGroup", ComboBoxProfileGroup->currentText().toUpper());
    param("PassengerNameCombo").SetAsInteger(ComboPassengerName->currentIndex());
    param("PassengerName").SetAsString(Upper(EditProfilePassengerName));
    // With "All" chosen no parameter is set, so active and inactive profiles are not told apart.
    if (ProfileStatusComboBox->currentIndex() == 0)
        param("IsActive").SetAsBoolean(true);
    else if (ProfileStatusComboBox->currentIndex() == 1)
        param("IsActive").SetAsBoolean(false);
    if (ComboBoxTravelCategory->currentIndex() > 0)
        param("TravelCategory").SetAsInteger(ComboBoxTravelCategory->currentIndex());
    if (ComboBoxHasAttachments->currentIndex() > 0)
        param("HasAttachments").SetAsBoolean(ComboBoxHasAttachments->currentIndex() == 1);
    if (PassengerNo != 0)
        param("PassengerNo").SetAsLargeInt(PassengerNo);
}

// Sets every button and menu item from the permission level, the authorization and the number of
// selected rows. It has to run after each change of the selection or of the rows, since the
// actions rely on it to be offered only when they make sense.
void TfmProfileQueryDlg::UpdateButtons()
{
    TfmBaseRecQueryTabbedDlg::UpdateButtons();
    // The base class can call this before BuildButtons has run, when the buttons used below do not
    // exist yet.
    if (!BtnCopy)
        return; // still being built
    const int p = ProfilePermissionLevel;
    const int selected = QueryListView->SelCount();
    const bool one = selected == 1;
    // Levels 1, 2 and 4 may create, copy and change profiles. Deleting, further down, needs level
    // 2, and level 3 can neither select nor view.
    const bool writes = p == 1 || p == 2 || p == 4;
    BtnNew->setEnabled(writes);
    MenuNew->setEnabled(writes);
    BtnCopy->setEnabled(writes && one);
    MenuCopy->setEnabled(writes && one);
    BtnGlobalModify->setEnabled(writes && selected > 0);
    // With AllowSelect alone exactly one row must be selected; AllowMultiSelect accepts one or
    // more. Three selected rows therefore enable Select only in the second case.
    const bool select = p != 3 && ((AllowSelect && one) || (AllowMultiSelect && selected > 0));
    BtnSelect->setEnabled(select);
    MenuSelect->setVisible(select);
    const bool view = p != 3 && one && AllowView;
    BtnView->setEnabled(view);
    MenuView->setEnabled(view);
    // Several rows are deleted one after the other, each asked for.
    BtnDelete->setEnabled(p == 2 && selected > 0);
    MenuDelete->setEnabled(p == 2 && selected > 0);
    BtnPrintLabel->setEnabled(selected > 0);
    MenuPrintLabel->setEnabled(selected > 0);
    MenuExportProfile->setEnabled(one);
    // Export and Anonymize are hidden, not just disabled, for any authorization other than 0 and
    // 2.
    MenuExportProfile->setVisible(UserAuthorization == 0 || UserAuthorization == 2);
    MenuAnonymizeProfile->setEnabled(one);
    MenuAnonymizeProfile->setVisible(UserAuthorization == 0 || UserAuthorization == 2);
    BtnReminders->setEnabled(one);
    MenuViewReminders->setEnabled(one);
    MenuNewReminder->setEnabled(one);
}

// Reads a field of the current record, not of the selected row, so the caller has to make the two
// agree first. A column the query did not return gives an empty text.
QString TfmProfileQueryDlg::SelectedText(const QString &FieldName)
{
    TField *f = MainQuery()->FindField(FieldName);
    return f ? f->AsString() : QString();
}

// Runs for both the New button and its menu entries. Only an entry carries a type code, so without
// one the menu is opened and the chosen entry brings the call back here.
void TfmProfileQueryDlg::NewRecord(QObject *Sender)
{
    auto *item = qobject_cast<QAction *>(Sender);
    if (!item || item->data().toString().isEmpty()) {
        // The button itself offers its kinds.
        BtnNew->showMenu();
        return;
    }
    NewProfileOfType(item->data().toString());
}

// Opens a new profile window through the shell action and hands over the name typed as a
// criterion, so the user need not type it again.
void TfmProfileQueryDlg::NewProfileOfType(const QString &TypeCode)
{
    TShellActions::Run(QStringLiteral("NewProfile"), parentWidget(),
                       {{QStringLiteral("ProfileType"), TypeCode},
                        {QStringLiteral("Name"), EditProfileName->text()},
                        {QStringLiteral("Modal"), false}});
}

void TfmProfileQueryDlg::ViewRecord()
{
    // The base method makes the selected row the current record, which GetSelectedRecNo then
    // reads.
    TfmBaseRecQueryTabbedDlg::ViewRecord();
    // The General page; this screen serves "<", ">" and the refresh after a save.
    ShowProfile(GetSelectedRecNo(), 0, false, this, this);
}

void TfmProfileQueryDlg::CopyProfile()
{
    // Calls the base method by name: this class's own ViewRecord would open the profile as well.
    TfmBaseRecQueryTabbedDlg::ViewRecord();
    NewProfileFromCopy(GetSelectedRecNo(), false, parentWidget());
}

void TfmProfileQueryDlg::SelectRecord()
{
    // The selected row becomes the current record; the profile is not opened.
    TfmBaseRecQueryTabbedDlg::ViewRecord();
    // These three values are kept for SelectProfile, which reads them after the dialog has closed.
    SelectedProfileName = SelectedText(QStringLiteral("Name"));
    SelectedProfileNo = GetSelectedRecNo();
    SelectedProfileTypeCode = SelectedText(QStringLiteral("ProfileType_LinkCode"));
}

// Without a MessageBox function the answer is NoButton. The callers act only on an explicit Yes,
// so a missing answer never deletes, exports or anonymizes anything.
QMessageBox::StandardButton TfmProfileQueryDlg::Ask(QMessageBox::Icon Icon, const QString &Text,
                                                    QMessageBox::StandardButtons Buttons,
                                                    QMessageBox::StandardButton Default)
{
    return MessageBox ? MessageBox(Icon, Text, Buttons, Default) : QMessageBox::NoButton;
}

// Called when a query finds nothing; offers to create a profile instead. With all kinds checked,
// or with both "I" and "C", the user picks the kind. Otherwise the first checked one is used, so
// "V" and "A" give a "V" profile, and with none checked nothing happens.
void TfmProfileQueryDlg::HandleNoRecords()
{
    TfmBaseRecQueryTabbedDlg::UpdateButtons();
    UpdateButtons();
    // Set by SelectProfileList while it looks up rows to preselect, where an empty result must not
    // raise a question.
    if (m_quietNoRecords)
        return;
    if (Ask(QMessageBox::Warning, kNoRecordsQuestion, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    const QStringList codes = CheckedTypeCodes();
    if (codes.size() == kTypeCodes.size() || (codes.contains(QLatin1String("I")) && codes.contains(QLatin1String("C")))) {
        TPickTypeForm pick(this);
        pick.TypeSetting(1);
        if (ExecDialog(pick) != QDialog::Accepted)
            return;
        // The index picked is used directly in kTypeCodes, and one outside its range is ignored.
        const int index = pick.ItemIndex();
        if (index >= 0 && index < kTypeCodes.size())
            NewProfileOfType(kTypeCodes.at(index));
    } else if (!codes.isEmpty())
        NewProfileOfType(codes.first());
}

// Creates the module at the first use and keeps it for later deletes, copies of data and exports,
// so a plain search never needs it.
TDMLocalNewProfile &TfmProfileQueryDlg::NewProfileModule()
{
    if (!m_newProfile)
        m_newProfile = TDMBaseLocalDatasnap::Create<TDMLocalNewProfile>(m_connection);
    return *m_newProfile;
}

// Finds the list row of a profile number by stepping through all rows, or gives -1. The current
// record moves along and stays on the row found, or on the last one when there is none.
int TfmProfileQueryDlg::RowOfRecNo(qint64 RecNo)
{
    TClientDataSet *ds = MainQuery();
    if (!ds || !ds->Active())
        return -1;
    // The list's row count is brought in line with the data set first, so that the loop covers
    // each record.
    QueryListView->SetItemCount(ds->RecordCount());
    for (int row = 0; row < QueryListView->ItemCount(); ++row) {
        QueryListView->SetCurrentRecNo(row + 1);
        if (GetSelectedRecNo() == RecNo)
            return row;
    }
    return -1;
}

// Deletes the selected profiles one at a time, each with its own check and question. The numbers
// are collected before the first delete, because rows shift and the selection changes while rows
// disappear.
void TfmProfileQueryDlg::DeleteProfiles()
{
    QVector<qint64> numbers;
    GetRecNoList(true, numbers);
    const bool several = numbers.size() > 1;
    for (qint64 recNo : std::as_const(numbers)) {
        // The try block is inside the loop, so a profile that cannot be deleted does not stop the
        // ones after it unless the user chooses Abort.
        try {
            QString error, warning;
            NewProfileModule().CheckDeleteProfile(recNo, QString(), error, warning);
            // Raised so that a refusal by the check and a failure of the delete itself are
            // reported in the same place below.
            if (!error.isEmpty())
                throw Exception(error);
            // No is preset, so pressing Enter by habit deletes nothing. Abort, which ends the
            // whole run, is offered only when there are several profiles.
            const QMessageBox::StandardButton answer =
                Ask(QMessageBox::Question, warning,
                    several ? QMessageBox::Yes | QMessageBox::No | QMessageBox::Abort : QMessageBox::Yes | QMessageBox::No,
                    QMessageBox::No);
            if (answer == QMessageBox::Yes) {
                const QString text = NewProfileModule().DeleteRecord(recNo);
                // The row is looked up again for each profile. With rows 2 and 5 selected, the
                // second profile is in row 4 once the first is gone.
                const int row = RowOfRecNo(recNo);
                if (row >= 0)
                    QueryListView->DeleteFromDataset(row);
                Ask(QMessageBox::Information, text, QMessageBox::Ok);
            } else if (answer == QMessageBox::Abort)
                break;
            else
                Ask(QMessageBox::Information, QStringLiteral("Process canceled."), QMessageBox::Ok);
        } catch (const std::exception &e) {
            const QString message = ControlErrors::MessageOf(e);
            if (!several)
                Ask(QMessageBox::Critical, message, QMessageBox::Ok);
            else if (Ask(QMessageBox::Critical, message, QMessageBox::Ok | QMessageBox::Abort) == QMessageBox::Abort)
                break;
        }
    }
    UpdateButtons();
}

// Shows the label dialog once for each selected row, using one form for all. Closing it for one
// row does not stop the following ones.
void TfmProfileQueryDlg::PrintLabels()
{
    const QVector<int> rows = QueryListView->SelectedRows();
    TPrintLabelForm form(this);
    for (int row : rows) {
        // The form reads from the query's current record, so that record is moved to the row
        // before the form is set up.
        QueryListView->SetCurrentRecNo(row + 1);
        form.ProfileQuery = MainQuery();
        form.PrintSetting(int(GetSelectedRecNo()));
        ExecDialog(form);
    }
}

// Adds one group to the selected profiles or to all rows, as chosen in the dialog. The list is
// filled again first, so it fits the kinds checked now.
void TfmProfileQueryDlg::GlobalModify()
{
    FillProfileGroupList();
    TfmProfileGlobalModifyDlg dlg(this);
    for (int i = 0; i < ComboBoxProfileGroup->count(); ++i)
        dlg.ComboBoxProfileGroup->addItem(ComboBoxProfileGroup->itemText(i));
    // Leaves the group empty, so the user has to choose or type one instead of confirming the
    // first by chance.
    dlg.ComboBoxProfileGroup->setCurrentIndex(-1);
    dlg.SetHasSelection(QueryListView->SelCount() > 0);
    if (ExecDialog(dlg) != QDialog::Accepted)
        return;
    QVector<qint64> numbers;
    // True collects only the selected rows, false every row of the result.
    GetRecNoList(dlg.RadioButtonSelected->isChecked(), numbers);
    TfmProfileGlobalModifyDlg::RunAddGroupsToProfiles(m_connection, dlg.GroupText(), QList<qint64>(numbers.cbegin(), numbers.cend()));
}

// Saves one profile as JSON. Both the question and the file name come first, so cancelling either
// one costs no server call.
void TfmProfileQueryDlg::ExportProfile()
{
    const QString question = QStringLiteral(
        "Export Profile details.\r\n\r\nThe file format provided allows this agency to provide a portable electronic "
        "record should a client request their record details for themselves or for transfer to another entity. Once "
        "record is exported, follow delete and record retention processes.\r\n\r\nExport Profile details?");
    if (Ask(QMessageBox::Information, question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    const QString file = AskJSONFileName ? AskJSONFileName() : QString();
    if (file.isEmpty())
        return;
    TfmBaseRecQueryTabbedDlg::ViewRecord();
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Restores the cursor on every way out of the block, an exception included. The block ends
        // before the final message, which therefore shows the normal cursor.
        auto cursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        const QString json = NewProfileModule().ProfileToJSON(GetSelectedRecNo());
        // Opened only after the data has arrived, so a failed server call leaves an existing file
        // of that name as it was.
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
            throw Exception(QStringLiteral("Cannot create file ") + file);
        out.write(json.toUtf8());
        out.write("\n");
    }
    Ask(QMessageBox::Information, QStringLiteral("Profile data saved."), QMessageBox::Ok);
}

// Returns a reference to one shared function, so the way both pickers show the dialog can be
// replaced from outside; by default it runs modally.
std::function<int(TfmProfileQueryDlg &)> &TfmProfileQueryDlg::RunPicker()
{
    static std::function<int(TfmProfileQueryDlg &)> run = [](TfmProfileQueryDlg &Dlg) { return Dlg.exec(); };
    return run;
}

// Lets the user pick one profile and returns its number, or 0 after Cancel. A choice of the wrong
// kind raises an exception, with the number still 0.
void TfmProfileQueryDlg::SelectProfile(int ProfileTypeIndex, const QString &ProfileName, qint64 &ProfileNumber)
{
    ProfileNumber = 0;
    TfmProfileQueryDlg dlg(QApplication::activeWindow(), true);
    dlg.setSizeGripEnabled(true);
    CenterOnScreen(dlg);
    dlg.PageControlCriteria->setCurrentWidget(dlg.PanelGeneral);
    // Reset clears the name and checks all kinds, so the caller's name and kinds have to be set
    // after it.
    dlg.Reset(true);
    dlg.EditProfileName->setText(ProfileName);
    dlg.SetProfileTypes(ProfileTypeIndex);
    dlg.AllowSelect = true;
    if (RunPicker()(dlg) != QDialog::Accepted)
        return;
    // The kinds can still be changed in the open dialog, so the kind of the chosen profile is
    // checked again here.
    if (!ProfileTypeFits(ProfileTypeIndex, dlg.SelectedProfileTypeCode))
        throw Exception(QStringLiteral("Invalid Profile Type."));
    ProfileNumber = dlg.SelectedProfileNo;
}

// Lets the user pick several profiles. A list passed in is looked up and preselected first; after
// Ok it is replaced by the numbers of the selected rows.
void TfmProfileQueryDlg::SelectProfileList(int ProfileTypeIndex, const QString &ProfileName, QVector<qint64> &ProfileList)
{
    TfmProfileQueryDlg dlg(QApplication::activeWindow(), true);
    dlg.setSizeGripEnabled(true);
    CenterOnScreen(dlg);
    dlg.PageControlCriteria->setCurrentWidget(dlg.PanelGeneral);
    dlg.Reset(true);
    // With numbers to preselect the name is left out, since it would narrow the search and could
    // hide some of them.
    dlg.EditProfileName->setText(ProfileList.isEmpty() ? ProfileName : QString());
    dlg.SetProfileTypes(ProfileTypeIndex);
    dlg.AllowSelect = true;
    dlg.AllowMultiSelect = true;
    // Reset keeps the kinds the caller chose.
    dlg.ComboProfileTypes->setEnabled(false);
    if (!ProfileList.isEmpty()) {
        dlg.m_quietNoRecords = true;
        // Switches the question for a new profile back on even if the query raises, since later
        // searches by the user need it.
        auto quiet = qScopeGuard([&dlg] { dlg.m_quietNoRecords = false; });
        dlg.DoQueryClick(false);
        TClientDataSet *ds = dlg.MainQuery();
        QVector<int> rows;
        // Keeps the places of the list passed in, with 0 for a number that is not in the result.
        // For 7, 9, 7 with only profile 7 found, it becomes 7, 0, 7.
        QVector<qint64> found(ProfileList.size(), 0);
        if (ds && ds->Active()) {
            dlg.QueryListView->SetItemCount(ds->RecordCount());
            for (int row = 0; row < dlg.QueryListView->ItemCount(); ++row) {
                dlg.QueryListView->SetCurrentRecNo(row + 1);
                const qint64 recNo = dlg.GetSelectedRecNo();
                const qsizetype at = ProfileList.indexOf(recNo);
                if (at >= 0) {
                    rows << row;
                    // A number can occur more than once in the list, so every place that holds it
                    // is filled, while its row is selected just once.
                    for (qsizetype i = 0; i < ProfileList.size(); ++i)
                        if (ProfileList.at(i) == recNo)
                            found[i] = recNo;
                }
            }
        }
        // Written before the dialog opens, so after Cancel the caller's list holds this version,
        // zeros included.
        ProfileList = found;
        QItemSelectionModel *selection = dlg.QueryListView->selectionModel();
        selection->clearSelection();
        // The rows are selected only now, after the loop above has finished moving the current
        // record through the result.
        for (int row : std::as_const(rows))
            selection->select(dlg.QueryListView->model()->index(row, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // Select depends on the number of selected rows, which has just changed.
        dlg.UpdateButtons();
    }
    if (RunPicker()(dlg) != QDialog::Accepted)
        return;
    QVector<qint64> chosen;
    dlg.GetRecNoList(true, chosen);
    ProfileList = chosen;
}

// Refills the group list on the mouse press, before the combo itself handles the press and opens.
// The event is passed on and not consumed.
bool TfmProfileQueryDlg::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == ComboBoxProfileGroup && Event->type() == QEvent::MouseButtonPress)
        FillProfileGroupList();
    return TfmBaseRecQueryTabbedDlg::eventFilter(Watched, Event);
}

// The profile query of the main window's tab ("Parent": the page it fills) or a window
// of its own.
VESKO_REGISTER_SHELL_ACTION(TfmProfileQueryDlg, QStringLiteral("TfmProfileQueryDlg"),
                            [](QWidget *Owner, const QVariantMap &Args) {
                                // Without a "Parent" argument this is null, and the dialog becomes
                                // a window of its own, owned by Owner.
                                auto *page = qobject_cast<QWidget *>(Args.value(QStringLiteral("Parent")).value<QObject *>());
                                auto *dlg = new TfmProfileQueryDlg(page ? nullptr : Owner, false);
                                if (page)
                                    dlg->setParent(page, Qt::Widget);
                                dlg->Reset(true);
                                // Only the separate window is shown here; inside a page the dialog
                                // has just become a plain child widget.
                                if (!page)
                                    dlg->show();
                            })

void TfmProfileQueryDlg::AnonymizeProfile()
{
    // The menu item is enabled for a single row only, but the method can be called directly too,
    // so it checks for itself.
    if (QueryListView->SelCount() != 1)
        return;
    // The number is taken once, so the check, the question and the change all concern the same
    // profile, even if the current record moves meanwhile.
    const qint64 profileNo = GetSelectedRecNo();
    auto dm = TDMBaseLocalDatasnap::Create<TDMLocalAnonymizeProfile>(m_connection);
    QString error, warning;
    dm->CheckAnonymize(profileNo, error, warning);
    if (!error.isEmpty()) {
        Ask(QMessageBox::Critical, error, QMessageBox::Ok);
        return;
    }
    // No is preset, and anything but Yes ends the action with a message and without a change.
    if (Ask(QMessageBox::Warning, warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes) {
        Ask(QMessageBox::Information, QStringLiteral("Process canceled."), QMessageBox::Ok);
        return;
    }
    QString result;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Restores the cursor before the exception goes on, so the error message does not appear under
    // a wait cursor.
    try {
        result = dm->Anonymize(profileNo);
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    // The list is refreshed before the message, so the user sees the result with the new state
    // behind it.
    RefreshRecord(-1);
    Ask(QMessageBox::Information, result, QMessageBox::Ok);
}

// Opens the reminder query for the one selected profile, with its number and name in the title.
// The query runs before the window is shown, so the reminders are there at once.
void TfmProfileQueryDlg::ViewReminders()
{
    if (QueryListView->SelCount() != 1)
        return;
    const qint64 profileNo = GetSelectedRecNo();
    TfmReminderQueryDlg dlg(this, true, m_connection);
    dlg.setSizeGripEnabled(true);
    // The window is for viewing here, so choosing a reminder and returning it is switched off.
    dlg.AllowSelect = false;
    dlg.ProfileNo = profileNo;
    dlg.setWindowTitle(dlg.windowTitle() + QStringLiteral(": All Reminders For Profile #%1, %2")
                                               .arg(profileNo)
                                               .arg(SelectedText(QStringLiteral("Name"))));
    try {
        dlg.DoQueryClick(false);
    } catch (const Exception &e) {
        // A profile without reminders is no failure here.
        if (e.Message() != QLatin1String("Record Not Found."))
            throw;
    }
    // A function set by the host takes the place of the modal dialog, and the query has already
    // been run when it gets the window.
    if (RunReminderQuery)
        RunReminderQuery(dlg);
    else
        dlg.exec();
}

void TfmProfileQueryDlg::NewReminder()
{
    if (QueryListView->SelCount() != 1)
        return;
    // Starts a reminder for the selected profile on this dialog's own connection, which may differ
    // from the process connection.
    ReminderRoutines::NewReminder(false, -1, nullptr, 0, 0, GetSelectedRecNo(), this, m_connection);
}
