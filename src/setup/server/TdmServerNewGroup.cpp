/*
 * Reads the agency's groups with four kinds of members and prepares their saving. RunQuery loads
 * the groups first, then adds the members level by level as far as the user's rights allow, and
 * last marks the names of inactive groups. That mark exists only in the loaded data: the handler
 * set in CreateVeskoFieldDefs strips it from each inserted or changed row before it is written.
 * kLevels drives both the definitions and the queries.
 */
#include "setup/server/TdmServerNewGroup.h"

#include "database/permissions/KDVUserPermissions.h"
#include "database/session/BaseDatabaseDM.h"
#include "foundation/sql/SQLProcs.h"
#include "framework/server/ServerModuleRegistration.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerNewGroup)

namespace
{
struct TMemberLevel
{
    const char *Level;
    const char *Member;
};
// Level is both the dataset name and the table name. The order matters: RunQuery pairs each entry
// by index with the user's list of allowed numbers.
const TMemberLevel kLevels[] = {{"BranchGroups", "Branch_LinkNo"},
                                {"GLBranchGroups", "GLBranch_LinkNo"},
                                {"BankGroups", "Bank_LinkNo"},
                                {"GLAcctGroups", "GL_LinkNo"}};

bool ListsItsMembers(int GroupType)
{
    return GroupType >= 10 && GroupType <= 13;
}
} // namespace

void TdmServerNewGroup::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    TdmServerBaseUpdateDataset::CreateVeskoFieldDefs(FieldDefs);
    FieldDefs.TableName = QStringLiteral("Groups");
    FieldDefs.TableAlias = QStringLiteral("G");
    FieldDefs.Flags = TVeskoDatasetFlagsSet{tdfInsert, tdfUpdate, tdfDelete};
    TVeskoFieldDef *key = FieldDefs.AddGeneratorField(QStringLiteral("GroupNo"), QStringLiteral("GroupNo_gen"));
    FieldDefs.AddString(QStringLiteral("GroupType"), 20, QString(),
                        QStringLiteral("(Select GroupType From GroupType Where GroupTypeNo=G.GroupType_LinkNo and "
                                       "Agency_LinkNo=G.Agency_LinkNo)"));
    FieldDefs.Add(QStringLiteral("GroupType_LinkNo"), ftInteger, TVeskoFieldFlagsSet{tffRequired});
    FieldDefs.AddString(QStringLiteral("Groups"), 128);
    FieldDefs.AddString(QStringLiteral("Description"), 80);
    FieldDefs.AddYNField(QStringLiteral("IsActive"));
    FieldDefs.AddAgencyLinkNo();
    // The name shown for an inactive group is not the name to store.
    FieldDefs.OnBeforeProcessUpdates = [](TClientDataSet &Delta, TUpdateKind UpdateKind, TVeskoFieldDefs &, bool &) {
        // A deleted row has no name to store.
        if (UpdateKind == ukDelete)
            return;
        TField *name = Delta.FieldByName(QStringLiteral("Groups"));
        const QString text = GetFieldValue(*name).toString();
        // The test is on the text and not on IsActive, so a group just set active again also loses
        // the mark. "North (Inactive)" has 16 characters; 11 are cut and "North" is stored.
        if (!text.endsWith(InactiveSuffix()))
            return;
        Delta.Edit();
        name->SetAsString(text.chopped(InactiveSuffix().size()));
        Delta.Post();
    };
    for (const TMemberLevel &l : kLevels) {
        TVeskoFieldDefs *members = FieldDefs.AddChild(QString::fromLatin1(l.Level));
        members->TableName = QString::fromLatin1(l.Level);
        // No update flag: a member row is just its keys and the agency, so a member is exchanged
        // by deleting one row and inserting another.
        members->Flags = TVeskoDatasetFlagsSet{tdfInsert, tdfDelete};
        // The link to the group is made part of the key, so a row is identified by group and
        // member together and one member can belong to several groups.
        members->AddRelation(QStringLiteral("Groups_LinkNo"), key)->Flags.Include(tffPKField);
        members->Add(QString::fromLatin1(l.Member), ftInteger, TVeskoFieldFlagsSet{tffPKField});
        members->AddAgencyLinkNo();
    }
}

void TdmServerNewGroup::RunQuery()
{
    PrepareQuery();
    QString cols;
    GenerateFieldList(QString(), nullptr, cols, true);
    RunMasterDetailQuery(QStringLiteral("select %1 from Groups G Where G.Agency_LinkNo=:Agency_LinkNo order by G.GroupNo")
                             .arg(cols),
                         QStringLiteral("GroupNo"), {}, QString(), false, false);
    const TKDVUserPermissions &rights = DatabaseDM().KDVUserPermissions();
    // Must stay in the order of kLevels. The fixed "*" leaves the G/L account members unfiltered.
    const QString lists[] = {rights.AllowBranchList, rights.AllowGLBranchList, rights.AllowBankList, QStringLiteral("*")};
    for (int i = 0; i < 4; ++i) {
        const QString list = lists[i].trimmed();
        // An empty list means no right to any number, so the level is not queried and stays
        // without rows.
        if (list.isEmpty())
            continue;
        const QString level = QString::fromLatin1(kLevels[i].Level);
        QString filter;
        if (list != QLatin1String("*")) {
            // Numbers only reach the statement: anything else in the list raises.
            int count = 0;
            // For the first level the condition starts " and branch_linkno in", followed by the
            // set built from the list.
            filter = QStringLiteral(" and %1 in %2").arg(QString::fromLatin1(kLevels[i].Member).toLower(),
                                                           SQLProcs::ListToSQLSet(list, count));
        }
        QString memberCols;
        GenerateFieldList(level, nullptr, memberCols, false);
        // Groups_LinkNo is renamed to GroupNo because that is the key by which the members are
        // matched to their group.
        RunMasterDetailQuery(QStringLiteral("select Groups_LinkNo GroupNo, %1 from %2 Where Agency_LinkNo=:Agency_LinkNo%3")
                                 .arg(memberCols, level, filter),
                             QStringLiteral("GroupNo"), {level}, QString(), false, true);
    }
    for (m_mainCDSQuery.First(); !m_mainCDSQuery.Eof(); m_mainCDSQuery.Next()) {
        // Only an explicit "N" counts as inactive; a null IsActive leaves the name as it is. Types
        // outside 10 to 13 are never marked.
        if (!ListsItsMembers(m_mainCDSQuery.FieldByName(QStringLiteral("GroupType_LinkNo"))->AsInteger()) ||
            m_mainCDSQuery.FieldByName(QStringLiteral("IsActive"))->AsString() != QLatin1String("N"))
            continue;
        TField *name = m_mainCDSQuery.FieldByName(QStringLiteral("Groups"));
        m_mainCDSQuery.Edit();
        name->SetAsString(name->AsString() + InactiveSuffix());
        m_mainCDSQuery.Post();
    }
    m_mainCDSQuery.First();
}
