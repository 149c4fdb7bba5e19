/*
 * Supplies the steps a G/L report takes before its main query: tidying parameters, limiting
 * branches and finding the account range. The branch conditions name the alias b, so the report's
 * SQL must give that alias to a source with a GLBranchNo column. The normalizers overwrite the
 * parameters in place and so belong before any SQL that depends on them.
 */
#include "ledger/server/TdmServerBaseGLReport.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

void TdmServerBaseGLReport::AddGLBranchWhere()
{
    // A branch group wins over a list, and a list over a single branch; with none of them set, no
    // condition is added and all branches count.
    if (!IsParamNull(QStringLiteral("BranchGroup"))) {
        AddWhere(QStringLiteral("b.GLBranchNo In (select glbranch_linkno from glbranchgroups where "
                                "groups_linkno=:BranchGroup and agency_linkno=:AgencyNo)"));
        return;
    }
    // A blank list counts as not given, so a single BranchNo can still apply.
    if (!IsParamNull(QStringLiteral("BranchList")) && !GetParamAsString(QStringLiteral("BranchList")).trimmed().isEmpty()) {
        int count = 0;
        QString set;
        GetListParamAsSQLSet(QStringLiteral("BranchList"), count, set, true);
        AddWhere(QStringLiteral("b.GLBranchNo in ") + set);
        return;
    }
    if (!IsParamNull(QStringLiteral("BranchNo")))
        AddWhere(QStringLiteral("b.GLBranchNo=:BranchNo"));
}

void TdmServerBaseGLReport::ReadAccountRange(const QString &CatTypes, qint64 &MinGLNo, qint64 &MaxGLNo)
{
    MinGLNo = 0;
    MaxGLNo = 0;
    // Yields one span from the lowest minimum to the highest maximum: categories 1000-1999 and
    // 3000-3999 give 1000 to 3999, including the numbers between them.
    QString sql = QStringLiteral("select min(minglno) MinGLNo, max(maxglno) MaxGLNo from glcategory where "
                                 "agency_linkno=:agencyno");
    // CatTypes goes into the SQL as text, so it must be a comma-separated list of numbers; when
    // empty, the agency's categories of every type count.
    if (!CatTypes.isEmpty())
        sql += QStringLiteral(" and cat_type in (%1)").arg(CatTypes);
    DetailQuery.SetSQL(sql);
    SetAgencyParam(DetailQuery);
    OpenQuery(DetailQuery, false);
    if (!DetailQuery.Eof()) {
        MinGLNo = DetailQuery.Rows()->Fields(0)->AsLargeInt();
        MaxGLNo = DetailQuery.Rows()->Fields(1)->AsLargeInt();
    }
    DetailQuery.Close();
}

void TdmServerBaseGLReport::NormalizePseudoPost()
{
    // Only an exact "Y" stays; a lower-case "y" or an empty value becomes "N".
    const QString pseudo = GetParamAsString(QStringLiteral("PseudoPost")) == QLatin1String("Y") ? QStringLiteral("Y")
                                                                                             : QStringLiteral("N");
    m_params.ParamByName(QStringLiteral("PseudoPost")).SetAsString(pseudo);
}

void TdmServerBaseGLReport::NormalizeDateParam(const QString &Name)
{
    // Null is left alone because it carries meaning, such as current balances in the balance
    // sheet.
    if (!IsParamNull(Name))
        m_params.ParamByName(Name).SetValue(GetParamAsDateTime(Name));
}
