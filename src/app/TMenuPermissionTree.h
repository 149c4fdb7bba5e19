#pragma once
// The user editor's tree of the main menu: one node per menu item (separators left out),
// each with its tag, marked allowed or disabled for the user; a disabled node's
// descendants show that they are cut off with it.

#include <QTreeWidget>

class QMenuBar;

class TMenuPermissionTree : public QTreeWidget
{
    Q_OBJECT

public:
    enum TState
    {
        nsAllowed = 5,
        nsDisabled = 6,
        nsBelowDisabled = 7,         // allowed, but below a disabled node
        nsDisabledBelowDisabled = 8, // marked disabled and below a disabled node
    };

    explicit TMenuPermissionTree(QWidget *Parent = nullptr);

    // Builds the nodes from the menu, nested like it; node text without accelerator marks.
    void SetMainMenu(QMenuBar *Menu);

    // Every node allowed, then each tag of the comma list disabled (the first node with
    // that tag); a list holding ";" leaves everything allowed.
    void ShowDisabledMenuItems(const QString &List);
    // The tags of the nodes marked disabled (not those only below one), in tree order.
    QString DisabledMenuItems() const;

    static TState State(const QTreeWidgetItem *Node);
    static int Tag(const QTreeWidgetItem *Node);
    // Allowed <-> disabled; a node below a disabled one does not toggle. True when changed.
    bool Toggle(QTreeWidgetItem *Node);
    QTreeWidgetItem *FindTag(int Tag) const;
    static QString StripAccelerators(const QString &Caption);

signals:
    void PermissionsChanged();

private:
    void SetState(QTreeWidgetItem *Node, TState State);
    void Spread(QTreeWidgetItem *Node);
    bool m_setting = false; // the program sets a node's box, not the user
};
