/*
 * Turns the two permission sets into JSON objects and back, and wraps those objects as transport
 * values. Tables of names and member pointers drive both directions, so a plain member added to a
 * table is written and read without further code. Rights, number lists and the members behind
 * setters are handled by hand in the TQMUserPermissions overloads. On the way in, ObjectOf parses
 * the transport value, ReadSet makes a new set, and FromJSON overwrites the properties that the
 * JSON holds.
 */
#include "database/permissions/UserPermissionsJSON.h"

#include "foundation/datasetjson/TransportValues.h"
#include "platform/transport/TransportExceptions.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace
{
// The members of a set that are plain values, by name.
template <class P> struct TMember
{
    const char *Name;
    // A row must fill exactly one of the three pointers: Write and Read test Flag, then Number,
    // and otherwise follow Text without a test, so a row with none would dereference a null member
    // pointer.
    bool P::*Flag = nullptr;
    qint32 P::*Number = nullptr;
    QString P::*Text = nullptr;
};

// The position of the pointer selects its kind: second place bool, third qint32, fourth QString,
// with nullptr for the places skipped. The names are the JSON keys, so renaming one breaks the
// exchange with a side that still uses the old key.
const TMember<TKDVUserPermissions> kKDV[] = {
    {"KDVEnabled", &TKDVUserPermissions::KDVEnabled},
    {"InvoicePermissions", nullptr, &TKDVUserPermissions::InvoicePermissions},
    {"PaymentPermissions", nullptr, &TKDVUserPermissions::PaymentPermissions},
    {"ProfilePermissions", nullptr, &TKDVUserPermissions::ProfilePermissions},
    {"GLPermissions", nullptr, &TKDVUserPermissions::GLPermissions},
    {"AllowBankGroup", nullptr, &TKDVUserPermissions::AllowBankGroup},
    {"AllowBranchGroup", nullptr, &TKDVUserPermissions::AllowBranchGroup},
    {"AllowGLBranchGroup", nullptr, &TKDVUserPermissions::AllowGLBranchGroup},
    {"EnableViewFullCCNo", &TKDVUserPermissions::EnableViewFullCCNo},
    {"EnableCCReportGenerator", &TKDVUserPermissions::EnableCCReportGenerator},
    {"DisableJEClosedPeriod", &TKDVUserPermissions::DisableJEClosedPeriod},
    {"AllowVoidPayMethods", nullptr, &TKDVUserPermissions::AllowVoidPayMethods},
    {"AlwaysTrackVoidPay", &TKDVUserPermissions::AlwaysTrackVoidPay},
    {"ViewOwnRemindersOnly", &TKDVUserPermissions::ViewOwnRemindersOnly},
    {"Authorization", nullptr, &TKDVUserPermissions::Authorization},
    {"AllowBankList", nullptr, nullptr, &TKDVUserPermissions::AllowBankList},
    {"AllowBranchList", nullptr, nullptr, &TKDVUserPermissions::AllowBranchList},
    {"AllowGLBranchList", nullptr, nullptr, &TKDVUserPermissions::AllowGLBranchList},
    {"DisabledMenuItems", nullptr, nullptr, &TKDVUserPermissions::DisabledMenuItems},
};

const TMember<TQMUserPermissions> kQM[] = {
    {"ViewOwnResCardsOnly", &TQMUserPermissions::ViewOwnResCardsOnly},
    {"ViewOwnProfilesOnly", &TQMUserPermissions::ViewOwnProfilesOnly},
    {"ViewOwnActivitiesOnly", nullptr, &TQMUserPermissions::ViewOwnActivitiesOnly},
    {"DisableViewProfilesTypeOther", &TQMUserPermissions::DisableViewProfilesTypeOther},
};

// Kept apart from TMember because a rights set travels as a number from 0 to 7 and needs
// converting.
struct TRights
{
    const char *Name;
    TSecAccessTypes TQMUserPermissions::*Rights;
};
const TRights kRights[] = {
    {"MailerAccessRights", &TQMUserPermissions::MailerAccessRights},
    {"NotesAccessRights", &TQMUserPermissions::NotesAccessRights},
    {"ReminderAccessRights", &TQMUserPermissions::ReminderAccessRights},
    {"IndProfileAccessRights", &TQMUserPermissions::IndProfileAccessRights},
    {"ComProfileAccessRights", &TQMUserPermissions::ComProfileAccessRights},
    {"VenProfileAccessRights", &TQMUserPermissions::VenProfileAccessRights},
    {"VenProvProfileAccessRights", &TQMUserPermissions::VenProvProfileAccessRights},
    {"AgentProfileAccessRights", &TQMUserPermissions::AgentProfileAccessRights},
    {"OthProfileAccessRights", &TQMUserPermissions::OthProfileAccessRights},
    {"ResCardAccessRights", &TQMUserPermissions::ResCardAccessRights},
};

template <class P, std::size_t N> void Write(const TMember<P> (&Members)[N], const P &Set, QJsonObject &O)
{
    for (const auto &m : Members) {
        const QString name = QString::fromLatin1(m.Name);
        if (m.Flag)
            O.insert(name, Set.*m.Flag);
        else if (m.Number)
            O.insert(name, Set.*m.Number);
        else
            O.insert(name, Set.*m.Text);
    }
}

template <class P, std::size_t N> void Read(const TMember<P> (&Members)[N], const QJsonObject &O, P &Set)
{
    for (const auto &m : Members) {
        const QJsonValue v = O.value(QString::fromLatin1(m.Name));
        // An absent or null property leaves the member as it is, which in ReadSet is the default
        // of a new set.
        if (v.isUndefined() || v.isNull())
            continue;
        // A value of the wrong type is not skipped: the conversions fall back to false, 0 or an
        // empty text, so "GLPermissions": "2" stores 0.
        if (m.Flag)
            Set.*m.Flag = v.toBool();
        else if (m.Number)
            Set.*m.Number = qint32(v.toInteger());
        else
            Set.*m.Text = v.toString();
    }
}

QJsonArray Numbers(const QList<qint32> &List)
{
    QJsonArray a;
    for (qint32 n : List)
        a.append(n);
    return a;
}

QList<qint32> Numbers(const QJsonValue &V)
{
    // Anything but an array gives an empty list, and an element that is not a number becomes 0.
    QList<qint32> list;
    for (const QJsonValue &n : V.toArray())
        list << qint32(n.toInteger());
    return list;
}

// False for no object (null or empty JSON).
bool ObjectOf(const TTransportValue &Value, QJsonObject &O)
{
    if (Value.IsNull())
        return false;
    const QString json = Value.Kind() == TTransportValue::EKind::Text ? Value.AsText() : Value.AsJson();
    if (json.trimmed().isEmpty())
        return false;
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    // Malformed text parses to a null document, so it ends here just as a JSON array does.
    if (!doc.isObject())
        throw ETransportTypeError(QStringLiteral("Expected a permission object"));
    O = doc.object();
    return true;
}

TTransportValue ObjectValue(const QJsonObject &O)
{
    return TTransportValue::Object(QString::fromUtf8(QJsonDocument(O).toJson(QJsonDocument::Compact)));
}
}

QJsonObject UserPermissionsJSON::ToJSON(const TKDVUserPermissions &P)
{
    QJsonObject o;
    Write(kKDV, P, o);
    return o;
}

void UserPermissionsJSON::FromJSON(const QJsonObject &O, TKDVUserPermissions &P)
{
    Read(kKDV, O, P);
}

QJsonObject UserPermissionsJSON::ToJSON(const TQMUserPermissions &P)
{
    QJsonObject o;
    Write(kQM, P, o);
    for (const TRights &r : kRights)
        o.insert(QString::fromLatin1(r.Name), SecurityAccessTypes::SecAccessTypesToInt(P.*r.Rights));
    o.insert(QStringLiteral("AllowedBranches"), Numbers(P.AllowedBranches()));
    o.insert(QStringLiteral("UserSecurityAgents"), Numbers(P.UserSecurityAgents()));
    // The getter combines the flag with the branch list, so a flag set while no branch is listed
    // travels as false.
    o.insert(QStringLiteral("UseBranchRestrictions"), P.UseBranchRestrictions());
    o.insert(QStringLiteral("DefAgentProfile_LinkNo"), P.DefAgentProfile_LinkNo());
    return o;
}

void UserPermissionsJSON::FromJSON(const QJsonObject &O, TQMUserPermissions &P)
{
    Read(kQM, O, P);
    for (const TRights &r : kRights) {
        const QJsonValue v = O.value(QString::fromLatin1(r.Name));
        // Stricter than Read: a string, a null or a bool leaves the rights untouched. Higher bits
        // are dropped, so 9 becomes read alone.
        if (v.isDouble())
            P.*r.Rights = SecurityAccessTypes::IntToSecAccessTypes(v.toInt());
    }
    // From here on presence alone is tested, so an explicit null counts as a value: it passes on
    // an empty list, false or 0, where Read would have kept the member.
    if (O.contains(QStringLiteral("AllowedBranches")))
        P.SetAllowedBranches(Numbers(O.value(QStringLiteral("AllowedBranches"))));
    if (O.contains(QStringLiteral("UserSecurityAgents")))
        P.SetUserSecurityAgents(Numbers(O.value(QStringLiteral("UserSecurityAgents"))));
    if (O.contains(QStringLiteral("UseBranchRestrictions")))
        P.SetUseBranchRestrictions(O.value(QStringLiteral("UseBranchRestrictions")).toBool());
    if (O.contains(QStringLiteral("DefAgentProfile_LinkNo")))
        P.SetDefAgentProfile_LinkNo(qint32(O.value(QStringLiteral("DefAgentProfile_LinkNo")).toInteger()));
}

namespace
{
template <class P> TTransportValue SetValue(const P *Value)
{
    return Value ? ObjectValue(UserPermissionsJSON::ToJSON(*Value)) : TTransportValue::Null();
}

template <class P> void ReadSet(const TTransportValue &Value, std::unique_ptr<P> &Target)
{
    QJsonObject o;
    // A malformed value throws here, before Target is touched, so the caller then keeps its old
    // set.
    if (!ObjectOf(Value, o)) {
        Target.reset();
        return;
    }
    // A new set rather than the old one refilled, so nothing held before shows through for missing
    // properties. Pointers to the previous set become invalid.
    Target = std::make_unique<P>();
    UserPermissionsJSON::FromJSON(o, *Target);
}
}

TTransportValue TransportValues::FromObject(const TKDVUserPermissions *Value)
{
    return SetValue(Value);
}

void TransportValues::ToObject(const TTransportValue &Value, std::unique_ptr<TKDVUserPermissions> &Target)
{
    ReadSet(Value, Target);
}

TTransportValue TransportValues::FromObject(const TQMUserPermissions *Value)
{
    return SetValue(Value);
}

void TransportValues::ToObject(const TTransportValue &Value, std::unique_ptr<TQMUserPermissions> &Target)
{
    ReadSet(Value, Target);
}
