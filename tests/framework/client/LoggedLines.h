/*
 * Captures debug log output for a test: the constructor registers a static listener that appends
 * to one shared list, Containing searches it and the destructor unregisters it. Only one instance
 * may live at a time, since a second would clear the first one's lines.
 */
#pragma once

#include "foundation/log/DebugLog.h"

#include <QMutex>
#include <QStringList>

// Collects the debug log's lines while it lives.
class TLoggedLines
{
public:
    TLoggedLines()
    {
        DebugLog().SetLogPriority(0);
        Lines().clear();
        DebugLog().RegisterListener(&Listener);
        Lines().clear(); // registering hands over the recent lines
    }
    ~TLoggedLines() { DebugLog().RegisterListener(&Listener, true); }

    // Lines that contain Text.
    QStringList Containing(const QString &Text) const
    {
        QMutexLocker lock(&Lock());
        QStringList found;
        for (const QString &line : Lines())
            if (line.contains(Text))
                found << line;
        return found;
    }

private:
    // Guards the list while a line is added or searched for.
    static QMutex &Lock()
    {
        static QMutex lock;
        return lock;
    }
    static QStringList &Lines()
    {
        static QStringList lines;
        return lines;
    }
    static void Listener(const QString &line)
    {
        QMutexLocker lock(&Lock());
        Lines() << line;
    }
};
