#pragma once

#include "platform/sql/TSqlColumn.h"

#include <QList>
#include <QStringList>
#include <QVariant>

class TSqlConnection;

// The rows of an opened statement, read forward once. Column names are
// matched ignoring case (Firebird answers in upper case, PostgreSQL in lower).
class TSqlResult
{
public:
    virtual ~TSqlResult();

    // Moves to the next row; false after the last one.
    bool Next();
    int ColumnCount() const { return m_columns.size(); }
    const QStringList &ColumnNames() const { return m_columns; }
    QString ColumnName(int column) const { return m_columns.value(column); }
    // Declared type, size, scale and nullability of each column, known
    // before the first row is read.
    const QList<TSqlColumn> &Columns() const { return m_columnInfo; }
    const TSqlColumn &Column(int column) const;
    // -1 when there is no such column.
    int ColumnIndex(const QString &name) const;

    // Values of the current row (see TSqlStatement for the types).
    QVariant Value(int column) const;
    QVariant Value(const QString &name) const;
    bool IsNull(int column) const { return Value(column).isNull(); }
    const QVariantList &Row() const { return m_row; }

protected:
    TSqlResult(TSqlConnection &connection, const QList<TSqlColumn> &columns);
    // Fills Row with the next row's values; false at the end.
    virtual bool DoNext(QVariantList &row) = 0;

private:
    friend class TSqlTransaction;
    // Its transaction is about to end: an engine cursor still open is closed
    // while the transaction can still close it. Reading on then raises.
    virtual void TransactionEnding() {}

    TSqlConnection &m_connection;
    QStringList m_columns;
    QList<TSqlColumn> m_columnInfo;
    QVariantList m_row;
    bool m_onRow = false;
    bool m_atEnd = false;
};
