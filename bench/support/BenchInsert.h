#pragma once

#include "platform/sql/TSqlStatement.h"
#include "platform/sql/TSqlTransaction.h"

#include <QStringList>
#include <QVariant>

#include <initializer_list>
#include <memory>
#include <utility>

// "insert into <Table> (<columns>) values (:<columns>)", prepared once, as a
// careful hand-written save binds every value: the values given (the ones
// every row shares) are bound now, a column given none is bound per row.
inline std::unique_ptr<TSqlStatement> BenchInsert(TSqlTransaction &T, const char *Table,
                                                  std::initializer_list<std::pair<const char *, QVariant>> Columns)
{
    QStringList names, markers;
    for (const auto &[name, value] : Columns) {
        names << QLatin1String(name);
        markers << QLatin1Char(':') + QLatin1String(name);
    }
    auto st = T.Prepare(QStringLiteral("insert into %1 (%2) values (%3)")
                            .arg(QLatin1String(Table), names.join(QStringLiteral(", ")),
                                 markers.join(QStringLiteral(", "))));
    for (const auto &[name, value] : Columns)
        if (value.isValid())
            st->SetParam(QLatin1String(name), value);
    return st;
}
