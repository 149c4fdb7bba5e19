/*
 * Reads an agency's G/L accounts under the request's filters and writes inserted, changed and
 * deleted accounts back to GL. The kStored table drives the field definitions, the select list and
 * the insert and update statements, which keeps them in step. BeforeApplyUpdates has to set the
 * statement texts before InternalProcessUpdates binds and runs them for each changed row. The
 * category list takes a separate path that manages its own database connection.
 */
#include "ledger/server/TdmServerGLList.h"

#include "database/session/BaseDatabaseDM.h"
#include "foundation/sql/SQLParamSource.h"
#include "foundation/sql/SQLProcs.h"
#include "framework/server/ServerModuleRegistration.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerGLList)

namespace
{
// Name serves as database column, dataset field and statement parameter alike, so one spelling has
// to fit all three. Size matters for strings; the numeric columns carry 0.
struct TGLColumn
{
    const char *Name;
    TFieldType Type;
    int Size;
};

// A column added here is at once defined, selected, inserted and updated, so it must exist in GL
// under the same name. Computed columns belong in CreateFieldDefs instead.
const TGLColumn kStored[] = {
    {"GLNo", ftInteger, 0},         {"GLName", ftString, 80},        {"GLType_LinkCode", ftString, 1},
    {"FromAcct", ftInteger, 0},     {"ToAcct", ftInteger, 0},        {"GLActive", ftString, 1},
    {"Category_LinkNo", ftInteger, 0}, {"ExpType", ftString, 1},     {"Balance", ftLargeint, 0},
};

// Builds the SET list of the update: GLNo and GLName become "GLNo=:GLNo" and "GLName=:GLName".
QStringList Assignments(const QStringList &Names)
{
    QStringList out;
    for (const QString &n : Names)
        out << n + QStringLiteral("=:") + n;
    return out;
}
} // namespace

const QStringList &TdmServerGLList::StoredColumns()
{
    // Built once, on the first call, and then shared by every caller.
    static const QStringList names = [] {
        QStringList n;
        for (const TGLColumn &c : kStored)
            n << QString::fromLatin1(c.Name);
        return n;
    }();
    return names;
}

void TdmServerGLList::CreateFieldDefs(TFieldDefs &FieldDefs)
{
    for (const TGLColumn &c : kStored)
        FieldDefs.Add(QString::fromLatin1(c.Name), c.Type, c.Size);
    // Looked up by the select and not stored in GL under these names, which is why
    // GetNonUpdateFields lists them.
    FieldDefs.Add(QStringLiteral("GLType"), ftString, 20);
    FieldDefs.Add(QStringLiteral("CategoryName"), ftString, 40);
    FieldDefs.Add(QStringLiteral("JEDetailNo"), ftLargeint);
}

void TdmServerGLList::CreateParams(TParams &Params)
{
    TdmBaseDSUpdateProvider::CreateParams(Params);
    Params.CreateParam(ftString, QStringLiteral("GLNoStartingWith"));
    Params.CreateParam(ftString, QStringLiteral("GLNameStartingWith"));
    Params.CreateParam(ftString, QStringLiteral("GLType"));
    Params.CreateParam(ftInteger, QStringLiteral("GLMin"));
    Params.CreateParam(ftInteger, QStringLiteral("GLMax"));
    Params.CreateParam(ftBoolean, QStringLiteral("ActiveOnly"));
}

void TdmServerGLList::GetData(TClientDataSet &DataSet, TDataSet *SourceQuery)
{
    TdmBaseDSUpdateProvider::GetData(DataSet, SourceQuery);
    QStringList where;
    // A given RecNo asks for one account and replaces the prefix and range filters; the type,
    // active and agency conditions below still apply to it.
    if (IsParamNull(QStringLiteral("RecNo"))) {
        // A number prefix wins over a name prefix; the number is compared as text.
        QString prefix = BuildStringCompareSQL(QStringLiteral("Cast(GLNo as varchar(11))"),
                                               QStringLiteral("GLNoStartingWith"), false, false, false,
                                               SQLProcs::scStartingWith);
        // An empty string means no number prefix was given, and only then is the name prefix
        // tried.
        if (prefix.isEmpty())
            prefix = BuildStringCompareSQL(QStringLiteral("GLName"), QStringLiteral("GLNameStartingWith"), false, true,
                                           false, SQLProcs::scStartingWith);
        if (!prefix.isEmpty())
            where << prefix;
        // With both ends 0 no range is set; one nonzero end is enough to add the condition.
        if (GetParamAsInteger(QStringLiteral("GLMin")) != 0 || GetParamAsInteger(QStringLiteral("GLMax")) != 0) {
            TSQLParamMap range;
            range.Set(QStringLiteral("GLMin"), GetParamAsInteger(QStringLiteral("GLMin")))
                .Set(QStringLiteral("GLMax"), GetParamAsInteger(QStringLiteral("GLMax")));
            where << SQLProcs::IntRangeWhere(QStringLiteral("GLNo"), range, QStringLiteral("GLMin"),
                                             QStringLiteral("GLMax"));
        }
    } else {
        where << QStringLiteral("GLNo=:RecNo");
    }
    if (!GetParamAsString(QStringLiteral("GLType")).isEmpty())
        where << QStringLiteral("GLType_LinkCode=:GLType");
    if (!IsParamNull(QStringLiteral("ActiveOnly")) && GetParamAsBoolean(QStringLiteral("ActiveOnly")))
        where << QStringLiteral("GLActive='Y'");
    where << QStringLiteral("Agency_LinkNo=:AgencyNo");
    // The names come from subselects, so an account without a matching type or category stays in
    // the list with a null name, where an inner join would drop it. JEDetailNo is a mere flag: 1
    // when at least one journal line uses the account, otherwise null.
    const QString sql =
        QStringLiteral("select %1, (select GLType from GLType where GLTypeCode=GL.GLType_LinkCode) GLType, (select "
                       "Name from FinModCategory where CategoryNo=GL.Category_LinkNo) CategoryName, (select 1 from %2 "
                       "where Exists (select * from jedtl where gl_linkno=GL.glno and agency_linkno=:agencyno)) "
                       "JEDetailNo from GL ")
            .arg(StoredColumns().join(QStringLiteral(", ")), DatabaseDM().GenericTableName())
        + SQLProcs::WhereClause(where, QStringLiteral("AND"));
    ProcessMasterQuery(MainQuery, DataSet, true, 0, 0, 0, false, QString(), sql);
}

void TdmServerGLList::GLCategoryDataSetProviderGetData(TClientDataSet &DataSet)
{
    // Taken before the try block, so a failed grab is not followed by a release. After that, both
    // the normal and the exception path release under the same name.
    GrabDatabaseConnection(QStringLiteral("GLCategoryDataSetProviderGetData"));
    try {
        if (DataSet.Active())
            DataSet.Close();
        // The same dataset may be passed in again, as GetGLCategories does, so it is closed and
        // its fields are defined anew; otherwise they would be added a second time.
        DataSet.FieldDefs().Clear();
        DataSet.FieldDefs().Add(QStringLiteral("CategoryNo"), ftInteger);
        DataSet.FieldDefs().Add(QStringLiteral("CategoryTypeCode"), ftString, 1);
        DataSet.FieldDefs().Add(QStringLiteral("Name"), ftString, 40);
        DataSet.CreateDataSet();
        ProcessMasterQuery(DetailQuery, DataSet, false, 0, 0, 0, false, QString(),
                           QStringLiteral("select CategoryNo, CategoryTypeCode, Name from FinModCategory order by "
                                          "CategoryNo"));
        DataSet.First();
    } catch (...) {
        ReleaseDatabaseConnection(QStringLiteral("GLCategoryDataSetProviderGetData"));
        throw;
    }
    ReleaseDatabaseConnection(QStringLiteral("GLCategoryDataSetProviderGetData"));
}

TClientDataSet &TdmServerGLList::GetGLCategories()
{
    // Created on first use and kept by the module. Each call refills it, so the returned reference
    // shows the newest list and must not outlive the module.
    if (!m_categories)
        m_categories = std::make_unique<TClientDataSet>();
    GLCategoryDataSetProviderGetData(*m_categories);
    return *m_categories;
}

void TdmServerGLList::BeforeApplyUpdates()
{
    TdmBaseDSUpdateProvider::BeforeApplyUpdates();
    const QStringList columns = StoredColumns();
    // The colon before %2 and the ", :" separator turn the names into parameters: GLNo and GLName
    // give ":GLNo, :GLName".
    InsertQuery.SetSQL(QStringLiteral("insert into GL (Agency_LinkNo, %1) values (:Agency_LinkNo, :%2)")
                           .arg(columns.join(QStringLiteral(", ")), columns.join(QStringLiteral(", :"))));
    // The old number finds the row, so a changed number is written too; the
    // agency is part of the key.
    UpdateQuery.SetSQL(QStringLiteral("update GL set %1 where GLNo=:Old_GLNo and Agency_LinkNo=:Agency_LinkNo")
                           .arg(Assignments(columns).join(QStringLiteral(", "))));
    DeleteQuery.SetSQL(QStringLiteral("delete from GL where GLNo=:Old_GLNo and Agency_LinkNo=:Agency_LinkNo"));
}

void TdmServerGLList::InternalProcessUpdates(TDataSet *SourceDS, TClientDataSet &DeltaDS, const QString &ProviderName,
                                             bool &Applied, TUpdateKind UpdateKind)
{
    Q_UNUSED(SourceDS);
    Q_UNUSED(ProviderName);
    // Set before any statement runs; a failure below leaves by exception, not by a false value
    // here.
    Applied = true;
    TField &glNo = *DeltaDS.FieldByName(QStringLiteral("GLNo"));
    // A row without an old number, such as a new one, falls back to its current number.
    const QVariant oldNo = VarIsUnassigned(glNo.OldValue()) ? GetFieldValue(glNo) : glNo.OldValue();
    switch (UpdateKind) {
    case ukInsert:
        SetParamsFromSameFields(InsertQuery, DeltaDS, StoredColumns());
        // A new account starts at 0 whatever the client sent. This has to follow the line above,
        // which binds Balance from the row as well.
        InsertQuery.SetParam(QStringLiteral("Balance"), 0);
        if (ExecuteQuery(InsertQuery) != 1)
            throw Exception(QStringLiteral("Error Inserting G/L Account"));
        // Keeps the number of the account just inserted as the provider's record number.
        m_providerRecNo = GetFieldValue(glNo).toLongLong();
        break;
    case ukModify: {
        // Another account's number is refused before the database sees it.
        const QVariant newNo = GetFieldValue(glNo);
        // Checked only for a changed number, since an unchanged one would find the account itself
        // and be refused. Changing 1200 to 1210 counts the agency's accounts numbered 1210, and a
        // count of 1 stops the update.
        if (newNo != oldNo) {
            TModuleQuery &check = DetailQuery;
            check.SetSQL(QStringLiteral("select count(*) from GL where GLNo=:GLNo and Agency_LinkNo=:AgencyNo"));
            check.SetParam(QStringLiteral("GLNo"), newNo);
            SetAgencyParam(check);
            OpenQuery(check, false);
            const qint64 used = check.Rows()->Fields(0)->AsLargeInt();
            // Closed before the possible throw, so DetailQuery is not left open.
            check.Close();
            if (used > 0)
                throw Exception(QStringLiteral("Duplicate GL Account."));
        }
        SetParamsFromSameDeltaFields(UpdateQuery, DeltaDS, StoredColumns());
        // GLNo now holds the new number and Old_GLNo the stored one, as in "set GLNo=1210 where
        // GLNo=1200".
        UpdateQuery.SetParam(QStringLiteral("Old_GLNo"), oldNo);
        if (ExecuteQuery(UpdateQuery) != 1)
            throw Exception(QStringLiteral("Error Updating G/L Account"));
        break;
    }
    case ukDelete:
        DeleteQuery.SetParam(QStringLiteral("Old_GLNo"), oldNo);
        SetAgencyParam(DeleteQuery);
        // A count other than 1, such as 0 for an account that is already gone, is an error and not
        // a silent success.
        if (ExecuteQuery(DeleteQuery) != 1)
            throw Exception(QStringLiteral("Error Deleting G/L Account"));
        break;
    }
}
