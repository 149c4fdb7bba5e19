// Reads the server-method catalogue and writes the client classes and the
// server-side dispatch. Fails (exit 1) on any fault in the catalogue, so a
// stated command count that does not add up stops the build.
//
//   vesko_proxygen --client-dir DIR --dispatch-dir DIR
//                  [--client-unit NAME] [--dispatch-unit NAME]
//                  [--available CLASS,CLASS...] CATALOGUE...

#include "ProxyCatalogue.h"
#include "ProxyWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <cstdio>

namespace
{
// Rewrites only what changed, so an unchanged catalogue rebuilds nothing.
bool WriteFiles(const QString &dir, const QMap<QString, QString> &files)
{
    // mkpath creates missing parent directories and also succeeds when the directory already
    // exists, so a first build needs no setup.
    if (!QDir().mkpath(dir))
        return false;
    // Goes by the map alone: a file already in the directory that the map does not name is left as
    // it is.
    for (auto it = files.constBegin(); it != files.constEnd(); ++it) {
        const QString path = dir + QLatin1Char('/') + it.key();
        const QByteArray text = it.value().toUtf8();
        QFile f(path);
        if (f.open(QIODevice::ReadOnly) && f.readAll() == text)
            continue;
        // The read above may have left the file open, and QFile refuses to open twice, so it must
        // be closed before it is opened for writing.
        f.close();
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size()) {
            std::fprintf(stderr, "vesko_proxygen: cannot write %s\n", qPrintable(path));
            return false;
        }
    }
    return true;
}
} // namespace

// Exit code 2 means a required argument is absent; 1 means a catalogue could not be parsed, failed
// its check, or the output could not be written.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString clientDir, dispatchDir;
    QString clientUnit = QStringLiteral("VeskoAppServerProxy");
    QString dispatchUnit = QStringLiteral("VeskoAppServerDispatch");
    // Left unset, every class gets its dispatch. An empty value for --available still sets it, to
    // an empty list, and then each class gets only the placeholder file.
    std::optional<QStringList> available;
    QStringList catalogues;
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--client-dir") && i + 1 < args.size())
            clientDir = args.at(++i);
        else if (args.at(i) == QLatin1String("--dispatch-dir") && i + 1 < args.size())
            dispatchDir = args.at(++i);
        else if (args.at(i) == QLatin1String("--client-unit") && i + 1 < args.size())
            clientUnit = args.at(++i);
        else if (args.at(i) == QLatin1String("--dispatch-unit") && i + 1 < args.size())
            dispatchUnit = args.at(++i);
        else if (args.at(i) == QLatin1String("--available") && i + 1 < args.size())
            available = args.at(++i).split(QLatin1Char(','), Qt::SkipEmptyParts);
        else
            catalogues << args.at(i);
    }
    if (clientDir.isEmpty() || dispatchDir.isEmpty() || catalogues.isEmpty()) {
        std::fprintf(stderr, "usage: vesko_proxygen --client-dir DIR --dispatch-dir DIR CATALOGUE...\n");
        return 2;
    }
    // All catalogues are read into this one object, so Check runs once over their combined
    // contents. A parse error ends the run at once, while Check hands back a list that is printed
    // in full.
    TProxyCatalogue catalogue;
    try {
        for (const auto &c : catalogues)
            catalogue.ParseFile(c);
    } catch (const ECatalogueError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    const QStringList faults = catalogue.Check();
    if (!faults.isEmpty()) {
        for (const auto &f : faults)
            std::fprintf(stderr, "%s\n", qPrintable(f));
        return 1;
    }
    // Both sets are written only after the checks have passed. The client side goes first, and if
    // it fails the dispatch side is not attempted.
    if (!WriteFiles(clientDir, ProxyWriter::ClientFiles(catalogue, clientUnit))
        || !WriteFiles(dispatchDir, ProxyWriter::DispatchFiles(catalogue, dispatchUnit, available)))
        return 1;
    return 0;
}
