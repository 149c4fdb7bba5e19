#pragma once
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <map>
#include <vector>

// The sort keys of the first and last rows of the pages a search has handed
// out, so that a later page of the same list continues after a known row
// ("keyset" paging) instead of making the engine read and skip every row
// before it. Holds one list at a time: a list with another signature (other
// criteria, other order) starts afresh.
class TKeysetPages
{
public:
    // One ORDER BY term: the result column holding its value and its SQL.
    struct TTerm
    {
        QString Field;
        QString Expression;
        bool Descending = false;
    };
    using TTerms = std::vector<TTerm>;

    // A where condition that stands in the generated SELECT until the
    // request's page is known; RemoveMark drops it again.
    static const QString &Mark();
    // Replaces the one mark of SQL by Condition (empty: removes it). False,
    // with every mark removed, when SQL does not hold exactly one.
    static bool ReplaceMark(QString &SQL, const QString &Condition);

    // Starts a new list unless Signature is the one remembered.
    void Use(const QString &Signature);
    void Clear();
    // The nearest remembered row at or before Row (1-based) and its key;
    // 0 when none.
    qint64 NearestAtOrBefore(qint64 Row, QVariantList &Key) const;
    void Remember(qint64 Row, const QVariantList &Key);
    size_t Count() const { return m_keys.size(); }

    // The rows after Key in the order of Terms (with Inclusive, the row of
    // Key too), for an engine that sorts NULL below every value (Firebird)
    // or above (PostgreSQL). Values are bound as ParamPrefix_1... in Params.
    // Every term's value must be in Key. With WithoutNullTail the rows whose
    // leading term is NULL are left out (see NullTailFollows).
    static QString AfterCondition(const TTerms &Terms, const QVariantList &Key, bool Inclusive, bool NullsLow,
                                  const QString &ParamPrefix, QVariantMap &Params, bool WithoutNullTail = false);
    // True when rows whose leading term is NULL come after Key's row: its
    // value there is not NULL and the engine sorts NULL last in that term.
    // An "or ... is null" on the leading term would stop the engine reading
    // an index on it in order, so such rows are better read on their own.
    static bool NullTailFollows(const TTerms &Terms, const QVariantList &Key, bool NullsLow);

    // The most rows remembered for one list.
    static constexpr size_t MaxRows = 20000;

private:
    QString m_signature;
    std::map<qint64, QVariantList> m_keys;
};
