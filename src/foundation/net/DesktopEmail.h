#pragma once

#include "foundation/net/BaseEmail.h"

#include <memory>

// Hands the message to the user's own mail client through xdg-email, which
// always opens the compose window (so Review is in effect always on). Failures
// are only logged; one retry. After a successful hand-off the attachment files
// are left in place, because the mail client reads them later.
class TDesktopEmail : public TBaseEmail
{
public:
    // Raises Exception "MAPI Not Installed." when xdg-email cannot be found.
    TDesktopEmail();

    void Send() override;

    static QString MailProgram(); // empty when not installed

private:
    bool Run(QString &error) const;

    QString m_program;
};

// The sender for the desktop, or none (logged) when the desktop has no mail
// hand-off. The caller fills and frees it.
std::unique_ptr<TBaseEmail> CreateDefaultEmail();
