// The installer the update check hands its packages to. Its command line is
// a sequence of groups: "<package> <folder>", optionally followed by
// "RegisterProc <name>" or "RestartService <name>". Each package is unpacked
// over its folder. Exit codes: 0 done, 5 a folder is not writable (nothing
// was unpacked), 1 any other failure. Nothing is restarted; registrations and
// services are logged and skipped.
#include "foundation/zip/ZipProcs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstdio>

namespace {
struct TGroup
{
    QString Package;
    QString Folder;
    QString Extra;
    QString ExtraName;
};

void Say(const QString &Text)
{
    std::fprintf(stderr, "%s\n", Text.toLocal8Bit().constData());
}

bool Writable(const QString &Folder)
{
    QTemporaryFile probe(QDir(Folder).filePath(QStringLiteral(".installupdates-XXXXXX")));
    return QFileInfo(Folder).isDir() && probe.open();
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QList<TGroup> groups;
    for (int i = 0; i + 1 < args.size();) {
        TGroup g{args[i], args[i + 1], {}, {}};
        i += 2;
        if (i + 1 < args.size() && (args[i].compare(QLatin1String("RegisterProc"), Qt::CaseInsensitive) == 0 ||
                                    args[i].compare(QLatin1String("RestartService"), Qt::CaseInsensitive) == 0)) {
            g.Extra = args[i];
            g.ExtraName = args[i + 1];
            i += 2;
        }
        groups << g;
    }
    if (groups.isEmpty()) {
        Say(QStringLiteral("Usage: installupdates <package> <folder> [RegisterProc <name> | RestartService <name>] ..."));
        return 1;
    }
    // Every folder is checked before anything is unpacked.
    for (const TGroup &g : groups)
        if (!Writable(g.Folder)) {
            Say(QStringLiteral("The folder %1 is not writable; the update was not installed.").arg(g.Folder));
            return 5;
        }
    try {
        for (const TGroup &g : groups) {
            ZipProcs::ExtractZipFile(g.Package, QDir(g.Folder).absolutePath());
            Say(QStringLiteral("Installed %1 into %2").arg(g.Package, g.Folder));
            if (!g.Extra.isEmpty())
                Say(QStringLiteral("%1 %2 skipped: not done by this installer").arg(g.Extra, g.ExtraName));
        }
    } catch (const std::exception &e) {
        Say(QString::fromUtf8(e.what()));
        return 1;
    }
    return 0;
}
