#pragma once

#include "salesreports/catalog/RepDataField.h"
#include "salesreports/catalog/RepFieldSQL.h"
#include "salesreports/catalog/RepTableJoin.h"
#include "salesreports/catalog/TableAlias.h"

#include <QtCore/QList>
#include <QtCore/QString>

// The catalogue of reportable fields of user-defined reports (numbers 1 to
// 1159) and the join table of their aliases. Constant for the whole process
// and the same for every agency, so any thread may read it. Entry 200's
// description is the placeholder "%1 No": the caption a user sees is resolved
// per session by the caller and never written back here.
namespace RepGenFields {

constexpr int RepFieldCount = 1159;
constexpr int ARCBSPNoField = 200;
constexpr int UDIDCount = 999;
// The booking table named by "%1" in the booking join.
inline QString BookingTableName() { return QStringLiteral("Booking"); }

bool IsValidFieldNo(int No);
// Raises ERepGenFieldError "Invalid Report Field: <No>" outside 1..1159.
void CheckFieldNo(int No);

// Entries by number; outside 1..1159 raise as CheckFieldNo.
const RepDataField &RepDataFields(int No);
const RepFieldSQL &RepFieldSQLs(int No);

// The join of an alias, ordinals 1 to 1035; the invoice alias is the base
// and gets an empty entry.
const RepTableJoin &RepTableJoins(TableAlias Alias);
// "Tbl_B", "Tbl_U7": for messages and logs.
QString TableAliasName(TableAlias Alias);

// The result column name of a field: its explicit Name, else Desc without
// blanks, "#", "-" and "/" ("Ticket/Conf No" gives "TicketConfNo").
QString FieldColumnName(int No);
// The first field whose column name equals Name without regard to case;
// raises ERepGenFieldError "Field Not Found: <Name>" when none does.
int FindFieldNo(const QString &Name);
const RepDataField &FieldByName(const QString &Name);

// The field of UDID Number (1 to 999), else 0.
int UDIDFieldNo(int Number);

// The aliases to join for Needed, each after the chain of parents it hangs
// on (farthest first), in ordinal order of the needed ones, each once.
// Aliases in Joined, and the invoice base, are taken as present already.
QList<TableAlias> JoinClosure(const TableAliasSet &Needed, const TableAliasSet &Joined = {});

} // namespace RepGenFields
