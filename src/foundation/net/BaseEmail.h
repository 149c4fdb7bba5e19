#pragma once

#include "platform/Exception.h"

#include <QString>
#include <QStringList>

// A message to send: filled, sent once and freed. Attachments are usually
// temporary files made for the message; they are deleted when the message
// is cleared or freed unless DeleteAttachments is turned off.
VESKO_EXCEPTION(EEmailHeaderError, Exception);

class TBaseEmail
{
public:
    TBaseEmail() = default;
    virtual ~TBaseEmail();
    TBaseEmail(const TBaseEmail &) = delete;
    TBaseEmail &operator=(const TBaseEmail &) = delete;

    // Empties recipients, attachments (deleting the files when asked) and
    // the subject; the body stays.
    void Clear();
    virtual void Send() = 0;
    // Raises EEmailHeaderError when a recipient, Sender or the subject holds
    // a line break: it would add recipients or headers of its own.
    void RefuseLineBreaks(const QString &Sender = QString()) const;

    QStringList ToRecipients; // one address per entry
    QStringList Attachments;  // one file path per entry
    QString Subject;
    QString Body;
    bool Review = false;      // let the user see and edit the message first
    bool DeleteAttachments = true;
};
