#pragma once

#include "framework/server/TQueryResultDataSet.h"
#include "framework/server/TdmServerBaseDataset.h"

#include <QStringList>
#include <algorithm>
#include <functional>

// Runs a select a server module built, with its macros expanded for the
// session and the module's request and generated values bound, on the
// module's own connection; Row makes one text of each row. Sorted, so the
// engines' orders compare equal.
inline QStringList ModuleQueryRows(TdmServerBaseDataset &M, const QString &Sql,
                                   const std::function<QString(TQueryResultDataSet &)> &Row)
{
    const QString action = QStringLiteral("rows");
    M.GrabDatabaseConnection(action);
    struct TRelease
    {
        TdmServerBaseDataset &M;
        QString A;
        ~TRelease() { M.ReleaseDatabaseConnection(A); }
    } release{M, action};
    TModuleQuery &q = M.MainQuery;
    q.SetSQL(M.ExpandMacros(Sql));
    M.AssignQueryParams(q, &M.ParamDefs().Params, true);
    M.OpenQuery(q, false);
    QStringList rows;
    TQueryResultDataSet &r = *q.Rows();
    for (r.First(); !r.Eof(); r.Next())
        rows << Row(r);
    q.Close();
    rows.sort();
    return rows;
}
