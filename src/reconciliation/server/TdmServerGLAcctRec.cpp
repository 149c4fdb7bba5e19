/*
 * Lists the journal lines of one agency for reconciling general ledger accounts and writes back
 * their cleared mark. The field definitions supply the select columns and the parameters supply
 * optional filters; PrepareQuery joins both into one statement over JEDtl (JD) and JE (J). On
 * saving, BeginApplyUpdates sets up a single update statement, which ProcessRecordUpdate then
 * fills and runs for each modified row.
 */
#include "reconciliation/server/TdmServerGLAcctRec.h"

#include "database/session/BaseDatabaseDM.h"
#include "foundation/sql/SQLParamSource.h"
#include "foundation/sql/SQLProcs.h"
#include "framework/server/ServerModuleRegistration.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerGLAcctRec)

void TdmServerGLAcctRec::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    // The definitions use the aliases JD and J, which must stay the same as those in the from
    // clause built by PrepareQuery.
    TdmServerBaseUpdateDataset::CreateVeskoFieldDefs(FieldDefs);
    FieldDefs.TableName = QStringLiteral("JEDtl");
    FieldDefs.TableAlias = QStringLiteral("JD");
    FieldDefs.Flags = TVeskoDatasetFlagsSet{tdfUpdate};
    const TVeskoFieldFlagsSet readOnly{tffReadOnly};
    FieldDefs.Add(QStringLiteral("JEDetailNo"), ftLargeint, TVeskoFieldFlagsSet{tffPKField, tffReadOnly});
    FieldDefs.Add(QStringLiteral("GL_LinkNo"), ftInteger, readOnly);
    // The account name is looked up by number and agency together, so a like-numbered account of
    // another agency is not taken.
    FieldDefs.AddString(QStringLiteral("GLName"), 80, QString(),
                        QStringLiteral("(select GLName from GL where GLNo=JD.GL_LinkNo and "
                                       "Agency_LinkNo=JD.Agency_LinkNo)"));
    FieldDefs.Add(QStringLiteral("JERecord_LinkNo"), ftLargeint, readOnly);
    FieldDefs.Add(QStringLiteral("Branch_LinkNo"), ftInteger, readOnly);
    // The amount is shown without its sign: -2500 and 2500 both read 2500. The side of the entry
    // has to be taken from creditAmount and debitAmount.
    FieldDefs.Add(QStringLiteral("amount"), ftLargeint, QString(), QStringLiteral("abs(JD.Amount)"));
    FieldDefs.Add(QStringLiteral("creditAmount"), ftLargeint, readOnly);
    FieldDefs.Add(QStringLiteral("debitAmount"), ftLargeint, readOnly);
    FieldDefs.AddString(QStringLiteral("remarks"), 80, readOnly);
    // The one column that ProcessRecordUpdate writes back.
    FieldDefs.AddString(QStringLiteral("cleared"), 1, TVeskoFieldFlagsSet{tffUpdateOnly});
    FieldDefs.Add(QStringLiteral("creationDate"), ftDateTime, QStringLiteral("J"));
    FieldDefs.Add(QStringLiteral("postDate"), ftDateTime, QStringLiteral("J"));
    FieldDefs.AddString(QStringLiteral("JERemarks"), 512, QString(), QStringLiteral("J.Remarks"));
    // A subquery used as a column may yield at most one row, so this counts on no more than one
    // payment per journal entry.
    FieldDefs.AddString(QStringLiteral("paymentRemarks"), 128, QString(),
                        QStringLiteral("(select remarks from Payment where JERecord_LinkNo=J.JERecordNo)"));
}

void TdmServerGLAcctRec::AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs)
{
    TdmServerBaseUpdateDataset::AddParamDefs(Params, NoChildDefs);
    // Each of these parameters may stay null, which drops its condition from the query.
    for (const char *name : {"GLNo", "GLGroup", "GLBranchNo", "GLBranchGroup"})
        Params.AddInteger(QString::fromLatin1(name));
    // Both flags have three states: true, false, and null for lines of either kind.
    Params.AddBoolean(QStringLiteral("posted"));
    Params.AddBoolean(QStringLiteral("cleared"));
    Params.AddDate(QStringLiteral("JEDateFrom"));
    Params.AddDate(QStringLiteral("JEDateTo"));
}

QString TdmServerGLAcctRec::PrepareQuery()
{
    // Called for its effect on the query state; the text it returns is not used, since the
    // statement is built below.
    TdmServerBaseUpdateDataset::PrepareQuery();
    AddWhere(QStringLiteral("JD.Agency_LinkNo=:AgencyNo"));
    // This condition also drops lines without a journal entry: the left join gives them a null
    // type, which never equals 1.
    AddWhere(QStringLiteral("J.JEType_LinkNo=1"));
    if (!IsParamNull(QStringLiteral("posted")))
        AddWhere(GetParamAsBoolean(QStringLiteral("posted")) ? QStringLiteral("J.PostDate is not null")
                                                             : QStringLiteral("J.PostDate Is null"));
    // A line never marked holds null, so the uncleared choice has to accept null as well as N;
    // testing for N alone would miss those lines.
    if (!IsParamNull(QStringLiteral("cleared")))
        AddWhere(GetParamAsBoolean(QStringLiteral("cleared")) ? QStringLiteral("JD.Cleared='Y'")
                                                              : QStringLiteral("(JD.Cleared Is null or JD.Cleared='N')"));
    // An account wins over a group, a branch over a branch group.
    if (!IsParamNull(QStringLiteral("GLNo")))
        AddWhere(QStringLiteral("JD.GL_LinkNo=:GLNo"));
    else if (!IsParamNull(QStringLiteral("GLGroup")))
        AddWhere(QStringLiteral("JD.GL_LinkNo In (select gl_linkno from glacctgroups where groups_linkno=:GLGroup)"));
    // If neither a branch nor a branch group is given, lines of all branches are listed.
    if (!IsParamNull(QStringLiteral("GLBranchNo")))
        AddWhere(QStringLiteral("JD.Branch_LinkNo=:GLBranchNo"));
    else if (!IsParamNull(QStringLiteral("GLBranchGroup")))
        AddWhere(QStringLiteral(
            "jd.branch_linkno in (select glbranch_linkno from glbranchgroups where groups_linkno=:GLBranchGroup)"));
    // The range applies to the creation date, not the posting date, so unposted entries can be
    // found by date too.
    TSQLParamMap values;
    values.Set(QStringLiteral("JEDateFrom"), ParamValue(QStringLiteral("JEDateFrom")))
        .Set(QStringLiteral("JEDateTo"), ParamValue(QStringLiteral("JEDateTo")));
    AddWhere(SQLProcs::DateRangeWhere(QStringLiteral("J.CreationDate"), values, QStringLiteral("JEDateFrom"),
                                      QStringLiteral("JEDateTo"), false, DatabaseDM().DBType()));
    QString columns;
    // The columns come from the field definitions, so a field added there reaches the select list
    // without a change here. The where clause is appended after arg has run, so a percent sign in
    // it cannot be taken for a placeholder.
    GenerateFieldList(QString(), nullptr, columns, true);
    return QStringLiteral("select %1 from JEDtl JD   left join JE J On JD.JERecord_LinkNo=J.JERecordNo ").arg(columns) +
           SQLProcs::WhereClause(WhereSQL, QStringLiteral("AND"));
}

void TdmServerGLAcctRec::BeginApplyUpdates()
{
    TdmServerBaseUpdateDataset::BeginApplyUpdates();
    // Rows are sent one at a time because ProcessRecordUpdate checks the affected row count of
    // each update.
    BatchRows = false;
    // The agency is part of the key condition, so a line number belonging to another agency
    // matches no row.
    UpdateQuery.SetSQL(QStringLiteral(
        "Update JEDtl Set Cleared=:Cleared where JEDetailNo=:JEDetailNo and Agency_LinkNo=:AgencyNo"));
}

void TdmServerGLAcctRec::ProcessRecordUpdate(TClientDataSet &Delta, TUpdateKind UpdateKind, bool &Applied,
                                             const QString &DatasetName)
{
    Q_UNUSED(DatasetName);
    // Set before the kind is tested, so inserted and deleted rows are reported as handled although
    // nothing is written for them.
    Applied = true;
    // Lines belong to their journal entries: only the mark is ours to write.
    if (UpdateKind != ukModify)
        return;
    const QVariant cleared = GetFieldValue(*Delta.FieldByName(QStringLiteral("cleared")));
    // A null mark is passed as a null of string type, so the parameter keeps the type of the text
    // column while clearing it.
    UpdateQuery.SetParam(QStringLiteral("Cleared"), cleared.isNull() ? QVariant(QMetaType(QMetaType::QString)) : cleared);
    UpdateQuery.SetParam(QStringLiteral("JEDetailNo"), GetFieldValue(*Delta.FieldByName(QStringLiteral("JEDetailNo"))));
    SetAgencyParam(UpdateQuery);
    // Exactly one row must change. If the line has been deleted or belongs to another agency the
    // count is 0, and the exception stops the update instead of losing the mark silently.
    if (ExecuteQuery(UpdateQuery) != 1)
        throw Exception(QStringLiteral("Error Updating JEDtl"));
}
