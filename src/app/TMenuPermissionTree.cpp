/*
 * Mirrors a menu bar as a tree of check boxes and converts between the boxes and a comma list of
 * tags. SetMainMenu has to run before ShowDisabledMenuItems, which can only mark nodes that exist.
 * Each node's state sits in its item data; once the tree is built, SetState writes it together
 * with box, text and colour, and Spread carries a change down to the descendants. A click arrives
 * through itemChanged and goes to Toggle.
 */
#include "app/TMenuPermissionTree.h"

#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QScopedValueRollback>

namespace
{
constexpr int kStateRole = Qt::UserRole + 1;
constexpr int kTagRole = Qt::UserRole;

void AddNodes(QTreeWidgetItem *Parent, QTreeWidget *Tree, const QList<QAction *> &Actions)
{
    for (QAction *a : Actions) {
        // A plain "-" caption counts as a separator too.
        if (a->isSeparator() || a->text() == QLatin1String("-"))
            continue;
        auto *node = Parent ? new QTreeWidgetItem(Parent) : new QTreeWidgetItem(Tree);
        node->setText(0, TMenuPermissionTree::StripAccelerators(a->text()));
        // An action without a "Tag" property gets tag 0.
        node->setData(0, kTagRole, a->property("Tag").toInt());
        node->setData(0, kStateRole, int(TMenuPermissionTree::nsAllowed));
        if (QMenu *m = a->menu())
            AddNodes(node, Tree, m->actions());
    }
}

QString StateText(TMenuPermissionTree::TState S)
{
    switch (S) {
    case TMenuPermissionTree::nsAllowed: return QStringLiteral("Allowed");
    case TMenuPermissionTree::nsDisabled: return QStringLiteral("Disabled");
    case TMenuPermissionTree::nsBelowDisabled: return QStringLiteral("Allowed (menu above disabled)");
    case TMenuPermissionTree::nsDisabledBelowDisabled: return QStringLiteral("Disabled (menu above disabled)");
    }
    // Reached only for a value outside the enum, such as 0 from a node whose state role was never
    // set.
    return {};
}
} // namespace

TMenuPermissionTree::TMenuPermissionTree(QWidget *Parent)
    : QTreeWidget(Parent)
{
    setObjectName(QStringLiteral("TreeView1"));
    setColumnCount(2);
    setHeaderHidden(true);
    // The menu's captions whole, however deep the user opens the tree; the state follows.
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    setEditTriggers(NoEditTriggers);
    // Each node's box shows and changes its state: a click on the box (or the space bar)
    // toggles it, a click elsewhere only selects or expands.
    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *Node, int Column) {
        // SetState's own writes also raise itemChanged; without this guard they would be taken for
        // clicks.
        if (m_setting || Column != 0)
            return;
        const TState was = State(Node);
        const bool shownDisabled = was == nsDisabled || was == nsDisabledBelowDisabled;
        // The box already agrees with the stored state, so something other than the box changed.
        if ((Node->checkState(0) == Qt::Unchecked) == shownDisabled)
            return;
        // The signal is sent from here alone, so code calling Toggle directly gets no
        // PermissionsChanged.
        if (Toggle(Node))
            emit PermissionsChanged();
        else
            SetState(Node, was);
    });
}

QString TMenuPermissionTree::StripAccelerators(const QString &Caption)
{
    QString r;
    for (int i = 0; i < Caption.size(); ++i) {
        // The character after "&" is copied unseen, so "&File" gives "File" and "A && B" gives "A
        // & B"; a lone "&" at the end stays.
        if (Caption.at(i) == QLatin1Char('&') && i + 1 < Caption.size()) {
            ++i;
            r += Caption.at(i);
            continue;
        }
        r += Caption.at(i);
    }
    return r;
}

void TMenuPermissionTree::SetMainMenu(QMenuBar *Menu)
{
    clear();
    if (Menu)
        AddNodes(nullptr, this, Menu->actions());
    // Gives every node its box, state text and colours.
    for (QTreeWidgetItemIterator it(this); *it; ++it)
        SetState(*it, nsAllowed);
    if (topLevelItemCount() > 0)
        scrollToItem(topLevelItem(0));
}

TMenuPermissionTree::TState TMenuPermissionTree::State(const QTreeWidgetItem *Node)
{
    return TState(Node->data(0, kStateRole).toInt());
}

int TMenuPermissionTree::Tag(const QTreeWidgetItem *Node)
{
    return Node->data(0, kTagRole).toInt();
}

void TMenuPermissionTree::SetState(QTreeWidgetItem *Node, TState State)
{
    // Restores the previous value on leaving, whichever way the function ends.
    const QScopedValueRollback<bool> setting(m_setting, true);
    Node->setData(0, kStateRole, int(State));
    const bool marked = State == nsDisabled || State == nsDisabledBelowDisabled;
    // A node cut off by a disabled menu above does not change on its own.
    const Qt::ItemFlags flags = Node->flags();
    Node->setFlags(State == nsBelowDisabled || State == nsDisabledBelowDisabled ? flags & ~Qt::ItemIsUserCheckable
                                                                                 : flags | Qt::ItemIsUserCheckable);
    Node->setCheckState(0, marked ? Qt::Unchecked : Qt::Checked);
    Node->setText(1, StateText(State));
    const bool off = State == nsDisabled || State == nsDisabledBelowDisabled;
    Node->setForeground(0, off ? QBrush(Qt::red) : QBrush());
    Node->setForeground(1, QBrush(State == nsAllowed || State == nsDisabled ? Qt::black : Qt::gray));
}

void TMenuPermissionTree::Spread(QTreeWidgetItem *Node)
{
    const TState parent = State(Node);
    for (int i = 0; i < Node->childCount(); ++i) {
        QTreeWidgetItem *child = Node->child(i);
        const TState s = State(child);
        // A child keeps its own mark while cut off: 5 becomes 7 and 6 becomes 8, and the other
        // branch reverses exactly that when the parent is allowed again.
        if (parent == nsDisabled || parent == nsBelowDisabled) {
            if (s == nsAllowed)
                SetState(child, nsBelowDisabled);
            else if (s == nsDisabled)
                SetState(child, nsDisabledBelowDisabled);
        } else if (parent == nsAllowed) {
            if (s == nsBelowDisabled)
                SetState(child, nsAllowed);
            else if (s == nsDisabledBelowDisabled)
                SetState(child, nsDisabled);
        }
        // Below a child in state 8 nothing changes, because its own mark already cuts those nodes
        // off. With A > B > C and B disabled, disabling A turns B from 6 to 8 and leaves C at 7.
        Spread(child);
    }
}

QTreeWidgetItem *TMenuPermissionTree::FindTag(int Tag) const
{
    // The iterator takes only a non-const tree; nothing is changed here.
    for (QTreeWidgetItemIterator it(const_cast<TMenuPermissionTree *>(this)); *it; ++it)
        if (TMenuPermissionTree::Tag(*it) == Tag)
            return *it;
    return nullptr;
}

void TMenuPermissionTree::ShowDisabledMenuItems(const QString &List)
{
    for (QTreeWidgetItemIterator it(this); *it; ++it)
        SetState(*it, nsAllowed);
    if (List.contains(QLatin1Char(';')))
        return;
    for (const QString &entry : List.split(QLatin1Char(','))) {
        bool ok = false;
        const int tag = entry.trimmed().toInt(&ok);
        // Skips entries that are not numbers, including the single empty one that splitting an
        // empty list yields.
        if (!ok)
            continue;
        if (QTreeWidgetItem *node = FindTag(tag)) {
            SetState(node, nsDisabled);
            Spread(node);
        }
    }
}

QString TMenuPermissionTree::DisabledMenuItems() const
{
    QStringList tags;
    for (QTreeWidgetItemIterator it(const_cast<TMenuPermissionTree *>(this)); *it; ++it)
        if (State(*it) == nsDisabled)
            tags << QString::number(Tag(*it));
    return tags.join(QLatin1Char(','));
}

bool TMenuPermissionTree::Toggle(QTreeWidgetItem *Node)
{
    if (!Node)
        return false;
    const TState s = State(Node);
    if (s == nsAllowed)
        SetState(Node, nsDisabled);
    else if (s == nsDisabled)
        SetState(Node, nsAllowed);
    else
        return false;
    // Must follow SetState, since Spread reads the node's new state.
    Spread(Node);
    viewport()->update();
    return true;
}
