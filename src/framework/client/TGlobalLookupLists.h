#pragma once
// The program-wide lookup lists that pick lists and check lists read: one line per entry,
// fields separated by TAB, field 1 the entry's number. Empty until the login-time loader
// fills them. Also the user's three allowed lists, copied at login from the permission
// set: "*" for all, else a comma list of numbers; empty means no permission.
//
// Lines (1-based fields):
//   BankList        BankNo, Remarks, CurrCode, ConvRate, GLBranch_LinkNo, IsActive, Name,
//                   RoutingNo, AccountNo, ACHCompanyName, ACHCompanyID, ACHEntryDesc,
//                   ACHDescriptorLine
//   BranchList      BranchNo, BranchId, Name, ARCNo, IsActive, GL branch, check bank,
//                   card-merchant bank, EFT bank
//   GLBranchList    GLBranchNo, Name
//   ARCNoList       ARCNo, Name
//   HostCodeList, HomeCodeList   HomeHostNo, Code, Description
//   CurrencyRateList             FromCurr, RateValue
//
// Read and written on the main thread only.

#include <QtCore/QString>
#include <QtCore/QStringList>

class TGlobalLookupLists
{
public:
    QStringList BankList;
    QStringList BranchList;
    QStringList GLBranchList;
    QStringList ARCNoList;
    QStringList HostCodeList;
    QStringList HomeCodeList;
    QStringList CurrencyRateList;

    QString AllowedBankList;
    QString AllowedBranchList;
    QString AllowedGLBranchList;

    // The process-wide lists.
    static TGlobalLookupLists& Instance();

    // At logout and program end: the permissions go, the lists stay until refilled.
    void ClearAllowedLists();
    // Everything, as at program start.
    void Clear();
};
