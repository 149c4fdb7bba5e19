#pragma once

#include <QDateTime>
#include <QVariantMap>

// Whole days from From to To for a "between :<Prefix>_FROM and :<Prefix>_TO"
// condition; an open end is the earliest day or 31 December 9999, which a
// date "+1" could not go past.
inline void AddReportDayWindow(QVariantMap &Params, const QString &Prefix, const QDateTime &From, const QDateTime &To)
{
    const QDate from = From.isValid() ? From.date() : QDate(1899, 12, 30);
    const QDate to = To.isValid() ? To.date() : QDate(9999, 12, 31);
    Params.insert(Prefix + QStringLiteral("_FROM"), from.startOfDay());
    Params.insert(Prefix + QStringLiteral("_TO"), QDateTime(to, QTime(23, 59, 59, 999)));
}
