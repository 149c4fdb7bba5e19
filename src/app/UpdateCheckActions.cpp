// The update check as the main window and start-up run it by name.
#include "app/TSessionVariables.h"
#include "app/TUpdateCheck.h"
#include "app/TfmPromptUpdateSnoozeDlg.h"
#include "controls/ControlErrors.h"
#include "controls/TShellActions.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace {
// The program's arguments for a restart, without "-PASSWORD" and its words.
QStringList ArgsWithoutPassword()
{
    // The first argument is the program's own path, which a restart supplies itself.
    QStringList args = QCoreApplication::arguments().mid(1);
    QStringList kept;
    bool inPassword = false;
    for (const QString &a : args) {
        if (a.compare(QLatin1String("-PASSWORD"), Qt::CaseInsensitive) == 0) {
            inPassword = true;
            continue;
        }
        // A password may have been split at its spaces, so words are dropped up to the next one
        // starting with "-". For example, "-DB x -PASSWORD my word -LOG" leaves "-DB", "x" and
        // "-LOG".
        if (inPassword && !a.startsWith(QLatin1Char('-')))
            continue;
        inPassword = false;
        kept << a;
    }
    return kept;
}

// Sets up one TUpdateCheck and tries up to three channels with it, stopping at the first result
// other than 0.
void Run(QWidget *Owner, bool Force)
{
    TUpdateCheck check;
    const TSessionVariables &vars = TSessionVariables::Current();
    check.NoRestart = vars.BatchMode;
    check.RestartArgs = ArgsWithoutPassword();
    // In batch mode nobody is there to answer, so neither callback is set and no window is opened
    // from here.
    if (!vars.BatchMode) {
        check.PromptCallback = PromptUpdate;
        check.MessageCallback = [Owner](const QString &Text, const QString &Caption, bool OkCancel) {
            // A plain notice has nothing to decide and counts as agreed; only the OkCancel form
            // can return false.
            if (!OkCancel) {
                QMessageBox::information(Owner, Caption, Text);
                return true;
            }
            return QMessageBox::question(Owner, Caption, Text, QMessageBox::Ok | QMessageBox::Cancel) ==
                   QMessageBox::Ok;
        };
    }
    const QString url = check.ServerURL(vars.UpdateCheckURL);
    // Either the caller or the session can force the check, but this value reaches only the first
    // call below.
    const bool force = Force || vars.ForceUpdateCheck;
    // Maintenance first; the feature and opt-in beta channels follow only
    // when that found nothing to install or snooze.
    int result = check.CheckForUpdates(QString(), url, true, force, 0, false, QString(), QStringLiteral("KDV"));
    // The two later calls pass true in place of force, whatever was asked for. If this one returns
    // 2, say, the third is skipped.
    if (result == 0)
        result = check.CheckForUpdates(QString(), url, true, true, 0, true, QString(), QStringLiteral("KDV"));
    if (result == 0)
        check.CheckForUpdates(QString(), url, true, true, 0, false, QStringLiteral("O"), QStringLiteral("KDV"));
}
} // namespace

VESKO_REGISTER_SHELL_ACTION(CheckForUpdates, QStringLiteral("CheckForUpdates"), [](QWidget *Owner, const QVariantMap &Args) {
    // Without a "Force" argument the value is an invalid QVariant, which toBool() reads as false.
    Run(Owner, Args.value(QStringLiteral("Force")).toBool());
})

VESKO_REGISTER_SHELL_ACTION(EnableBetaUpdates, QStringLiteral("EnableBetaUpdates"), [](QWidget *, const QVariantMap &) {
    // Only withdraws the opt-out; the action makes no CheckForUpdates call of its own.
    TUpdateCheck().SetBetaOptOut(false);
})
