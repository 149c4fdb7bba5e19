/*
 * Reads and writes groups together with four nested member lists, and builds the list of groups
 * that the session's user may be offered. One static table, kMemberTables, drives the nested field
 * definitions, the child reads, the member statements and the dispatch of nested deltas, so the
 * four kinds share one code path. A read runs a master query and then one child query per member
 * table. A write needs its statement texts from PrepareUpdateQueries before InternalProcessUpdates
 * can use them. GetGroupTypes and GetAllowedGroups refill datasets owned by the module and return
 * references to them, so a result lasts until the next call of the same method.
 */
#include "framework/server/TdmServerGroup.h"

#include "database/permissions/KDVUserPermissions.h"
#include "database/session/BaseDatabaseDM.h"
#include "framework/server/ServerModuleRegistration.h"
#include "framework/server/ServerSQL.h"
#include "platform/dataset/FieldDefs.h"
#include "platform/sql/TSqlTransaction.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerGroup)

namespace
{
const QString kKey = QStringLiteral("GroupNo");
const QString kLink = QStringLiteral("Groups_LinkNo");

// Parameters are named after the columns: table Groups with GroupNo and IsActive gives Insert Into
// Groups (GroupNo,IsActive,Agency_LinkNo) values (:GroupNo,:IsActive,:AGENCY_LINKNO). The agency
// is appended here, so it must not be in Columns as well or it would be listed twice.
QString InsertWithAgency(const QString &Table, const QStringList &Columns)
{
    QStringList values;
    for (const QString &c : Columns)
        values << QLatin1Char(':') + c;
    return QStringLiteral("Insert Into %1 (%2,Agency_LinkNo) values (%3,:AGENCY_LINKNO)")
        .arg(Table, Columns.join(QLatin1Char(',')), values.join(QLatin1Char(',')));
}

// The user's list as numbers; empty for "*" (all), with All set.
QVariantList CheckedNumbers(const QString &List, bool &All)
{
    // An empty result has two meanings that only All tells apart: everything for a star, nothing
    // for a list without numbers.
    All = false;
    QVariantList values;
    for (const QString &item : List.split(QLatin1Char(','))) {
        const QString v = item.trimmed();
        // A blank list, a doubled comma or a trailing comma leaves empty items, which are no
        // error: "3, 7,,12" gives 3, 7 and 12.
        if (v.isEmpty())
            continue;
        // A star wins over the numbers collected before it, and the items after it are not looked
        // at.
        if (v == QLatin1String("*")) {
            All = true;
            return {};
        }
        bool ok = false;
        // The conversion takes the whole item or fails, so 12a raises instead of passing as 12.
        const qint64 n = v.toLongLong(&ok);
        if (!ok)
            throw Exception(QStringLiteral("TdmServerGroup.GetAllowedGroups: Invalid Number In List: ") + v);
        values << n;
    }
    return values;
}

// The condition on the group type of one kind of member group.
QString TypeCondition(int Type, const QString &List, const QString &Table, const QString &Column,
                      const QString &ParamName, QVariantMap &Params)
{
    // The text returned continues a where clause that ends in the type column, hence the leading
    // equals sign. The list is applied the other way round: a group is dropped as soon as one of
    // its members lies outside the allowed numbers. With 3 and 7 allowed, a group holding 3 and 9
    // is left out and one holding 3 and 7 stays.
    bool all = false;
    const QVariantList values = CheckedNumbers(List, all);
    if (all)
        return QStringLiteral("=%1").arg(Type);
    // Without allowed numbers there is nothing to build an in-list from; the condition on group
    // number -1 keeps the select valid and in its place in the union.
    if (values.isEmpty())
        return QStringLiteral("=%1 and groupno=-1").arg(Type);
    return QStringLiteral("=%1 and groupno not in (select distinct groups_linkno from %2 where agency_linkno=:agencyno "
                          "and %3)")
        .arg(QString::number(Type), Table, ServerSQL::BoundInList(Column, ParamName, values, true, Params));
}

// A group without members would pass the not-in test of TypeCondition, since it has no member that
// could fail it; this condition removes it. The subquery refers to the outer alias g, so the text
// fits only a select that names its groups table g and binds :agencyno.
QString HasMembers(const QString &Table)
{
    return QStringLiteral(" and exists (select * from %1 Where agency_linkno=:agencyno and Groups_LinkNo=g.GroupNo)")
        .arg(Table);
}
}

// Ties a nested dataset to its table, its member column and its two statements. The statements are
// pointers to members, so the one static table serves every instance through this->*. A further
// kind of member needs a row here, a larger array size in the header and two more query members.
const TdmServerGroup::TMemberTable TdmServerGroup::kMemberTables[4] = {
    {"BranchGroupQuery", "BranchGroups", "Branch_LinkNo", &TdmServerGroup::InsertBranchQuery,
     &TdmServerGroup::DeleteBranchQuery},
    {"GLBranchGroupQuery", "GLBranchGroups", "GLBranch_LinkNo", &TdmServerGroup::InsertGLBranchQuery,
     &TdmServerGroup::DeleteGLBranchQuery},
    {"BankGroupQuery", "BankGroups", "Bank_LinkNo", &TdmServerGroup::InsertBankQuery,
     &TdmServerGroup::DeleteBankQuery},
    {"GLAcctGroupQuery", "GLAcctGroups", "GL_LinkNo", &TdmServerGroup::InsertGLAcctQuery,
     &TdmServerGroup::DeleteGLAcctQuery},
};

TdmServerGroup::TdmServerGroup() = default;
TdmServerGroup::~TdmServerGroup() = default;

// Compares without regard to case and returns a pointer into the static table, or null for a name
// that is none of the four; callers have to test for null.
const TdmServerGroup::TMemberTable *TdmServerGroup::MemberTableOf(const QString &NestedName)
{
    for (const TMemberTable &t : kMemberTables)
        if (NestedName.compare(QLatin1String(t.NestedName), Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

void TdmServerGroup::CreateFieldDefs(TFieldDefs &D)
{
    D.Add(kKey, ftLargeint);
    D.Add(QStringLiteral("GroupType"), ftString, 20);
    // This number is what the insert and update store. The GroupType text above it comes from the
    // joined type row in GetData and is not written back.
    D.Add(QStringLiteral("GroupType_LinkNo"), ftInteger);
    D.Add(QStringLiteral("Groups"), ftString, 128);
    D.Add(QStringLiteral("Description"), ftString, 80);
    D.Add(QStringLiteral("IsActive"), ftString, 1);
    for (const TMemberTable &t : kMemberTables) {
        // A member row holds just the member's number and the link to its group. The link is a
        // large integer because GroupNo is one.
        TFieldDefs &members = D.Add(QLatin1String(t.NestedName), ftDataSet).ChildDefs();
        members.Add(QLatin1String(t.MemberColumn), ftInteger);
        members.Add(kLink, ftLargeint);
    }
}

// Builds the two result datasets along with the main one. Close and Clear come before the fields
// are added, so a second call starts from an empty definition instead of adding the same names
// twice.
void TdmServerGroup::CreateMainDataset()
{
    TdmBaseDSUpdateProvider::CreateMainDataset();
    MainCDSQuery.SetIndexFieldNames(kKey);

    m_groupTypeQuery.Close();
    m_groupTypeQuery.FieldDefs().Clear();
    m_groupTypeQuery.FieldDefs().Add(QStringLiteral("GroupTypeNo"), ftInteger);
    m_groupTypeQuery.FieldDefs().Add(QStringLiteral("GroupType"), ftString, 80);
    m_groupTypeQuery.CreateDataSet();
    // With the change log off, emptying and refilling the dataset on each call is not recorded as
    // changes.
    m_groupTypeQuery.SetLogChanges(false);

    m_allowedGroupQuery.Close();
    m_allowedGroupQuery.FieldDefs().Clear();
    m_allowedGroupQuery.FieldDefs().Add(kKey, ftLargeint);
    // GroupName is the alias that AllowedGroupsSQL gives to the Groups column; the names here and
    // in that select have to stay in step.
    m_allowedGroupQuery.FieldDefs().Add(QStringLiteral("GroupName"), ftString, 128);
    m_allowedGroupQuery.FieldDefs().Add(QStringLiteral("GroupType_LinkNo"), ftInteger);
    m_allowedGroupQuery.FieldDefs().Add(QStringLiteral("IsActive"), ftString, 1);
    m_allowedGroupQuery.CreateDataSet();
    m_allowedGroupQuery.SetLogChanges(false);
}

// The eight member statements belong to this class, so they are unprepared here, after the base
// class has had its turn.
void TdmServerGroup::UnbindQueries()
{
    TdmBaseDSUpdateProvider::UnbindQueries();
    for (const TMemberTable &t : kMemberTables) {
        (this->*t.Insert).Unprepare();
        (this->*t.Delete).Unprepare();
    }
}

// Serves the whole list and a single record alike. A RecNo that is present and not null restricts
// the master select and the four child selects to that group; otherwise no key condition is given
// to either.
void TdmServerGroup::GetData(TClientDataSet &DataSet, TDataSet *SourceQuery)
{
    TdmBaseDSUpdateProvider::GetData(DataSet, SourceQuery);
    const bool byKey = HasParam(QStringLiteral("RecNo")) && !IsParamNull(QStringLiteral("RecNo"));
    QString sql;
    // A group whose type row is missing is still listed.
    BuildSelectSQL(QStringLiteral("Groups"), QStringLiteral("G"), byKey ? kKey : QString(),
                   byKey ? QStringLiteral("RecNo") : QString(), true, DataSet, QStringLiteral("GroupType"),
                   QStringLiteral("GT.GroupType"),
                   QStringLiteral("LEFT JOIN GroupType GT on GT.GroupTypeNo=G.GroupType_LinkNo and "
                                  "GT.Agency_LinkNo=G.Agency_LinkNo"),
                   QString(), QStringLiteral("G.GroupNo"), sql);
    ProcessMasterQuery(MainQuery, DataSet, true, 0, 0, 0, false, QString(), sql);
    DataSet.SetIndexFieldNames(kKey);
    // Without groups there are no parents to hang members on, so the four child reads are skipped.
    if (DataSet.IsEmpty())
        return;
    for (const TMemberTable &t : kMemberTables)
        RunChildQuery(DataSet, QLatin1String(t.NestedName), QLatin1String(t.TableName), QStringLiteral("M"), kLink,
                      QString(), byKey ? QStringLiteral("M.Groups_LinkNo=:RecNo") : QString(), QString());
    // The caller gets the dataset on its first group, wherever the child reads left the cursor.
    DataSet.First();
}

// Sets the statement texts for Groups and for the four member tables. Both ways of writing,
// BeforeApplyUpdates and InternalDeleteRecord, call it first, since either may be the first use of
// the module.
void TdmServerGroup::PrepareUpdateQueries()
{
    InsertQuery.SetSQL(InsertWithAgency(QStringLiteral("Groups"),
                                        {kKey, QStringLiteral("GroupType_LinkNo"), QStringLiteral("Groups"),
                                         QStringLiteral("Description"), QStringLiteral("IsActive")}));
    QString sql;
    BuildDeleteSQL(QStringLiteral("Groups"), kKey, sql, true);
    DeleteQuery.SetSQL(sql);
    // The type and the name are bound under names starting with New, which match no delta field,
    // so InternalProcessUpdates fills this statement by hand. GroupNo stands only in the
    // condition; an update does not renumber a group.
    UpdateQuery.SetSQL(QStringLiteral("Update Groups set GroupType_LinkNo=:NewGroupType_LinkNo, Groups=:NewGroups, "
                                      "description=:description, IsActive=:IsActive where GroupNo=:GroupNo and "
                                      "Agency_LinkNo=:AGENCY_LINKNO"));
    for (const TMemberTable &t : kMemberTables) {
        const QString table = QLatin1String(t.TableName);
        const QString member = QLatin1String(t.MemberColumn);
        (this->*t.Insert).SetSQL(InsertWithAgency(table, {kLink, member}));
        // Link and member together form the key of the delete, for branches
        // Groups_LinkNo,Branch_LinkNo, so removing one member leaves the group's other members in
        // place.
        BuildDeleteSQL(table, kLink + QLatin1Char(',') + member, sql, true);
        (this->*t.Delete).SetSQL(sql);
    }
}

void TdmServerGroup::BeforeApplyUpdates()
{
    PrepareUpdateQueries();
    TdmBaseDSUpdateProvider::BeforeApplyUpdates();
}

// An empty ProviderName means a row of Groups itself; any other name is looked up among the member
// lists. Applied is set first and so holds for every path, including those that write nothing.
void TdmServerGroup::InternalProcessUpdates(TDataSet *SourceDS, TClientDataSet &Delta, const QString &ProviderName,
                                            bool &Applied, TUpdateKind UpdateKind)
{
    Q_UNUSED(SourceDS);
    Applied = true;
    if (ProviderName.isEmpty()) {
        if (UpdateKind == ukModify) {
            // All four columns are written on each update, whether or not they changed.
            UpdateQuery.SetParam(QStringLiteral("NewGroupType_LinkNo"),
                                 GetFieldValue(*Delta.FieldByName(QStringLiteral("GroupType_LinkNo"))));
            UpdateQuery.SetParam(QStringLiteral("NewGroups"), GetFieldValue(*Delta.FieldByName(QStringLiteral("Groups"))));
            UpdateQuery.SetParam(kKey, GetFieldValue(*Delta.FieldByName(kKey)));
            UpdateQuery.SetParam(QStringLiteral("Description"),
                                 GetFieldValue(*Delta.FieldByName(QStringLiteral("Description"))));
            UpdateQuery.SetParam(QStringLiteral("IsActive"), GetFieldValue(*Delta.FieldByName(QStringLiteral("IsActive"))));
            // The statement's condition needs the agency besides the number; it is bound here and
            // not copied from the delta.
            SetAgencyParam(UpdateQuery);
            LogQueryStart(UpdateQuery);
            LogQueryParams(UpdateQuery);
            ExecuteQuery(UpdateQuery);
            return;
        }
        qint64 recNo = 0;
        // The key has to be there before ProcessDeltas inserts the row, and kLink names the field
        // that carries it in the member rows. m_providerRecNo keeps the first number given out:
        // with groups 41 and 42 inserted in one change set it stays 41.
        if (UpdateKind == ukInsert && GetOrAssignRecNo(Delta, kKey, kLink, recNo, GetGeneratorName(), GetTableName()) &&
            m_providerRecNo == 0)
            m_providerRecNo = recNo;
        // Only inserts and deletes get this far, so no update statement is passed.
        ProcessDeltas(Delta, UpdateKind, QString(), true, kKey, GetTableName(), &DeleteQuery, nullptr, &InsertQuery);
        return;
    }
    // A row under an unknown nested name is left alone and still counts as applied.
    const TMemberTable *t = MemberTableOf(ProviderName);
    if (!t)
        return;
    if (UpdateKind == ukInsert) {
        // Members join only a group of the session's own agency.
        const QVariant group = GetFieldValue(*Delta.FieldByName(kLink));
        // The link comes with the delta, so it is looked up together with the session's agency
        // before the member is written. The lookup uses the transaction of the insert statement,
        // so a group added earlier in that same transaction is found too. A null link matches no
        // row and raises as group 0.
        const QVariant found = QueryTransaction(this->*t->Insert)
                                   .SelectValue(QStringLiteral("select GroupNo from Groups where GroupNo=:G and "
                                                               "Agency_LinkNo=:A"),
                                                {{QStringLiteral("G"), group},
                                                 {QStringLiteral("A"), qint64(DatabaseDM().AgencyNo())}});
        if (found.isNull())
            throw Exception(QStringLiteral("Group %1 Not Found").arg(group.toLongLong()));
    }
    // Member tables have an insert and a delete statement but none for updates, so a modified
    // member row ends here without a write.
    if (UpdateKind == ukModify)
        return;
    ProcessDeltas(Delta, UpdateKind, QString(), true, kLink + QLatin1Char(',') + QLatin1String(t->MemberColumn),
                  QLatin1String(t->TableName), &(this->*t->Delete), nullptr, &(this->*t->Insert));
}

// A delete by number does not come through BeforeApplyUpdates, so the statement texts are set here
// before the base class uses them.
void TdmServerGroup::InternalDeleteRecord(qint64 RecNo)
{
    PrepareUpdateQueries();
    TdmBaseDSUpdateProvider::InternalDeleteRecord(RecNo);
}

// Refills the module's own dataset and returns it by reference, so a caller still holding an
// earlier result sees it replaced. The connection is released under the name it was taken with, on
// the normal way out and on a failure.
TClientDataSet &TdmServerGroup::GetGroupTypes()
{
    if (m_groupTypeQuery.FieldDefs().Count() == 0)
        CreateMainDataset();
    const QString action = QStringLiteral("GetGroupTypes");
    GrabDatabaseConnection(action);
    try {
        m_groupTypeQuery.EmptyDataSet();
        RunDetailQuery(m_groupTypeQuery, QStringLiteral("GroupType"), QStringLiteral("GT"), QString(), QString(),
                       QString(), QString(), QStringLiteral("GT.GroupTypeNo"), true);
    } catch (...) {
        ReleaseDatabaseConnection(action);
        throw;
    }
    ReleaseDatabaseConnection(action);
    m_groupTypeQuery.First();
    return m_groupTypeQuery;
}

// Joins five selects over separate sets of types, so no group can come twice and Union All needs
// no removal of duplicates. Label groups pass without a member test, branch, bank and G/L branch
// groups are tested against the user's lists, and G/L account groups need only have members. A
// group whose type is null meets none of the five conditions.
QString TdmServerGroup::AllowedGroupsSQL(const TKDVUserPermissions &P, QVariantMap &Params)
{
    const QString s = QStringLiteral("select GroupNo, Groups As GroupName, GroupType_LinkNo, IsActive from groups g "
                                     "where g.agency_linkno=:agencyno and g.grouptype_linkno ");
    // Each part starts with s, which ends in the type column, and so has to supply the operator
    // and the type. The three tested parts add to the same Params map, which is why each passes a
    // parameter name of its own.
    const QStringList parts{
        s + QStringLiteral("Not In (%1,%2,%3,%4)")
                .arg(BranchGroupType)
                .arg(BankGroupType)
                .arg(GLBranchGroupType)
                .arg(GLAcctGroupType),
        s + TypeCondition(BranchGroupType, P.AllowBranchList, QStringLiteral("branchgroups"),
                          QStringLiteral("branch_linkno"), QStringLiteral("ALLOWED_BRANCH"), Params) +
            HasMembers(QStringLiteral("BranchGroups")),
        s + TypeCondition(BankGroupType, P.AllowBankList, QStringLiteral("bankgroups"), QStringLiteral("bank_linkno"),
                          QStringLiteral("ALLOWED_BANK"), Params) +
            HasMembers(QStringLiteral("BankGroups")),
        s + TypeCondition(GLBranchGroupType, P.AllowGLBranchList, QStringLiteral("glbranchgroups"),
                          QStringLiteral("GLbranch_linkno"), QStringLiteral("ALLOWED_GLBRANCH"), Params) +
            HasMembers(QStringLiteral("GLBranchGroups")),
        s + QStringLiteral("=%1").arg(GLAcctGroupType) + HasMembers(QStringLiteral("GLAcctGroups"))};
    return parts.join(QStringLiteral(" Union All "));
}

TClientDataSet &TdmServerGroup::GetAllowedGroups()
{
    if (m_allowedGroupQuery.FieldDefs().Count() == 0)
        CreateMainDataset();
    const QString action = QStringLiteral("GetAllowedGroups");
    GrabDatabaseConnection(action);
    try {
        m_allowedGroupQuery.EmptyDataSet();
        // Both are state shared by the module's queries, so remains of an earlier read would
        // otherwise get into this one.
        WhereSQL.clear();
        GeneratedParams.clear();
        // The bound values are not passed on as an argument; they wait in GeneratedParams while
        // the query runs.
        const QString sql = AllowedGroupsSQL(DatabaseDM().KDVUserPermissions(), GeneratedParams);
        ProcessMasterQuery(MainQuery, m_allowedGroupQuery, true, 0, 0, 0, false, QString(), sql);
    } catch (...) {
        // A list item that is not a number raises inside this try, so the connection goes back and
        // the half-filled parameters are cleared before the exception travels on.
        GeneratedParams.clear();
        ReleaseDatabaseConnection(action);
        throw;
    }
    GeneratedParams.clear();
    ReleaseDatabaseConnection(action);
    m_allowedGroupQuery.First();
    return m_allowedGroupQuery;
}
