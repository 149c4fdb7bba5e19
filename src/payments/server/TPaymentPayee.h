#pragma once

#include <QtGlobal>

class TPaymentStatements;

// The payee a deposit or withdrawal names may not be a profile of another
// agency: in a database shared by several agencies a client could otherwise
// book money to another agency's profile. Both payment server modules ask
// the same question.
namespace TPaymentPayee {

// Raises "The payee is not a profile of this agency." when a deposit or
// withdrawal (PayType 3 or 4) names a profile of another agency. No profile
// (0) is allowed; other payment kinds are not asked about.
void RefuseOtherAgency(TPaymentStatements &Sql, int PayType, qint64 ProfileNo);

}
