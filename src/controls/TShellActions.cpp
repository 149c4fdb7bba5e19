/*
 * Maps names and report ids to callable actions in one mutex-guarded registry. Names pass through
 * Key for storing and for lookup, while Spelling keeps the registered form that Names() lists. Run
 * and RunReport copy what they need under the lock and call it after release, on the caller's
 * thread.
 */
#include "controls/TShellActions.h"

#include <QHash>
#include <QMutex>

namespace
{
// Registrations run before main() from many units; lookups come from the GUI thread.
struct TRegistry
{
    QMutex Lock;
    QHash<QString, TShellActions::TAction> Named;
    QHash<QString, QString> Spelling;
    QHash<int, TShellActions::TAction> Reports;
    QHash<QString, TShellActions::TAction> Checks;
};

TRegistry &Registry()
{
    // Built on the first call, so registrations made by static initialisers in other units find it
    // ready whatever order those units start in.
    static TRegistry r;
    return r;
}

QString Key(const QString &Name)
{
    // " Print List " and "print list" both give "PRINT LIST".
    return Name.trimmed().toUpper();
}
} // namespace

void TShellActions::Register(const QString &Name, TAction Action)
{
    TRegistry &r = Registry();
    QMutexLocker l(&r.Lock);
    // An empty action or a blank name is ignored, and an earlier registration stays in place.
    if (!Action || Key(Name).isEmpty())
        return;
    r.Named.insert(Key(Name), std::move(Action));
    r.Spelling.insert(Key(Name), Name.trimmed());
}

void TShellActions::RegisterReport(int ReportId, TAction Action)
{
    TRegistry &r = Registry();
    QMutexLocker l(&r.Lock);
    if (Action)
        r.Reports.insert(ReportId, std::move(Action));
}

void TShellActions::Unregister(const QString &Name)
{
    TRegistry &r = Registry();
    QMutexLocker l(&r.Lock);
    // A check under this name stays, and applies again if the name is registered later.
    r.Named.remove(Key(Name));
    r.Spelling.remove(Key(Name));
}

void TShellActions::UnregisterReport(int ReportId)
{
    TRegistry &r = Registry();
    QMutexLocker l(&r.Lock);
    r.Reports.remove(ReportId);
}

void TShellActions::RegisterCheck(const QString &Name, TAction Check)
{
    TRegistry &r = Registry();
    QMutexLocker l(&r.Lock);
    if (Check && !Key(Name).isEmpty())
        r.Checks.insert(Key(Name), std::move(Check));
}

bool TShellActions::Has(const QString &Name)
{
    TRegistry &r = Registry();
    QMutexLocker l(&r.Lock);
    return r.Named.contains(Key(Name));
}

bool TShellActions::HasReport(int ReportId)
{
    TRegistry &r = Registry();
    QMutexLocker l(&r.Lock);
    return r.Reports.contains(ReportId);
}

QStringList TShellActions::Names()
{
    TRegistry &r = Registry();
    QMutexLocker l(&r.Lock);
    QStringList names = r.Spelling.values();
    names.sort(Qt::CaseInsensitive);
    return names;
}

bool TShellActions::Run(const QString &Name, QWidget *Owner, const QVariantMap &Args)
{
    TAction action;
    TAction check;
    {
        TRegistry &r = Registry();
        QMutexLocker l(&r.Lock);
        action = r.Named.value(Key(Name));
        check = r.Checks.value(Key(Name));
    }
    // Run outside the lock: the action may register or look up others.
    if (!action)
        return false;
    // The check stops the action by throwing, which skips the call below. It does not run when the
    // name has no action, since Run has already returned false.
    if (check)
        check(Owner, Args);
    action(Owner, Args);
    return true;
}

bool TShellActions::RunReport(int ReportId, QWidget *Owner, const QVariantMap &Args)
{
    TAction action;
    {
        TRegistry &r = Registry();
        QMutexLocker l(&r.Lock);
        action = r.Reports.value(ReportId);
    }
    if (!action)
        return false;
    action(Owner, Args);
    return true;
}
