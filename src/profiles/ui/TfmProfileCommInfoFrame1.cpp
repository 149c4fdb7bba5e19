/*
 * Edits communication rows (fax, phone, e-mail, web) in a client dataset and looks after the flag
 * that marks the primary row of a type. UpdateFieldsFromGrid loads the selected row,
 * CheckAddUpdate judges what was typed, and UpdateGridFromFields stores it; AddRecord then makes
 * the new row primary if it is the first of its type. fEditPassenger selects one of two modes and
 * so decides which rows can be changed here. The others are reached through OpenTravelerDialog.
 * Each button decision first moves the dataset to the selected list row, because the dataset's
 * current record and the list's selection are separate positions.
 */
#include "profiles/ui/TfmProfileCommInfoFrame1.h"

#include "controls/ControlErrors.h"
#include "controls/TCDSListView.h"
#include "framework/client/TSessionValues.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "profiles/client/TDMLocalProfile.h"
#include "profiles/ui/ProfileCommRules.h"
#include "profiles/ui/ProfileListRows.h"
#include "profiles/ui/TfmAddModifyTravelerCommsDlg.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

namespace
{
// Zero-based place of the Traveler/Contact column among the columns added in the constructor. It
// has to change if a column is put in before it.
constexpr int TravelerColumn = 4;

const QStringList &CommTypeNames()
{
    // The order follows the stored type numbers, which start at 1, so a type's name is at type -
    // 1. Type 5 has a name for the list but no entry in the type combo box.
    static const QStringList names{QStringLiteral("Fax"), QStringLiteral("Phone"), QStringLiteral("E-Mail"),
                                   QStringLiteral("Web"), QStringLiteral("Social Media")};
    return names;
}
} // namespace

TfmProfileCommInfoFrame1::TfmProfileCommInfoFrame1(QWidget *Parent)
    : TfmBaseAddModifyCDSFrame(Parent)
{
    setObjectName(QStringLiteral("fmProfileCommInfoFrame1"));
    auto *grid = new QGridLayout(Panel2);
    ComboBoxType = new QComboBox(Panel2);
    ComboBoxType->setObjectName(QStringLiteral("ComboBoxType"));
    // The index plus one is the stored type: FAX at index 0 is 1 and WEB at index 3 is 4.
    // Reordering these entries would change what gets saved.
    ComboBoxType->addItems({QStringLiteral("FAX"), QStringLiteral("PHONE"), QStringLiteral("E-MAIL"), QStringLiteral("WEB")});
    EditCommValue = new QLineEdit(Panel2);
    EditCommValue->setObjectName(QStringLiteral("EditCommValue"));
    EditDescription = new QLineEdit(Panel2);
    EditDescription->setObjectName(QStringLiteral("EditDescription"));
    PrimaryCheckBox = new QCheckBox(QStringLiteral("Primary"), Panel2);
    PrimaryCheckBox->setObjectName(QStringLiteral("PrimaryCheckBox"));
    // Shows the row's flag; the Primary button changes it.
    PrimaryCheckBox->setEnabled(false);
    LabelTravelerName = new QLabel(QStringLiteral("Traveler Name"), Panel2);
    LabelTravelerName->setObjectName(QStringLiteral("LabelTravelerName"));
    DisplayTravelerName = new QLineEdit(Panel2);
    DisplayTravelerName->setObjectName(QStringLiteral("DisplayTravelerName"));
    DisplayTravelerName->setReadOnly(true);
    grid->addWidget(new QLabel(QStringLiteral("Type"), Panel2), 0, 0);
    grid->addWidget(ComboBoxType, 0, 1);
    grid->addWidget(PrimaryCheckBox, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Comm Value"), Panel2), 1, 0);
    grid->addWidget(EditCommValue, 1, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Description"), Panel2), 2, 0);
    grid->addWidget(EditDescription, 2, 1, 1, 2);
    grid->addWidget(LabelTravelerName, 3, 0);
    grid->addWidget(DisplayTravelerName, 3, 1, 1, 2);

    BtnPrimary = new QPushButton(QStringLiteral("Primary"), PanelButtons);
    BtnPrimary->setObjectName(QStringLiteral("BtnPrimary"));
    BtnPrimary->setEnabled(false);
    EditTravelerCommInfoButton = new QPushButton(QStringLiteral("Edit Traveler Communications"), PanelButtons);
    EditTravelerCommInfoButton->setObjectName(QStringLiteral("EditTravelerCommInfoButton"));
    EditTravelerCommInfoButton->setEnabled(false);
    if (auto *row = PanelButtons->layout()) {
        row->addWidget(BtnPrimary);
        row->addWidget(EditTravelerCommInfoButton);
    }

    TCDSListColumns &columns = AddModifyListView->QueryColFields();
    columns.Add(QStringLiteral("Type"), QStringLiteral("CommType_LinkNo"));
    columns.Add(QStringLiteral("Comm Value"), QStringLiteral("CommValue"));
    columns.Add(QStringLiteral("Description"), QStringLiteral("Description"));
    columns.Add(QStringLiteral("Primary"), QStringLiteral("IsPrimary"));
    columns.Add(QStringLiteral("Traveler/Contact"), QStringLiteral("TravelerName"));
    ProfileListRows::Install(*AddModifyListView, [](TCDSListView &List, const QString &FieldName, QString &Text) {
        TField *field = List.Dataset()->FindField(FieldName);
        if (!field || field->IsNull())
            return false;
        if (FieldName == QLatin1String("CommType_LinkNo")) {
            // Type 2 reads index 1 and gives Phone. value() returns an empty string for a number
            // outside the list, so an unknown type shows as a blank cell.
            Text = CommTypeNames().value(field->AsInteger() - 1);
            return true;
        }
        if (FieldName == QLatin1String("IsPrimary")) {
            Text = field->AsString() == QLatin1String("Y") ? QStringLiteral("Yes") : QString();
            return true;
        }
        return false;
    }, [this] { return !fEditPassenger; });

    // This question is held in a function member, so it can be replaced. CheckAddUpdate takes an
    // empty one as a No.
    ConfirmContinue = [this](const QString &Question) {
        return QMessageBox::warning(this, QStringLiteral("Warning"), Question, QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    };
    OpenTravelerDialog = [this](qint64) {
        if (ProfileDM)
            TfmAddModifyTravelerCommsDlg::Execute(this, *ProfileDM, ProfileNo);
    };

    connect(ComboBoxType, &QComboBox::currentIndexChanged, this, [this] { FieldsChanged(); });
    connect(EditCommValue, &QLineEdit::textChanged, this, [this] { FieldsChanged(); });
    connect(EditDescription, &QLineEdit::textChanged, this, [this] { FieldsChanged(); });
    connect(BtnPrimary, &QPushButton::clicked, this, &TfmProfileCommInfoFrame1::BtnPrimaryClick);
    connect(EditTravelerCommInfoButton, &QPushButton::clicked, this,
            &TfmProfileCommInfoFrame1::EditTravelerCommInfoButtonClick);
    ClearFields();
}

TfmProfileCommInfoFrame1::~TfmProfileCommInfoFrame1() = default;

void TfmProfileCommInfoFrame1::SetEditPassenger(bool Value)
{
    // Besides the traveler controls, the flag governs SelectedRowEditable, the test for the first
    // row of a type and the mode passed to SetPrimaryCommunication.
    fEditPassenger = Value;
    ProfileListRows::SetTravelerMode(*AddModifyListView, TravelerColumn, Value,
                                     {LabelTravelerName, DisplayTravelerName, EditTravelerCommInfoButton});
}

void TfmProfileCommInfoFrame1::Translate()
{
    LoadTranslations(QStringLiteral("ProfileCommInfoFrame1"));
    TfmBaseAddModifyCDSFrame::Translate();
}

void TfmProfileCommInfoFrame1::Initialize(TDMLocalProfile &DM)
{
    TfmBaseAddModifyCDSFrame::Initialize(nullptr);
    // Must be set before Reset, which takes the word for the traveler from it.
    ProfileDM = &DM;
    SkipPromptOnError = false;
    Reset();
}

void TfmProfileCommInfoFrame1::Initialize(QObject *DM)
{
    // Leaves ProfileDM as it is, so a caller of this overload sets it beforehand.
    TfmBaseAddModifyCDSFrame::Initialize(DM);
    SkipPromptOnError = false;
    Reset();
}

void TfmProfileCommInfoFrame1::Reset()
{
    TfmBaseAddModifyCDSFrame::Reset();
    // The same word goes into the label, the button and the column heading; with Traveler the
    // button reads Edit Traveler Communications.
    const QString word = ProfileListRows::TravelerWord(ProfileDM);
    LabelTravelerName->setText(word + QStringLiteral(" Name"));
    EditTravelerCommInfoButton->setText(QStringLiteral("Edit %1 Communications").arg(word));
    AddModifyListView->QueryColFields().Items(TravelerColumn).SetCaption(word);
    AddModifyListView->LoadColumnSettings(QStringLiteral("ProfileCommInfo"));
}

void TfmProfileCommInfoFrame1::ClearFields()
{
    // The handlers of the type, value and description fields stay quiet until all of them are
    // cleared, so the buttons are not worked out from a mixture of old and new contents.
    m_loading = true;
    // A new entry starts as a phone number; the constant is a type number, hence the minus one.
    ComboBoxType->setCurrentIndex(ProfileCommRules::ctPhone - 1);
    EditCommValue->clear();
    EditDescription->clear();
    DisplayTravelerName->clear();
    PrimaryCheckBox->setChecked(false);
    m_loading = false;
}

void TfmProfileCommInfoFrame1::UpdateFieldsFromGrid()
{
    // With no row to show, the fields keep what they hold, so text typed for a first entry is not
    // lost.
    TClientDataSet *ds = Dataset();
    if (!ds || !ds->Active() || ds->IsEmpty())
        return;
    m_loading = true;
    const TField *type = ds->FieldByName(QStringLiteral("CommType_LinkNo"));
    if (!type->IsNull())
        ComboBoxType->setCurrentIndex(type->AsInteger() - 1);
    EditCommValue->setText(ds->FieldByName(QStringLiteral("CommValue"))->AsString());
    EditDescription->setText(ds->FieldByName(QStringLiteral("Description"))->AsString());
    const bool primary = ds->FieldByName(QStringLiteral("IsPrimary"))->AsString() == QLatin1String("Y");
    PrimaryCheckBox->setChecked(primary);
    BtnPrimary->setEnabled(!primary);
    // The traveler's name is an optional column: FindField returns null when the dataset lacks it,
    // and the display is then left empty.
    const TField *traveler = ds->FindField(QStringLiteral("TravelerName"));
    DisplayTravelerName->setText(traveler ? traveler->AsString() : QString());
    m_loading = false;
}

void TfmProfileCommInfoFrame1::CheckAddUpdate(bool IsAdd)
{
    // Refuses the input by throwing and accepts it by returning; the rules are the same for adding
    // and updating.
    Q_UNUSED(IsAdd);
    // A combo box without a choice has index -1, which gives type 0, below ctFax.
    const int type = ComboBoxType->currentIndex() + 1;
    if (type < ProfileCommRules::ctFax) {
        ComboBoxType->setFocus();
        throw Exception(QStringLiteral("Please Choose A Communication Type."));
    }
    if (EditCommValue->text().isEmpty()) {
        EditCommValue->setFocus();
        throw Exception(QStringLiteral("Communication Value Is Missing."));
    }
    const TSessionValues &session = TSessionValues::Current();
    try {
        ProfileCommRules::CheckCommValue(type, EditCommValue->text(), session.DefaultCountryCode,
                                         session.DefaultAreaCode);
    } catch (const std::exception &E) {
        // A value that breaks the rules can still be kept if the user answers Yes. With
        // SkipPromptOnError set nobody is asked, and the original exception goes on to the caller.
        if (!SkipPromptOnError && ConfirmContinue &&
            ConfirmContinue(ControlErrors::MessageOf(E) + QStringLiteral(" Continue?")))
            return;
        EditCommValue->setFocus();
        throw;
    }
}

void TfmProfileCommInfoFrame1::UpdateGridFromFields()
{
    TClientDataSet &ds = *Dataset();
    const int type = ComboBoxType->currentIndex() + 1;
    const TSessionValues &session = TSessionValues::Current();
    // The value and description to store are worked out from the typed text with the session's
    // default country and area codes, so the saved text can differ from the typed one.
    const ProfileCommRules::TStoredComm stored = ProfileCommRules::StoredComm(
        type, EditCommValue->text(), EditDescription->text(), session.DefaultCountryCode, session.DefaultAreaCode);
    // The field still holds the old type here, so the comparison has to come before the new type
    // is written. Changing a primary phone (2) to fax (1) sets its flag to N; a new row has a null
    // type and skips this step.
    TField *typeField = ds.FieldByName(QStringLiteral("CommType_LinkNo"));
    TField *primary = ds.FieldByName(QStringLiteral("IsPrimary"));
    // A primary row changed to another type is no longer the primary one of either type.
    if (!typeField->IsNull() && typeField->AsInteger() != type && primary->AsString() == QLatin1String("Y")) {
        primary->SetAsString(QStringLiteral("N"));
        PrimaryCheckBox->setChecked(false);
    }
    if (type >= ProfileCommRules::ctFax)
        typeField->SetAsInteger(type);
    else
        typeField->Clear();
    ds.FieldByName(QStringLiteral("CommValue"))->SetAsString(stored.Value);
    ds.FieldByName(QStringLiteral("Description"))->SetAsString(stored.Description);
}

void TfmProfileCommInfoFrame1::AddRecord()
{
    // The base adds the row first, because the check that follows reads the number and type from
    // the stored record.
    TfmBaseAddModifyCDSFrame::AddRecord();
    MakeFirstOfTypePrimary();
}

void TfmProfileCommInfoFrame1::MakeFirstOfTypePrimary()
{
    TClientDataSet &ds = *Dataset();
    if (ds.IsEmpty())
        return;
    // Relies on the dataset still standing on the row just added.
    const qint64 commNo = ds.FieldByName(QStringLiteral("CommNo"))->AsLargeInt();
    const int type = ds.FieldByName(QStringLiteral("CommType_LinkNo"))->AsInteger();
    if (!ProfileCommRules::FirstOfType(ds, commNo, type, fEditPassenger))
        return;
    // Remembered so that the same list position can be selected again once the primary flag has
    // been set. List positions start at 0 and record numbers at 1, so position 2 is record 3.
    const int row = AddModifyListView->ItemIndex();
    MakePrimary();
    if (row >= 0)
        AddModifyListView->SetCurrentRecNo(row + 1);
}

void TfmProfileCommInfoFrame1::MakePrimary()
{
    TClientDataSet *ds = Dataset();
    if (!ProfileDM || !ds || AddModifyListView->ItemIndex() < 0)
        return;
    // SetPrimaryCommunication receives the dataset but no row number, so the dataset must first
    // stand on the row selected in the list.
    AddModifyListView->SetCurrentRecNo(AddModifyListView->ItemIndex() + 1);
    ProfileDM->SetPrimaryCommunication(*ds, !fEditPassenger);
    AddModifyListView->EnableControls();
    // Loads the row again so that the check box and the Primary button show the new flag.
    UpdateFieldsFromGrid();
}

void TfmProfileCommInfoFrame1::BtnPrimaryClick()
{
    // Does nothing unless exactly one row is selected and that row may be changed in this mode.
    if (ReadOnly() || AddModifyListView->SelCount() != 1 || !SelectedRowEditable())
        return;
    // The other three buttons are passed their present state; the call serves to work out the
    // Primary button again for the changed row.
    if (ControlErrors::Run(this, [this] { MakePrimary(); }))
        EnableButtons(AddButton->isEnabled(), UpdateButton->isEnabled(), DeleteButton->isEnabled());
}

void TfmProfileCommInfoFrame1::UpdateRecord()
{
    // The test is repeated here, so a call that does not come from the button cannot change a row
    // belonging to the other mode.
    if (SelectedRowEditable())
        TfmBaseAddModifyCDSFrame::UpdateRecord();
}

void TfmProfileCommInfoFrame1::DeleteRecord()
{
    if (SelectedRowEditable())
        TfmBaseAddModifyCDSFrame::DeleteRecord();
}

bool TfmProfileCommInfoFrame1::SelectedRowEditable() const
{
    // Although const, this moves the dataset: after it returns, the current record is normally the
    // selected row, and callers count on that.
    TClientDataSet *ds = Dataset();
    if (!ds || !ds->Active() || AddModifyListView->ItemIndex() < 0)
        return false;
    // The record is moved only while browsing. A row being inserted or edited is judged where it
    // stands, since moving away would disturb the pending change.
    if (ds->State() == dsBrowse)
        AddModifyListView->SetCurrentRecNo(AddModifyListView->ItemIndex() + 1);
    return ProfileListRows::RowEditable(*ds, fEditPassenger);
}

void TfmProfileCommInfoFrame1::EnableButtons(bool AddBtn, bool UpdateBtn, bool DeleteBtn)
{
    // The base applies the requested states first; the limits below can then only switch Update
    // and Delete off, so the order matters.
    TfmBaseAddModifyCDSFrame::EnableButtons(AddBtn, UpdateBtn, DeleteBtn);
    const bool one = AddModifyListView->SelCount() == 1;
    const bool editable = SelectedRowEditable();
    if (!editable) {
        UpdateButton->setEnabled(false);
        DeleteButton->setEnabled(false);
    }
    bool primary = false;
    // Reads the selected row's flag because SelectedRowEditable has just moved the dataset there.
    if (one && Dataset() && Dataset()->Active() && !Dataset()->IsEmpty())
        primary = Dataset()->FieldByName(QStringLiteral("IsPrimary"))->AsString() == QLatin1String("Y");
    BtnPrimary->setEnabled(one && editable && !primary && !ReadOnly());
    // Offered only for a single row that cannot be edited in this frame, as its own traveler's
    // dialog is the place to change it. The index test comes first, so the dataset is not touched
    // when no row is selected.
    EditTravelerCommInfoButton->setEnabled(one && !fEditPassenger && AddModifyListView->ItemIndex() >= 0 &&
                                           !ProfileListRows::RowEditable(*Dataset(), false));
}

void TfmProfileCommInfoFrame1::FieldsChanged()
{
    if (m_loading)
        return;
    const bool hasValue = !EditCommValue->text().isEmpty();
    // An empty value blocks Add but not Update; CheckAddUpdate refuses an empty value when it is
    // called.
    EnableButtons(hasValue, AddModifyListView->ItemIndex() >= 0, DeleteButton->isEnabled());
}

void TfmProfileCommInfoFrame1::AddDefaultCommunication(const QString &CommValue, int CommTypeNo, bool IsPrimary,
                                                       bool NoPromptOnError)
{
    // The fields are filled as if typed, but quietly, so the buttons do not follow values that
    // come from code.
    m_loading = true;
    ComboBoxType->setCurrentIndex(CommTypeNo - 1);
    EditCommValue->setText(CommValue);
    PrimaryCheckBox->setChecked(IsPrimary);
    m_loading = false;
    // Makes CheckAddUpdate throw at once and not open a question; the catch below then drops the
    // value.
    SkipPromptOnError = NoPromptOnError;
    try {
        if (Dataset())
            AddRecord();
    } catch (...) {
        // The import goes on without the refused value.
    }
    // Reached after success and failure alike, so later input by the user brings the question
    // back.
    SkipPromptOnError = false;
}

void TfmProfileCommInfoFrame1::EditTravelerComms()
{
    if (!ProfileDM)
        return;
    ProfileListRows::OpenTravelerOfSelectedRow(*AddModifyListView, *ProfileDM, OpenTravelerDialog);
    // The copies were rebuilt: the fields show the row now in the selected place.
    if (AddModifyListView->ItemIndex() >= 0) {
        AddModifyListView->SetCurrentRecNo(AddModifyListView->ItemIndex() + 1);
        UpdateFieldsFromGrid();
        // The fields now equal the stored row, so there is nothing to add or update. Delete is
        // requested, but EnableButtons still turns it off for a row that cannot be edited here.
        EnableButtons(false, false, true);
    }
}

void TfmProfileCommInfoFrame1::EditTravelerCommInfoButtonClick()
{
    ControlErrors::Run(this, [this] { EditTravelerComms(); });
}
