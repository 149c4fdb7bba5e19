/*
 * Builds the name-to-value map that goes with the open-item query, and checks beforehand that a
 * payee is there to query for. Params first writes the entries common to the profile types,
 * leaving out most criteria that are blank or unset, then lets the profile type add or replace
 * some. The order matters, because the settlement branch removes dates that the common part has
 * already written. Neither function keeps state; a blank group or a blank payee name is reported
 * by throwing.
 */
#include "payments/client/PaymentItemCriteria.h"

#include "platform/Exception.h"

#include <QDateTime>

namespace PaymentItemCriteria
{
namespace
{
// Gives midnight at the start of the day, so a bound carries no time of its own.
QVariant Day(const QDate &D)
{
    return QDateTime(D, QTime(0, 0));
}
} // namespace

QVariantMap Params(const TCriteria &C)
{
    QVariantMap p;
    p.insert(QStringLiteral("ProfileType"), QString::number(C.ProfileType));
    if (C.IssueFrom.isValid())
        p.insert(QStringLiteral("FromDate"), Day(C.IssueFrom));
    // Items issued after the payment never belong to it.
    const QDate to = C.IssueTo.isValid() && C.IssueTo < C.PaymentDate ? C.IssueTo : C.PaymentDate;
    // The earlier of the two dates wins: issue dates up to 10 March with a payment of 5 March give
    // 5 March.
    if (to.isValid())
        p.insert(QStringLiteral("ToDate"), Day(to));
    if (C.DepartFrom.isValid())
        p.insert(QStringLiteral("DepartFromDate"), Day(C.DepartFrom));
    if (C.DepartTo.isValid())
        p.insert(QStringLiteral("DepartToDate"), Day(C.DepartTo));
    // The card flag counts for clients alone; other profile types send "N" even when ByCard is
    // set.
    p.insert(QStringLiteral("PaidByCC"), C.ProfileType == 0 && C.ByCard ? QStringLiteral("Y") : QStringLiteral("N"));
    if (!C.InvoiceGroup.isEmpty())
        p.insert(QStringLiteral("InvoiceGroup"), C.InvoiceGroup);
    p.insert(QStringLiteral("InvoiceNumFrom"), C.InvoiceNumFrom);
    p.insert(QStringLiteral("InvoiceNumTo"), C.InvoiceNumTo);
    if (!C.Traveler.isEmpty())
        p.insert(QStringLiteral("Passenger"), C.Traveler.toUpper());
    if (!C.TicketNo.isEmpty())
        p.insert(QStringLiteral("TicketNo"), C.TicketNo);
    if (!C.ConfirmNo.isEmpty())
        p.insert(QStringLiteral("ConfirmNo"), C.ConfirmNo.toUpper());
    // A chosen branch group outranks the checked branches. With all branches checked, a list is
    // sent only if the user is restricted to certain ones; with none checked, there is no branch
    // condition. The test for BranchCount > 0 keeps an empty branch list from passing as "all
    // checked", since 0 equals 0.
    if (C.BranchGroup != -1) {
        p.insert(QStringLiteral("BranchGroup"), C.BranchGroup);
    } else if (C.BranchCount > 0 && C.CheckedBranches.size() == C.BranchCount) {
        if (C.AllowBranchList != QLatin1String("*") && !C.AllowBranchList.isEmpty())
            p.insert(QStringLiteral("BranchList"), C.AllowBranchList);
    } else if (C.CheckedBranches.size() == 1) {
        p.insert(QStringLiteral("BranchNo"), C.CheckedBranches.first());
    } else if (C.CheckedBranches.size() > 1) {
        QStringList numbers;
        for (int b : C.CheckedBranches)
            numbers << QString::number(b);
        // Branches 3 and 7 become "3,7"; a single branch goes out as BranchNo instead.
        p.insert(QStringLiteral("BranchList"), numbers.join(QLatin1Char(',')));
    }
    if (C.InvoiceRecNo != 0)
        p.insert(QStringLiteral("InvoiceRecNo"), C.InvoiceRecNo);
    p.insert(QStringLiteral("UDIDSel"), C.UDIDSel);
    p.insert(QStringLiteral("UDIDCond"), C.UDIDCond);
    p.insert(QStringLiteral("UDIDVal"), C.UDIDVal);

    // Shared by clients and vendors, which differ here only in the message for a blank group. It
    // writes straight into p, and its exception leaves Params without a result.
    const auto whose = [&](const QString &GroupMessage) {
        switch (C.Whose) {
        case TCriteria::wDifferent:
            // With no other profile picked, this falls back to the payee.
            p.insert(QStringLiteral("ProfileNo"), C.OtherProfileNo > 0 ? C.OtherProfileNo : C.PayeeNo);
            break;
        case TCriteria::wGroup:
            if (C.Group.trimmed().isEmpty())
                throw Exception(GroupMessage);
            p.insert(QStringLiteral("ProfileGroup"), C.Group);
            break;
        case TCriteria::wAll:
            break;
        case TCriteria::wInterfaceId:
            p.insert(QStringLiteral("ProfileId"), C.InterfaceId);
            break;
        case TCriteria::wPayee:
            p.insert(QStringLiteral("ProfileNo"), C.PayeeNo);
            break;
        }
        // Narrows the choice made above whichever case it was, "all" included.
        if (C.HomeHostNo != -1)
            p.insert(QStringLiteral("HomeHostNo"), C.HomeHostNo);
    };
    if (C.ProfileType == 0) {
        whose(QStringLiteral("Client Group Must Be Specified"));
    } else if (C.ProfileType == 1) {
        if (C.PayableFrom.isValid())
            p.insert(QStringLiteral("FromDatePayable"), Day(C.PayableFrom));
        if (C.PayableTo.isValid())
            p.insert(QStringLiteral("ToDatePayable"), Day(C.PayableTo));
        whose(QStringLiteral("Vendor Group Must Be Specified"));
        p.insert(QStringLiteral("VendorSubmitTo"), C.VendorSubmitTo);
    } else if (C.ProfileType == 4) {
        // Settlements are selected by their own date range. The issue dates must be removed first,
        // or one would stay in force wherever the matching ARC date is blank.
        p.remove(QStringLiteral("FromDate"));
        p.remove(QStringLiteral("ToDate"));
        if (C.ARCFrom.isValid())
            p.insert(QStringLiteral("FromDate"), Day(C.ARCFrom));
        if (C.ARCTo.isValid())
            p.insert(QStringLiteral("ToDate"), Day(C.ARCTo));
        if (!C.ARCNo.isEmpty())
            p.insert(QStringLiteral("ARCNo"), C.ARCNo);
        p.insert(QStringLiteral("ARCIncItems"), C.ARCIncItems);
    }
    return p;
}

// The number is tested first, so a matched profile passes whatever the text holds. Blank text
// throws, while a typed name without a profile just returns false.
bool HasPayee(const QString &PayeeText, qint64 PayeeNo)
{
    if (PayeeNo > 0)
        return true;
    if (PayeeText.trimmed().isEmpty())
        throw Exception(QStringLiteral("Name Is Missing."));
    return false;
}
} // namespace PaymentItemCriteria
