/*
 * Edits a list of tax rates by region code, with the base dialog driving the add, change and
 * delete steps. The rate travels between the dataset, the list and the edit as a whole number of
 * hundredths, and one helper reads it for both displays. Region codes are trimmed and upper-cased
 * by another helper, which serves the duplicate check as well as the write, so both see the same
 * text. The word shown for a region comes from the global constants, in captions and messages
 * alike.
 */
#include "setup/ui/TfmAddModifyRegionTaxRateDlg.h"

#include "controls/FormatCents.h"
#include "controls/TCDSListView.h"
#include "controls/TDecimalEdit.h"
#include "controls/TShellActions.h"
#include "foundation/system/GlobalConsts.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "setup/client/TDMLocalRegionTaxRate.h"
#include "setup/ui/TUpperCaseValidator.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <cmath>

namespace
{
// The field is a float holding hundredths, so 1300 stands for 13.00. Rounding rather than
// truncating keeps a stored 1299.9999 at 1300; a null rate reads as 0.
qint64 Hundredths(TField *F)
{
    return F->IsNull() ? 0 : qint64(std::llround(F->AsFloat()));
}

QString Code(const QComboBox *Combo)
{
    return Combo->currentText().trimmed().toUpper();
}
} // namespace

TfmAddModifyRegionTaxRateDlg::TfmAddModifyRegionTaxRateDlg(QWidget *Owner, TDMAppServerClient *Connection)
    : TFmBaseAddModifyCDSDlg(Owner, true)
{
    setObjectName(QStringLiteral("fmAddModifyRegionTaxRateDlg"));
    setWindowTitle(QStringLiteral("Add/Modify %1 Tax Rates").arg(GlobalConsts::StrState));
    auto *grid = new QGridLayout(Panel1);
    ComboBoxRegion = new QComboBox(Panel1);
    ComboBoxRegion->setObjectName(QStringLiteral("ComboBoxRegion"));
    ComboBoxRegion->setEditable(true);
    // Typed text stays in the edit only; pressing Enter does not add it to the drop-down list.
    ComboBoxRegion->setInsertPolicy(QComboBox::NoInsert);
    // The names are separated by carriage returns. Splitting an empty text would give one empty
    // entry, hence the test.
    if (!GlobalConsts::StrStateItemList.isEmpty())
        ComboBoxRegion->addItems(GlobalConsts::StrStateItemList.split(QLatin1Char('\r')));
    ComboBoxRegion->lineEdit()->setMaxLength(3);
    ComboBoxRegion->lineEdit()->setValidator(new TUpperCaseValidator(ComboBoxRegion->lineEdit()));
    // Adding items to an empty combo selects the first one; this clears it so that the dialog does
    // not start with a region nobody chose.
    ComboBoxRegion->setCurrentIndex(-1);
    EditRate = new TDecimalEdit(Panel1);
    EditRate->setObjectName(QStringLiteral("EditRate"));
    EditRate->SetDecimals(2);
    grid->addWidget(new QLabel(GlobalConsts::StrState, Panel1), 0, 0);
    grid->addWidget(ComboBoxRegion, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Tax Rate"), Panel1), 1, 0);
    grid->addWidget(EditRate, 1, 1);

    TCDSListColumns &columns = AddModifyListView->QueryColFields();
    columns.Add(GlobalConsts::StrState, QStringLiteral("RegionCode"));
    columns.Add(QStringLiteral("Tax Rate"), QStringLiteral("Rate"));
    // Only the rate column is formatted here; the others go to the handler that was installed
    // before, captured ahead of the assignment.
    AddModifyListView->OnGetFieldText = [cells = AddModifyListView->OnGetFieldText](TCDSListView &Sender,
                                                                                   int FieldTag, QString &FieldVal) {
        const QString name = Sender.QueryColFields().Items(FieldTag).FieldName();
        if (name == QLatin1String("Rate"))
            FieldVal = FormatCents(Hundredths(Sender.Dataset()->FieldByName(name)));
        else if (cells)
            cells(Sender, FieldTag, FieldVal);
    };

    dmRegionTaxRate = TDMBaseLocalDatasnap::Create<TDMLocalRegionTaxRate>(Connection);
    SetDMLocalDSProvider(dmRegionTaxRate.get());
    AddUpdateQuery().SetIndexFieldNames(QStringLiteral("RegionCode"));

    // This signal covers both picking and typing, but also fires when code sets the text, which is
    // why UpdateFieldsFromGrid blocks it. The rate's signal reports user typing only.
    connect(ComboBoxRegion, &QComboBox::currentTextChanged, this, &TfmAddModifyRegionTaxRateDlg::RegionChange);
    connect(EditRate, &QLineEdit::textEdited, this, &TfmAddModifyRegionTaxRateDlg::RateChange);
}

// The data module is only forward-declared for the header's users, so its deletion is compiled
// here, with the full type included.
TfmAddModifyRegionTaxRateDlg::~TfmAddModifyRegionTaxRateDlg() = default;

void TfmAddModifyRegionTaxRateDlg::UpdateFieldsFromGrid()
{
    TClientDataSet &ds = AddUpdateQuery();
    // Without the blocker, showing a row would run RegionChange and alter the buttons as if the
    // user had typed. It is released at the end of the method.
    const QSignalBlocker quiet(ComboBoxRegion);
    ComboBoxRegion->setCurrentText(ds.FieldByName(QStringLiteral("RegionCode"))->AsString());
    EditRate->SetValue(Hundredths(ds.FieldByName(QStringLiteral("Rate"))));
}

void TfmAddModifyRegionTaxRateDlg::UpdateGridFromFields()
{
    TClientDataSet &ds = AddUpdateQuery();
    if (ds.State() == dsInsert)
        ds.FieldByName(QStringLiteral("RegionTaxRateNo"))->SetAsLargeInt(RecNoIndex());
    ds.FieldByName(QStringLiteral("RegionCode"))->SetAsString(Code(ComboBoxRegion));
    // Written in the same hundredths that Hundredths reads back, with no scaling.
    ds.FieldByName(QStringLiteral("Rate"))->SetAsFloat(double(EditRate->Value()));
    // Country and tax code have no edit on the dialog. The defaults fill only nulls, so a row that
    // already carries other values keeps them.
    if (TField *f = ds.FieldByName(QStringLiteral("CountryCode")); f->IsNull())
        f->SetAsString(QStringLiteral("CA"));
    if (TField *f = ds.FieldByName(QStringLiteral("TaxCode")); f->IsNull())
        f->SetAsString(QStringLiteral("HST"));
}

void TfmAddModifyRegionTaxRateDlg::CheckAddUpdate(bool IsAdd)
{
    const QString code = Code(ComboBoxRegion);
    if (code.isEmpty())
        throw Exception(QStringLiteral("%1 Must Be Specified").arg(GlobalConsts::StrState));
    if (!IsAdd)
        return;
    TClientDataSet &ds = AddUpdateQuery();
    // Record numbers start at 1, so 0 here means that no row is selected and there is no position
    // to restore.
    const int selected = AddModifyListView->ItemIndex() + 1;
    // The search moves the dataset's own cursor; the list is detached meanwhile so that it does
    // not follow each step.
    AddModifyListView->DisableControls();
    bool duplicate = false;
    for (int r = 1; r <= ds.RecordCount() && !duplicate; ++r) {
        ds.SetRecNo(r);
        // The typed code is already upper-case, but a stored one may not be: "on" in a row still
        // matches a typed "ON".
        duplicate = ds.FieldByName(QStringLiteral("RegionCode"))->AsString().compare(code, Qt::CaseInsensitive) == 0;
    }
    if (selected > 0)
        ds.SetRecNo(selected);
    // The list is attached again before the exception below, which would otherwise leave it
    // detached.
    AddModifyListView->EnableControls();
    if (duplicate) {
        // Adding stays off until the region text changes, as RegionChange is what turns it on
        // again; RateChange only carries the present state over.
        AddButton->setEnabled(false);
        throw Exception(QStringLiteral("Duplicate %1 Code").arg(GlobalConsts::StrState));
    }
}

// Adding is offered even for an empty text; CheckAddUpdate then refuses it with a message.
void TfmAddModifyRegionTaxRateDlg::RegionChange()
{
    EnableButtons(true, false, DeleteButton->isEnabled());
}

void TfmAddModifyRegionTaxRateDlg::RateChange()
{
    EnableButtons(AddButton->isEnabled(), true, DeleteButton->isEnabled());
}

// Makes the dialog available to the shell by name; it runs modally with the default connection,
// and its result is not used.
VESKO_REGISTER_SHELL_ACTION(TfmAddModifyRegionTaxRateDlg, QStringLiteral("TfmAddModifyRegionTaxRateDlg"),
                            [](QWidget *Owner, const QVariantMap &) {
                                TfmAddModifyRegionTaxRateDlg dlg(Owner);
                                dlg.exec();
                            })
