/*
 * Remembers the sort keys of known rows of one list and builds the SQL condition that continues
 * after such a row. Use ties the remembered keys to a signature and has to come before looking up
 * or remembering rows of another list. NearestAtOrBefore then gives a starting row and key,
 * AfterCondition turns the key into a condition with bound values, and ReplaceMark puts that
 * condition where the mark stands in the SELECT.
 */
#include "framework/server/TKeysetPages.h"
#include <QRegularExpression>

const QString &TKeysetPages::Mark()
{
    // Valid SQL on every engine, so a SELECT that keeps it still runs.
    static const QString mark = QStringLiteral("('KEYSET_PAGE'='KEYSET_PAGE')");
    return mark;
}

bool TKeysetPages::ReplaceMark(QString &SQL, const QString &Condition)
{
    const qsizetype count = SQL.count(Mark());
    if (count == 1 && !Condition.isEmpty()) {
        SQL.replace(Mark(), QLatin1Char('(') + Condition + QLatin1Char(')'));
        return true;
    }
    if (count == 0)
        return false;
    // The mark is the last condition of its WHERE.
    static const QRegularExpression alone(QStringLiteral("(\\s+and\\s+|Where\\s+)\\('KEYSET_PAGE'='KEYSET_PAGE'\\)"),
                                          QRegularExpression::CaseInsensitiveOption);
    // Takes the joining "and" or "Where" away with the mark, so "where A=1 and" plus the mark
    // becomes "where A=1". A mark joined in another way becomes 1=1 below, which keeps the SQL
    // valid.
    SQL.replace(alone, QString());
    SQL.replace(Mark(), QStringLiteral("1=1"));
    return count == 1 && Condition.isEmpty();
}

void TKeysetPages::Use(const QString &Signature)
{
    if (Signature == m_signature)
        return;
    m_keys.clear();
    m_signature = Signature;
}

void TKeysetPages::Clear()
{
    m_keys.clear();
}

qint64 TKeysetPages::NearestAtOrBefore(qint64 Row, QVariantList &Key) const
{
    // upper_bound finds the first row past Row, so the one before it is the answer: with rows 1,
    // 50 and 101 known, 100 gives 50 and 101 gives 101. Key is left untouched when 0 is returned.
    auto it = m_keys.upper_bound(Row);
    if (it == m_keys.begin())
        return 0;
    --it;
    Key = it->second;
    return it->first;
}

void TKeysetPages::Remember(qint64 Row, const QVariantList &Key)
{
    if (Row <= 0)
        return;
    // A full list is dropped whole before a new row goes in; replacing the key of a known row
    // drops nothing.
    if (m_keys.size() >= MaxRows && !m_keys.count(Row))
        m_keys.clear();
    m_keys[Row] = Key;
}

bool TKeysetPages::NullTailFollows(const TTerms &Terms, const QVariantList &Key, bool NullsLow)
{
    // Low NULLs come last in a descending term, high ones in an ascending term, hence the
    // equality.
    return !Terms.empty() && !Key.isEmpty() && !Key.first().isNull() && NullsLow == Terms.front().Descending;
}

QString TKeysetPages::AfterCondition(const TTerms &Terms, const QVariantList &Key, bool Inclusive, bool NullsLow,
                                     const QString &ParamPrefix, QVariantMap &Params, bool WithoutNullTail)
{
    int used = 0;
    auto bind = [&](const QVariant &Value) {
        // Each use of a value gets its own numbered parameter, even when the same key value
        // appears several times in the condition.
        const QString name = QStringLiteral("%1_%2").arg(ParamPrefix).arg(++used);
        Params.insert(name, Value);
        return QLatin1Char(':') + name;
    };
    auto isNull = [&](size_t i) { return Key.at(qsizetype(i)).isNull(); };
    // NULL sorts first in a term when the engine puts it low and the term
    // ascends, or puts it high and the term descends.
    auto nullsFirst = [&](size_t i) { return NullsLow != Terms[i].Descending; };
    auto equal = [&](size_t i) {
        // In SQL "= NULL" is never true, so a NULL key value needs "is null" and binds nothing.
        return isNull(i) ? Terms[i].Expression + QStringLiteral(" is null")
                         : Terms[i].Expression + QStringLiteral(" = ") + bind(Key.at(qsizetype(i)));
    };
    // Empty when no row comes after the value in this term.
    auto after = [&](size_t i, bool OrEqual) -> QString {
        const QString &e = Terms[i].Expression;
        // With NULLs first, every non-NULL row follows and "at or after" sets no bound; with NULLs
        // last, nothing follows and only the NULL rows are level.
        if (isNull(i)) {
            if (OrEqual)
                return nullsFirst(i) ? QString() : e + QStringLiteral(" is null");
            return nullsFirst(i) ? e + QStringLiteral(" is not null") : QString();
        }
        QString op = Terms[i].Descending ? QStringLiteral("<") : QStringLiteral(">");
        if (OrEqual)
            op += QLatin1Char('=');
        const QString cmp = e + QLatin1Char(' ') + op + QLatin1Char(' ') + bind(Key.at(qsizetype(i)));
        if (nullsFirst(i) || (i == 0 && WithoutNullTail))
            return cmp;
        return QLatin1Char('(') + cmp + QStringLiteral(" or ") + e + QStringLiteral(" is null)");
    };
    QStringList alternatives;
    // One alternative per term: equal in all earlier terms and past the key in this one. For A
    // ascending, B descending, key (5, 7) and NULLs low, that is A > 5, or A = 5 and (B < 7 or B
    // is null).
    for (size_t i = 0; i < Terms.size(); ++i) {
        const QString step = after(i, false);
        if (step.isEmpty())
            continue;
        QStringList parts;
        for (size_t j = 0; j < i; ++j)
            parts << equal(j);
        parts << step;
        alternatives << parts.join(QStringLiteral(" and "));
    }
    if (Inclusive) {
        QStringList parts;
        for (size_t j = 0; j < Terms.size(); ++j)
            parts << equal(j);
        alternatives << parts.join(QStringLiteral(" and "));
    }
    // Happens without Inclusive when every key value is NULL and sorts last: no row can follow, so
    // the condition must match none.
    if (alternatives.isEmpty())
        return QStringLiteral("1=0");
    QString condition = alternatives.size() == 1 ? alternatives.first()
                                                 : QLatin1Char('(') + alternatives.join(QStringLiteral(")\r\n or (")) +
                                                       QLatin1Char(')');
    // The leading term bounds the rows on its own too, which lets the
    // engine start in an index on it instead of testing every row.
    if (!Terms.empty() && (alternatives.size() > 1 || Inclusive)) {
        const QString lead = after(0, true);
        if (!lead.isEmpty())
            condition = lead + QStringLiteral(" and (") + condition + QLatin1Char(')');
    }
    return condition;
}
