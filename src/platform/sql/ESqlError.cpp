/*
 * Sorts database errors into TSqlErrorKind and throws the exception class that fits. An SQLSTATE
 * is first turned into a numeric code, and kIscKinds gives that code its kind, so errors reported
 * in either form end in one classification. SqlErrors::Raise picks the class from the kind, and
 * RaiseForBatchRow sends an existing error through it again with a row number in front of the
 * text.
 */
#include "platform/sql/ESqlError.h"

namespace {

struct IscKind
{
    qint64 code;
    TSqlErrorKind kind;
};

const IscKind kIscKinds[] = {
    {335544665, TSqlErrorKind::UniqueViolation},   // violation of PRIMARY or UNIQUE KEY constraint
    {335544349, TSqlErrorKind::UniqueViolation},   // duplicate value in unique index
    {335544466, TSqlErrorKind::ForeignKeyViolation},
    {335544838, TSqlErrorKind::ForeignKeyViolation},
    {335544839, TSqlErrorKind::ForeignKeyViolation},
    {335544347, TSqlErrorKind::NotNullViolation},   // validation error for column
    {335544558, TSqlErrorKind::CheckViolation},
    {335544517, TSqlErrorKind::UserException},
    {335544848, TSqlErrorKind::UserException},
    {335544472, TSqlErrorKind::LoginFailed},
    {335544794, TSqlErrorKind::Cancelled},
    {335544336, TSqlErrorKind::LockConflict},
    {335544345, TSqlErrorKind::LockConflict},
    {335544451, TSqlErrorKind::LockConflict},
    {335544878, TSqlErrorKind::LockConflict},
    {335544721, TSqlErrorKind::ConnectionLost},
    {335544726, TSqlErrorKind::ConnectionLost},
    {335544727, TSqlErrorKind::ConnectionLost},
    {335544741, TSqlErrorKind::ConnectionLost},
    {335544648, TSqlErrorKind::ConnectionLost},
    {335544528, TSqlErrorKind::ConnectionLost},
    {335544856, TSqlErrorKind::ConnectionLost},
    {335544344, TSqlErrorKind::DatabaseUnavailable},
    {335544321, TSqlErrorKind::DataError},
    {335544914, TSqlErrorKind::DataError},
    {335544334, TSqlErrorKind::DataError},         // conversion error
    {335544569, TSqlErrorKind::SqlSyntax},
};

// Every code given here also has a row in kIscKinds; a new one without it would turn its SQLSTATE
// into Other.
struct StateCode
{
    const char *state;
    qint64 code;
};

// Exact SQLSTATEs first; classes ("08") are matched on their first two characters.
const StateCode kStateCodes[] = {
    {"23505", 335544665}, {"23503", 335544466}, {"23502", 335544347}, {"23514", 335544558},
    {"P0001", 335544517}, {"28P01", 335544472}, {"28000", 335544472}, {"57014", 335544794},
    {"40001", 335544451}, {"40P01", 335544336}, {"55P03", 335544345}, {"57P01", 335544528},
    {"57P02", 335544528}, {"57P03", 335544528}, {"3D000", 335544344}, {"22001", 335544914},
    {"22003", 335544321}, {"42601", 335544569}, {"42P01", 335544569}, {"42703", 335544569},
    {"42883", 335544569},
};

} // namespace

namespace {
// E is the concrete class and is taken by value, so throw keeps the derived type for catch; an
// ESqlError parameter would slice it.
template <class E> [[noreturn]] void RaiseEngineText(E error)
{
    error.SetEngineText(true);
    throw error;
}
} // namespace

ESqlError::ESqlError(const QString &message) : Exception(message) {}

// With allCodes empty, a non-zero errorCode becomes the one entry, so Matches can search
// m_allCodes alone; code 0 leaves the list empty.
ESqlError::ESqlError(const QString &message, TSqlErrorKind kind, qint64 errorCode, const QString &sqlState,
                     const QList<qint64> &allCodes, int batchRow)
    : Exception(message), m_kind(kind), m_errorCode(errorCode), m_sqlState(sqlState),
      m_allCodes(allCodes.isEmpty() && errorCode ? QList<qint64>{errorCode} : allCodes), m_batchRow(batchRow)
{
}

// An error with code 335544665 also matches 335544349, as both are UniqueViolation. Other is left
// out, or two unrelated unknown codes would match.
bool ESqlError::Matches(qint64 iscCode) const
{
    if (m_allCodes.contains(iscCode))
        return true;
    const TSqlErrorKind k = KindOfIscCode(iscCode);
    return k != TSqlErrorKind::Other && k == m_kind;
}

TSqlErrorKind ESqlError::KindOfIscCode(qint64 code)
{
    for (const IscKind &k : kIscKinds)
        if (k.code == code)
            return k.kind;
    return TSqlErrorKind::Other;
}

qint64 ESqlError::IscCodeOfSqlState(const QString &sqlState)
{
    // Exact states come before the classes: 22001 gives 335544914, while an unlisted state
    // starting with 22 falls through to 335544321. A state found neither way gives 0, which
    // KindOfIscCode maps to Other.
    for (const StateCode &s : kStateCodes)
        if (sqlState == QLatin1String(s.state))
            return s.code;
    if (sqlState.startsWith(QLatin1String("08")))
        return 335544741;
    if (sqlState.startsWith(QLatin1String("22")))
        return 335544321;
    if (sqlState.startsWith(QLatin1String("42")))
        return 335544569;
    return 0;
}

TSqlErrorKind ESqlError::KindOfSqlState(const QString &sqlState)
{
    return KindOfIscCode(IscCodeOfSqlState(sqlState));
}

void SqlErrors::Raise(const QString &message, TSqlErrorKind kind, qint64 errorCode, const QString &sqlState,
                      const QList<qint64> &allCodes, int batchRow)
{
    // RaiseEngineText does not return, so no case falls into the next. Kinds without a case here
    // go out as ESqlError with the kind kept.
    switch (kind) {
    case TSqlErrorKind::ConnectionLost:
        RaiseEngineText(ESqlConnectionLost(message, kind, errorCode, sqlState, allCodes, batchRow));
    case TSqlErrorKind::Cancelled:
        RaiseEngineText(ESqlCancelled(message, kind, errorCode, sqlState, allCodes, batchRow));
    case TSqlErrorKind::LoginFailed:
        RaiseEngineText(ESqlLoginFailed(message, kind, errorCode, sqlState, allCodes, batchRow));
    default:
        RaiseEngineText(ESqlError(message, kind, errorCode, sqlState, allCodes, batchRow));
    }
}

QString ESqlError::RowMessage() const
{
    // The prefix must be spelled as in RaiseForBatchRow. For row 3, "Batch row 3: duplicate" gives
    // "duplicate"; without a row, or with other text in front, the message comes back whole.
    const QString prefix = QStringLiteral("Batch row %1: ").arg(m_batchRow);
    return m_batchRow >= 0 && Message().startsWith(prefix) ? Message().mid(prefix.size()) : Message();
}

void SqlErrors::RaiseForBatchRow(const ESqlError &error, int row)
{
    // The row goes in first, so a %1 inside the error's own message is left alone. Passing the
    // kind on makes Raise choose the class by the same rule as before.
    Raise(QStringLiteral("Batch row %1: %2").arg(row).arg(error.Message()), error.Kind(), error.ErrorCode(),
          error.SqlState(), error.AllCodes(), row);
}
