/*
 * Collects the filters for a Prism export and runs it on a data module made afresh for each run.
 * The constructor builds the controls and ties them to their handlers, and FormCreate then fills
 * the UDID choices from the global defaults. A press of Ok goes through OkClick: Validate checks
 * the destination first, then the control values are copied into query parameters and module
 * properties, the export runs and a closing message is shown. A filter left blank sets no
 * parameter. The client and vendor edits are each paired with a group combo, and a change in one
 * is passed on to the other.
 */
#include "salesreports/ui/TfmPrismExpDlg.h"

#include "controls/ControlErrors.h"
#include "controls/TDateEdit.h"
#include "controls/TQLXComboBranch.h"
#include "controls/TShellActions.h"
#include "controls/TVKProfileEdit.h"
#include "foundation/translation/TranslationManager.h"
#include "framework/client/TGlobalDefaults.h"
#include "platform/dataset/Params.h"
#include "salesreports/client/TDMLocalPrismExport.h"
#include "salesreports/ui/HandOffDialogParts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{
constexpr int kClientGroupType = 2;
constexpr int kVendorGroupType = 4;
} // namespace

TfmPrismExpDlg::TfmPrismExpDlg(QWidget *Owner, TDMAppServerClient *Connection)
    : TfmBaseKDVDlg(Owner, true), m_connection(Connection)
{
    using namespace HandOffDialogParts;
    setObjectName(QStringLiteral("fmPrismExpDlg"));
    setWindowTitle(QStringLiteral("Prism Hand-Off"));
    auto *outer = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    outer->addLayout(grid);
    int row = 0;
    DateEdit1 = PlaceDate(grid, row, QStringLiteral("From"), "DateEdit1");
    DateEdit2 = PlaceDate(grid, row, QStringLiteral("To"), "DateEdit2");
    EditClient = new TVKProfileEdit(this);
    EditClient->ProfileTypes = prIndividual | prCommercial;
    LabelClient = Place(grid, row, QStringLiteral("Client Name"), EditClient, "EditClient");
    ComboClientGroup = GroupCombo(this, kClientGroupType);
    LabelClientGroup = Place(grid, row, QStringLiteral("Client Group"), ComboClientGroup, "ComboClientGroup");
    EditVendor = new TVKProfileEdit(this);
    EditVendor->ProfileTypes = prVendor;
    LabelVendor = Place(grid, row, QStringLiteral("Vendor Name"), EditVendor, "EditVendor");
    ComboVendorGroup = GroupCombo(this, kVendorGroupType);
    LabelVendorGroup = Place(grid, row, QStringLiteral("Vendor Group"), ComboVendorGroup, "ComboVendorGroup");
    QLXComboBranch1 = new TQLXComboBranch(this);
    QLXComboBranch1->SetAllowBlank(true);
    Place(grid, row, QStringLiteral("Branch"), QLXComboBranch1, "QLXComboBranch1");
    UdidSel = new QComboBox(this);
    Place(grid, row, QStringLiteral("UDID"), UdidSel, "UdidSel");
    UDIDVal = new QLineEdit(this);
    UDIDVal->setMaxLength(128);
    Place(grid, row, QStringLiteral("Equals"), UDIDVal, "UDIDVal");
    UDIDAction = new QComboBox(this);
    UDIDAction->addItems({QStringLiteral("Include"), QStringLiteral("Exclude")});
    Place(grid, row, QStringLiteral("Action"), UDIDAction, "UDIDAction");
    // Each check box spans both grid columns and moves on the row counter shared with the rows
    // above, so the order of the calls below is the order on screen.
    auto check = [&](const QString &Caption, const char *Name, bool On) {
        auto *c = new QCheckBox(Caption, this);
        c->setObjectName(QString::fromLatin1(Name));
        c->setChecked(On);
        grid->addWidget(c, row++, 0, 1, 2);
        return c;
    };
    // Card masking is the one option that starts switched on; the other three are opt-in.
    CheckBoxMaskCC = check(QStringLiteral("Mask Client C/C Number in export file"), "CheckBoxMaskCC", true);
    CheckBoxMaskPass = check(QStringLiteral("Mask Traveler Name in export file"), "CheckBoxMaskPass", false);
    CheckBoxIncServiceFees = check(QStringLiteral("Include Service Fee Bookings"), "CheckBoxIncServiceFees", false);
    CheckBoxNoCommission = check(QStringLiteral("Don't Include Commission Amounts"), "CheckBoxNoCommission", false);
    AddDestinationRow(outer, ButtonSelectDirectory, "ButtonSelectDirectory", DirSpec);
    AddOkCancel(outer, Ok, Cancel);

    // Held as a replaceable function, so a caller can swap the message box for its own receiver
    // before OkClick runs.
    Inform = InformBox(this);
    connect(Ok, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(ButtonSelectDirectory, &QPushButton::clicked, this, &TfmPrismExpDlg::ButtonSelectDirectoryClick);
    connect(EditClient, &TVKBaseComboEdit::OnValueChanged, this, &TfmPrismExpDlg::EditClientValueChanged);
    connect(EditVendor, &TVKBaseComboEdit::OnValueChanged, this, &TfmPrismExpDlg::EditVendorValueChanged);
    // editTextChanged also fires while text is being typed, so a group name entered by hand is
    // handled like one picked from the list.
    connect(ComboClientGroup, &QComboBox::editTextChanged, this, &TfmPrismExpDlg::ComboClientGroupChange);
    connect(ComboVendorGroup, &QComboBox::editTextChanged, this, &TfmPrismExpDlg::ComboVendorGroupChange);
    // Has to stay last: FormCreate adds items to UdidSel, so nothing that leads to it may run
    // before the controls exist.
    Created();
}

TfmPrismExpDlg::~TfmPrismExpDlg() = default;

void TfmPrismExpDlg::FormCreate()
{
    TfmBaseKDVDlg::FormCreate();
    const TGlobalDefaults &defaults = TGlobalDefaults::Instance();
    // "None" must stay the first item, because OkClick takes index 0 as no UDID filter and reads
    // the number from the item data for later positions.
    UdidSel->addItem(Translate::TranslationManager().LookupString(QStringLiteral("StrNone"), QStringLiteral("None")), 0);
    // The item carries the field's own number.
    for (const TGlobalDefaults::TNumberedText &u : defaults.ActiveUDIDDescNoList)
        UdidSel->addItem(u.Text, int(u.No));
}

void TfmPrismExpDlg::ButtonSelectDirectoryClick()
{
    // The browser starts in the folder already entered. It returns an empty string on cancel, and
    // the old entry is then kept.
    const QString dir = QFileDialog::getExistingDirectory(this, QStringLiteral("Select Directory"), DirSpec->text());
    if (!dir.isEmpty())
        DirSpec->setText(dir);
}

void TfmPrismExpDlg::EditClientValueChanged()
{
    // The client half of a two-way tie: this passes a changed profile on to the group combo and
    // its label, and ComboClientGroupChange makes the opposite call. The vendor pair below works
    // the same way.
    HandOffDialogParts::LockGroup(EditClient, ComboClientGroup, LabelClientGroup);
}

void TfmPrismExpDlg::ComboClientGroupChange()
{
    HandOffDialogParts::LockProfile(ComboClientGroup, EditClient, LabelClient);
}

void TfmPrismExpDlg::EditVendorValueChanged()
{
    HandOffDialogParts::LockGroup(EditVendor, ComboVendorGroup, LabelVendorGroup);
}

void TfmPrismExpDlg::ComboVendorGroupChange()
{
    HandOffDialogParts::LockProfile(ComboVendorGroup, EditVendor, LabelVendor);
}

bool TfmPrismExpDlg::Validate()
{
    // Surrounding blanks are ignored, so a path made of spaces counts as missing; OkClick trims
    // the path in the same way before using it.
    if (DirSpec->text().trimmed().isEmpty())
        ValidateError(QStringLiteral("Destination File Path Must Be Specified"), DirSpec);
    // OkClick drops this result and goes by whether ControlErrors::Run succeeded, so a refusal has
    // to leave through ValidateError and not as a returned false.
    return true;
}

bool TfmPrismExpDlg::OkClick()
{
    if (!ControlErrors::Run(this, [this] { Validate(); }))
        return false;
    return HandOffDialogParts::Run(Ok, Cancel, this, [this] {
        // A new module for each run means that a filter cleared since the last run leaves no old
        // parameter behind.
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalPrismExport>(m_connection);
        dm->FilePath = DirSpec->text().trimmed();
        // Goes ahead of the dates and the other parameters, which are filled in on the prepared
        // query.
        dm->PrepareQuery();
        HandOffDialogParts::SetDates(*dm, DateEdit1, DateEdit2);
        // The profile number wins over the group. With profile 512 and the group text "Corporate",
        // ClientNo is set to 512 and ClientGroup is left alone; without a profile the trimmed
        // group name is sent; with both blank neither parameter is set.
        auto profileOrGroup = [&](TVKProfileEdit *Edit, QComboBox *Group, const char *No, const char *GroupName) {
            const qint64 profile = Edit->ProfileNo();
            if (profile > 0)
                dm->ParamByName(QString::fromLatin1(No)).SetAsLargeInt(profile);
            else if (!Group->currentText().trimmed().isEmpty())
                dm->ParamByName(QString::fromLatin1(GroupName)).SetAsString(Group->currentText().trimmed());
        };
        profileOrGroup(EditClient, ComboClientGroup, "ClientNo", "ClientGroup");
        profileOrGroup(EditVendor, ComboVendorGroup, "VendorNo", "VendorGroup");
        const qint64 branch = QLXComboBranch1->BranchNo();
        // -1 stands for the blank choice the combo allows, and BranchNo is then left unset.
        if (branch != -1)
            dm->ParamByName(QStringLiteral("BranchNo")).SetAsInteger(int(branch));
        // The UDID filter needs both a field and a value; with one of them missing, the three
        // parameters are all left unset. The value is not trimmed, so blanks in it take part in
        // the comparison.
        if (UdidSel->currentIndex() > 0 && !UDIDVal->text().isEmpty()) {
            dm->ParamByName(QStringLiteral("UDIDNo")).SetAsInteger(UdidSel->currentData().toInt());
            dm->ParamByName(QStringLiteral("UDIDVal")).SetAsString(UDIDVal->text());
            // Turns the list position into the parameter's code: Include at index 0 gives 1,
            // Exclude at index 1 gives 2. Reordering the combo items would swap the meaning.
            dm->ParamByName(QStringLiteral("InclExclUDID")).SetAsInteger(UDIDAction->currentIndex() + 1);
        }
        // Card masking travels as a query parameter, while the next three options are properties
        // of the module. All four must be set before RunExport.
        dm->ParamByName(QStringLiteral("MaskCC")).SetAsBoolean(CheckBoxMaskCC->isChecked());
        dm->NoCommission = CheckBoxNoCommission->isChecked();
        dm->IncludeServiceFees = CheckBoxIncServiceFees->isChecked();
        dm->MaskPass = CheckBoxMaskPass->isChecked();
        HandOffDialogParts::RunExport(this, *dm);
        // Reached when RunExport returns normally; an exception from it skips the completion
        // message. The text is built from the module, which therefore has to be alive still.
        Inform(HandOffDialogParts::Completed(QStringLiteral("Processing Complete"), *dm));
    });
}

// No connection is passed here, so the export uses the process-wide session. The dialog lives on
// the stack and exec() blocks, so it is gone when the action returns.
VESKO_REGISTER_SHELL_ACTION(TfmPrismExpDlg, QStringLiteral("TfmPrismExpDlg"), [](QWidget *Owner, const QVariantMap &) {
    TfmPrismExpDlg dlg(Owner);
    dlg.exec();
})
