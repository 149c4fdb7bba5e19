#pragma once

#include <QDateTime>
#include <QString>

// A temporary copy of an attachment handed to another program: which row it
// came from and how it looked when written, to tell later whether the user
// changed it.
struct TFileObj
{
    qint64 AttachNo = 0;
    QDateTime Timestamp;
    qint64 Size = 0;
    QString Filename;
};
