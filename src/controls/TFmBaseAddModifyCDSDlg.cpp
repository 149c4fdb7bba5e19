/*
 * Runs a list dialog whose rows are added, changed, deleted and reordered in a cloned cursor, and
 * sent off by the provider when OK is pressed. SetDMLocalDSProvider has to come first, since it
 * fills the clone and attaches the list. After that a selection loads the record into the edit
 * fields, and the buttons write the fields back through UpdateGridFromFields. List row n is record
 * n + 1, and because the list reads its rows through the same cursor, each action places the
 * cursor again before and after it touches a record.
 */
#include "controls/TFmBaseAddModifyCDSDlg.h"

#include "controls/ControlErrors.h"
#include "controls/DialogKeys.h"
#include "controls/SetupListCells.h"
#include "controls/TCDSListView.h"
#include "framework/client/TDMBaseLocalDSProvider.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDrag>
#include <QDropEvent>
#include <QFrame>
#include <QMimeData>
#include <QMouseEvent>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QVBoxLayout>

TFmBaseAddModifyCDSDlg::TFmBaseAddModifyCDSDlg(QWidget *Owner, bool Modal)
    : TfmBaseKDVDlg(Owner, Modal), m_addUpdateQuery(std::make_unique<TClientDataSet>())
{
    setObjectName(QStringLiteral("FmBaseAddModifyCDSDlg"));
    setWindowTitle(QStringLiteral("FmBaseAddModifyCDSDlg"));
    resize(569, 401);
    auto *layout = new QVBoxLayout(this);
    AddModifyListView = new TCDSListView(this);
    AddModifyListView->setObjectName(QStringLiteral("AddModifyListView"));
    AddModifyListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    layout->addWidget(AddModifyListView, 1);
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    layout->addWidget(Panel1);
    auto *edits = new QHBoxLayout;
    auto button = [this](const char *Name, const char *Caption, const char *Hint) {
        auto *b = new QPushButton(QString::fromLatin1(Caption), this);
        b->setObjectName(QString::fromLatin1(Name));
        if (Hint)
            b->setToolTip(QString::fromLatin1(Hint));
        return b;
    };
    AddButton = button("AddButton", "&Add", "Add an item to the list");
    UpdateButton = button("UpdateButton", "&Update", "Update the selected item in the list");
    DeleteButton = button("DeleteButton", "&Delete", "Delete the selected item from the list");
    PrintButton = button("PrintButton", "Print", "Print the listed items");
    PrintButton->hide();
    for (QPushButton *b : {AddButton, UpdateButton, DeleteButton, PrintButton}) {
        // Print starts enabled but hidden. The others start disabled: Update and Delete need a
        // selected row, and Add waits for EnableButtons or for FormShow to find no edit fields.
        b->setEnabled(b == PrintButton);
        edits->addWidget(b);
    }
    edits->addStretch();
    Button1 = button("Button1", "Ok", nullptr);
    Button2 = button("Button2", "Cancel", nullptr);
    DialogKeys::SetCancelButton(Button2);
    edits->addWidget(Button1);
    edits->addWidget(Button2);
    layout->addLayout(edits);
    connect(AddButton, &QPushButton::clicked, this, &TFmBaseAddModifyCDSDlg::AddButtonClick);
    connect(UpdateButton, &QPushButton::clicked, this, &TFmBaseAddModifyCDSDlg::UpdateButtonClick);
    connect(DeleteButton, &QPushButton::clicked, this, &TFmBaseAddModifyCDSDlg::DeleteButtonClick);
    connect(Button1, &QPushButton::clicked, this, &TFmBaseAddModifyCDSDlg::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TFmBaseAddModifyCDSDlg::Button2Click);
    m_addUpdateQuery->AfterOpen = [this](TClientDataSet &) { IndexNo = 0; };
    SetupListCells::Install(*AddModifyListView);
    // Mouse and drag events of an item view arrive at its viewport, so a filter on the list itself
    // would miss them.
    AddModifyListView->viewport()->installEventFilter(this);
}

TFmBaseAddModifyCDSDlg::~TFmBaseAddModifyCDSDlg()
{
    // The member dataset is destroyed before the base class deletes the child list, so the list
    // has to let go of it first.
    AddModifyListView->SetDataset(nullptr);
    m_addUpdateQuery->Close();
}

void TFmBaseAddModifyCDSDlg::SetDMLocalDSProvider(TDMBaseLocalDatasnap *Module)
{
    fDMLocalDSProvider = Module;
    TClientDataSet &rows = *Module->MainQueryDataset();
    // A main query that is already open is used with the rows it has; the query runs just when it
    // is closed.
    if (!rows.Active()) {
        Module->PrepareQuery();
        Module->ParamByName(QStringLiteral("forceRefresh")).SetAsBoolean(true);
        Module->RunQuery();
    }
    // The clone moves through the provider's records with a cursor of its own, so browsing here
    // leaves the main query's position alone, while edits reach the data that ApplyUpdates sends.
    m_addUpdateQuery->CloneCursor(Module->MainQueryDataset(), true);
    IndexNo = 0;
    TClientDataSet &ds = *m_addUpdateQuery;
    // Columns set up beforehand are kept. Otherwise each field becomes a column titled with its
    // own name, except nested datasets, which have no single value to show in a cell.
    if (AddModifyListView->QueryColFields().Count() == 0)
        for (int i = 0; i < ds.FieldCount(); ++i)
            if (ds.Fields(i)->DataType() != ftDataSet)
                AddModifyListView->QueryColFields().Add(ds.Fields(i)->FieldName(), ds.Fields(i)->FieldName());
    AddModifyListView->SetDataset(&ds);
    // Connected after the dataset is attached, because an item view can get a new selection model
    // along with a new model. The unique connection keeps a second call from making the handler
    // run twice per selection.
    connect(AddModifyListView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TFmBaseAddModifyCDSDlg::ListSelectionChanged, Qt::UniqueConnection);
}

bool TFmBaseAddModifyCDSDlg::HasEditFields() const
{
    // The descendant's fields, wherever it placed them; the list's own cell editors do not count.
    const QList<QWidget *> children = findChildren<QWidget *>();
    for (QWidget *w : children) {
        if (AddModifyListView->isAncestorOf(w))
            continue;
        if (qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractSpinBox *>(w) || qobject_cast<QComboBox *>(w) ||
            qobject_cast<QTextEdit *>(w) || qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QCheckBox *>(w) ||
            qobject_cast<QRadioButton *>(w))
            return true;
    }
    return false;
}

void TFmBaseAddModifyCDSDlg::FormShow()
{
    TfmBaseKDVDlg::FormShow();
    // With no fields to type into, nothing would ever enable Add.
    if (!HasEditFields())
        AddButton->setEnabled(true);
    if (AutoSelectFirstItem && AddModifyListView->ItemCount() > 0) {
        AddModifyListView->SelectRow(0);
        AddModifyListView->setFocus();
    }
}

void TFmBaseAddModifyCDSDlg::FormClose()
{
    // The list is detached before the dataset closes, so it cannot read rows from a closed one. To
    // show rows again the dialog needs another SetDMLocalDSProvider call.
    AddModifyListView->SetDataset(nullptr);
    m_addUpdateQuery->Close();
    TfmBaseKDVDlg::FormClose();
}

void TFmBaseAddModifyCDSDlg::AddRecord()
{
    // The check comes before the append, so an exception from it leaves no half-made record
    // behind.
    CheckAddUpdate(true);
    ++IndexNo;
    TClientDataSet &ds = *m_addUpdateQuery;
    ds.Append();
    SetupListCells::FillAndPost(ds, [this] { UpdateGridFromFields(); });
    AddModifyListView->AppendToDataset();
    // The place of the new record is read now, while the cursor is still on it; RowsChanged may
    // move the cursor, and the row is then selected by this number.
    const int row = ds.RecNo() - 1;
    // The new row may sort anywhere: the rows from there on are others now.
    AddModifyListView->RowsChanged();
    if (row >= 0) {
        AddModifyListView->SelectRow(row);
        AddModifyListView->SetCurrentRecNo(row + 1);
    }
}

void TFmBaseAddModifyCDSDlg::UpdateRecord()
{
    CheckAddUpdate(false);
    TClientDataSet &ds = *m_addUpdateQuery;
    const int before = ds.RecordCount();
    // The cursor may stand on another record than the selected row, so it is placed before Edit;
    // otherwise the fields would be written into the wrong record.
    AddModifyListView->SetCurrentRecNo(AddModifyListView->ItemIndex() + 1);
    ds.Edit();
    SetupListCells::FillAndPost(ds, [this] { UpdateGridFromFields(); });
    // The post can leave fewer records than before; the list is shortened at once so that it does
    // not ask for rows past the end.
    if (ds.RecordCount() < before)
        AddModifyListView->SetItemCount(ds.RecordCount());
    const int row = ds.RecordCount() > 0 ? ds.RecNo() - 1 : -1;
    // Reading the rows again moves the cursor: the saved row is found by its place first.
    AddModifyListView->RowsChanged();
    if (row >= 0) {
        AddModifyListView->SelectRow(row);
        AddModifyListView->SetCurrentRecNo(row + 1);
        // The fields are loaded again from the saved row, so they show what the record now holds.
        // With no records left, row is -1 and they stay as they are.
        UpdateFieldsFromGrid();
    }
}

void TFmBaseAddModifyCDSDlg::DeleteRecord()
{
    AddModifyListView->DeleteFromDataset(AddModifyListView->ItemIndex());
    // If a single row is selected after the delete, its record is loaded; otherwise the fields
    // keep the deleted record's content.
    if (AddModifyListView->SelCount() == 1) {
        AddModifyListView->SetCurrentRecNo(AddModifyListView->ItemIndex() + 1);
        UpdateFieldsFromGrid();
    }
}

// The arguments are wishes, not the final state: Update and Delete also need a selected row, and
// Delete needs EnableDelete to agree. Add works the other way round and is on regardless of the
// argument when there are no edit fields.
void TFmBaseAddModifyCDSDlg::EnableButtons(bool AddBtn, bool UpdateBtn, bool DeleteBtn)
{
    const bool selected = AddModifyListView->SelCount() > 0;
    AddButton->setEnabled(AddBtn || !HasEditFields());
    UpdateButton->setEnabled(UpdateBtn && selected);
    DeleteButton->setEnabled(DeleteBtn && selected && EnableDelete());
}

void TFmBaseAddModifyCDSDlg::AddButtonClick()
{
    // The buttons are reset just on success; after a refused record they stay as they were, so the
    // input can be corrected and tried again.
    if (ControlErrors::Run(this, [this] { AddRecord(); }))
        EnableButtons(false, false, true);
}

void TFmBaseAddModifyCDSDlg::UpdateButtonClick()
{
    // The list allows several rows to be selected, but the fields hold one record, so nothing
    // happens unless exactly one is selected.
    if (AddModifyListView->SelCount() != 1)
        return;
    if (ControlErrors::Run(this, [this] { UpdateRecord(); })) {
        AddModifyListView->setFocus();
        EnableButtons(false, false, true);
    }
}

void TFmBaseAddModifyCDSDlg::DeleteButtonClick()
{
    if (AddModifyListView->SelCount() != 1)
        return;
    if (ControlErrors::Run(this, [this] { DeleteRecord(); }))
        EnableButtons(false, false, true);
}

void TFmBaseAddModifyCDSDlg::ListSelectionChanged()
{
    // While the list's controls are disabled, its own row changes must not load records into the
    // fields. With no current row the buttons keep their state.
    if (AddModifyListView->ControlsDisabled() || AddModifyListView->ItemIndex() < 0)
        return;
    AddModifyListView->SetCurrentRecNo(AddModifyListView->ItemIndex() + 1);
    ControlErrors::Run(this, [this] { UpdateFieldsFromGrid(); });
    // Set after the fields are loaded, so that whatever the loading did to the buttons is
    // overridden: with edit fields present, Add and Update are off again.
    EnableButtons(false, false, true);
}

bool TFmBaseAddModifyCDSDlg::ApplyChanges(QObject *Sender)
{
    Q_UNUSED(Sender);
    // A record still being edited is posted first, or its changes would be left out of the update.
    m_addUpdateQuery->CheckBrowseMode();
    fDMLocalDSProvider->ApplyUpdates(windowTitle());
    return true;
}

void TFmBaseAddModifyCDSDlg::Button1Click()
{
    // Stays false when ApplyChanges throws, since the assignment is then never reached; that keeps
    // the dialog from closing on a failed save.
    bool saved = false;
    ControlErrors::Run(this, [&] { saved = ApplyChanges(nullptr); });
    if (saved)
        accept();
    else
        setResult(0); // the dialog stays open with its changes
}

void TFmBaseAddModifyCDSDlg::Button2Click()
{
    reject();
}

// Exchanges the order number of the selected row with that of its nearest neighbour, below for a
// negative Step and above otherwise. With the numbers 10, 40, 20, 30 in list order, 20 selected
// and Step 1, 40 is found first, 30 then replaces it as nearer, and the two rows end as 30 and 20.
// Gaps between the numbers survive, as no row is renumbered.
void TFmBaseAddModifyCDSDlg::SwapOrder(int Step)
{
    QString field;
    GetOrderFieldName(field);
    TClientDataSet &ds = *m_addUpdateQuery;
    const int row = AddModifyListView->ItemIndex();
    if (field.isEmpty() || AddModifyListView->SelCount() != 1 || row < 0 || row >= ds.RecordCount())
        return;
    TField *order = ds.FieldByName(field);
    ds.SetRecNo(row + 1);
    const TClientDataSet::TBookmark mineMark = ds.GetBookmark();
    // Both forms are read before the cursor moves on, because the field follows the cursor. The
    // variant is what gets written to the neighbour, the integer serves the comparisons.
    const QVariant mine = order->Value();
    const qint64 mineNo = order->AsLargeInt();
    // The neighbour in the saved order, whichever column the list is sorted by.
    TClientDataSet::TBookmark theirsMark = -1;
    QVariant theirs;
    qint64 theirsNo = 0;
    for (int r = 1; r <= ds.RecordCount(); ++r) {
        if (r == row + 1)
            continue;
        ds.SetRecNo(r);
        const qint64 no = order->AsLargeInt();
        // Rows with the same number are not beyond each other, so they are never swapped.
        const bool beyond = Step < 0 ? no < mineNo : no > mineNo;
        const bool nearer = theirsMark < 0 || (Step < 0 ? no > theirsNo : no < theirsNo);
        if (beyond && nearer) {
            theirsMark = ds.GetBookmark();
            theirs = order->Value();
            theirsNo = no;
        }
    }
    // The selected row is already first or last in the order: the cursor goes back and no record
    // is changed.
    if (theirsMark < 0) {
        ds.GotoBookmark(mineMark);
        return;
    }
    // By bookmark: a post may move the rows of a list sorted on the order field.
    ds.GotoBookmark(theirsMark);
    ds.Edit();
    order->SetValue(mine);
    ds.Post();
    ds.GotoBookmark(mineMark);
    ds.Edit();
    order->SetValue(theirs);
    ds.Post();
    ds.GotoBookmark(mineMark);
    // Read before RowsChanged, for the same reason as in AddRecord.
    const int moved = ds.RecNo() - 1;
    AddModifyListView->RowsChanged();
    AddModifyListView->SelectRow(moved);
    AddModifyListView->SetCurrentRecNo(moved + 1);
}

void TFmBaseAddModifyCDSDlg::MoveSelectedUp()
{
    SwapOrder(-1);
}

void TFmBaseAddModifyCDSDlg::MoveSelectedDown()
{
    SwapOrder(1);
}

// Puts the selected row at the target's number after raising the target and the rows below it by
// one. With rows numbered 1, 2, 3, 4, dragging the last onto the second raises 4, 3 and 2 to 5, 4
// and 3, and the dragged row then takes 2. Dragging the first onto the third raises 4 and 3, and
// the dragged row takes 3, so it lands just above the target.
void TFmBaseAddModifyCDSDlg::MoveRowTo(int TargetRow)
{
    QString field;
    GetOrderFieldName(field);
    const int dragged = AddModifyListView->ItemIndex();
    const int count = AddModifyListView->ItemCount();
    if (field.isEmpty() || AddModifyListView->SelCount() != 1 || TargetRow < 0 || TargetRow >= count ||
        TargetRow == dragged)
        return;
    TClientDataSet &ds = *m_addUpdateQuery;
    // Bookmarks first: each post may move the rows of a list sorted on the order field.
    QVector<TClientDataSet::TBookmark> marks;
    // Collected from the bottom up, so in a list numbered upwards without repeats each raised
    // number is free by the time it is taken: 4 becomes 5 before 3 becomes 4.
    for (int row = count - 1; row >= TargetRow; --row) {
        ds.SetRecNo(row + 1);
        marks << ds.GetBookmark();
    }
    ds.SetRecNo(dragged + 1);
    const TClientDataSet::TBookmark draggedMark = ds.GetBookmark();
    ds.SetRecNo(TargetRow + 1);
    // Read before the loop below, which raises the target's own number as well.
    const QVariant target = ds.FieldByName(field)->Value();
    for (TClientDataSet::TBookmark mark : marks) {
        ds.GotoBookmark(mark);
        ds.Edit();
        ds.FieldByName(field)->SetAsLargeInt(ds.FieldByName(field)->AsLargeInt() + 1);
        ds.Post();
    }
    ds.GotoBookmark(draggedMark);
    ds.Edit();
    ds.FieldByName(field)->SetValue(target);
    ds.Post();
    const int row = ds.RecNo() - 1;
    AddModifyListView->RowsChanged();
    if (row >= 0) {
        AddModifyListView->SelectRow(row);
        AddModifyListView->SetCurrentRecNo(row + 1);
    }
}

void TFmBaseAddModifyCDSDlg::SetRowDragging(bool Value)
{
    m_rowDragging = Value;
    // A widget that does not accept drops gets no drag or drop events, so without this the filter
    // would see the mouse but never the drop.
    AddModifyListView->viewport()->setAcceptDrops(Value);
}

bool TFmBaseAddModifyCDSDlg::AcceptsRowDrag(QObject *Source) const
{
    // Drags started here name the list as their source; one from another widget or program is
    // refused.
    return m_rowDragging && Source == AddModifyListView;
}

bool TFmBaseAddModifyCDSDlg::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched != AddModifyListView->viewport() || !m_rowDragging)
        return TfmBaseKDVDlg::eventFilter(Watched, Event);
    switch (Event->type()) {
    case QEvent::MouseButtonPress:
        // Only noted, then passed on, so the list still selects the pressed row, which is the one
        // dragged later.
        m_dragStart = static_cast<QMouseEvent *>(Event)->position().toPoint();
        break;
    case QEvent::MouseMove: {
        auto *move = static_cast<QMouseEvent *>(Event);
        // The pointer has to travel the platform's drag distance first, so a slightly shaky click
        // does not start a drag.
        if ((move->buttons() & Qt::LeftButton) && AddModifyListView->SelCount() == 1 &&
            (move->position().toPoint() - m_dragStart).manhattanLength() >= QApplication::startDragDistance()) {
            auto *drag = new QDrag(AddModifyListView);
            // QDrag does not start without a mime data object, so an empty one is given. The drop
            // needs no content, as MoveRowTo finds the dragged row by the selection.
            drag->setMimeData(new QMimeData);
            drag->exec(Qt::MoveAction);
            // exec returns when the drag is over. The move is consumed so that the list does not
            // take it for a selection gesture.
            return true;
        }
        break;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDragMoveEvent *>(Event);
        if (AcceptsRowDrag(drag->source()))
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(Event);
        if (!AcceptsRowDrag(drop->source())) {
            drop->ignore();
            return true;
        }
        // Below the last row this is -1, which MoveRowTo ignores.
        const int target = AddModifyListView->indexAt(drop->position().toPoint()).row();
        drop->acceptProposedAction();
        // An exception must not escape from an event handler into Qt's event loop, so the move
        // runs under ControlErrors like the button actions.
        ControlErrors::Run(this, [this, target] { MoveRowTo(target); });
        return true;
    }
    default:
        break;
    }
    return TfmBaseKDVDlg::eventFilter(Watched, Event);
}
