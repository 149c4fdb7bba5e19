#pragma once

#include "platform/sql/SqlTypes.h"
#include "platform/sql/TSqlResult.h"
#include "platform/sql/TSqlStatement.h"
#include "platform/sql/TSqlTransaction.h"

#include <QString>
#include <QVariant>

#include <initializer_list>
#include <map>
#include <memory>

// Keys drawn by hand-written inserts from the generators the program uses,
// one prepared draw per generator on the transaction.
class TBenchKeyDraws
{
public:
    TBenchKeyDraws(TSqlTransaction &Transaction, TSqlEngine Engine, std::initializer_list<const char *> Generators)
    {
        for (const char *g : Generators)
            m_draws[QLatin1String(g)] = Transaction.Prepare(
                Engine == TSqlEngine::Firebird
                    ? QStringLiteral("select gen_id(%1, 1) from rdb$database").arg(QLatin1String(g))
                    : QStringLiteral("select nextval('%1')").arg(QString::fromLatin1(g).toLower()));
    }

    qint64 Next(const char *Generator)
    {
        TSqlResult &r = m_draws.at(QLatin1String(Generator))->Open();
        r.Next();
        return r.Row().value(0).toLongLong();
    }

private:
    std::map<QString, std::unique_ptr<TSqlStatement>> m_draws;
};
