/*
 * Finds the roots of removable volumes and picks the one to offer first. List asks the source set
 * by SetSource, or SystemDrives when there is none; SystemDrives takes a volume for its mount path
 * or else for the kernel's flag. The source is shared between threads and guarded by a mutex.
 */
#include "database/passwordarchive/RemovableDrives.h"

#include "database/passwordarchive/PasswordArchiveFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QStorageInfo>

namespace
{
QMutex g_lock;
RemovableDrives::TSource g_source;

// "/dev/sdb1" -> whether /sys/class/block/sdb1 or its disk says removable.
bool KernelSaysRemovable(const QByteArray &Device)
{
    if (!Device.startsWith("/dev/"))
        return false;
    // Resolves links to the real device node, whose name is the one used below /sys/class/block;
    // empty when the node does not exist.
    const QString name = QFileInfo(QString::fromLocal8Bit(Device)).canonicalFilePath().section(QLatin1Char('/'), -1);
    if (name.isEmpty())
        return false;
    QString dir = QFileInfo(QStringLiteral("/sys/class/block/") + name).canonicalFilePath();
    // A partition's folder has no "removable" file, so the second round looks in its parent, the
    // disk: first .../sdb/sdb1, then .../sdb.
    for (int up = 0; up < 2 && !dir.isEmpty(); ++up) {
        QFile f(dir + QStringLiteral("/removable"));
        if (f.open(QIODevice::ReadOnly))
            return f.readAll().trimmed() == "1";
        dir = QFileInfo(dir).path();
    }
    return false;
}
}

QStringList RemovableDrives::SystemDrives()
{
    QStringList drives;
    for (const QStorageInfo &v : QStorageInfo::mountedVolumes()) {
        if (!v.isValid() || !v.isReady())
            continue;
        const QString root = v.rootPath();
        const bool desktopMount = root.startsWith(QLatin1String("/media/")) || root.startsWith(QLatin1String("/run/media/"));
        if (desktopMount || KernelSaysRemovable(v.device()))
            drives << PasswordArchiveFiles::EnsureTrailingBackslash(root);
    }
    return drives;
}

QStringList RemovableDrives::List()
{
    // The source is copied under the lock and called after its release, so a source that itself
    // calls List or SetSource cannot deadlock.
    TSource source;
    {
        QMutexLocker l(&g_lock);
        source = g_source;
    }
    return source ? source() : SystemDrives();
}

void RemovableDrives::SetSource(TSource Source)
{
    QMutexLocker l(&g_lock);
    g_source = std::move(Source);
}

bool RemovableDrives::IsFloppy(const QString &Drive)
{
    return Drive == QLatin1String("A:\\") || Drive == QLatin1String("B:\\");
}

int RemovableDrives::DefaultIndex(const QStringList &Drives)
{
    for (int i = 0; i < Drives.size(); ++i) {
        const QString &d = Drives.at(i);
        if (IsFloppy(d))
            continue;
        // The last entry needs no archive folder: with "A:\" and two sticks that both lack it, the
        // result is 2.
        if (i == Drives.size() - 1
            || QFileInfo(PasswordArchiveFiles::EnsureTrailingBackslash(d) + PasswordArchiveFiles::FolderName()).isDir())
            return i;
    }
    return -1;
}
