/*
 * Maps link column names to the table and key they refer to, using a hash built on the first call.
 */
#include "framework/server/AgencyLinkColumns.h"

#include <QHash>

AgencyLinkColumns::TTarget AgencyLinkColumns::Of(const QString &Column)
{
    static const QHash<QString, TTarget> targets = [] {
        // Shared by five columns, since clients, vendors and agents all point to Profile rows.
        const TTarget profile{QStringLiteral("Profile"), QStringLiteral("ProfileNo")};
        return QHash<QString, TTarget>{
            {QStringLiteral("PROFILE_LINKNO"), profile},
            {QStringLiteral("CLIENT_LINKNO"), profile},
            {QStringLiteral("VENDOR_LINKNO"), profile},
            {QStringLiteral("AGENT_LINKNO"), profile},
            {QStringLiteral("PRIMARYAGENT_LINKNO"), profile},
            {QStringLiteral("INVOICE_LINKNO"), {QStringLiteral("Invoice"), QStringLiteral("InvoiceNo")}},
            {QStringLiteral("BOOKING_LINKNO"), {QStringLiteral("Booking"), QStringLiteral("BookingNo")}},
            {QStringLiteral("BRANCH_LINKNO"), {QStringLiteral("Branch"), QStringLiteral("BranchNo")}},
            {QStringLiteral("PAYMENT_LINKNO"), {QStringLiteral("Payment"), QStringLiteral("PaymentNo")}},
        };
    }();
    // The keys are upper case, so the name is raised to match; an unknown one yields a default
    // TTarget, whose empty Table makes Valid() false.
    return targets.value(Column.toUpper());
}
