#include "database/DatabaseLog.h"

#include <QDebug>

namespace DatabaseLog
{
void Add(int Priority, const QString &Text)
{
    Q_UNUSED(Priority);
    Q_UNUSED(Text);
}
}
