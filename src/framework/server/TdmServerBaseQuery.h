#pragma once
#include "framework/server/ServerSQL.h"
#include "framework/server/TKeysetPages.h"
#include "framework/server/TdmServerBaseDataset.h"

#include <memory>

// The base of the search modules behind the query screens. Adds a row
// window (StartingRow, RowCount, TopRows), a sort order (SortBy: column names
// of the module, each optionally ASC or DESC), DISTINCT on request, checked
// include and exclude column lists, a JSON answer written straight from the
// query, and the key lists one search hands to another (GetRecNoList).
//
// The window is taken by the engine after sorting (ROWS / OFFSET on
// Firebird, LIMIT / OFFSET on PostgreSQL), and the primary key ends every
// ORDER BY, so pages neither overlap nor skip rows. A page of a list whose
// earlier pages this module handed out starts after the nearest known row's
// sort key instead, so a deep page costs about what the first one does; a
// request for the first row starts the list afresh.
class TdmServerBaseQuery : public TdmServerBaseDataset
{
public:
    // 0 when RowCount is 0 or less; RowCount when StartingRow is 0; else
    // StartingRow + RowCount - 1.
    qint64 EndRow();
    QString QueryID();

    // Server methods.
    // The distinct non-null values of one column over the search, ascending.
    RecNoArray GetRecNoList(const TVeskoParamDefs *QueryParams, const QString &JSONParams, const QString &ColName);
    // {"values":[...]}
    QString GetRecNoListJSON(const QString &JSONParams, const QString &ColName);

    void AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs) override;
    void RunQuery() override;
    void ValidateColumnLists() override;
    void RunQueryJSON(bool Inherited, QString &JSON) override;
    bool BeforeRunQuery() override;
    void AfterRunQuery() override;
    bool BeforeRunQueryJSON() override;

    // Operations for descendants.
    // Appends the checked ORDER BY of SortBy (and the key) to SQL.
    void OrderByClause(QString &SQL);
    // The engine's window clause for the request's rows.
    QString WindowClause();
    bool IsColumnSelected(const QString &ColName);
    bool AddStringEqualsWhere(const QString &Column, const QString &ParamName, bool ColumnIsUpper);
    bool AddRecNoNotInWhere(const RecNoArray &RecNos, const QString &Column);
    bool AddRecNoInWhere(const RecNoArray &RecNos, const QString &Column, size_t &Position);
    bool FilterRecNosByChildQuery(TdmServerBaseQuery &ChildModule, const QString &ParamName, RecNoArray &RecNos,
                                  const QString &ColName);
    void AddIncludeColumns(const QString &Names);

    // A nested search of another area, made by its class name; nullptr while
    // that class is not registered, so that the child is left out.
    static std::unique_ptr<TdmServerBaseQuery> CreateChildQuery(const QString &ClassName);

protected:
    // The SQL that sorts by a column of the module; empty for an unknown name.
    virtual QString SortExpression(const QString &Name);
    // The change status of each result row from its first creation
    // (CreatedField) and last update (UpdatedField) in the request's range:
    // 0 and the creation time, else 1 and the update time; a row with
    // neither stays as it is. Only the selected one of StatusField and
    // WhenField is written.
    void FillModifyStatus(const QString &CreatedField, const QString &UpdatedField, const QString &StatusField,
                          const QString &WhenField);
    // The agent profiles a customer-relationship user may see, as values to
    // bind; empty when none is allowed.
    QVariantList AllowedAgents();
    qint64 IntParam(const QString &Name);
    // DateRangeWhere / IntRangeWhere over two request parameters; nothing when neither is given.
    bool AddDateRangeParamWhere(const QString &Column, const QString &From, const QString &To);
    bool AddIntRangeParamWhere(const QString &Column, const QString &From, const QString &To);
    // The SELECT of the request: PrepareQuery, the checked ORDER BY and the window.
    QString PagedQuerySQL();

private:
    // The ORDER BY of the request as result columns; empty when a term is
    // no selected column or the order does not end in the whole key.
    TKeysetPages::TTerms KeysetTerms();
    QString KeysetSignature(const QString &SQL);
    // The key of the current row of Rows over m_pageTerms; false when a
    // column is missing or of a type not compared exactly.
    bool RowKey(const TDataSet &Rows, QVariantList &Key) const;
    void RememberPageRows(const QVariantList &FirstKey, const QVariantList &LastKey, qint64 Rows);
    // The page Window of the rows After (a keyset condition without the
    // NULL tail) followed by the rows whose leading term is NULL: each part
    // read in its own order as far as the page reaches, so that an index on
    // the leading term serves the first.
    QString NullTailPageSQL(const QString &Select, const QString &OrderBy, const QString &After,
                            const ServerSQL::TRowWindow &Window);

    bool m_distinctRequested = false;
    TKeysetPages m_pages;
    // The page of the running request (0: not a keyset list).
    TKeysetPages::TTerms m_pageTerms;
    qint64 m_pageFirst = 0;
};
