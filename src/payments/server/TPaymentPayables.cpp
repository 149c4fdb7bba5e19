/*
 * Moves a list of payables from status 1 to status 2 and links them to one payment. Every number
 * is read and checked first, so that a refusal can give its reason, and is then updated under the
 * same status condition. A refusal is an exception, and the payables updated before it are taken
 * back only if the caller rolls its transaction back.
 */
#include "payments/server/TPaymentPayables.h"

#include "payments/server/PaymentCodeLists.h"
#include "payments/server/TPaymentStatements.h"
#include "platform/Exception.h"

#include <QSet>

void TPaymentPayables::MarkPaid(TPaymentStatements &Sql, qint64 PaymentNo, qint64 ProfileNo, const QString &List)
{
    bool negate = false;
    const QVariantList numbers = PaymentCodeLists::Codes(List, true, QStringLiteral("Payable Number"), negate);
    if (negate)
        throw Exception(QStringLiteral("Invalid Payable Number: ") + List);
    QSet<qint64> done;
    for (const QVariant &n : numbers) {
        const qint64 payableNo = n.toLongLong();
        // A repeated number would find its own status 2 and refuse the payment; with this, the
        // list 7,7 pays payable 7 once.
        if (done.contains(payableNo))
            continue;
        done.insert(payableNo);
        const QVariantMap key{{QStringLiteral("PayableNo"), payableNo}};
        // Sql binds AgencyNo itself, so a payable of another agency reads as not found.
        const auto rows = Sql.Rows(QStringLiteral("select PayableStatus_LinkNo, Profile_LinkNo from Payable where "
                                                  "PayableNo=:PayableNo and Agency_LinkNo=:AgencyNo"),
                                   key);
        if (rows.isEmpty())
            throw Exception(QStringLiteral("Payable #%1 Not Found.").arg(payableNo));
        if (rows.first().value(0).toInt() != 1)
            throw Exception(QStringLiteral("Payable #%1 Is Not To Be Paid.").arg(payableNo));
        if (rows.first().value(1).toLongLong() != ProfileNo)
            throw Exception(QStringLiteral("Payable #%1 Is Not Owed To The Payee Of This Payment.").arg(payableNo));
        // The status in the condition: a payable paid meanwhile is not paid twice.
        const qint64 marked = Sql.Exec(QStringLiteral("update Payable set PayableStatus_LinkNo=2, Payment_LinkNo=:PaymentNo "
                                                      "where PayableNo=:PayableNo and Agency_LinkNo=:AgencyNo and "
                                                      "PayableStatus_LinkNo=1"),
                                       {{QStringLiteral("PayableNo"), payableNo}, {QStringLiteral("PaymentNo"), PaymentNo}});
        if (marked != 1)
            throw Exception(QStringLiteral("Payable #%1 Is Not To Be Paid.").arg(payableNo));
    }
}
