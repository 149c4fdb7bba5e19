/*
 * Holds the cleanup and header check shared by messages; destruction runs Clear, so attachment
 * files go with the message unless DeleteAttachments is off.
 */
#include "foundation/net/BaseEmail.h"

#include "platform/net/MailHeaders.h"

#include <QFile>

TBaseEmail::~TBaseEmail()
{
    Clear();
}

void TBaseEmail::Clear()
{
    ToRecipients.clear();
    if (DeleteAttachments)
        for (const QString &path : std::as_const(Attachments))
            QFile::remove(path);
    // With the list emptied, a later Clear, such as the destructor's, removes nothing twice.
    Attachments.clear();
    Subject.clear();
}

void TBaseEmail::RefuseLineBreaks(const QString &Sender) const
{
    const QString refusal = MailHeaders::LineBreakRefusal(ToRecipients + QStringList{Sender}, Subject, Attachments);
    if (!refusal.isEmpty())
        throw EEmailHeaderError(refusal);
}
