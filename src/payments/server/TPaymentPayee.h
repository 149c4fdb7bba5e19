#pragma once

#include <QtGlobal>

class TPaymentStatements;

// The payee a payment names may not be a profile of another agency: in a
// database shared by several agencies a client could otherwise book money to
// another agency's profile.
namespace TPaymentPayee {

// Raises "The payee is not a profile of this agency." when ProfileNo names a
// profile of another agency.
void RefuseOtherAgency(TPaymentStatements &Sql, qint64 ProfileNo);

}
