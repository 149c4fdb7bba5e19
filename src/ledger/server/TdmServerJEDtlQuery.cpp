/*
 * Builds the journal-entry search that returns one row per line. It takes the parameters, the
 * permission check and the entry conditions from the entry search, then adds conditions on the
 * joined line row itself. Both sets end up in one WhereSQL, so a line is listed when its entry
 * qualifies and the line does too.
 */
#include "ledger/server/TdmServerJEDtlQuery.h"

#include "database/permissions/KDVUserPermissions.h"
#include "database/session/BaseDatabaseDM.h"
#include "foundation/sql/SQLProcs.h"
#include "framework/server/ServerModuleRegistration.h"
#include "framework/server/ServerSQL.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerJEDtlQuery)

namespace
{
// The aliases J, PPm and PPb must stay, because the inherited entry fields refer to them. The
// inner join to JEDtl means that an entry without lines yields no row.
const QString kSource = QStringLiteral(
    "JE J Join JEDtl JD on JD.JERecord_LinkNo=J.JERecordNo Left Join Payment Pm On Pm.JERecord_LinkNo=J.JERecordNo "
    "Left Join Profile PPm On PPm.ProfileNo=Pm.Profile_LinkNo Left Join Payable Pb On Pb.JERecord_LinkNo=J.JERecordNo "
    "Left Join Profile PPb On PPb.ProfileNo=Pb.Profile_LinkNo ");
}

void TdmServerJEDtlQuery::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    TdmServerBaseQuery::CreateVeskoFieldDefs(FieldDefs);
    FieldDefs.SetName(QStringLiteral("JEDtlQuery"));
    FieldDefs.TableName = QStringLiteral("JE");
    FieldDefs.TableAlias = QStringLiteral("JD");
    // The entry number repeats on each line of an entry, so it cannot be the key here; JEDetailNo
    // is.
    AddEntryFields(FieldDefs, false);
    const QString jd = QStringLiteral("JD");
    FieldDefs.Add(QStringLiteral("JEDetailNo"), ftLargeint, TVeskoFieldFlagsSet{tffPKField}, jd);
    FieldDefs.Add(QStringLiteral("GL_LinkNo"), ftInteger, jd);
    FieldDefs.Add(QStringLiteral("Branch_LinkNo"), ftInteger, jd);
    FieldDefs.Add(QStringLiteral("CreditAmount"), ftLargeint, jd);
    FieldDefs.Add(QStringLiteral("DebitAmount"), ftLargeint, jd);
    // The entry's own "remarks" field is already in the row, so the line's column needs another
    // name and an explicit expression.
    FieldDefs.AddString(QStringLiteral("JEDtlRemarks"), 255, jd, QStringLiteral("JD.Remarks"));
    FieldDefs.AddString(QStringLiteral("JEDtlGroup"), 128, jd);
    FieldDefs.AddString(QStringLiteral("GLName"), 80, jd,
                        QStringLiteral("(select GLName from GL where GLNo=JD.GL_LinkNo and "
                                       "Agency_LinkNo=JD.Agency_LinkNo)"));
    FieldDefs.AddString(QStringLiteral("Cleared"), 1, jd);
}

QString TdmServerJEDtlQuery::PrepareQuery()
{
    // The base is called directly, past TdmServerJEQuery, whose PrepareQuery would also generate
    // the select over the entry source.
    TdmServerBaseQuery::PrepareQuery();
    AddEntryConditions();
    AddWhere(QStringLiteral("JD.Agency_LinkNo=:Agency_LinkNo"));
    TBaseDatabaseDataModule &dm = DatabaseDM();
    const QString allowed = dm.KDVUserPermissions().AllowGLBranchList.trimmed();
    // An empty list or "*" means no restriction. The condition is added before the choice below,
    // so asking for a record or line number does not get around it: with "3,7", an entry with
    // lines on branches 3 and 9 shows just the line on 3.
    if (dm.AppType() == 1 && !allowed.isEmpty() && allowed != QLatin1String("*")) {
        // The user's list holds numbers; each is bound.
        int count = 0;
        SQLProcs::ListToSQLSet(allowed, count);
        QVariantList values;
        for (const QString &b : ServerSQL::SplitList(allowed))
            values << b.toLongLong();
        // A list that yields no numbers must match nothing; without 1=0 it would open up all
        // branches.
        AddWhere(values.isEmpty() ? QStringLiteral("1=0")
                                  : ServerSQL::BoundValueList(QStringLiteral("JD.Branch_LinkNo"),
                                                              QStringLiteral("JEGLBRANCH"), values, GeneratedParams));
    }
    if (Has(QStringLiteral("recNo"))) {
        AddWhere(QStringLiteral("J.JERecordNo = :RecNo"));
    } else if (Has(QStringLiteral("JEDetailNo"))) {
        AddWhere(QStringLiteral("JD.JEDetailNo = :JEDetailNo"));
    } else {
        // The entry conditions only required that some line matches. For account 10, an entry with
        // lines on 10 and 20 passes as a whole, and this condition drops the line on 20.
        if (Has(QStringLiteral("GLNo")))
            AddWhere(QStringLiteral("JD.GL_LinkNo=:GLNo"));
        if (Has(QStringLiteral("GLBranchNo")))
            AddWhere(QStringLiteral("JD.Branch_LinkNo=:GLBranchNo"));
        // A match on the entry's own group lists its lines even when their groups differ.
        if (!GetParamAsString(QStringLiteral("JEGroup")).isEmpty())
            AddWhere(QStringLiteral("(JD.JEDtlGroup=Upper(:JEGroup) or J.JEGroup=Upper(:JEGroup))"));
        if (Has(QStringLiteral("amountFrom")) || Has(QStringLiteral("amountTo")))
            AddIntRangeParamWhere(AmountColumn(QStringLiteral("JD.")), QStringLiteral("amountFrom"),
                                  QStringLiteral("amountTo"));
    }
    QString sql;
    GenerateSelectSQL(kSource, &WhereSQL, sql);
    return sql;
}
