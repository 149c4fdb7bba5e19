/*
 * Builds the common reconciliation window and runs its cycle of querying, marking rows and saving,
 * while a derived window decides what a row, a mark and a balance are. Query fills LocalRecDM's
 * main dataset and the list shows it; marking makes a record current, calls InvertRecord on it and
 * then has UpdateBalances recompute the totals. The hooks take no row argument, so the dataset's
 * current record is the state they share and must be set before each call. KeyName, when given, is
 * where column choices and window placement are kept.
 */
#include "reconciliation/ui/TfmBaseReconciliationDlg.h"

#include "controls/ControlErrors.h"
#include "controls/TCDSListView.h"
#include "controls/TDateEdit.h"
#include "controls/TDecimalEdit.h"
#include "controls/TFmColFieldsDlg.h"
#include "controls/TRowColourDelegate.h"
#include "controls/TShellActions.h"
#include "framework/client/SessionRoutines.h"
#include "framework/client/TDMBaseLocalDatasnap.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{
// The hourglass for the length of a scope, also when it ends by an exception.
struct THourglass
{
    // Qt keeps override cursors on a stack, so these scopes may nest, but each push needs its pop
    // or the hourglass stays.
    THourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~THourglass() { QApplication::restoreOverrideCursor(); }
};
} // namespace

// Only builds and connects. LocalRecDM and the virtual hooks are touched solely inside lambdas and
// slots that run later, because during this constructor the derived part does not exist yet.
TfmBaseReconciliationDlg::TfmBaseReconciliationDlg(QWidget *Owner, bool Modal) : TfmBaseKDVDlg(Owner, Modal)
{
    auto *main = new QVBoxLayout(this);
    Panel2 = new QWidget(this);
    auto *top = new QHBoxLayout(Panel2);
    top->setContentsMargins(0, 0, 0, 0);
    BtnQuery = new QPushButton(tr("Query"), Panel2);
    BtnDefault = new QPushButton(tr("&Default"), Panel2);
    BtnColumns = new QPushButton(tr("Columns"), Panel2);
    top->addStretch();
    for (QPushButton *b : {BtnQuery, BtnDefault, BtnColumns})
        top->addWidget(b);
    main->addWidget(Panel2);

    GroupBox1 = new QGroupBox(tr("Items To Be Cleared "), this);
    auto *group = new QHBoxLayout(GroupBox1);
    ListView = new TCDSListView(GroupBox1);
    ListView->setObjectName(QStringLiteral("ListView"));
    // Several rows may be selected at once; ToggleSelected treats one row and many rows
    // differently.
    ListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView->SetAddMissingColumns(false);
    m_colours = new TRowColourDelegate(ListView);
    ListView->setItemDelegate(m_colours);
    // The filter sees key presses before the list does, which lets eventFilter take the space bar
    // away from it.
    ListView->installEventFilter(this);
    group->addWidget(ListView, 1);
    // The strip's enabled state doubles as the "a query has run" flag. Query turns it on,
    // EmptyList turns it off, and the double click and space bar check it because the list itself
    // stays enabled.
    ScrollBox1 = new QWidget(GroupBox1);
    auto *strip = new QVBoxLayout(ScrollBox1);
    BtnToggleClosed = new QPushButton(tr("&Toggle"), ScrollBox1);
    BtnInvert = new QPushButton(tr("Invert"), ScrollBox1);
    BtnClearAll = new QPushButton(tr("Clear All"), ScrollBox1);
    BtnNew = new QPushButton(tr("New..."), ScrollBox1);
    BtnEdit = new QPushButton(tr("Edit"), ScrollBox1);
    BtnRefresh = new QPushButton(tr("Refresh"), ScrollBox1);
    BtnPrint = new QToolButton(ScrollBox1);
    BtnPrint->setText(tr("Print"));
    BtnPrint->setPopupMode(QToolButton::MenuButtonPopup);
    for (QPushButton *b : {BtnToggleClosed, BtnInvert, BtnClearAll, BtnNew, BtnEdit, BtnRefresh})
        strip->addWidget(b);
    strip->addWidget(BtnPrint);
    strip->addStretch();
    group->addWidget(ScrollBox1);
    main->addWidget(GroupBox1, 1);
    // The list has its room from the start, so the window opens at the size it works at.
    ScrollBox1->setEnabled(false);

    PrintQueryPopupMenu = new QMenu(BtnPrint);
    // Kind is the number handed to PrintList and does not follow the menu order, so entries can be
    // reordered without changing their numbers.
    const struct
    {
        const char *Caption;
        int Kind;
    } kinds[] = {{"As PDF", 2}, {"As Excel", 4}, {"As Doc", 0}, {"As HTML", 1}, {"As Text", 3}};
    for (const auto &k : kinds) {
        QAction *a = PrintQueryPopupMenu->addAction(tr(k.Caption));
        const int kind = k.Kind;
        connect(a, &QAction::triggered, this, [this, kind] { PrintList(kind); });
        // Kind 2 is also what a plain click on the Print button passes, so its entry carries the
        // check mark.
        if (kind == 2) {
            a->setCheckable(true);
            a->setChecked(true);
        }
    }
    PrintQueryPopupMenu->addSeparator();
    connect(PrintQueryPopupMenu->addAction(tr("Export")), &QAction::triggered, this,
            &TfmBaseReconciliationDlg::BtnExportClick);
    PrintQueryPopupMenu->addSeparator();
    PrintQueryPopupMenu->addAction(tr("Printer Setup"));
    BtnPrint->setMenu(PrintQueryPopupMenu);

    Panel1 = new QWidget(this);
    auto *bottom = new QHBoxLayout(Panel1);
    bottom->setContentsMargins(0, 0, 0, 0);
    CheckBoxContinue = new QCheckBox(tr("&Continue entering xxxx"), Panel1);
    BtnOk = new QPushButton(tr("OK"), Panel1);
    BtnCancel = new QPushButton(tr("Cancel"), Panel1);
    BtnApply = new QPushButton(tr("Apply"), Panel1);
    bottom->addWidget(CheckBoxContinue);
    bottom->addStretch();
    for (QPushButton *b : {BtnOk, BtnCancel, BtnApply})
        bottom->addWidget(b);
    main->addWidget(Panel1);

    BtnToggleClosed->setEnabled(false);
    BtnEdit->setEnabled(false);
    BtnPrint->setEnabled(false);
    BtnApply->setEnabled(false);
    // A dialog's push buttons take over the Enter key when focused unless this is off. With Query
    // as the default button, Enter in the criteria queries instead of finishing the window.
    BtnOk->setAutoDefault(false);
    BtnQuery->setDefault(true);

    // OK has no connection among these, so a derived window supplies its own handler.
    connect(BtnQuery, &QPushButton::clicked, this, &TfmBaseReconciliationDlg::BtnQueryClick);
    connect(BtnDefault, &QPushButton::clicked, this, &TfmBaseReconciliationDlg::BtnDefaultClick);
    connect(BtnColumns, &QPushButton::clicked, this, &TfmBaseReconciliationDlg::BtnColumnsClick);
    connect(BtnToggleClosed, &QPushButton::clicked, this, &TfmBaseReconciliationDlg::BtnToggleClosedClick);
    connect(ListView, &TCDSListView::DblClick, this, [this] {
        if (ScrollBox1->isEnabled())
            BtnToggleClosedClick();
    });
    connect(BtnInvert, &QPushButton::clicked, this, &TfmBaseReconciliationDlg::BtnInvertClick);
    connect(BtnClearAll, &QPushButton::clicked, this, &TfmBaseReconciliationDlg::BtnClearAllClick);
    connect(BtnApply, &QPushButton::clicked, this, &TfmBaseReconciliationDlg::BtnApplyClick);
    connect(BtnCancel, &QPushButton::clicked, this, &TfmBaseReconciliationDlg::BtnCancelClick);
    connect(BtnRefresh, &QPushButton::clicked, this, &TfmBaseReconciliationDlg::BtnRefreshClick);
    connect(BtnPrint, &QToolButton::clicked, this, [this] { PrintList(2); });
    // This is tied to the selection model the list has now. Giving the list another model later
    // would replace it, and the buttons would stop following the selection.
    connect(ListView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TfmBaseReconciliationDlg::ListViewSelectItem);
    // A cleared row is drawn red; the filler has the row current.
    ListView->OnDataRow = [this](TCDSListView &Sender, TCDSListItem &Item) {
        // The standard filler runs first, then the colour is set. Clearing it explicitly matters
        // because colours are kept by row index: after a sort or an unmark, the same index may
        // still be red from before.
        Sender.OnDataRowProc(Sender, Item);
        if (IsCleared())
            m_colours->SetRowColour(Item.Index, QColor(255, 0, 0));
        else
            m_colours->ClearRowColour(Item.Index);
    };
}

TfmBaseReconciliationDlg::~TfmBaseReconciliationDlg() = default;

// BtnColumnsClick and FormShow both take the key from here, so the columns a user picks are the
// ones loaded next time.
QString TfmBaseReconciliationDlg::ColumnsKey() const
{
    return SessionRoutines::PerUserKey() + QLatin1Char('\\') + KeyName;
}

TCDSListColumn &TfmBaseReconciliationDlg::AddMoneyColumn(const QString &Caption, const QString &FieldName)
{
    TCDSListColumn &c = ListView->QueryColFields().Add(Caption, FieldName);
    c.Alignment = Qt::AlignRight;
    // The value is read from LocalRecDM's current record, not from the sender, so LocalRecDM must
    // be set before the list draws. Null is blank, while zero is shown as an amount.
    c.OnGetText = [this, FieldName](TCDSListView &, TCDSListColumn &, QString &T, int) {
        TField *f = LocalRecDM->MainQueryDataset()->FieldByName(FieldName);
        T = f->IsNull() ? QString() : FormatCurrency(f->AsLargeInt());
    };
    return c;
}

// A valid date becomes midnight at its start. An empty or invalid one gives a null QDateTime, so
// the caller can tell "no date" from a real day.
QDateTime TfmBaseReconciliationDlg::DateOf(TDateEdit *Edit)
{
    const QDate d = Edit->Value();
    return d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
}

TDecimalEdit *TfmBaseReconciliationDlg::MoneyEdit(QWidget *Parent, bool ReadOnly)
{
    auto *e = new TDecimalEdit(Parent);
    e->SetDecimals(2);
    e->SetDigits(13);
    e->setReadOnly(ReadOnly);
    return e;
}

void TfmBaseReconciliationDlg::PrepareParams()
{
    SetQueryParams(LocalRecDM->GetParams());
}

// Parameters are filled after the module has prepared and before RunQuery, so each run uses the
// criteria as they stand now.
void TfmBaseReconciliationDlg::PrepareQuery()
{
    LocalRecDM->PrepareQuery();
    PrepareParams();
}

void TfmBaseReconciliationDlg::RunQuery()
{
    LocalRecDM->RunQuery();
}

void TfmBaseReconciliationDlg::Query()
{
    THourglass wait;
    // Switched off first, so a query that fails or finds nothing leaves Print disabled.
    BtnPrint->setEnabled(false);
    PrepareQuery();
    RunQuery();
    // A module may add rows after the dataset opened (the list counted them then).
    ListView->SetItemCount(LocalRecDM->MainQueryDataset()->RecordCount());
    // Sorting comes before row 0 is selected, so the selection lands on the first row in the
    // user's order.
    ListView->SortCDS();
    ScrollBox1->setEnabled(true);
    // Freshly read rows carry no unsaved marks, so there is nothing to apply.
    BtnApply->setEnabled(false);
    if (ListView->ItemCount() > 0) {
        ListView->SelectRow(0);
        ListView->setFocus();
        BtnPrint->setEnabled(true);
    }
    // Called directly because an empty result may change no selection and so send no signal, yet
    // Edit and Toggle must still be set.
    ListViewSelectItem();
    AfterQuery();
}

// Empties only the view; the dataset keeps its rows. With the strip disabled, the space bar and
// double click do nothing until the next Query.
void TfmBaseReconciliationDlg::EmptyList()
{
    ListView->clearSelection();
    ListView->SetItemCount(0);
    ScrollBox1->setEnabled(false);
}

void TfmBaseReconciliationDlg::RepaintList()
{
    // update() merely schedules a paint, so repeated calls before the next one cost a single
    // redraw.
    ListView->viewport()->update();
}

void TfmBaseReconciliationDlg::ToggleSelected()
{
    // Rows count from 0 and records from 1: selecting rows 2 and 5 inverts records 3 and 6. Each
    // row flips by itself, so a mixed selection stays mixed. With nothing selected, only the
    // balances are recomputed.
    const QVector<int> rows = ListView->SelectedRows();
    if (rows.size() == 1) {
        ListView->SetCurrentRecNo(rows.first() + 1);
        InvertRecord();
        RepaintList();
        // With a single row the selection may move on, so pressing space repeatedly works down the
        // list; the derived window decides through SelectNextOk.
        if (SelectNextOk())
            ListView->SelectNext();
    } else {
        for (int row : rows) {
            ListView->SetCurrentRecNo(row + 1);
            InvertRecord();
        }
        RepaintList();
    }
    UpdateBalances();
}

// Clear All inverts only the uncleared rows, so every row ends cleared; Invert flips each one.
// From cleared, uncleared, uncleared, the first gives three cleared rows and the second gives
// uncleared, cleared, cleared.
void TfmBaseReconciliationDlg::InvertItems(bool ClearAll)
{
    THourglass wait;
    TClientDataSet &rows = *LocalRecDM->MainQueryDataset();
    // The sort is taken off for the walk and put back afterwards. Marking a row may change a field
    // the list is sorted by, which would move the record mid-walk and make Next skip or repeat
    // rows.
    const QString index = rows.IndexFieldNames();
    ListView->DisableControls();
    // Both the normal and the failing path end here. The index is restored before the controls are
    // enabled, so the list comes back in its former order.
    auto finish = [&] {
        rows.SetIndexFieldNames(index);
        ListView->EnableControls();
        RepaintList();
    };
    try {
        rows.SetIndexFieldNames(QString());
        for (rows.First(); !rows.Eof(); rows.Next())
            if (!ClearAll || !IsCleared())
                InvertRecord();
    } catch (...) {
        // Rows inverted before the failure stay inverted; only the order and the display are
        // restored before the exception goes on to the caller.
        finish();
        throw;
    }
    finish();
    // Totals are computed once after the walk, not for each row.
    UpdateBalances();
}

void TfmBaseReconciliationDlg::BtnQueryClick()
{
    // Like the other slots that can fail, this one runs inside ControlErrors::Run, so an exception
    // is shown to the user and does not escape into Qt's event loop.
    ControlErrors::Run(this, [this] { Query(); });
}

void TfmBaseReconciliationDlg::BtnToggleClosedClick()
{
    ControlErrors::Run(this, [this] { ToggleSelected(); });
}

void TfmBaseReconciliationDlg::BtnInvertClick()
{
    ControlErrors::Run(this, [this] { InvertItems(false); });
}

void TfmBaseReconciliationDlg::BtnClearAllClick()
{
    ControlErrors::Run(this, [this] { InvertItems(true); });
}

void TfmBaseReconciliationDlg::BtnDefaultClick()
{
    DoDefaultClick(false);
}

void TfmBaseReconciliationDlg::BtnApplyClick()
{
    // A refused save (a check of the derived window, a server error) is shown
    // and leaves the marks as they are.
    ControlErrors::Run(this, [this] { SaveChanges(); });
}

void TfmBaseReconciliationDlg::BtnRefreshClick()
{
    ControlErrors::Run(this, [this] {
        // Declared inside the lambda so that, on an exception, the normal cursor is back before
        // the error is shown.
        THourglass wait;
        RefreshAll();
    });
}

void TfmBaseReconciliationDlg::BtnColumnsClick()
{
    // Without a KeyName there is no place to keep the choice, so the button does nothing.
    if (!KeyName.isEmpty())
        PickListViewColumns(ColumnsKey(), *ListView);
}

void TfmBaseReconciliationDlg::ExportList(const QString &FileName)
{
    ListView->ExportToFile(FileName, false, QStringLiteral("\t"), true);
}

void TfmBaseReconciliationDlg::BtnExportClick()
{
    QString name = AskExportFileName
                       ? AskExportFileName()
                       : QFileDialog::getSaveFileName(this, QString(), QString(),
                                                      tr("Text files (*.txt);;All files (*.*)"));
    if (name.isEmpty())
        return;
    // Only a name with no suffix gets one: "march" becomes "march.txt" and "march.csv" stays. A
    // name such as "bank.2" counts as having the suffix "2" and is left as it is.
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".txt");
    ExportList(name);
}

void TfmBaseReconciliationDlg::PrintList(int Kind)
{
    // This version prints the same way for each kind; a derived window overrides it to use the
    // number.
    Q_UNUSED(Kind);
    // The list is wrapped as a plain QObject pointer because QVariant keeps the exact type, and
    // the receiver has to ask for that same one.
    TShellActions::Run(TShellActions::PrintListViewName(), this,
                       {{QStringLiteral("ListView"), QVariant::fromValue<QObject *>(ListView)},
                        {QStringLiteral("Title"), windowTitle()}});
}

void TfmBaseReconciliationDlg::ListViewSelectItem()
{
    // Edit works on one payment and needs exactly one selected row, while Toggle is available as
    // soon as the list has rows.
    BtnEdit->setEnabled(ListView->SelCount() == 1);
    BtnToggleClosed->setEnabled(ListView->ItemCount() > 0);
}

bool TfmBaseReconciliationDlg::eventFilter(QObject *Watched, QEvent *Event)
{
    // The space bar toggles and goes no further.
    if (Watched == ListView && Event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(Event)->key() == Qt::Key_Space) {
        // The key is swallowed even while the strip is disabled, so the list never applies its own
        // space bar handling to the selection.
        if (ScrollBox1->isEnabled())
            BtnToggleClosedClick();
        return true;
    }
    return TfmBaseKDVDlg::eventFilter(Watched, Event);
}

void TfmBaseReconciliationDlg::FormShow()
{
    // The base class goes first; a window without a KeyName then keeps its built-in size and
    // columns.
    TfmBaseKDVDlg::FormShow();
    if (KeyName.isEmpty())
        return;
    LoadWindowSizeFromRegistry(KeyName, CheckBoxContinue, false);
    ListView->LoadColumnSettings(ColumnsKey());
}

void TfmBaseReconciliationDlg::FormClose()
{
    TfmBaseKDVDlg::FormClose();
    // Only a window closed by OK keeps its placement.
    if (!KeyName.isEmpty() && result() == QDialog::Accepted)
        SaveWindowSizeToRegistry(KeyName, CheckBoxContinue);
}
