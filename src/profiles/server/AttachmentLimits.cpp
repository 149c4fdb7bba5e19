/*
 * Refuses attachments over the size limit with an error that shows both sizes in groups of three
 * digits.
 */
#include "profiles/server/AttachmentLimits.h"

#include "foundation/text/FormatSettings.h"
#include "platform/Exception.h"

namespace
{
// "#,##0" with the session's thousand separator.
QString Grouped(qint64 Value)
{
    const QString digits = QString::number(qAbs(Value));
    const QChar separator = TFormatSettings::Current().ThousandSeparator;
    QString out;
    for (int i = 0; i < digits.size(); ++i) {
        // A separator goes in where the digits left are a multiple of three: 8388609 has seven, so
        // before i = 1 and i = 4, giving 8,388,609.
        if (i > 0 && (digits.size() - i) % 3 == 0 && !separator.isNull())
            out += separator;
        out += digits.at(i);
    }
    return Value < 0 ? QLatin1Char('-') + out : out;
}
} // namespace

namespace AttachmentLimits
{
QString TooLargeMessage(qint64 Size)
{
    return QStringLiteral("The attachment you are trying to save is too large: %1 bytes.  Maximum size of an "
                          "attachment is %2 bytes.")
        .arg(Grouped(Size), Grouped(MaxAttachmentSize));
}

void CheckSize(qint64 Size)
{
    // Exactly 8388608 bytes still passes.
    if (Size > MaxAttachmentSize)
        throw Exception(TooLargeMessage(Size));
}
} // namespace AttachmentLimits
