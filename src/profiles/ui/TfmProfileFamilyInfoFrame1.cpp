/*
 * Lets the user add, change, delete, link and export a profile's travelers, using the base frame's
 * list and buttons over ProfileDM's traveler dataset. UpdateFieldsFromGrid loads the current
 * record into the edits and UpdateGridFromFields takes them back. An add can first search for a
 * traveler on file, whose number waits in LinkedPassengerNo until the row is written. The list
 * counts rows from 0 and the dataset from 1, so actions on a selected row first move the dataset
 * to ItemIndex plus 1. ProfileDM has to be set before Initialize, and the host supplies the search
 * and detail dialogs as callbacks.
 */
#include "profiles/ui/TfmProfileFamilyInfoFrame1.h"

#include "controls/ControlErrors.h"
#include "controls/TCDSListView.h"
#include "foundation/system/GlobalConsts.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "profiles/client/TDMLocalNewProfile.h"
#include "profiles/client/TDMLocalProfile.h"
#include "profiles/ui/ProfileFormRules.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

namespace
{
TField *F(TDataSet &Ds, const char *Name)
{
    return Ds.FieldByName(QString::fromLatin1(Name));
}

bool IsClientType(const QString &Type)
{
    return Type == QLatin1String("I") || Type == QLatin1String("C");
}
} // namespace

TfmProfileFamilyInfoFrame1::TfmProfileFamilyInfoFrame1(QWidget *Parent) : TfmBaseAddModifyCDSFrame(Parent)
{
    setObjectName(QStringLiteral("fmProfileFamilyInfoFrame1"));
    auto *grid = new QGridLayout(Panel2);
    grid->setContentsMargins(0, 0, 0, 0);
    auto edit = [this](const char *Name, bool ReadOnly = false) {
        auto *e = new QLineEdit(Panel2);
        e->setObjectName(QString::fromLatin1(Name));
        e->setReadOnly(ReadOnly);
        return e;
    };
    // Takes two grid columns, the caption in Col and its field in Col + 1, so callers step by two:
    // 0, 2, 4.
    auto label = [this, grid](const char *Caption, QWidget *Buddy, int Row, int Col) {
        auto *l = new QLabel(QString::fromLatin1(Caption), Panel2);
        l->setBuddy(Buddy);
        grid->addWidget(l, Row, Col);
        grid->addWidget(Buddy, Row, Col + 1);
        return l;
    };
    EditFirstname = edit("EditFirstname");
    EditFirstname->setMaxLength(50);
    EditMiddle = edit("EditMiddle");
    EditMiddle->setMaxLength(50);
    EditLastname = edit("EditLastname");
    EditLastname->setMaxLength(50);
    EditDept = edit("EditDept");
    EditDept->setMaxLength(40);
    EditRelationship = edit("EditRelationship");
    EditRelationship->setMaxLength(50);
    DisplayPrimaryPhone = edit("DisplayPrimaryPhone", true);
    DisplayPrimaryEmail = edit("DisplayPrimaryEmail", true);
    EditYPID = edit("EditYPID", true);
    label("&First Name", EditFirstname, 0, 0);
    label("&Middle", EditMiddle, 0, 2);
    label("&Last Name", EditLastname, 0, 4);
    label("&Department", EditDept, 1, 0);
    LabelRelationship = label("&Relationship", EditRelationship, 1, 2);
    LabelRelationship->setObjectName(QStringLiteral("LabelRelationship"));
    label("Primary Phone", DisplayPrimaryPhone, 2, 0);
    label("Primary E-mail", DisplayPrimaryEmail, 2, 2);
    LabelYPID = label("Parlo Profile ID", EditYPID, 3, 0);
    LabelYPID->setObjectName(QStringLiteral("LabelYPID"));
    PrimaryCheckBox = new QCheckBox(QStringLiteral("Primary"), Panel2);
    PrimaryCheckBox->setObjectName(QStringLiteral("PrimaryCheckBox"));
    PrimaryCheckBox->setEnabled(false);
    grid->addWidget(PrimaryCheckBox, 1, 4);

    auto button = [this](const char *Name, const char *Caption) {
        auto *b = new QPushButton(QString::fromLatin1(Caption), PanelButtons);
        b->setObjectName(QString::fromLatin1(Name));
        b->setEnabled(false);
        // Inserting before the layout's last item keeps that item at the end and the buttons in
        // the order they are created. The cast relies on PanelButtons having a box layout.
        static_cast<QBoxLayout *>(PanelButtons->layout())->insertWidget(PanelButtons->layout()->count() - 1, b);
        return b;
    };
    BtnPrimary = button("BtnPrimary", "Primary");
    BtnPaymentInfo = button("BtnPaymentInfo", "Payment Info");
    BtnCommInfo = button("BtnCommInfo", "Comm Info");
    BtnAssociatedProfiles = button("BtnAssociatedProfiles", "Associated Profiles");

    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    DeleteItem = PopupMenu->addAction(QStringLiteral("Delete"), this, [this] { DeleteButtonClick(); });
    PaymentInfoItem = PopupMenu->addAction(QStringLiteral("Payment Info"), this, [this] { BtnPaymentInfoClick(); });
    CommInfoItem = PopupMenu->addAction(QStringLiteral("Comm Info"), this, [this] { BtnCommInfoClick(); });
    AssociatedProfilesItem =
        PopupMenu->addAction(QStringLiteral("Associated Profiles"), this, [this] { BtnAssociatedProfilesClick(); });
    PrimaryItem = PopupMenu->addAction(QStringLiteral("Primary"), this, [this] { BtnPrimaryClick(); });
    ExportItem = PopupMenu->addAction(QStringLiteral("Export Traveler/Contact"), this,
                                      [this] { ControlErrors::Run(this, [this] { ExportTraveler(); }); });
    AddModifyListView->setContextMenuPolicy(Qt::CustomContextMenu);
    // The items are brought up to date before the menu opens, so they match the selection at that
    // moment.
    connect(AddModifyListView, &QWidget::customContextMenuRequested, this, [this](const QPoint &P) {
        SelectionButtons();
        PopupMenu->popup(AddModifyListView->viewport()->mapToGlobal(P));
    });

    // Reset addresses the Relationship column by its index 1, so it has to stay second.
    TCDSListColumns &columns = AddModifyListView->QueryColFields();
    columns.Add(QStringLiteral("Name"), QStringLiteral("Name"));
    columns.Add(QStringLiteral("Relationship"), QStringLiteral("Relationship"));
    columns.Add(QStringLiteral("Department"), QStringLiteral("Dept"));
    columns.Add(QStringLiteral("Associated Profiles"), QStringLiteral("LinkedProfileCount"));
    // PassengerNo only serves as the column's field here; its text is replaced by a value looked
    // up in the communications dataset as it stands at that moment.
    columns.Add(QStringLiteral("Primary Phone"), QStringLiteral("PassengerNo")).OnGetText =
        [this](TCDSListView &, TCDSListColumn &, QString &Text, int) { Text = PrimaryCommValue(2); };
    columns.Add(QStringLiteral("Primary E-mail"), QStringLiteral("PassengerNo")).OnGetText =
        [this](TCDSListView &, TCDSListColumn &, QString &Text, int) { Text = PrimaryCommValue(3); };
    columns.Add(QStringLiteral("Primary"), QStringLiteral("IsPrimary")).OnGetText =
        [](TCDSListView &Sender, TCDSListColumn &, QString &Text, int) {
            Text = F(*Sender.Dataset(), "IsPrimary")->AsString() == QLatin1String("Y") ? GlobalConsts::StrYes : QString();
        };

    for (QLineEdit *e : {EditFirstname, EditMiddle, EditLastname, EditDept, EditRelationship})
        connect(e, &QLineEdit::textChanged, this, [this] { FieldsChanged(); });
    connect(BtnPrimary, &QPushButton::clicked, this, &TfmProfileFamilyInfoFrame1::BtnPrimaryClick);
    connect(BtnPaymentInfo, &QPushButton::clicked, this, &TfmProfileFamilyInfoFrame1::BtnPaymentInfoClick);
    connect(BtnCommInfo, &QPushButton::clicked, this, &TfmProfileFamilyInfoFrame1::BtnCommInfoClick);
    connect(BtnAssociatedProfiles, &QPushButton::clicked, this, &TfmProfileFamilyInfoFrame1::BtnAssociatedProfilesClick);

    ConfirmIncomplete = [this](const QString &Question) {
        return QMessageBox::warning(this, QStringLiteral("Incomplete Traveler Search Criteria"), Question,
                                    QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
    };
    ConfirmExport = [this](const QString &Question) {
        return QMessageBox::information(this, window()->windowTitle(), Question, QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    };
    // A cancelled dialog gives an empty path, which ExportTraveler takes as the end of the export.
    ChooseExportFile = [this] {
        QFileDialog dlg(this, QStringLiteral("Save Traveler/Contact Data"), QDir::currentPath(),
                        QStringLiteral("JSON file (*.json);;All files (*)"));
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setDefaultSuffix(QStringLiteral("json"));
        return dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty() ? dlg.selectedFiles().first()
                                                                                 : QString();
    };
    ShowMessage = [this](const QString &Message) {
        QMessageBox::information(this, window()->windowTitle(), Message);
    };
    ConfirmDelete = [this](const QString &Question) {
        return QMessageBox::warning(this, window()->windowTitle(), Question, QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    };
    ClearFields();
}

TfmProfileFamilyInfoFrame1::~TfmProfileFamilyInfoFrame1() = default;

void TfmProfileFamilyInfoFrame1::Translate()
{
    TfmBaseAddModifyCDSFrame::Translate();
}

// Walks the communication rows from the top and puts the cursor back afterwards, so reading a
// value does not leave the dataset on another record. No traveler number is compared: the answer
// concerns whichever rows the dataset holds. If the first match is a primary phone, type 2 gives
// its number and type 3 an empty text.
QString TfmProfileFamilyInfoFrame1::PrimaryCommValue(int CommType) const
{
    if (!ProfileDM)
        return QString();
    TClientDataSet &comms = ProfileDM->ProfilePassengerCommCDS();
    if (!comms.Active())
        return QString();
    const auto here = comms.GetBookmark();
    QString value;
    for (comms.First(); !comms.Eof(); comms.Next()) {
        const int type = F(comms, "CommType_LinkNo")->AsInteger();
        if (F(comms, "IsPrimary")->AsString() == QLatin1String("Y") && (type == 2 || type == 3)) {
            // The first primary phone or e-mail row decides, whichever type it is.
            if (type == CommType)
                value = F(comms, "CommValue")->AsString();
            break;
        }
    }
    if (here >= 0 && comms.BookmarkValid(here))
        comms.GotoBookmark(here);
    return value;
}

// DM goes to the base only; the travelers come from ProfileDM, and without it nothing is bound
// here. The comparison avoids setting a dataset that is already bound.
void TfmProfileFamilyInfoFrame1::Initialize(QObject *DM)
{
    TfmBaseAddModifyCDSFrame::Initialize(DM);
    if (ProfileDM && Dataset() != &ProfileDM->ProfilePassengerCDS())
        SetDataset(&ProfileDM->ProfilePassengerCDS());
    SelectionButtons();
}

// Applies ProfileType, so it has to run again after the type changes. The edit's label and the
// list column are set together to keep their wording the same.
void TfmProfileFamilyInfoFrame1::Reset()
{
    const bool leisure = ProfileType == QLatin1String("I");
    LabelRelationship->setText(leisure ? QStringLiteral("&Relationship") : QStringLiteral("&Position"));
    AddModifyListView->QueryColFields().Items(1).SetCaption(leisure ? QStringLiteral("Relationship")
                                                                     : QStringLiteral("Position"));
    AddModifyListView->LoadColumnSettings();
    SelectionButtons();
}

// m_loading stays set throughout, because clearing a filled edit raises textChanged, and
// FieldsChanged would then switch the Add and Update buttons.
void TfmProfileFamilyInfoFrame1::ClearFields()
{
    m_loading = true;
    for (QLineEdit *e : {EditFirstname, EditMiddle, EditLastname, EditDept, EditRelationship, DisplayPrimaryPhone,
                         DisplayPrimaryEmail, EditYPID})
        e->clear();
    PrimaryCheckBox->setChecked(false);
    LabelYPID->hide();
    EditYPID->hide();
    m_loading = false;
}

void TfmProfileFamilyInfoFrame1::UpdateFieldsFromGrid()
{
    TClientDataSet &ds = *Dataset();
    m_loading = true;
    // The split gives only a last and a first name, so the middle edit is emptied. Saving the row
    // afterwards fills its separate name fields from the edits.
    if (F(ds, "FirstName")->IsNull()) {
        // Older rows keep the whole name in Name only.
        QString last, first;
        ProfileFormRules::SplitName(F(ds, "Name")->AsString(), last, first);
        EditLastname->setText(last);
        EditFirstname->setText(first.left(255));
        EditMiddle->clear();
    } else {
        EditFirstname->setText(F(ds, "FirstName")->AsString());
        EditMiddle->setText(F(ds, "MiddleInit")->AsString());
        EditLastname->setText(F(ds, "LastName")->AsString());
    }
    EditDept->setText(F(ds, "Dept")->AsString());
    EditRelationship->setText(F(ds, "Relationship")->AsString());
    // The count includes this profile, so 1 means that no other profile shares the traveler; the
    // button is enabled from 2 on.
    const bool shared = F(ds, "LinkedProfileCount")->AsInteger() > 1;
    BtnAssociatedProfiles->setEnabled(shared);
    AssociatedProfilesItem->setEnabled(shared);
    DisplayPrimaryPhone->setText(PrimaryCommValue(2));
    DisplayPrimaryEmail->setText(PrimaryCommValue(3));
    const bool primary = F(ds, "IsPrimary")->AsString() == QLatin1String("Y");
    PrimaryCheckBox->setChecked(primary);
    BtnPrimary->setEnabled(!primary && !ReadOnly());
    const QString ypid = F(ds, "YPUniqueID")->AsString();
    EditYPID->setText(ypid);
    LabelYPID->setVisible(!ypid.isEmpty());
    EditYPID->setVisible(!ypid.isEmpty());
    m_loading = false;
}

// Fills the current record and leaves posting it to the caller. Name is rebuilt from its three
// parts so that the list's Name column agrees with them.
void TfmProfileFamilyInfoFrame1::UpdateGridFromFields()
{
    TClientDataSet &ds = *Dataset();
    F(ds, "FirstName")->SetAsString(EditFirstname->text());
    F(ds, "MiddleInit")->SetAsString(EditMiddle->text());
    F(ds, "LastName")->SetAsString(EditLastname->text());
    F(ds, "Name")->SetAsString(
        ProfileFormRules::TravelerName(EditLastname->text(), EditFirstname->text(), EditMiddle->text()));
    F(ds, "Dept")->SetAsString(EditDept->text());
    F(ds, "Relationship")->SetAsString(EditRelationship->text());
    // Only a row without a number takes the chosen traveler's, so updating a numbered row cannot
    // turn it into another person. The count goes up by one for the link to this profile.
    if (F(ds, "PassengerNo")->IsNull() && LinkedPassengerNo != 0) {
        F(ds, "PassengerNo")->SetAsLargeInt(LinkedPassengerNo);
        F(ds, "LinkedProfileCount")->SetAsInteger(F(ds, "LinkedProfileCount")->AsInteger() + 1);
    }
}

void TfmProfileFamilyInfoFrame1::EnableButtons(bool AddBtn, bool UpdateBtn, bool DeleteBtn)
{
    TfmBaseAddModifyCDSFrame::EnableButtons(AddBtn, UpdateBtn, DeleteBtn);
    SelectionButtons();
}

// Sets the buttons from the number of selected rows first, then the menu items from the buttons.
// Payment and communications accept any selection, while Primary needs exactly one row that is not
// primary yet and a frame that is not read-only.
void TfmProfileFamilyInfoFrame1::SelectionButtons()
{
    const int selected = AddModifyListView->SelCount();
    bool primary = false;
    if (selected == 1 && Dataset() && Dataset()->Active() && Dataset()->RecNo() > 0)
        primary = F(*Dataset(), "IsPrimary")->AsString() == QLatin1String("Y");
    BtnPaymentInfo->setEnabled(selected > 0);
    BtnCommInfo->setEnabled(selected > 0);
    BtnPrimary->setEnabled(selected == 1 && !primary && !ReadOnly());
    PaymentInfoItem->setEnabled(BtnPaymentInfo->isEnabled());
    CommInfoItem->setEnabled(BtnCommInfo->isEnabled());
    PrimaryItem->setEnabled(BtnPrimary->isEnabled());
    // The button keeps the state UpdateFieldsFromGrid gave it for the last loaded row, so the menu
    // item also asks for a selection.
    AssociatedProfilesItem->setEnabled(BtnAssociatedProfiles->isEnabled() && selected > 0);
    // Managers and administrators only.
    ExportItem->setVisible(Authorization == 0 || Authorization == 2);
    ExportItem->setEnabled(selected == 1);
    DeleteItem->setEnabled(DeleteButton->isEnabled());
}

// One filled name part is enough to allow Add, though AddRecord asks before going on with fewer
// than two. The base version is called directly, so SelectionButtons does not run at each
// keystroke.
void TfmProfileFamilyInfoFrame1::FieldsChanged()
{
    if (m_loading)
        return;
    const bool named = ProfileFormRules::FilledNameParts(EditFirstname->text(), EditMiddle->text(),
                                                         EditLastname->text()) > 0;
    TfmBaseAddModifyCDSFrame::EnableButtons(named, named && AddModifyListView->SelCount() > 0,
                                            DeleteButton->isEnabled());
}

// Finds a traveler on file, adds the row through the base, then links data and sets the primary
// mark. With a last name alone the user has to confirm and no search is made; with two or three
// parts the search runs. A traveler already in the list ends the add with an exception before a
// row is written.
void TfmProfileFamilyInfoFrame1::AddRecord()
{
    qint64 associatedProfile = 0;
    if (ProfileFormRules::FilledNameParts(EditFirstname->text(), EditMiddle->text(), EditLastname->text()) < 2) {
        const QString question = QStringLiteral(
            "You must fill in at least two choices from First, Middle, and/or Last Name in order to search for a "
            "matching traveler. Do you wish to add the traveler without searching?");
        if (!ConfirmIncomplete || !ConfirmIncomplete(question))
            return;
    } else {
        // A number left from before must not be linked to the name now typed.
        LinkedPassengerNo = 0;
        TTravelerChoice choice;
        bool chosen = false;
        try {
            // All three names: any two of them make a search.
            chosen = SearchTraveler &&
                     SearchTraveler(EditFirstname->text(), EditMiddle->text(), EditLastname->text(), choice);
        } catch (const std::exception &) {
            // A failed search adds the traveler as typed.
            chosen = false;
        }
        if (chosen && choice.PassengerNo != 0) {
            TClientDataSet &ds = *Dataset();
            // Looking for a duplicate moves the cursor, so the position is restored before the
            // exception can leave.
            const auto here = ds.GetBookmark();
            bool listed = false;
            for (ds.First(); !ds.Eof() && !listed; ds.Next())
                listed = F(ds, "PassengerNo")->AsLargeInt() == choice.PassengerNo;
            if (here >= 0 && ds.BookmarkValid(here))
                ds.GotoBookmark(here);
            if (listed)
                throw Exception(QStringLiteral("This traveler is already associated with the Profile"));
            // Set before the base add so that UpdateGridFromFields finds it. The names on file
            // replace the typed ones in the new row.
            LinkedPassengerNo = choice.PassengerNo;
            EditFirstname->setText(choice.FirstName);
            EditMiddle->setText(choice.MiddleName);
            EditLastname->setText(choice.LastName);
            associatedProfile = choice.ProfileNo;
        }
    }
    // Kept in a local because the member is cleared before the link is made. Clearing it on the
    // failing path too stops a later add from taking this traveler's number.
    const qint64 linked = LinkedPassengerNo;
    try {
        TfmBaseAddModifyCDSFrame::AddRecord();
    } catch (...) {
        LinkedPassengerNo = 0;
        throw;
    }
    LinkedPassengerNo = 0;
    // A chosen traveler with ProfileNo 0 keeps its number and names, but there is no other profile
    // to take data from.
    if (associatedProfile > 0 && linked != 0 && ProfileDM) {
        // The traveler's own data, cards and communications as the other profile holds them.
        ProfileDM->LinkPassenger(associatedProfile, linked);
        AddModifyListView->viewport()->update();
    }
    // A profile's first traveler becomes its primary one; adding a second leaves the mark alone.
    // The row is selected first because MakePrimary does nothing without a list row.
    if (Dataset()->RecordCount() == 1) {
        AddModifyListView->SelectRow(0);
        MakePrimary();
    }
    // An add made while the parent is hidden leaves the focus where it is.
    if (parentWidget() && parentWidget()->isVisible())
        EditFirstname->setFocus();
}

// Asks first when the traveler has a profile ID and this is the last profile holding it (count 1);
// with a count of 2 this question is skipped. An unset ConfirmDelete counts as a refusal, so such
// a traveler is kept.
void TfmProfileFamilyInfoFrame1::DeleteRecord()
{
    TClientDataSet &ds = *Dataset();
    AddModifyListView->SetCurrentRecNo(AddModifyListView->ItemIndex() + 1);
    if (!F(ds, "YPUniqueID")->AsString().isEmpty() && F(ds, "LinkedProfileCount")->AsInteger() == 1) {
        const QString question =
            IsClientType(ProfileType)
                ? QStringLiteral("Warning: This Traveler is syncing with Parlo Profiles. Deleting Travelers is not "
                                 "recommended. Do you wish to delete anyway?")
                : QStringLiteral("Warning: This Contact is syncing with Parlo Profiles. Deleting Contacts is not "
                                 "recommended. Do you wish to delete anyway?");
        if (!ConfirmDelete || !ConfirmDelete(question))
            return;
    }
    TfmBaseAddModifyCDSFrame::DeleteRecord();
    if (ProfileDM)
        ProfileDM->RefreshTravelerChanges(0);
    SelectionButtons();
}

// The names go into the edits even when one is missing, but a row is added only with both.
// AddRecord takes its usual path, search included. Its exceptions, among them the one for a
// traveler already listed, end here, so the caller gets no sign that a row was not added.
void TfmProfileFamilyInfoFrame1::AddDefaultFamilyMember(const QString &FirstName, const QString &LastName)
{
    EditFirstname->setText(FirstName);
    EditLastname->setText(LastName);
    if (FirstName.isEmpty() || LastName.isEmpty() || !Dataset())
        return;
    try {
        AddRecord();
        TfmBaseAddModifyCDSFrame::EnableButtons(false, false, true);
    } catch (const std::exception &) {
        // The import adds what it can.
    }
}

// The selected row is made current first because the data module is handed the dataset, not a row
// number. Other rows may lose their mark, hence the repaint of the list, and the edits are read
// again to show the new state.
void TfmProfileFamilyInfoFrame1::MakePrimary()
{
    if (!ProfileDM || AddModifyListView->ItemIndex() < 0)
        return;
    AddModifyListView->SetCurrentRecNo(AddModifyListView->ItemIndex() + 1);
    ProfileDM->SetPrimaryTraveler(*Dataset());
    AddModifyListView->viewport()->update();
    UpdateFieldsFromGrid();
    SelectionButtons();
}

void TfmProfileFamilyInfoFrame1::BtnPrimaryClick()
{
    if (AddModifyListView->SelCount() == 1)
        ControlErrors::Run(this, [this] { MakePrimary(); });
}

// Only a true answer from the dialog refreshes the page. The row count is set again along with the
// fields, so the list agrees with the dataset.
void TfmProfileFamilyInfoFrame1::EditDetails(bool Cards)
{
    if (AddModifyListView->ItemIndex() < 0 || !EditTravelerDetails)
        return;
    AddModifyListView->SetCurrentRecNo(AddModifyListView->ItemIndex() + 1);
    if (EditTravelerDetails(Cards)) {
        AddModifyListView->SetItemCount(Dataset()->RecordCount());
        AddModifyListView->viewport()->update();
        UpdateFieldsFromGrid();
    }
}

void TfmProfileFamilyInfoFrame1::BtnPaymentInfoClick()
{
    ControlErrors::Run(this, [this] { EditDetails(true); });
}

void TfmProfileFamilyInfoFrame1::BtnCommInfoClick()
{
    ControlErrors::Run(this, [this] { EditDetails(false); });
}

// The number is read after the move to the selected row; read earlier, it could be another
// traveler's.
void TfmProfileFamilyInfoFrame1::BtnAssociatedProfilesClick()
{
    if (AddModifyListView->ItemIndex() < 0 || !ShowAssociatedProfiles)
        return;
    ControlErrors::Run(this, [this] {
        AddModifyListView->SetCurrentRecNo(AddModifyListView->ItemIndex() + 1);
        ShowAssociatedProfiles(F(*Dataset(), "PassengerNo")->AsLargeInt());
    });
}

// The traveler is read only after the question and the file name, so a refusal at either step
// writes nothing. An unset ConfirmExport or ChooseExportFile stops the export too.
void TfmProfileFamilyInfoFrame1::ExportTraveler()
{
    if (AddModifyListView->SelCount() != 1 || !ProfileDM)
        return;
    const QString question = QStringLiteral(
        "Export Traveler/Contact details.\r\n\r\nThe file format provided allows this agency to provide a portable "
        "electronic record should a client request their record details for themselves or for transfer to another "
        "entity. Once record is exported, follow delete and record retention processes.\r\n\r\nExport "
        "Traveler/Contact details?");
    if (!ConfirmExport || !ConfirmExport(question))
        return;
    const QString path = ChooseExportFile ? ChooseExportFile() : QString();
    if (path.isEmpty())
        return;
    AddModifyListView->SetCurrentRecNo(AddModifyListView->ItemIndex() + 1);
    const qint64 traveler = F(*Dataset(), "PassengerNo")->AsLargeInt();
    auto module = TDMBaseLocalDatasnap::Create<TDMLocalNewProfile>(&ProfileDM->DMAppServerClient());
    const QString json = module->TravelerToJSON(ProfileNo, traveler);
    // The JSON is fetched before the file is opened, so a failed fetch does not empty a file that
    // already exists.
    QFile file(path);
    // A failed open or a write result of -1 ends in an exception with the file's own error text,
    // and the closing message is not shown.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text) || file.write(json.toUtf8()) < 0)
        throw Exception(file.errorString());
    file.close();
    if (ShowMessage)
        ShowMessage(QStringLiteral("Traveler/Contact data saved."));
}
