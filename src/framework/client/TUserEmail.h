#pragma once

#include "foundation/net/BaseEmail.h"

class TDMAppServerClient;

// The session user's mail: a message the user reviews goes to the desktop
// mail program; one that needs no review (statements to many clients, a
// batch) goes through the user's own mail server when the user profile sets
// one, and every message does when its default mode says so. When neither
// can take a message the user is told (EEmailNotTaken or the mail server's
// own error), never left guessing.
class TUserEmail : public TBaseEmail
{
public:
    // Connection null: the process-wide connection.
    explicit TUserEmail(TDMAppServerClient *Connection = nullptr);

    void Send() override;

private:
    int Mode();

    TDMAppServerClient *m_connection;
    int m_mode = -2; // not asked yet
};
