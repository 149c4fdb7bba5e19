#include "appserver/core/EngineErrorTexts.h"

#include "platform/sql/ESqlError.h"

namespace EngineErrorTexts
{
namespace
{
constexpr qint64 kStringTruncation = 335544914;
constexpr qint64 kNumericOutOfRange = 335544779;
constexpr qint64 kArithmetic = 335544321;
constexpr qint64 kConversion = 335544334;
} // namespace

QString ProgramMessage(const ESqlError &Error)
{
    if (!Error.EngineText())
        return QString();
    const QString state = Error.SqlState();
    const QList<qint64> &codes = Error.AllCodes();
    // Firebird reports a value refused while its parameters are bound under
    // "Dynamic SQL Error" first: the kind is taken from the codes that follow.
    const bool aboutAValue = Error.Kind() == TSqlErrorKind::DataError || state.startsWith(QLatin1String("22")) ||
                             codes.contains(kArithmetic) || codes.contains(kStringTruncation) ||
                             codes.contains(kConversion);
    if (!aboutAValue)
        return QString();
    if (state == QLatin1String("22001") || codes.contains(kStringTruncation))
        return QStringLiteral("A Value Is Too Long For Its Field");
    if (state == QLatin1String("22003") || codes.contains(kNumericOutOfRange) ||
        (codes.contains(kArithmetic) && !codes.contains(kConversion)))
        return QStringLiteral("A Number Is Out Of Range For Its Field");
    // Conversion errors (335544334, 22P02, 22007 ...) and the rest of the kind.
    return QStringLiteral("A Value Is Not Valid For Its Field");
}
} // namespace EngineErrorTexts
