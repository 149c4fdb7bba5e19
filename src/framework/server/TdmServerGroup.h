#pragma once

#include "framework/server/TdmBaseDSUpdateProvider.h"

#include <QVariantList>

class TKDVUserPermissions;

// Groups of the agency with their members, the group types, and the groups
// the session's user may see. Types 10 to 13 are member groups (branches,
// bank accounts, G/L branches, G/L accounts); the others are labels.
//
// A member group is offered to a user only when it has members and, unless
// the user may see every item of its kind, when the user may see each of
// them. The user's lists are numbers checked on the way in and bound as
// values.
class TdmServerGroup : public TdmBaseDSUpdateProvider
{
public:
    TdmServerGroup();
    ~TdmServerGroup() override;
    QString ClassName() const override { return QStringLiteral("TdmServerGroup"); }

    static constexpr int BranchGroupType = 10;
    static constexpr int GLBranchGroupType = 11;
    static constexpr int BankGroupType = 12;
    static constexpr int GLAcctGroupType = 13;

    TModuleQuery InsertBranchQuery{QStringLiteral("InsertBranchQuery"), true};
    TModuleQuery DeleteBranchQuery{QStringLiteral("DeleteBranchQuery"), true};
    TModuleQuery InsertGLBranchQuery{QStringLiteral("InsertGLBranchQuery"), true};
    TModuleQuery DeleteGLBranchQuery{QStringLiteral("DeleteGLBranchQuery"), true};
    TModuleQuery InsertBankQuery{QStringLiteral("InsertBankQuery"), true};
    TModuleQuery DeleteBankQuery{QStringLiteral("DeleteBankQuery"), true};
    TModuleQuery InsertGLAcctQuery{QStringLiteral("InsertGLAcctQuery"), true};
    TModuleQuery DeleteGLAcctQuery{QStringLiteral("DeleteGLAcctQuery"), true};

    // Server methods: the module's own datasets, refilled by each call.
    TClientDataSet &GetGroupTypes();
    TClientDataSet &GetAllowedGroups();

    // The select of the groups a user with these lists may see, its values
    // added to Params. A list item that is not a whole number raises.
    static QString AllowedGroupsSQL(const TKDVUserPermissions &Permissions, QVariantMap &Params);

    void CreateFieldDefs(TFieldDefs &FieldDefs) override;
    void CreateMainDataset() override;
    void GetData(TClientDataSet &DataSet, TDataSet *SourceQuery) override;
    void PrepareUpdateQueries() override;
    void BeforeApplyUpdates() override;
    void InternalProcessUpdates(TDataSet *SourceDS, TClientDataSet &DeltaDS, const QString &ProviderName,
                                bool &Applied, TUpdateKind UpdateKind) override;
    void InternalDeleteRecord(qint64 RecNo) override;
    QString GetGeneratorName() override { return QStringLiteral("GroupNo_gen"); }
    QString GetTableName() override { return QStringLiteral("Groups"); }
    QString GetPrimaryKeyFields() override { return QStringLiteral("GroupNo"); }
    QString GetNonUpdateFields() override { return QStringLiteral("GroupType"); }

protected:
    void UnbindQueries() override;

private:
    struct TMemberTable
    {
        const char *NestedName;
        const char *TableName;
        const char *MemberColumn;
        TModuleQuery TdmServerGroup::*Insert;
        TModuleQuery TdmServerGroup::*Delete;
    };
    static const TMemberTable kMemberTables[4];
    static const TMemberTable *MemberTableOf(const QString &NestedName);

    TClientDataSet m_groupTypeQuery;
    TClientDataSet m_allowedGroupQuery;
};
