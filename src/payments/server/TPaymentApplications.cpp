/*
 * Carries a payment's effects over to the booking, invoice or profile it settles, through
 * statements run on the caller's TPaymentStatements. The booking updates set a fixed status and
 * can be repeated without further effect, whereas the invoice and profile updates add to a running
 * sum, so each amount must be applied once.
 */
#include "payments/server/TPaymentApplications.h"

#include "payments/server/TPaymentStatements.h"

void TPaymentApplications::ApplyPayDetail(TPaymentStatements &Sql, const QString &ProfileType,
                                          const QVariant &BookingNo, const QVariant &InvoiceNo, qint64 Amount)
{
    const bool client = IsClient(ProfileType);
    const bool vendor = ProfileType == QLatin1String("V");
    if (!BookingNo.isNull() && BookingNo.toLongLong() > 0) {
        if (client)
            Sql.Exec(QStringLiteral("update Booking set ClientPayStatus_LinkCode='C' where BookingNo=:BookingNo and "
                                    "Agency_LinkNo=:AgencyNo"),
                     {{QStringLiteral("BookingNo"), BookingNo}});
        else if (vendor)
            Sql.Exec(QStringLiteral("update Booking set VendorPayStatus_LinkCode='C' where BookingNo=:BookingNo and "
                                    "Agency_LinkNo=:AgencyNo"),
                     {{QStringLiteral("BookingNo"), BookingNo}});
        // A booking takes precedence: the invoice is not touched when both numbers are given, nor
        // when the profile type matches neither side.
        return;
    }
    // The coalesce lets a null PartPayAmt count as zero, so 2500 gives 2500, and a later -2500
    // takes it back to 0.
    if (client && !InvoiceNo.isNull() && Amount != 0)
        Sql.Exec(QStringLiteral("update Invoice set PartPayAmt=coalesce(PartPayAmt,0)+:Amount where InvoiceNo=:InvoiceNo and "
                                "Agency_LinkNo=:AgencyNo"),
                 {{QStringLiteral("Amount"), Amount}, {QStringLiteral("InvoiceNo"), InvoiceNo}});
}

void TPaymentApplications::ApplyUnapplied(TPaymentStatements &Sql, int PayType, qint64 ProfileNo, qint64 AppExCr)
{
    if ((PayType != 1 && PayType != 2) || AppExCr == 0)
        return;
    Sql.Exec(QStringLiteral("update Profile set UnappliedBalance=coalesce(UnappliedBalance,0)+:AppExCr where "
                            "ProfileNo=:ProfileNo and ProfileType_LinkCode in ('I','C','V')"),
             {{QStringLiteral("AppExCr"), AppExCr}, {QStringLiteral("ProfileNo"), ProfileNo}});
}
