#pragma once
// The main window's menu as data: one row per top-level menu, submenu, item or separator,
// in menu order. The tag is at once the item's permission id (a user's disabled tags) and,
// for reports, the report id. An item's action is the name its dialog or function
// registers in TShellActions (the dialog's class name, or "NewInvoice"-style functions
// with their arguments); the shell's own items are handled by the main window itself.

#include <QKeySequence>
#include <QList>
#include <QString>
#include <QVariantMap>

struct TMainMenuEntry
{
    enum TKind
    {
        mkMenu,      // top-level menu or submenu
        mkAction,    // runs the named shell action
        mkReport,    // report dispatch by tag
        mkTab,       // selects a query tab (Action: the tab's query screen)
        mkShell,     // handled by the main window (Action: its own name)
        mkSeparator,
    };

    TKind Kind = mkAction;
    QString Parent; // the containing menu's item name; empty for the menu bar
    int Tag = 0;    // 0: none (cannot be disabled per user)
    QString Name;
    QString Caption;
    QKeySequence Shortcut;
    QString Hint;
    QString Action;
    QVariantMap Args;
    bool Modal = false;
    // A shell action run after the modal dialog closed without failure ("LoadGlobalSettings").
    QString AfterOk;
};

namespace MainMenuTable
{
const QList<TMainMenuEntry> &Entries();
// The query tabs in page order after "Main": item name of the tab's Query menu item,
// tab name, caption, and the query screen's action.
struct TTab
{
    QString Name;
    QString Caption;
    QString Action;
    QString QueryItem;
};
const QList<TTab> &Tabs();
// Report ids whose dispatch needs no dialog of the report table (none is created).
bool IsReportWithoutDialog(int ReportId);
// The extra arguments of a report dialog (caption, report code, profile types).
QVariantMap ReportExtraArgs(int ReportId);
} // namespace MainMenuTable
