/*
 * Checks a typed communication value and works out the text a row stores for it. CheckCommValue
 * and StoredComm put fax and phone numbers through the same normaliser, but the first lets its
 * exception reach the caller while the second catches it and falls back to the typed text.
 * FirstOfType scans the whole dataset for other rows of a type.
 */
#include "profiles/ui/ProfileCommRules.h"

#include "framework/client/SessionRoutines.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

namespace
{
bool IsPhoneType(int CommType)
{
    return CommType == ProfileCommRules::ctFax || CommType == ProfileCommRules::ctPhone;
}

bool IsTravelerRow(const TClientDataSet &CommCDS)
{
    // A dataset without this field counts as having no traveler rows.
    const TField *link = CommCDS.FindField(QStringLiteral("Passenger_LinkNo"));
    return link && !link->IsNull();
}
} // namespace

void ProfileCommRules::CheckEmailFormat(const QString &Value)
{
    const QStringList parts = Value.split(u'@');
    // Splitting keeps empty parts, so "a@b" passes, while "ab" gives one part, "a@b@c" three and
    // "@b" an empty first one.
    if (parts.size() != 2 || parts.at(0).isEmpty() || parts.at(1).isEmpty())
        throw Exception(QStringLiteral("Invalid Email Format."));
}

void ProfileCommRules::CheckCommValue(int CommType, const QString &Value, const QString &CountryCode,
                                      const QString &AreaCode)
{
    // Relies on the types running without gaps from 1 to 4; ctNone fails here.
    if (CommType < ctFax || CommType > ctWeb)
        throw Exception(QStringLiteral("Please Choose A Communication Type."));
    if (Value.isEmpty())
        throw Exception(QStringLiteral("Communication Value Is Missing."));
    if (CommType == ctEmail) {
        CheckEmailFormat(Value);
    } else if (IsPhoneType(CommType)) {
        QString formatted, rest;
        // Called only for the exception it may raise; both results are dropped.
        SessionRoutines::FormatPhoneNumber(CountryCode, AreaCode, Value, formatted, rest);
    }
}

ProfileCommRules::TStoredComm ProfileCommRules::StoredComm(int CommType, const QString &Value,
                                                           const QString &Description, const QString &CountryCode,
                                                           const QString &AreaCode)
{
    TStoredComm stored{Value, Description};
    if (!IsPhoneType(CommType))
        return stored;
    QString formatted, rest;
    try {
        SessionRoutines::FormatPhoneNumber(CountryCode, AreaCode, Value, formatted, rest);
    } catch (const Exception &) {
        // The user accepted the number as typed: keep it, never an empty value.
        return stored;
    }
    stored.Value = formatted;
    // A remainder of "12" turns the description "Home" into "Home 12".
    if (!rest.isEmpty())
        stored.Description = Description.isEmpty() ? rest : Description + u' ' + rest;
    return stored;
}

bool ProfileCommRules::FirstOfType(TClientDataSet &CommCDS, qint64 CommNo, int CommType, bool EditPassenger)
{
    const TClientDataSet::TBookmark here = CommCDS.GetBookmark();
    int others = 0;
    CommCDS.DisableControls();
    CommCDS.First();
    while (!CommCDS.Eof()) {
        // The row's own number is skipped, so a row already in the dataset does not count against
        // itself.
        if (CommCDS.FieldByName(QStringLiteral("CommNo"))->AsLargeInt() != CommNo &&
            CommCDS.FieldByName(QStringLiteral("CommType_LinkNo"))->AsInteger() == CommType &&
            (EditPassenger || !IsTravelerRow(CommCDS)))
            ++others;
        CommCDS.Next();
    }
    // The cursor goes back before the controls are enabled, so they do not pick up the end of the
    // scan.
    if (here >= 0 && CommCDS.BookmarkValid(here))
        CommCDS.GotoBookmark(here);
    CommCDS.EnableControls();
    return others == 0;
}
