/*
 * Edits the branch list through a grid with entry fields below it. UpdateFieldsFromGrid copies the
 * current row into the fields, UpdateGridFromFields writes them back, and the base dialog supplies
 * the list and the Add, Update and Delete buttons. The branch number label doubles as the mode:
 * empty means a new branch is being typed, filled means an existing one is shown. Two datasets are
 * in play: the list's, which may be filtered to active branches, and the main one, used for
 * counting and numbering. Links to other records are null in the data and -1 in the combos.
 */
#include "setup/ui/TfmAddModifyBranch.h"

#include "controls/ControlErrors.h"
#include "controls/TCDSListView.h"
#include "controls/TDecimalEdit.h"
#include "controls/TQLXComboARCNo.h"
#include "controls/TQLXComboBank.h"
#include "controls/TQLXComboGLBranch.h"
#include "controls/TShellActions.h"
#include "foundation/translation/TranslationManager.h"
#include "framework/client/TSessionValues.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "setup/client/LoginSettings.h"
#include "setup/client/TDMLocalBranch.h"
#include "setup/client/TdmLocalGlobal.h"
#include "setup/ui/TFmAddModifyARCBranchDlg.h"
#include "setup/ui/TfmAddModifyGLBranchDlg.h"
#include "setup/ui/TUpperCaseValidator.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include <cmath>

namespace
{
// Captions with placeholders such as %STRARC% get their wording from the translation manager.
QString Substituted(const char *Text)
{
    return Translate::TranslationManager().StrSubstitute(QString::fromLatin1(Text));
}

// Stores a combo's number in a link field. A negative number means nothing chosen and becomes
// null, while 0 is stored as a real value.
void SetLink(TField *Field, qint64 Value)
{
    if (Value < 0)
        Field->Clear();
    else
        Field->SetAsInteger(int(Value));
}

// The reverse of SetLink: null comes back as -1, which the combos take as blank.
qint64 Link(TField *Field)
{
    return Field->IsNull() ? -1 : Field->AsLargeInt();
}

// The program-wide lists, where the session keeps them.
void Rebuild(void (*Build)())
{
    // Without a TdmLocalGlobal instance there is nowhere to keep the lists, so the build is
    // skipped.
    if (TdmLocalGlobal::Instance())
        Build();
}
} // namespace

TfmAddModifyBranch::TfmAddModifyBranch(QWidget *Owner, TDMAppServerClient *Connection, int CountryVersionNo,
                                       const QString &TaxNoCaption)
    : TFmBaseAddModifyCDSDlg(Owner, true), m_connection(Connection)
{
    setObjectName(QStringLiteral("fmAddModifyBranch"));
    setWindowTitle(QStringLiteral("Add/Modify Branches"));
    auto *grid = new QGridLayout(Panel1);
    int at = 0;
    // Places label and control pairs two to a row: number 5, counted from 0, lands in row 2 with
    // its label in column 2 and its control in column 3. The label is returned so that the caller
    // can hide it together with its control.
    auto add = [&](const QString &Caption, QWidget *Control, const char *Name) {
        Control->setObjectName(QString::fromLatin1(Name));
        auto *l = new QLabel(Caption, Panel1);
        grid->addWidget(l, at / 2, (at % 2) * 2);
        grid->addWidget(Control, at / 2, (at % 2) * 2 + 1);
        ++at;
        return l;
    };
    auto text = [&](int Length, bool Upper) {
        auto *e = new QLineEdit(Panel1);
        e->setMaxLength(Length);
        if (Upper)
            e->setValidator(new TUpperCaseValidator(e));
        return e;
    };
    // Digits with a length limit of 10. The pattern also accepts an empty edit, which
    // UpdateGridFromFields turns into 0.
    auto number = [&] {
        auto *e = new QLineEdit(Panel1);
        e->setMaxLength(10);
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
        return e;
    };
    LabelBranchNoValue = new QLabel(Panel1);
    add(QStringLiteral("Branch No"), LabelBranchNoValue, "LabelBranchNoValue");
    EditName = text(40, false);
    add(QStringLiteral("B&ranch Name"), EditName, "EditName");
    EditAddress = text(50, false);
    add(QStringLiteral("&Address "), EditAddress, "EditAddress");
    EditCityStZip = text(50, false);
    add(QStringLiteral("Ci&ty/State/Zip"), EditCityStZip, "EditCityStZip");
    ComboARCNo = new TQLXComboARCNo(Panel1);
    ComboARCNo->SetAllowBlank(true);
    add(Substituted("%STRARC% &No "), ComboARCNo, "ComboARCNo");
    EditPseudoCity = text(5, true);
    add(QStringLiteral("&Pseudo City"), EditPseudoCity, "EditPseudoCity");
    ComboGLBranch = new TQLXComboGLBranch(Panel1);
    ComboGLBranch->SetAllowBlank(true);
    add(QStringLiteral("G&L Branch"), ComboGLBranch, "ComboGLBranch");
    EditBranchID = text(10, true);
    add(QStringLiteral("Branch &ID"), EditBranchID, "EditBranchID");
    ComboBank = new TQLXComboBank(Panel1);
    add(QStringLiteral("Ban&k Account"), ComboBank, "ComboBank");
    ComboCCMerchBank = new TQLXComboBank(Panel1);
    add(QStringLiteral("C/C Merch Bank"), ComboCCMerchBank, "ComboCCMerchBank");
    ComboEFTBank = new TQLXComboBank(Panel1);
    add(QStringLiteral("EFT Bank"), ComboEFTBank, "ComboEFTBank");
    for (TQLXComboBank *b : {ComboBank, ComboCCMerchBank, ComboEFTBank})
        b->SetAllowBlank(true);
    EditSalesInvoiceNo = number();
    add(QStringLiteral("Sales Invoice No Start"), EditSalesInvoiceNo, "EditSalesInvoiceNo");
    EditRefundInvoiceNo = number();
    add(QStringLiteral("Refund Invoice No Start"), EditRefundInvoiceNo, "EditRefundInvoiceNo");
    EditGSTRate = new TDecimalEdit(Panel1);
    EditGSTRate->SetDecimals(2);
    LabelGSTRate = add(Substituted("%STRGSTVAT% Rate"), EditGSTRate, "EditGSTRate");
    EditQSTRate = new TDecimalEdit(Panel1);
    EditQSTRate->SetDecimals(3);
    LabelQSTRate = add(QStringLiteral("QST Rate"), EditQSTRate, "EditQSTRate");
    for (TDecimalEdit *e : {EditGSTRate, EditQSTRate})
        e->SetAllowBlank(true);
    EditMisc1 = text(5, true);
    LabelMisc1 = add(TaxNoCaption, EditMisc1, "EditMisc1");
    CheckBoxInactive = new QCheckBox(QStringLiteral("Inactive"), Panel1);
    CheckBoxInactive->setObjectName(QStringLiteral("CheckBoxInactive"));
    CheckBoxActiveOnly = new QCheckBox(QStringLiteral("Only Display Active Branches"), Panel1);
    CheckBoxActiveOnly->setObjectName(QStringLiteral("CheckBoxActiveOnly"));
    CheckBoxActiveOnly->setChecked(true);
    // The 16 pairs above fill rows 0 to 7, so the check boxes land in row 9 and the buttons in row
    // 10. Computed from the counter, this stays below the fields when pairs are added.
    const int last = at / 2 + 1;
    grid->addWidget(CheckBoxInactive, last, 0);
    grid->addWidget(CheckBoxActiveOnly, last, 1);
    auto button = [&](const QString &Caption, const char *Name, int Column) {
        auto *b = new QPushButton(Caption, Panel1);
        b->setObjectName(QString::fromLatin1(Name));
        grid->addWidget(b, last + 1, Column);
        return b;
    };
    NewButton = button(QStringLiteral("New"), "NewButton", 0);
    MoveUpButton = button(QStringLiteral("Move Up"), "MoveUpButton", 1);
    MoveDownButton = button(QStringLiteral("Move Down"), "MoveDownButton", 2);
    ARCNumbersButton = button(Substituted("Add/Modify  %STRARC% Num&bers"), "ARCNumbersButton", 3);
    GLBranchesButton = button(QStringLiteral("Add/Modify G/L Branches"), "GLBranchesButton", 4);
    PrintButton->show();

    // Hiding is more than looks: UpdateGridFromFields asks isHidden to decide what to store, so a
    // hidden rate is saved as null and a hidden tax number leaves the stored one as it is.
    const bool rates = CountryVersionNo == 2;
    for (QWidget *w : {static_cast<QWidget *>(LabelGSTRate), static_cast<QWidget *>(EditGSTRate),
                       static_cast<QWidget *>(LabelQSTRate), static_cast<QWidget *>(EditQSTRate)})
        w->setVisible(rates);
    const bool taxNo = CountryVersionNo >= 2 && CountryVersionNo <= 8;
    LabelMisc1->setVisible(taxNo);
    EditMisc1->setVisible(taxNo);

    TCDSListColumns &columns = AddModifyListView->QueryColFields();
    columns.Add(QStringLiteral("Branch No"), QStringLiteral("BranchNo"));
    columns.Add(QStringLiteral("Branch Name"), QStringLiteral("Name"));
    columns.Add(QStringLiteral("Branch ID"), QStringLiteral("BranchID"));
    columns.Add(Substituted("%STRARC% No"), QStringLiteral("ARCNo"));
    columns.Add(QStringLiteral("G/L Branch"), QStringLiteral("GLBranch_LinkNo"));

    dmBranch = TDMBaseLocalDatasnap::Create<TDMLocalBranch>(Connection);
    SetDMLocalDSProvider(dmBranch.get());
    // The list is ordered by the same field that GetOrderFieldName gives the base dialog, so a
    // branch's place in the list comes from its SortNo.
    AddUpdateQuery().SetIndexFieldNames(QStringLiteral("SortNo"));
    SetRowDragging(true);
    // setChecked does not emit clicked, so the filter has to be applied by hand once. It needs the
    // dataset that SetDMLocalDSProvider has just attached, and since the number label is still
    // empty it selects the first row.
    CheckBoxActiveOnlyClick();

    connect(NewButton, &QPushButton::clicked, this, &TfmAddModifyBranch::NewButtonClick);
    connect(MoveUpButton, &QPushButton::clicked, this, &TfmAddModifyBranch::MoveSelectedUp);
    connect(MoveDownButton, &QPushButton::clicked, this, &TfmAddModifyBranch::MoveSelectedDown);
    connect(ARCNumbersButton, &QPushButton::clicked, this, &TfmAddModifyBranch::ARCNumbersButtonClick);
    connect(GLBranchesButton, &QPushButton::clicked, this, &TfmAddModifyBranch::GLBranchesButtonClick);
    connect(CheckBoxActiveOnly, &QCheckBox::clicked, this, &TfmAddModifyBranch::CheckBoxActiveOnlyClick);
    // textEdited, activated and clicked fire for the user's own input and not for setText,
    // SetNumber or setChecked style calls from code. Loading a row or clearing the fields
    // therefore does not switch the buttons through FieldChange.
    for (QLineEdit *e : {EditName, EditAddress, EditCityStZip, EditPseudoCity, EditBranchID, EditSalesInvoiceNo,
                         EditRefundInvoiceNo, static_cast<QLineEdit *>(EditGSTRate),
                         static_cast<QLineEdit *>(EditQSTRate), EditMisc1})
        connect(e, &QLineEdit::textEdited, this, &TfmAddModifyBranch::FieldChange);
    for (QComboBox *c : {static_cast<QComboBox *>(ComboARCNo), static_cast<QComboBox *>(ComboGLBranch),
                         static_cast<QComboBox *>(ComboBank), static_cast<QComboBox *>(ComboCCMerchBank),
                         static_cast<QComboBox *>(ComboEFTBank)})
        connect(c, &QComboBox::activated, this, &TfmAddModifyBranch::FieldChange);
    connect(CheckBoxInactive, &QCheckBox::clicked, this, &TfmAddModifyBranch::FieldChange);
}

TfmAddModifyBranch::~TfmAddModifyBranch()
{
    // dmBranch is destroyed as soon as this body ends, before the base class and its list, so the
    // list must let go of the dataset first.
    AddModifyListView->SetDataset(nullptr);
}

// The limits differ because an inactive branch is already part of Count. With MaxBranches at 1000,
// a new branch passes at 999 and is refused at 1000, while re-activating passes at 1000 and is
// refused at 1001.
void TfmAddModifyBranch::CheckBranchCount(int Count, bool Reactivating)
{
    if (Reactivating ? Count > MaxBranches : Count >= MaxBranches)
        throw Exception(QStringLiteral("You have reached the %1 branch maximum").arg(MaxBranches));
}

int TfmAddModifyBranch::AllBranchCount()
{
    // Every branch, whatever the list shows.
    return dmBranch->MainQueryDataset()->RecordCount();
}

void TfmAddModifyBranch::UpdateFieldsFromGrid()
{
    TClientDataSet &ds = AddUpdateQuery();
    // Reads from the dataset's current record, so the caller must have moved it to the wanted row.
    auto text = [&](const char *Name) { return ds.FieldByName(QString::fromLatin1(Name))->AsString(); };
    // A filled number puts the dialog in update mode; FieldChange reads it back from the label.
    LabelBranchNoValue->setText(text("BranchNo"));
    EditName->setText(text("Name"));
    EditAddress->setText(text("Address"));
    EditCityStZip->setText(text("CityStZip"));
    ComboARCNo->SetNumber(Link(ds.FieldByName(QStringLiteral("ARCNo"))));
    EditPseudoCity->setText(text("PseudoCity"));
    ComboGLBranch->SetNumber(Link(ds.FieldByName(QStringLiteral("GLBranch_LinkNo"))));
    EditBranchID->setText(text("BranchID"));
    ComboBank->SetNumber(Link(ds.FieldByName(QStringLiteral("Bank_LinkNo"))));
    ComboCCMerchBank->SetNumber(Link(ds.FieldByName(QStringLiteral("BankCCMerchant_LinkNo"))));
    ComboEFTBank->SetNumber(Link(ds.FieldByName(QStringLiteral("BankEFT_LinkNo"))));
    EditSalesInvoiceNo->setText(text("SalesInvoiceNextNo"));
    EditRefundInvoiceNo->setText(text("RefundInvoiceNextNo"));
    // A null rate shows as blank and not as 0, so that saving the row again keeps it null. The
    // number goes into the edit unscaled, counted in units of its last decimal, and
    // UpdateGridFromFields returns it the same way.
    for (auto [edit, name] : {std::pair{EditGSTRate, "GSTRate"}, std::pair{EditQSTRate, "QSTRate"}}) {
        TField *f = ds.FieldByName(QString::fromLatin1(name));
        if (f->IsNull())
            edit->SetIsBlank(true);
        else
            edit->SetValue(qint64(std::llround(f->AsFloat())));
    }
    EditMisc1->setText(text("Misc1"));
    // Anything but "N", null included, leaves the box unticked.
    CheckBoxInactive->setChecked(text("IsActive") == QLatin1String("N"));
}

void TfmAddModifyBranch::UpdateGridFromFields()
{
    TClientDataSet &ds = AddUpdateQuery();
    // A missing branch number marks a row that has just been added. The defaults go in first,
    // since the numbering below starts from the BranchNo they leave in the row and the fields then
    // overwrite what the user can edit.
    if (ds.FieldByName(QStringLiteral("BranchNo"))->IsNull()) {
        TDMLocalBranch::SetNewBranchDefaults(ds);
        // Number and order against every branch, whatever the list shows.
        TClientDataSet &all = *dmBranch->MainQueryDataset();
        // Collects the numbers in use and the highest SortNo in one pass. Hidden inactive branches
        // count too, or a new branch could take one of their numbers.
        QList<int> numbers;
        int sortNo = 0;
        for (all.First(); !all.Eof(); all.Next()) {
            numbers << all.FieldByName(QStringLiteral("BranchNo"))->AsInteger();
            sortNo = qMax(sortNo, all.FieldByName(QStringLiteral("SortNo"))->AsInteger());
        }
        int branchNo = ds.FieldByName(QStringLiteral("BranchNo"))->AsInteger();
        // Takes the first free number from the default upwards: with a default of 3 and branches
        // 3, 4 and 6 in use, the new one gets 5.
        while (numbers.contains(branchNo))
            ++branchNo;
        ds.FieldByName(QStringLiteral("BranchNo"))->SetAsInteger(branchNo);
        // One past the highest puts the branch at the end of the list; the very first gets 1.
        ds.FieldByName(QStringLiteral("SortNo"))->SetAsInteger(sortNo + 1);
        // From here on the branch counts as existing, so a later edit enables Update instead of
        // Add.
        LabelBranchNoValue->setText(QString::number(branchNo));
    }
    auto setText = [&](const char *Name, const QString &Value) {
        ds.FieldByName(QString::fromLatin1(Name))->SetAsString(Value);
    };
    setText("Name", EditName->text());
    setText("Address", EditAddress->text());
    setText("CityStZip", EditCityStZip->text());
    setText("PseudoCity", EditPseudoCity->text());
    setText("BranchID", EditBranchID->text());
    // An emptied ARC combo is stored as null by its text, whatever number it still reports.
    SetLink(ds.FieldByName(QStringLiteral("ARCNo")), ComboARCNo->currentText().isEmpty() ? -1 : ComboARCNo->GetNumber());
    SetLink(ds.FieldByName(QStringLiteral("GLBranch_LinkNo")), ComboGLBranch->GetNumber());
    SetLink(ds.FieldByName(QStringLiteral("Bank_LinkNo")), ComboBank->GetNumber());
    SetLink(ds.FieldByName(QStringLiteral("BankCCMerchant_LinkNo")), ComboCCMerchBank->GetNumber());
    SetLink(ds.FieldByName(QStringLiteral("BankEFT_LinkNo")), ComboEFTBank->GetNumber());
    // Ten digits can exceed 32 bits (9999999999 does), hence the large integer. Empty text
    // converts to 0.
    ds.FieldByName(QStringLiteral("SalesInvoiceNextNo"))->SetAsLargeInt(EditSalesInvoiceNo->text().toLongLong());
    ds.FieldByName(QStringLiteral("RefundInvoiceNextNo"))->SetAsLargeInt(EditRefundInvoiceNo->text().toLongLong());
    for (auto [edit, name] : {std::pair{EditGSTRate, "GSTRate"}, std::pair{EditQSTRate, "QSTRate"}}) {
        TField *f = ds.FieldByName(QString::fromLatin1(name));
        // isHidden tells whether the edit itself was hidden. isVisible would not do here, as it is
        // also false for every control while the dialog is not on screen.
        if (edit->isHidden() || edit->IsBlank())
            f->Clear();
        else
            f->SetAsFloat(double(edit->Value()));
    }
    setText("IsActive", CheckBoxInactive->isChecked() ? QStringLiteral("N") : QStringLiteral("Y"));
    if (!EditMisc1->isHidden())
        setText("Misc1", EditMisc1->text());
}

void TfmAddModifyBranch::CheckAddUpdate(bool IsAdd)
{
    if (IsAdd)
        return;
    TClientDataSet &ds = AddUpdateQuery();
    // List rows count from 0 and records from 1, so row 4 is record 5. The stored flag is compared
    // with the check box to tell whether the branch is being re-activated.
    ds.SetRecNo(AddModifyListView->ItemIndex() + 1);
    const bool storedInactive = ds.FieldByName(QStringLiteral("IsActive"))->AsString() == QLatin1String("N");
    CheckBranchCount(AllBranchCount(), storedInactive && !CheckBoxInactive->isChecked());
}

// Reads the flag from the current record, which has to be the selected row. A null flag counts as
// no linked records.
bool TfmAddModifyBranch::EnableDelete()
{
    if (AddModifyListView->ItemIndex() < 0)
        return false;
    TField *linked = AddUpdateQuery().FieldByName(QStringLiteral("LinkedRecordsExist"));
    return linked->IsNull() || linked->AsInteger() == 0;
}

void TfmAddModifyBranch::NewButtonClick()
{
    // The limit is tested before anything is cleared, so a refusal leaves the shown branch in the
    // fields.
    if (!ControlErrors::Run(this, [this] { CheckBranchCount(AllBranchCount(), false); }))
        return;
    for (QLineEdit *e : {EditName, EditAddress, EditCityStZip, EditPseudoCity, EditBranchID, EditMisc1})
        e->clear();
    // The empty label is what makes the next edit enable Add.
    LabelBranchNoValue->clear();
    for (TQLXComboNum *c : {static_cast<TQLXComboNum *>(ComboARCNo), static_cast<TQLXComboNum *>(ComboGLBranch),
                            static_cast<TQLXComboNum *>(ComboBank), static_cast<TQLXComboNum *>(ComboCCMerchBank),
                            static_cast<TQLXComboNum *>(ComboEFTBank)})
        c->SetNumber(-1);
    EditSalesInvoiceNo->setText(QStringLiteral("1"));
    EditRefundInvoiceNo->setText(QStringLiteral("1"));
    EditGSTRate->SetIsBlank(true);
    EditQSTRate->SetIsBlank(true);
    CheckBoxInactive->setChecked(false);
    // Dropping the selection keeps the new entry apart from the row shown before. The buttons stay
    // off until the user changes a field, when FieldChange turns Add on.
    AddModifyListView->clearSelection();
    AddButton->setEnabled(false);
    UpdateButton->setEnabled(false);
    DeleteButton->setEnabled(false);
}

void TfmAddModifyBranch::FieldChange()
{
    // Add and Update exclude each other: Add needs an empty number label, Update a filled one and
    // exactly one selected row.
    const bool shown = !LabelBranchNoValue->text().isEmpty();
    AddButton->setEnabled(!shown);
    UpdateButton->setEnabled(shown && AddModifyListView->SelCount() == 1);
}

// Applies or lifts the active-only filter while keeping the user on the same branch. Record
// numbers shift when rows come and go, so the branch is found again by its number: with two
// inactive branches hidden above it, record 5 becomes record 3.
void TfmAddModifyBranch::CheckBoxActiveOnlyClick()
{
    TClientDataSet &ds = AddUpdateQuery();
    const QString selected = AddModifyListView->SelCount() == 1 ? LabelBranchNoValue->text() : QString();
    ds.SetFilter(QStringLiteral("IsActive='Y'"));
    ds.SetFiltered(CheckBoxActiveOnly->isChecked());
    // The count is taken after filtering, so the list has as many rows as the dataset now shows.
    AddModifyListView->SetItemCount(ds.RecordCount());
    // Row 0 is the fallback when nothing was selected or the filter has just hidden the selected
    // branch.
    int row = 0;
    for (int r = 1; r <= ds.RecordCount() && !selected.isEmpty(); ++r) {
        ds.SetRecNo(r);
        if (ds.FieldByName(QStringLiteral("BranchNo"))->AsString() == selected) {
            row = r - 1;
            break;
        }
    }
    if (ds.RecordCount() > 0) {
        AddModifyListView->SelectRow(row);
        // The dataset must stand on the chosen record before the fields are loaded, because the
        // search above may have left it elsewhere.
        AddModifyListView->SetCurrentRecNo(row + 1);
        UpdateFieldsFromGrid();
    } else {
        AddModifyListView->clearSelection();
    }
    AddModifyListView->viewport()->update();
}

void TfmAddModifyBranch::ARCNumbersButtonClick()
{
    // The nested dialog works over the connection this one was given. After Cancel neither the
    // list nor the combo is touched.
    TFmAddModifyARCBranchDlg dlg(this, m_connection);
    if (dlg.exec() != QDialog::Accepted)
        return;
    Rebuild(&LoginSettings::BuildARCNumberList);
    ComboARCNo->Clear();
}

void TfmAddModifyBranch::GLBranchesButtonClick()
{
    TfmAddModifyGLBranchDlg dlg(this, m_connection);
    if (dlg.exec() != QDialog::Accepted)
        return;
    Rebuild(&LoginSettings::BuildBranchList);
    ComboGLBranch->Clear();
}

// Args: "CountryVersionNo" (the session's by default) and "TaxNoCaption". The
// menu rebuilds the program-wide branch lists after Ok.
VESKO_REGISTER_SHELL_ACTION(TfmAddModifyBranch, QStringLiteral("TfmAddModifyBranch"),
                            [](QWidget *Owner, const QVariantMap &Args) {
                                TfmAddModifyBranch dlg(
                                    Owner, nullptr,
                                    Args.value(QStringLiteral("CountryVersionNo"), TSessionValues::Current().CountryVersionNo).toInt(),
                                    Args.value(QStringLiteral("TaxNoCaption"), QStringLiteral("Tax No")).toString());
                                dlg.exec();
                            })
