/*
 * Keeps the list of open business windows in step with the main window's menu. Add and Remove
 * change the entries and the menu items together, because an entry is tied to its item only by
 * position. SetMainWindow must be called first, since Add ignores windows while there is no main
 * window.
 */
#include "controls/TKDVWindowList.h"

#include "controls/TfmBaseKDVDlg.h"

#include <QMenu>

namespace
{
constexpr int kFixedItems = 2; // "Close All" and the separator
}

TKDVWindowList &TKDVWindowList::Instance()
{
    static TKDVWindowList list;
    return list;
}

void TKDVWindowList::SetMainWindow(QWidget *MainWindow, QMenu *WindowMenu)
{
    m_mainWindow = MainWindow;
    m_windowMenu = WindowMenu;
    if (m_windowMenu)
        m_windowMenu->setEnabled(m_windowMenu->actions().size() > kFixedItems);
}

int TKDVWindowList::IndexOf(const TfmBaseKDVDlg *Dialog) const
{
    // An entry whose dialog has been destroyed holds a null pointer and no longer matches.
    for (int i = 0; i < m_entries.size(); ++i)
        if (m_entries.at(i).Dialog == Dialog)
            return i;
    return -1;
}

QAction *TKDVWindowList::MenuItem(int i) const
{
    if (!m_windowMenu)
        return nullptr;
    const QList<QAction *> items = m_windowMenu->actions();
    return i + kFixedItems < items.size() ? items.at(i + kFixedItems) : nullptr;
}

void TKDVWindowList::Add(TfmBaseKDVDlg *Dialog, bool FreeOnClose)
{
    if (!m_mainWindow)
        return;
    // The next number is one above the highest still listed, so an empty list starts again at 0
    // and gaps are not refilled: 0 and 2 are followed by 3.
    int seqNo = -1;
    for (const TEntry &e : m_entries)
        seqNo = qMax(seqNo, e.SeqNo);
    m_entries.append({Dialog, seqNo + 1, FreeOnClose});
    if (m_windowMenu) {
        QMenu *menu = m_windowMenu;
        QAction *item = menu->addAction(QString(Dialog->windowTitle()).replace(QLatin1Char('&'), QStringLiteral("&&")));
        // The position is looked up at click time because closing an earlier window shifts the
        // later items. An item at position 4 activates window 2.
        QObject::connect(item, &QAction::triggered, menu, [menu, item] {
            TfmBaseKDVDlg::ActivateWindowByIndex(int(menu->actions().indexOf(item)) - kFixedItems);
        });
        menu->setEnabled(true);
    }
    m_active = Dialog;
}

bool TKDVWindowList::Remove(TfmBaseKDVDlg *Dialog)
{
    const int i = IndexOf(Dialog);
    if (i < 0)
        return false;
    // The item must be found while i still matches both lists. removeAction only detaches it,
    // hence the delete.
    if (QAction *item = MenuItem(i)) {
        m_windowMenu->removeAction(item);
        delete item;
    }
    m_entries.removeAt(i);
    if (m_windowMenu && m_windowMenu->actions().size() <= kFixedItems)
        m_windowMenu->setEnabled(false);
    if (m_active == Dialog)
        m_active = nullptr;
    return true;
}

void TKDVWindowList::UpdateCaption(TfmBaseKDVDlg *Dialog)
{
    if (QAction *item = MenuItem(IndexOf(Dialog)))
        item->setText(QString(Dialog->windowTitle()).replace(QLatin1Char('&'), QStringLiteral("&&")));
}
