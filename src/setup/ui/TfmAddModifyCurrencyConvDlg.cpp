/*
 * Maintains a table of conversion rates whose target is fixed to the home currency, so the user
 * enters only date, rate and source currency. The constructor binds the rate module's dataset to
 * the inherited list, and the overrides carry one row between that dataset and the edits. Rates
 * are stored as whole ten-thousandths, which the list's text handler divides for display.
 * CheckAddUpdate refuses an entry by throwing, and the change slots decide which buttons come on
 * again after typing.
 */
#include "setup/ui/TfmAddModifyCurrencyConvDlg.h"

#include "controls/TCDSListView.h"
#include "controls/TDateEdit.h"
#include "controls/TDecimalEdit.h"
#include "controls/TShellActions.h"
#include "framework/client/TGlobalDefaults.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "setup/client/TDMLocalCurrencyConv.h"
#include "setup/ui/TUpperCaseValidator.h"

#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <cmath>

namespace
{
// Matches the four decimals of EditRate: a rate of 1.25 is stored as 12500.
constexpr double kRateScale = 10000.0;
}

// An empty HomeCurrency is replaced by the trimmed global default, while a given one is taken as
// it stands. The choice is made once, so a later change of the default does not reach an open
// dialog.
TfmAddModifyCurrencyConvDlg::TfmAddModifyCurrencyConvDlg(QWidget *Owner, TDMAppServerClient *Connection,
                                                         const QString &HomeCurrency)
    : TFmBaseAddModifyCDSDlg(Owner, true),
      m_homeCurrency(HomeCurrency.isEmpty() ? TGlobalDefaults::Instance().DefaultCurrencyCode.trimmed() : HomeCurrency)
{
    setObjectName(QStringLiteral("fmAddModifyCurrencyConvDlg"));
    setWindowTitle(QStringLiteral("Add/Modify Currency Conversion Rates"));
    auto *grid = new QGridLayout(Panel1);
    EditDate = new TDateEdit(Panel1);
    EditDate->setObjectName(QStringLiteral("EditDate"));
    EditRate = new TDecimalEdit(Panel1);
    EditRate->setObjectName(QStringLiteral("EditRate"));
    EditRate->SetDecimals(4);
    EditFrom = new QLineEdit(Panel1);
    EditFrom->setObjectName(QStringLiteral("EditFrom"));
    EditFrom->setMaxLength(3);
    EditFrom->setValidator(new TUpperCaseValidator(EditFrom));
    EditTo = new QLineEdit(Panel1);
    EditTo->setObjectName(QStringLiteral("EditTo"));
    // Read-only because m_homeCurrency is what gets stored, whatever this edit shows.
    EditTo->setReadOnly(true);
    NewButton = new QPushButton(QStringLiteral("New"), Panel1);
    NewButton->setObjectName(QStringLiteral("NewButton"));
    grid->addWidget(new QLabel(QStringLiteral("Effective Date"), Panel1), 0, 0);
    grid->addWidget(EditDate, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Rate"), Panel1), 1, 0);
    grid->addWidget(EditRate, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Currency From"), Panel1), 2, 0);
    grid->addWidget(EditFrom, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("To"), Panel1), 3, 0);
    grid->addWidget(EditTo, 3, 1);
    grid->addWidget(NewButton, 4, 0);

    TCDSListColumns &columns = AddModifyListView->QueryColFields();
    columns.Add(QStringLiteral("Date"), QStringLiteral("RateDate"));
    columns.Add(QStringLiteral("Rate"), QStringLiteral("RateValue"));
    columns.Add(QStringLiteral("From"), QStringLiteral("FromCurr"));
    columns.Add(QStringLiteral("To"), QStringLiteral("ToCurr"));
    // The capture copies the handler installed so far before this one replaces it, so the other
    // columns keep their usual text.
    AddModifyListView->OnGetFieldText = [cells = AddModifyListView->OnGetFieldText](TCDSListView &Sender,
                                                                                   int FieldTag, QString &FieldVal) {
        const QString name = Sender.QueryColFields().Items(FieldTag).FieldName();
        if (name == QLatin1String("RateValue")) {
            TField *f = Sender.Dataset()->FieldByName(name);
            // A stored 12345 shows as 1.2345 and a null as 0.0000. Rounding first drops any
            // fraction the float field may carry.
            FieldVal = QString::number(f->IsNull() ? 0.0 : std::round(f->AsFloat()) / kRateScale, 'f', 4);
        } else if (cells) {
            cells(Sender, FieldTag, FieldVal);
        }
    };

    DMCurrencyConv = TDMBaseLocalDatasnap::Create<TDMLocalCurrencyConv>(Connection);
    SetDMLocalDSProvider(DMCurrencyConv.get());
    AddUpdateQuery().SetIndexFieldNames(QStringLiteral("RateDate"));
    NewButtonClick();

    connect(NewButton, &QPushButton::clicked, this, &TfmAddModifyCurrencyConvDlg::NewButtonClick);
    connect(EditDate, &QLineEdit::textEdited, this, &TfmAddModifyCurrencyConvDlg::KeyFieldChange);
    // textEdited is raised by typing but not by setText, so loading a row into the edit does not
    // switch the buttons on.
    connect(EditFrom, &QLineEdit::textEdited, this, &TfmAddModifyCurrencyConvDlg::KeyFieldChange);
    connect(EditRate, &QLineEdit::textEdited, this, &TfmAddModifyCurrencyConvDlg::RateChange);
}

// Defined here, where TDMLocalCurrencyConv is a complete type; the header only declares it, and
// unique_ptr cannot delete an incomplete type.
TfmAddModifyCurrencyConvDlg::~TfmAddModifyCurrencyConvDlg() = default;

// Resets the edits alone: no row is inserted and the list's selection is left as it is.
void TfmAddModifyCurrencyConvDlg::NewButtonClick()
{
    EditDate->SetValue(QDate::currentDate());
    EditRate->SetValue(0);
    EditFrom->clear();
    EditTo->setText(m_homeCurrency);
}

void TfmAddModifyCurrencyConvDlg::UpdateFieldsFromGrid()
{
    TClientDataSet &ds = AddUpdateQuery();
    TField *date = ds.FieldByName(QStringLiteral("RateDate"));
    // A row without a date cannot fill the date edit, so the defaults of a new entry are shown
    // instead.
    if (date->IsNull()) {
        NewButtonClick();
        return;
    }
    EditDate->SetValue(date->AsDateTime().date());
    // The edit takes the scaled integer: 12500.0 becomes 12500, shown as 1.2500. A plain cast
    // would cut 12499.9999 down to 12499.
    EditRate->SetValue(qint64(std::llround(ds.FieldByName(QStringLiteral("RateValue"))->AsFloat())));
    EditFrom->setText(ds.FieldByName(QStringLiteral("FromCurr"))->AsString());
    EditTo->setText(m_homeCurrency);
}

void TfmAddModifyCurrencyConvDlg::UpdateGridFromFields()
{
    TClientDataSet &ds = AddUpdateQuery();
    // Only a freshly inserted row is given a number; an update leaves ConvRateNo alone, so the row
    // keeps its identity.
    if (ds.State() == dsInsert)
        ds.FieldByName(QStringLiteral("ConvRateNo"))->SetAsLargeInt(RecNoIndex());
    ds.FieldByName(QStringLiteral("RateDate"))->SetAsDateTime(QDateTime(EditDate->Value(), QTime(0, 0)));
    ds.FieldByName(QStringLiteral("RateValue"))->SetAsFloat(double(EditRate->Value()));
    ds.FieldByName(QStringLiteral("FromCurr"))->SetAsString(EditFrom->text().toUpper());
    ds.FieldByName(QStringLiteral("ToCurr"))->SetAsString(m_homeCurrency);
}

void TfmAddModifyCurrencyConvDlg::CheckAddUpdate(bool IsAdd)
{
    const QString from = EditFrom->text().trimmed().toUpper();
    if (from == EditTo->text().trimmed().toUpper())
        throw Exception(QStringLiteral("From Currency Must Be Different Than To Currency"));
    if (from.isEmpty())
        throw Exception(QStringLiteral("Currency Must Be Specified"));
    if (!IsAdd)
        return;
    const QDate date = EditDate->Value();
    TClientDataSet &ds = AddUpdateQuery();
    // List indexes start at 0 and record numbers at 1, so index 2 is record 3. With nothing
    // selected, -1 becomes 0 and the cursor is not put back after the scan.
    const int selected = AddModifyListView->ItemIndex() + 1;
    // The scan moves the dataset's cursor, so the list is held still meanwhile. The duplicate is
    // reported only after EnableControls, or the exception would leave the list disabled.
    AddModifyListView->DisableControls();
    bool duplicate = false;
    for (int r = 1; r <= ds.RecordCount() && !duplicate; ++r) {
        ds.SetRecNo(r);
        // Both parts must match: one currency may have many rates as long as their days differ.
        duplicate = ds.FieldByName(QStringLiteral("FromCurr"))->AsString().toUpper() == from &&
                    ds.FieldByName(QStringLiteral("RateDate"))->AsDateTime().date() == date;
    }
    if (selected > 0)
        ds.SetRecNo(selected);
    AddModifyListView->EnableControls();
    if (duplicate) {
        AddButton->setEnabled(false);
        throw Exception(QStringLiteral("Duplicate Conversion Rate Code and Date"));
    }
}

void TfmAddModifyCurrencyConvDlg::KeyFieldChange()
{
    EnableButtons(true, true, true);
}

// The rate plays no part in the duplicate test, so editing it keeps Add as it was. After a refused
// duplicate, only a change of date or source currency turns Add on again.
void TfmAddModifyCurrencyConvDlg::RateChange()
{
    EnableButtons(AddButton->isEnabled(), true, true);
}

VESKO_REGISTER_SHELL_ACTION(TfmAddModifyCurrencyConvDlg, QStringLiteral("TfmAddModifyCurrencyConvDlg"),
                            [](QWidget *Owner, const QVariantMap &) {
                                TfmAddModifyCurrencyConvDlg dlg(Owner);
                                dlg.exec();
                            })
