#pragma once
// Journal entry lines for the payment report tests' data.

#include <QString>
#include <QVariantMap>

#include <functional>
#include <initializer_list>

struct TEntryLineRow
{
    int JE, Line, GL, Branch;
    qint64 Debit, Credit;
};

// Line n of entry Base + JE is numbered Base + JE * 10 + n and remarked "Line n".
inline void InsertEntryLines(const std::function<void(const QString &, const QVariantMap &)> &Exec, int Agency, int Base,
                             std::initializer_list<TEntryLineRow> Lines)
{
    for (const TEntryLineRow &l : Lines)
        Exec(QStringLiteral("insert into JEDtl (JEDtlNo, Agency_LinkNo, Branch_LinkNo, JERecord_LinkNo, GL_LinkNo, "
                            "DebitAmount, CreditAmount, IndexNo, Remarks) values (:N, :A, :B, :J, :G, :D, :C, :I, :R)"),
             {{"N", Base + l.JE * 10 + l.Line},
              {"A", Agency},
              {"B", l.Branch},
              {"J", Base + l.JE},
              {"G", l.GL},
              {"D", l.Debit},
              {"C", l.Credit},
              {"I", l.Line},
              {"R", QStringLiteral("Line %1").arg(l.Line)}});
}
