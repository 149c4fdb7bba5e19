/*
 * Shows a profile's payment accounts as a list and edits the selected one in the fields below it.
 * A row travels from the data set to the fields in UpdateFieldsFromGrid and back in
 * UpdateGridFromFields, with CheckAddUpdate holding the card number checks. The number edit moves
 * between the stored text and a full number fetched by DecryptSelected, and NumberEditExit turns
 * an untouched full number back when the focus leaves. Two flags, m_loading and m_settingNumber,
 * tell the program's own changes from typing. NewButtonClicked decides whether the entry is a new
 * account or a change to the selected row, and EnableButtons derives the buttons from it.
 */
#include "profiles/ui/TfmProfilePaymentInfoFrame1.h"

#include "controls/ControlErrors.h"
#include "controls/TCDSListView.h"
#include "framework/client/SessionRoutines.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "profiles/client/TDMLocalProfile.h"
#include "profiles/ui/ProfileCardRules.h"
#include "profiles/ui/ProfileListRows.h"
#include "profiles/ui/TfmAddModifyTravelerCardsDlg.h"

#include <QtCore/QEvent>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

namespace
{
// Zero-based place of the "Traveler/Contact" column, the sixth one added in the constructor. Reset
// and SetEditPassenger address the column by this number, so it has to follow any change in the
// order of the columns.
constexpr int TravelerColumn = 5;
// Index of "Credit Card" in the account type combo. Index 1 is the bank account, and -1 means that
// no type has been chosen yet, as after New.
constexpr int CreditCardItem = 0;
} // namespace

TfmProfilePaymentInfoFrame1::TfmProfilePaymentInfoFrame1(QWidget *Parent)
    : TfmBaseAddModifyCDSFrame(Parent)
{
    setObjectName(QStringLiteral("fmProfilePaymentInfoFrame1"));
    auto *grid = new QGridLayout(Panel2);
    auto edit = [this](const char *Name) {
        auto *e = new QLineEdit(Panel2);
        e->setObjectName(QString::fromLatin1(Name));
        return e;
    };
    ComboBoxAcctType = new QComboBox(Panel2);
    ComboBoxAcctType->setObjectName(QStringLiteral("ComboBoxAcctType"));
    ComboBoxAcctType->addItems({QStringLiteral("Credit Card"), QStringLiteral("Bank Account")});
    EditCC = edit("EditCC");
    EditCC->setMaxLength(35);
    EditExpDate = edit("EditExpDate");
    EditNameOnAcct = edit("EditNameOnAcct");
    EditRoutingNo = edit("EditRoutingNo");
    LabelTravelerName = new QLabel(QStringLiteral("Traveler Name"), Panel2);
    LabelTravelerName->setObjectName(QStringLiteral("LabelTravelerName"));
    DisplayTravelerName = edit("DisplayTravelerName");
    DisplayTravelerName->setReadOnly(true);
    grid->addWidget(new QLabel(QStringLiteral("Account Type"), Panel2), 0, 0);
    grid->addWidget(ComboBoxAcctType, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Account Number"), Panel2), 1, 0);
    grid->addWidget(EditCC, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("C/C Exp Date"), Panel2), 2, 0);
    grid->addWidget(EditExpDate, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Name On Acct"), Panel2), 3, 0);
    grid->addWidget(EditNameOnAcct, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Bank Routing No/CC Description"), Panel2), 4, 0);
    grid->addWidget(EditRoutingNo, 4, 1);
    grid->addWidget(LabelTravelerName, 5, 0);
    grid->addWidget(DisplayTravelerName, 5, 1);

    NewButton = new QPushButton(QStringLiteral("New"), PanelButtons);
    NewButton->setObjectName(QStringLiteral("NewButton"));
    EditTravelerPayInfoButton = new QPushButton(QStringLiteral("Edit Traveler Payment Info"), PanelButtons);
    EditTravelerPayInfoButton->setObjectName(QStringLiteral("EditTravelerPayInfoButton"));
    EditTravelerPayInfoButton->setEnabled(false);
    // Without a layout on the button panel the two buttons still exist as its children; they are
    // just not arranged by it.
    if (auto *row = PanelButtons->layout()) {
        row->addWidget(NewButton);
        row->addWidget(EditTravelerPayInfoButton);
    }

    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    CutItem = PopupMenu->addAction(QStringLiteral("Cut"));
    CopyItem = PopupMenu->addAction(QStringLiteral("Copy"));
    PasteItem = PopupMenu->addAction(QStringLiteral("Paste"));
    DeleteItem = PopupMenu->addAction(QStringLiteral("Delete"));
    SelectAllItem = PopupMenu->addAction(QStringLiteral("Select All"));
    PopupMenu->addSeparator();
    ShowFullNumberItem = PopupMenu->addAction(QStringLiteral("Show Full Credit Card Number"));
    ShowFullNumberItem->setEnabled(false);
    // These items act on the edit itself, so a cut, paste or delete raises textChanged like typing
    // does, and NumberChanged puts a masked number back.
    connect(CutItem, &QAction::triggered, EditCC, &QLineEdit::cut);
    connect(CopyItem, &QAction::triggered, EditCC, &QLineEdit::copy);
    connect(PasteItem, &QAction::triggered, EditCC, &QLineEdit::paste);
    connect(DeleteItem, &QAction::triggered, EditCC, &QLineEdit::clear);
    connect(SelectAllItem, &QAction::triggered, EditCC, &QLineEdit::selectAll);
    connect(ShowFullNumberItem, &QAction::triggered, this, &TfmProfilePaymentInfoFrame1::ShowFullNumberClick);

    TCDSListColumns &columns = AddModifyListView->QueryColFields();
    columns.Add(QStringLiteral("Account Type"), QStringLiteral("CardType_LinkNo"));
    columns.Add(QStringLiteral("Account Number"), QStringLiteral("CCNumber"));
    columns.Add(QStringLiteral("C/C Exp Date"), QStringLiteral("ExpDate"));
    columns.Add(QStringLiteral("Name On Acct"), QStringLiteral("NameOnAcct"));
    columns.Add(QStringLiteral("Bank Routing No/CC Description"), QStringLiteral("CardDescription"));
    columns.Add(QStringLiteral("Traveler/Contact"), QStringLiteral("TravelerName"));
    // Turns the type code and the expiry date into display text; a type that is null is looked up
    // as 0 and a null date shows as blank. False is returned for the other columns and for a field
    // the data set does not have.
    ProfileListRows::Install(
        *AddModifyListView,
        [](TCDSListView &List, const QString &FieldName, QString &Text) {
            TField *field = List.Dataset()->FindField(FieldName);
            if (!field)
                return false;
            if (FieldName == QLatin1String("CardType_LinkNo")) {
                Text = ProfileCardRules::AccountTypeCaption(field->IsNull() ? 0 : field->AsInteger());
                return true;
            }
            if (FieldName == QLatin1String("ExpDate")) {
                Text = field->IsNull() ? QString() : SessionRoutines::DateToText(field->AsDate());
                return true;
            }
            return false;
        },
        [this] { return !fEditPassenger; });

    // The question and the traveler dialog are held as functions, so a host can replace them
    // without changing the checks that call them.
    ConfirmInvalidCard = [this](const QString &Question) {
        return QMessageBox::warning(this, QStringLiteral("Warning"), Question, QMessageBox::Ok | QMessageBox::Cancel) ==
               QMessageBox::Ok;
    };
    OpenTravelerDialog = [this](qint64) {
        if (ProfileDM)
            TfmAddModifyTravelerCardsDlg::Execute(this, *ProfileDM, ProfileNo, EnableViewFullCCNo);
    };

    // Replaces Qt's own context menu. The items are refreshed just before the menu opens because
    // the selection and the clipboard can change without the frame hearing of it.
    EditCC->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(EditCC, &QWidget::customContextMenuRequested, this, [this](const QPoint &At) {
        UpdatePopupMenu();
        PopupMenu->exec(EditCC->mapToGlobal(At));
    });
    // QLineEdit has no signal for every loss of focus, so the frame watches the edit's events and
    // reacts in eventFilter.
    EditCC->installEventFilter(this);
    connect(EditCC, &QLineEdit::textChanged, this, [this] { NumberChanged(); });
    for (QLineEdit *e : {EditExpDate, EditNameOnAcct, EditRoutingNo})
        connect(e, &QLineEdit::textChanged, this, [this] { FieldsChanged(); });
    connect(ComboBoxAcctType, &QComboBox::currentIndexChanged, this, [this] {
        UpdatePopupMenu();
        FieldsChanged();
    });
    connect(NewButton, &QPushButton::clicked, this, &TfmProfilePaymentInfoFrame1::NewButtonClick);
    connect(EditTravelerPayInfoButton, &QPushButton::clicked, this,
            &TfmProfilePaymentInfoFrame1::EditTravelerPayInfoButtonClick);
    // Comes last because it ends in UpdatePopupMenu, which uses the menu items made above. The
    // handlers are already connected, but m_loading keeps them quiet.
    ClearFields();
}

TfmProfilePaymentInfoFrame1::~TfmProfilePaymentInfoFrame1()
{
    // Nothing of a shown number stays in memory longer than the frame.
    fNumberDecrypt.fill(u' ');
}

// True makes this the frame of a single traveler's cards, false the page of the whole profile. The
// flag also decides which rows SelectedRowEditable accepts and whether DecryptSelected passes a
// traveler number.
void TfmProfilePaymentInfoFrame1::SetEditPassenger(bool Value)
{
    fEditPassenger = Value;
    ProfileListRows::SetTravelerMode(*AddModifyListView, TravelerColumn, Value,
                                     {LabelTravelerName, DisplayTravelerName, EditTravelerPayInfoButton});
}

void TfmProfilePaymentInfoFrame1::Translate()
{
    LoadTranslations(QStringLiteral("ProfilePaymentInfoFrame1"));
    TfmBaseAddModifyCDSFrame::Translate();
}

// ProfileDM is set before Reset, which asks it for the word used in the traveler captions.
void TfmProfilePaymentInfoFrame1::Initialize(TDMLocalProfile &DM)
{
    TfmBaseAddModifyCDSFrame::Initialize(nullptr);
    ProfileDM = &DM;
    Reset();
}

void TfmProfilePaymentInfoFrame1::Initialize(QObject *DM)
{
    TfmBaseAddModifyCDSFrame::Initialize(DM);
    Reset();
}

// Renames the label, the button and the list column to the word that fits the profile, then loads
// the saved column settings and leaves the "new account" state.
void TfmProfilePaymentInfoFrame1::Reset()
{
    TfmBaseAddModifyCDSFrame::Reset();
    const QString word = ProfileListRows::TravelerWord(ProfileDM);
    LabelTravelerName->setText(QStringLiteral("%1 Name").arg(word));
    EditTravelerPayInfoButton->setText(QStringLiteral("Edit %1 Payment Info").arg(word));
    AddModifyListView->QueryColFields().Items(TravelerColumn).SetCaption(word);
    AddModifyListView->LoadColumnSettings(QStringLiteral("ProfilePaymentInfo"));
    NewButtonClicked = false;
}

void TfmProfilePaymentInfoFrame1::SetNumberText(const QString &Text)
{
    // Disabling the edit takes the focus from it and would end in NumberEditExit, and setText
    // raises textChanged. m_settingNumber is set first so that both handlers return at once. The
    // former enabled state is put back, whichever it was.
    const bool enabled = EditCC->isEnabled();
    m_settingNumber = true;
    EditCC->setEnabled(false);
    EditCC->setText(Text);
    m_lastNumberText = Text;
    EditCC->setEnabled(enabled);
    m_settingNumber = false;
}

// Empties the fields for a credit card entry and forgets both the stored and the full number. The
// Add, Update and Delete buttons and NewButtonClicked are left as they are.
void TfmProfilePaymentInfoFrame1::ClearFields()
{
    m_loading = true;
    ComboBoxAcctType->setCurrentIndex(CreditCardItem);
    ComboBoxAcctType->setEnabled(true);
    SetNumberText(QString());
    m_storedNumber.clear();
    fNumberDecrypt.clear();
    EditExpDate->clear();
    EditNameOnAcct->clear();
    EditRoutingNo->clear();
    DisplayTravelerName->clear();
    m_loading = false;
    UpdatePopupMenu();
}

void TfmProfilePaymentInfoFrame1::UpdateFieldsFromGrid()
{
    TClientDataSet *ds = Dataset();
    // With no current row there is nothing to show, and the fields keep what they hold.
    if (!ds || !ds->Active() || ds->IsEmpty())
        return;
    m_loading = true;
    m_storedNumber = ds->FieldByName(QStringLiteral("CCNumber"))->AsString();
    SetNumberText(m_storedNumber);
    fNumberDecrypt = m_storedNumber;
    EditRoutingNo->setText(ds->FieldByName(QStringLiteral("CardDescription"))->AsString());
    const TField *type = ds->FieldByName(QStringLiteral("CardType_LinkNo"));
    // A row without a type counts as a credit card; any type other than the credit card one is
    // shown as a bank account.
    ComboBoxAcctType->setCurrentIndex(!type->IsNull() && type->AsInteger() != ProfileCardRules::CreditCardType ? 1
                                                                                                           : CreditCardItem);
    EditNameOnAcct->setText(ds->FieldByName(QStringLiteral("NameOnAcct"))->AsString());
    const TField *exp = ds->FieldByName(QStringLiteral("ExpDate"));
    EditExpDate->setText(exp->IsNull() ? QString() : SessionRoutines::DateToText(exp->AsDate()));
    const TField *traveler = ds->FindField(QStringLiteral("TravelerName"));
    DisplayTravelerName->setText(traveler ? traveler->AsString() : QString());
    // The data set is not empty at this point, so the type is locked for an existing row.
    // ClearFields and NewButtonClick unlock it.
    ComboBoxAcctType->setEnabled(ds->IsEmpty());
    NewButtonClicked = false;
    m_loading = false;
    UpdatePopupMenu();
}

// Writes the fields into the current record. The number goes in as the edit shows it, so an update
// that only changes the expiry date writes the masked text back as it was read.
void TfmProfilePaymentInfoFrame1::UpdateGridFromFields()
{
    TClientDataSet &ds = *Dataset();
    ds.FieldByName(QStringLiteral("CardType_LinkNo"))
        ->SetAsInteger(ComboBoxAcctType->currentIndex() == CreditCardItem ? ProfileCardRules::CreditCardType
                                                                          : ProfileCardRules::BankAccountType);
    ds.FieldByName(QStringLiteral("NameOnAcct"))->SetAsString(EditNameOnAcct->text());
    ds.FieldByName(QStringLiteral("CCNumber"))->SetAsString(EditCC->text());
    TField *exp = ds.FieldByName(QStringLiteral("ExpDate"));
    // A blank date is stored as null, which the list and the fields show as blank again.
    if (EditExpDate->text().trimmed().isEmpty())
        exp->Clear();
    else
        exp->SetAsDate(SessionRoutines::DateTextToDate(EditExpDate->text()));
    ds.FieldByName(QStringLiteral("CardDescription"))->SetAsString(EditRoutingNo->text());
}

// Only a credit card being added is checked; updates and bank accounts return at once. The checks
// may change the number edit, and UpdateGridFromFields then stores the changed text.
void TfmProfilePaymentInfoFrame1::CheckAddUpdate(bool IsAdd)
{
    if (!IsAdd || ComboBoxAcctType->currentIndex() != CreditCardItem)
        return;
    // The same card added again from its masked row needs its full number.
    if (AddModifyListView->ItemIndex() >= 0 && !m_storedNumber.isEmpty() && EditCC->text() == m_storedNumber &&
        ProfileCardRules::IsMaskedNumber(m_storedNumber)) {
        if (!EnableViewFullCCNo)
            throw Exception(QStringLiteral("You do not have permission to view the full CC number being added. Please "
                                           "type in the complete CC number, then click Add."));
        // The full number replaces the masked one in the edit, so the validity check below and the
        // stored record both get the real digits. An empty answer goes on to that check as well.
        SetNumberText(DecryptSelected());
    }
    // The question is asked only when the number fails the check. Cancel refuses the card, and so
    // does a ConfirmInvalidCard that is not set.
    if (!ProfileCardRules::IsValidCardNumberText(EditCC->text()) &&
        !(ConfirmInvalidCard && ConfirmInvalidCard(QStringLiteral("Credit Card Number is not valid -- add anyway?"))))
        throw Exception(QStringLiteral("Invalid Credit Card Number."));
}

void TfmProfilePaymentInfoFrame1::AddRecord()
{
    TfmBaseAddModifyCDSFrame::AddRecord();
    // Reached only when the base has added the row without raising. Until a row is loaded into the
    // fields again, EnableButtons keeps Update, Delete and New off.
    NewButtonClicked = true;
}

void TfmProfilePaymentInfoFrame1::UpdateRecord()
{
    if (SelectedRowEditable())
        TfmBaseAddModifyCDSFrame::UpdateRecord();
}

void TfmProfilePaymentInfoFrame1::DeleteRecord()
{
    if (SelectedRowEditable())
        TfmBaseAddModifyCDSFrame::DeleteRecord();
}

// Tells whether the selected row may be changed in the current mode. Although const, it moves the
// data set to the selected row, so that the answer is about that row.
bool TfmProfilePaymentInfoFrame1::SelectedRowEditable() const
{
    TClientDataSet *ds = Dataset();
    if (!ds || !ds->Active() || AddModifyListView->ItemIndex() < 0)
        return false;
    // Done only while browsing: during an edit or insert the current record is the one being
    // written and must not change. List row 0 is record 1.
    if (ds->State() == dsBrowse)
        AddModifyListView->SetCurrentRecNo(AddModifyListView->ItemIndex() + 1);
    return ProfileListRows::RowEditable(*ds, fEditPassenger);
}

// The base applies the wishes of the caller first; this method then only takes Update and Delete
// away, for a row that is not editable or during a new entry. The traveler button works the other
// way round: it needs exactly one selected row that cannot be edited here.
void TfmProfilePaymentInfoFrame1::EnableButtons(bool AddBtn, bool UpdateBtn, bool DeleteBtn)
{
    TfmBaseAddModifyCDSFrame::EnableButtons(AddBtn, UpdateBtn, DeleteBtn);
    const bool editable = SelectedRowEditable();
    if (!editable || NewButtonClicked) {
        UpdateButton->setEnabled(false);
        DeleteButton->setEnabled(false);
    }
    EditTravelerPayInfoButton->setEnabled(!fEditPassenger && AddModifyListView->SelCount() == 1 && !editable &&
                                          AddModifyListView->ItemIndex() >= 0);
    NewButton->setEnabled(!ReadOnly() && !NewButtonClicked);
}

void TfmProfilePaymentInfoFrame1::FieldsChanged()
{
    if (m_loading || m_settingNumber || !EditCC->isEnabled())
        return;
    TClientDataSet *ds = Dataset();
    const bool filled = !EditCC->text().isEmpty() && ComboBoxAcctType->currentIndex() >= 0;
    const bool empty = !ds || !ds->Active() || ds->IsEmpty();
    const bool canDelete = DeleteButton->isEnabled() && SelectedRowEditable();
    // Add is offered only after New or in an empty list; otherwise typing changes the selected row
    // and leads to Update. Delete keeps its present state, read before EnableButtons changes it.
    EnableButtons(filled && (NewButtonClicked || empty), filled, canDelete);
}

// Accepts or undoes a change the user made to the number. If the text before the change was
// masked, one typed or deleted character is enough to bring up the message and restore the masked
// text.
void TfmProfilePaymentInfoFrame1::NumberChanged()
{
    if (m_settingNumber || !EditCC->isEnabled())
        return;
    if (ProfileCardRules::IsMaskedNumber(m_lastNumberText) && EditCC->text() != m_lastNumberText) {
        const QString masked = m_lastNumberText;
        // Disabled while the message is open, so further changes are ignored. SetNumberText
        // restores the state it finds, here disabled, which is why the edit is enabled again
        // explicitly.
        EditCC->setEnabled(false);
        ControlErrors::ShowMessage(this, QStringLiteral("View full Account Number before editing."));
        SetNumberText(masked);
        EditCC->setEnabled(true);
        return;
    }
    m_lastNumberText = EditCC->text();
    UpdatePopupMenu();
    FieldsChanged();
}

void TfmProfilePaymentInfoFrame1::UpdatePopupMenu()
{
    const bool selection = EditCC->hasSelectedText();
    CutItem->setEnabled(selection);
    CopyItem->setEnabled(selection);
    DeleteItem->setEnabled(selection);
    const QClipboard *clipboard = QGuiApplication::clipboard();
    PasteItem->setEnabled(clipboard && !clipboard->text().isEmpty());
    SelectAllItem->setEnabled(!EditCC->text().isEmpty());
    const bool bank = ComboBoxAcctType->currentIndex() == 1;
    ShowFullNumberItem->setText(bank ? QStringLiteral("Show Full Bank Account Number")
                                     : QStringLiteral("Show Full Credit Card Number"));
    // Offered only for a user with the right, on a selected row, while the edit still shows that
    // row's masked number. Once the full number is shown the texts differ and the item goes off.
    ShowFullNumberItem->setEnabled(EnableViewFullCCNo && AddModifyListView->ItemIndex() >= 0 &&
                                   !m_storedNumber.isEmpty() && EditCC->text() == m_storedNumber &&
                                   ProfileCardRules::IsMaskedNumber(m_storedNumber));
}

// Asks the server for the full number of the selected row and returns an empty text without a
// module, data set or row. It makes the selected row the current record on the way.
QString TfmProfilePaymentInfoFrame1::DecryptSelected()
{
    TClientDataSet *ds = Dataset();
    if (!ProfileDM || !ds || AddModifyListView->ItemIndex() < 0)
        return QString();
    AddModifyListView->SetCurrentRecNo(AddModifyListView->ItemIndex() + 1);
    const qint64 ccNo = ds->FieldByName(QStringLiteral("CCNo"))->AsLargeInt();
    // Stays 0 at profile level, and also for a traveler row whose link is null or missing.
    qint64 passengerNo = 0;
    if (fEditPassenger)
        if (const TField *link = ds->FindField(QStringLiteral("Passenger_LinkNo")); link && !link->IsNull())
            passengerNo = link->AsLargeInt();
    return ProfileDM->DecryptCCNo(ccNo, ProfileNo, passengerNo);
}

void TfmProfilePaymentInfoFrame1::ShowFullNumber()
{
    if (!EnableViewFullCCNo)
        return;
    const QString full = DecryptSelected();
    if (full.isEmpty())
        return;
    // Set before the edit changes, since NumberEditExit compares the edit with it to recognize an
    // untouched full number.
    fNumberDecrypt = full;
    SetNumberText(full);
    UpdatePopupMenu();
}

void TfmProfilePaymentInfoFrame1::ShowFullNumberClick()
{
    ControlErrors::Run(this, [this] { ShowFullNumber(); });
}

// If the user changed the full number, the texts differ and the typed one stays. The kept copy of
// the full number is dropped in either case.
void TfmProfilePaymentInfoFrame1::NumberEditExit()
{
    if (m_settingNumber)
        return;
    if (EnableViewFullCCNo && !fNumberDecrypt.isEmpty() && EditCC->text() == fNumberDecrypt)
        SetNumberText(m_storedNumber);
    fNumberDecrypt.clear();
    UpdatePopupMenu();
}

// Only listens: the event always goes on to the base class, so the edit still handles its own loss
// of focus.
bool TfmProfilePaymentInfoFrame1::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == EditCC && Event->type() == QEvent::FocusOut)
        NumberEditExit();
    return TfmBaseAddModifyCDSFrame::eventFilter(Watched, Event);
}

void TfmProfilePaymentInfoFrame1::NewButtonClick()
{
    m_loading = true;
    // Unlike ClearFields, no type is preset. FieldsChanged offers Add only when a type is chosen
    // and the number is not empty, so the user has to decide between card and bank account.
    ComboBoxAcctType->setCurrentIndex(-1);
    ComboBoxAcctType->setEnabled(true);
    SetNumberText(QString());
    m_storedNumber.clear();
    fNumberDecrypt.clear();
    EditExpDate->clear();
    EditNameOnAcct->clear();
    EditRoutingNo->clear();
    DisplayTravelerName->clear();
    m_loading = false;
    NewButtonClicked = true;
    EnableButtons(false, false, false);
    UpdatePopupMenu();
}

// Opens the dialog for the traveler whose row is selected, then loads the list's selected row into
// the fields again.
void TfmProfilePaymentInfoFrame1::EditTravelerPayInfo()
{
    if (!ProfileDM)
        return;
    ProfileListRows::OpenTravelerOfSelectedRow(*AddModifyListView, *ProfileDM, OpenTravelerDialog);
    // The copies were rebuilt: the fields show the row now in the selected place.
    if (AddModifyListView->ItemIndex() >= 0) {
        AddModifyListView->SetCurrentRecNo(AddModifyListView->ItemIndex() + 1);
        UpdateFieldsFromGrid();
        // UpdateFieldsFromGrid has just ended any new entry, so New becomes available. The request
        // for Delete is only a wish: EnableButtons refuses it for a row that is not editable.
        EnableButtons(false, false, true);
    }
}

void TfmProfilePaymentInfoFrame1::EditTravelerPayInfoButtonClick()
{
    ControlErrors::Run(this, [this] { EditTravelerPayInfo(); });
}
