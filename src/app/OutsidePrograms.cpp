/*
 * Finds and launches the programs that run beside the main window. The calculator is searched for
 * on the path, while the download program, the backup program and the release-notes address are
 * read from settings and trimmed, so a blank value counts as unset. The argument builders only
 * make lists; Start takes such a list and uses a detached or an attached process depending on
 * whether there is a password to hand over.
 */
#include "app/OutsidePrograms.h"

#include "framework/client/SessionRoutines.h"

#include <QProcess>
#include <QStandardPaths>

QString OutsidePrograms::DownloadProgramSetting() { return QStringLiteral("DownloadProgram"); }
QString OutsidePrograms::BackupProgramSetting() { return QStringLiteral("BackupProgram"); }
QString OutsidePrograms::ReleaseNotesURLSetting() { return QStringLiteral("ReleaseNotesURL"); }

QString OutsidePrograms::CalculatorPath()
{
    // The order is the preference: with both kcalc and xcalc installed, kcalc is returned.
    for (const char *name : {"gnome-calculator", "kcalc", "galculator", "qalculate-gtk", "mate-calc", "xcalc"}) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty())
            return path;
    }
    return {};
}

QString OutsidePrograms::DownloadProgram()
{
    return SessionRoutines::GetRegString(DownloadProgramSetting(), QString(), false).trimmed();
}

QString OutsidePrograms::BackupProgram()
{
    return SessionRoutines::GetRegString(BackupProgramSetting(), QString(), false).trimmed();
}

QString OutsidePrograms::ReleaseNotesURL(int Major, int Minor)
{
    const QString url = SessionRoutines::GetRegString(ReleaseNotesURLSetting(), QString(), false).trimmed();
    if (url.isEmpty())
        return {};
    // Each arg call fills the lowest numbered marker left, so the order of the calls matters.
    // Version 7.3 puts "7" in %2 and "03" in %3.
    return url.arg(QStringLiteral("KDV")).arg(Major).arg(Minor, 2, 10, QLatin1Char('0'));
}

bool OutsidePrograms::Start(const QString &Program, const QStringList &Arguments, const QString &Password)
{
    if (Program.isEmpty())
        return false;
    if (Password.isEmpty())
        return QProcess::startDetached(Program, Arguments);
    // Detached processes have no input channel we can write; the child is left running
    // (deleted with its own finish) so the shell does not wait for it.
    auto *p = new QProcess;
    // The process object has no parent, so these two connections free it. A program that fails to
    // start never emits finished, hence the second one.
    QObject::connect(p, &QProcess::finished, p, &QObject::deleteLater);
    QObject::connect(p, &QProcess::errorOccurred, p, [p](QProcess::ProcessError E) {
        if (E == QProcess::FailedToStart)
            p->deleteLater();
    });
    p->setProcessChannelMode(QProcess::ForwardedChannels);
    p->start(Program, Arguments);
    if (!p->waitForStarted(5000))
        return false;
    p->write((Password + QLatin1Char('\n')).toUtf8());
    // The channel closes once the pending line is written; the program then sees the end of its
    // input.
    p->closeWriteChannel();
    return true;
}

QStringList OutsidePrograms::DownloadArguments(const QString &AliasName, const QString &LoginName)
{
    return {QStringLiteral("-Alias"), AliasName, QStringLiteral("-UserName"), LoginName, QStringLiteral("-PasswordFromInput")};
}

QStringList OutsidePrograms::BackupArguments(const QString &AliasName)
{
    return {QStringLiteral("-BackUpOnly"), QStringLiteral("-Alias"), AliasName, QStringLiteral("-UserName"), QStringLiteral("SYSDBA")};
}
