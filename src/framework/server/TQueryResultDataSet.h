#pragma once
#include "platform/dataset/DataSet.h"
#include <functional>
#include <vector>

class TSqlResult;
struct TSqlColumn;

// The rows of an open SQL result seen as a dataset, read forward once: the
// copy routines and the JSON writer take rows straight from the query
// without an in-memory copy. Column types come from the caller's hint (the
// module's field definitions); a column without a hint takes its declared
// type, or for a type the SQL layer does not describe, the type of its
// first non-null value in the first row (text when that is null).
class TQueryResultDataSet : public TDataSet
{
public:
    using TTypeHint = std::function<TFieldType(const QString &ColumnName)>;

    // Moves the result to its first row, unless it is there already
    // (AtFirstRow, with HasRow saying whether there was one).
    explicit TQueryResultDataSet(TSqlResult &Result, const TTypeHint &Hint = {});
    TQueryResultDataSet(TSqlResult &Result, bool HasRow, const TTypeHint &Hint);

    bool Active() const override { return true; }
    TDataSetState State() const override { return dsBrowse; }
    // Already on the first row; raises once the cursor has moved on.
    void First() override;
    void Next() override;
    void Prior() override;
    void Last() override;
    bool Eof() const override { return m_eof; }
    bool Bof() const override { return m_rowsRead <= 1; }
    // Rows read so far (a forward-only result does not know its total).
    int RecordCount() const override { return int(m_rowsRead); }
    QVariant GetFieldData(int field) const override;

    static TFieldType TypeOfValue(const QVariant &Value);
    // ftUnknown for a type the SQL layer does not describe.
    static TFieldType TypeOfColumn(const TSqlColumn &Column);

private:
    void Init(const TTypeHint &Hint);
    TSqlResult &m_result;
    std::vector<TFieldType> m_types;
    qint64 m_rowsRead = 0;
    bool m_eof = false;
};
