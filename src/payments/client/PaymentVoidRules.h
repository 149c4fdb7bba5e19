#pragma once

#include <QDate>
#include <QString>

// The refusals before a saved payment is voided or re-applied, and the state
// of the "Track Voided Payment" box, as plain values: the confirmation
// dialog and its tests read them the same way.
namespace PaymentVoidRules
{
// The payment as the refusals read it.
struct TVoidTarget
{
    int PayType = 0;
    QString ProfileType;
    QDate PaymentDate;
    int PayMethod = 0;
};

// Raises "You Do Not Have Permission To Void Payments." unless the level is 2
// (read/write/delete).
void CheckPermission(int PaymentPermissionLevel);
// Raises for a client or vendor receipt or disbursement dated in a closed
// period (an unknown end of period refuses nothing), then for a pay method
// whose bit (method - 1) of AllowVoidPayMethods is not set.
void CheckPayment(const TVoidTarget &Payment, const QDate &EOPDate, qint32 AllowVoidPayMethods);

struct TTrackBox
{
    bool Enabled = false;
    bool Checked = false;
    // Whether the user's choice is remembered as the per-user value.
    bool Remember = false;
};
// Offered: the caller lets the voided payment be tracked; PerUserValue: the
// stored "TrackVoidPayment"; Forced: tracking is always on for this user.
TTrackBox TrackBox(bool Offered, const QString &PerUserValue, bool Forced);
} // namespace PaymentVoidRules
