#pragma once
// The rights of the logged-in user the payment screens read: the payment
// permission level (0 read only, 1 read/write, 2 read/write/delete, 3 none,
// 4 create), the pay methods the user may void (bit n-1 for method n),
// whether voided payments are always tracked, the right to see full card
// numbers and the permitted branches.

#include <QString>

class TDMAppServerClient;

struct TPaymentUserRights
{
    int PaymentPermissions = 3;
    qint32 AllowVoidPayMethods = 0;
    bool TrackVoidPayments = false;
    bool EnableViewFullCCNo = false;
    QString AllowBranchList = QStringLiteral("*");

    // In process the login's own set, over the application server the
    // user's profile read again. Connection null: the process's.
    static TPaymentUserRights Read(TDMAppServerClient *Connection);
};
