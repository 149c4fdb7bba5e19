#pragma once

#include "platform/sql/TSqlResult.h"
#include "platform/sql/TSqlStatement.h"
#include "platform/sql/TSqlTransaction.h"

#include <QStringList>

#include <initializer_list>
#include <utility>

// The rows the queries read, one line each ("Table: COLUMN=value ..."), the
// columns Skipped names left out (keys and links, which differ between two
// runs): two runs that wrote the same rows give the same text.
template <class TSkipped>
QString BenchRowsText(TSqlTransaction &T, std::initializer_list<std::pair<const char *, QString>> Queries,
                      TSkipped Skipped)
{
    QString text;
    for (const auto &[table, sql] : Queries) {
        auto st = T.Prepare(sql);
        TSqlResult &r = st->Open();
        while (r.Next()) {
            text += QLatin1String(table) + QLatin1Char(':');
            for (int col = 0; col < r.ColumnCount(); ++col) {
                const QString name = r.ColumnName(col).toUpper();
                if (Skipped(name))
                    continue;
                const QVariant v = r.Value(col);
                text += QLatin1Char(' ') + name + QLatin1Char('=') + (v.isNull() ? QStringLiteral("null") : v.toString());
            }
            text += QLatin1Char('\n');
        }
    }
    return text;
}
