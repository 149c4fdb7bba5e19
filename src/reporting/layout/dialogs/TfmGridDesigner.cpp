/*
 * Builds the grid property dialog on two tabs and exposes its values through plain getters and
 * setters that read and write the controls directly, so the widgets themselves hold the values. A
 * caller fills the setters, runs Execute, and reads the getters back when it returns true. Two
 * independent flags decide whether the name box is locked. TfmListViewDesigner derives from this
 * class and connects the buttons of the second tab, which have no handlers here.
 */
#include "reporting/layout/dialogs/TfmGridDesigner.h"

#include "reporting/layout/dialogs/ItemDialogLook.h"
#include "reporting/layout/dialogs/TItemDimensionBlock.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Rows are left to the caller. The object name set here and in MakeWholeNumber lets the control be
// found by name at run time.
QTableWidget *MakeValueList(QWidget *parent, const char *name)
{
    auto *list = new QTableWidget(0, 2, parent);
    list->setObjectName(QLatin1String(name));
    list->setHorizontalHeaderLabels({QStringLiteral("Field"), QStringLiteral("Width")});
    list->verticalHeader()->setVisible(false);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->horizontalHeader()->setStretchLastSection(true);
    return list;
}

// QSpinBox clamps to its range, so a setter given -5 leaves 0 in the box and one given 1000000
// leaves 999999.
QSpinBox *MakeWholeNumber(QWidget *parent, const char *name)
{
    auto *edit = new QSpinBox(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setRange(0, 999999);
    return edit;
}

} // namespace

TfmGridDesigner::TfmGridDesigner(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("fmGridDesigner"));
    setWindowTitle(QStringLiteral("Grid Desinger"));
    setFixedSize(458, 395);

    auto *main = new QVBoxLayout(this);
    auto *nameRow = new QHBoxLayout;
    main->addLayout(nameRow);
    lbGridName = new QLabel(QStringLiteral("Grid Name"), this);
    edGridName = new QComboBox(this);
    edGridName->setObjectName(QStringLiteral("edGridName"));
    edGridName->setEditable(true);
    edGridName->addItems({"ActiveResCards", "Cards", "LastXInvoices", "LastXNotes", "MarkCodes", "Passengers"});
    // Adding items to an empty combo box selects the first one; resetting to -1 keeps the dialog
    // from opening with "ActiveResCards" as if it had been chosen.
    edGridName->setCurrentIndex(-1);
    lbGridName->setBuddy(edGridName);
    nameRow->addWidget(lbGridName);
    nameRow->addWidget(edGridName, 1);

    pcPages = new QTabWidget(this);
    pcPages->setObjectName(QStringLiteral("pcPages"));
    main->addWidget(pcPages, 1);

    auto *properties = new QWidget(pcPages);
    auto *propLayout = new QGridLayout(properties);
    m_dims = new TItemDimensionBlock(properties, propLayout);
    // Continues below the rows the position block placed in the same grid. If rowCount() is 4, Max
    // Rows goes to row 4, Columns to 5 and Tab Order to 6; row++ sits on the last widget of each
    // row.
    int row = propLayout->rowCount();
    edMaxRows = MakeWholeNumber(properties, "edMaxRows");
    edColumns = MakeWholeNumber(properties, "edColumns");
    edTabOrder = MakeWholeNumber(properties, "edTabOrder");
    // Widens the shared 0 to 999999 range by one value, so a tab order of -1 survives SetTabOrder
    // instead of being clamped to 0.
    edTabOrder->setMinimum(-1);
    propLayout->addWidget(new QLabel(QStringLiteral("Max Rows"), properties), row, 0);
    propLayout->addWidget(edMaxRows, row, 1);
    propLayout->addWidget(new QLabel(QStringLiteral("(0 means ALL)"), properties), row++, 2);
    propLayout->addWidget(new QLabel(QStringLiteral("Coulmns"), properties), row, 0);
    propLayout->addWidget(edColumns, row++, 1);
    propLayout->addWidget(new QLabel(QStringLiteral("Tab Order"), properties), row, 0);
    propLayout->addWidget(edTabOrder, row++, 1);
    pcPages->addTab(properties, QStringLiteral("Properties"));

    auto *fields = new QWidget(pcPages);
    auto *fieldsLayout = new QHBoxLayout(fields);
    veAvailFields = MakeValueList(fields, "veAvailFields");
    veSelectedFields = MakeValueList(fields, "veSelectedFields");
    auto *moves = new QVBoxLayout;
    btnAllBack = new QPushButton(QStringLiteral("<<"), fields);
    btnBack = new QPushButton(QStringLiteral("<"), fields);
    btnAdd = new QPushButton(QStringLiteral(">"), fields);
    btnAddAll = new QPushButton(QStringLiteral(">>"), fields);
    btnUp = new QPushButton(QStringLiteral("U"), fields);
    btnDown = new QPushButton(QStringLiteral("D"), fields);
    for (QPushButton *b : {btnAllBack, btnBack, btnAdd, btnAddAll, btnUp, btnDown}) {
        // Push buttons in a QDialog are auto-default, so without this pressing Enter could move a
        // field instead of confirming the dialog.
        b->setAutoDefault(false);
        b->setFixedWidth(32);
        moves->addWidget(b);
    }
    moves->addStretch();
    fieldsLayout->addWidget(veAvailFields, 1);
    fieldsLayout->addLayout(moves);
    fieldsLayout->addWidget(veSelectedFields, 1);
    pcPages->addTab(fields, QStringLiteral("Fields"));

    // Sets btnOk and btnCancel. A derived constructor runs after this one and can therefore rewire
    // btnOk, as the list-view dialog does.
    ItemDialogLook::AddOkCancel(this, main, true, true, btnOk, btnCancel);
}

QString TfmGridDesigner::GridName() const
{
    return edGridName->currentText();
}

void TfmGridDesigner::SetGridName(const QString &name)
{
    // The match is exact and case-sensitive: "Cards" selects its entry, while "cards" gives -1. An
    // unknown name becomes free text in an editable box; in a fixed list, as in the list-view
    // dialog, index -1 clears the selection instead.
    const int index = edGridName->findText(name);
    if (index >= 0 || !edGridName->isEditable())
        edGridName->setCurrentIndex(index);
    else
        edGridName->setEditText(name);
}

int TfmGridDesigner::MaxRows() const
{
    return edMaxRows->value();
}

void TfmGridDesigner::SetMaxRows(int value)
{
    edMaxRows->setValue(value);
}

int TfmGridDesigner::Columns() const
{
    return edColumns->value();
}

void TfmGridDesigner::SetColumns(int value)
{
    edColumns->setValue(value);
}

int TfmGridDesigner::TabOrder() const
{
    return edTabOrder->value();
}

void TfmGridDesigner::SetTabOrder(int value)
{
    edTabOrder->setValue(value);
}

// Derives the lock from both flags, so the order of SetReadOnly and SetGridNameReadOnly does not
// matter, and clearing one flag keeps the box locked while the other is still set.
void TfmGridDesigner::UpdateNameLock()
{
    const bool locked = m_readOnly || m_nameReadOnly;
    edGridName->setEnabled(!locked);
    ItemDialogLook::SetReadOnlyColor(edGridName, locked);
}

void TfmGridDesigner::SetGridNameReadOnly(bool value)
{
    m_nameReadOnly = value;
    UpdateNameLock();
}

// The row, column and tab order boxes are not touched and stay editable.
void TfmGridDesigner::SetReadOnly(bool value)
{
    m_readOnly = value;
    m_dims->SetReadOnly(value);
    UpdateNameLock();
}

// Runs modally and ignores its arguments. The controls keep their contents after Cancel too, so
// the getters hold accepted values only when this returns true.
bool TfmGridDesigner::Execute(const QStringList &, const QString &, const QString &)
{
    return exec() == QDialog::Accepted;
}
