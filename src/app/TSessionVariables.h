#pragma once

#include <QString>

// The program-wide values of the running session: what the command line
// and the login fill, and the copies of the user's rights and of the
// session's facts that the rest of the program reads. One instance per
// process (Current); main thread only.
struct TSessionVariables
{
    static TSessionVariables &Current();

    // Filled by the command line and the login.
    QString LoginName;
    QString LoginPassword;
    QString AliasName;
    // In-process sessions only; empty through an application server.
    QString DatabasePath;
    // Empty: in process (two-tier).
    QString AppServerName;

    // Unattended runs: no dialogs, no alarms, no prompts.
    bool BatchMode = false;
    bool AutoInterface = false;
    QString InterfaceFileName;
    QString BatchReportList;
    QString BatchEmailAddress;

    // Always ending in "/" when not empty.
    QString UpdateCheckURL;
    bool ForceUpdateCheck = false;
    bool SkipUpdateCheck = false;
    // The shared program folder, with a trailing "/" when known.
    QString CommonFilesFolder;
    // The program files the update check looks after, joined by ";".
    QString UpdateFileList;

    // Copies of the user's permissions and of session facts, set at login.
    QString DisabledMenuTags;
    int InvoicePermissionLevel = 3;
    int PaymentPermissionLevel = 3;
    int ProfilePermissionLevel = 3;
    int GLPermissionLevel = 3;
    // The allowed bank, branch and G/L-branch lists live with the lookup lists the
    // pickers read (TGlobalLookupLists).
    bool EnableViewFullCCNo = false;
    bool EnableCCReportGenerator = false;
    bool DisableJEClosedPeriod = false;
    int AllowVoidPayMethods = 0;
    bool TrackVoidPayments = false;
    int CountryVersionNo = 1;
    bool DatabaseEncrypted = false;
    bool TableVersionKnown = false;
    QString AgencyName;

    // Back to the values of a process that has just started.
    void Clear() { *this = TSessionVariables(); }
};
