/*
 * Edits the card rates of one processor in a nested dataset that belongs to the processor's row.
 * The caller sets the bank, processor type and branch numbers and then calls SetCards, which binds
 * the rows and the list. Selecting a row fills the fields through UpdateFieldsFromGrid; adding or
 * updating goes through CheckAddUpdate and UpdateGridFromFields. Rate and fee are kept as whole
 * hundredths throughout and get their decimal point only for display.
 */
#include "setup/ui/TfmCCProcessorCardsDlg.h"

#include "controls/FormatCents.h"
#include "controls/TCDSListView.h"
#include "controls/TDecimalEdit.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

#include <QtCore/QItemSelectionModel>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <cmath>

namespace
{
constexpr int kOtherTypeNo = 9;

// The fields hold hundredths in a floating-point column, so the value is rounded, not scaled:
// 249.9999 becomes 250, where truncation would give 249. Null counts as 0.
qint64 Hundredths(TField *F)
{
    return F->IsNull() ? 0 : qint64(std::llround(F->AsFloat()));
}
} // namespace

QStringList TfmCCProcessorCardsDlg::CardTypeNames()
{
    // The order matters: except for the last entry, a name's position is the number stored in the
    // row. Reordering names, or inserting one before the end, would change the meaning of saved
    // rows.
    return {QStringLiteral("American Express"), QStringLiteral("Diners Club"), QStringLiteral("Discover"),
            QStringLiteral("Mastercard"),       QStringLiteral("Visa"),        QStringLiteral("UATP"),
            QStringLiteral("Other")};
}

int TfmCCProcessorCardsDlg::CardTypeNo(int Position)
{
    // Position 4, "Visa", is stored as 4, while position 6, "Other", becomes 9. CardPosition turns
    // 9 back into 6.
    return Position == CardTypeNames().size() - 1 ? kOtherTypeNo : Position;
}

int TfmCCProcessorCardsDlg::CardPosition(int TypeNo)
{
    return TypeNo == kOtherTypeNo ? int(CardTypeNames().size() - 1) : TypeNo;
}

TfmCCProcessorCardsDlg::TfmCCProcessorCardsDlg(QWidget *Owner) : TFmBaseAddModifyCDSDlg(Owner, true)
{
    setObjectName(QStringLiteral("fmCCProcessorCardsDlg"));
    setWindowTitle(QStringLiteral("Set Up Card Types Per Processor/Bank"));
    auto *grid = new QGridLayout(Panel1);
    ComboBoxCardType = new QComboBox(Panel1);
    ComboBoxCardType->setObjectName(QStringLiteral("ComboBoxCardType"));
    ComboBoxCardType->addItems(CardTypeNames());
    EditRate = new TDecimalEdit(Panel1);
    EditRate->setObjectName(QStringLiteral("EditRate"));
    EditTranFee = new TDecimalEdit(Panel1);
    EditTranFee->setObjectName(QStringLiteral("EditTranFee"));
    for (TDecimalEdit *e : {EditRate, EditTranFee})
        e->SetDecimals(2);
    grid->addWidget(new QLabel(QStringLiteral("CC Type"), Panel1), 0, 0);
    grid->addWidget(ComboBoxCardType, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Processing Fee Rate"), Panel1), 1, 0);
    grid->addWidget(EditRate, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Transaction Fee"), Panel1), 2, 0);
    grid->addWidget(EditTranFee, 2, 1);

    TCDSListColumns &columns = AddModifyListView->QueryColFields();
    columns.Add(QStringLiteral("CC Type"), QStringLiteral("Name"));
    columns.Add(QStringLiteral("Processing Fee Rate"), QStringLiteral("Rate"));
    columns.Add(QStringLiteral("Transaction Fee"), QStringLiteral("TranFee"));
    // The list's previous formatter is captured before it is replaced and still serves the other
    // columns, if there was one. The two amount columns are formatted here from hundredths.
    AddModifyListView->OnGetFieldText = [cells = AddModifyListView->OnGetFieldText](TCDSListView &Sender,
                                                                                   int FieldTag, QString &FieldVal) {
        const QString name = Sender.QueryColFields().Items(FieldTag).FieldName();
        if (name == QLatin1String("Rate") || name == QLatin1String("TranFee"))
            FieldVal = FormatCents(Hundredths(Sender.Dataset()->FieldByName(name)));
        else if (cells)
            cells(Sender, FieldTag, FieldVal);
    };
    // Qt emits activated and textEdited for user input, not for setCurrentIndex or setText, so
    // loading a row is not taken for an edit.
    connect(ComboBoxCardType, &QComboBox::activated, this, &TfmCCProcessorCardsDlg::CardTypeChange);
    for (TDecimalEdit *e : {EditRate, EditTranFee})
        connect(e, &QLineEdit::textEdited, this, &TfmCCProcessorCardsDlg::AmountChange);
}

TfmCCProcessorCardsDlg::~TfmCCProcessorCardsDlg()
{
    // Runs before the base class is torn down, so the list lets go of the dataset while it still
    // exists.
    AddModifyListView->SetDataset(nullptr);
}

void TfmCCProcessorCardsDlg::SetCards(TDataSetField *CardField)
{
    TClientDataSet &ds = AddUpdateQuery();
    ds.SetDataSetField(CardField);
    AddModifyListView->SetDataset(&ds);
    // The unique connection keeps a repeated SetCards from connecting the same selection model
    // twice.
    connect(AddModifyListView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TFmBaseAddModifyCDSDlg::ListSelectionChanged, Qt::UniqueConnection);
    EnableButtons(true, false, false);
}

void TfmCCProcessorCardsDlg::UpdateFieldsFromGrid()
{
    TClientDataSet &ds = AddUpdateQuery();
    ComboBoxCardType->setCurrentIndex(CardPosition(ds.FieldByName(QStringLiteral("CCType_LinkNo"))->AsInteger()));
    EditRate->SetValue(Hundredths(ds.FieldByName(QStringLiteral("Rate"))));
    EditTranFee->SetValue(Hundredths(ds.FieldByName(QStringLiteral("TranFee"))));
}

void TfmCCProcessorCardsDlg::UpdateGridFromFields()
{
    TClientDataSet &ds = AddUpdateQuery();
    ds.FieldByName(QStringLiteral("CCType_LinkNo"))->SetAsInteger(CardTypeNo(ComboBoxCardType->currentIndex()));
    ds.FieldByName(QStringLiteral("Rate"))->SetAsFloat(double(EditRate->Value()));
    ds.FieldByName(QStringLiteral("TranFee"))->SetAsFloat(double(EditTranFee->Value()));
    // The list's "CC Type" column reads this text, so it is stored along with the type number.
    ds.FieldByName(QStringLiteral("Name"))->SetAsString(ComboBoxCardType->currentText());
    const struct
    {
        const char *Name;
        qint32 Value;
    } keys[] = {{"Bank_LinkNo", BankNo}, {"Branch_LinkNo", BranchNo}, {"CCProcessorType_LinkNo", CCProcessorTypeNo}};
    // Filled only where null: a new row takes the processor's numbers, an existing row keeps its
    // own.
    for (const auto &k : keys)
        if (TField *f = ds.FieldByName(QString::fromLatin1(k.Name)); f->IsNull())
            f->SetAsInteger(k.Value);
}

void TfmCCProcessorCardsDlg::CheckAddUpdate(bool IsAdd)
{
    const int type = CardTypeNo(ComboBoxCardType->currentIndex());
    TClientDataSet &ds = AddUpdateQuery();
    // Record numbers start at 1 and list indexes at 0, so index 2 means record 3. On Add the value
    // 0 matches no record, and each row is compared; on an update the row being changed is
    // skipped, or it would count as its own duplicate.
    const int selected = IsAdd ? 0 : AddModifyListView->ItemIndex() + 1;
    AddModifyListView->DisableControls();
    bool duplicate = false;
    for (int r = 1; r <= ds.RecordCount() && !duplicate; ++r) {
        if (r == selected)
            continue;
        ds.SetRecNo(r);
        duplicate = ds.FieldByName(QStringLiteral("CCType_LinkNo"))->AsInteger() == type;
    }
    // The search moved the cursor; it must return to the row being updated before anything is
    // written there.
    if (selected > 0)
        ds.SetRecNo(selected);
    AddModifyListView->EnableControls();
    if (duplicate)
        throw Exception(QStringLiteral("Duplicate Entry -- Only One Instance Of A Given Card Type Is Allowed"));
}

bool TfmCCProcessorCardsDlg::ApplyChanges(QObject *Sender)
{
    // The processor dialog's Ok saves the rows.
    Q_UNUSED(Sender);
    // Ends a row edit that is still open; nothing is sent to the server here.
    AddUpdateQuery().CheckBrowseMode();
    return true;
}

void TfmCCProcessorCardsDlg::CardTypeChange()
{
    EnableButtons(true, true, false);
}

void TfmCCProcessorCardsDlg::AmountChange()
{
    // New amounts alone do not make a row addable, so Add keeps its state, whereas choosing
    // another card type enables it.
    EnableButtons(AddButton->isEnabled(), true, false);
}
