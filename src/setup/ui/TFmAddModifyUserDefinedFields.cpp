/*
 * Edits the values held under two lookup categories, using a category dataset whose rows each
 * carry a nested dataset of values. FieldSelected filters the categories down to the chosen one,
 * and the list, the free-flow box and the value edit then all follow that current row. Additions
 * and changes go into the nested rows, the free-flow flag into the category row, and both stay
 * local until ApplyChanges sends them together. The constructor therefore has to fill the field
 * combo before the first FieldSelected narrows the filter.
 */
#include "setup/ui/TFmAddModifyUserDefinedFields.h"

#include "controls/TCDSListView.h"
#include "controls/TShellActions.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "setup/client/TdmLocalLookupItem.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

namespace
{
// The master dataset: its current row decides which nested values the list shows, so moving it
// changes what is being edited.
TClientDataSet &Categories(TdmLocalLookupItem &Module)
{
    return *Module.MainQueryDataset();
}
} // namespace

QString TFmAddModifyUserDefinedFields::FieldsFilter()
{
    return QStringLiteral("QMPLookupCatNo in (%1,%2)").arg(FirstFieldCatNo).arg(LastFieldCatNo);
}

QString TFmAddModifyUserDefinedFields::FieldFilter(int CatNo)
{
    return QStringLiteral("QMPLookupCatNo=%1").arg(CatNo);
}

TFmAddModifyUserDefinedFields::TFmAddModifyUserDefinedFields(QWidget *Owner, TDMAppServerClient *Connection)
    : TFmBaseAddModifyCDSDlg(Owner, true)
{
    setObjectName(QStringLiteral("FmAddModifyUserDefinedFields"));
    setWindowTitle(QStringLiteral("Add/Modify User-Defined Fields"));
    auto *grid = new QGridLayout(Panel1);
    ComboBoxField = new QComboBox(Panel1);
    ComboBoxField->setObjectName(QStringLiteral("ComboBoxField"));
    CheckBoxFreeFlow = new QCheckBox(QStringLiteral("Allow Free-Flow"), Panel1);
    CheckBoxFreeFlow->setObjectName(QStringLiteral("CheckBoxFreeFlow"));
    LabelValue = new QLabel(QStringLiteral("Value"), Panel1);
    LabelValue->setObjectName(QStringLiteral("LabelValue"));
    EditValue = new QLineEdit(Panel1);
    EditValue->setObjectName(QStringLiteral("EditValue"));
    grid->addWidget(new QLabel(QStringLiteral("Field"), Panel1), 0, 0);
    grid->addWidget(ComboBoxField, 0, 1);
    grid->addWidget(CheckBoxFreeFlow, 0, 2);
    grid->addWidget(LabelValue, 1, 0);
    grid->addWidget(EditValue, 1, 1, 1, 2);

    AddModifyListView->QueryColFields().Add(QStringLiteral("Value"), QStringLiteral("ItemValue"));

    dmLookupItem = TDMBaseLocalDatasnap::Create<TdmLocalLookupItem>(Connection);
    SetDMLocalDSProvider(dmLookupItem.get());
    TClientDataSet &cats = Categories(*dmLookupItem);
    cats.SetFilter(FieldsFilter());
    cats.SetFiltered(true);
    cats.SetIndexFieldNames(QStringLiteral("QMPLookupCatNo"));
    // Runs while the filter still admits both categories. Each item carries its category number as
    // data, which is how SelectedCatNo later finds the category without relying on the combo's
    // order.
    for (cats.First(); !cats.Eof(); cats.Next())
        ComboBoxField->addItem(cats.FieldByName(QStringLiteral("Description"))->AsString(),
                               cats.FieldByName(QStringLiteral("QMPLookupCatNo"))->AsInteger());
    // The list shows the values nested in the selected field's category.
    AddUpdateQuery().SetDataSetField(
        static_cast<TDataSetField *>(cats.FieldByName(QStringLiteral("QMPLookupItem"))));
    AddUpdateQuery().SetIndexFieldNames(QStringLiteral("ItemValue"));

    // These three signals fire on user action only, so filling the controls from code does not
    // come back as a change.
    connect(ComboBoxField, &QComboBox::activated, this, &TFmAddModifyUserDefinedFields::FieldSelected);
    connect(CheckBoxFreeFlow, &QCheckBox::clicked, this, &TFmAddModifyUserDefinedFields::FreeFlowClick);
    connect(EditValue, &QLineEdit::textEdited, this, &TFmAddModifyUserDefinedFields::ValueChange);

    // Setting the index from code does not emit activated, so FieldSelected is called directly. It
    // also runs with an empty combo, where it disables the inputs.
    if (ComboBoxField->count() > 0)
        ComboBoxField->setCurrentIndex(0);
    FieldSelected();
}

// The module is a member of this class and is destroyed before the inherited list view, so the
// list and the nested dataset are detached from it first.
TFmAddModifyUserDefinedFields::~TFmAddModifyUserDefinedFields()
{
    AddModifyListView->SetDataset(nullptr);
    AddUpdateQuery().SetDataSetField(nullptr);
}

int TFmAddModifyUserDefinedFields::SelectedCatNo() const
{
    return ComboBoxField->currentIndex() < 0 ? 0 : ComboBoxField->currentData().toInt();
}

// Brings the whole dialog in line with the combo. Without a category, or when the filter finds no
// row, the caption falls back to "Value" and both inputs are disabled.
void TFmAddModifyUserDefinedFields::FieldSelected()
{
    EditValue->clear();
    TClientDataSet &cats = Categories(*dmLookupItem);
    const int catNo = SelectedCatNo();
    cats.SetFilter(catNo > 0 ? FieldFilter(catNo) : FieldsFilter());
    cats.SetFiltered(true);
    cats.First();
    const bool shown = catNo > 0 && !cats.Eof();
    const QString name = shown ? cats.FieldByName(QStringLiteral("Description"))->AsString() : QStringLiteral("Value");
    {
        const QSignalBlocker quiet(CheckBoxFreeFlow);
        CheckBoxFreeFlow->setChecked(shown &&
                                     cats.FieldByName(QStringLiteral("IsFreeFlow"))->AsString() == QLatin1String("Y"));
    }
    CheckBoxFreeFlow->setEnabled(shown);
    const int maxLen = shown ? cats.FieldByName(QStringLiteral("MaxLen"))->AsInteger() : 0;
    // A missing or zero MaxLen gives a limit of 128 characters; a MaxLen of 20 gives 20.
    EditValue->setMaxLength(maxLen > 0 ? maxLen : 128);
    EditValue->setEnabled(shown);
    LabelValue->setText(name);
    AddModifyListView->model()->setHeaderData(0, Qt::Horizontal, name);
    AddUpdateQuery().First();
    AddModifyListView->OnOpenDataset();
    EnableButtons(false, false, false);
    if (AddModifyListView->ItemCount() > 0)
        AddModifyListView->SelectRow(0);
}

void TFmAddModifyUserDefinedFields::FreeFlowClick()
{
    TClientDataSet &cats = Categories(*dmLookupItem);
    if (SelectedCatNo() == 0 || cats.Eof())
        return;
    // The flag is posted to the category row only; it reaches the server with the values in
    // ApplyChanges. The FieldSelected call afterwards clears the edit and goes back to the first
    // value.
    cats.Edit();
    cats.FieldByName(QStringLiteral("IsFreeFlow"))
        ->SetAsString(CheckBoxFreeFlow->isChecked() ? QStringLiteral("Y") : QStringLiteral("N"));
    cats.Post();
    FieldSelected();
}

void TFmAddModifyUserDefinedFields::UpdateFieldsFromGrid()
{
    EditValue->setText(AddUpdateQuery().FieldByName(QStringLiteral("ItemValue"))->AsString());
}

void TFmAddModifyUserDefinedFields::UpdateGridFromFields()
{
    TClientDataSet &ds = AddUpdateQuery();
    ds.FieldByName(QStringLiteral("ItemValue"))->SetAsString(EditValue->text());
    // Ties the value to its category, such as 54 for the first field.
    ds.FieldByName(QStringLiteral("QMPLookupCat_LinkNo"))->SetAsLargeInt(SelectedCatNo());
}

void TFmAddModifyUserDefinedFields::ValueChange()
{
    const bool typed = !EditValue->text().isEmpty() && SelectedCatNo() > 0;
    EnableButtons(typed, typed, true);
}

bool TFmAddModifyUserDefinedFields::ApplyChanges(QObject *Sender)
{
    Q_UNUSED(Sender);
    AddUpdateQuery().CheckBrowseMode();
    TClientDataSet &cats = Categories(*dmLookupItem);
    const QString filter = cats.Filter();
    // The filter hides the other category, so it is lifted while the updates of both are sent. If
    // that fails, the filter and the row it selects are put back, so the dialog stays on the field
    // the combo names, and the exception goes on to the caller.
    cats.SetFiltered(false);
    try {
        dmLookupItem->ApplyUpdates(windowTitle());
    } catch (...) {
        cats.SetFilter(filter);
        cats.SetFiltered(true);
        cats.First();
        throw;
    }
    return true;
}

VESKO_REGISTER_SHELL_ACTION(TFmAddModifyUserDefinedFields, QStringLiteral("TFmAddModifyUserDefinedFields"),
                            [](QWidget *Owner, const QVariantMap &) {
                                TFmAddModifyUserDefinedFields dlg(Owner);
                                dlg.exec();
                            })
