#pragma once

#include <QString>
#include <QtGlobal>

// The most an attachment may store: the archive of a compressed
// attachment, the file itself otherwise.
namespace AttachmentLimits
{
constexpr qint64 MaxAttachmentSize = 8388608;

// "The attachment you are trying to save is too large: 8,388,609 bytes. ..."
QString TooLargeMessage(qint64 Size);
// Raises TooLargeMessage when Size is over the limit.
void CheckSize(qint64 Size);
} // namespace AttachmentLimits
