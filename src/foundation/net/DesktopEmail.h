#pragma once

#include "foundation/net/BaseEmail.h"

#include <memory>

// Raised when no mail program took a message; its text tells the user what
// to set up.
VESKO_EXCEPTION(EEmailNotTaken, Exception);

// Hands the message to the user's own mail client through xdg-email, which
// always opens the compose window (so Review is in effect always on). A
// failure is logged and tried once more; when that fails too the user is
// told (EEmailNotTaken), never left guessing. After a successful hand-off the
// attachment files are left in place, because the mail client reads them
// later.
class TDesktopEmail : public TBaseEmail
{
public:
    // Raises Exception "MAPI Not Installed." when xdg-email cannot be found.
    TDesktopEmail();

    void Send() override;

    static QString MailProgram(); // empty when not installed
    // The text shown when no mail program took a message.
    static QString NotTakenMessage(const QString &Reason);

private:
    bool Run(QString &error) const;

    QString m_program;
};

// Raises EEmailNotTaken for a desktop without xdg-email.
[[noreturn]] void RaiseNoMailProgram();

// The sender for the desktop, or none (logged) when the desktop has no mail
// hand-off. The caller fills and frees it.
std::unique_ptr<TBaseEmail> CreateDefaultEmail();
