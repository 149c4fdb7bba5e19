#pragma once
// The program's main window: the menu of every business dialog, setup list and report, each
// item shown only when some area registered its action, enabled by the user's rights after
// every login; the query tabs; the status bar with alias and login; report dispatch by
// report id.

#include "app/MainMenuTable.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

class QLabel;
class TfmBaseReportDlg;
class QMenu;
class QTabWidget;

class TMainForm : public QMainWindow
{
    Q_OBJECT

public:
    explicit TMainForm(QWidget *Parent = nullptr);
    ~TMainForm() override;

    // Hooks the program fills; each may stay empty.
    // A global setting by number (the session's), Default when unset or no session.
    std::function<QString(int FieldNo, const QString &Default)> GlobalSetting;
    // 0 Manager, 1 User, 2 Admin; -1 unknown.
    std::function<int()> UserAuthorization;
    // Logs out and in again; false: the program ends.
    std::function<bool()> NewLogin;
    // Asks the SYSDBA welcome question; true: Yes. Empty: a message box.
    std::function<bool()> AskSysdbaWelcome;
    // Whether a session is logged in (the exit question is asked only then).
    std::function<bool()> LoggedIn;
    // Ends the program once the main window closed. Empty: the application quits.
    std::function<void()> EndProgram;

    // After every login: the menu state, the tabs, the caption, alarms.
    void AfterLogin();
    void ApplyMenuPermissions();
    void SetCaption();
    void StartAlarms();
    // The update check at start: none while global setting 1058 is "Y". Returns what the
    // check's action reported (0: none run).
    int CheckUpdatesAtStart();
    void CheckUpdates(bool Force);

    // Opens the report dialog of ReportId (its batch id is the report id). Raises
    // EReportPermission when a menu item of that tag is disabled; false when the id has no
    // report dialog or none is registered.
    bool CreateReportDialog(QWidget *Owner, int ReportId, bool Modal);
    // The same dialog made but not shown, for report batches; null when the id has no
    // report dialog or none is registered. The same permission checks.
    std::unique_ptr<TfmBaseReportDlg> MakeReportDialog(QWidget *Owner, int ReportId, bool Modal);
    void ReportsClick(int Tag);

    // Runs a menu item as a click does; failures reach the caller.
    void RunItem(const QString &Name);
    void PageControl1Change();
    // False when a window stayed open (its user kept the work).
    bool CloseAllWindows(bool AbortIfModal);

    QAction *Item(const QString &Name) const { return m_items.value(Name); }
    QMenu *Menu(const QString &Name) const { return m_menus.value(Name); }
    QList<QAction *> ItemsWithTag(int Tag) const;
    // Shown: the item and every menu above it visible.
    bool IsShown(const QString &Name) const;
    // Enabled by the rights (a hidden item may still be enabled).
    bool IsEnabled(const QString &Name) const { return m_enabled.value(Name, false); }
    QTabWidget *PageControl() const { return m_pages; }
    bool IsTabVisible(const QString &TabName) const;
    QWidget *QueryScreen(const QString &TabName) const;

protected:
    void closeEvent(QCloseEvent *E) override;
    void resizeEvent(QResizeEvent *E) override;

private:
    void BuildMenu();
    void BuildPages();
    void UpdateVisibility();
    bool Registered(const TMainMenuEntry &E) const;
    void EnableTree(const QString &Name, bool Enabled);
    bool DisableTag(const QString &Menu, int Tag);
    void DisableTagTree(int Tag);
    void Enable(const QString &Name, bool Enabled);
    void RunEntry(const TMainMenuEntry &E);
    void RunShellItem(const QString &Name);
    void SelectTab(const QString &TabName);
    void Guarded(const std::function<void()> &Work);
    QString Setting(int FieldNo, const QString &Default) const;
    void SysdbaWelcome();
    // The first start's size: the whole menu bar and every shown tab, and the room a laptop
    // leaves for the query tabs, inside the work area.
    void OpenAtStartSize();
    int MenuBarWidth() const;
    // The end of the program once the main window may close: its placement saved, every
    // business window closed; false (the program stays) when one of them stays open.
    bool CloseApp();
    void CheckReportPermission(int ReportId) const;
    QVariantMap ReportDialogArgs(int ReportId, bool Modal) const;
    bool IsHotReconciliation(int ReportId) const;

    QTabWidget *m_pages = nullptr;
    QLabel *m_panel5 = nullptr;
    QLabel *m_panel6 = nullptr;
    QLabel *m_labelAgencyName = nullptr;
    QLabel *m_labelVersion = nullptr;
    QHash<QString, QAction *> m_items;
    QHash<QString, QMenu *> m_menus;
    QHash<QString, TMainMenuEntry> m_entries;
    QHash<QString, QStringList> m_children;
    QHash<QString, QWidget *> m_tabs;
    QStringList m_ruleHidden;
    QHash<QString, bool> m_enabled;
};
