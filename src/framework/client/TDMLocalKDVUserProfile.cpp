/*
 * Translates between a user's security items, rows keyed by two numbers in a table nested in the
 * profile row, and a permission object. GetPermissions reads the row first and then overwrites the
 * lists of each kind that has a group with that group's members, from a groups module loaded once.
 * SetPermissions goes the other way through a short-lived cursor that adds, changes or deletes
 * single item rows. Both directions share one table that ties each group kind to its fields and
 * item numbers, so a new kind is added there.
 */
#include "framework/client/TDMLocalKDVUserProfile.h"

#include "database/login/TUserProfileStore.h"
#include "database/permissions/KDVUserPermissions.h"
#include "database/permissions/UserProfileDatasetRow.h"
#include "database/permissions/UserProfilePermissions.h"
#include "foundation/text/MiscNumbers.h"
#include "framework/client/ClientModuleRegistration.h"
#include "framework/client/TDMLocalGroup.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

#include <QStringList>

#include <algorithm>

// The server class's name belongs to the general module.
VESKO_REGISTER_CLIENT_DM(TDMLocalKDVUserProfile, "TDMLocalKDVUserProfile")

namespace
{
const QString kItems = QStringLiteral("userSecurityItem");

// The security items of one user, as a cursor on the row's nested table
// ordered by item and second number.
class TSecurityItems
{
public:
    explicit TSecurityItems(TClientDataSet &Profile)
        : m_profileNo(Profile.FieldByName(QStringLiteral("userProfileNo"))->AsLargeInt())
    {
        m_items.SetDataSetField(static_cast<TDataSetField *>(Profile.FieldByName(kItems)));
        // FindKey in Set looks up by these two fields, so the index must be in place before the
        // first Set.
        m_items.SetIndexFieldNames(QStringLiteral("fieldNo1;fieldNo2"));
    }
    // An exception between Edit or Append and Post would leave a half-written row; it is cancelled
    // before the cursor lets go of the profile's nested field.
    ~TSecurityItems()
    {
        if (m_items.Active() && (m_items.State() == dsEdit || m_items.State() == dsInsert))
            m_items.Cancel();
        m_items.SetDataSetField(nullptr);
    }

    void Set(int FieldNo1, int FieldNo2, int Value)
    {
        if (m_items.FindKey({FieldNo1, FieldNo2})) {
            TField *v = Field("fieldIntValue");
            // An equal value returns without an edit, so saving an unchanged profile marks no row
            // as modified. A null is not taken for 0 and is written over.
            if (!v->IsNull() && v->AsInteger() == Value)
                return;
            m_items.Edit();
            v->SetAsInteger(Value);
            m_items.Post();
            return;
        }
        m_items.Append();
        Field("userProfile_LinkNo")->SetAsLargeInt(m_profileNo);
        Field("fieldNo1")->SetAsInteger(FieldNo1);
        Field("fieldNo2")->SetAsInteger(FieldNo2);
        Field("fieldIntValue")->SetAsInteger(Value);
        m_items.Post();
    }

    // Deletes the item's rows whose second number Keep does not accept.
    template <class F> void DeleteWhere(int FieldNo1, F Drop)
    {
        // Drop answers true for a row to delete. Delete leaves the cursor on the following row, so
        // Next is called just for rows that stay; calling it after a delete too would skip a row.
        m_items.First();
        while (!m_items.Eof()) {
            if (Field("fieldNo1")->AsInteger() == FieldNo1 && Drop(Field("fieldNo2")->AsInteger()))
                m_items.Delete();
            else
                m_items.Next();
        }
    }

    void DeleteAll(int FieldNo1)
    {
        DeleteWhere(FieldNo1, [](int) { return true; });
    }

    // Rows of the item whose second number, as text, is no entry of List.
    void DeleteNotIn(int FieldNo1, const QString &List)
    {
        QStringList entries;
        // Splitting an empty text would give one empty entry, so it is left out and the item then
        // loses all its rows. With List "3, 7" the rows 3 and 7 stay and a row 5 goes.
        if (!List.isEmpty())
            for (const QString &e : List.split(QLatin1Char(',')).mid(0, 1024))
                entries << e.trimmed().toUpper();
        DeleteWhere(FieldNo1, [&](int FieldNo2) { return !entries.contains(QString::number(FieldNo2)); });
    }

    // Stores a list as one row of value 1 for each number, or a single row under AllValue for "*".
    // SetList(5200, "*", -1) leaves just the row (5200, -1); a later "3,7" removes that row, as -1
    // is not in the list, and adds (5200, 3) and (5200, 7).
    void SetList(int FieldNo1, const QString &List, int AllValue)
    {
        if (List == QLatin1String("*")) {
            DeleteWhere(FieldNo1, [AllValue](int FieldNo2) { return FieldNo2 != AllValue; });
            Set(FieldNo1, AllValue, 1);
            return;
        }
        DeleteNotIn(FieldNo1, List);
        if (List.isEmpty())
            return;
        for (const QString &e : List.split(QLatin1Char(',')))
            Set(FieldNo1, Misc::StrToInt32(e), 1);
    }

    // A flag is kept as the presence of the row with second number 0: switching it off deletes the
    // item's rows and does not store a 0.
    void SetFlag(int FieldNo1, bool On)
    {
        if (On)
            Set(FieldNo1, 0, 1);
        else
            DeleteAll(FieldNo1);
    }

private:
    TField *Field(const char *Name) { return m_items.FieldByName(QString::fromLatin1(Name)); }

    TClientDataSet m_items;
    qint64 m_profileNo;
};

// One kind of group: where the permission object holds its group number and its list, which nested
// table and column of the groups dataset give the members, and the item numbers for list and
// group.
struct TGroupKind
{
    qint32 TKDVUserPermissions::*Group;
    QString TKDVUserPermissions::*List;
    const char *Nested;
    const char *Member;
    int ListItem;
    int GroupItem;
};
const TGroupKind kGroupKinds[] = {
    {&TKDVUserPermissions::AllowBankGroup, &TKDVUserPermissions::AllowBankList, "BankGroupQuery", "Bank_LinkNo", 5200,
     5300},
    {&TKDVUserPermissions::AllowBranchGroup, &TKDVUserPermissions::AllowBranchList, "BranchGroupQuery",
     "Branch_LinkNo", 5201, 5301},
    {&TKDVUserPermissions::AllowGLBranchGroup, &TKDVUserPermissions::AllowGLBranchList, "GLBranchGroupQuery",
     "GLBranch_LinkNo", 5202, 5302},
};
}

TDMLocalKDVUserProfile::TDMLocalKDVUserProfile(TDMAppServerClient *ParamDMAppServerClient)
    : TDMLocalUserProfile(ParamDMAppServerClient), m_groupDetail(std::make_unique<TClientDataSet>())
{
}

TDMLocalKDVUserProfile::~TDMLocalKDVUserProfile()
{
    // GroupDetailCDS lets callers attach this cursor to the groups module's rows, so it is
    // detached while both datasets still exist.
    m_groupDetail->SetDataSetField(nullptr);
}

void TDMLocalKDVUserProfile::LoadUserProfiles()
{
    PrepareQuery();
    RunQuery();
    // The filter works on the loaded rows: the hidden user's row remains in the dataset.
    MainQueryDataset()->SetFilter(QStringLiteral("LoginName<>'SYNCUSER'"));
    MainQueryDataset()->SetFiltered(true);
}

void TDMLocalKDVUserProfile::EnsureGroups()
{
    if (m_groups)
        return;
    auto groups = TDMBaseLocalDatasnap::Create<TDMLocalGroup>(&DMAppServerClient());
    groups->RunQuery();
    // Stored after the query has succeeded, so a failed read leaves m_groups null and the next
    // GetPermissions tries again.
    m_groups = std::move(groups);
}

void TDMLocalKDVUserProfile::LoadGroupMembers(qint32 GroupNo, const QString &NestedFieldName,
                                              const QString &MemberField, QString &List)
{
    TClientDataSet &groups = *m_groups->MainQueryDataset();
    // Detached before the filter moves the groups dataset to another row. That filter stays set on
    // return.
    m_groupDetail->SetDataSetField(nullptr);
    groups.SetFilter(QStringLiteral("GroupNo=") + QString::number(GroupNo));
    groups.SetFiltered(true);
    groups.First();
    List.clear();
    // List is already cleared here, so a group number with no row gives an empty list and the
    // user's own list rows do not show through.
    if (groups.IsEmpty())
        return;
    m_groupDetail->SetDataSetField(static_cast<TDataSetField *>(groups.FieldByName(NestedFieldName)));
    // In number order, as the login lists a group's members.
    QList<int> members;
    for (m_groupDetail->First(); !m_groupDetail->Eof(); m_groupDetail->Next())
        members << m_groupDetail->FieldByName(MemberField)->AsInteger();
    m_groupDetail->SetDataSetField(nullptr);
    std::sort(members.begin(), members.end());
    for (int m : members)
        UserProfilePermissions::AddToNumberList(List, m);
}

void TDMLocalKDVUserProfile::GetPermissions(TKDVUserPermissions &P, TClientDataSet *UserProfileCDS)
{
    EnsureGroups();
    TClientDataSet &profile = UserProfileCDS ? *UserProfileCDS : *MainQueryDataset();
    // Must come before the loop, which tests the group numbers this call fills in.
    UserProfilePermissions::GetKDVPermissions(UserProfileDatasetRow::Read(profile), P);
    // A group replaces whatever list rows of its kind the user has.
    for (const TGroupKind &k : kGroupKinds)
        if (P.*k.Group != TKDVUserPermissions::NoGroup)
            LoadGroupMembers(P.*k.Group, QString::fromLatin1(k.Nested), QString::fromLatin1(k.Member), P.*k.List);
}

// Each kind is stored either as a list or as a group, and the other form's rows are deleted. Bank
// group 4 deletes the 5200 rows and stores (5300, 0) = 4, so the member list GetPermissions filled
// in is not saved as the user's own; with no group and the list "3,7", the 5300 row goes and
// (5200, 3) and (5200, 7) remain.
void TDMLocalKDVUserProfile::SetPermissions(const TKDVUserPermissions &P, TClientDataSet *UserProfileCDS)
{
    TClientDataSet &profile = UserProfileCDS ? *UserProfileCDS : *MainQueryDataset();
    TSecurityItems items(profile);
    if (P.KDVEnabled)
        items.Set(5000, 0, 1);
    else
        items.DeleteAll(5000);
    items.SetList(5010, P.DisabledMenuItems, 0);
    // Levels are written even when 0, unlike the flags below, where off means no row.
    items.Set(5100, 0, P.InvoicePermissions);
    items.Set(5101, 0, P.PaymentPermissions);
    items.Set(5102, 0, P.ProfilePermissions);
    items.Set(5103, 0, P.GLPermissions);
    for (const TGroupKind &k : kGroupKinds) {
        if (P.*k.Group == TKDVUserPermissions::NoGroup) {
            items.SetList(k.ListItem, P.*k.List, -1);
            items.DeleteAll(k.GroupItem);
        } else {
            items.DeleteAll(k.ListItem);
            items.Set(k.GroupItem, 0, P.*k.Group);
        }
    }
    items.SetFlag(5400, P.EnableViewFullCCNo);
    items.SetFlag(5401, P.EnableCCReportGenerator);
    items.SetFlag(5402, P.DisableJEClosedPeriod);
    items.Set(5403, 0, P.AllowVoidPayMethods);
    items.SetFlag(5404, P.AlwaysTrackVoidPay);
    items.SetFlag(5405, P.ViewOwnRemindersOnly);
}
