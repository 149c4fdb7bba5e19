#pragma once

#include <QString>

class TBaseDatabaseDataModule;
class TSqlTransaction;

// The statements both generations of the activity module write with. The
// update and delete statements carry the agency condition: a number typed
// or guessed by another agency's session never reaches its rows.
namespace ActivityStatements
{
QString InsertActivity();
QString UpdateActivity();
QString InsertDateTime();
QString UpdateDateTime();
QString InsertInvoiceLink();
QString DeleteInvoiceLink();
QString DeleteActivity();

// Private "1" only on reminders and notes (types 0 and 1); anything else,
// and any value but "0" or "1", is stored as "0".
QString NormalisedPrivate(int ActType, const QString &Private);

// The creator of a new activity: the one the row names, or else the session's
// login, so that no activity is stored without one.
QString CreatingUser(const TBaseDatabaseDataModule &Session, const QString &Given);

// A customer-relationship session (application type 2000) needs the delete
// right for the activity's type (ActTypeNo -1: read from the row); raises
// EDeletePermissionException with Denied. Other sessions pass.
void CheckDeleteRight(TBaseDatabaseDataModule &Session, TSqlTransaction &Transaction, int ActTypeNo,
                      qint64 ActivityNo, const QString &Denied);
} // namespace ActivityStatements
