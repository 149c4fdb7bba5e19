/*
 * Runs a query from the criteria the user entered and shows the result in a list, from which
 * records are viewed, chosen, refreshed, stepped through, sorted, printed or exported. The list
 * and the module's main dataset work as a pair: list rows count from 0 and dataset records from 1,
 * and the dataset must be moved to a row's record before a field is read. SetDMLocalQuery must
 * supply the module before a query can run. Button clicks go through ControlErrors::Run, while the
 * methods beneath them throw. UpdateButtons derives the button states from the selection and the
 * row count, and is called after each change of either.
 */
#include "controls/TfmBaseRecQueryDlg.h"

#include "controls/ENoRecords.h"
#include "framework/client/TGlobalDefaults.h"

#include "controls/ControlErrors.h"
#include "controls/DialogKeys.h"
#include "controls/ListViewSortSettings.h"
#include "controls/SessionFormRoutines.h"
#include "controls/TFitScrollArea.h"
#include "controls/TFmColFieldsDlg.h"
#include "controls/TPickSortByForm.h"
#include "controls/TCDSListView.h"
#include "controls/TKDVWindowList.h"
#include "controls/TShellActions.h"
#include "controls/TfmReportProcessingDlg.h"
#include "framework/client/SessionRoutines.h"
#include "framework/client/TDMLocalBaseQuery.h"
#include "platform/Exception.h"
#include "platform/dataset/Field.h"

#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolButton>
#include <QVBoxLayout>

TfmBaseRecQueryDlg::TfmBaseRecQueryDlg(QWidget *Owner, bool Modal) : TfmBaseKDVDlg(Owner, Modal)
{
    setObjectName(QStringLiteral("fmBaseRecQueryDlg"));
    setWindowTitle(QStringLiteral("fmBaseRecQueryDlg"));
    resize(787, 571);
    auto *layout = new QVBoxLayout(this);
    PanelTop = new QFrame(this);
    PanelTop->setObjectName(QStringLiteral("PanelTop"));
    auto *top = new QHBoxLayout(PanelTop);
    auto button = [](QWidget *Parent, const char *Name, const char *Caption) {
        auto *b = new QPushButton(QString::fromLatin1(Caption), Parent);
        b->setObjectName(QString::fromLatin1(Name));
        return b;
    };
    auto menuButton = [](QWidget *Parent, const char *Name, const char *Caption, const char *Hint) {
        auto *b = new QToolButton(Parent);
        b->setObjectName(QString::fromLatin1(Name));
        b->setText(QString::fromLatin1(Caption));
        b->setToolTip(QString::fromLatin1(Hint));
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setPopupMode(QToolButton::MenuButtonPopup);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        return b;
    };
    BtnQuery = button(PanelTop, "BtnQuery", "Query");
    BtnQuery->setDefault(true);
    BtnReset = button(PanelTop, "BtnReset", "&Reset");
    BtnCount = button(PanelTop, "BtnCount", "&Count");
    BtnSort = button(PanelTop, "BtnSort", "&Sort By");
    BtnColumns = button(PanelTop, "BtnColumns", "Columns");
    BtnDefault = button(PanelTop, "BtnDefault", "Default");
    ComboBoxDialogList = new QComboBox(PanelTop);
    ComboBoxDialogList->setObjectName(QStringLiteral("ComboBoxDialogList"));
    for (QWidget *w : {static_cast<QWidget *>(BtnQuery), static_cast<QWidget *>(BtnReset),
                       static_cast<QWidget *>(BtnCount), static_cast<QWidget *>(BtnSort),
                       static_cast<QWidget *>(BtnColumns), static_cast<QWidget *>(BtnDefault),
                       static_cast<QWidget *>(ComboBoxDialogList)})
        top->addWidget(w);
    top->addStretch();
    layout->addWidget(PanelTop);
    // A tab of the main window on a small screen gives less than all the criteria
    // want: they scroll rather than squeeze.
    auto *criteriaScroll = new TFitScrollArea(this);
    criteriaScroll->setObjectName(QStringLiteral("CriteriaScroll"));
    PanelCriteria = new QFrame;
    PanelCriteria->setObjectName(QStringLiteral("PanelCriteria"));
    criteriaScroll->setWidget(PanelCriteria);
    layout->addWidget(criteriaScroll);
    auto *middle = new QHBoxLayout;
    QueryListView = new TCDSListView(this);
    QueryListView->setObjectName(QStringLiteral("QueryListView"));
    QueryListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    QueryListView->setContextMenuPolicy(Qt::CustomContextMenu);
    QueryListView->installEventFilter(this);
    middle->addWidget(QueryListView, 1);
    ScrollBox2 = new QWidget(this);
    ScrollBox2->setObjectName(QStringLiteral("ScrollBox2"));
    auto *right = new QVBoxLayout(ScrollBox2);
    right->setContentsMargins(0, 0, 0, 0);
    BtnNew = menuButton(ScrollBox2, "BtnNew", "&New", "Create New Record");
    BtnView = button(ScrollBox2, "BtnView", "Vie&w");
    BtnView->setEnabled(false);
    BtnQueryPrint = menuButton(ScrollBox2, "BtnQueryPrint", "Print &Query", "Print Query Results");
    BtnHelp = button(ScrollBox2, "BtnHelp", "&Help");
    BtnHelp->hide();
    for (QWidget *b : {static_cast<QWidget *>(BtnNew), static_cast<QWidget *>(BtnView),
                       static_cast<QWidget *>(BtnQueryPrint), static_cast<QWidget *>(BtnHelp)})
        right->addWidget(b);
    right->addStretch();
    middle->addWidget(ScrollBox2);
    layout->addLayout(middle, 1);
    PanelSelect = new QFrame(this);
    PanelSelect->setObjectName(QStringLiteral("PanelSelect"));
    auto *select = new QHBoxLayout(PanelSelect);
    select->addStretch();
    BtnSelect = button(PanelSelect, "BtnSelect", "&Select");
    // The object name is BtnCancel, not the member's name, so a look-up by name has to use that.
    BtnSelectCancel = button(PanelSelect, "BtnCancel", "Cancel");
    DialogKeys::SetCancelButton(BtnSelectCancel);
    select->addWidget(BtnSelect);
    select->addWidget(BtnSelectCancel);
    select->addStretch();
    layout->addWidget(PanelSelect);

    NewMenu = new QMenu(this);
    NewMenu->setObjectName(QStringLiteral("NewMenu"));
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    MenuSelect = PopupMenu1->addAction(QStringLiteral("Select"));
    MenuNew = PopupMenu1->addAction(QStringLiteral("New"));
    MenuView = PopupMenu1->addAction(QStringLiteral("View"));
    PrintQueryPopupMenu = new QMenu(this);
    PrintQueryPopupMenu->setObjectName(QStringLiteral("PrintQueryPopupMenu"));
    MenuPrintAll = PrintQueryPopupMenu->addAction(QStringLiteral("All Items"));
    MenuPrintSelected = PrintQueryPopupMenu->addAction(QStringLiteral("Selected Items"));
    MenuExportAll = PrintQueryPopupMenu->addAction(QStringLiteral("Export All Items"));
    MenuExportSelected = PrintQueryPopupMenu->addAction(QStringLiteral("Export Selected Items"));
    BtnQueryPrint->setMenu(PrintQueryPopupMenu);

    // FieldTag is an index into the column list, which gives both the field to read and the
    // column's own type. QueryFieldText needs that type to tell cents from plain whole numbers.
    QueryListView->OnGetFieldText = [](TCDSListView &Sender, int FieldTag, QString &FieldVal) {
        const TCDSListColumn &column = Sender.QueryColFields().Items(FieldTag);
        FieldVal = QueryFieldText(*Sender.Dataset()->FieldByName(column.FieldName()), column.ColType);
    };
    // Kept as a replaceable function, so the file name can come from elsewhere than this dialog.
    // An empty string stands for a cancelled choice, and ExportQuery then writes nothing.
    AskExportFileName = [this] {
        QFileDialog dialog(this);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("txt"));
        dialog.setNameFilters({QStringLiteral("Text files (*.txt)"), QStringLiteral("All files (*.*)")});
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                       : QString();
    };

    connect(BtnQuery, &QPushButton::clicked, this, &TfmBaseRecQueryDlg::BtnQueryClick);
    connect(BtnReset, &QPushButton::clicked, this, &TfmBaseRecQueryDlg::BtnResetClick);
    connect(BtnCount, &QPushButton::clicked, this, &TfmBaseRecQueryDlg::BtnCountClick);
    connect(BtnSort, &QPushButton::clicked, this, &TfmBaseRecQueryDlg::BtnSortClick);
    connect(BtnColumns, &QPushButton::clicked, this, &TfmBaseRecQueryDlg::BtnColumnsClick);
    connect(BtnDefault, &QPushButton::clicked, this, &TfmBaseRecQueryDlg::BtnDefaultClick);
    connect(BtnView, &QPushButton::clicked, this, &TfmBaseRecQueryDlg::BtnViewClick);
    connect(BtnSelect, &QPushButton::clicked, this, &TfmBaseRecQueryDlg::BtnSelectClick);
    connect(BtnSelectCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtnHelp, &QPushButton::clicked, this, [this] { SessionFormRoutines::ShowHelp(this); });
    // The button or menu action that was used is handed on as Sender, so NewRecord can tell where
    // the request came from. AddNewMenuItem does the same with its own items.
    auto newRecord = [this](QObject *Sender) { ControlErrors::Run(this, [this, Sender] { NewRecord(Sender); }); };
    connect(BtnNew, &QToolButton::clicked, this, [this, newRecord] { newRecord(BtnNew); });
    connect(MenuNew, &QAction::triggered, this, [this, newRecord] { newRecord(MenuNew); });
    connect(MenuView, &QAction::triggered, this, &TfmBaseRecQueryDlg::BtnViewClick);
    connect(MenuSelect, &QAction::triggered, this, &TfmBaseRecQueryDlg::BtnSelectClick);
    connect(BtnQueryPrint, &QToolButton::clicked, this, &TfmBaseRecQueryDlg::BtnQueryPrintClick);
    connect(MenuPrintAll, &QAction::triggered, this, [this] { RunPrintEntry([this] { PrintQuery(false); }, false); });
    connect(MenuPrintSelected, &QAction::triggered, this, [this] { RunPrintEntry([this] { PrintQuery(true); }, true); });
    connect(MenuExportAll, &QAction::triggered, this, [this] { RunPrintEntry([this] { ExportQuery(false); }, false); });
    connect(MenuExportSelected, &QAction::triggered, this,
            [this] { RunPrintEntry([this] { ExportQuery(true); }, true); });
    // This signal also comes when code changes the index, not only the user. RebuildDialogList
    // therefore raises m_buildingList while it fills the box.
    connect(ComboBoxDialogList, &QComboBox::currentIndexChanged, this, &TfmBaseRecQueryDlg::ComboBoxDialogListChange);
    connect(QueryListView, &TCDSListView::DblClick, this, &TfmBaseRecQueryDlg::QueryListViewDblClick);
    connect(QueryListView, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &At) { PopupMenu1->popup(QueryListView->viewport()->mapToGlobal(At)); });
    // A model reset clears the selection without a selectionChanged signal, so the row signals are
    // needed as well. All four connections hang on the models the list has now; a list given
    // another model would no longer update the buttons.
    connect(QueryListView->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateButtons(); });
    connect(QueryListView->model(), &QAbstractItemModel::modelReset, this, [this] { UpdateButtons(); });
    connect(QueryListView->model(), &QAbstractItemModel::rowsInserted, this, [this] { UpdateButtons(); });
    connect(QueryListView->model(), &QAbstractItemModel::rowsRemoved, this, [this] { UpdateButtons(); });
}

// The field's own type is tested before the column's, so a true currency field is formatted as
// such whatever the column says. A null in a cents column or a date field gives an empty text
// rather than a zero amount or a made-up date.
QString TfmBaseRecQueryDlg::QueryFieldText(const TField &Field, quint8 ColType)
{
    if (Field.DataType() == ftCurrency)
        return FormatCurrency(Field.AsCurrency());
    // Amounts held as whole cents show as money where the column says so.
    if (ColType == ftCurrency)
        return Field.IsNull() ? QString() : FormatCurrency(Field.AsLargeInt());
    if (Field.DataType() == ftDate)
        return Field.IsNull() ? QString() : SessionRoutines::DateToText(Field.AsDate());
    QString text = Field.AsString();
    // Memo fields keep all their lines. In other fields "First\r\nSecond" is cut at the \r and
    // shows as "First".
    if (Field.DataType() != ftMemo && Field.DataType() != ftWideMemo) {
        // One line per row: the text stops at its first line break, whichever form it has.
        for (qsizetype i = 0; i < text.size(); ++i)
            if (text.at(i) == QLatin1Char('\r') || text.at(i) == QLatin1Char('\n')) {
                text.truncate(i);
                break;
            }
    }
    return text;
}

void TfmBaseRecQueryDlg::SetDMLocalQuery(TDMLocalBaseQuery *Module)
{
    // The list must let go of the old module's dataset before the module is replaced, or it would
    // go on showing rows the screen no longer works with. The old module is not freed here.
    if (fDMLocalQuery && Module != fDMLocalQuery && QueryListView->Dataset() == fDMLocalQuery->MainQueryDataset())
        QueryListView->SetDataset(nullptr);
    fDMLocalQuery = Module;
}

QAction *TfmBaseRecQueryDlg::AddNewMenuItem(const QString &Caption)
{
    QAction *item = NewMenu->addAction(Caption);
    connect(item, &QAction::triggered, this,
            [this, item] { ControlErrors::Run(this, [this, item] { NewRecord(item); }); });
    // From the first added item on, New offers this menu in both places. Setting the same menu
    // again for later items changes nothing.
    BtnNew->setMenu(NewMenu);
    MenuNew->setMenu(NewMenu);
    return item;
}

// Returned by reference, so an assignment changes the delimiter for every screen and not just for
// this one.
QString &TfmBaseRecQueryDlg::ExportDelimiter()
{
    // The agency's delimiter, read at login.
    return TGlobalDefaults::Instance().DelimChar;
}

QString TfmBaseRecQueryDlg::ColumnSettingsKey() const
{
    return SessionRoutines::PerUserKey() + QLatin1Char('\\') + GetRegistryKeyName();
}

void TfmBaseRecQueryDlg::FormShow()
{
    TfmBaseKDVDlg::FormShow();
    // The Allow flags are read when the window is shown. Code that changes them later has to call
    // ArrangeButtons and UpdateButtons again.
    ArrangeButtons();
    UpdateButtons();
}

void TfmBaseRecQueryDlg::ArrangeButtons()
{
    // The right-hand column's layout closes the gap a hidden New or View leaves.
    PanelSelect->setVisible(AllowSelect);
    BtnNew->setVisible(AllowNew);
    MenuNew->setVisible(AllowNew);
    BtnView->setVisible(AllowView);
}

// View needs exactly one selected row, while Select also takes several if AllowMultiSelect is set.
// With three rows selected in such a picker, View is disabled and Select enabled.
void TfmBaseRecQueryDlg::UpdateButtons()
{
    const int selected = QueryListView->SelCount();
    const bool selActive = selected == 1;
    const bool view = AllowView && selActive;
    const bool select = (AllowSelect && selActive) || (AllowMultiSelect && selected > 0);
    BtnView->setEnabled(view);
    MenuView->setEnabled(view);
    BtnSelect->setEnabled(select);
    MenuSelect->setVisible(select);
    // The module may not be set yet when the window is first shown; without one the screen counts
    // as having no rows.
    TClientDataSet *ds = fDMLocalQuery ? fDMLocalQuery->MainQueryDataset() : nullptr;
    const bool rows = ds && ds->Active() && ds->RecordCount() > 0;
    // The list-view report comes from the report framework; offered only once registered.
    BtnQueryPrint->setVisible(TShellActions::Has(TShellActions::PrintListViewName()));
    BtnQueryPrint->setEnabled(rows);
    MenuPrintSelected->setEnabled(rows && selected > 0);
    MenuExportSelected->setEnabled(rows && selected > 0);
}

void TfmBaseRecQueryDlg::EnableQueryControls(bool Enable)
{
    for (QWidget *w : {static_cast<QWidget *>(BtnQuery), static_cast<QWidget *>(BtnReset),
                       static_cast<QWidget *>(BtnCount), static_cast<QWidget *>(BtnSort),
                       static_cast<QWidget *>(BtnColumns), static_cast<QWidget *>(BtnDefault),
                       static_cast<QWidget *>(ComboBoxDialogList)})
        w->setEnabled(Enable);
}

void TfmBaseRecQueryDlg::ViewRecord()
{
    // The list's row 0 is the dataset's record 1. With no current row the dataset stays where it
    // is.
    if (QueryListView->ItemIndex() >= 0)
        QueryListView->SetCurrentRecNo(QueryListView->ItemIndex() + 1);
}

void TfmBaseRecQueryDlg::SelectRecord()
{
    ViewRecord();
}

void TfmBaseRecQueryDlg::PrepareQuery()
{
    fDMLocalQuery->PrepareQuery();
    TClientDataSet *ds = fDMLocalQuery->MainQueryDataset();
    // Both index settings are emptied so that an ordering chosen for the previous result does not
    // carry over to the new one.
    ds->SetIndexName(QString());
    ds->SetIndexFieldNames(QString());
    fDMLocalQuery->ParamByName(QStringLiteral("allowCancel")).SetAsBoolean(true);
}

void TfmBaseRecQueryDlg::HandleNoRecords()
{
    UpdateButtons();
    throw ENoRecords(QStringLiteral("Record Not Found."));
}

void TfmBaseRecQueryDlg::DoQueryClick(bool MetaDataOnly)
{
    // Validation comes before anything is disabled or closed, so criteria that are refused by an
    // exception leave the previous result on the screen.
    Validate();
    EnableQueryControls(false);
    // The list is detached before the dataset closes, so it does not draw from a dataset that is
    // being emptied and filled again.
    QueryListView->SetDataset(nullptr);
    TClientDataSet *ds = fDMLocalQuery->MainQueryDataset();
    bool empty = true;
    try {
        ds->Close();
        PrepareQuery();
        // RefreshRecord uses this mode to get an open dataset with its fields, to which it can
        // append. The record number -1 takes the place of a real one, and an empty result raises
        // no error at the end.
        if (MetaDataOnly)
            fDMLocalQuery->ParamByName(QStringLiteral("recNo")).SetAsLargeInt(-1);
        // One level other than 0 is enough: 0, 2, 0 counts as sorted, and 0, 0 does not. The run
        // is told of it, and the same flag decides on SortCDS below.
        bool sorted = false;
        for (int level : QueryListView->SortBy)
            sorted = sorted || level != 0;
        TfmReportProcessingDlg::RunRemoteQueryThread(nullptr, windowTitle(), QString(),
                                                     TKDVWindowList::Instance().MainWindow(), fDMLocalQuery, sorted);
        // The dataset is asked for again after the run instead of trusting the earlier pointer.
        // Columns made from its fields leave out nested datasets and stay for later queries, since
        // the column count is then no longer 0.
        ds = fDMLocalQuery->MainQueryDataset();
        // A screen that defines no columns lists every field of the result.
        if (QueryListView->QueryColFields().Count() == 0 && ds->Active())
            for (int i = 0; i < ds->FieldCount(); ++i)
                if (ds->Fields(i)->DataType() != ftDataSet)
                    QueryListView->QueryColFields().Add(ds->Fields(i)->FieldName(), ds->Fields(i)->FieldName());
        QueryListView->SetDataset(ds);
        empty = !ds->Active() || ds->RecordCount() == 0;
        if (!empty) {
            // The sort is covered by this block too: if it fails, the fetched rows are still shown
            // and the query counts as successful.
            try {
                if (sorted)
                    QueryListView->SortCDS();
                QueryListView->SelectRow(0);
            } catch (...) {
                // Selecting the first row is a convenience; the result stands without it.
            }
        }
    } catch (...) {
        // The same clean-up as on success, done before the exception goes on. Without it a failed
        // or cancelled query would leave Query, Reset and the rest of the top row disabled.
        QueryListView->viewport()->update();
        EnableQueryControls(true);
        UpdateButtons();
        throw;
    }
    QueryListView->viewport()->update();
    EnableQueryControls(true);
    // The FocusIn this causes reaches eventFilter, which makes View the default button if it is
    // enabled, so Enter opens the selected record straight after a query.
    if (isVisible() && QueryListView->isEnabled())
        QueryListView->setFocus();
    UpdateButtons();
    // Raised last, when the controls are usable again, because HandleNoRecords leaves by an
    // exception.
    if (!MetaDataOnly && empty)
        HandleNoRecords();
}

qint64 TfmBaseRecQueryDlg::GetSelectedRecNo()
{
    // Reads the dataset's current record, not the list's selection, so callers first move the
    // dataset with SetCurrentRecNo.
    return fDMLocalQuery->MainQueryDataset()->FieldByName(GetRecNoFieldName())->AsLargeInt();
}

// With -1 the one selected row is read again and updated in place; any other number is a record to
// add at the end. For -1 on row 4 the dataset goes to record 5 and its number is used. For 731 on
// a closed dataset an empty query opens it first. True means that a row was updated or added.
bool TfmBaseRecQueryDlg::RefreshRecord(qint64 RecNo)
{
    TClientDataSet *ds = fDMLocalQuery->MainQueryDataset();
    const bool existing = RecNo == -1;
    if (existing) {
        // Only one selected row can be the edited one; with another count nothing is
        // re-read and nothing leaves the list.
        if (QueryListView->SelCount() != 1)
            return false;
        QueryListView->SetCurrentRecNo(QueryListView->ItemIndex() + 1);
        RecNo = GetSelectedRecNo();
    } else if (!ds->Active()) {
        DoQueryClick(true);
        ds = fDMLocalQuery->MainQueryDataset();
    }
    // The order matters: the refresh query is prepared, then given its record number, then run.
    fDMLocalQuery->PrepareRefreshQuery();
    fDMLocalQuery->RefreshParams().ParamByName(fDMLocalQuery->RefreshParamName()).SetAsLargeInt(RecNo);
    fDMLocalQuery->RunRefreshQuery();
    TClientDataSet &fresh = fDMLocalQuery->RefreshQueryDataset();
    if (!fresh.Active() || fresh.RecordCount() == 0) {
        // The record no longer matches the criteria, or is gone.
        if (existing && QueryListView->ItemIndex() >= 0)
            QueryListView->DeleteFromDataset(QueryListView->ItemIndex());
        UpdateButtons();
        return false;
    }
    fresh.First();
    // Edit works on the dataset's current record, which is the selected row only because
    // SetCurrentRecNo was called above.
    if (existing)
        ds->Edit();
    else
        ds->Append();
    try {
        // Values are copied by position, not by name, so the refresh query must return its fields
        // in the order of the main query. If one side has 12 fields and the other 10, the first 10
        // are copied.
        for (int i = 0; i < fresh.FieldCount() && i < ds->FieldCount(); ++i)
            ds->Fields(i)->SetValue(fresh.Fields(i)->Value());
        ds->Post();
    } catch (...) {
        // Takes the dataset out of its edit or insert state, so a rejected value leaves no
        // half-written record behind. The caller learns of it only through the false result.
        ds->Cancel();
        return false;
    }
    if (!existing) {
        QueryListView->AppendToDataset();
        // The new record was appended, so it is the last row: with 8 items, row 7.
        QueryListView->SelectRow(QueryListView->ItemCount() - 1);
    }
    QueryListView->viewport()->update();
    UpdateButtons();
    return true;
}

bool TfmBaseRecQueryDlg::RefreshSelectedRecords()
{
    bool result = false;
    // The rows are noted before the loop because SelectRow replaces the selection, and
    // RefreshRecord(-1) insists on exactly one selected row.
    const QVector<int> rows = QueryListView->SelectedRows();
    for (int row : rows) {
        QueryListView->SelectRow(row);
        result = RefreshRecord(-1);
    }
    return result;
}

// Moves the selection by Step and returns the record number found there. From row 0 with Step -1
// the target is -1, so the selection stays and -1 is returned. The result is also -1 with nothing
// selected, or if the new row carries the same number as the old one, though the selection has
// then moved.
qint64 TfmBaseRecQueryDlg::StepRecNo(int Step)
{
    if (QueryListView->SelCount() == 0)
        return -1;
    const int row = QueryListView->ItemIndex();
    QueryListView->SetCurrentRecNo(row + 1);
    const qint64 before = GetSelectedRecNo();
    const int next = row + Step;
    if (next < 0 || next >= QueryListView->ItemCount())
        return -1;
    QueryListView->SelectRow(next);
    QueryListView->SetCurrentRecNo(next + 1);
    const qint64 after = GetSelectedRecNo();
    return after != before ? after : -1;
}

qint64 TfmBaseRecQueryDlg::GetNextRecNo()
{
    return StepRecNo(1);
}

qint64 TfmBaseRecQueryDlg::GetPrevRecNo()
{
    return StepRecNo(-1);
}

void TfmBaseRecQueryDlg::GetRecNoList(bool OnlySelected, QVector<qint64> &RecNoArray, const QString &FieldName)
{
    // An empty FieldName stands for the screen's own record number field.
    QueryListView->BuildRecNoList(OnlySelected, FieldName.isEmpty() ? GetRecNoFieldName() : FieldName, RecNoArray);
}

TClientDataSet *TfmBaseRecQueryDlg::MainQuery() const
{
    return fDMLocalQuery ? fDMLocalQuery->MainQueryDataset() : nullptr;
}

bool TfmBaseRecQueryDlg::AtBOF() const
{
    // No current row (-1) also counts as the beginning. An empty list is at both ends at once,
    // since for AtEOF -1 >= 0 - 1 holds.
    return QueryListView->ItemIndex() <= 0;
}

bool TfmBaseRecQueryDlg::AtEOF() const
{
    return QueryListView->ItemIndex() >= QueryListView->ItemCount() - 1;
}

int TfmBaseRecQueryDlg::Count()
{
    // The number comes from the module's own count, not from the rows fetched so far, and the
    // list's item count is set to it as well.
    const int n = fDMLocalQuery->GetCount();
    QueryListView->SetItemCount(n);
    return n;
}

void TfmBaseRecQueryDlg::RebuildDialogList()
{
    // Clearing, filling and setting the index all make the combo box report a change. Without this
    // flag each report would start a Reset, which calls this method again.
    m_buildingList = true;
    BuildDialogList(m_dialogList);
    ComboBoxDialogList->clear();
    int shown = -1;
    for (int i = 0; i < m_dialogList.size(); ++i) {
        ComboBoxDialogList->addItem(m_dialogList.at(i).Title);
        // A setting with a number is found by that number, and with -1 by its title. If nothing
        // matches, as with 0, the box is left with no entry shown.
        if ((DefaultDialogNo > 0 && m_dialogList.at(i).DialogNo == DefaultDialogNo) ||
            (DefaultDialogNo == -1 && m_dialogList.at(i).Title == DefaultDialogTitle))
            shown = i;
    }
    ComboBoxDialogList->setCurrentIndex(shown);
    m_buildingList = false;
}

void TfmBaseRecQueryDlg::Reset(bool LoadDefaults)
{
    AutoQuery = false;
    // Detached first, then closed, in the same order as in DoQueryClick. The old rows go because
    // the criteria are about to change.
    QueryListView->SetDataset(nullptr);
    if (fDMLocalQuery)
        fDMLocalQuery->MainQueryDataset()->Close();
    UpdateButtons();
    QueryListView->LoadColumnSettings(ColumnSettingsKey());
    ListViewSortSettings::LoadListViewSortSettings(*QueryListView, SortSettingsKey());
    TfmBaseKDVDlg::Reset(LoadDefaults);
    // Comes after the base reset, since loading the defaults can change DefaultDialogNo and the
    // title by which the shown entry is found.
    RebuildDialogList();
}

// The box is a named child like the criteria, so a saved setting may hold a value for it. Applying
// that value would trigger ComboBoxDialogListChange and start another reset in the middle of this
// one. The name is compared without regard to case.
void TfmBaseRecQueryDlg::SetControlValue(const QString &ControlName, const QString &TxtValue, qint64 NumValue)
{
    // Applying a setting never changes the list of settings itself.
    if (ControlName.toUpper() == QLatin1String("COMBOBOXDIALOGLIST"))
        return;
    TfmBaseKDVDlg::SetControlValue(ControlName, TxtValue, NumValue);
}

void TfmBaseRecQueryDlg::BtnQueryClick()
{
    // An empty result arrives here as ENoRecords, thrown after the controls were enabled again.
    ControlErrors::Run(this, [this] { DoQueryClick(false); });
}

void TfmBaseRecQueryDlg::BtnResetClick()
{
    ControlErrors::Run(this, [this] { Reset(true); });
}

void TfmBaseRecQueryDlg::BtnCountClick()
{
    ControlErrors::Run(this, [this] {
        ControlErrors::ShowMessage(this, QStringLiteral("Count = ") + QString::number(Count()));
    });
}

void TfmBaseRecQueryDlg::BtnDefaultClick()
{
    ControlErrors::Run(this, [this] {
        DoDefaultClick(true);
        // Rebuilt even if the user cancelled, so the box shows the state after a save, a removal
        // or no change alike.
        RebuildDialogList();
    });
}

void TfmBaseRecQueryDlg::BtnViewClick()
{
    ControlErrors::Run(this, [this] { ViewRecord(); });
}

void TfmBaseRecQueryDlg::BtnSelectClick()
{
    // A picker closes with OK once the record is chosen; a refusal keeps it open.
    if (ControlErrors::Run(this, [this] { SelectRecord(); }))
        accept();
}

void TfmBaseRecQueryDlg::ComboBoxDialogListChange(int Index)
{
    if (m_buildingList || Index < 0 || Index >= m_dialogList.size())
        return;
    // An entry without a number above 0 becomes -1, which makes the reset look for the default
    // setting. Entry number 12 stays 12, and the reset loads that one.
    DefaultDialogNo = m_dialogList.at(Index).DialogNo > 0 ? m_dialogList.at(Index).DialogNo : -1;
    ControlErrors::Run(this, [this] { Reset(true); });
}

void TfmBaseRecQueryDlg::QueryListViewDblClick()
{
    // The select panel is visible only where AllowSelect is set, so a double click chooses and
    // closes in a picker and opens the record elsewhere.
    if (PanelSelect->isVisible())
        BtnSelectClick();
    else
        BtnViewClick();
}

void TfmBaseRecQueryDlg::BtnQueryPrintClick()
{
    RunPrintEntry([this] { PrintQuery(false); }, false);
}

void TfmBaseRecQueryDlg::RunPrintEntry(const std::function<void()> &Action, bool OnlySelected)
{
    ControlErrors::Run(this, [&] {
        // The whole window is disabled so that a second click cannot start another print or query
        // meanwhile. The guard enables it again even if Action throws.
        setEnabled(false);
        auto enable = qScopeGuard([this] { setEnabled(true); });
        // Every fetched row takes part, also those the list has not shown yet.
        if (TClientDataSet *ds = fDMLocalQuery->MainQueryDataset(); !OnlySelected && ds->Active())
            QueryListView->SetItemCount(ds->RecordCount());
        Action();
    });
}

void TfmBaseRecQueryDlg::PrintQuery(bool OnlySelected)
{
    // The receiving action finds these values by their names, so a renamed key has to be changed
    // there too. The list goes along as a plain QObject pointer, not as a copy of its rows.
    TShellActions::Run(TShellActions::PrintListViewName(), TKDVWindowList::Instance().MainWindow(),
                       {{QStringLiteral("ListView"), QVariant::fromValue<QObject *>(QueryListView)},
                        {QStringLiteral("Title"), windowTitle()},
                        {QStringLiteral("OnlySelected"), OnlySelected},
                        {QStringLiteral("FromDate"), QueryRepFromDate},
                        {QStringLiteral("ToDate"), QueryRepToDate}});
}

void TfmBaseRecQueryDlg::ExportQuery(bool OnlySelected)
{
    // With no function set, the export ends quietly, just as after a cancelled dialog.
    const QString file = AskExportFileName ? AskExportFileName() : QString();
    if (!file.isEmpty())
        QueryListView->ExportToFile(file, OnlySelected, ExportDelimiter(), true);
}

void TfmBaseRecQueryDlg::ApplySort()
{
    TClientDataSet *ds = fDMLocalQuery ? fDMLocalQuery->MainQueryDataset() : nullptr;
    // With no open result there is nothing to sort yet. The chosen levels are not lost, since
    // DoQueryClick reads SortBy on its next run.
    if (!ds || !ds->Active())
        return;
    QueryListView->SortCDS();
    QueryListView->viewport()->update();
}

void TfmBaseRecQueryDlg::BtnSortClick()
{
    ControlErrors::Run(this, [this] {
        if (PickListViewSortOrder(*QueryListView, SortSettingsKey(), false))
            ApplySort();
    });
}

void TfmBaseRecQueryDlg::BtnColumnsClick()
{
    ControlErrors::Run(this, [this] { PickListViewColumns(ColumnSettingsKey(), *QueryListView); });
}

bool TfmBaseRecQueryDlg::eventFilter(QObject *Watched, QEvent *Event)
{
    // In the list, Enter views the record.
    if (Watched == QueryListView) {
        // Enter presses the default button, so View takes that role while the list has the focus
        // and Query gets it back afterwards. FocusOut acts only if View holds the role, so it does
        // not take it from another button. The event itself still goes on to the base.
        if (Event->type() == QEvent::FocusIn && BtnView->isEnabled())
            BtnView->setDefault(true);
        else if (Event->type() == QEvent::FocusOut && BtnView->isDefault()) {
            BtnView->setDefault(false);
            BtnQuery->setDefault(true);
        }
    }
    return TfmBaseKDVDlg::eventFilter(Watched, Event);
}
