#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

class TSqlTransaction;

// The rows an agency needs before anyone can work in it and that no window
// adds: the G/L categories of the standard chart, the G/L setup rows the
// G/L setup window only updates (the miscellaneous accounts and those of
// every travel type and bank account), the travel categories, the starter
// travel types, the group types, the UDID descriptions, the two user-defined fields and the
// built-in header/footer setups. Adding them twice adds nothing: a new
// agency gets them when it is made, an older database once when upgraded.
namespace AgencyStarterRows {

// The agency setting that names its own "other" profile, the payee of its
// deposits and withdrawals.
constexpr int DepositProfileSetting = 2001;
// The number deposits and withdrawals were booked to before each agency had
// its own; the agency whose rows they are keeps it.
constexpr qint64 FormerDepositProfileNo = 3;

// Adds what the agency lacks, in the caller's transaction.
void Add(TSqlTransaction &t, qint64 agencyNo);
// The same for every agency of the database.
void AddToEveryAgency(TSqlTransaction &t);
// The agency's own payee of deposits and withdrawals, unless it has one.
void AddDepositProfile(TSqlTransaction &t, qint64 agencyNo);
// The deposit profile alone, for every agency that lacks one.
void AddDepositProfileToEveryAgency(TSqlTransaction &t);
// The agency's deposit profile, 0 when it has none.
qint64 DepositProfileNo(TSqlTransaction &t, qint64 agencyNo);
// The group types alone, for every agency that lacks some.
void AddGroupTypesToEveryAgency(TSqlTransaction &t);
// The built-in header/footer setups of every agency that still has them empty, as
// databases made before the program wrote their layouts have them; a setup with any
// section of its own is left as it is.
void FillEmptyBuiltInLayouts(TSqlTransaction &t);

// The G/L setup kinds kept per bank account: its primary and its
// conversion account.
QList<int> BankSetupKinds();
// Inserts the G/L setup row of kind :Kind for bank :BankNo of agency
// :AgencyNo unless it exists.
QString BankSetupRowSQL();
// Removes the G/L setup rows of bank :BankNo of agency :AgencyNo.
QString DeleteBankSetupRowsSQL();

}
