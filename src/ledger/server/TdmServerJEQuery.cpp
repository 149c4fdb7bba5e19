/*
 * Builds the select for the journal-entry search and supplies the parts that the line search
 * reuses: entry fields, entry conditions and the choice of amount column. PrepareQuery lets the
 * base start the query, collects the conditions in WhereSQL and generates the select from them.
 * Conditions on lines are written as Exists sub-selects and not as a join, so several matching
 * lines do not multiply the entry.
 */
#include "ledger/server/TdmServerJEQuery.h"

#include "database/permissions/KDVUserPermissions.h"
#include "database/session/BaseDatabaseDM.h"
#include "foundation/sql/SQLParamSource.h"
#include "foundation/sql/SQLProcs.h"
#include "framework/server/ServerModuleRegistration.h"
#include "platform/Exception.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerJEQuery)

namespace
{
// The left joins keep entries that have neither a payment nor a payable; the joined profiles
// supply the name.
const QString kSource = QStringLiteral(
    "JE J Left Join Payment Pm On Pm.JERecord_LinkNo=J.JERecordNo Left Join Profile PPm On "
    "PPm.ProfileNo=Pm.Profile_LinkNo Left Join Payable Pb On Pb.JERecord_LinkNo=J.JERecordNo Left Join Profile PPb On "
    "PPb.ProfileNo=Pb.Profile_LinkNo ");
}

void TdmServerJEQuery::AddEntryFields(TVeskoFieldDefs &FieldDefs, bool EntryIsKey)
{
    const QString j = QStringLiteral("J");
    if (EntryIsKey)
        FieldDefs.Add(QStringLiteral("JERecordNo"), ftLargeint, TVeskoFieldFlagsSet{tffPKField}, j);
    else
        FieldDefs.Add(QStringLiteral("JERecordNo"), ftLargeint, j);
    FieldDefs.AddString(QStringLiteral("code"), 10, j);
    FieldDefs.Add(QStringLiteral("creationDate"), ftDateTime, j);
    FieldDefs.Add(QStringLiteral("postDate"), ftDateTime, j);
    // The whole remarks column: a shorter field would cut what the entry holds.
    FieldDefs.AddString(QStringLiteral("remarks"), 512, j);
    FieldDefs.Add(QStringLiteral("JEType_LinkNo"), ftInteger, j);
    // The payment's profile name comes first, the payable's is used when that is null, and the
    // field is null when there is neither.
    FieldDefs.AddString(QStringLiteral("name"), 150, j, QStringLiteral("coalesce(PPm.Name, PPb.Name)"));
    FieldDefs.AddString(QStringLiteral("JEGroup"), 128, j);
}

void TdmServerJEQuery::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    TdmServerBaseQuery::CreateVeskoFieldDefs(FieldDefs);
    FieldDefs.SetName(QStringLiteral("JEQuery"));
    FieldDefs.TableName = QStringLiteral("JE");
    FieldDefs.TableAlias = QStringLiteral("J");
    AddEntryFields(FieldDefs, true);
}

void TdmServerJEQuery::AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs)
{
    TdmServerBaseQuery::AddParamDefs(Params, NoChildDefs);
    Params.AddDate(QStringLiteral("dateEnteredFrom"));
    Params.AddDate(QStringLiteral("dateEnteredTo"));
    Params.AddBoolean(QStringLiteral("posted"));
    Params.AddDate(QStringLiteral("datePostedFrom"));
    Params.AddDate(QStringLiteral("datePostedTo"));
    Params.AddString(QStringLiteral("JECode"));
    Params.AddString(QStringLiteral("JERemarks"));
    Params.AddInteger(QStringLiteral("GLNo"));
    Params.AddInteger(QStringLiteral("GLBranchNo"));
    // Several types can be given at once; AddEntryConditions reads this parameter as a list.
    Params.Add(QStringLiteral("JEType"), ftInteger, {1, 2, 3, 4, 5}, true);
    Params.AddStringCompare(QStringLiteral("remarksCombo"));
    Params.AddString(QStringLiteral("JEGroup"));
    Params.AddLargeInt(QStringLiteral("amountFrom"));
    Params.AddLargeInt(QStringLiteral("amountTo"));
    Params.AddInteger(QStringLiteral("amountEntryType"));
    Params.AddLargeInt(QStringLiteral("JEDetailNo"));
}

void TdmServerJEQuery::InitQuery()
{
    TdmServerBaseQuery::InitQuery();
    TBaseDatabaseDataModule &dm = DatabaseDM();
    // The permission is checked for application type 1 alone; other application types pass without
    // it.
    if (dm.AppType() == 1 && dm.KDVUserPermissions().GLPermissions == TKDVUserPermissions::NoLevel)
        throw Exception(QStringLiteral("You Do Not Have Permission To View Journal Entries"));
}

QString TdmServerJEQuery::AmountColumn(const QString &Prefix)
{
    // A missing type counts as 0, and any value other than 1 or 2 falls through to the absolute
    // amount. With the prefix "JD." that is ABS(JD.Amount), so lines of 150 and -150 both lie in a
    // range from 100 to 200.
    const int type = Has(QStringLiteral("amountEntryType")) ? GetParamAsInteger(QStringLiteral("amountEntryType")) : 0;
    if (type == 1)
        return Prefix + QStringLiteral("DebitAmount");
    if (type == 2)
        return Prefix + QStringLiteral("CreditAmount");
    return QStringLiteral("ABS(%1Amount)").arg(Prefix);
}

void TdmServerJEQuery::AddEntryConditions()
{
    AddWhere(QStringLiteral("J.Agency_LinkNo=:Agency_LinkNo"));
    // A record number overrides the rest of the search: the filters in the block below are
    // skipped, and the early return leaves out the line conditions as well. A line number skips
    // the block too, but the account, branch, group and amount conditions further down still
    // apply.
    const bool byRecNo = Has(QStringLiteral("recNo"));
    if (!byRecNo && !Has(QStringLiteral("JEDetailNo"))) {
        AddDateRangeParamWhere(QStringLiteral("J.CreationDate"), QStringLiteral("dateEnteredFrom"),
                               QStringLiteral("dateEnteredTo"));
        AddDateRangeParamWhere(QStringLiteral("J.PostDate"), QStringLiteral("datePostedFrom"),
                               QStringLiteral("datePostedTo"));
        // A null parameter lists posted and unposted entries alike; false is a real choice and
        // asks for the unposted ones.
        if (Has(QStringLiteral("posted")))
            AddWhere(GetParamAsBoolean(QStringLiteral("posted")) ? QStringLiteral("J.PostDate is not null")
                                                                 : QStringLiteral("J.PostDate Is null"));
        if (!GetParamAsString(QStringLiteral("JECode")).isEmpty())
            AddStringCompareWhere(QStringLiteral("J.Code"), QStringLiteral("JECode"), false, false, true,
                                  SQLProcs::scStartingWith);
        // Blank and not-blank comparisons need no text, so they must add their condition even when
        // JERemarks is empty. Any other comparison without text is left out.
        if (!GetParamAsString(QStringLiteral("JERemarks")).isEmpty() ||
            (Has(QStringLiteral("remarksCombo")) &&
             (GetParamAsInteger(QStringLiteral("remarksCombo")) == SQLProcs::scBlank ||
              GetParamAsInteger(QStringLiteral("remarksCombo")) == SQLProcs::scNotBlank)))
            AddStringCompareWhere(QStringLiteral("J.Remarks"), QStringLiteral("JERemarks"), false, true, false,
                                  Has(QStringLiteral("remarksCombo")) ? GetParamAsInteger(QStringLiteral("remarksCombo"))
                                                                      : 0);
        int count = 0;
        QString set;
        // An empty list gives a count of 0 and no condition, so entries of every type are found.
        GetListParamAsSQLSet(QStringLiteral("JEType"), count, set, true);
        if (count > 0)
            AddWhere(QStringLiteral("J.JEType_LinkNo in ") + set);
    }
    if (byRecNo) {
        AddWhere(QStringLiteral("J.JERecordNo = :RecNo"));
        return;
    }
    // Conditions on the lines: the entry qualifies when one of its lines does.
    const QString lines = QStringLiteral("Exists (Select JEDetailNo From JEDtl Where JERecord_LinkNo=J.JERecordNo And "
                                         "Agency_LinkNo=J.Agency_LinkNo and %1)");
    // Account and branch share one sub-select because the same line has to carry both. An entry
    // with account 5 on branch 1 and account 7 on branch 2 is not found for account 5 with branch
    // 2.
    const bool glNo = Has(QStringLiteral("GLNo"));
    const bool branch = Has(QStringLiteral("GLBranchNo"));
    if (glNo)
        AddWhere(lines.arg(branch ? QStringLiteral("GL_LinkNo=:GLNo And Branch_LinkNo=:GLBranchNo")
                                  : QStringLiteral("GL_LinkNo=:GLNo")));
    else if (branch)
        AddWhere(lines.arg(QStringLiteral("Branch_LinkNo=:GLBranchNo")));
    // The group may stand on the entry or on one of its lines. The extra bracket at the end of the
    // argument closes the sub-select, and the one that follows from the template closes the outer
    // group. Only the parameter is upper-cased, so the stored groups are expected in upper case.
    if (!GetParamAsString(QStringLiteral("JEGroup")).isEmpty())
        AddWhere(QStringLiteral("(J.JEGroup=Upper(:JEGroup) or ") +
                 lines.arg(QStringLiteral("JEDtlGroup=Upper(:JEGroup))")));
    // This sub-select is separate from the ones for account and group, so the line with the amount
    // may be a different line of the entry.
    if (Has(QStringLiteral("amountFrom")) || Has(QStringLiteral("amountTo"))) {
        TSQLParamMap values;
        values.Set(QStringLiteral("amountFrom"), ParamValue(QStringLiteral("amountFrom")))
            .Set(QStringLiteral("amountTo"), ParamValue(QStringLiteral("amountTo")));
        // The prefix is empty because JEDtl has no alias inside the sub-select. An empty range
        // text adds no condition, since the sub-select would otherwise end in a dangling "and".
        const QString range = SQLProcs::IntRangeWhere(AmountColumn(QString()), values, QStringLiteral("amountFrom"),
                                                      QStringLiteral("amountTo"));
        if (!range.isEmpty())
            AddWhere(lines.arg(range));
    }
}

QString TdmServerJEQuery::PrepareQuery()
{
    TdmServerBaseQuery::PrepareQuery();
    AddEntryConditions();
    QString sql;
    GenerateSelectSQL(kSource, &WhereSQL, sql);
    return sql;
}
