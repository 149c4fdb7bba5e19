#pragma once

// What the session tests share: registry files and alias folders of their
// own, the embedded-alias set-up, and a scripted user in place of the
// desktop's dialogs and message boxes.

#include "app/ProgramStart.h"
#include "app/TLoginPrompts.h"
#include "app/TSessionVariables.h"
#include "controls/ControlErrors.h"
#include "database/aliases/AliasLocations.h"
#include "platform/RegistryStore.h"

#include <QDialog>
#include <QDir>
#include <QTemporaryDir>

#include <functional>

// Answers the session's questions from a script and records what it was shown.
class TScriptedUser : public TLoginPrompts
{
public:
    // Each dialog in turn; none left: Cancel.
    QList<std::function<int(QDialog &)>> Dialogs;
    bool OkCancelAnswer = false;
    QList<bool> RetryAnswers;
    // "dialog <name>", "message <text>", "info <text>", "error <text>",
    // "ask <text>", "retry <caption>: <text>", in order.
    QStringList Shown;

    int Exec(QDialog &D) override
    {
        Shown << "dialog " + D.objectName();
        if (Dialogs.isEmpty())
            return QDialog::Rejected;
        return Dialogs.takeFirst()(D);
    }
    void ShowMessage(const QString &Text) override { Shown << "message " + Text; }
    void ShowInformation(const QString &Text) override { Shown << "info " + Text; }
    void ShowError(const QString &Text) override { Shown << "error " + Text; }
    void ShowNotice(const QString &Text) override { Shown << "notice " + Text; }
    bool AskOkCancel(const QString &Text) override
    {
        Shown << "ask " + Text;
        return OkCancelAnswer;
    }
    bool AskRetryCancel(const QString &Caption, const QString &Text) override
    {
        Shown << "retry " + Caption + ": " + Text;
        return RetryAnswers.isEmpty() ? false : RetryAnswers.takeFirst();
    }
};

// Files of one test: the user's and the machine's registry, the alias
// folders; the scripted user in place; fresh session variables.
struct TAppTestEnvironment
{
    QTemporaryDir Dir;
    TScriptedUser User;

    TAppTestEnvironment()
    {
        RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, Dir.filePath("user.ini"));
        AliasLocations::SetLocalFolder(Dir.filePath("local"));
        AliasLocations::SetGlobalFolder(Dir.filePath("global"));
        QDir().mkpath(Dir.filePath("local"));
        QDir().mkpath(Dir.filePath("global"));
        TLoginPrompts::SetCurrent(&User);
        ControlErrors::SetHandler([this](QWidget *, const QString &M) { User.Shown << "refused " + M; });
        TSessionVariables::Current().Clear();
    }
    ~TAppTestEnvironment()
    {
        TLoginPrompts::SetCurrent(nullptr);
        ControlErrors::SetHandler({});
        TSessionVariables::Current().Clear();
    }
};
