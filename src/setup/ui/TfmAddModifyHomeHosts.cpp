/*
 * Edits a list of typed codes held in a client dataset: the base dialog drives adding, changing
 * and deleting, and the overrides here move values between the edits and the current row. The
 * constructor builds the edits, the list columns and the data module that supplies the dataset.
 * Refusals are worded by static functions that return an empty text when all is well; the
 * overrides turn a non-empty text into an exception. The sign of a row's key matters throughout,
 * since only a key above zero counts as stored and can lead to a question to the server.
 */
#include "setup/ui/TfmAddModifyHomeHosts.h"

#include "controls/TCDSListView.h"
#include "controls/TQLXComboBranch.h"
#include "controls/TShellActions.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "setup/client/TDMLocalHomeHost.h"
#include "setup/ui/TUpperCaseValidator.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

// The order is fixed: a type number is the combo position plus one, so "Host" is 1 and "IC" is 2.
// Reordering the names would change what is written to the rows.
QStringList TfmAddModifyHomeHosts::TypeNames()
{
    return {QStringLiteral("Host"), QStringLiteral("IC")};
}

// Any number other than 2, including the 0 of an unset field, reads as "Host";
// UpdateFieldsFromGrid makes the same choice for the combo.
QString TfmAddModifyHomeHosts::TypeText(int TypeNo)
{
    return TypeNo == 2 ? QStringLiteral("IC") : QStringLiteral("Host");
}

// A code of blanks alone counts as missing, because UpdateGridFromFields trims it before storing.
QString TfmAddModifyHomeHosts::CodeMessage(const QString &Code)
{
    return Code.trimmed().isEmpty() ? QStringLiteral("Code Must Be Specified") : QString();
}

// Refuses only when all three hold: the row is stored, the type differs and the code is in use. A
// stored row going from 1 to 2 passes as long as nothing uses it.
QString TfmAddModifyHomeHosts::TypeChangeMessage(bool Stored, int OldTypeNo, int NewTypeNo, bool CodeInUse)
{
    if (Stored && OldTypeNo != NewTypeNo && CodeInUse)
        return QStringLiteral("Unable to change Code Type for an existing Code entry.");
    return {};
}

QString TfmAddModifyHomeHosts::DeleteMessage(bool Stored, bool CodeInUse)
{
    return Stored && CodeInUse ? QStringLiteral("Cannot Delete IC/HOST Entry -- Invoices Exist") : QString();
}

TfmAddModifyHomeHosts::TfmAddModifyHomeHosts(QWidget *Owner, TDMAppServerClient *Connection)
    : TFmBaseAddModifyCDSDlg(Owner, true)
{
    setObjectName(QStringLiteral("fmAddModifyHomeHosts"));
    setWindowTitle(QStringLiteral("Add/Modify IC/Host Codes"));
    auto *grid = new QGridLayout(Panel1);
    int row = 0;
    // Puts a caption and its edit on one grid line. The row counter is captured by reference and
    // raised only after the edit is placed, so the next call starts one line lower.
    auto add = [&](const char *Caption, QWidget *Edit, const char *Name) {
        Edit->setObjectName(QString::fromLatin1(Name));
        grid->addWidget(new QLabel(QString::fromLatin1(Caption), Panel1), row, 0);
        grid->addWidget(Edit, row++, 1);
    };
    ComboBoxType = new QComboBox(Panel1);
    ComboBoxType->addItems(TypeNames());
    ComboBoxType->setCurrentIndex(0);
    add("Type", ComboBoxType, "ComboBoxType");
    EditCode = new QLineEdit(Panel1);
    EditCode->setMaxLength(10);
    EditCode->setValidator(new TUpperCaseValidator(EditCode));
    add("Code", EditCode, "EditCode");
    EditDescription = new QLineEdit(Panel1);
    EditDescription->setMaxLength(128);
    add("Description", EditDescription, "EditDescription");
    ComboBranch = new TQLXComboBranch(Panel1);
    ComboBranch->SetAllowBlank(true);
    add("Export Branch", ComboBranch, "ComboBranch");

    TCDSListColumns &columns = AddModifyListView->QueryColFields();
    columns.Add(QStringLiteral("Type"), QStringLiteral("TypeNo"));
    columns.Add(QStringLiteral("Code"), QStringLiteral("Code"));
    columns.Add(QStringLiteral("Description"), QStringLiteral("Description"));
    columns.Add(QStringLiteral("Export Branch"), QStringLiteral("DefaultBranch"));
    // The handler already on the list is captured before the new one replaces it, so columns other
    // than the type keep their former text.
    AddModifyListView->OnGetFieldText = [cells = AddModifyListView->OnGetFieldText](TCDSListView &Sender,
                                                                                   int FieldTag, QString &FieldVal) {
        const QString name = Sender.QueryColFields().Items(FieldTag).FieldName();
        if (name == QLatin1String("TypeNo"))
            FieldVal = TypeText(Sender.Dataset()->FieldByName(name)->AsInteger());
        else if (cells)
            cells(Sender, FieldTag, FieldVal);
    };

    // The dialog owns the data module through the unique pointer and hands the base class a plain
    // pointer to it.
    dmHomeHost = TDMBaseLocalDatasnap::Create<TDMLocalHomeHost>(Connection);
    SetDMLocalDSProvider(dmHomeHost.get());
    AddUpdateQuery().SetIndexFieldNames(QStringLiteral("Code"));

    // These signals fire only on user action, so filling the edits from a row in
    // UpdateFieldsFromGrid does not change the buttons.
    connect(ComboBoxType, &QComboBox::activated, this, &TfmAddModifyHomeHosts::TypeChange);
    connect(EditCode, &QLineEdit::textEdited, this, &TfmAddModifyHomeHosts::CodeChange);
    connect(EditDescription, &QLineEdit::textEdited, this, &TfmAddModifyHomeHosts::OtherChange);
    connect(ComboBranch, &QComboBox::activated, this, &TfmAddModifyHomeHosts::OtherChange);
}

// Defined here, where the data module's full type is known; the header only forward-declares it,
// and the unique pointer needs the full type to delete it.
TfmAddModifyHomeHosts::~TfmAddModifyHomeHosts() = default;

// CheckDelete answers whether the row may go, so its "no" means the code is in use. The key test
// comes first and spares unsaved rows the call.
bool TfmAddModifyHomeHosts::CodeInUse(qint64 HomeHostNo)
{
    return HomeHostNo > 0 && !dmHomeHost->CheckDelete(HomeHostNo);
}

void TfmAddModifyHomeHosts::UpdateFieldsFromGrid()
{
    TClientDataSet &ds = AddUpdateQuery();
    ComboBoxType->setCurrentIndex(ds.FieldByName(QStringLiteral("TypeNo"))->AsInteger() == 2 ? 1 : 0);
    EditCode->setText(ds.FieldByName(QStringLiteral("Code"))->AsString());
    EditDescription->setText(ds.FieldByName(QStringLiteral("Description"))->AsString());
    TField *branch = ds.FieldByName(QStringLiteral("DefaultBranch"));
    // A null branch becomes -1, and UpdateGridFromFields turns a negative number back into null,
    // so "no branch" survives the round trip.
    ComboBranch->SetBranchNo(branch->IsNull() ? -1 : branch->AsInteger());
}

// Writes the edits into the current row, which must already be in insert or edit state. The type
// check precedes every write on the edit path, so a refusal leaves the row's fields as they were.
void TfmAddModifyHomeHosts::UpdateGridFromFields()
{
    TClientDataSet &ds = AddUpdateQuery();
    const int typeNo = ComboBoxType->currentIndex() + 1;
    if (ds.State() == dsInsert) {
        ds.FieldByName(QStringLiteral("HomeHostNo"))->SetAsLargeInt(RecNoIndex());
        ds.FieldByName(QStringLiteral("TypeNo"))->SetAsInteger(typeNo);
    } else {
        const qint64 no = ds.FieldByName(QStringLiteral("HomeHostNo"))->AsLargeInt();
        const int oldType = ds.FieldByName(QStringLiteral("TypeNo"))->AsInteger();
        // Only a type change of a stored code needs the server's answer.
        const bool asked = no > 0 && oldType != typeNo;
        // With key 42, old type 1 and combo position 1, the new type is 2 and the server is asked.
        // With position 0 the type is unchanged, and the && skips the call.
        const QString refused = TypeChangeMessage(no > 0, oldType, typeNo, asked && CodeInUse(no));
        if (!refused.isEmpty())
            throw Exception(refused);
        ds.FieldByName(QStringLiteral("TypeNo"))->SetAsInteger(typeNo);
    }
    ds.FieldByName(QStringLiteral("Code"))->SetAsString(EditCode->text().trimmed().toUpper());
    ds.FieldByName(QStringLiteral("Description"))->SetAsString(EditDescription->text());
    const qint64 branch = ComboBranch->BranchNo();
    if (branch < 0)
        ds.FieldByName(QStringLiteral("DefaultBranch"))->Clear();
    else
        ds.FieldByName(QStringLiteral("DefaultBranch"))->SetAsInteger(int(branch));
}

void TfmAddModifyHomeHosts::CheckAddUpdate(bool IsAdd)
{
    Q_UNUSED(IsAdd);
    const QString refused = CodeMessage(EditCode->text());
    if (!refused.isEmpty()) {
        // The focus moves before the exception, so the user lands on the edit that needs filling.
        EditCode->setFocus();
        throw Exception(refused);
    }
}

void TfmAddModifyHomeHosts::DeleteRecord()
{
    TClientDataSet &ds = AddUpdateQuery();
    // ItemIndex counts from 0 and record numbers from 1. The dataset is moved to the selected row
    // first, so that the key read below belongs to the row being deleted.
    AddModifyListView->SetCurrentRecNo(AddModifyListView->ItemIndex() + 1);
    const qint64 no = ds.FieldByName(QStringLiteral("HomeHostNo"))->AsLargeInt();
    // The check runs before the base class deletes, so a refusal leaves the row in place.
    const QString refused = DeleteMessage(no > 0, CodeInUse(no));
    if (!refused.isEmpty())
        throw Exception(refused);
    TFmBaseAddModifyCDSDlg::DeleteRecord();
}

// Picking a type allows an add once a code is present, and turns the other two buttons off; a
// later edit of the code or description turns the second one on again.
void TfmAddModifyHomeHosts::TypeChange()
{
    EnableButtons(!EditCode->text().trimmed().isEmpty(), false, false);
}

// A blank code switches off the first two buttons together; the delete button keeps its state.
void TfmAddModifyHomeHosts::CodeChange()
{
    const bool typed = !EditCode->text().trimmed().isEmpty();
    EnableButtons(typed, typed, DeleteButton->isEnabled());
}

// A description or branch change offers the second action but leaves adding as it was, since
// neither field says whether a code is present.
void TfmAddModifyHomeHosts::OtherChange()
{
    EnableButtons(AddButton->isEnabled(), true, DeleteButton->isEnabled());
}

// Registers the dialog under its class name. The action's arguments are ignored, and the dialog
// lives on the stack for the length of the modal call.
VESKO_REGISTER_SHELL_ACTION(TfmAddModifyHomeHosts, QStringLiteral("TfmAddModifyHomeHosts"),
                            [](QWidget *Owner, const QVariantMap &) {
                                TfmAddModifyHomeHosts dlg(Owner);
                                dlg.exec();
                            })
