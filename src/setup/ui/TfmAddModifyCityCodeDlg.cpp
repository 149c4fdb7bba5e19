/*
 * Maintains the list of city codes and also serves as a picker for one. Rows move between grid and
 * fields through UpdateFieldsFromGrid and UpdateGridFromFields, with CheckAddUpdate guarding code,
 * name and duplicates. SelCityCode carries the choice both ways: SelectCityCode sets it before the
 * dialog opens, FormShow selects the matching row, and ApplyChanges replaces it with the code in
 * the edit after a save. Coordinates are fractional degrees in the data but whole ten-thousandths
 * in the edits.
 */
#include "setup/ui/TfmAddModifyCityCodeDlg.h"

#include "controls/ControlErrors.h"
#include "controls/TCDSListView.h"
#include "controls/TDecimalEdit.h"
#include "controls/TShellActions.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "setup/ui/TUpperCaseValidator.h"
#include "setup/client/TDMLocalCityCode.h"

#include <QtCore/QItemSelectionModel>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <cmath>

namespace
{
// The space key does nothing (a pasted blank is caught by the check).
class TNoSpaceKey : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        // Returning true swallows the key press before the edit sees it. Pasted text does not come
        // this way.
        if (Event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(Event)->key() == Qt::Key_Space)
            return true;
        return QObject::eventFilter(Watched, Event);
    }
};

// Belongs to the four decimals set on the coordinate edits and printed by Coordinate; the three
// must change together.
constexpr double kCoordinateScale = 10000.0;

// A null coordinate gives an empty cell, which keeps it apart from a real 0.0000.
QString Coordinate(TField *F)
{
    return F->IsNull() ? QString() : QString::number(F->AsFloat(), 'f', 4);
}
} // namespace

TfmAddModifyCityCodeDlg::TfmAddModifyCityCodeDlg(QWidget *Owner, TDMAppServerClient *Connection)
    : TFmBaseAddModifyCDSDlg(Owner, true)
{
    setObjectName(QStringLiteral("fmAddModifyCityCodeDlg"));
    setWindowTitle(QStringLiteral("Add/Modify City Codes"));
    auto *grid = new QGridLayout(Panel1);
    int row = 0;
    // Lays out label and control pairs two to a row: number 3, counted from 0, goes to row 1,
    // columns 2 and 3.
    auto add = [&](const char *Caption, QWidget *Edit, const char *Name) {
        Edit->setObjectName(QString::fromLatin1(Name));
        auto *l = new QLabel(QString::fromLatin1(Caption), Panel1);
        grid->addWidget(l, row / 2, (row % 2) * 2);
        grid->addWidget(Edit, row / 2, (row % 2) * 2 + 1);
        ++row;
    };
    EditCityCode = new QLineEdit(Panel1);
    EditCityCode->setMaxLength(3);
    EditCityCode->setValidator(new TUpperCaseValidator(EditCityCode));
    // The edit is the filter's parent and so frees it.
    EditCityCode->installEventFilter(new TNoSpaceKey(EditCityCode));
    add("City Code", EditCityCode, "EditCityCode");
    EditCityName = new QLineEdit(Panel1);
    EditCityName->setMaxLength(80);
    add("City Name", EditCityName, "EditCityName");
    EditStateProvince = new QLineEdit(Panel1);
    EditStateProvince->setMaxLength(80);
    add("State/Province", EditStateProvince, "EditStateProvince");
    EditCountry = new QLineEdit(Panel1);
    EditCountry->setMaxLength(2);
    add("Country", EditCountry, "EditCountry");
    ComboBoxDomIntl = new QComboBox(Panel1);
    ComboBoxDomIntl->addItems({QStringLiteral("Domestic"), QStringLiteral("International")});
    add("Dom/Intl", ComboBoxDomIntl, "ComboBoxDomIntl");
    EditLatitude = new TDecimalEdit(Panel1);
    EditLongitude = new TDecimalEdit(Panel1);
    for (TDecimalEdit *e : {EditLatitude, EditLongitude}) {
        e->SetDecimals(4);
        e->SetAllowBlank(true);
    }
    add("Latitude", EditLatitude, "EditLatitude");
    add("Longitude", EditLongitude, "EditLongitude");
    ComboBoxType = new QComboBox(Panel1);
    ComboBoxType->addItems({QStringLiteral("Airport"), QStringLiteral("Train Station")});
    add("Type", ComboBoxType, "ComboBoxType");

    TCDSListColumns &columns = AddModifyListView->QueryColFields();
    columns.Add(QStringLiteral("City Code"), QStringLiteral("city"));
    columns.Add(QStringLiteral("City Name"), QStringLiteral("cityName"));
    columns.Add(QStringLiteral("State/Province"), QStringLiteral("stateCountry"));
    columns.Add(QStringLiteral("Country"), QStringLiteral("countryCode"));
    columns.Add(QStringLiteral("Dom/Intl"), QStringLiteral("inter_LinkCode"));
    columns.Add(QStringLiteral("Latitude"), QStringLiteral("latitude"));
    columns.Add(QStringLiteral("Longitude"), QStringLiteral("longitude"));
    columns.Add(QStringLiteral("Type"), QStringLiteral("codeType"));
    // Shows words for the stored codes and fixed decimals for coordinates. The handler installed
    // before is captured ahead of the assignment and still serves the remaining columns. Domestic
    // needs "D" and Train Station needs "R"; other values, null included, read as International
    // and Airport, the same rule UpdateFieldsFromGrid follows.
    AddModifyListView->OnGetFieldText = [this, cells = AddModifyListView->OnGetFieldText](
                                            TCDSListView &Sender, int FieldTag, QString &FieldVal) {
        // Lower case makes the comparison independent of how the column was declared.
        const QString name = Sender.QueryColFields().Items(FieldTag).FieldName().toLower();
        TClientDataSet &ds = *Sender.Dataset();
        if (name == QLatin1String("inter_linkcode"))
            FieldVal = ComboBoxDomIntl->itemText(ds.FieldByName(QStringLiteral("inter_LinkCode"))->AsString() ==
                                                         QLatin1String("D")
                                                     ? 0
                                                     : 1);
        else if (name == QLatin1String("codetype"))
            FieldVal = ComboBoxType->itemText(ds.FieldByName(QStringLiteral("codeType"))->AsString() == QLatin1String("R")
                                                  ? 1
                                                  : 0);
        else if (name == QLatin1String("latitude") || name == QLatin1String("longitude"))
            FieldVal = Coordinate(ds.FieldByName(name));
        else if (cells)
            cells(Sender, FieldTag, FieldVal);
    };

    DMLocalCityCode = TDMBaseLocalDatasnap::Create<TDMLocalCityCode>(Connection);
    SetDMLocalDSProvider(DMLocalCityCode.get());
    // Listed in code order.
    AddUpdateQuery().SetIndexFieldNames(QStringLiteral("city"));

    // The code has its own handler because typing a code is what allows Add; the other fields can
    // at most keep it enabled.
    connect(EditCityCode, &QLineEdit::textEdited, this, &TfmAddModifyCityCodeDlg::EditCityCodeChange);
    for (QLineEdit *e : {static_cast<QLineEdit *>(EditCityName), EditStateProvince, EditCountry,
                         static_cast<QLineEdit *>(EditLatitude), static_cast<QLineEdit *>(EditLongitude)})
        connect(e, &QLineEdit::textEdited, this, &TfmAddModifyCityCodeDlg::OtherFieldChange);
    for (QComboBox *c : {ComboBoxDomIntl, ComboBoxType})
        connect(c, &QComboBox::activated, this, &TfmAddModifyCityCodeDlg::OtherFieldChange);
    connect(AddModifyListView, &TCDSListView::DblClick, this, &TfmAddModifyCityCodeDlg::AddModifyListViewDblClick);
}

TfmAddModifyCityCodeDlg::~TfmAddModifyCityCodeDlg() = default;

void TfmAddModifyCityCodeDlg::FormShow()
{
    // The base goes first, so that the row selected here is not replaced by what it does on
    // showing.
    TFmBaseAddModifyCDSDlg::FormShow();
    if (SelCityCode.isEmpty())
        return;
    TClientDataSet &ds = AddUpdateQuery();
    // The comparison below is exact and the edit produces upper case, so the wanted code is raised
    // to match.
    const QString code = SelCityCode.toUpper();
    for (int r = 1; r <= ds.RecordCount(); ++r) {
        ds.SetRecNo(r);
        if (ds.FieldByName(QStringLiteral("city"))->AsString() == code) {
            // The first match wins. A code may be listed both as an airport and as a train
            // station, and the type is not looked at here.
            AddModifyListView->SelectRow(r - 1);
            return;
        }
    }
}

QString TfmAddModifyCityCodeDlg::TypeCode() const
{
    return ComboBoxType->currentIndex() == 1 ? QStringLiteral("R") : QStringLiteral("A");
}

void TfmAddModifyCityCodeDlg::UpdateFieldsFromGrid()
{
    TClientDataSet &ds = AddUpdateQuery();
    EditCityCode->setText(ds.FieldByName(QStringLiteral("city"))->AsString());
    EditCityName->setText(ds.FieldByName(QStringLiteral("cityName"))->AsString());
    EditStateProvince->setText(ds.FieldByName(QStringLiteral("stateCountry"))->AsString());
    EditCountry->setText(ds.FieldByName(QStringLiteral("countryCode"))->AsString());
    ComboBoxDomIntl->setCurrentIndex(ds.FieldByName(QStringLiteral("inter_LinkCode"))->AsString() == QLatin1String("D") ? 0 : 1);
    for (auto [edit, name] : {std::pair{EditLatitude, "latitude"}, std::pair{EditLongitude, "longitude"}}) {
        TField *f = ds.FieldByName(QString::fromLatin1(name));
        // Rounding matters because the product of a binary fraction may fall just short of the
        // whole number: 40.6413 has to become 406413 and not 406412. Null stays blank.
        if (f->IsNull())
            edit->SetIsBlank(true);
        else
            edit->SetValue(qint64(std::llround(f->AsFloat() * kCoordinateScale)));
    }
    ComboBoxType->setCurrentIndex(ds.FieldByName(QStringLiteral("codeType"))->AsString() == QLatin1String("R") ? 1 : 0);
    // The fields now mirror the row, so there is nothing to add or update until the user edits
    // something.
    EnableButtons(false, false, true);
}

void TfmAddModifyCityCodeDlg::UpdateGridFromFields()
{
    TClientDataSet &ds = AddUpdateQuery();
    // A new row gets its key here; an updated one keeps the cityNo it has.
    if (ds.State() == dsInsert)
        ds.FieldByName(QStringLiteral("cityNo"))->SetAsLargeInt(RecNoIndex());
    ds.FieldByName(QStringLiteral("city"))->SetAsString(EditCityCode->text());
    ds.FieldByName(QStringLiteral("cityName"))->SetAsString(EditCityName->text());
    ds.FieldByName(QStringLiteral("stateCountry"))->SetAsString(EditStateProvince->text());
    ds.FieldByName(QStringLiteral("countryCode"))->SetAsString(EditCountry->text());
    ds.FieldByName(QStringLiteral("inter_LinkCode"))
        ->SetAsString(ComboBoxDomIntl->currentIndex() == 0 ? QStringLiteral("D") : QStringLiteral("I"));
    for (auto [edit, name] : {std::pair{EditLatitude, "latitude"}, std::pair{EditLongitude, "longitude"}}) {
        TField *f = ds.FieldByName(QString::fromLatin1(name));
        // Blank is stored as null. Otherwise the scaling is undone: -737781 becomes -73.7781.
        if (edit->IsBlank())
            f->Clear();
        else
            f->SetAsFloat(double(edit->Value()) / kCoordinateScale);
    }
    ds.FieldByName(QStringLiteral("codeType"))->SetAsString(TypeCode());
}

// Throws on the first rule broken. A bad code also turns Add off, and it stays off until the code
// itself is edited, because OtherFieldChange never switches it back on.
void TfmAddModifyCityCodeDlg::CheckAddUpdate(bool IsAdd)
{
    const QString code = EditCityCode->text();
    if (code.contains(QLatin1Char(' '))) {
        AddButton->setEnabled(false);
        throw Exception(QStringLiteral("City Code Cannot Contain Spaces"));
    }
    // The edit's length limit stops longer input, so this catches codes that are too short or
    // empty.
    if (code.size() != 3) {
        AddButton->setEnabled(false);
        throw Exception(QStringLiteral("City Code Must Be Three Characters"));
    }
    // The buttons are left alone here, since the code is fine and filling in the name is enough to
    // try again.
    if (EditCityName->text().isEmpty()) {
        EditCityName->setFocus();
        throw Exception(QStringLiteral("City Name Must Not Be Blank"));
    }
    TClientDataSet &ds = AddUpdateQuery();
    // An updated row must not count as its own duplicate, so its record number is skipped. Records
    // start at 1, so 0 skips nothing for an add.
    const int selected = IsAdd ? 0 : AddModifyListView->ItemIndex() + 1;
    const QString type = TypeCode();
    // The search walks the dataset the list displays, so the list is held still meanwhile.
    AddModifyListView->DisableControls();
    bool duplicate = false;
    for (int r = 1; r <= ds.RecordCount() && !duplicate; ++r) {
        if (r == selected)
            continue;
        ds.SetRecNo(r);
        // Reduces the stored type the way the combo does: whatever is not "R" counts as "A". A
        // duplicate needs both code and type equal, so ABC may exist once as an airport and once
        // as a train station.
        const QString rowType = ds.FieldByName(QStringLiteral("codeType"))->AsString() == QLatin1String("R")
                                    ? QStringLiteral("R")
                                    : QStringLiteral("A");
        duplicate = ds.FieldByName(QStringLiteral("city"))->AsString() == code && rowType == type;
    }
    // The search moved the current record; an update has to land on the selected row again.
    if (selected > 0)
        ds.SetRecNo(selected);
    // Comes before the throw, so that a duplicate does not leave the list disabled.
    AddModifyListView->EnableControls();
    if (duplicate) {
        // Both buttons go off, because the same code and type would be refused either way.
        AddButton->setEnabled(false);
        UpdateButton->setEnabled(false);
        throw Exception(QStringLiteral("Duplicate City Code"));
    }
}

void TfmAddModifyCityCodeDlg::EditCityCodeChange()
{
    const bool typed = !EditCityCode->text().isEmpty();
    // Retyping the code offers both choices, a new city or a change to the selected one; an empty
    // code offers neither.
    EnableButtons(typed, typed, true);
}

void TfmAddModifyCityCodeDlg::OtherFieldChange()
{
    const bool typed = !EditCityCode->text().isEmpty();
    // Add keeps its state and is lost when the code is empty. After a row is loaded, changing just
    // the name therefore enables Update but not Add.
    EnableButtons(AddButton->isEnabled() && typed, typed, true);
}

bool TfmAddModifyCityCodeDlg::ApplyChanges(QObject *Sender)
{
    const bool saved = TFmBaseAddModifyCDSDlg::ApplyChanges(Sender);
    // Set after a successful save, so a failed one leaves the earlier choice standing.
    // SelectCityCode returns this value.
    if (saved)
        SelCityCode = EditCityCode->text();
    return saved;
}

void TfmAddModifyCityCodeDlg::AddModifyListViewDblClick()
{
    // In picking mode a double click does what Button1 does; otherwise it is ignored.
    if (AllowDoubleClickToSelect)
        Button1Click();
}

// Opens the dialog on CityCode and returns the code chosen. Cancel gives an empty string and not
// the code passed in, so callers can tell that nothing was picked.
QString SelectCityCode(const QString &CityCode, QWidget *Owner)
{
    TfmAddModifyCityCodeDlg dlg(Owner);
    dlg.SelCityCode = CityCode;
    dlg.AllowDoubleClickToSelect = true;
    if (dlg.exec() != QDialog::Accepted)
        return QString();
    return dlg.SelCityCode;
}

// Args: "CityCode", the code to select; "Edit", an object whose "text" takes the chosen code.
VESKO_REGISTER_SHELL_ACTION(AddModifyCityCode, QStringLiteral("AddModifyCityCode"),
                            [](QWidget *Owner, const QVariantMap &Args) {
                                const QString code = SelectCityCode(Args.value(QStringLiteral("CityCode")).toString(), Owner);
                                // With no "Edit" object, or after Cancel, nothing is written and
                                // the caller's text stays as it was.
                                if (QObject *edit = Args.value(QStringLiteral("Edit")).value<QObject *>(); edit && !code.isEmpty())
                                    edit->setProperty("text", code);
                            })
// The setup menu's entry: the list to maintain, nothing to hand back.
VESKO_REGISTER_SHELL_ACTION(TfmAddModifyCityCodeDlg, QStringLiteral("TfmAddModifyCityCodeDlg"),
                            [](QWidget *Owner, const QVariantMap &) { SelectCityCode(QString(), Owner); })
