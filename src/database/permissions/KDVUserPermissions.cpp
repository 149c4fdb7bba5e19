/*
 * Brings the permission set to its unfilled state, at construction and again at each Reset. The
 * module levels go to NoLevel and not to 0, because 0 already grants reading.
 */
#include "database/permissions/KDVUserPermissions.h"

TKDVUserPermissions::TKDVUserPermissions()
{
    Reset();
}

void TKDVUserPermissions::Reset()
{
    TBaseUserPermissions::Reset();
    KDVEnabled = false;
    InvoicePermissions = PaymentPermissions = ProfilePermissions = GLPermissions = NoLevel;
    AllowBankGroup = AllowBranchGroup = AllowGLBranchGroup = NoGroup;
    EnableViewFullCCNo = false;
    EnableCCReportGenerator = false;
    DisableJEClosedPeriod = false;
    AllowVoidPayMethods = 0;
    AlwaysTrackVoidPay = false;
    ViewOwnRemindersOnly = false;
    AllowBankList.clear();
    AllowBranchList.clear();
    AllowGLBranchList.clear();
    DisabledMenuItems.clear();
}
