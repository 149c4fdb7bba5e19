#pragma once

#include <memory>

class TBaseEmail;

// What report dialogs and batches take from the session, set after every login: the
// login and alias, the agency's title lines, the header/footer lookup of the session's
// global lookups, the user's printers, and the mail server for batches e-mailed without
// review.
namespace ReportSessionSetup
{
void Fill();

// A sender through the mail server of the application server's "SMTP" settings; null
// when none is set up (no host). The sender address is "Sender", else the server
// login's user name.
std::unique_ptr<TBaseEmail> CreateUnattendedEmail();
} // namespace ReportSessionSetup
