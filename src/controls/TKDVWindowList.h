#pragma once
// The business windows that are open, in the order they opened, and the main window's
// "Window" menu that lists them: entry i is menu item i + 2, after "Close All" and a
// separator. Program-wide; the main window hands over its menu when it is made.

#include <QList>
#include <QMenu>
#include <QPointer>
#include <QWidget>

class QAction;
class TfmBaseKDVDlg;

class TKDVWindowList
{
public:
    struct TEntry
    {
        QPointer<TfmBaseKDVDlg> Dialog;
        int SeqNo = 0;
        bool FreeOnClose = false;
    };

    static TKDVWindowList &Instance();

    // WindowMenu begins with "Close All" and a separator. Null: no main window (nothing
    // is listed then).
    void SetMainWindow(QWidget *MainWindow, QMenu *WindowMenu);
    QWidget *MainWindow() const { return m_mainWindow; }
    QMenu *WindowMenu() const { return m_windowMenu; }

    int Count() const { return int(m_entries.size()); }
    const TEntry &Entry(int i) const { return m_entries.at(i); }
    int IndexOf(const TfmBaseKDVDlg *Dialog) const;
    // The menu item of entry i (null when there is no menu).
    QAction *MenuItem(int i) const;

    // A new entry with the next sequence number and its menu item (the caption with every
    // "&" doubled, so none becomes an accelerator); the menu is enabled.
    void Add(TfmBaseKDVDlg *Dialog, bool FreeOnClose);
    // Drops the entry and its menu item; the menu is disabled when nothing is left.
    // False when the dialog is not listed.
    bool Remove(TfmBaseKDVDlg *Dialog);
    void UpdateCaption(TfmBaseKDVDlg *Dialog);

    // The business window made active last; null when it closed.
    QWidget *ActiveDialog() const { return m_active; }
    void SetActiveDialog(QWidget *Dialog) { m_active = Dialog; }

private:
    QPointer<QWidget> m_mainWindow;
    QPointer<QMenu> m_windowMenu;
    QList<TEntry> m_entries;
    QPointer<QWidget> m_active;
};
