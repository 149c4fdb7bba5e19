#pragma once
#include "framework/server/TQueryResultDataSet.h"
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <vector>

class TLeanInsert;
class TSqlStatement;
class TSqlTransaction;

// One statement of a server module: its text, its parameter values by name
// and, once run, its prepared statement and open rows. A writing query runs
// in the session's read-write transaction, a reading one in the read-only
// transaction. The prepared statement is kept while text and transaction
// stay the same, so a row-by-row apply prepares each statement once.
class TModuleQuery
{
public:
    explicit TModuleQuery(QString Name = QString(), bool Writes = false);
    ~TModuleQuery();
    TModuleQuery(const TModuleQuery &) = delete;
    TModuleQuery &operator=(const TModuleQuery &) = delete;

    QString Name;
    bool Writes;
    // Where each parameter's field sits in the dataset its values last came
    // from (-1: none), so a row-by-row apply looks the names up once.
    std::vector<int> ParamFields;
    // Those fields' names as the dataset spells them (a plain comparison
    // tells the next row's dataset has the same fields).
    QStringList ParamFieldNames;
    int ParamFieldsCount = -1;
    // The serial of the field names' index they were found in (0: none): a
    // dataset on the same index has the fields at the same places.
    quint64 ParamFieldsSerial = 0;
    // How each of those fields' values is made ready to be written, found
    // with them.
    std::vector<char> ParamKinds;

    const QString &SQL() const { return m_sql; }
    // Closes the query and forgets every parameter value (a new statement,
    // or the same text for a new request).
    void SetSQL(const QString &Sql);
    bool HasSQL() const { return !m_sql.trimmed().isEmpty(); }
    // Upper-cased names in order of first use.
    const QStringList &ParamNames() const { return m_paramNames; }
    bool HasParam(const QString &Name) const { return IndexOf(Name) >= 0; }
    // Raises "<query>: Parameter '<name>' not found" for a name not in the text.
    void SetParam(const QString &Name, const QVariant &Value);
    // The value of the Index-th name of ParamNames().
    void SetParamAt(int Index, const QVariant &Value);
    void SetParamAt(int Index, QVariant &&Value);
    // The values of the next row, written in place by name position. Names
    // at a position of -1 in Fields keep their values; the others count as
    // set. A list still shared with a log line is left to it: only the
    // values kept are copied.
    QVariant *RowValues(const std::vector<int> &Fields);
    // Null when unset.
    QVariant Param(const QString &Name) const { return ParamRef(Name.toUpper()); }
    // The value of an upper-cased name without a copy; a null value when unset.
    const QVariant &ParamRef(const QString &UpperName) const;
    // The value of the Index-th name of ParamNames(); a null value when unset.
    const QVariant &ValueAt(int Index) const { return m_valueAt.at(Index); }
    // All of them, by name position (shared until the next change).
    const QVariantList &ValueList() const { return m_valueAt; }
    bool IsParamSet(const QString &Name) const;
    void ClearParams();
    // The values set, by upper-cased name.
    QVariantMap Values() const;

    // The statement prepared on Transaction with the current values bound.
    TSqlStatement &Bind(TSqlTransaction &Transaction);
    // The statement of the last Bind, for a run held back with its values.
    const std::shared_ptr<TSqlStatement> &BoundStatement() const { return m_statement; }
    // A plain insert bound without its NULL columns that have no default
    // (see TLeanInsert); null when it would send them all.
    std::shared_ptr<TSqlStatement> BindLeanInsert(TSqlTransaction &Transaction);
    // Rows of the last open; null when closed.
    TQueryResultDataSet *Rows() const { return m_rows.get(); }
    void SetRows(std::unique_ptr<TQueryResultDataSet> Rows) { m_rows = std::move(Rows); }
    bool Active() const { return m_rows != nullptr; }
    bool Eof() const { return !m_rows || m_rows->Eof(); }
    void Close() { m_rows.reset(); }
    // Drops the prepared statement and the values (the connection goes back
    // to the pool at the end of a call).
    void Unprepare();

    // "Running <module> <query>" (or "Running <title>") and the text, masked
    // for the log; made again only when text, names or title change.
    const QString &MaskedStartLine(const QString &ModuleName, const QString &Title) const;
    // The text's MD5 in upper-case hex, as the log's "SQL Hash" shows it;
    // worked out once per text.
    const QString &SqlHash() const;

private:
    // Position of a name given in any case in ParamNames(); -1 when absent.
    qsizetype IndexOf(const QString &Name) const;

    QString m_sql;
    mutable QString m_sqlHash;
    QStringList m_paramNames;
    // Values by name position: a row-by-row apply sets and binds a hundred
    // values per row without looking names up.
    QVariantList m_valueAt;
    std::vector<bool> m_isSet;
    // How many of m_isSet are set: a release clears dozens of untouched queries.
    qsizetype m_setCount = 0;
    // Shared with runs the transaction holds back.
    std::shared_ptr<TSqlStatement> m_statement;
    std::unique_ptr<TLeanInsert> m_lean;
    TSqlTransaction *m_preparedOn = nullptr;
    // The prepared statement lists the names in the same order.
    bool m_sameOrder = false;
    std::unique_ptr<TQueryResultDataSet> m_rows;
    mutable QString m_startLine;
    mutable QString m_startLineKey;
};
