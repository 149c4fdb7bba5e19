#pragma once

#include "platform/sql/SqlParamParser.h"

#include <QVariant>
#include <QVariantMap>
#include <memory>

class TSqlTransaction;
class TSqlResult;

// A prepared statement of one transaction. Parameters are ":NAME" in the
// text, matched ignoring case; a name used several times takes one value.
// Values are QVariant: qint64/int, TSqlDecimal (exact NUMERIC), double,
// bool, QString (text, also text blobs), QByteArray (binary blobs), QDate,
// QTime, QDateTime (without time zone). A null QVariant binds NULL.
class TSqlStatement
{
public:
    TSqlStatement(const TSqlStatement &) = delete;
    TSqlStatement &operator=(const TSqlStatement &) = delete;
    virtual ~TSqlStatement();

    const QString &Sql() const { return m_sql; }
    const QStringList &ParamNames() const { return m_parsed.Names; }
    bool HasParam(const QString &name) const;

    // Raises when the name is not a parameter of the statement.
    void SetParam(const QString &name, const QVariant &value);
    // The value of the index-th name of ParamNames(); raises outside them.
    void SetParamAt(int index, const QVariant &value);
    // Sets those that the statement has; other names are skipped.
    void SetParams(const QVariantMap &values);
    // All values at once, in ParamNames() order; raises unless there is one per name.
    void SetValues(const QVariantList &values);
    void ClearParams();

    // Runs the statement; returns the rows inserted, updated or deleted.
    qint64 Execute();
    // Runs the statement once per row of values, in order, and returns what
    // each run inserted, updated or deleted. A row holds the values in
    // ParamNames() order. PostgreSQL gets the rows pipelined, a few hundred
    // per round trip; Firebird runs them one by one.
    // The first row that fails stops the batch: the error, of the engine's
    // kind, tells the row in BatchRow() (counted from 0) and its message.
    // The rows before it stay done on Firebird and PostgreSQL's transaction
    // is aborted, as after a failed Execute: roll the transaction back.
    // The values set on the statement are left as they were.
    QList<qint64> ExecuteBatch(const QList<QVariantList> &rows);
    // The same with the values by parameter name; a parameter that a row
    // does not name takes the value set on the statement (SetParam).
    QList<qint64> ExecuteBatch(const QList<QVariantMap> &rows);
    // Runs a query and returns its rows; the result belongs to the statement
    // and is closed by the next Execute/Open.
    // Rows are fetched while they are read. On PostgreSQL another statement
    // of the same transaction run before the end keeps the rest in memory,
    // a result dropped half read is read to its end, and Commit/Rollback
    // closes it (reading on raises, as on Firebird).
    TSqlResult &Open();

    TSqlTransaction &Transaction() const;
    // False once its transaction is gone: a holder keeping statements by
    // the transaction's address prepares anew, as another one may take it.
    bool Attached() const { return m_transaction != nullptr; }

protected:
    TSqlStatement(TSqlTransaction &transaction, const QString &sql, TSqlEngine engine);

    // Values by parsed name index.
    const QVariantList &Values() const { return m_values; }
    const SqlParamParser::TParsedSql &Parsed() const { return m_parsed; }

    virtual qint64 DoExecute() = 0;
    // Fills counts row by row; raises through SqlErrors::RaiseForBatchRow.
    // This one runs DoExecute per row.
    virtual void DoExecuteBatch(const QList<QVariantList> &rows, QList<qint64> &counts);
    virtual std::unique_ptr<TSqlResult> DoOpen() = 0;
    // Frees the engine's statement; called from Detach and the derived destructor.
    virtual void DoFree() = 0;

    void Detach();
    // The text changes the schema: not to be kept in the statement cache.
    bool ChangesSchema() const { return m_changesSchema; }

private:
    friend class TSqlTransaction;
    void CheckUsable() const;
    int ParamIndex(const QString &name) const;
    void Log(const QList<QVariantList> *batch) const;
    template <typename F>
    auto Run(F &&body, const QList<QVariantList> *batch = nullptr);

    TSqlTransaction *m_transaction;
    QString m_sql;
    SqlParamParser::TParsedSql m_parsed;
    QVariantList m_values;
    std::unique_ptr<TSqlResult> m_result;
    bool m_changesSchema;
};
