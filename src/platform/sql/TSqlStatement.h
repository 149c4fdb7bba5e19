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
    // Sets those that the statement has; other names are skipped.
    void SetParams(const QVariantMap &values);
    void ClearParams();

    // Runs the statement; returns the rows inserted, updated or deleted.
    qint64 Execute();
    // Runs a query and returns its rows; the result belongs to the statement
    // and is closed by the next Execute/Open.
    // Rows are fetched while they are read. On PostgreSQL another statement
    // of the same transaction run before the end keeps the rest in memory,
    // a result dropped half read is read to its end, and Commit/Rollback
    // closes it (reading on raises, as on Firebird).
    TSqlResult &Open();

    TSqlTransaction &Transaction() const;

protected:
    TSqlStatement(TSqlTransaction &transaction, const QString &sql, TSqlEngine engine);

    // Values by parsed name index.
    const QVariantList &Values() const { return m_values; }
    const SqlParamParser::TParsedSql &Parsed() const { return m_parsed; }

    virtual qint64 DoExecute() = 0;
    virtual std::unique_ptr<TSqlResult> DoOpen() = 0;
    // Frees the engine's statement; called from Detach and the derived destructor.
    virtual void DoFree() = 0;

    void Detach();
    bool Attached() const { return m_transaction != nullptr; }

private:
    friend class TSqlTransaction;
    void CheckUsable() const;
    int ParamIndex(const QString &name) const;
    void Log() const;
    template <typename F>
    auto Run(F &&body);

    TSqlTransaction *m_transaction;
    QString m_sql;
    SqlParamParser::TParsedSql m_parsed;
    QVariantList m_values;
    std::unique_ptr<TSqlResult> m_result;
};
