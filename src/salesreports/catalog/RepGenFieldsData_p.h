#pragma once

#include "salesreports/catalog/TableAlias.h"

// The catalogue as written down: the fields other than the UDIDs and the
// joins of the named aliases. UDID fields and joins follow a rule and are
// made at start-up (RepGenFields.cpp).
namespace RepGenFieldsData {

struct FieldRow
{
    int No;
    const char16_t *Desc;
    int Size;
    int Tag;
    int FTyp;
    int AltKeyField;
    const char16_t *Name;
    int SortField;
    bool Hidden;
    const char16_t *F;
    TableAlias T;
};

struct JoinRow
{
    TableAlias Alias;
    TableAlias Parent;
    const char16_t *S; // nullptr: no clause
};

extern const FieldRow Fields[];
extern const int FieldCount;
extern const JoinRow Joins[];
extern const int JoinCount;

} // namespace RepGenFieldsData
