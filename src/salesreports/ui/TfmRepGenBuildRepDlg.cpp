/*
 * Edits a report definition: a title and an ordered list of columns held by m_report and loaded
 * from or saved to a file. The list shows a cursor cloned from the definition's column data, so
 * edits reach the definition directly. UpdateFieldsFromGrid carries a row into the edit controls
 * and UpdateGridFromFields carries the controls back. New, Open and Save finish in ShowDefinition,
 * which attaches the list again and restarts the numbering counters. Closing and opening go
 * through CanClose, which settles pending edits before it asks about unsaved changes.
 */
#include "salesreports/ui/TfmRepGenBuildRepDlg.h"

#include "controls/ControlErrors.h"
#include "controls/TCDSListView.h"
#include "controls/TNumEdit.h"
#include "controls/TShellActions.h"
#include "foundation/translation/TranslationManager.h"
#include "framework/client/SessionRoutines.h"
#include "framework/client/TGlobalDefaults.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "salesreports/catalog/RepGenFields.h"
#include "salesreports/server/RepGenFieldCaptions.h"
#include "salesreports/server/TDMReportGeneratorReport.h"
#include "salesreports/ui/TfmOpenRptDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace
{
// The positions in these three lists are the codes stored in the Level, Sort and Calculation
// fields, so reordering or inserting an entry would change the meaning of saved reports.
const QStringList sLevels{QStringLiteral("Level 1"), QStringLiteral("Level 2")};
const QStringList sSorts{QStringLiteral("None"), QStringLiteral("Ascending"), QStringLiteral("Descending")};
const QStringList sCalculations{QStringLiteral("None"),    QStringLiteral("Sum"),   QStringLiteral("Min"),
                                QStringLiteral("Max"),     QStringLiteral("Average"), QStringLiteral("Median"),
                                QStringLiteral("Count"),   QStringLiteral("Percent of Total")};

// The UDID number a catalogue entry stands for, 0 for the other entries.
int UDIDNumberOf(int FieldNo)
{
    // The UDID entries lie in three separate blocks of field numbers that together cover 1 to 999.
    // Fields 65 to 84 give 1 to 20, fields 95 to 173 give 21 to 99, and fields 223 to 1122 give
    // 100 to 999; for example, field 95 gives 95 - 74 = 21.
    if (FieldNo >= 65 && FieldNo <= 84)
        return FieldNo - 64;
    if (FieldNo >= 95 && FieldNo <= 173)
        return FieldNo - 74;
    if (FieldNo >= 223 && FieldNo <= 1122)
        return FieldNo - 123;
    return 0;
}

TField *Col(TClientDataSet &Ds, const char *Name)
{
    return Ds.FieldByName(QString::fromLatin1(Name));
}
} // namespace

TfmRepGenBuildRepDlg::TfmRepGenBuildRepDlg(QWidget *Owner, bool Modal)
    : TFmBaseAddModifyCDSDlg(Owner, Modal), m_report(std::make_unique<TDMReportGeneratorReport>())
{
    setObjectName(QStringLiteral("fmRepGenBuildRepDlg"));
    setWindowTitle(QStringLiteral("Build Report Generator Report"));
    resize(820, 560);

    // Relies on the base class having installed a QVBoxLayout; the cast would give null for
    // another kind. The heading block goes in at position 0, above the base's own content.
    auto *main = qobject_cast<QVBoxLayout *>(layout());
    auto *head = new QGridLayout;
    ReportName = new QLineEdit(this);
    ReportName->setObjectName(QStringLiteral("ReportName"));
    Title = new QLineEdit(this);
    Title->setObjectName(QStringLiteral("Title"));
    Title->setMaxLength(255);
    head->addWidget(new QLabel(QStringLiteral("Report Name"), this), 0, 0);
    head->addWidget(ReportName, 0, 1);
    head->addWidget(new QLabel(QStringLiteral("Description"), this), 1, 0);
    head->addWidget(Title, 1, 1);
    auto *files = new QHBoxLayout;
    auto button = [this](const char *Name, const char *Caption) {
        auto *b = new QPushButton(QString::fromLatin1(Caption), this);
        b->setObjectName(QString::fromLatin1(Name));
        return b;
    };
    ButtonNew = button("ButtonNew", "New");
    ButtonOpen = button("ButtonOpen", "Open");
    ButtonSave = button("ButtonSave", "Save");
    ButtonSaveAs = button("ButtonSaveAs", "Save As...");
    for (QPushButton *b : {ButtonNew, ButtonOpen, ButtonSave, ButtonSaveAs})
        files->addWidget(b);
    files->addStretch();
    head->addLayout(files, 2, 0, 1, 2);
    main->insertLayout(0, head);

    auto *edits = new QGridLayout(Panel1);
    ComboBoxFieldNames = new QComboBox(Panel1);
    ComboBoxFieldNames->setObjectName(QStringLiteral("ComboBoxFieldNames"));
    NumEditSize = new TNumEdit(Panel1);
    NumEditSize->setObjectName(QStringLiteral("NumEditSize"));
    NumEditGap = new TNumEdit(Panel1);
    NumEditGap->setObjectName(QStringLiteral("NumEditGap"));
    for (TNumEdit *e : {NumEditSize, NumEditGap}) {
        // Blank is allowed because an empty size or gap is stored as null, which is distinct from
        // an entered 0.
        e->SetAllowBlank(true);
        e->SetMin(0);
        e->SetMax(999);
    }
    EditCaption = new QLineEdit(Panel1);
    EditCaption->setObjectName(QStringLiteral("EditCaption"));
    EditCaption->setMaxLength(80);
    ComboBoxLevel = new QComboBox(Panel1);
    ComboBoxLevel->setObjectName(QStringLiteral("ComboBoxLevel"));
    ComboBoxLevel->addItems(sLevels);
    ComboBoxSort = new QComboBox(Panel1);
    ComboBoxSort->setObjectName(QStringLiteral("ComboBoxSort"));
    ComboBoxSort->addItems(sSorts);
    ComboBoxCalculation = new QComboBox(Panel1);
    ComboBoxCalculation->setObjectName(QStringLiteral("ComboBoxCalculation"));
    ComboBoxCalculation->addItems(sCalculations);
    CheckBoxSubTotal = new QCheckBox(QStringLiteral("SubTotal"), Panel1);
    CheckBoxSubTotal->setObjectName(QStringLiteral("CheckBoxSubTotal"));
    CheckBoxTotal = new QCheckBox(QStringLiteral("Total"), Panel1);
    CheckBoxTotal->setObjectName(QStringLiteral("CheckBoxTotal"));
    BtnMoveUp = new QPushButton(QStringLiteral("Move Up"), Panel1);
    BtnMoveUp->setObjectName(QStringLiteral("BtnMoveUp"));
    BtnMoveUp->setToolTip(QStringLiteral("Move selected item up in the list"));
    BtnMoveDown = new QPushButton(QStringLiteral("Move Down"), Panel1);
    BtnMoveDown->setObjectName(QStringLiteral("BtnMoveDown"));
    BtnMoveDown->setToolTip(QStringLiteral("Move selected item down in the list"));
    int row = 0;
    auto labelled = [&](const char *Caption, QWidget *W, int Column) {
        edits->addWidget(new QLabel(QString::fromLatin1(Caption), Panel1), row, Column);
        edits->addWidget(W, row, Column + 1);
    };
    labelled("Field Name", ComboBoxFieldNames, 0);
    labelled("Caption", EditCaption, 2);
    ++row;
    labelled("Size", NumEditSize, 0);
    labelled("Gap", NumEditGap, 2);
    ++row;
    labelled("Level", ComboBoxLevel, 0);
    labelled("Sort", ComboBoxSort, 2);
    ++row;
    labelled("Calculation", ComboBoxCalculation, 0);
    edits->addWidget(CheckBoxSubTotal, row, 2);
    edits->addWidget(CheckBoxTotal, row, 3);
    ++row;
    edits->addWidget(BtnMoveUp, row, 0);
    edits->addWidget(BtnMoveDown, row, 1);

    // The list base's "Ok" closes here; the definition is saved by its own buttons.
    Button1->setText(QStringLiteral("Close"));
    // A null slot removes every connection from this signal to the dialog. Without it, a click
    // would run the base's handler as well as reject.
    QObject::disconnect(Button1, &QPushButton::clicked, this, nullptr);
    // Closing by way of reject brings in the CanClose check.
    connect(Button1, &QPushButton::clicked, this, &TfmRepGenBuildRepDlg::reject);
    Button2->hide();

    // The three questions to the user are function members, so they can be replaced without
    // opening real windows. No is the default button, so a stray Enter does not discard changes.
    AskYesNo = [](QWidget *Parent, const QString &Question) {
        return QMessageBox::warning(Parent, QStringLiteral("Warning"), Question, QMessageBox::Yes | QMessageBox::No,
                                    QMessageBox::No) == QMessageBox::Yes;
    };
    ChooseReport = [](QWidget *Parent, TDMReportGeneratorReport &Report) {
        TfmOpenRptDialog dlg(Parent);
        // The dialog reads files into the module lent here and replaces its definition, so the
        // caller should not pass one it wants to keep.
        dlg.DMReportGeneratorReport = &Report;
        return dlg.exec() == QDialog::Accepted ? dlg.SelectedFileName() : QString();
    };
    ChooseSaveFile = [](QWidget *Parent, const QString &Folder, const QString &FileName) {
        QFileDialog dlg(Parent, QStringLiteral("Save Report"), Folder);
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        // A name typed without an extension gets this one, so "sales" is returned as "sales.rpt".
        dlg.setDefaultSuffix(QStringLiteral("rpt"));
        dlg.setNameFilters({QStringLiteral("Report files (*.rpt)"), QStringLiteral("All files (*.*)")});
        if (!FileName.isEmpty())
            dlg.selectFile(FileName);
        return dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty() ? dlg.selectedFiles().first()
                                                                                 : QString();
    };

    connect(ButtonNew, &QPushButton::clicked, this, &TfmRepGenBuildRepDlg::ButtonNewClick);
    connect(ButtonOpen, &QPushButton::clicked, this, &TfmRepGenBuildRepDlg::ButtonOpenClick);
    connect(ButtonSave, &QPushButton::clicked, this, &TfmRepGenBuildRepDlg::ButtonSaveClick);
    connect(ButtonSaveAs, &QPushButton::clicked, this, &TfmRepGenBuildRepDlg::ButtonSaveAsClick);
    connect(BtnMoveUp, &QPushButton::clicked, this, &TfmRepGenBuildRepDlg::BtnMoveUpClick);
    connect(BtnMoveDown, &QPushButton::clicked, this, &TfmRepGenBuildRepDlg::BtnMoveDownClick);
    connect(ReportName, &QLineEdit::textChanged, this, &TfmRepGenBuildRepDlg::ControlChanged);
    // activated fires for a choice made by the user and not for setCurrentIndex, so loading a row
    // does not replace its stored size with the catalogue's.
    connect(ComboBoxFieldNames, &QComboBox::activated, this, &TfmRepGenBuildRepDlg::FieldChosen);
    for (QComboBox *c : {ComboBoxFieldNames, ComboBoxLevel, ComboBoxSort, ComboBoxCalculation})
        connect(c, &QComboBox::currentIndexChanged, this, &TfmRepGenBuildRepDlg::ControlChanged);
    // textEdited reports typing alone, so filling these edits from a row does not call
    // ControlChanged.
    for (QLineEdit *e : {static_cast<QLineEdit *>(NumEditSize), static_cast<QLineEdit *>(NumEditGap), EditCaption})
        connect(e, &QLineEdit::textEdited, this, &TfmRepGenBuildRepDlg::ControlChanged);
    for (QCheckBox *c : {CheckBoxSubTotal, CheckBoxTotal})
        connect(c, &QCheckBox::toggled, this, &TfmRepGenBuildRepDlg::ControlChanged);

    // The definition has to exist before CloneColumns below, which clones its column data.
    m_report->NewReport();
    // One entry per UDID number: an agency may lack rows for some numbers.
    UDIDDescList = QStringList(999, QString());
    // Number 1 goes to slot 0 and number 999 to slot 998; numbers outside that range are skipped.
    // This must be done before FillFieldList, which builds the UDID names from these texts.
    for (const TGlobalDefaults::TNumberedText &d : TGlobalDefaults::Instance().UDIDDescNoList)
        if (d.No >= 1 && d.No <= 999)
            UDIDDescList[int(d.No) - 1] = d.Text;
    SetupListColumns();
    CloneColumns();
    // Made after CloneColumns has given the list its dataset, so it hooks the selection model in
    // use by then.
    connect(AddModifyListView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TFmBaseAddModifyCDSDlg::ListSelectionChanged, Qt::UniqueConnection);
    FillFieldList();
    Reset(false);
    // The first row added gets RecNo 1 and IndexNo 1; UpdateGridFromFields hands these out and
    // counts on.
    fRecNo = 1;
    fIndexNo = 1;
}

TfmRepGenBuildRepDlg::~TfmRepGenBuildRepDlg()
{
    // m_report is freed as soon as this body ends, while the list view lives on until the base
    // classes are torn down. Detaching it keeps the list from reading rows of a definition that is
    // gone.
    AddModifyListView->SetDataset(nullptr);
}

QString TfmRepGenBuildRepDlg::FieldDisplayName(int FieldNo) const
{
    // The number is padded to three digits so that sorting by name also sorts by number: field 95
    // shows as "UDID #021" followed by its description in brackets. A number without a description
    // shows empty brackets.
    if (const int udid = UDIDNumberOf(FieldNo))
        return QStringLiteral("UDID #%1 (%2)").arg(udid, 3, 10, QLatin1Char('0')).arg(UDIDDescList.value(udid - 1));
    // Reached for the entries that are not UDIDs; a number outside the catalogue gives an empty
    // name.
    if (FieldNo < 1 || FieldNo > TDMReportGeneratorReport::MaxFieldNo)
        return {};
    return RepGenFieldCaptions::FieldCaption(FieldNo, Translate::TranslationManager());
}

void TfmRepGenBuildRepDlg::FillFieldList()
{
    struct TEntry
    {
        QString Name;
        int No;
    };
    QVector<TEntry> entries;
    entries.reserve(TDMReportGeneratorReport::MaxFieldNo);
    for (int n = 1; n <= TDMReportGeneratorReport::MaxFieldNo; ++n)
        entries.append({FieldDisplayName(n), n});
    // Sorted by the displayed name without regard to case; entries with equal names keep their
    // field number order.
    std::stable_sort(entries.begin(), entries.end(), [](const TEntry &A, const TEntry &B) {
        return QString::compare(A.Name, B.Name, Qt::CaseInsensitive) < 0;
    });
    // Clearing and filling change the current index, which would otherwise call ControlChanged
    // repeatedly.
    const QSignalBlocker block(ComboBoxFieldNames);
    ComboBoxFieldNames->clear();
    // After sorting, the position says nothing about the field, so the field number travels as
    // item data; the rest of the dialog reads it through currentData and findData.
    for (const TEntry &e : entries)
        ComboBoxFieldNames->addItem(e.Name, e.No);
    // Qt selects the first item added to an empty combo, so the choice has to be taken back to
    // have no field chosen at the start.
    ComboBoxFieldNames->setCurrentIndex(-1);
}

void TfmRepGenBuildRepDlg::SetupListColumns()
{
    TCDSListColumns &cols = AddModifyListView->QueryColFields();
    auto text = [this](const char *Caption, const char *Field, std::function<QString(TClientDataSet &)> Show) {
        TCDSListColumn &c = AddModifyListView->QueryColFields().Add(QString::fromLatin1(Caption), QString::fromLatin1(Field));
        // The text is read from the list's own cursor through AddUpdateQuery, not from the
        // callback's arguments. A column given no Show function keeps the list's standard text.
        if (Show)
            c.OnGetText = [this, Show](TCDSListView &, TCDSListColumn &, QString &Value, int) { Value = Show(AddUpdateQuery()); };
    };
    Q_UNUSED(cols);
    auto yes = [](TClientDataSet &Ds, const char *Name) {
        return Col(Ds, Name)->AsBoolean() ? QStringLiteral("Yes") : QString();
    };
    // value() returns an empty string for a code outside the list, so an odd stored level shows as
    // blank instead of failing.
    text("Level", "Level", [](TClientDataSet &Ds) { return sLevels.value(Col(Ds, "Level")->AsInteger()); });
    text("Name", "FieldNo", [this](TClientDataSet &Ds) { return FieldDisplayName(Col(Ds, "FieldNo")->AsInteger()); });
    text("Caption", "Caption", nullptr);
    text("Size", "Size", nullptr);
    text("Gap", "Gap", nullptr);
    text("Sort", "Sort", [](TClientDataSet &Ds) { return sSorts.value(Col(Ds, "Sort")->AsInteger()); });
    text("SubTotal", "SubTotal", [yes](TClientDataSet &Ds) { return yes(Ds, "SubTotal"); });
    text("Total", "Total", [yes](TClientDataSet &Ds) { return yes(Ds, "Total"); });
    text("Calculation", "Calculation", [](TClientDataSet &Ds) {
        const int c = Col(Ds, "Calculation")->AsInteger();
        // No calculation shows as an empty cell, unlike Sort, where code 0 shows the word "None".
        return c > 0 ? sCalculations.value(c) : QString();
    });
}

void TfmRepGenBuildRepDlg::Reset(bool LoadDefaults)
{
    // Clears the report name and title as well as the column controls, so ShowDefinition or the
    // caller has to fill them in again afterwards.
    ReportName->clear();
    Title->clear();
    ComboBoxFieldNames->setCurrentIndex(-1);
    NumEditSize->clear();
    NumEditGap->clear();
    EditCaption->clear();
    ComboBoxLevel->setCurrentIndex(0);
    ComboBoxSort->setCurrentIndex(0);
    ComboBoxCalculation->setCurrentIndex(0);
    CheckBoxSubTotal->setChecked(false);
    CheckBoxTotal->setChecked(false);
    // This value has no control of its own, so it must be cleared here or it would carry over from
    // the last row shown into a new one.
    m_assocFieldNo = QVariant();
    TFmBaseAddModifyCDSDlg::Reset(LoadDefaults);
    ControlChanged();
}

void TfmRepGenBuildRepDlg::CloneColumns()
{
    TClientDataSet &rows = AddUpdateQuery();
    // The clone shares its data with the definition, so a row changed through the list is changed
    // in the report too, while position and index belong to this cursor.
    rows.CloneCursor(&m_report->ReportColumnsCDS(), false, true);
    // Listed in the definition's order, so moves show at once.
    if (rows.IndexDefs().empty())
        rows.AddIndex(QStringLiteral("LevelIndex"), QStringLiteral("Level;IndexNo"));
    rows.SetIndexName(QStringLiteral("LevelIndex"));
    AddModifyListView->SetDataset(&rows);
}

void TfmRepGenBuildRepDlg::ShowDefinition()
{
    Title->setText(m_report->ReportCDS().FieldByName(QStringLiteral("Title"))->AsString());
    // The list lets go of the cursor before it is cloned again, so it does not read from it
    // halfway through.
    AddModifyListView->SetDataset(nullptr);
    CloneColumns();
    // The selection model may have been replaced or kept when the dataset was attached again.
    // Qt::UniqueConnection covers both cases: a new model is hooked, and an old one is not hooked
    // twice.
    connect(AddModifyListView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TFmBaseAddModifyCDSDlg::ListSelectionChanged, Qt::UniqueConnection);
    const int rows = AddUpdateQuery().RecordCount();
    if (rows > 0) {
        // The list counts rows from 0 and the dataset counts records from 1, so both lines mean
        // the first column. An empty definition skips this.
        AddModifyListView->SelectRow(0);
        AddModifyListView->SetCurrentRecNo(1);
        UpdateFieldsFromGrid();
    }
    // Numbering goes on after the loaded rows: with 3 columns loaded, the next one added gets
    // RecNo 4 and IndexNo 4.
    fIndexNo = rows + 1;
    fRecNo = rows + 1;
    ControlChanged();
}

void TfmRepGenBuildRepDlg::UpdateGridFromFields()
{
    // Writes to the current record and neither opens nor posts the edit, so the caller must do
    // both. A null RecNo marks a new row, which gets its number here; an existing row keeps its
    // own.
    TClientDataSet &ds = AddUpdateQuery();
    if (Col(ds, "RecNo")->IsNull())
        Col(ds, "RecNo")->SetAsInteger(fRecNo++);
    const int level = ComboBoxLevel->currentIndex() < 0 ? 0 : ComboBoxLevel->currentIndex();
    // A new row or a changed level loses its IndexNo and takes the next free one at the end of
    // this method, which puts it last in its level. With fIndexNo at 5, a column moved from Level
    // 1 to Level 2 gets 5 and the counter becomes 6. An unchanged level keeps the row's place.
    if (Col(ds, "Level")->IsNull() || Col(ds, "Level")->AsInteger() != level) {
        Col(ds, "Level")->SetAsInteger(level);
        Col(ds, "IndexNo")->Clear();
    }
    Col(ds, "FieldNo")->SetAsInteger(ComboBoxFieldNames->currentData().toInt());
    // An empty edit is stored as null and a typed 0 as 0; UpdateFieldsFromGrid makes the same
    // distinction on the way back.
    auto number = [](TNumEdit *E, TField *F) {
        if (E->text().trimmed().isEmpty())
            F->Clear();
        else
            F->SetAsInteger(int(E->Value()));
    };
    number(NumEditSize, Col(ds, "Size"));
    number(NumEditGap, Col(ds, "Gap"));
    Col(ds, "Caption")->SetAsString(EditCaption->text());
    Col(ds, "Sort")->SetAsInteger(qMax(0, ComboBoxSort->currentIndex()));
    Col(ds, "SubTotal")->SetAsBoolean(CheckBoxSubTotal->isChecked());
    Col(ds, "Total")->SetAsBoolean(CheckBoxTotal->isChecked());
    // "None" at index 0, or no choice, is stored as null, whereas Sort stores 0 for "None".
    if (ComboBoxCalculation->currentIndex() <= 0)
        Col(ds, "Calculation")->Clear();
    else
        Col(ds, "Calculation")->SetAsInteger(ComboBoxCalculation->currentIndex());
    if (m_assocFieldNo.isValid())
        Col(ds, "AssocFieldNo")->SetAsInteger(m_assocFieldNo.toInt());
    else
        Col(ds, "AssocFieldNo")->Clear();
    // Has to follow the level step above, which may have just cleared this field.
    if (Col(ds, "IndexNo")->IsNull())
        Col(ds, "IndexNo")->SetAsInteger(fIndexNo++);
}

void TfmRepGenBuildRepDlg::UpdateFieldsFromGrid()
{
    TClientDataSet &ds = AddUpdateQuery();
    if (ds.RecordCount() == 0)
        return;
    // Loading a row is not a new choice of field, so the combo's signals are held back. A field
    // number missing from the list gives index -1, which leaves the combo empty.
    const QSignalBlocker b1(ComboBoxFieldNames);
    ComboBoxFieldNames->setCurrentIndex(ComboBoxFieldNames->findData(Col(ds, "FieldNo")->AsInteger()));
    auto number = [](TNumEdit *E, TField *F) {
        if (F->IsNull())
            E->clear();
        else
            E->SetValue(F->AsInteger());
    };
    number(NumEditSize, Col(ds, "Size"));
    number(NumEditGap, Col(ds, "Gap"));
    EditCaption->setText(Col(ds, "Caption")->AsString());
    // The bounds are the last valid positions of the three lists, so a stored code out of range
    // falls to the nearest entry: a level of 5 selects "Level 2". They have to grow along with the
    // lists.
    ComboBoxLevel->setCurrentIndex(qBound(0, Col(ds, "Level")->AsInteger(), 1));
    ComboBoxSort->setCurrentIndex(qBound(0, Col(ds, "Sort")->AsInteger(), 2));
    ComboBoxCalculation->setCurrentIndex(qBound(0, Col(ds, "Calculation")->AsInteger(), 7));
    CheckBoxSubTotal->setChecked(Col(ds, "SubTotal")->AsBoolean());
    CheckBoxTotal->setChecked(Col(ds, "Total")->AsBoolean());
    // Kept aside so that UpdateGridFromFields can write it back unchanged; an invalid QVariant
    // stands for null.
    m_assocFieldNo = Col(ds, "AssocFieldNo")->IsNull() ? QVariant() : QVariant(Col(ds, "AssocFieldNo")->AsInteger());
}

void TfmRepGenBuildRepDlg::ControlChanged()
{
    // Saving needs a file name, and the first two of the base's buttons need a chosen field.
    // Called after resets and loads as well as from the control signals, since some of those
    // changes are made without a signal.
    ButtonSave->setEnabled(!ReportName->text().isEmpty());
    const bool chosen = ComboBoxFieldNames->currentIndex() >= 0;
    EnableButtons(chosen, chosen, true);
}

void TfmRepGenBuildRepDlg::FieldChosen()
{
    const int no = ComboBoxFieldNames->currentData().toInt();
    // Puts in the catalogue's size for the chosen field, replacing a size typed earlier. With
    // nothing chosen currentData converts to 0, which fails the range check.
    if (no >= 1 && no <= TDMReportGeneratorReport::MaxFieldNo)
        NumEditSize->SetValue(RepGenFields::RepDataFields(no).Size);
    ControlChanged();
}

void TfmRepGenBuildRepDlg::MoveWithinLevel(int Step)
{
    // A move needs exactly one selected row and a neighbour in the wanted direction; otherwise the
    // call does nothing.
    if (AddModifyListView->SelCount() != 1)
        return;
    const int row = AddModifyListView->ItemIndex();
    const int other = row + Step;
    TClientDataSet &ds = AddUpdateQuery();
    if (other < 0 || other >= ds.RecordCount())
        return;
    // Record numbers are one above list rows: moving row 2 down compares records 3 and 4. A
    // neighbour on another level stops the move, since the level is changed through its combo and
    // not by moving.
    ds.SetRecNo(row + 1);
    const int level = Col(ds, "Level")->AsInteger();
    ds.SetRecNo(other + 1);
    if (Col(ds, "Level")->AsInteger() != level)
        return;
    if (Step < 0)
        MoveSelectedUp();
    else
        MoveSelectedDown();
}

void TfmRepGenBuildRepDlg::BtnMoveUpClick()
{
    ControlErrors::Run(this, [this] { MoveWithinLevel(-1); });
}

void TfmRepGenBuildRepDlg::BtnMoveDownClick()
{
    ControlErrors::Run(this, [this] { MoveWithinLevel(1); });
}

void TfmRepGenBuildRepDlg::StoreTitle()
{
    TVESKOClientDataSet &def = m_report->ReportCDS();
    TField *title = def.FieldByName(QStringLiteral("Title"));
    // A title that matches the stored one is left alone, so that closing an untouched report does
    // not open and post an edit on it.
    if (title->AsString() == Title->text() && !(title->IsNull() && !Title->text().isEmpty()))
        return;
    def.Edit();
    title->SetAsString(Title->text());
    def.Post();
}

bool TfmRepGenBuildRepDlg::CanClose()
{
    // Row edits and the title have to be settled before ReportModified is asked, or changes still
    // held in the cursor or in the Title box would not be counted.
    AddUpdateQuery().CheckBrowseMode();
    StoreTitle();
    // m_saveFailed covers the case where the change log looks settled although the file was not
    // written.
    if (!m_report->ReportModified() && !m_saveFailed)
        return true;
    return AskYesNo(this, QStringLiteral("Changes have been made. Are you sure you want to close without saving?"));
}

void TfmRepGenBuildRepDlg::reject()
{
    if (CanClose())
        TFmBaseAddModifyCDSDlg::reject();
}

void TfmRepGenBuildRepDlg::ButtonNewClick()
{
    ControlErrors::Run(this, [this] {
        // Goes first because it empties the report name, which also disables Save until a name is
        // entered; ShowDefinition then attaches the list to the new definition.
        Reset(false);
        m_report->NewReport();
        m_saveFailed = false;
        ShowDefinition();
    });
}

void TfmRepGenBuildRepDlg::ButtonOpenClick()
{
    // Asked before the chooser opens, so a refusal leaves both the definition and the file name as
    // they are.
    if (!CanClose())
        return;
    ControlErrors::Run(this, [this] {
        // "Select Report" reads every file into a definition of its own, so a failed
        // open leaves this window's definition as it was.
        TDMReportGeneratorReport scratch;
        const QString file = ChooseReport(this, scratch);
        // An empty name means the choice was cancelled, and the current definition stays in place.
        if (file.isEmpty())
            return;
        m_report->LoadReportFromFile(file);
        m_saveFailed = false;
        // Set after the load, so an exception from reading leaves the previous name in the box.
        ReportName->setText(file);
        ShowDefinition();
    });
}

void TfmRepGenBuildRepDlg::ButtonSaveClick()
{
    if (ReportName->text().isEmpty())
        return;
    ControlErrors::Run(this, [this] {
        // A pending row edit and the title must be in the definition before it is written, as the
        // file is made from the definition and not from the controls.
        AddUpdateQuery().CheckBrowseMode();
        StoreTitle();
        const QString file = ReportName->text();
        // Writing settles the definition's change log before the file is written, so a
        // failed write must still count as unsaved.
        m_saveFailed = true;
        m_report->SaveReportToFile(file);
        // Reads the file straight back, so the window goes on with what was stored. The failure
        // flag is lifted after this step, so an error in reading back also counts as unsaved.
        m_report->LoadReportFromFile(file);
        m_saveFailed = false;
        ShowDefinition();
    });
}

void TfmRepGenBuildRepDlg::ButtonSaveAsClick()
{
    QString folder;
    QString name;
    // A named report starts the dialog in its own folder with its own file name; one without a
    // name starts in the folder last used here.
    if (!ReportName->text().isEmpty()) {
        const QFileInfo info(ReportName->text());
        folder = info.absolutePath();
        name = info.fileName();
    } else {
        // The stored folder is looked up once and kept in m_saveFolder, which later follows the
        // folder of the last file chosen.
        if (m_saveFolder.isEmpty())
            m_saveFolder = SessionRoutines::GetRegString(QStringLiteral("RGDir"), TfmOpenRptDialog::DefaultFolder(), true);
        folder = m_saveFolder;
    }
    const QString file = ChooseSaveFile(this, folder, name);
    if (file.isEmpty())
        return;
    m_saveFolder = QFileInfo(file).absolutePath();
    // The name goes into the box first because ButtonSaveClick takes its target from there. It
    // stays there even if the write then fails.
    ReportName->setText(file);
    ButtonSaveClick();
}

// Opened from the main menu (Reports, Report Generator, "Build Report") without waiting;
// the window frees itself when closed.
VESKO_REGISTER_SHELL_ACTION(TfmRepGenBuildRepDlg, QStringLiteral("TfmRepGenBuildRepDlg"),
                            [](QWidget *Owner, const QVariantMap &) {
                                // Allocated on the heap because show() returns at once; a local
                                // window would be destroyed as soon as the action ended.
                                auto *w = new TfmRepGenBuildRepDlg(Owner, false);
                                w->show();
                            })
