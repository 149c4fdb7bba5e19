#pragma once

#include "database/permissions/BaseUserPermissions.h"

#include <QString>

// What the logged-in user may do in the back-office program. Module levels:
// 0 read only, 1 read and write, 2 read, write and delete; 3 means none of
// these (the state before filling). Group numbers of -1 mean no group.
class TKDVUserPermissions : public TBaseUserPermissions
{
public:
    static constexpr qint32 NoLevel = 3;
    static constexpr qint32 NoGroup = -1;

    TKDVUserPermissions();
    // Authorization keeps its value.
    void Reset() override;

    bool KDVEnabled = false;
    qint32 InvoicePermissions = NoLevel;
    qint32 PaymentPermissions = NoLevel;
    qint32 ProfilePermissions = NoLevel;
    qint32 GLPermissions = NoLevel;
    qint32 AllowBankGroup = NoGroup;
    qint32 AllowBranchGroup = NoGroup;
    qint32 AllowGLBranchGroup = NoGroup;
    bool EnableViewFullCCNo = false;
    bool EnableCCReportGenerator = false;
    bool DisableJEClosedPeriod = false;
    qint32 AllowVoidPayMethods = 0;
    bool AlwaysTrackVoidPay = false;
    bool ViewOwnRemindersOnly = false;
    qint32 Authorization = 0;
    // Comma-separated numbers; "*" means all.
    QString AllowBankList;
    QString AllowBranchList;
    QString AllowGLBranchList;
    QString DisabledMenuItems;
};
