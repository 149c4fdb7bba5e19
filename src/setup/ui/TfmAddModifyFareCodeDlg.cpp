/*
 * Maintains the list of fare codes and doubles as a picker for other forms. The constructor ties
 * the fare code module's dataset to the inherited list, and the overrides move code and
 * description between the current row and the two edits. CheckAddUpdate throws on a blank or
 * repeated code, which also turns Add off until the code is edited. When saving succeeds,
 * ApplyChanges keeps the code that SelectFareCode returns and the first shell action writes into
 * the caller's edit.
 */
#include "setup/ui/TfmAddModifyFareCodeDlg.h"

#include "controls/TCDSListView.h"
#include "controls/TShellActions.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "setup/ui/TUpperCaseValidator.h"
#include "setup/client/TDMLocalFareCode.h"

#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

TfmAddModifyFareCodeDlg::TfmAddModifyFareCodeDlg(QWidget *Owner, TDMAppServerClient *Connection)
    : TFmBaseAddModifyCDSDlg(Owner, true)
{
    setObjectName(QStringLiteral("fmAddModifyFareCodeDlg"));
    setWindowTitle(QStringLiteral("Add/Modify Fare Codes"));
    auto *grid = new QGridLayout(Panel1);
    EditFareCode = new QLineEdit(Panel1);
    EditFareCode->setObjectName(QStringLiteral("EditFareCode"));
    EditFareCode->setMaxLength(2);
    EditFareCode->setValidator(new TUpperCaseValidator(EditFareCode));
    EditFareDesc = new QLineEdit(Panel1);
    EditFareDesc->setObjectName(QStringLiteral("EditFareDesc"));
    EditFareDesc->setMaxLength(80);
    grid->addWidget(new QLabel(QStringLiteral("Fare Code"), Panel1), 0, 0);
    grid->addWidget(EditFareCode, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Fare Desc"), Panel1), 1, 0);
    grid->addWidget(EditFareDesc, 1, 1);

    TCDSListColumns &columns = AddModifyListView->QueryColFields();
    columns.Add(QStringLiteral("Fare Code"), QStringLiteral("FareCode"));
    columns.Add(QStringLiteral("Description"), QStringLiteral("FareDesc"));

    DMLocalFareCode = TDMBaseLocalDatasnap::Create<TDMLocalFareCode>(Connection);
    SetDMLocalDSProvider(DMLocalFareCode.get());
    AddUpdateQuery().SetIndexFieldNames(QStringLiteral("FareCode"));

    connect(EditFareCode, &QLineEdit::textEdited, this, &TfmAddModifyFareCodeDlg::EditFareCodeChange);
    connect(EditFareDesc, &QLineEdit::textEdited, this, &TfmAddModifyFareCodeDlg::EditFareDescChange);
    connect(AddModifyListView, &TCDSListView::DblClick, this, &TfmAddModifyFareCodeDlg::AddModifyListViewDblClick);
}

// Needs the complete TDMLocalFareCode for the unique_ptr member, which the header only
// forward-declares.
TfmAddModifyFareCodeDlg::~TfmAddModifyFareCodeDlg() = default;

void TfmAddModifyFareCodeDlg::UpdateFieldsFromGrid()
{
    TClientDataSet &ds = AddUpdateQuery();
    EditFareCode->setText(ds.FieldByName(QStringLiteral("FareCode"))->AsString());
    EditFareDesc->setText(ds.FieldByName(QStringLiteral("FareDesc"))->AsString());
    // The edits now equal the row, so there is nothing to add or update until the user types.
    // setText does not raise textEdited, so neither change slot undoes this.
    EnableButtons(false, false, true);
}

void TfmAddModifyFareCodeDlg::UpdateGridFromFields()
{
    TClientDataSet &ds = AddUpdateQuery();
    ds.FieldByName(QStringLiteral("FareCode"))->SetAsString(EditFareCode->text());
    ds.FieldByName(QStringLiteral("FareDesc"))->SetAsString(EditFareDesc->text());
}

void TfmAddModifyFareCodeDlg::CheckAddUpdate(bool IsAdd)
{
    const QString code = EditFareCode->text();
    if (code.isEmpty())
        throw Exception(QStringLiteral("Fare Code Cannot Be Blank"));
    TClientDataSet &ds = AddUpdateQuery();
    // Record number of the row being updated, or 0 when adding, which matches no record and so
    // lets the scan test them all. With index 1 selected, an update skips record 2 and may keep
    // its own code.
    const int selected = IsAdd ? 0 : AddModifyListView->ItemIndex() + 1;
    // Keeps the list from following the cursor during the scan. It is enabled again before the
    // throw, so a refusal does not leave it frozen.
    AddModifyListView->DisableControls();
    bool duplicate = false;
    for (int r = 1; r <= ds.RecordCount() && !duplicate; ++r) {
        if (r == selected)
            continue;
        ds.SetRecNo(r);
        // An exact comparison: unlike the currency dialog's check, neither side is trimmed or
        // upper-cased.
        duplicate = ds.FieldByName(QStringLiteral("FareCode"))->AsString() == code;
    }
    // Puts the cursor back on the row being updated, since the scan may have stopped on another
    // one.
    if (selected > 0)
        ds.SetRecNo(selected);
    AddModifyListView->EnableControls();
    if (duplicate) {
        AddButton->setEnabled(false);
        throw Exception(QStringLiteral("Duplicate Fare Code"));
    }
}

void TfmAddModifyFareCodeDlg::EditFareCodeChange()
{
    EnableButtons(!EditFareCode->text().isEmpty(), true, true);
}

// A description cannot cure a blank or duplicate code, so Add keeps its state here and only
// EditFareCodeChange can turn it on.
void TfmAddModifyFareCodeDlg::EditFareDescChange()
{
    EnableButtons(AddButton->isEnabled(), true, true);
}

bool TfmAddModifyFareCodeDlg::ApplyChanges(QObject *Sender)
{
    // The base saves first. After a failed save SelectedFareCode keeps its old value, so a caller
    // does not receive a code that was not stored.
    const bool saved = TFmBaseAddModifyCDSDlg::ApplyChanges(Sender);
    if (saved)
        SelectedFareCode = EditFareCode->text();
    return saved;
}

void TfmAddModifyFareCodeDlg::AddModifyListViewDblClick()
{
    // Without the picker flag a double click does nothing, so it cannot close the dialog by
    // accident.
    if (AllowDoubleClickToSelect)
        Button1Click();
}

QString SelectFareCode(QWidget *Owner)
{
    TfmAddModifyFareCodeDlg dlg(Owner);
    dlg.AllowDoubleClickToSelect = true;
    if (dlg.exec() != QDialog::Accepted)
        return QString();
    return dlg.SelectedFareCode;
}

// Args: "Edit", an object whose "text" takes the chosen code.
VESKO_REGISTER_SHELL_ACTION(AddModifyFareCode, QStringLiteral("AddModifyFareCode"),
                            [](QWidget *Owner, const QVariantMap &Args) {
                                const QString code = SelectFareCode(Owner);
                                // A missing "Edit" argument yields a null pointer and a cancelled
                                // dialog an empty code; in both cases the caller's text stays
                                // untouched.
                                if (QObject *edit = Args.value(QStringLiteral("Edit")).value<QObject *>(); edit && !code.isEmpty())
                                    edit->setProperty("text", code);
                            })
// The setup menu's entry: the list to maintain, nothing to hand back.
VESKO_REGISTER_SHELL_ACTION(TfmAddModifyFareCodeDlg, QStringLiteral("TfmAddModifyFareCodeDlg"),
                            [](QWidget *Owner, const QVariantMap &) { SelectFareCode(Owner); })
