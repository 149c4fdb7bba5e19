/*
 * Copies the current row of a user-profile dataset and its nested rows into a plain record. Scalar
 * fields pass through Value, which turns a missing or null field into 0 or an empty text. The
 * nested datasets are walked from first to last, which moves their cursors.
 */
#include "database/permissions/UserProfileDatasetRow.h"

#include "database/login/TUserProfileStore.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

#include <algorithm>

namespace
{
QVariant Value(TClientDataSet &Ds, const char *Name)
{
    TField *f = Ds.FindField(QString::fromLatin1(Name));
    return f && !f->IsNull() ? f->Value() : QVariant();
}

TClientDataSet &Nested(TClientDataSet &Ds, const QString &Name)
{
    // The cast is unchecked: Name must be a nested dataset field.
    return *static_cast<TDataSetField *>(Ds.FieldByName(Name))->NestedDataSet();
}
}

TUserProfileRow UserProfileDatasetRow::Read(TClientDataSet &Ds)
{
    TUserProfileRow row;
    // Fetched ahead of the test for rows so that a dataset without this field raises even when
    // inactive or empty.
    TClientDataSet &items = Nested(Ds, QStringLiteral("userSecurityItem"));
    if (!Ds.Active() || Ds.RecordCount() == 0)
        return row;
    row.UserProfileNo = Value(Ds, "userProfileNo").toLongLong();
    row.LoginName = Value(Ds, "loginName").toString();
    row.UserName = Value(Ds, "userName").toString();
    row.Authorization = Value(Ds, "authorization").toInt();
    row.QMPEnabled = Value(Ds, "QMPEnabled").toString();
    row.QMOEnabled = Value(Ds, "QMOEnabled").toString();
    row.QMPDefAgentProfile_LinkNo = Value(Ds, "QMPDefAgentProfile_LinkNo").toLongLong();
    row.QMPGroupSecurity_LinkNo = Value(Ds, "QMPGroupSecurity_LinkNo").toLongLong();
    for (items.First(); !items.Eof(); items.Next())
        row.Items << TUserSecurityItem{Value(items, "fieldNo1").toInt(), Value(items, "fieldNo2").toInt(),
                                       Value(items, "fieldIntValue").toInt()};
    // Items with the same two numbers keep their nested order, so the later one still wins where a
    // reader assigns.
    std::stable_sort(row.Items.begin(), row.Items.end(), [](const TUserSecurityItem &a, const TUserSecurityItem &b) {
        return a.FieldNo1 != b.FieldNo1 ? a.FieldNo1 < b.FieldNo1 : a.FieldNo2 < b.FieldNo2;
    });
    // Optional, unlike the items: without the field the agent list stays empty.
    if (Ds.FindField(QStringLiteral("userSecurityAgents"))) {
        TClientDataSet &agents = Nested(Ds, QStringLiteral("userSecurityAgents"));
        for (agents.First(); !agents.Eof(); agents.Next())
            row.Agents << Value(agents, "profile_LinkNo").toLongLong();
    }
    return row;
}
