/*
 * Counts the profiles that have the given number and belong to another agency, and raises when
 * there is one; a number that matches no profile counts none and passes.
 */
#include "payments/server/TPaymentPayee.h"

#include "payments/server/TPaymentStatements.h"
#include "platform/Exception.h"

void TPaymentPayee::RefuseOtherAgency(TPaymentStatements &Sql, int PayType, qint64 ProfileNo)
{
    if (PayType != 3 && PayType != 4)
        return;
    const QList<QVariantList> rows =
        Sql.Rows(QStringLiteral("select count(*) from Profile where ProfileNo=:ProfileNo and Agency_LinkNo<>:AgencyNo"),
                 {{QStringLiteral("ProfileNo"), ProfileNo}});
    if (!rows.isEmpty() && rows[0].value(0).toLongLong() > 0)
        throw Exception(QStringLiteral("The payee is not a profile of this agency."));
}
