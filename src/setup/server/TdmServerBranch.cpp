/*
 * Reads and writes branches as single rows that are spread over two tables, Branch and
 * ItinInvDefaults. Two column tables drive everything: the field definitions, the select list and
 * the insert and update statements are all generated from them. GetData fills the dataset with the
 * join. For edits, BeforeApplyUpdates first builds the statements, then InternalProcessUpdates
 * runs a pair of them for each changed row, one per table. A failed row count check raises an
 * exception.
 */
#include "setup/server/TdmServerBranch.h"

#include "database/session/BaseDatabaseDM.h"
#include "foundation/sql/SQLProcs.h"
#include "framework/server/ServerModuleRegistration.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerBranch)

namespace
{
// One column under the name it has both in its table and in the result dataset. Size is the length
// of a string column and 0 for the numeric types.
struct TBranchColumn
{
    const char *Name;
    TFieldType Type;
    int Size;
};

// Branch B, in the order of the result dataset.
const TBranchColumn kBranch[] = {
    {"BranchNo", ftInteger, 0}, {"Address", ftString, 50}, {"CityStZip", ftString, 50}, {"ARCNo", ftInteger, 0},
    {"PseudoCity", ftString, 5}, {"GLBranch_LinkNo", ftInteger, 0}, {"Bank_LinkNo", ftInteger, 0},
    {"BankCCMerchant_LinkNo", ftInteger, 0}, {"BankEFT_LinkNo", ftInteger, 0}, {"SalesInvoiceNextNo", ftLargeint, 0},
    {"RefundInvoiceNextNo", ftLargeint, 0}, {"AdjustmentInvoiceNextNo", ftLargeint, 0},
    {"VoucherInvoiceNextNo", ftLargeint, 0}, {"SpoiledInvoiceNextNo", ftLargeint, 0}, {"QMPInvoiceNextNo", ftLargeint, 0},
    {"QMPRefundInvoiceNextNo", ftLargeint, 0}, {"TicketNo", ftString, 10}, {"Name", ftString, 40},
    {"BranchID", ftString, 12}, {"Phone", ftString, 40}, {"Fax", ftString, 40}, {"Email", ftString, 40},
    {"WebSite", ftString, 128}, {"MailmergeID", ftString, 255}, {"BranchCode", ftString, 12}, {"Misc1", ftString, 20},
    {"Misc2", ftString, 20}, {"SalesInvoiceMaxNo", ftLargeint, 0}, {"DefaultPrintInvOnly", ftString, 1},
    {"DefaultItinInvTextFormat", ftString, 1}, {"DefaultInvIncldSum", ftString, 1},
    {"DefaultInvPrevBefPrint", ftString, 1}, {"DefaultInvPrintSPGraphics", ftString, 1}, {"GSTRate", ftFloat, 0},
    {"QSTRate", ftFloat, 0}, {"IsActive", ftString, 1}, {"SortNo", ftInteger, 0},
};

// ItinInvDefaults II, in the order of the result dataset.
const TBranchColumn kDefaults[] = {
    {"INVUSEGLOBALHEADER", ftString, 1}, {"INVUSEGLOBALREMARKS", ftString, 1}, {"INVUSEGLOBALSETTINGS", ftString, 1},
    {"INVPRINTINVONLY", ftString, 1}, {"INVINCLUDESUMM", ftString, 1}, {"INVPREVBEFOREPRINT", ftString, 1},
    {"INVPRINTGRAPHICS", ftString, 1}, {"INVHIDEVENNAME", ftString, 1}, {"INVHIDERESTOTALS", ftString, 1},
    {"INVPRINTSFASLINE", ftString, 1}, {"INVSERVICEFEELABEL", ftString, 25}, {"INVPRINTAIRASLINE", ftString, 1},
    {"INVPRINTHOTELASLINE", ftString, 1}, {"INVPRINTCARASLINE", ftString, 1}, {"INVPRINTCRUISEASLINE", ftString, 1},
    {"INVPRINTINSASLINE", ftString, 1}, {"INVPRINTMISCASLINE", ftString, 1}, {"INVPRINTRAILASLINE", ftString, 1},
    {"INVPRINTTOURASLINE", ftString, 1}, {"INVPRINTTRANSASLINE", ftString, 1}, {"ITINUSEGLOBALHEADER", ftString, 1},
    {"ITINUSEGLOBALREMARKS", ftString, 1}, {"ITINUSEGLOBALSETTINGS", ftString, 1}, {"ITINFORMAT", ftInteger, 0},
    {"ITININCREMARKS", ftString, 1}, {"ITINPRINTGRAPHICS", ftString, 1}, {"ITINHIDEVENNAME", ftString, 1},
    {"ITINHIDERESTOTALS", ftString, 1}, {"ITINPRINTSFASLINE", ftString, 1}, {"ITINSERVICEFEELABEL", ftString, 25},
    {"ITINPRINTAIRASLINE", ftString, 1}, {"ITINPRINTHOTELASLINE", ftString, 1}, {"ITINPRINTCARASLINE", ftString, 1},
    {"ITINPRINTCRUISEASLINE", ftString, 1}, {"ITINPRINTINSASLINE", ftString, 1}, {"ITINPRINTMISCASLINE", ftString, 1},
    {"ITINPRINTRAILASLINE", ftString, 1}, {"ITINPRINTTOURASLINE", ftString, 1}, {"ITINPRINTTRANSASLINE", ftString, 1},
    {"TRIPSTMTUSEGLOBALHEADER", ftString, 1}, {"TRIPSTMTUSEGLOBALREMARKS", ftString, 1},
    {"TRIPSTMTUSEGLOBALSETTINGS", ftString, 1}, {"TRIPSTMTINCUNAPPBAL", ftString, 1},
    {"TRIPSTMTINCUNAPPVOUCH", ftString, 1}, {"TRIPSTMTINCSPDETAILS", ftString, 1}, {"TRIPSTMTINCREMARKS", ftString, 1},
    {"RCPTUSEGLOBALHEADER", ftString, 1}, {"RCPTUSEGLOBALREMARKS", ftString, 1}, {"RCPTUSEGLOBALSETTINGS", ftString, 1},
    {"RCPTINCREMINVOUCH", ftString, 1}, {"RCPTINCREMINPAYMENT", ftString, 1}, {"TRIPPROPUSEGLOBALHEADER", ftString, 1},
    {"TRIPPROPUSEGLOBALREMARKS", ftString, 1}, {"TRIPPROPUSEGLOBALSETTINGS", ftString, 1},
    {"TRIPPROPFORMAT", ftInteger, 0}, {"TRIPPROPREMARKS", ftString, 1}, {"INVLANGUAGE", ftInteger, 0},
    {"INVSHOWAGENCYCURR", ftString, 1}, {"INVSHOWVENDORCURR", ftString, 1}, {"INVSHOWCLIENTCURR", ftString, 1},
    {"DISPLAYINVZEROBAL", ftString, 1},
};

// The array length is deduced, so a column added to a table is picked up without a count to
// maintain.
template <size_t N> QStringList Names(const TBranchColumn (&Columns)[N])
{
    QStringList names;
    for (const TBranchColumn &c : Columns)
        names << QString::fromLatin1(c.Name);
    return names;
}

QStringList Prefixed(const QStringList &Names, const QString &Prefix)
{
    QStringList out;
    for (const QString &n : Names)
        out << Prefix + n;
    return out;
}

// Builds the set list of an update, where each parameter is named after its column: "Name" becomes
// "Name=:Name".
QStringList Assignments(const QStringList &Names)
{
    QStringList out;
    for (const QString &n : Names)
        out << n + QStringLiteral("=:") + n;
    return out;
}

// Turns a wrong row count into an exception. Zero rows, for example when the branch has been
// deleted meanwhile, would otherwise pass as a successful save.
void ExpectOneRow(qint64 Rows, const char *Message)
{
    if (Rows != 1)
        throw Exception(QString::fromLatin1(Message));
}
} // namespace

// The list is built on the first call and shared by later ones, so the reference stays valid.
const QStringList &TdmServerBranch::BranchColumns()
{
    static const QStringList names = Names(kBranch);
    return names;
}

const QStringList &TdmServerBranch::DefaultsColumns()
{
    static const QStringList names = Names(kDefaults);
    return names;
}

// The order here must match the select list in GetData: the Branch columns, then the defaults,
// then LinkedRecordsExist. A column added to one of the tables appears in both places by itself.
void TdmServerBranch::CreateFieldDefs(TFieldDefs &FieldDefs)
{
    for (const TBranchColumn &c : kBranch)
        FieldDefs.Add(QString::fromLatin1(c.Name), c.Type, c.Size);
    for (const TBranchColumn &c : kDefaults)
        FieldDefs.Add(QString::fromLatin1(c.Name), c.Type, c.Size);
    FieldDefs.Add(QStringLiteral("LinkedRecordsExist"), ftInteger);
}

void TdmServerBranch::GetData(TClientDataSet &DataSet, TDataSet *SourceQuery)
{
    TdmBaseDSUpdateProvider::GetData(DataSet, SourceQuery);
    QStringList where;
    // With a RecNo the query returns that one branch; without it, all branches of the agency.
    if (HasParam(QStringLiteral("RecNo")) && !IsParamNull(QStringLiteral("RecNo")))
        where << QStringLiteral("B.BranchNo=:RecNo");
    where << QStringLiteral("B.Agency_LinkNo=:AgencyNo");
    // The join is an inner one, so a branch without its ItinInvDefaults row would not show up at
    // all; this is why an insert has to write both rows. The subquery gives 1 when one of the four
    // tables refers to the branch and null when none does. Columns carry the alias B or II to keep
    // the two tables apart.
    const QString sql =
        QStringLiteral("Select %1, %2, (   select 1 from %3   where     exists (select * from invoice where "
                       "branch_linkno=B.BranchNo and agency_linkno=B.Agency_LinkNo) or     exists (select * from "
                       "rescard where branch_linkno=B.BranchNo and agency_linkno=B.Agency_LinkNo) or     exists "
                       "(select * from payment where branch_linkno=B.BranchNo and agency_linkno=B.Agency_LinkNo) or "
                       "    exists (select * from profile where branch_linkno=B.BranchNo and "
                       "agency_linkno=B.Agency_LinkNo) ) LinkedRecordsExist from Branch B Join ItinInvDefaults II on "
                       "II.Branch_LinkNo=B.BranchNo and II.Agency_LinkNo=B.Agency_LinkNo ")
            .arg(Prefixed(BranchColumns(), QStringLiteral("B.")).join(QStringLiteral(", ")),
                 Prefixed(DefaultsColumns(), QStringLiteral("II.")).join(QStringLiteral(", ")),
                 DatabaseDM().GenericTableName())
        + SQLProcs::WhereClause(where, QStringLiteral("AND"));
    ProcessMasterQuery(MainQuery, DataSet, true, 0, 0, 0, false, QString(), sql);
}

void TdmServerBranch::PrepareStatements()
{
    const QStringList branch = BranchColumns();
    // The agency is not one of the dataset's columns, so it is put in front. The same list then
    // yields both the column names and the parameters, which keeps their positions equal.
    QStringList branchColumns = QStringList{QStringLiteral("Agency_LinkNo")} + branch;
    InsertQuery.SetSQL(QStringLiteral("insert into Branch (%1) values (%2)")
                           .arg(branchColumns.join(QStringLiteral(", ")),
                                Prefixed(branchColumns, QStringLiteral(":")).join(QStringLiteral(", "))));
    // The agency is part of the key: another agency's branch of the same
    // number is never touched.
    UpdateQuery.SetSQL(QStringLiteral("update Branch set %1 where BranchNo=:BranchNo and Agency_LinkNo=:Agency_LinkNo")
                           .arg(Assignments(branch.mid(1)).join(QStringLiteral(", "))));
    DeleteQuery.SetSQL(QStringLiteral("delete from branch where agency_linkno=:AgencyNo and branchno=:BranchNo"));

    const QStringList defaults = DefaultsColumns();
    // The two lists are filled in step, a name and its value at the same position. The row's own
    // key comes from a generator expression placed straight in the SQL, so it needs no parameter.
    QStringList insertColumns{QStringLiteral("ITININVDEFNO"), QStringLiteral("BRANCH_LINKNO")};
    QStringList insertValues{DatabaseDM().GetNextGeneratorValueSQL(QStringLiteral("ItinInvDefNo_Gen")),
                             QStringLiteral(":BRANCH_LINKNO")};
    for (const QString &c : defaults) {
        insertColumns << c;
        insertValues << QLatin1Char(':') + c;
        // The agency column is added right after INVLANGUAGE. If that entry were renamed or
        // removed from kDefaults, the insert would silently lose its AGENCY_LINKNO.
        if (c == QLatin1String("INVLANGUAGE")) {
            insertColumns << QStringLiteral("AGENCY_LINKNO");
            insertValues << QStringLiteral(":AGENCY_LINKNO");
        }
    }
    InsertItinInvDefaults.SetSQL(QStringLiteral("insert into ItinInvDefaults (%1) values (%2)")
                                     .arg(insertColumns.join(QStringLiteral(", ")),
                                          insertValues.join(QStringLiteral(", "))));
    UpdateItinInvDefaults.SetSQL(
        QStringLiteral("update ItinInvDefaults set %1 where Agency_LinkNo=:Agency_LinkNo and Branch_LinkNo=:Branch_LinkNo")
            .arg(Assignments(defaults).join(QStringLiteral(", "))));
    DeleteItinInvDefaults.SetSQL(
        QStringLiteral("delete from ItinInvDefaults where agency_linkno=:AgencyNo and branch_linkno=:BranchNo"));
}

// The statements must have their text before the first row reaches InternalProcessUpdates, which
// only fills in parameters and executes.
void TdmServerBranch::BeforeApplyUpdates()
{
    TdmBaseDSUpdateProvider::BeforeApplyUpdates();
    PrepareStatements();
}

// Writes one changed row to both tables. Every case works on Branch first, and its row count is
// checked before ItinInvDefaults is touched.
void TdmServerBranch::InternalProcessUpdates(TDataSet *SourceDS, TClientDataSet &DeltaDS, const QString &ProviderName,
                                             bool &Applied, TUpdateKind UpdateKind)
{
    Q_UNUSED(SourceDS);
    Q_UNUSED(ProviderName);
    const QVariant branchNo = GetFieldValue(*DeltaDS.FieldByName(QStringLiteral("BranchNo")));
    switch (UpdateKind) {
    case ukInsert:
        SetParamsFromSameFields(InsertQuery, DeltaDS, BranchColumns());
        ExpectOneRow(ExecuteQuery(InsertQuery), "Error Inserting Branch");
        SetParamsFromSameFields(InsertItinInvDefaults, DeltaDS, DefaultsColumns());
        // The defaults columns do not include the branch number, so it is set separately; it is
        // what ties the new row to its branch.
        InsertItinInvDefaults.SetParam(QStringLiteral("BRANCH_LINKNO"), branchNo);
        ExpectOneRow(ExecuteQuery(InsertItinInvDefaults), "Error Inserting Branch");
        break;
    case ukDelete:
        // Both delete statements use the same two parameters, the branch and the agency, so one
        // loop can fill them.
        for (TModuleQuery *q : {&DeleteQuery, &DeleteItinInvDefaults}) {
            q->SetParam(QStringLiteral("BranchNo"), branchNo);
            SetAgencyParam(*q);
        }
        ExpectOneRow(ExecuteQuery(DeleteQuery), "Error Deleting Branch");
        // The count is not checked here, so a branch that has no defaults row can still be
        // deleted.
        ExecuteQuery(DeleteItinInvDefaults);
        break;
    case ukModify:
        // The update statements name every column, not just the edited ones, so each parameter
        // needs a value even where the user changed nothing.
        SetParamsFromSameDeltaFields(UpdateQuery, DeltaDS, BranchColumns());
        ExpectOneRow(ExecuteQuery(UpdateQuery), "Error Updating Branch");
        SetParamsFromSameDeltaFields(UpdateItinInvDefaults, DeltaDS, DefaultsColumns());
        UpdateItinInvDefaults.SetParam(QStringLiteral("Branch_LinkNo"), branchNo);
        ExpectOneRow(ExecuteQuery(UpdateItinInvDefaults), "Error Updating Branch");
        break;
    }
    // Reached only when no statement or row check has thrown.
    Applied = true;
}

// Adds the three ItinInvDefaults statements to what the base class releases. A further query
// member of this class would need its own line here.
void TdmServerBranch::UnbindQueries()
{
    TdmBaseDSUpdateProvider::UnbindQueries();
    InsertItinInvDefaults.Unprepare();
    UpdateItinInvDefaults.Unprepare();
    DeleteItinInvDefaults.Unprepare();
}
