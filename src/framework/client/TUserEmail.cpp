#include "framework/client/TUserEmail.h"

#include "foundation/log/DebugLog.h"
#include "foundation/net/DesktopEmail.h"
#include "framework/client/TDMLocalUserProfile.h"

TUserEmail::TUserEmail(TDMAppServerClient *Connection) : m_connection(Connection) {}

int TUserEmail::Mode()
{
    if (m_mode == -2)
        m_mode = TDMBaseLocalDatasnap::Create<TDMLocalUserProfile>(m_connection)->UserMailMode();
    return m_mode;
}

void TUserEmail::Send()
{
    RefuseLineBreaks();
    const int mode = Mode();
    const bool addressed = !ToRecipients.join(QString()).trimmed().isEmpty();
    const bool hasServer = mode >= 0;
    // Only a message with an address can leave without the user.
    bool viaServer = hasServer && addressed && (mode == 1 || !Review);
    if (!viaServer && TDesktopEmail::MailProgram().isEmpty()) {
        if (!hasServer || !addressed)
            RaiseNoMailProgram();
        viaServer = true;
    }
    if (viaServer) {
        DebugLog().Add(QStringLiteral("Sending e-mail via the user's mail server: ") + Subject);
        TDMBaseLocalDatasnap::Create<TDMLocalUserProfile>(m_connection)
            ->SendUserMail(ToRecipients, Subject, Body, Attachments);
        return;
    }
    TDesktopEmail desktop;
    desktop.ToRecipients = ToRecipients;
    desktop.Attachments = Attachments;
    desktop.Subject = Subject;
    desktop.Body = Body;
    desktop.Review = Review;
    desktop.DeleteAttachments = false; // ours to delete, or the mail program's to read
    desktop.Send();
    // Handed over: the mail program reads the files later.
    DeleteAttachments = false;
}
