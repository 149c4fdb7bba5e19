/*
 * Ties a list of rows to the owner's client dataset and to the edit fields a descendant supplies.
 * Choosing a row moves the dataset to that record and then fills the fields; adding or updating
 * goes the other way and posts the fields into a record. List rows count from zero and record
 * numbers from one, so row 0 is record 1 throughout. The button slots run their work through
 * ControlErrors::Run and reset the buttons only when it reports success.
 */
#include "controls/TfmBaseAddModifyCDSFrame.h"

#include "controls/ControlErrors.h"
#include "controls/SetupListCells.h"
#include "controls/TCDSListView.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

TfmBaseAddModifyCDSFrame::TfmBaseAddModifyCDSFrame(QWidget *Parent)
    : TfrmBase(Parent)
{
    setObjectName(QStringLiteral("fmBaseAddModifyCDSFrame"));
    setFocusPolicy(Qt::TabFocus);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    outer->addWidget(Panel1);
    auto *inner = new QVBoxLayout(Panel1);
    inner->setContentsMargins(0, 0, 0, 0);
    AddModifyListView = new TCDSListView(Panel1);
    AddModifyListView->setObjectName(QStringLiteral("AddModifyListView"));
    AddModifyListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    inner->addWidget(AddModifyListView, 1);
    Panel2 = new QFrame(Panel1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    inner->addWidget(Panel2);
    PanelButtons = new QFrame(Panel1);
    PanelButtons->setObjectName(QStringLiteral("PanelButtons"));
    auto *buttons = new QHBoxLayout(PanelButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    auto button = [this, buttons](const char *Name, const char *Caption) {
        auto *b = new QPushButton(QString::fromLatin1(Caption), PanelButtons);
        b->setObjectName(QString::fromLatin1(Name));
        // Buttons start disabled. The calls in this class turn on Delete alone, so Add and Update
        // wait for a descendant to ask for them through EnableButtons.
        b->setEnabled(false);
        buttons->addWidget(b);
        return b;
    };
    AddButton = button("AddButton", "&Add");
    DeleteButton = button("DeleteButton", "&Delete");
    UpdateButton = button("UpdateButton", "&Update");
    buttons->addStretch();
    inner->addWidget(PanelButtons);
    SetupListCells::Install(*AddModifyListView);
    AddModifyListView->installEventFilter(this);
    connect(AddButton, &QPushButton::clicked, this, &TfmBaseAddModifyCDSFrame::AddButtonClick);
    connect(UpdateButton, &QPushButton::clicked, this, &TfmBaseAddModifyCDSFrame::UpdateButtonClick);
    connect(DeleteButton, &QPushButton::clicked, this, &TfmBaseAddModifyCDSFrame::DeleteButtonClick);
    // After the list's own handler, which sorts the rows.
    connect(AddModifyListView->header(), &QHeaderView::sectionClicked, this,
            [this] { HeaderClicked(); });
}

TfmBaseAddModifyCDSFrame::~TfmBaseAddModifyCDSFrame()
{
    // The list is a child widget and outlives this body, being deleted later in QWidget's
    // destructor. Detaching it here ends its tie to a dataset that belongs to the owner.
    AddModifyListView->SetDataset(nullptr);
}

void TfmBaseAddModifyCDSFrame::SetReadOnly(bool Value)
{
    fReadOnly = Value;
    // Passes the present states back through EnableButtons, which masks them with the new flag.
    // Turning read-only off therefore enables nothing by itself: buttons that were disabled stay
    // so until a selection or a descendant enables them.
    EnableButtons(AddButton->isEnabled(), UpdateButton->isEnabled(), DeleteButton->isEnabled());
}

void TfmBaseAddModifyCDSFrame::Translate()
{
    // A frame that carries a name of its own loads twice: the rows of the base name first, then
    // its own.
    LoadTranslations(QStringLiteral("fmBaseAddModifyCDSFrame"));
    if (objectName() != QLatin1String("fmBaseAddModifyCDSFrame"))
        LoadTranslations();
}

// Null is accepted and leaves the frame without a dataset. The default columns are added before
// the list gets the dataset, only for an open one, and leave out nested dataset fields.
void TfmBaseAddModifyCDSFrame::SetDataset(TClientDataSet *Value)
{
    ClearFields();
    AddUpdateQuery = Value;
    // Without column definitions the list shows every field.
    if (Value && Value->Active() && AddModifyListView->QueryColFields().Count() == 0)
        for (int i = 0; i < Value->FieldCount(); ++i)
            if (Value->Fields(i)->DataType() != ftDataSet)
                AddModifyListView->QueryColFields().Add(Value->Fields(i)->FieldName(), Value->Fields(i)->FieldName());
    AddModifyListView->SetDataset(Value);
    // An item view gets a new selection model whenever a model is set, so the connection is made
    // here, after the list has its dataset. The unique connection keeps repeated calls from
    // running the slot twice.
    connect(AddModifyListView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TfmBaseAddModifyCDSFrame::ListSelectionChanged, Qt::UniqueConnection);
    if (Value && Value->Active() && AddModifyListView->ItemCount() > 0)
        AddModifyListView->SelectRow(0);
}

void TfmBaseAddModifyCDSFrame::Initialize(QObject *DM)
{
    Q_UNUSED(DM);
    // Clearing first makes choosing the same row again a real change, so ListSelectionChanged
    // reloads the fields. Record number 3 then selects row 2; an empty dataset selects nothing.
    AddModifyListView->clearSelection();
    TClientDataSet *ds = AddModifyListView->Dataset();
    if (ds && ds->Active() && ds->RecordCount() > 0 && ds->RecNo() > 0)
        AddModifyListView->SelectRow(ds->RecNo() - 1);
}

void TfmBaseAddModifyCDSFrame::AddRecord()
{
    // Checked before Append, so a refusal raised here leaves the dataset untouched.
    CheckAddUpdate(true);
    TClientDataSet &ds = *AddUpdateQuery;
    ds.Append();
    SetupListCells::FillAndPost(ds, [this] { UpdateGridFromFields(); });
    try {
        AddModifyListView->AppendToDataset();
        if (ds.RecNo() > 0) {
            AddModifyListView->SelectRow(ds.RecNo() - 1);
            AddModifyListView->viewport()->update();
        }
        // Must follow SelectRow: selecting the new row fills the fields from it through
        // ListSelectionChanged, and clearing them earlier would be undone.
        ClearFields();
    } catch (...) {
        // The row is posted: take it out of the list again.
        AddModifyListView->SetItemCount(ds.RecordCount());
        // Passed on so that the ControlErrors::Run in AddButtonClick learns of the failure.
        throw;
    }
}

void TfmBaseAddModifyCDSFrame::UpdateRecord()
{
    CheckAddUpdate(false);
    TClientDataSet &ds = *AddUpdateQuery;
    // Edit works on the current record, so the dataset is first moved to the selected row: row 4
    // is record 5.
    AddModifyListView->SetCurrentRecNo(AddModifyListView->ItemIndex() + 1);
    ds.Edit();
    SetupListCells::FillAndPost(ds, [this] { UpdateGridFromFields(); });
    if (ds.RecordCount() != AddModifyListView->ItemCount())
        AddModifyListView->SetItemCount(ds.RecordCount());
    // The selection follows the record to wherever it stands after the post, which need not be the
    // row it was edited in.
    if (ds.RecNo() > 0)
        AddModifyListView->SelectRow(ds.RecNo() - 1);
    AddModifyListView->viewport()->update();
}

void TfmBaseAddModifyCDSFrame::DeleteRecord()
{
    AddModifyListView->DeleteFromDataset(AddModifyListView->ItemIndex());
    // Once the row is gone, the fields show the row now selected, if there is exactly one;
    // otherwise they are emptied so they don't keep the deleted row's values.
    if (AddModifyListView->SelCount() == 1) {
        AddModifyListView->SetCurrentRecNo(AddModifyListView->ItemIndex() + 1);
        UpdateFieldsFromGrid();
    } else {
        ClearFields();
    }
}

// The arguments are wishes, cut down by the read-only flag and, for Update and Delete, by the
// selection. EnableButtons(false, false, true) with no row selected leaves all three disabled.
void TfmBaseAddModifyCDSFrame::EnableButtons(bool AddBtn, bool UpdateBtn, bool DeleteBtn)
{
    const bool selected = AddModifyListView->SelCount() > 0;
    AddButton->setEnabled(AddBtn && !fReadOnly);
    UpdateButton->setEnabled(UpdateBtn && selected && !fReadOnly);
    DeleteButton->setEnabled(DeleteBtn && selected && !fReadOnly);
}

void TfmBaseAddModifyCDSFrame::AddButtonClick()
{
    // The slots are public and can be called without the button, so read-only is tested here
    // again.
    if (fReadOnly || !AddUpdateQuery)
        return;
    if (ControlErrors::Run(this, [this] { AddRecord(); }))
        EnableButtons(false, false, true);
}

void TfmBaseAddModifyCDSFrame::UpdateButtonClick()
{
    // The list allows several selected rows, but an update concerns exactly one.
    if (fReadOnly || AddModifyListView->SelCount() != 1)
        return;
    if (ControlErrors::Run(this, [this] { UpdateRecord(); }))
        EnableButtons(false, false, true);
}

void TfmBaseAddModifyCDSFrame::DeleteButtonClick()
{
    if (fReadOnly || AddModifyListView->SelCount() != 1)
        return;
    if (ControlErrors::Run(this, [this] { DeleteRecord(); }))
        EnableButtons(false, false, true);
}

void TfmBaseAddModifyCDSFrame::ListSelectionChanged()
{
    // Skipped while the list's controls are disabled, so such changes neither move the dataset nor
    // overwrite the fields.
    if (!AddModifyListView->ControlsDisabled() && AddModifyListView->ItemIndex() >= 0) {
        AddModifyListView->SetCurrentRecNo(AddModifyListView->ItemIndex() + 1);
        ControlErrors::Run(this, [this] { UpdateFieldsFromGrid(); });
        EnableButtons(false, false, true);
    }
    // Can only turn Delete off, never on; it covers the case where the block above was skipped and
    // no row is selected.
    DeleteButton->setEnabled(DeleteButton->isEnabled() && AddModifyListView->SelCount() > 0 && !fReadOnly);
}

// After a sort the selected row may hold another record, so the dataset is moved to it and the
// fields are read again. The buttons keep their state.
void TfmBaseAddModifyCDSFrame::HeaderClicked()
{
    if (!AddUpdateQuery || AddModifyListView->ItemIndex() < 0)
        return;
    AddModifyListView->SetCurrentRecNo(AddModifyListView->ItemIndex() + 1);
    ControlErrors::Run(this, [this] { UpdateFieldsFromGrid(); });
}

bool TfmBaseAddModifyCDSFrame::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == AddModifyListView && Event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(Event)->key() == Qt::Key_Delete && DeleteButton->isEnabled()) {
        // The key acts as the button does, including its test for a single row: with two rows
        // selected the key is swallowed and nothing is deleted.
        DeleteButtonClick();
        return true;
    }
    return TfrmBase::eventFilter(Watched, Event);
}
