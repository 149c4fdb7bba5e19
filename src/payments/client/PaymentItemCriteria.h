#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantMap>

// The open-item criteria of the payment dialog as plain values, and the
// parameters of the open-item query they give.
namespace PaymentItemCriteria
{
struct TCriteria
{
    // Profile type index: 0 client, 1 vendor, 4 settlement.
    int ProfileType = 0;
    qint64 PayeeNo = 0;
    QDate PaymentDate;
    bool ByCard = false;

    QDate IssueFrom, IssueTo, DepartFrom, DepartTo;
    QString InvoiceGroup;
    qint64 InvoiceNumFrom = 0, InvoiceNumTo = 0;
    QString Traveler, TicketNo, ConfirmNo;
    // -1: no branch group chosen.
    qint64 BranchGroup = -1;
    QList<int> CheckedBranches;
    int BranchCount = 0;
    // The user's permitted branches, "*" for all.
    QString AllowBranchList = QStringLiteral("*");
    qint64 InvoiceRecNo = 0;
    int UDIDSel = -1;
    int UDIDCond = 0;
    QString UDIDVal;

    // Whose items: 0 none chosen (the payee), 1 a different one, 2 a group,
    // 3 all, 4 by interface id (vendors).
    enum TWhose { wPayee, wDifferent, wGroup, wAll, wInterfaceId };
    TWhose Whose = wPayee;
    qint64 OtherProfileNo = 0;
    QString Group;
    QString InterfaceId;
    // IC code (clients) or host (vendors), -1 none.
    qint64 HomeHostNo = -1;

    QDate PayableFrom, PayableTo;
    int VendorSubmitTo = 0;

    QDate ARCFrom, ARCTo;
    QString ARCNo;
    int ARCIncItems = 0;
};

// Raises "Client Group Must Be Specified" or "Vendor Group Must Be
// Specified" for a blank group.
QVariantMap Params(const TCriteria &C);
// Whether the query may run for the payee field: raises "Name Is Missing."
// when nothing is typed; false when a typed name matched no profile.
bool HasPayee(const QString &PayeeText, qint64 PayeeNo);
} // namespace PaymentItemCriteria
