/*
 * Lets the user keep the agency's bank accounts, on top of a base dialog with a list and Add,
 * Update and Delete buttons. The constructor loads the accounts with their book balances, and a
 * check box filters the list to active ones. UpdateFieldsFromGrid shows the current row, and
 * UpdateGridFromFields writes the fields back, giving a new row the lowest free bank number. The
 * number label tells whether an account is shown: StartNewAccount clears it, and FieldChange reads
 * it to choose between Update and Add. Amounts are in cents and conversion rates in
 * ten-thousandths.
 */
#include "setup/ui/TFmAddModifyBankDlg.h"

#include "controls/FormatCents.h"
#include "controls/TCDSListView.h"
#include "controls/TDecimalEdit.h"
#include "controls/TQLXComboGLBranch.h"
#include "controls/TShellActions.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "setup/client/TDMLocalBank.h"
#include "setup/ui/TUpperCaseValidator.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

namespace
{
// Conversion rates are held as whole ten-thousandths, so 1.25 is 12500. This value also stands in
// for a missing rate.
constexpr qint64 kRateOne = 10000; // 1.0000

// A null amount counts as zero.
qint64 Cents(TField *F)
{
    return F->IsNull() ? 0 : F->AsLargeInt();
}
} // namespace

TFmAddModifyBankDlg::TFmAddModifyBankDlg(QWidget *Owner, TDMAppServerClient *Connection)
    : TFmBaseAddModifyCDSDlg(Owner, true)
{
    setObjectName(QStringLiteral("FmAddModifyBankDlg"));
    setWindowTitle(QStringLiteral("Add/Modify Bank Accounts"));
    auto *grid = new QGridLayout(Panel1);
    int at = 0;
    // Places captions and controls two pairs to a row: the fourth call has at = 3, which gives row
    // 1, with the caption in column 2 and the control in column 3. Returns the caption label so
    // that it can be enabled along with its control.
    auto add = [&](const char *Caption, QWidget *Control, const char *Name) {
        Control->setObjectName(QString::fromLatin1(Name));
        auto *l = new QLabel(QString::fromLatin1(Caption), Panel1);
        grid->addWidget(l, at / 2, (at % 2) * 2);
        grid->addWidget(Control, at / 2, (at % 2) * 2 + 1);
        ++at;
        return l;
    };
    LabelBankNoValue = new QLabel(Panel1);
    add("Bank No", LabelBankNoValue, "LabelBankNoValue");
    EditName = new QLineEdit(Panel1);
    EditName->setMaxLength(128);
    add("Name", EditName, "EditName");
    EditAccountNo = new QLineEdit(Panel1);
    EditAccountNo->setMaxLength(25);
    add("Account No", EditAccountNo, "EditAccountNo");
    EditRoutingNo = new QLineEdit(Panel1);
    EditRoutingNo->setMaxLength(9);
    add("Routing No", EditRoutingNo, "EditRoutingNo");
    EditDescription = new QLineEdit(Panel1);
    EditDescription->setMaxLength(128);
    add("Description", EditDescription, "EditDescription");
    EditCurrCode = new QLineEdit(Panel1);
    EditCurrCode->setMaxLength(3);
    EditCurrCode->setValidator(new TUpperCaseValidator(EditCurrCode));
    // Kept in a member, since the caption is greyed together with the edit when the currency is
    // fixed.
    LabelCurrCode = add("Currency Code", EditCurrCode, "EditCurrCode");
    EditConvRate = new TDecimalEdit(Panel1);
    // Four decimals match the ten-thousandths of kRateOne, so Value() is the stored number itself.
    EditConvRate->SetDecimals(4);
    add("Conversion Rate", EditConvRate, "EditConvRate");
    ComboGLBranch = new TQLXComboGLBranch(Panel1);
    ComboGLBranch->SetAllowBlank(true);
    add("G/L Branch", ComboGLBranch, "ComboGLBranch");
    EditACHCompanyName = new QLineEdit(Panel1);
    EditACHCompanyName->setMaxLength(16);
    EditACHCompanyName->setValidator(new TUpperCaseValidator(EditACHCompanyName));
    add("ACH Company Name", EditACHCompanyName, "EditACHCompanyName");
    EditACHCompanyID = new QLineEdit(Panel1);
    EditACHCompanyID->setMaxLength(10);
    EditACHCompanyID->setValidator(new TUpperCaseValidator(EditACHCompanyID));
    add("ACH Company ID", EditACHCompanyID, "EditACHCompanyID");
    EditACHEntryDesc = new QLineEdit(Panel1);
    EditACHEntryDesc->setMaxLength(10);
    EditACHEntryDesc->setValidator(new TUpperCaseValidator(EditACHEntryDesc));
    add("ACH Entry Description", EditACHEntryDesc, "EditACHEntryDesc");
    LabelBankBalanceValue = new QLabel(Panel1);
    add("Bank Balance", LabelBankBalanceValue, "LabelBankBalanceValue");
    LabelBookBalanceValue = new QLabel(Panel1);
    add("Book Balance", LabelBookBalanceValue, "LabelBookBalanceValue");
    CheckBoxInactive = new QCheckBox(QStringLiteral("Inactive"), Panel1);
    CheckBoxInactive->setObjectName(QStringLiteral("CheckBoxInactive"));
    // After thirteen fields the counter is 13, so the last field sits in row 6 and these controls
    // start in row 7.
    grid->addWidget(CheckBoxInactive, at / 2 + 1, 0);
    CheckBoxACHDescriptorLine = new QCheckBox(QStringLiteral("ACH File Starts With A Descriptor Line"), Panel1);
    CheckBoxACHDescriptorLine->setObjectName(QStringLiteral("CheckBoxACHDescriptorLine"));
    grid->addWidget(CheckBoxACHDescriptorLine, at / 2 + 2, 0, 1, 2);
    CheckBoxActiveOnly = new QCheckBox(QStringLiteral("Only Display Active Bank Accounts"), Panel1);
    CheckBoxActiveOnly->setObjectName(QStringLiteral("CheckBoxActiveOnly"));
    CheckBoxActiveOnly->setChecked(true);
    grid->addWidget(CheckBoxActiveOnly, at / 2 + 1, 1);
    ButtonBookBalances = new QPushButton(QStringLiteral("Display Book Balances"), Panel1);
    ButtonBookBalances->setObjectName(QStringLiteral("ButtonBookBalances"));
    grid->addWidget(ButtonBookBalances, at / 2 + 1, 2);
    NewButton = new QPushButton(QStringLiteral("New"), Panel1);
    NewButton->setObjectName(QStringLiteral("NewButton"));
    grid->addWidget(NewButton, at / 2 + 1, 3);
    PrintButton->show();

    TCDSListColumns &columns = AddModifyListView->QueryColFields();
    columns.Add(QStringLiteral("Bank No"), QStringLiteral("BankNo"));
    // Numbers and names are longer than their headings: room for what a bank's usually are.
    const int letter = AddModifyListView->fontMetrics().averageCharWidth();
    columns.Add(QStringLiteral("Account No"), QStringLiteral("AccountNo")).Width = letter * 17;
    columns.Add(QStringLiteral("Routing No"), QStringLiteral("RoutingNo")).Width = letter * 11;
    columns.Add(QStringLiteral("Name"), QStringLiteral("Name")).Width = letter * 28;
    columns.Add(QStringLiteral("Description"), QStringLiteral("Remarks")).Width = letter * 28;
    columns.Add(QStringLiteral("Bank Balance"), QStringLiteral("Balance"));
    columns.Add(QStringLiteral("Book Balance"), QStringLiteral("BookBalance"));
    columns.Add(QStringLiteral("Last Check No"), QStringLiteral("CheckNo"));
    columns.Add(QStringLiteral("Currency"), QStringLiteral("CurrCode"));
    columns.Add(QStringLiteral("Conv Rate"), QStringLiteral("ConvRate"));
    columns.Add(QStringLiteral("G/L Branch"), QStringLiteral("GLBranch_LinkNo"));
    // Takes the place of the list's handler, which is kept in cells and still answers for the
    // other columns.
    AddModifyListView->OnGetFieldText = [this, cells = AddModifyListView->OnGetFieldText](
                                            TCDSListView &Sender, int FieldTag, QString &FieldVal) {
        const QString name = Sender.QueryColFields().Items(FieldTag).FieldName().toLower();
        TClientDataSet &ds = *Sender.Dataset();
        // BookBalance holds the difference from the bank balance, so its column adds the two:
        // 150000 and -25000 cents show as 125000 cents. The column stays empty until the button
        // asks for it.
        if (name == QLatin1String("balance"))
            FieldVal = FormatCents(Cents(ds.FieldByName(QStringLiteral("Balance"))));
        else if (name == QLatin1String("bookbalance"))
            FieldVal = fShowBookBalances ? FormatCents(Cents(ds.FieldByName(QStringLiteral("Balance"))) +
                                                       Cents(ds.FieldByName(QStringLiteral("BookBalance"))))
                                         : QString();
        else if (name == QLatin1String("convrate"))
            FieldVal = QString::number(ds.FieldByName(QStringLiteral("ConvRate"))->AsFloat() / kRateOne, 'f', 4);
        else if (cells)
            cells(Sender, FieldTag, FieldVal);
    };

    DMBank = TDMBaseLocalDatasnap::Create<TDMLocalBank>(Connection);
    DMBank->PrepareQuery();
    // Set between preparing and running, so that the query sees them. Book balances are fetched
    // here already; the button only makes them visible.
    DMBank->ParamByName(QStringLiteral("IncludeBookBal")).SetAsBoolean(true);
    DMBank->ParamByName(QStringLiteral("forceRefresh")).SetAsBoolean(true);
    DMBank->RunQuery();
    // The base works on this module's rows from here on, so the sort order and first filter come
    // after it.
    SetDMLocalDSProvider(DMBank.get());
    AddUpdateQuery().SetIndexFieldNames(QStringLiteral("BankNo"));
    CheckBoxActiveOnlyClick();

    connect(NewButton, &QPushButton::clicked, this, &TFmAddModifyBankDlg::NewButtonClick);
    connect(CheckBoxActiveOnly, &QCheckBox::clicked, this, &TFmAddModifyBankDlg::CheckBoxActiveOnlyClick);
    connect(ButtonBookBalances, &QPushButton::clicked, this, &TFmAddModifyBankDlg::ButtonBookBalancesClick);
    // textEdited, activated and clicked report user input only, so filling the fields from a row
    // does not run FieldChange.
    for (QLineEdit *e : {EditName, EditAccountNo, EditRoutingNo, EditDescription, EditACHCompanyName, EditACHCompanyID,
                         EditACHEntryDesc, EditCurrCode, static_cast<QLineEdit *>(EditConvRate)})
        connect(e, &QLineEdit::textEdited, this, &TFmAddModifyBankDlg::FieldChange);
    connect(ComboGLBranch, &QComboBox::activated, this, &TFmAddModifyBankDlg::FieldChange);
    for (QCheckBox *c : {CheckBoxInactive, CheckBoxACHDescriptorLine})
        connect(c, &QCheckBox::clicked, this, &TFmAddModifyBankDlg::FieldChange);
}

TFmAddModifyBankDlg::~TFmAddModifyBankDlg()
{
    // The list is destroyed with the base class, after DMBank, so it must not keep pointing at the
    // module's dataset.
    AddModifyListView->SetDataset(nullptr);
}

int TFmAddModifyBankDlg::NextBankNo(const QList<int> &Used)
{
    // Takes the lowest free number, filling gaps: 1, 2 and 4 in use give 3, and an empty list
    // gives 1.
    int no = 1;
    while (Used.contains(no))
        ++no;
    return no;
}

// Both amounts must be zero: a bank balance of 0 with a book difference of 500 cents still locks
// the currency. EnableDelete applies the same test.
bool TFmAddModifyBankDlg::CurrencyEditable(qint64 Balance, qint64 BookBalance)
{
    return Balance == 0 && BookBalance == 0;
}

// The number label doubles as the state: text in it means an existing account is shown, no text a
// new one.
bool TFmAddModifyBankDlg::RowShown() const
{
    return !LabelBankNoValue->text().isEmpty();
}

void TFmAddModifyBankDlg::UpdateFieldsFromGrid()
{
    TClientDataSet &ds = AddUpdateQuery();
    LabelBankNoValue->setText(ds.FieldByName(QStringLiteral("BankNo"))->AsString());
    EditName->setText(ds.FieldByName(QStringLiteral("Name"))->AsString());
    EditAccountNo->setText(ds.FieldByName(QStringLiteral("AccountNo"))->AsString());
    EditRoutingNo->setText(ds.FieldByName(QStringLiteral("RoutingNo"))->AsString());
    EditDescription->setText(ds.FieldByName(QStringLiteral("Remarks"))->AsString());
    EditACHCompanyName->setText(ds.FieldByName(QStringLiteral("ACHCompanyName"))->AsString());
    EditACHCompanyID->setText(ds.FieldByName(QStringLiteral("ACHCompanyID"))->AsString());
    EditACHEntryDesc->setText(ds.FieldByName(QStringLiteral("ACHEntryDesc"))->AsString());
    CheckBoxACHDescriptorLine->setChecked(ds.FieldByName(QStringLiteral("ACHDescriptorLine"))->AsString() ==
                                          QLatin1String("Y"));
    EditCurrCode->setText(ds.FieldByName(QStringLiteral("CurrCode"))->AsString());
    TField *rate = ds.FieldByName(QStringLiteral("ConvRate"));
    // The field is a float holding ten-thousandths, so it is rounded to a whole number: 13500.0
    // becomes 13500, shown as 1.3500. Null and 0 are both shown as 1.0000, so saving such a row
    // stores 10000.
    const qint64 stored = rate->IsNull() ? 0 : qint64(std::llround(rate->AsFloat()));
    EditConvRate->SetValue(stored == 0 ? kRateOne : stored);
    const qint64 balance = Cents(ds.FieldByName(QStringLiteral("Balance")));
    TField *book = ds.FieldByName(QStringLiteral("BookBalance"));
    const bool editable = CurrencyEditable(balance, Cents(book));
    EditCurrCode->setEnabled(editable);
    LabelCurrCode->setEnabled(editable);
    TField *branch = ds.FieldByName(QStringLiteral("GLBranch_LinkNo"));
    // No branch is -1 in the combo and null in the row; UpdateGridFromFields converts it back.
    ComboGLBranch->SetNumber(branch->IsNull() ? -1 : branch->AsLargeInt());
    // The box is the reverse of the field, and only N ticks it.
    CheckBoxInactive->setChecked(ds.FieldByName(QStringLiteral("IsActive"))->AsString() == QLatin1String("N"));
    LabelBankBalanceValue->setText(FormatCents(balance));
    // Unlike the list, which counts a null as 0, the label stays empty when the book balance is
    // null.
    LabelBookBalanceValue->setText(fShowBookBalances && !book->IsNull() ? FormatCents(balance + book->AsLargeInt())
                                                                         : QString());
    // Nothing has been edited yet, so Add and Update start off; FieldChange turns Update on.
    EnableButtons(false, false, editable);
}

void TFmAddModifyBankDlg::UpdateGridFromFields()
{
    TClientDataSet &ds = AddUpdateQuery();
    // A null number marks a row being added, which gets its number and zero amounts here; an
    // existing row keeps all three.
    if (ds.FieldByName(QStringLiteral("BankNo"))->IsNull()) {
        // Against every account, whatever the list shows.
        QList<int> used;
        TClientDataSet &all = *DMBank->MainQueryDataset();
        for (all.First(); !all.Eof(); all.Next())
            used << all.FieldByName(QStringLiteral("BankNo"))->AsInteger();
        ds.FieldByName(QStringLiteral("BankNo"))->SetAsInteger(NextBankNo(used));
        ds.FieldByName(QStringLiteral("Balance"))->SetAsLargeInt(0);
        ds.FieldByName(QStringLiteral("BookBalance"))->SetAsLargeInt(0);
    }
    ds.FieldByName(QStringLiteral("Name"))->SetAsString(EditName->text());
    ds.FieldByName(QStringLiteral("AccountNo"))->SetAsString(EditAccountNo->text());
    ds.FieldByName(QStringLiteral("RoutingNo"))->SetAsString(EditRoutingNo->text());
    ds.FieldByName(QStringLiteral("Remarks"))->SetAsString(EditDescription->text());
    // The ACH texts are trimmed of spaces at both ends; the other texts are stored as typed.
    ds.FieldByName(QStringLiteral("ACHCompanyName"))->SetAsString(EditACHCompanyName->text().trimmed());
    ds.FieldByName(QStringLiteral("ACHCompanyID"))->SetAsString(EditACHCompanyID->text().trimmed());
    ds.FieldByName(QStringLiteral("ACHEntryDesc"))->SetAsString(EditACHEntryDesc->text().trimmed());
    ds.FieldByName(QStringLiteral("ACHDescriptorLine"))
        ->SetAsString(CheckBoxACHDescriptorLine->isChecked() ? QStringLiteral("Y") : QStringLiteral("N"));
    ds.FieldByName(QStringLiteral("CurrCode"))->SetAsString(EditCurrCode->text());
    ds.FieldByName(QStringLiteral("ConvRate"))->SetAsFloat(double(EditConvRate->Value()));
    const qint64 branch = ComboGLBranch->GetNumber();
    if (branch < 0)
        ds.FieldByName(QStringLiteral("GLBranch_LinkNo"))->Clear();
    else
        ds.FieldByName(QStringLiteral("GLBranch_LinkNo"))->SetAsInteger(int(branch));
    ds.FieldByName(QStringLiteral("IsActive"))->SetAsString(CheckBoxInactive->isChecked() ? QStringLiteral("N") : QStringLiteral("Y"));
    if (ds.FieldByName(QStringLiteral("HasPay"))->IsNull())
        ds.FieldByName(QStringLiteral("HasPay"))->SetAsInteger(0);
}

// An account can be deleted when it is selected, both its amounts are zero and HasPay is null or
// 0.
bool TFmAddModifyBankDlg::EnableDelete()
{
    if (AddModifyListView->ItemIndex() < 0)
        return false;
    TClientDataSet &ds = AddUpdateQuery();
    if (!CurrencyEditable(Cents(ds.FieldByName(QStringLiteral("Balance"))), Cents(ds.FieldByName(QStringLiteral("BookBalance")))))
        return false;
    TField *hasPay = ds.FieldByName(QStringLiteral("HasPay"));
    return hasPay->IsNull() || hasPay->AsInteger() == 0;
}

void TFmAddModifyBankDlg::NewButtonClick()
{
    // What was typed for a new account before New stays; a shown account's values go.
    const bool keepTyped = !RowShown();
    AddModifyListView->clearSelection();
    if (!keepTyped) {
        for (QLineEdit *e : {EditName, EditAccountNo, EditRoutingNo, EditDescription, EditACHCompanyName,
                             EditACHCompanyID, EditACHEntryDesc})
            e->clear();
        CheckBoxACHDescriptorLine->setChecked(false);
        EditCurrCode->setText(HomeCurrencyCode);
        EditConvRate->SetValue(kRateOne);
        ComboGLBranch->SetNumber(-1);
        CheckBoxInactive->setChecked(false);
    }
    // Runs after the question of keeping typed values is settled, since it empties the label
    // RowShown reads.
    StartNewAccount();
    // StartNewAccount leaves Add alone, so New turns it on here, even with an empty name.
    AddButton->setEnabled(true);
}

void TFmAddModifyBankDlg::StartNewAccount()
{
    LabelBankNoValue->clear();
    // Typed values stay; only an empty currency and a zero rate are filled in.
    if (EditCurrCode->text().isEmpty())
        EditCurrCode->setText(HomeCurrencyCode);
    if (EditConvRate->Value() == 0)
        EditConvRate->SetValue(kRateOne);
    // A shown account with money may have locked the currency; a new one has no amounts, so it
    // opens again.
    EditCurrCode->setEnabled(true);
    LabelCurrCode->setEnabled(true);
    LabelBankBalanceValue->clear();
    LabelBookBalanceValue->clear();
    UpdateButton->setEnabled(false);
    DeleteButton->setEnabled(false);
}

void TFmAddModifyBankDlg::FieldChange()
{
    // An update needs both a number on the label and a selected row.
    const bool shown = RowShown() && AddModifyListView->SelCount() > 0;
    UpdateButton->setEnabled(shown);
    DeleteButton->setEnabled(shown && EditCurrCode->isEnabled() && EnableDelete());
    // Typing with no account shown describes a new one.
    if (!shown && !EditName->text().trimmed().isEmpty())
        AddButton->setEnabled(true);
}

void TFmAddModifyBankDlg::CheckBoxActiveOnlyClick()
{
    TClientDataSet &ds = AddUpdateQuery();
    ds.SetFilter(QStringLiteral("IsActive='Y'"));
    ds.SetFiltered(CheckBoxActiveOnly->isChecked());
    // Counted after the filter is switched, so that the list has as many items as there are rows
    // to show.
    AddModifyListView->SetItemCount(ds.RecordCount());
    if (ds.RecordCount() > 0) {
        // List rows count from 0 and records from 1, so row 0 is record 1.
        AddModifyListView->SelectRow(0);
        AddModifyListView->SetCurrentRecNo(1);
        UpdateFieldsFromGrid();
    } else {
        // Nothing to show (a new agency): the fields describe a new account.
        AddModifyListView->clearSelection();
        StartNewAccount();
    }
    AddModifyListView->viewport()->update();
}

void TFmAddModifyBankDlg::ButtonBookBalancesClick()
{
    // One click shows them for as long as the dialog is open; nothing is queried again.
    fShowBookBalances = true;
    if (AddModifyListView->SelCount() == 1) {
        // The selected row is made current first, so the label is filled from the right record:
        // item 4 is record 5.
        AddModifyListView->SetCurrentRecNo(AddModifyListView->ItemIndex() + 1);
        UpdateFieldsFromGrid();
    }
    // The repaint asks for the list cells again, now with the flag set.
    AddModifyListView->viewport()->update();
}

// Args: "HomeCurrencyCode", the currency of a new account.
VESKO_REGISTER_SHELL_ACTION(TFmAddModifyBankDlg, QStringLiteral("TFmAddModifyBankDlg"),
                            [](QWidget *Owner, const QVariantMap &Args) {
                                TFmAddModifyBankDlg dlg(Owner);
                                if (Args.contains(QStringLiteral("HomeCurrencyCode")))
                                    dlg.HomeCurrencyCode = Args.value(QStringLiteral("HomeCurrencyCode")).toString();
                                dlg.exec();
                            })
