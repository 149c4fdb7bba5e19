#pragma once
// The one registry of what the main window can open by name: dialogs, query screens, the
// "New..." functions, unattended tasks and the list-view report, and of the report dialogs
// by report id. Each area's ui unit registers its own (VESKO_REGISTER_SHELL_ACTION); a name
// or id nobody registered counts as absent, and whatever offers it stays hidden.

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

class QWidget;

class TShellActions
{
public:
    // Owner: the window the action opens from (may be null); Args: what the caller passes
    // (a record number, a list view, a title...).
    using TAction = std::function<void(QWidget *Owner, const QVariantMap &Args)>;

    // The name the list-view report registers under; Args: "ListView" (the TCDSListView
    // as a QObject), "Title", "OnlySelected".
    static QString PrintListViewName() { return QStringLiteral("PrintCDSListView"); }

    // A second registration of a name (letter case ignored) or id replaces the first.
    static void Register(const QString &Name, TAction Action);
    static void RegisterReport(int ReportId, TAction Action);
    static void Unregister(const QString &Name);
    static void UnregisterReport(int ReportId);

    // A check run before the named action each time it runs, whoever registers the action;
    // it raises the user's message to stop it. A second check of a name replaces the first.
    static void RegisterCheck(const QString &Name, TAction Check);

    static bool Has(const QString &Name);
    static bool HasReport(int ReportId);
    static QStringList Names();

    // Runs the action; false, and nothing runs, when none is registered. The action's
    // failures reach the caller.
    static bool Run(const QString &Name, QWidget *Owner = nullptr, const QVariantMap &Args = {});
    static bool RunReport(int ReportId, QWidget *Owner = nullptr, const QVariantMap &Args = {});
};

// Registers an action from its unit when the program starts.
#define VESKO_REGISTER_SHELL_ACTION(Id, Name, Action)                                              \
    namespace {                                                                                    \
    const bool Id##_shellActionRegistered = [] {                                                   \
        TShellActions::Register(Name, Action);                                                     \
        return true;                                                                               \
    }();                                                                                           \
    }
#define VESKO_REGISTER_SHELL_CHECK(Id, Name, Check)                                                \
    namespace {                                                                                    \
    const bool Id##_shellCheckRegistered = [] {                                                    \
        TShellActions::RegisterCheck(Name, Check);                                                 \
        return true;                                                                               \
    }();                                                                                           \
    }
#define VESKO_REGISTER_SHELL_REPORT(Id, ReportId, Action)                                          \
    namespace {                                                                                    \
    const bool Id##_shellReportRegistered = [] {                                                   \
        TShellActions::RegisterReport(ReportId, Action);                                           \
        return true;                                                                               \
    }();                                                                                           \
    }
