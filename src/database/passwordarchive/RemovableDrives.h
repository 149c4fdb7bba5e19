#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The removable drives a password archive can be written to or read from:
// the root folders of mounted removable media (USB sticks, card readers),
// each ending in "/", in the system's order.
namespace RemovableDrives
{
using TSource = std::function<QStringList()>;

QStringList List();
// Tests put their own folders in place of the system's drives; an empty
// source goes back to the system.
void SetSource(TSource Source);
// The system's answer: mounted volumes whose block device the kernel marks
// removable, or that the desktop mounts below /media or /run/media.
QStringList SystemDrives();

// The drive a prompt selects first: the first entry other than "A:\" and
// "B:\" that is the last entry or already holds the archive folder; -1 when
// none qualifies.
int DefaultIndex(const QStringList &Drives);
// Floppy drive roots, which get their own picture.
bool IsFloppy(const QString &Drive);
}
