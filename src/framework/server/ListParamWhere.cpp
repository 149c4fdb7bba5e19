/*
 * Turns a comma list from a request into a bound condition on a module's WhereSQL. Add reads the
 * parameter, has Values check and convert its items, settles the compare type and passes the
 * result to ServerSQL::BoundInList, which stores the values in the module's GeneratedParams.
 */
#include "framework/server/ListParamWhere.h"

#include "foundation/sql/SQLProcs.h"
#include "framework/server/ServerSQL.h"
#include "framework/server/TdmBaseDataSnap.h"
#include "platform/Exception.h"

#include <QRegularExpression>

namespace ListParamWhere
{
QVariantList Values(const QString &ParamName, const QString &List, bool Numeric)
{
    // Eighteen digits fit a qint64, so toLongLong below cannot overflow.
    static const QRegularExpression number(QStringLiteral("^-?[0-9]{1,18}$"));
    static const QRegularExpression code(QStringLiteral("^[A-Za-z0-9_]{1,%1}$").arg(MaxCodeLength));
    QVariantList values;
    for (const QString &item : List.split(QLatin1Char(','))) {
        const QString v = item.trimmed();
        if (v.isEmpty())
            continue;
        // Numbers are tried first, so a code made only of digits is bound as a number: "007,AB"
        // gives 7 and "AB", or raises at AB with Numeric.
        if (number.match(v).hasMatch())
            values << QVariant(v.toLongLong());
        else if (!Numeric && code.match(v).hasMatch())
            values << QVariant(v);
        else
            throw Exception(QStringLiteral("Invalid List Parameter: ") + ParamName);
    }
    return values;
}

bool Add(TdmBaseDataSnap &Module, const QString &Column, const QString &ParamName,
         const QString &CompareTypeParamName, bool Numeric)
{
    if (Module.IsParamNull(ParamName))
        return false;
    const QVariantList values = Values(ParamName, Module.GetParamAsString(ParamName), Numeric);
    // A list of blanks and commas adds no condition, just like a null parameter, and its compare
    // type is not looked at.
    if (values.isEmpty())
        return false;
    bool negate = false;
    if (!CompareTypeParamName.isEmpty() && !Module.IsParamNull(CompareTypeParamName)) {
        const int compare = Module.GetParamAsInteger(CompareTypeParamName);
        if (compare != SQLProcs::scIn && compare != SQLProcs::scNotIn)
            throw Exception(QStringLiteral("Invalid List Parameter: ") + CompareTypeParamName);
        negate = compare == SQLProcs::scNotIn;
    }
    // The suffix keeps the generated names apart from the request parameter's own: BankNo with 3,5
    // binds BANKNO_LV_1 and BANKNO_LV_2.
    return Module.AddWhere(ServerSQL::BoundInList(Column, ParamName.toUpper() + QStringLiteral("_LV"), values,
                                                  negate, Module.GeneratedParams));
}
} // namespace ListParamWhere
