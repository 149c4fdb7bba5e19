/*
 * Steps through the rows of an opened query and hands out the values of the current one. Next()
 * holds the connection's mutex while the engine's DoNext fills the row, and records whether a row
 * is current; Value() raises when none is. Access by name resolves to a position first and then
 * takes the same checked path as access by index.
 */
#include "platform/sql/TSqlResult.h"

#include "platform/sql/ESqlError.h"
#include "platform/sql/TSqlConnection.h"

TSqlResult::TSqlResult(TSqlConnection &connection, const QList<TSqlColumn> &columns)
    : m_connection(connection), m_columnInfo(columns)
{
    m_columns.reserve(columns.size());
    for (const TSqlColumn &c : columns)
        m_columns << c.Name;
}

const TSqlColumn &TSqlResult::Column(int column) const
{
    if (column < 0 || column >= m_columnInfo.size())
        throw ESqlError(QStringLiteral("Column %1 out of range").arg(column));
    return m_columnInfo[column];
}

TSqlResult::~TSqlResult() = default;

bool TSqlResult::Next()
{
    if (m_atEnd)
        return false;
    std::lock_guard lock(m_connection.Mutex());
    try {
        m_onRow = DoNext(m_row);
    } catch (const ESqlError &e) {
        // A failed fetch ends the result: later calls return false without asking the engine
        // again.
        if (e.Kind() == TSqlErrorKind::ConnectionLost)
            m_connection.MarkLost();
        m_onRow = false;
        m_atEnd = true;
        throw;
    }
    if (!m_onRow) {
        m_atEnd = true;
        m_row.clear();
    }
    return m_onRow;
}

int TSqlResult::ColumnIndex(const QString &name) const
{
    // When two columns share a name, the first one is found.
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant TSqlResult::Value(int column) const
{
    if (!m_onRow)
        throw ESqlError(QStringLiteral("No current row"));
    if (column < 0 || column >= m_row.size())
        throw ESqlError(QStringLiteral("Column %1 out of range").arg(column));
    return m_row[column];
}

QVariant TSqlResult::Value(const QString &name) const
{
    const int i = ColumnIndex(name);
    if (i < 0)
        throw ESqlError(QStringLiteral("Field '%1' not found").arg(name));
    return Value(i);
}
