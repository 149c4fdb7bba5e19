/*
 * Asks an update server for newer packages, downloads them, checks their digests and hands them to
 * a separate installer program. CheckForUpdates opens the server and runs the same pass first for
 * the installer, then for the applications. A pass fills a TDownloadFile per program from its
 * manifest, keeps those that are newer and released, prompts once, downloads and installs. The
 * steps share m_request and m_sitePath, so OpenServer must come before a manifest or package is
 * fetched. Check date, snooze and beta refusal persist in the user's settings.
 */
#include "app/TUpdateCheck.h"

#include "foundation/log/DebugLog.h"
#include "foundation/system/MiscSystem.h"
#include "foundation/text/Misc.h"
#include "platform/Exception.h"
#include "platform/RegistryStore.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>

namespace {
void Log(const QString &Text)
{
    DebugLog().Add(Text);
}

// Two digits are a minimum width: 2 gives "02", 11 stays "11" and 105 stays "105". The manifest
// path and the release notes address both carry the minor version in this form.
QString Two(int N)
{
    return QStringLiteral("%1").arg(N, 2, 10, QLatin1Char('0'));
}

// Beta wins when both flags are set, the same order in which the manifest name and the prompt
// texts are chosen.
QString KindText(bool Feature, bool Beta)
{
    return Beta ? QStringLiteral("Beta") : Feature ? QStringLiteral("Feature Enhancement") : QStringLiteral("Maintenance");
}

// A manifest line key=value: the value ends at a further "=".
bool SplitLine(const QString &Line, QString &Key, QString &Value)
{
    const qsizetype eq = Line.indexOf(QLatin1Char('='));
    // Key and Value stay untouched here; ReadUpdateManifest then takes the whole line as a bare
    // file name.
    if (eq < 0)
        return false;
    Key = Line.left(eq).trimmed();
    Value = Line.mid(eq + 1).section(QLatin1Char('='), 0, 0).trimmed();
    return true;
}

// Tries the short date format of the default locale first, so the order of day and month follows
// the machine, then ISO. Text that fits neither comes back as an invalid date, which IsReleased
// treats as no release gate.
QDate ReadDate(const QString &Text)
{
    const QLocale l;
    QDate d = l.toDate(Text, l.dateFormat(QLocale::ShortFormat));
    if (!d.isValid())
        d = QDate::fromString(Text, Qt::ISODate);
    return d;
}
} // namespace

TUpdateCheck::TUpdateCheck()
{
    FileVersion = [](const QString &File) {
        // The numbers start at zero because CheckForUpdate reads a zero major version as a program
        // that was not found.
        TVersion v{};
        Misc::GetFileVersion(File, v[0], v[1], v[2], v[3]);
        return v;
    };
    ProgramBaseName = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

QString TUpdateCheck::ServerURL(const QString &FromCommandLine) const
{
    if (!FromCommandLine.isEmpty())
        return FromCommandLine;
    auto s = RegistryStore::Open(RegistryStore::TRoot::CurrentUser);
    return s->value(SettingsKey() + QStringLiteral("/UpdateCheckURL")).toString().trimmed();
}

QString TUpdateCheck::GetCommonFilesFolder()
{
    QString folder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../Common Files"));
    if (QFileInfo(folder).isDir()) {
        // Resolves the "..", so "/opt/app/../Common Files" becomes "/opt/Common Files".
        folder = QDir::cleanPath(folder);
    } else {
        auto s = RegistryStore::Open(RegistryStore::TRoot::LocalMachine);
        folder = s->value(RegistryStore::KeyPath(QStringLiteral("\\Software\\VESKO")) + QStringLiteral("/CommonFiles"))
                     .toString()
                     .trimmed();
    }
    // An empty result must stay empty to mean "none"; a slash added to it would name the root
    // folder.
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// The executable's base name is part of the key, so programs with different file names keep
// separate check dates, snoozes and beta refusals.
QString TUpdateCheck::SettingsKey() const
{
    return RegistryStore::KeyPath(QStringLiteral("\\Software\\vesko\\") + ProgramBaseName);
}

// Besides answering, a due check stamps the current time unless KeepDate is set. The stamp is
// written before the server is contacted, so a check that then fails still uses up the interval.
bool TUpdateCheck::IsUpdateCheckDue(bool KeepDate)
{
    auto s = RegistryStore::Open(RegistryStore::TRoot::CurrentUser);
    const QString key = SettingsKey() + QStringLiteral("/LastUpdateCheck");
    const QDateTime now = Now();
    bool due = true;
    if (s->contains(key)) {
        const QDateTime last = s->value(key).toDateTime();
        Log(QStringLiteral("Last check for updates was on ") + last.toString(Qt::ISODate));
        // An unreadable date counts as due. Exactly 24 hours is not yet due, and a date in the
        // future, as a snooze writes it, gives a negative difference and so is not due either.
        due = !last.isValid() || last.secsTo(now) > 24 * 3600;
    }
    if (!due) {
        Log(QStringLiteral("Last update check was within default interval, skipping"));
        return false;
    }
    if (!KeepDate)
        s->setValue(key, now);
    return true;
}

// Reuses the last-check date instead of a date of its own. With Days = 7 the stored date lies 6
// days ahead, and the 24 hours IsUpdateCheckDue adds make up the seventh; with Days = 1 it is
// simply now.
void TUpdateCheck::SnoozeUpdateCheck(int Days)
{
    auto s = RegistryStore::Open(RegistryStore::TRoot::CurrentUser);
    const QDateTime now = Now();
    // Due again once Days have passed: the interval is one day.
    s->setValue(SettingsKey() + QStringLiteral("/LastUpdateCheck"), now.addDays(Days - 1));
    Log(QStringLiteral("Snoozing Next Update Check until ") + now.date().addDays(Days).toString(Qt::ISODate));
}

void TUpdateCheck::SetBetaOptOut(bool Value)
{
    auto s = RegistryStore::Open(RegistryStore::TRoot::CurrentUser);
    s->setValue(SettingsKey() + QStringLiteral("/BetaOptOut"), Value);
}

bool TUpdateCheck::GetBetaOptOut()
{
    auto s = RegistryStore::Open(RegistryStore::TRoot::CurrentUser);
    return s->value(SettingsKey() + QStringLiteral("/BetaOptOut"), false).toBool();
}

bool TUpdateCheck::IsNewer(const TVersion &App, const TVersion &Package, bool FeatureOrBeta)
{
    if (Package[0] != App[0])
        return false;
    if (FeatureOrBeta)
        return Package[1] > App[1];
    return Package[1] == App[1] && (Package[2] > App[2] || (Package[2] == App[2] && Package[3] > App[3]));
}

bool TUpdateCheck::ParseUpdateFilename(const QString &Name, QString &FileName, QString &Version, TVersion &Numbers)
{
    Numbers = {};
    if (!Name.right(4).toUpper().endsWith(QLatin1String(".ZIP")))
        return false;
    const qsizetype us = Name.indexOf(QLatin1Char('_'));
    FileName = Name.left(us < 0 ? 0 : us);
    const QString rest = us < 0 ? Name : Name.mid(us + 1);
    Version = rest.left(rest.size() - 4);
    const QStringList parts = Version.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    // Parsed into a local first, so a part that is no number leaves Numbers at zeros and not half
    // filled.
    TVersion v{};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[size_t(i)] = parts[i].toInt(&ok);
        if (!ok)
            return false;
    }
    Numbers = v;
    return true;
}

// Priority decides how the release date counts: 0 waits seven days after it, so a release on the
// 10th is offered from the 17th; 1 starts on the day itself; 9 ignores the date. Other priorities
// hold back a dated package, but without a valid date the priority is not looked at.
bool TUpdateCheck::IsReleased(const QDate &ReleaseDate, int Priority, const QDate &Today)
{
    if (!ReleaseDate.isValid())
        return true;
    switch (Priority) {
    case 0:
        return Today >= ReleaseDate.addDays(7);
    case 1:
        return Today >= ReleaseDate;
    case 9:
        return true;
    default:
        return false;
    }
}

QString TUpdateCheck::UpdateDisplayName(const TDownloadFile &File)
{
    const qsizetype slash = File.FileName.indexOf(QLatin1Char('/'));
    return QStringLiteral("%1 (%2)").arg(slash < 0 ? File.FileName : File.FileName.mid(slash + 1), File.Version);
}

void TUpdateCheck::OpenServer(const QString &ServerURL)
{
    QString host;
    int port = 80;
    // The path is the part kept from this call; the request object takes the full address itself.
    TWinHTTPRequest::ParseHTTPURL(ServerURL, host, m_sitePath, port);
    // Manifest addresses are built by plain appending, so the path has to end in a slash.
    if (!m_sitePath.endsWith(QLatin1Char('/')))
        m_sitePath += QLatin1Char('/');
    m_request = std::make_unique<TWinHTTPRequest>(ServerURL);
}

// A status other than 200 is logged and returned as empty text, not raised. The manifest reader
// then finds no file name, and CheckForUpdate reports that there is no update.
QString TUpdateCheck::GetHTTPResponse(const QString &URL)
{
    m_request->OpenRequest(URL, QString(), QStringLiteral("application/x-www-form-urlencoded"));
    const int status = m_request->StatusCode();
    QString text;
    if (status != 200)
        Log(QStringLiteral("GetHTTPResponse Status Error: %1 %2/%3").arg(status).arg(m_request->HostName(), URL));
    else
        text = m_request->ResponseText();
    m_request->CloseRequest();
    return text;
}

// Expects File.DownloadURL to end in a slash, since the manifest name is appended directly. After
// a redirect the address has grown, and the package is fetched from the new place.
void TUpdateCheck::ReadUpdateManifest(TDownloadFile &File, bool Beta, bool Feature, bool Redirected)
{
    const QString name = Redirected ? QStringLiteral("filename.txt")
                         : Beta     ? QStringLiteral("betafilename.txt")
                         : Feature  ? QStringLiteral("minorfilename.txt")
                                    : QStringLiteral("filename.txt");
    // Cleared on the redirected read too, so a file name, date or digest from the first manifest
    // cannot be paired with the second one's package. ReleaseNotesURL and RegisterProc are kept
    // unless the second manifest sets them.
    File.DownloadFilename.clear();
    File.ReleaseDate = QDate();
    File.SHA256.clear();
    // The empty piece after a final line break has to go: it holds no "=", so the loop would take
    // it as a bare file name and overwrite the real one.
    QStringList lines = GetHTTPResponse(File.DownloadURL + name).split(QLatin1Char('\n'));
    // A final line break ends the last line; it starts no empty one.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (const QString &raw : lines) {
        const QString line = QString(raw).remove(QLatin1Char('\r'));
        QString key, value;
        if (!SplitLine(line, key, value)) {
            File.DownloadFilename = line;
            continue;
        }
        if (key.compare(QLatin1String("Filename"), Qt::CaseInsensitive) == 0)
            File.DownloadFilename = value;
        else if (key.compare(QLatin1String("RedirectURL"), Qt::CaseInsensitive) == 0) {
            // A redirected manifest may not redirect again, which limits the recursion to one
            // step.
            if (Redirected)
                continue;
            // The value extends the current folder: "hotfix/" on ".../app/5/02/" gives
            // ".../app/5/02/hotfix/". It needs its own trailing slash because the next manifest
            // name follows directly.
            File.DownloadURL += value;
            ReadUpdateManifest(File, Beta, Feature, true);
            // Lines after the redirect are not read; the second manifest has already filled File.
            return;
        } else if (key.compare(QLatin1String("ReleaseNotesURL"), Qt::CaseInsensitive) == 0)
            File.ReleaseNotesURL = value;
        else if (key.compare(QLatin1String("RegisterProc"), Qt::CaseInsensitive) == 0)
            File.RegisterProc = value;
        else if (key.compare(QLatin1String("ReleaseDate"), Qt::CaseInsensitive) == 0)
            File.ReleaseDate = ReadDate(value);
        else if (key.compare(QLatin1String("SHA256"), Qt::CaseInsensitive) == 0)
            File.SHA256 = value.toLower();
    }
    File.DownloadFilename = Misc::TrimBlanks(File.DownloadFilename);
}

// Returns true when File describes a package to offer, with address, name, version and digest
// filled in for DownloadUpdate. An empty AppName stands for the running program.
bool TUpdateCheck::CheckForUpdate(TDownloadFile &File, int Priority, bool Feature, bool Beta)
{
    const QString app = File.AppName.isEmpty() ? QCoreApplication::applicationFilePath() : File.AppName;
    const QString base = QFileInfo(app).completeBaseName();
    const TVersion v = FileVersion(app);
    // A maintenance check needs an installed version to compare with and stops here without one.
    // Feature and beta checks go on, and the version comparison further down is then skipped.
    if (v[0] == 0 && !Feature && !Beta) {
        Log(QStringLiteral("Application ") + app + QStringLiteral(" not found -- skipping update check."));
        return false;
    }
    try {
        Log(QStringLiteral("Checking for Update for ") + app);
        const QString kind = Feature ? QStringLiteral("Feature Enhancement") : KindText(false, Beta);
        Log(Misc::FormatTabArgs(QStringLiteral("Checking for %1 Updates for %2..."), kind + u'\t' + base));
        // For "app" at 5.2 a maintenance check reads "app/5/02/" and a feature or beta check
        // "app/5/", because those may move to another minor version.
        File.DownloadURL = m_sitePath + (Feature || Beta ? QStringLiteral("%1/%2/").arg(base).arg(v[0])
                                                         : QStringLiteral("%1/%2/%3/").arg(base).arg(v[0]).arg(Two(v[1])));
        ReadUpdateManifest(File, Beta, Feature);
        QString name = File.DownloadFilename;
        if (name.isEmpty()) {
            Log(QStringLiteral("Update File Not Found: ") + File.DownloadURL);
            return false;
        }
        // A folder in the manifest's file name moves into the address: "sub/app_5.2.4.0.zip" adds
        // "sub/" to DownloadURL and leaves "app_5.2.4.0.zip", the name used for the local file as
        // well.
        const qsizetype slash = name.indexOf(QLatin1Char('/'));
        if (slash >= 0) {
            File.DownloadURL += name.left(slash + 1);
            name = name.mid(slash + 1);
            File.DownloadFilename = name;
        }
        Log(QStringLiteral("Update Filename = ") + name);
        TVersion p{};
        // The result is not tested: an unparsed name leaves p at zeros, and IsNewer refuses a zero
        // major version for an application whose own is not zero.
        ParseUpdateFilename(name, File.FileName, File.Version, p);
        File.VerMajor = p[0];
        File.VerMinor = p[1];
        if (v[0] != 0 && !IsNewer(v, p, Feature || Beta)) {
            Log(QStringLiteral("Application ") + base + QStringLiteral(" is up to date"));
            return false;
        }
        if (!IsReleased(File.ReleaseDate, Priority, Now().date())) {
            Log(QStringLiteral("Update File Not Availble Yet (ReleaseDate=%1, UpdatePriority=%2)")
                    .arg(File.ReleaseDate.toString(Qt::ISODate))
                    .arg(Priority));
            return false;
        }
        return true;
    } catch (const std::exception &e) {
        Log(QStringLiteral("CheckForUpdate Exception: ") + QString::fromUtf8(e.what()));
        // Raised again so that the whole run stops; CheckForUpdates decides whether the user sees
        // it.
        throw;
    }
}

// Folder goes in and out. The first call with an empty Folder picks the temporary folder and adds
// the slash; later calls of the same pass reuse it, and the installation step builds the same
// paths from it.
bool TUpdateCheck::DownloadUpdate(const TDownloadFile &File, QString &Folder)
{
    if (Folder.isEmpty())
        Folder = TempFolder.isEmpty() ? QDir::tempPath() : TempFolder;
    if (!Folder.endsWith(QLatin1Char('/')))
        Folder += QLatin1Char('/');
    const QString target = Folder + File.DownloadFilename;
    Log(QStringLiteral("Downloading Update, Filename = ") + File.DownloadFilename + QStringLiteral(", Target Dir = ") +
        Folder);
    // Removes a leftover from an earlier run, so a file under this name can come only from this
    // download.
    QFile::remove(target);
    try {
        // Nothing unchecked is installed: the manifest must name the package's digest.
        if (File.SHA256.isEmpty())
            throw Exception(QStringLiteral("The update %1 has no checksum and was not installed").arg(File.DownloadFilename));
        m_request->OpenRequest(File.DownloadURL + File.DownloadFilename, QString(),
                               QStringLiteral("application/x-www-form-urlencoded"));
        bool ok = false;
        // The request must be closed on failure too, before the error goes on to the outer
        // handler.
        try {
            ok = m_request->DownloadFile(target, ProgressCallback);
        } catch (...) {
            m_request->CloseRequest();
            throw;
        }
        m_request->CloseRequest();
        if (!ok)
            throw Exception(QStringLiteral("Download Failed"));
        // The file object lives inside the try block, so an error closes it before the handler
        // deletes the target; Windows refuses to delete a file that is open without shared delete
        // access.
        QFile f(target);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        if (!f.open(QIODevice::ReadOnly) || !hash.addData(&f))
            throw Exception(QStringLiteral("Download Failed"));
        f.close();
        // toHex gives lower-case digits, which is why the manifest reader lower-cases the expected
        // digest.
        if (QString::fromLatin1(hash.result().toHex()) != File.SHA256)
            throw Exception(
                QStringLiteral("The downloaded update %1 is damaged (checksum mismatch) and was not installed")
                    .arg(File.DownloadFilename));
        Log(QStringLiteral("Download complete"));
        return true;
    } catch (const std::exception &e) {
        Log(QStringLiteral("DownloadUpdate Error: ") + QString::fromUtf8(e.what()));
        QFile::remove(target);
        throw;
    }
}

// Blocks the calling thread until the installer ends, without a time limit. Exit codes 0 and 2
// count as success and are returned; the others raise, with a message of its own for 5.
int TUpdateCheck::RunInstallUpdates(const QStringList &Args)
{
    const QString program = QStringLiteral("installupdates");
    QString installer;
    for (const QString &dir : {InstallerFolder, QCoreApplication::applicationDirPath()})
        if (!dir.isEmpty() && QFileInfo::exists(QDir(dir).filePath(program)))
            installer = QDir(dir).filePath(program);
    if (installer.isEmpty())
        throw Exception(QStringLiteral("InstallUpdates.exe file not found"));
    Log(QStringLiteral("Executing ") + installer + u' ' + Args.join(u' '));
    QProcess p;
    p.start(installer, Args);
    if (!p.waitForStarted())
        throw Exception(QStringLiteral("Installation w/o admin rights failed, Error=%1").arg(int(p.error())));
    p.waitForFinished(-1);
    // A crash has no usable exit code and is turned into -1, which ends in the general failure
    // below.
    const int code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    if (code != 0)
        Log(QStringLiteral("ShellExitCode=%1").arg(code));
    if (code == 5)
        throw Exception(QStringLiteral("The update could not be installed: the program's folder is not writable. "
                                       "Ask your administrator to install it."));
    if (code != 0 && code != 2)
        throw Exception(QStringLiteral("Installation failed, ExitCode=%1").arg(code));
    Log(QStringLiteral("Updates are installed"));
    return code;
}

// Builds one argument list for all packages: package path, target folder, and optionally the word
// "RegisterProc" with its value. The installer reads them by position, so the order matters.
void TUpdateCheck::InstallDownloadedUpdates(const QString &Folder,
                                            const std::vector<std::unique_ptr<TDownloadFile>> &Files)
{
    Log(QStringLiteral("Installing updates..."));
    QStringList args;
    for (const auto &f : Files) {
        if (!f->Downloaded)
            continue;
        const QString app = f->AppName.isEmpty() ? QCoreApplication::applicationFilePath() : f->AppName;
        args << Folder + f->DownloadFilename << QFileInfo(app).absolutePath() + QLatin1Char('/');
        if (!f->RegisterProc.isEmpty())
            args << QStringLiteral("RegisterProc") << f->RegisterProc;
    }
    // The packages are deleted whether the installation succeeds or raises; the error is passed on
    // after the cleanup.
    try {
        if (!args.isEmpty())
            RunInstallUpdates(args);
    } catch (...) {
        for (const auto &f : Files)
            QFile::remove(Folder + f->DownloadFilename);
        throw;
    }
    for (const auto &f : Files)
        QFile::remove(Folder + f->DownloadFilename);
}

void TUpdateCheck::Status(const QString &Text, const QString &Caption)
{
    if (StatusCallback)
        StatusCallback(Text, Caption);
}

void TUpdateCheck::RestartApplication()
{
    // The restart carries the arguments without the password: a new login asks for it.
    if (Restart) {
        Restart(RestartArgs);
        return;
    }
    // The new process is started first; exit then only asks the event loop to end, so control
    // still returns to the caller.
    QProcess::startDetached(QCoreApplication::applicationFilePath(), RestartArgs);
    QCoreApplication::exit(0);
}

// Returns 0 both when nothing was found and when updates were installed, so the caller cannot tell
// these apart. Another value is the prompt's answer, and then nothing has been downloaded.
int TUpdateCheck::CheckForUpdatesPass(const QStringList &Files, bool AskRestart, int Priority, bool Feature,
                                      bool Beta, bool InstallerPass, const QString &ProductCode, bool OptInOffer)
{
    const QString kind = KindText(Feature, Beta);
    std::vector<std::unique_ptr<TDownloadFile>> found;
    // An empty list becomes one empty entry, which stands for the running program.
    for (const QString &entry : Files.isEmpty() ? QStringList{QString()} : Files) {
        if (entry.isEmpty())
            Status(Misc::FormatTabArgs(QStringLiteral("Checking for %1 Updates..."), kind));
        else
            Status(Misc::FormatTabArgs(QStringLiteral("Checking for %1 Updates for %2..."),
                                       kind + u'\t' + QFileInfo(entry).fileName()),
                   Misc::FormatTabArgs(QStringLiteral("Checking for %1 Updates..."), kind));
        auto f = std::make_unique<TDownloadFile>();
        f->AppName = entry;
        if (CheckForUpdate(*f, Priority, Feature, Beta))
            found.push_back(std::move(f));
    }
    if (found.empty())
        return 0;
    // The address takes the version of the first package found: product "ABC" at 5.2 gives
    // "ABC502". Without a product code the prompt gets no release notes address.
    const QString notes =
        ProductCode.isEmpty()
            ? QString()
            : QStringLiteral("/veskolibrary/documentation/releasenotes/%1%2%3/index.html")
                  .arg(ProductCode)
                  .arg(found.front()->VerMajor)
                  .arg(Two(found.front()->VerMinor));
    // Zero means install, so without a prompt callback the updates go in unasked.
    int result = 0;
    if (PromptCallback) {
        Status(QString());
        QString list;
        for (const auto &f : found)
            list += UpdateDisplayName(*f) + QStringLiteral("\r\n");
        QString title, body, button;
        QColor colour(Qt::black);
        if (Beta) {
            title = QStringLiteral("Beta");
            body = QStringLiteral("Beta Updates are available for:\r\n\r\n%1\r\nDownload and update now or explore our "
                                  "release notes to learn more about the features and fixes for this release");
            button = QStringLiteral("Install Beta");
            colour = QColor(255, 165, 0);
        } else if (Feature) {
            title = QStringLiteral("Feature Enhancement");
            body = QStringLiteral("Feature Enhancements Updates are available for:\r\n\r\n%1\r\nDownload and update now "
                                  "or explore our release notes to learn more about the features and fixes for this "
                                  "release");
            button = QStringLiteral("Install Release");
            colour = QColor(0, 128, 0);
        } else {
            title = QStringLiteral("Maintenance");
            body = QStringLiteral("Maintenance Updates are available for:\r\n\r\n%1\r\nDownload and update now or "
                                  "explore our release notes to learn more about the fixes for this release");
            button = QStringLiteral("Install Fixes");
        }
        result = PromptCallback(QStringLiteral("%1 Updates Available").arg(title), body.arg(list), button, notes, true,
                                Beta && OptInOffer, colour);
    }
    switch (result) {
    case 1:
        SnoozeUpdateCheck(1);
        return 1;
    case 2:
        SnoozeUpdateCheck(7);
        return 2;
    case 3:
        SetBetaOptOut(true);
        return 3;
    case 0:
        break;
    default:
        return result;
    }
    Status(QStringLiteral("Downloading updates..."));
    QString folder;
    for (const auto &f : found) {
        Status(Misc::FormatTabArgs(QStringLiteral("Downloading %1..."), f->DownloadFilename));
        // A failed download raises and ends the pass, so the installer is not started with a
        // partial set.
        f->Downloaded = DownloadUpdate(*f, folder);
    }
    Status(QStringLiteral("Installing updates..."));
    InstallDownloadedUpdates(folder, found);
    // The installer's own update needs no restart, and returning here lets the second pass run.
    if (InstallerPass || NoRestart)
        return 0;
    // Without a message callback, or with AskRestart off, the restart follows without a question.
    if (MessageCallback && AskRestart &&
        !MessageCallback(QStringLiteral("Updates are installed. You need to restart the application for changes to "
                                        "take effect. Continue?"),
                         QStringLiteral("Information"), true)) {
        Log(QStringLiteral("Restart application for changes to take effect."));
        return 0;
    }
    RestartApplication();
    return 0;
}

// Errors derived from std::exception do not reach the caller once the check has begun: they are
// logged or shown, and result keeps the value it had before the failing pass.
int TUpdateCheck::CheckForUpdates(const QString &AppList, const QString &ServerURL, bool AskRestart, bool Force,
                                  int Priority, bool Feature, const QString &Channel, const QString &ProductCode)
{
    // No built-in update host.
    if (ServerURL.trimmed().isEmpty())
        return -1;
    const bool optOut = GetBetaOptOut();
    // "Y" turns beta on regardless of an earlier refusal; "O" does so until the user has declined,
    // and only then does the prompt offer to opt out. Other values leave beta off.
    const bool betaOn = Channel == QLatin1String("Y") || (Channel == QLatin1String("O") && !optOut);
    const bool optInOffer = Channel == QLatin1String("O") && !optOut;
    // Force skips the call entirely, so a forced check neither reads nor stamps the date. Feature
    // and beta checks keep the date and leave the maintenance interval as it was.
    if (!Force && !IsUpdateCheckDue(Feature || betaOn))
        return -1;
    int result = 0;
    try {
        TWinHTTPRequest::SetProxyServer();
        OpenServer(ServerURL);
        const QString installer =
            QDir(InstallerFolder.isEmpty() ? QCoreApplication::applicationDirPath() : InstallerFolder)
                .filePath(QStringLiteral("installupdates"));
        // The installer goes first so that the applications are installed by its updated version.
        result = CheckForUpdatesPass({installer}, AskRestart, Priority, Feature, betaOn, true, ProductCode, optInOffer);
        // After a week's snooze, a beta refusal or a cancel the applications are not checked. An
        // empty AppList makes the pass check the running program.
        if (result == 0 || result == 1)
            result = CheckForUpdatesPass(AppList.split(QLatin1Char(';'), Qt::SkipEmptyParts), AskRestart, Priority,
                                         Feature, betaOn, false, ProductCode, optInOffer);
    } catch (const EHTTPException &e) {
        // Server and connection errors go to the log alone, so being offline does not bring up a
        // message.
        Log(QString::fromUtf8(e.what()));
    } catch (const std::exception &e) {
        if (MessageCallback)
            MessageCallback(QString::fromUtf8(e.what()), QStringLiteral("Installation Error"), false);
        else
            Log(QString::fromUtf8(e.what()));
    }
    // Reached after success and after a handled error; the next fetch needs OpenServer again.
    m_request.reset();
    return result;
}
