/*
 * Matches a phone number by letting the module write an ordinary comparison for one parameter,
 * then replacing that parameter's placeholder with an SQL expression that joins the given parts in
 * the stored format.
 */
#include "profiles/server/ProfilePhoneWhere.h"

#include "foundation/sql/SQLProcs.h"
#include "framework/server/TdmBaseDataSnap.h"
#include "platform/Exception.h"

bool ProfilePhoneWhere(TdmBaseDataSnap &Module, const QString &Column, const QString &CountryCode,
                       const QString &AreaCode, const QString &Phone)
{
    auto given = [&](const QString &Name) { return !Module.IsParamNull(Name) && !Module.GetParamAsString(Name).isEmpty(); };
    const bool cc = given(CountryCode), ac = given(AreaCode), pn = given(Phone);
    if (!cc && !ac && !pn)
        return false;
    const QString c = QLatin1Char(':') + CountryCode, a = QLatin1Char(':') + AreaCode, p = QLatin1Char(':') + Phone;
    QString param, text;
    int how = SQLProcs::scContains;
    // A lone phone 555 is compared as ") 555", so it matches only where the local number begins.
    if (!cc && !ac) {
        param = Phone;
        text = QStringLiteral("(') '||%1)").arg(p);
    } else if (!cc) {
        param = AreaCode;
        text = pn ? QStringLiteral("('('||%1||') '||%2)").arg(a, p) : QStringLiteral("('('||%1||') ')").arg(a);
    } else {
        how = SQLProcs::scStartingWith;
        param = CountryCode;
        text = !ac ? QStringLiteral("('+'||%1||' ')").arg(c)
               : pn ? QStringLiteral("('+'||%1||' ('||%2||') '||%3)").arg(c, a, p)
                    : QStringLiteral("('+'||%1||' ('||%2||') ')").arg(c, a);
    }
    // The parameter named here must be one that was given; its placeholder is the spot the joined
    // text takes over.
    QString where = Module.BuildStringCompareSQL(Column, param, false, true, true, how);
    const QString ref = QLatin1Char(':') + param;
    const qsizetype at = where.indexOf(ref, 0, Qt::CaseInsensitive);
    if (at < 0)
        throw Exception(QStringLiteral("ProfilePhoneWhere: the condition does not name its parameter"));
    where.replace(at, ref.size(), text);
    Module.AddWhere(where);
    // Without the area code the country and phone cannot form one continuous text, so the phone
    // gets a second condition.
    if (cc && !ac && pn)
        Module.AddStringCompareWhere(Column, Phone, false, true, true, SQLProcs::scContains);
    return true;
}
