#pragma once

#include <QSet>
#include <QString>

#include <functional>
#include <utility>

class TSqlTransaction;

// The link columns a written row may carry that name a row of a table whose
// keys all agencies draw from one generator (profiles, invoices, bookings,
// payments, ...): such a link must not name a row another agency owns.
// Tables keyed per agency (branches, banks, GL accounts, travel types) are
// not listed: their link values always name the session agency's own row.
//
// A value that names no stored row is left to the save itself (a row of the
// same save not written yet, a key the client made up); zero and NULL are
// "no link". One look-up per table and key until Forget(); a row found
// stored as the agency's own is not looked up again: a row never changes
// agency, and a new row's key is one its session drew from the generator all
// agencies share, which never gives a key twice, so no other agency's row
// can take that key later.
class TAgencyLinks
{
public:
    struct TTarget
    {
        QString Table;
        QString KeyColumn;
        // As the modules name a record in "<Noun> <key> Not Found".
        QString Noun;
        // The generator its keys are drawn from (upper case).
        QString Generator;
    };

    // The table an upper-case column name links to; nullptr for others.
    static const TTarget *Of(const QString &UpperColumn);
    // The same for a column of the upper-case table written; some columns
    // (PROVIDER_LINKNO) name a table by the table they are in, and are
    // checked only where that table is known.
    static const TTarget *Of(const QString &UpperColumn, const QString &UpperTable);
    // The upper-case table an insert or update statement writes; empty for others.
    static QString WrittenTable(const QString &Sql);

    // Raises "<Noun> <Key> Not Found" when Key names a row of Target owned
    // by another agency than AgencyNo. Expand turns the look-up's text into
    // the session engine's SQL.
    void Require(TSqlTransaction &T, const TTarget &Target, qint64 Key, qint64 AgencyNo,
                 const std::function<QString(const QString &)> &Expand);
    // A new transaction: only the agency's own rows are kept.
    void Forget() { m_passed.clear(); }

private:
    using TKey = std::pair<QString, qint64>;
    // Table and key of links already looked up and passed in this transaction.
    QSet<TKey> m_passed;
    // Rows found stored as the agency's own.
    QSet<TKey> m_owned;
    qint64 m_ownedAgency = 0;
};
