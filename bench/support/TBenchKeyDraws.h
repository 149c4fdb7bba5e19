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
// in blocks as a session draws them (the program's sessions keep a block of
// up to 128 keys per generator): one prepared draw per generator.
class TBenchKeyDraws
{
public:
    static constexpr int kBlock = 128;

    TBenchKeyDraws(TSqlTransaction &Transaction, TSqlEngine Engine, std::initializer_list<const char *> Generators)
    {
        for (const char *g : Generators)
            m_draws[QLatin1String(g)].Draw = Transaction.Prepare(
                Engine == TSqlEngine::Firebird
                    ? QStringLiteral("select gen_id(%1, %2) from rdb$database").arg(QLatin1String(g)).arg(kBlock)
                    : QStringLiteral("select gen_id('%1', %2)").arg(QString::fromLatin1(g).toLower()).arg(kBlock));
    }

    qint64 Next(const char *Generator)
    {
        TBlock &b = m_draws.at(QLatin1String(Generator));
        if (b.Left == 0) {
            TSqlResult &r = b.Draw->Open();
            r.Next();
            b.Next = r.Row().value(0).toLongLong() - kBlock + 1;
            b.Left = kBlock;
        }
        --b.Left;
        return b.Next++;
    }

private:
    struct TBlock
    {
        std::unique_ptr<TSqlStatement> Draw;
        qint64 Next = 0;
        int Left = 0;
    };
    std::map<QString, TBlock> m_draws;
};
