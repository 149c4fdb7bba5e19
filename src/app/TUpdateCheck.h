#pragma once

#include "app/TDownloadFile.h"
#include "foundation/net/WinHTTPRequest.h"

#include <QColor>
#include <QDateTime>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <vector>

// Keeps the program and its companion files current from an update server:
// manifests per channel (maintenance, feature enhancement, beta), release
// gates, one prompt, verified downloads and the installer program. There is
// no built-in server: without an address nothing is checked.
class TUpdateCheck
{
public:
    using TVersion = std::array<int, 4>;
    using TStatusCallback = std::function<void(const QString &Text, const QString &Caption)>;
    using TPromptCallback = std::function<int(const QString &Title, const QString &Body, const QString &UpdateCaption,
                                              const QString &ReleaseNotesURL, bool AllowSnooze, bool AllowOptOut,
                                              const QColor &HeadingColor)>;
    using TMessageCallback = std::function<bool(const QString &Text, const QString &Caption, bool OkCancel)>;

    TStatusCallback StatusCallback;
    TPromptCallback PromptCallback;
    TMessageCallback MessageCallback;
    TProgressProc ProgressCallback;
    // Injected for tests: the clock, a file's version, the temporary folder.
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };
    std::function<TVersion(const QString &File)> FileVersion;
    QString TempFolder;
    // Where the installer program is looked for first; the program's folder when empty.
    QString InstallerFolder;
    // Arguments a restart passes on (the program's own, its password taken out).
    QStringList RestartArgs;
    // Unattended runs install without restarting.
    bool NoRestart = false;
    // Starts the program anew and ends this one; tests replace it.
    std::function<void(const QStringList &Args)> Restart;
    // The program file name without extension, naming the settings key.
    QString ProgramBaseName;

    TUpdateCheck();

    // Results: -1 not due, cancelled; 0 nothing found or installed; 1 and 2
    // snoozed for a day or a week; 3 beta declined.
    int CheckForUpdates(const QString &AppList, const QString &ServerURL, bool AskRestart, bool Force, int Priority,
                        bool Feature, const QString &Channel, const QString &ProductCode);

    void SnoozeUpdateCheck(int Days);
    bool IsUpdateCheckDue(bool KeepDate);
    void SetBetaOptOut(bool Value);
    bool GetBetaOptOut();
    QString SettingsKey() const;
    // The server the check asks: the command line's address, else the one
    // kept in the user's settings ("UpdateCheckURL"); empty: none.
    QString ServerURL(const QString &FromCommandLine) const;
    // The shared program folder: "Common Files" beside the program's folder
    // when it exists, else the machine's setting "CommonFiles" under
    // "Software\VESKO"; with a trailing "/" when not empty.
    static QString GetCommonFilesFolder();

    // The checks themselves, also used on their own.
    static bool IsNewer(const TVersion &App, const TVersion &Package, bool FeatureOrBeta);
    static bool ParseUpdateFilename(const QString &Name, QString &FileName, QString &Version, TVersion &Numbers);
    static bool IsReleased(const QDate &ReleaseDate, int Priority, const QDate &Today);
    // Reads the manifest of the channel into File (following one redirect).
    void ReadUpdateManifest(TDownloadFile &File, bool Beta, bool Feature, bool Redirected = false);
    bool CheckForUpdate(TDownloadFile &File, int Priority, bool Feature, bool Beta);
    // Downloads into Folder and checks the SHA-256; raises on a mismatch (no file left).
    bool DownloadUpdate(const TDownloadFile &File, QString &Folder);
    // The installer program's exit code; raises when it failed.
    int RunInstallUpdates(const QStringList &Args);
    static QString UpdateDisplayName(const TDownloadFile &File);

    // The request of the running check (tests may make one for a single step).
    void OpenServer(const QString &ServerURL);

private:
    int CheckForUpdatesPass(const QStringList &Files, bool AskRestart, int Priority, bool Feature, bool Beta,
                            bool InstallerPass, const QString &ProductCode, bool OptInOffer);
    void InstallDownloadedUpdates(const QString &Folder, const std::vector<std::unique_ptr<TDownloadFile>> &Files);
    QString GetHTTPResponse(const QString &URL);
    void Status(const QString &Text, const QString &Caption = QString());
    void RestartApplication();

    std::unique_ptr<TWinHTTPRequest> m_request;
    QString m_sitePath;
};
