/*
 * Edits the travel types: name, category, and the rates and amounts for inside and outside agents.
 * Choosing a row fills the edits through UpdateFieldsFromGrid, typing in them enables Update
 * through FieldChange, and UpdateGridFromFields writes them back to the row. Rows can also be
 * moved, by dragging or with the two buttons, but not added or deleted. ApplyChanges looks through
 * all rows before the base class saves, and asks first if no international air type is found.
 */
#include "setup/ui/TfmModifyTravelTypeDlg.h"

#include "controls/FormatCents.h"
#include "controls/TCDSListView.h"
#include "controls/TDecimalEdit.h"
#include "controls/TShellActions.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "setup/client/TDMLocalTravelType.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include <cmath>

namespace
{
// In both arrays index 0 is the inside agent and 1 the outside agent. The columns, the cell texts,
// and loading and storing all rely on that.
const QString kRateFields[] = {QStringLiteral("InsideAgentRate"), QStringLiteral("OutsideAgentRate")};
const QString kAmountFields[] = {QStringLiteral("InsideAgentAmt"), QStringLiteral("OutsideAgentAmt")};

// Rates are kept in a float field but count hundredths, like the amounts: 1250.0 stands for 12.50.
// Rounding is needed because a value held as 1249.9999 would be cut to 1249 by a plain cast.
void Show(TDecimalEdit *Edit, TField *F, bool IsFloat)
{
    if (F->IsNull())
        Edit->SetIsBlank(true);
    else
        Edit->SetValue(IsFloat ? qint64(std::llround(F->AsFloat())) : F->AsLargeInt());
}

// The reverse of Show: a blank edit clears the field to null, so "no rate" stays distinct from a
// rate of 0.
void Store(TDecimalEdit *Edit, TField *F, bool IsFloat)
{
    if (Edit->IsBlank())
        F->Clear();
    else if (IsFloat)
        F->SetAsFloat(double(Edit->Value()));
    else
        F->SetAsLargeInt(Edit->Value());
}
} // namespace

// The position gives the stored category number, counted from 1: Air is 1 and Other is 10.
// Changing the order would give existing rows another category, and HasIntlAirType depends on Air
// being 1.
QStringList TfmModifyTravelTypeDlg::CategoryNames()
{
    return {QStringLiteral("Air"),  QStringLiteral("Hotel"), QStringLiteral("Car"),
            QStringLiteral("Cruise"), QStringLiteral("Tour"), QStringLiteral("Rail"),
            QStringLiteral("Transportation"), QStringLiteral("Insurance"), QStringLiteral("Serv Fee"),
            QStringLiteral("Other")};
}

// Only the first four characters count, in any case: "Intl Air" in category 1 passes, while "Air
// INTL" does not, nor does "INTL Tours" in another category. An empty list gives false.
bool TfmModifyTravelTypeDlg::HasIntlAirType(const QList<QPair<int, QString>> &CategoryAndName)
{
    for (const auto &[category, name] : CategoryAndName)
        if (category == 1 && name.left(4).compare(QLatin1String("INTL"), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString TfmModifyTravelTypeDlg::IntlWarning()
{
    return QStringLiteral("At Least One Air Category Travel Type Needs To Start With \"INTL\" In Order To Interface "
                          "International Air Correctly -- Continue Saving Anyway?");
}

TfmModifyTravelTypeDlg::TfmModifyTravelTypeDlg(QWidget *Owner, TDMAppServerClient *Connection)
    : TFmBaseAddModifyCDSDlg(Owner, true)
{
    setObjectName(QStringLiteral("fmModifyTravelTypeDlg"));
    setWindowTitle(QStringLiteral("Travel Types"));
    AddButton->hide();
    DeleteButton->hide();
    auto *grid = new QGridLayout(Panel1);
    int row = 0;
    auto add = [&](const char *Caption, QWidget *Edit, const char *Name) {
        Edit->setObjectName(QString::fromLatin1(Name));
        grid->addWidget(new QLabel(QString::fromLatin1(Caption), Panel1), row / 2, (row % 2) * 2);
        grid->addWidget(Edit, row / 2, (row % 2) * 2 + 1);
        ++row;
    };
    EditTTNo = new QLineEdit(Panel1);
    EditTTNo->setReadOnly(true);
    add("TT No", EditTTNo, "EditTTNo");
    EditTravelType = new QLineEdit(Panel1);
    EditTravelType->setMaxLength(40);
    add("Travel Type", EditTravelType, "EditTravelType");
    ComboBoxCategory = new QComboBox(Panel1);
    ComboBoxCategory->addItems(CategoryNames());
    add("Category", ComboBoxCategory, "ComboBoxCategory");
    EditInsideRate = new TDecimalEdit(Panel1);
    EditOutsideRate = new TDecimalEdit(Panel1);
    EditInsideAmt = new TDecimalEdit(Panel1);
    EditOutsideAmt = new TDecimalEdit(Panel1);
    // textEdited fires only when the user types, not when the program sets the text, so loading a
    // row does not enable Update. The other two inputs are connected further down to signals that
    // behave the same way.
    for (TDecimalEdit *e : {EditInsideRate, EditOutsideRate, EditInsideAmt, EditOutsideAmt}) {
        e->SetDecimals(2);
        e->SetAllowBlank(true);
        connect(e, &QLineEdit::textEdited, this, &TfmModifyTravelTypeDlg::FieldChange);
    }
    add("Inside Rate", EditInsideRate, "EditInsideRate");
    add("Outside Rate", EditOutsideRate, "EditOutsideRate");
    add("Inside Amount", EditInsideAmt, "EditInsideAmt");
    add("Outside Amount", EditOutsideAmt, "EditOutsideAmt");
    MoveUpButton = new QPushButton(QStringLiteral("Move Up"), Panel1);
    MoveDownButton = new QPushButton(QStringLiteral("Move Down"), Panel1);
    // Seven edits were added, so row is 7 and the buttons go to grid row 4, just below the last
    // edit in row 3.
    grid->addWidget(MoveUpButton, row / 2 + 1, 0);
    grid->addWidget(MoveDownButton, row / 2 + 1, 1);

    TCDSListColumns &columns = AddModifyListView->QueryColFields();
    columns.Add(QStringLiteral("TT No"), QStringLiteral("TravelTypeNo"));
    columns.Add(QStringLiteral("Travel Type"), QStringLiteral("TravelType"));
    columns.Add(QStringLiteral("Category"), QStringLiteral("TravelCategory_LinkNo"));
    columns.Add(QStringLiteral("Inside Rate"), kRateFields[0]);
    columns.Add(QStringLiteral("Outside Rate"), kRateFields[1]);
    columns.Add(QStringLiteral("Inside Amount"), kAmountFields[0]);
    columns.Add(QStringLiteral("Outside Amount"), kAmountFields[1]);
    // The handler set up by the base is captured before it is replaced, and still answers for the
    // columns not treated here, such as the number and the name.
    AddModifyListView->OnGetFieldText = [cells = AddModifyListView->OnGetFieldText](TCDSListView &Sender,
                                                                                   int FieldTag, QString &FieldVal) {
        const QString name = Sender.QueryColFields().Items(FieldTag).FieldName();
        TField *f = Sender.Dataset()->FieldByName(name);
        // value() returns an empty string for an index outside the list, so a category of 0 shows
        // as blank.
        if (name == QLatin1String("TravelCategory_LinkNo"))
            FieldVal = CategoryNames().value(f->AsInteger() - 1);
        else if (name == kRateFields[0] || name == kRateFields[1])
            FieldVal = f->IsNull() ? QString() : FormatCents(qint64(std::llround(f->AsFloat()))) + QLatin1Char('%');
        else if (name == kAmountFields[0] || name == kAmountFields[1])
            FieldVal = f->IsNull() ? QString() : FormatCents(f->AsLargeInt());
        else if (cells)
            cells(Sender, FieldTag, FieldVal);
    };

    AskWarning = [this](const QString &Text) {
        return QMessageBox::warning(this, QStringLiteral("Warning"), Text, QMessageBox::Ok | QMessageBox::Cancel) ==
               QMessageBox::Ok;
    };

    // The module has to exist and be handed to the base before the query is sorted. SortNo sets
    // the order of the rows in the list.
    dmTravelType = TDMBaseLocalDatasnap::Create<TDMLocalTravelType>(Connection);
    SetDMLocalDSProvider(dmTravelType.get());
    AddUpdateQuery().SetIndexFieldNames(QStringLiteral("SortNo"));
    SetRowDragging(true);

    connect(EditTravelType, &QLineEdit::textEdited, this, &TfmModifyTravelTypeDlg::FieldChange);
    connect(ComboBoxCategory, &QComboBox::activated, this, &TfmModifyTravelTypeDlg::FieldChange);
    connect(MoveUpButton, &QPushButton::clicked, this, [this] { MoveSelectedUp(); });
    connect(MoveDownButton, &QPushButton::clicked, this, [this] { MoveSelectedDown(); });
}

TfmModifyTravelTypeDlg::~TfmModifyTravelTypeDlg() = default;

void TfmModifyTravelTypeDlg::UpdateFieldsFromGrid()
{
    TClientDataSet &ds = AddUpdateQuery();
    EditTTNo->setText(ds.FieldByName(QStringLiteral("TravelTypeNo"))->AsString());
    EditTravelType->setText(ds.FieldByName(QStringLiteral("TravelType"))->AsString());
    // A category of 0 gives index -1, which leaves the box with nothing selected;
    // UpdateGridFromFields turns -1 back into 0, so such a row survives an update unchanged.
    ComboBoxCategory->setCurrentIndex(ds.FieldByName(QStringLiteral("TravelCategory_LinkNo"))->AsInteger() - 1);
    Show(EditInsideRate, ds.FieldByName(kRateFields[0]), true);
    Show(EditOutsideRate, ds.FieldByName(kRateFields[1]), true);
    Show(EditInsideAmt, ds.FieldByName(kAmountFields[0]), false);
    Show(EditOutsideAmt, ds.FieldByName(kAmountFields[1]), false);
    // The edits now equal the row, so there is nothing to update until FieldChange runs.
    EnableButtons(false, false, false);
}

void TfmModifyTravelTypeDlg::UpdateGridFromFields()
{
    TClientDataSet &ds = AddUpdateQuery();
    ds.FieldByName(QStringLiteral("TravelType"))->SetAsString(EditTravelType->text());
    ds.FieldByName(QStringLiteral("TravelCategory_LinkNo"))->SetAsInteger(ComboBoxCategory->currentIndex() + 1);
    Store(EditInsideRate, ds.FieldByName(kRateFields[0]), true);
    Store(EditOutsideRate, ds.FieldByName(kRateFields[1]), true);
    Store(EditInsideAmt, ds.FieldByName(kAmountFields[0]), false);
    Store(EditOutsideAmt, ds.FieldByName(kAmountFields[1]), false);
}

void TfmModifyTravelTypeDlg::FieldChange()
{
    EnableButtons(false, true, false);
}

// Returning false means that nothing was applied, which happens when the user answers the warning
// with Cancel. With Ok the save goes on even without an international air type.
bool TfmModifyTravelTypeDlg::ApplyChanges(QObject *Sender)
{
    TClientDataSet &ds = AddUpdateQuery();
    // Ends an edit still open on the current row, so that the scan below reads settled values.
    ds.CheckBrowseMode();
    QList<QPair<int, QString>> types;
    // The scan moves the dataset's own cursor, so the list is kept from following it until the row
    // is restored.
    AddModifyListView->DisableControls();
    const int current = ds.RecNo();
    for (int r = 1; r <= ds.RecordCount(); ++r) {
        ds.SetRecNo(r);
        types << qMakePair(ds.FieldByName(QStringLiteral("TravelCategory_LinkNo"))->AsInteger(),
                           ds.FieldByName(QStringLiteral("TravelType"))->AsString());
    }
    // Record numbers start at 1; with no current row there is nothing to go back to.
    if (current > 0)
        ds.SetRecNo(current);
    AddModifyListView->EnableControls();
    if (!HasIntlAirType(types) && !AskWarning(IntlWarning()))
        return false;
    return TFmBaseAddModifyCDSDlg::ApplyChanges(Sender);
}

VESKO_REGISTER_SHELL_ACTION(TfmModifyTravelTypeDlg, QStringLiteral("TfmModifyTravelTypeDlg"),
                            [](QWidget *Owner, const QVariantMap &) {
                                TfmModifyTravelTypeDlg dlg(Owner);
                                dlg.exec();
                            })
