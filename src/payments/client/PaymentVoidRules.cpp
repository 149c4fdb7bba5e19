/*
 * Refuses voids that the user's permission, the closed period or the pay method forbids, and works
 * out the state of the tracking box. The two checks report by throwing and return normally when
 * the void may go on; they do not call each other, so a caller needs both.
 */
#include "payments/client/PaymentVoidRules.h"

#include "platform/Exception.h"

namespace PaymentVoidRules
{
void CheckPermission(int PaymentPermissionLevel)
{
    if (PaymentPermissionLevel != 2)
        throw Exception(QStringLiteral("You Do Not Have Permission To Void Payments."));
}

void CheckPayment(const TVoidTarget &Payment, const QDate &EOPDate, qint32 AllowVoidPayMethods)
{
    const bool clientOrVendor = Payment.ProfileType == QLatin1String("I") || Payment.ProfileType == QLatin1String("C") ||
                                Payment.ProfileType == QLatin1String("V");
    // The closing day itself is closed: a payment dated on EOPDate is refused.
    if ((Payment.PayType == 1 || Payment.PayType == 2) && clientOrVendor && EOPDate.isValid() &&
        Payment.PaymentDate.isValid() && Payment.PaymentDate <= EOPDate)
        throw Exception(QStringLiteral("Cannot void in a closed End-Of-Period."));
    // A deposit or withdrawal carries a method only for the bank reconciliation's sake.
    const bool methodChosen = Payment.PayType == 1 || Payment.PayType == 2;
    // Method 3 tests bit 2, value 4, so a mask of 5 permits methods 1 and 3. Methods above 31 are
    // refused before the shift, which would otherwise run past the 32-bit value. A method of 0 or
    // less is not tested.
    if (methodChosen && Payment.PayMethod > 0 && (Payment.PayMethod > 31 || (AllowVoidPayMethods & (qint32(1) << (Payment.PayMethod - 1))) == 0))
        throw Exception(QStringLiteral("You Do Not Have Permission To Void Payments With This Payment Method."));
}

TTrackBox TrackBox(bool Offered, const QString &PerUserValue, bool Forced)
{
    TTrackBox box;
    box.Enabled = Offered;
    if (box.Enabled) {
        // Forcing ticks the box and locks it, but only where tracking is offered at all.
        box.Checked = PerUserValue == QLatin1String("Y") || Forced;
        if (Forced)
            box.Enabled = false;
    }
    // Taken after the lock, so a forced tick is not remembered as the user's own choice.
    box.Remember = box.Enabled;
    return box;
}
} // namespace PaymentVoidRules
