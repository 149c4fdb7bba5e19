/*
 * Maintains a list of card processor entries, each identified by its processor type, bank and
 * branch together. The controls and the dataset row are kept in step by UpdateFieldsFromGrid and
 * UpdateGridFromFields, while CheckAddUpdate refuses an entry whose three keys are already in the
 * list. A branch number of -1 stands for no branch in the row, in the duplicate check and in the
 * list display, so these places must agree. Changes stay in the local dataset until ApplyChanges
 * sends them, and the cards of an entry are opened from its nested dataset.
 */
#include "setup/ui/TFmCCProcessorSetupDlg.h"

#include "controls/TCDSListView.h"
#include "controls/TNumEdit.h"
#include "controls/TQLXComboBank.h"
#include "controls/TQLXComboBranch.h"
#include "controls/TShellActions.h"
#include "controls/TVKProfileEdit.h"
#include "foundation/text/Misc.h"
#include "framework/client/TSessionValues.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "setup/client/TDMLocalCCProcessor.h"
#include "setup/ui/TfmCCProcessorCardsDlg.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

namespace
{
const QString kSaveName = QStringLiteral("Credit Card Processors");

QString TextOf(TClientDataSet &Ds, const char *Name)
{
    return Ds.FieldByName(QString::fromLatin1(Name))->AsString();
}
} // namespace

// The position in this list is the number stored in CCProcessorType_LinkNo, from 0 for "None" to 8
// for the last one. Reordering or inserting names would give stored rows another processor; new
// names belong at the end.
QStringList TFmCCProcessorSetupDlg::ProcessorTypeNames()
{
    return {QStringLiteral("None"),     QStringLiteral("Echo"),         QStringLiteral("TicketMaster"),
            QStringLiteral("PRI"),      QStringLiteral("Pinnacle"),     QStringLiteral("Card Services Intl"),
            QStringLiteral("Pinnacle PPS"), QStringLiteral("NTC"),      QStringLiteral("Caledon")};
}

TFmCCProcessorSetupDlg::TFmCCProcessorSetupDlg(QWidget *Owner, TDMAppServerClient *Connection)
    : TFmBaseAddModifyCDSDlg(Owner, true)
{
    setObjectName(QStringLiteral("FmCCProcessorSetupDlg"));
    setWindowTitle(QStringLiteral("Set Up CC Merchant Processors"));
    auto *grid = new QGridLayout(Panel1);
    int row = 0;
    auto add = [&](const char *Caption, QWidget *Edit, const char *Name) {
        Edit->setObjectName(QString::fromLatin1(Name));
        grid->addWidget(new QLabel(QString::fromLatin1(Caption), Panel1), row / 2, (row % 2) * 2);
        grid->addWidget(Edit, row / 2, (row % 2) * 2 + 1);
        ++row;
    };
    ComboBoxProcessor = new QComboBox(Panel1);
    ComboBoxProcessor->addItems(ProcessorTypeNames());
    ComboBoxProcessor->setCurrentIndex(2);
    add("CC Processor", ComboBoxProcessor, "ComboBoxProcessor");
    EditProfile = new TVKProfileEdit(Panel1);
    EditProfile->ProfileTypes = prOther;
    add("CC Merchant Profile", EditProfile, "EditProfile");
    ComboBank = new TQLXComboBank(Panel1);
    add("Bank Acct", ComboBank, "ComboBank");
    EditBankID = new QLineEdit(Panel1);
    EditBankID->setMaxLength(80);
    add("Bank ID", EditBankID, "EditBankID");
    EditTerminalID = new QLineEdit(Panel1);
    EditTerminalID->setMaxLength(80);
    EditTerminalID->setEchoMode(QLineEdit::Password);
    add("Terminal ID", EditTerminalID, "EditTerminalID");
    ComboBoxReference = new QComboBox(Panel1);
    ComboBoxReference->addItems({QStringLiteral("Invoice Number"), QStringLiteral("Payment Number")});
    add("Vesko Reference", ComboBoxReference, "ComboBoxReference");
    EditTimeout = new TNumEdit(Panel1);
    add("Processing Timeout", EditTimeout, "EditTimeout");
    ComboBranch = new TQLXComboBranch(Panel1);
    ComboBranch->SetAllowBlank(true);
    add("Branch", ComboBranch, "ComboBranch");
    CardsButton = new QPushButton(QStringLiteral("Cards"), Panel1);
    CardsButton->setObjectName(QStringLiteral("CardsButton"));
    CardsButton->setToolTip(QStringLiteral("Set up valid cards for the selected Bank and Processor"));
    grid->addWidget(CardsButton, row / 2 + 1, 0);

    TCDSListColumns &columns = AddModifyListView->QueryColFields();
    columns.Add(QStringLiteral("Bank No"), QStringLiteral("Bank_LinkNo"));
    columns.Add(QStringLiteral("Processor"), QStringLiteral("ProcessorTypeName"));
    columns.Add(QStringLiteral("Branch"), QStringLiteral("Branch_LinkNo"));
    columns.Add(QStringLiteral("Profile"), QStringLiteral("Name"));
    columns.Add(QStringLiteral("Bank ID"), QStringLiteral("UserName"));
    columns.Add(QStringLiteral("Terminal ID"), QStringLiteral("Pwd"));
    columns.Add(QStringLiteral("Reference"), QStringLiteral("VeskoReference"));
    columns.Add(QStringLiteral("Timeout"), QStringLiteral("Timeout"));
    // Wraps the handler the list already had: the capture copies it before the assignment replaces
    // it, and the remaining columns still go through it. The terminal ID shows as the same eight
    // asterisks whatever is stored, so neither its value nor its length appears, and branch -1
    // shows as blank.
    AddModifyListView->OnGetFieldText = [cells = AddModifyListView->OnGetFieldText](TCDSListView &Sender,
                                                                                   int FieldTag, QString &FieldVal) {
        const QString name = Sender.QueryColFields().Items(FieldTag).FieldName();
        if (name == QLatin1String("Pwd"))
            FieldVal = QStringLiteral("********");
        else if (name == QLatin1String("Branch_LinkNo") &&
                 Sender.Dataset()->FieldByName(name)->AsInteger() == -1)
            FieldVal.clear();
        else if (cells)
            cells(Sender, FieldTag, FieldVal);
    };

    DMCCProcessorSetup = TDMBaseLocalDatasnap::Create<TDMLocalCCProcessor>(Connection);
    SetDMLocalDSProvider(DMCCProcessorSetup.get());
    ComboBank->SetBankNo(TSessionValues::Current().DefaultCCMerchantBankNo);
    // Nothing has been picked from the list yet, so only the first button, Add, starts enabled.
    EnableButtons(true, false, false);

    // Processor, bank and branch form the key, so changing one may describe a new entry and turns
    // Add on. The other fields go to OtherFieldChange, which leaves Add as it was.
    connect(ComboBoxProcessor, &QComboBox::activated, this, &TFmCCProcessorSetupDlg::KeyFieldChange);
    connect(ComboBank, &QComboBox::activated, this, &TFmCCProcessorSetupDlg::KeyFieldChange);
    connect(ComboBranch, &QComboBox::activated, this, &TFmCCProcessorSetupDlg::KeyFieldChange);
    // The cast gives the braced list a single element type, which the loop needs to compile.
    for (QLineEdit *e : {EditBankID, EditTerminalID, static_cast<QLineEdit *>(EditTimeout)})
        connect(e, &QLineEdit::textEdited, this, &TFmCCProcessorSetupDlg::OtherFieldChange);
    connect(ComboBoxReference, &QComboBox::activated, this, &TFmCCProcessorSetupDlg::OtherFieldChange);
    connect(EditProfile, &TVKBaseComboEdit::OnValueChanged, this, &TFmCCProcessorSetupDlg::OtherFieldChange);
    connect(CardsButton, &QPushButton::clicked, this, &TFmCCProcessorSetupDlg::CardsButtonClick);
    connect(AddModifyListView, &TCDSListView::DblClick, this, &TFmCCProcessorSetupDlg::CardsButtonClick);
    // This listens to the selection model the view has now. Setting another model on the view
    // would replace it, and the connection would have to be made again.
    connect(AddModifyListView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TFmCCProcessorSetupDlg::EnableCards);
    EnableCards();
}

TFmCCProcessorSetupDlg::~TFmCCProcessorSetupDlg() = default;

void TFmCCProcessorSetupDlg::EnableCards()
{
    CardsButton->setEnabled(AddModifyListView->SelCount() == 1);
}

void TFmCCProcessorSetupDlg::UpdateFieldsFromGrid()
{
    TClientDataSet &ds = AddUpdateQuery();
    ComboBoxProcessor->setCurrentIndex(ds.FieldByName(QStringLiteral("CCProcessorType_LinkNo"))->AsInteger());
    TField *profile = ds.FieldByName(QStringLiteral("Profile_LinkNo"));
    // An entry may have no profile: null is shown as an empty name with number 0, and
    // UpdateGridFromFields turns a number of 0 back into null.
    if (profile->IsNull())
        EditProfile->SetProfileNameAndNo(QString(), 0);
    else
        EditProfile->SetProfileNameAndNo(TextOf(ds, "Name"), profile->AsLargeInt());
    ComboBank->SetBankNo(ds.FieldByName(QStringLiteral("Bank_LinkNo"))->AsInteger());
    EditBankID->setText(TextOf(ds, "UserName"));
    EditTerminalID->setText(TextOf(ds, "Pwd"));
    // Only a stored 1 selects "Payment Number"; null or another value falls back to "Invoice
    // Number".
    ComboBoxReference->setCurrentIndex(ds.FieldByName(QStringLiteral("VeskoReference"))->AsInteger() == 1 ? 1 : 0);
    EditTimeout->SetValue(ds.FieldByName(QStringLiteral("Timeout"))->AsInteger());
    ComboBranch->SetBranchNo(ds.FieldByName(QStringLiteral("Branch_LinkNo"))->AsInteger());
    EnableCards();
}

void TFmCCProcessorSetupDlg::UpdateGridFromFields()
{
    TClientDataSet &ds = AddUpdateQuery();
    ds.FieldByName(QStringLiteral("CCProcessorType_LinkNo"))->SetAsInteger(ComboBoxProcessor->currentIndex());
    // The list has columns for the processor and profile names, so these are written next to their
    // numbers; otherwise the row would go on showing the old names.
    ds.FieldByName(QStringLiteral("ProcessorTypeName"))->SetAsString(ComboBoxProcessor->currentText());
    ds.FieldByName(QStringLiteral("Name"))->SetAsString(EditProfile->text());
    const qint64 profile = EditProfile->ProfileNo();
    if (profile > 0)
        ds.FieldByName(QStringLiteral("Profile_LinkNo"))->SetAsLargeInt(profile);
    else
        ds.FieldByName(QStringLiteral("Profile_LinkNo"))->Clear();
    ds.FieldByName(QStringLiteral("Bank_LinkNo"))->SetAsInteger(int(ComboBank->BankNo()));
    ds.FieldByName(QStringLiteral("UserName"))->SetAsString(EditBankID->text());
    // The Terminal ID is read back empty: only a typed one replaces the stored one.
    if (!EditTerminalID->text().isEmpty())
        ds.FieldByName(QStringLiteral("Pwd"))->SetAsString(EditTerminalID->text());
    ds.FieldByName(QStringLiteral("VeskoReference"))->SetAsInteger(ComboBoxReference->currentIndex());
    ds.FieldByName(QStringLiteral("Timeout"))->SetAsInteger(int(EditTimeout->Value()));
    const qint64 branch = ComboBranch->BranchNo();
    // Every negative branch number is stored as -1, the value CheckAddUpdate compares with and the
    // list shows as blank.
    ds.FieldByName(QStringLiteral("Branch_LinkNo"))->SetAsInteger(branch < 0 ? -1 : int(branch));
}

// Rejects an entry by throwing, first for a blank Bank ID and then for a key already in use. The
// dataset is scanned row by row, so its cursor moves during the check.
void TFmCCProcessorSetupDlg::CheckAddUpdate(bool IsAdd)
{
    if (Misc::TrimBlanks(EditBankID->text()).isEmpty())
        throw Exception(QStringLiteral("Bank ID Must Be Specified"));
    const int type = ComboBoxProcessor->currentIndex();
    const qint64 bank = ComboBank->BankNo();
    const qint64 branchNo = ComboBranch->BranchNo();
    const int branch = branchNo < 0 ? -1 : int(branchNo);
    TClientDataSet &ds = AddUpdateQuery();
    // Record numbers start at 1 and list indexes at 0. Modifying the row at index 2 gives 3, so
    // records 1, 2 and 4 onward are compared and the entry does not clash with itself. An add
    // gives 0, which matches no record, so all are compared.
    const int selected = IsAdd ? 0 : AddModifyListView->ItemIndex() + 1;
    AddModifyListView->DisableControls();
    bool duplicate = false;
    for (int r = 1; r <= ds.RecordCount() && !duplicate; ++r) {
        if (r == selected)
            continue;
        ds.SetRecNo(r);
        duplicate = ds.FieldByName(QStringLiteral("CCProcessorType_LinkNo"))->AsInteger() == type &&
                    ds.FieldByName(QStringLiteral("Bank_LinkNo"))->AsInteger() == bank &&
                    ds.FieldByName(QStringLiteral("Branch_LinkNo"))->AsInteger() == branch;
    }
    // For a modify the cursor must return to the selected row, since the fields are written to the
    // current record. This and EnableControls come before the throw, so a refused entry leaves the
    // list working and in place.
    if (selected > 0)
        ds.SetRecNo(selected);
    AddModifyListView->EnableControls();
    if (duplicate)
        throw Exception(
            QStringLiteral("Duplicate CC Processor Entry -- Only One Instance Of Processor Per Bank/Branch Is Allowed"));
}

bool TFmCCProcessorSetupDlg::ApplyChanges(QObject *Sender)
{
    Q_UNUSED(Sender);
    // Settles a row still being edited before the updates are sent. A failure leaves as an
    // exception, so true is returned only once ApplyUpdates has finished.
    AddUpdateQuery().CheckBrowseMode();
    DMCCProcessorSetup->ApplyUpdates(kSaveName);
    return true;
}

void TFmCCProcessorSetupDlg::KeyFieldChange()
{
    EnableButtons(true, true, false);
}

void TFmCCProcessorSetupDlg::OtherFieldChange()
{
    // Passing Add's present state back keeps it unchanged, while the second button is turned on
    // because there is now something to store.
    EnableButtons(AddButton->isEnabled(), true, false);
}

void TFmCCProcessorSetupDlg::CardsButtonClick()
{
    // A double click on the list also arrives here, without passing through the button that
    // EnableCards disables, so the single selection is checked again.
    if (AddModifyListView->SelCount() != 1)
        return;
    TClientDataSet &ds = AddUpdateQuery();
    // The dataset has to stand on the selected row before the keys and the nested CardQuery are
    // read, as both come from the current record. List index 0 is record 1.
    AddModifyListView->SetCurrentRecNo(AddModifyListView->ItemIndex() + 1);
    TfmCCProcessorCardsDlg cards(this);
    cards.BankNo = ds.FieldByName(QStringLiteral("Bank_LinkNo"))->AsInteger();
    cards.CCProcessorTypeNo = ds.FieldByName(QStringLiteral("CCProcessorType_LinkNo"))->AsInteger();
    cards.BranchNo = ds.FieldByName(QStringLiteral("Branch_LinkNo"))->AsInteger();
    cards.SetCards(static_cast<TDataSetField *>(ds.FieldByName(QStringLiteral("CardQuery"))));
    cards.exec();
}

// Registers the dialog under its class name, so it can be opened by that name. The action's
// parameters are ignored, and no connection is passed, so the constructor's default applies.
VESKO_REGISTER_SHELL_ACTION(TFmCCProcessorSetupDlg, QStringLiteral("TFmCCProcessorSetupDlg"),
                            [](QWidget *Owner, const QVariantMap &) {
                                TFmCCProcessorSetupDlg dlg(Owner);
                                dlg.exec();
                            })
