#pragma once
// After login, and after setup changes: the agency's global settings copied into
// TGlobalDefaults and TSessionValues, and the program-wide lookup lists rebuilt from
// the global lookups cache (TdmLocalGlobal::Instance()). The routines keep no state
// of their own beyond what the shell hands in through SetHooks. Main thread only.

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

class TDMLocalGlobalSettings;

namespace LoginSettings
{
struct THooks
{
    // The connection-wide settings module (TDMLocalAppMethods::dmGlobalSettings), required.
    TDMLocalGlobalSettings *Settings = nullptr;
    // Asks for the default country and area code when the agency has none; the
    // dialog ends the program when the user leaves it. Unset (unattended runs): no prompt.
    std::function<void(QString &CountryCode, QString &AreaCode)> PromptDefaultCodes;
    // The system's printer names, in order.
    std::function<QStringList()> PrinterNames;
    // Makes the printer current; a failure is ignored.
    std::function<void(const QString &PrinterName)> SetCurrentPrinter;
};
void SetHooks(const THooks &Hooks);
THooks &Hooks();

void LoadGlobalSettings(bool ReadPrinters, bool ReadGroups);

void BuildConversionRateList();
void BuildHomeHostLists();
void BuildBankList();
void BuildBranchList();
void BuildARCNumberList();
void BuildTravelTypeLists();
void BuildUDIDLists();
// After one of the lookup tables was saved, from whatever window: Build runs at once,
// so every picker offers the change without a new login. Nothing without a session's
// lookups; a failure to rebuild is logged and leaves the save standing.
void RebuildAfterSave(void (*Build)());
// The end-of-period date read again through TSessionValues::EOPDateReader.
void RefreshEOPDate();

// Position in the system printer list (exact name); -1 for an empty or unknown name.
int FindPrinterIndex(const QString &Name);
// The G/L branch of the branch list's line for BranchNo; -1 for a negative
// number, 0 when the list has no such branch.
int GetBranchGLBranchNo(int BranchNo);
} // namespace LoginSettings
