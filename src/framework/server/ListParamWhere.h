#pragma once
#include <QString>
#include <QVariantList>

class TdmBaseDataSnap;

// List criteria as the dialogs' check lists send them: a comma list of
// values, with an optional compare type beside it (7 In, 8 Not In). Every
// value is bound; a value that is neither a whole number nor a short code
// never reaches a statement.
namespace ListParamWhere
{
// The longest text a code of a check list may have.
constexpr int MaxCodeLength = 10;

// The values of the list: whole numbers as numbers, codes as text (with
// Numeric numbers only). Raises "Invalid List Parameter: <ParamName>" on
// any other value.
QVariantList Values(const QString &ParamName, const QString &List, bool Numeric = false);

// Adds "<Column> in (...)" (or "not in" when the compare type says so) over
// the parameter's values to the module's WhereSQL; false when the parameter
// is empty. CompareTypeParamName may be empty.
bool Add(TdmBaseDataSnap &Module, const QString &Column, const QString &ParamName,
         const QString &CompareTypeParamName = QString(), bool Numeric = false);
} // namespace ListParamWhere
