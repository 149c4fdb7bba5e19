#include "foundation/net/BaseEmail.h"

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
    Attachments.clear();
    Subject.clear();
}
