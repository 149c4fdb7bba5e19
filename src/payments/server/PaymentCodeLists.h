#pragma once
// The code lists the payment reports receive from their tick lists
// (" In ('1','2')", "<>'3'", " Not In ('3','4')" or a plain "1,2"), turned
// into bound conditions: the codes are values, never statement text.

#include <QString>
#include <QVariantMap>

namespace PaymentCodeLists
{
// The bound condition over Column; empty for an empty list. Numeric: every
// code must be a whole number, else Exception "Invalid <Caption>: <code>".
// Text codes may be letters or empty (''), at most ten characters each.
QString Condition(const QString &Column, const QString &List, const QString &ParamName, bool Numeric,
                  const QString &Caption, QVariantMap &Params);
// The codes of the list with its negation, as Condition reads them.
QVariantList Codes(const QString &List, bool Numeric, const QString &Caption, bool &Negate);
} // namespace PaymentCodeLists
