/*
 * Finds files, picks free random file names, reads the version a program carries and starts
 * outside programs. The build numbers are pasted into a marker text inside the binary;
 * GetFileVersion scans a file for its prefix, parseVersion reads the numbers after it, and
 * FileVersionStr puts them into a template. The two launch routines both split a command line,
 * start the program and wait on request, but WinExecute32 reports a failed start by exception and
 * ShellExecuteAndWait by its result and code.
 */
#include "foundation/system/MiscSystem.h"

#include "VeskoVersion.h"
#include "foundation/text/Misc.h"
#include "foundation/text/MiscNumbers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSysInfo>

#define VESKO_STR2(x) #x
// The extra step expands the macro argument first; with # applied directly the text would hold the
// macro's name instead of its number.
#define VESKO_STR(x) VESKO_STR2(x)

namespace
{
// Every program that links this unit carries its version in this text, which
// GetFileVersion looks for, as a version resource would be read.
const char kMarkerPrefix[] = "@(#)VESKO-FILE-VERSION ";
// The attribute keeps the text in the binary even though no code reads it from this array.
// parseVersion needs the closing semicolon to find the end.
[[gnu::used]] const char kVersionMarker[] = "@(#)VESKO-FILE-VERSION " VESKO_STR(VESKO_VERSION_MAJOR) "." VESKO_STR(
    VESKO_VERSION_MINOR) "." VESKO_STR(VESKO_VERSION_RELEASE) "." VESKO_STR(VESKO_VERSION_BUILD) ";";

bool parseVersion(const QByteArray &data, qsizetype at, int v[4])
{
    const qsizetype end = data.indexOf(';', at);
    // A semicolon farther away belongs to other bytes of the file, not to a version.
    if (end < 0 || end - at > 40)
        return false;
    const QList<QByteArray> parts = data.mid(at, end - at).split('.');
    if (parts.size() != 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts[i].toInt(&ok);
        if (!ok)
            return false;
    }
    return true;
}
} // namespace

namespace Misc
{
bool FileFound(const QString &pathOrMask)
{
    const QFileInfo fi(pathOrMask);
    const QDir dir = fi.dir();
    return !dir.entryList({fi.fileName()}, QDir::Files).isEmpty();
}

void MakeUniqueFileName(QString &path, const QString &ext)
{
    const QFileInfo fi(path);
    // A path that is itself a folder receives the file inside it; otherwise the file goes beside
    // the one named.
    const QDir dir = fi.isDir() ? QDir(path) : fi.dir();
    QString candidate;
    for (int draw = 0; draw < 9; ++draw) {
        auto *rng = QRandomGenerator::global();
        const QString name = (IntToBase(rng->bounded(65535), 16) + IntToBase(rng->bounded(65535), 16)).left(8);
        candidate = dir.filePath(name + u'.' + ext);
        if (!QFileInfo::exists(candidate))
            break;
    }
    path = candidate;
}

QString GetUniqueFileName(const QString &dirOrPath, const QString &ext)
{
    QString p = dirOrPath;
    MakeUniqueFileName(p, ext);
    return p;
}

void GetFileVersion(const QString &fileName, int &major, int &minor, int &release, int &build)
{
    major = minor = release = build = 0;
    (void)kVersionMarker;
    const QString canonical = QFileInfo(fileName).canonicalFilePath();
    // Canonical paths resolve links, so the running program is recognised under another name too.
    // A missing file gives an empty path, which must not count as a match.
    if (!canonical.isEmpty() && canonical == QFileInfo(ExeFileName()).canonicalFilePath()) {
        // The running program: no need to read it.
        major = VESKO_VERSION_MAJOR, minor = VESKO_VERSION_MINOR, release = VESKO_VERSION_RELEASE, build = VESKO_VERSION_BUILD;
        return;
    }
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QByteArray prefix(kMarkerPrefix);
    QByteArray tail;
    while (!f.atEnd()) {
        // Reads blocks of 1 MB, each put behind the end of the one before.
        const QByteArray data = tail + f.read(1 << 20);
        qsizetype at = 0;
        while ((at = data.indexOf(prefix, at)) >= 0) {
            int v[4];
            if (parseVersion(data, at + prefix.size(), v)) {
                major = v[0], minor = v[1], release = v[2], build = v[3];
                return;
            }
            // The bare prefix also sits in the binary as the search text itself; without numbers
            // behind it the search moves on.
            at += prefix.size();
        }
        // Keeps 23 bytes of prefix and 40 of numbers, so a marker cut by the block boundary is
        // whole in the next round.
        tail = data.right(prefix.size() + 40);
    }
}

QString FileVersionStr(const QString &fileName, const QString &templ, int width)
{
    int major, minor, release, build;
    GetFileVersion(fileName, major, minor, release, build);
    if (major == 0)
        return QStringLiteral("Not compiled in");
    const QStringList values = {QString::number(major), ZeroPad(QString::number(minor), width),
                                ZeroPad(QString::number(release), width), ZeroPad(QString::number(build), 3)};
    return FormatTabArgs(templ, values.join(u'\t'));
}

int WinExecute32(const QString &commandLine, bool wait, qint64 *processId)
{
    QStringList args = QProcess::splitCommand(commandLine);
    // An empty command line has no first word for takeFirst, so it is reported like a program that
    // cannot start.
    if (args.isEmpty())
        throw Exception(QStringLiteral("WinExecute32: Error Creating Process: ") + IntToBase(QProcess::FailedToStart, 16));
    const QString program = args.takeFirst();
    if (!wait) {
        qint64 pid = 0;
        if (!QProcess::startDetached(program, args, QDir::currentPath(), &pid))
            throw Exception(QStringLiteral("WinExecute32: Error Creating Process: ") + IntToBase(QProcess::FailedToStart, 16));
        if (processId)
            *processId = pid;
        return 0;
    }
    QProcess p;
    // The program's output goes straight to our own stdout and stderr instead of being collected
    // in p.
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(program, args);
    if (!p.waitForStarted(-1))
        throw Exception(QStringLiteral("WinExecute32: Error Creating Process: ") + IntToBase(p.error(), 16));
    // Taken before the wait, because QProcess reports 0 once the program has ended.
    if (processId)
        *processId = p.processId();
    p.waitForFinished(-1);
    return p.exitCode();
}

bool ShellExecuteAndWait(const QString &fileName, const QString &params, bool /*elevated*/, int &code, bool wait)
{
    QString program = fileName;
    QStringList args = QProcess::splitCommand(params);
    const QFileInfo fi(fileName);
    // A bare program name usually names no file in the current folder and is then started through
    // the search path. For a document, params is dropped.
    if (fi.exists() && !fi.isExecutable()) { // a document: its desktop handler opens it
        program = QStringLiteral("xdg-open");
        args = QStringList{fileName};
    }
    if (!wait) {
        if (!QProcess::startDetached(program, args)) {
            // FailedToStart is 0; adding 1 keeps the error code different from zero.
            code = int(QProcess::FailedToStart) + 1;
            return false;
        }
        return true;
    }
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(-1)) {
        code = int(p.error()) + 1;
        return false;
    }
    p.waitForFinished(-1);
    code = p.exitCode();
    return true;
}

QString ComputerName()
{
    // "pc7.office.lan" becomes "PC7".
    return QSysInfo::machineHostName().section(u'.', 0, 0).toUpper().left(15);
}

QString ExeFileName()
{
    // Qt can tell the path only once the application object exists; before that the kernel's link
    // is read.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
}

QString LongPathName(const QString &path)
{
    const QString c = QFileInfo(path).canonicalFilePath();
    // A path that does not exist has no canonical form and comes back unchanged.
    return c.isEmpty() ? path : c;
}
} // namespace Misc
