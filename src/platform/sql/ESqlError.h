#pragma once

#include "platform/Exception.h"

#include <QList>

// What went wrong, independent of the engine. PostgreSQL SQLSTATEs and
// Firebird status codes both map onto these.
enum class TSqlErrorKind {
    Other,
    UniqueViolation,
    ForeignKeyViolation,
    NotNullViolation,
    CheckViolation,
    UserException,      // raised by the schema's own procedures and triggers
    LoginFailed,
    Cancelled,
    LockConflict,       // deadlock, update conflict, lock wait timeout
    ConnectionLost,
    DatabaseUnavailable,
    DataError,          // truncation, overflow, bad conversion
    SqlSyntax,          // bad statement, unknown table, column or routine
};

// A database error. ErrorCode() is the Firebird status code; on PostgreSQL
// the SQLSTATE is mapped onto the Firebird code of the same meaning, so
// callers check one number on both engines (335544665 unique key,
// 335544517 exception raised by the schema, 335544472 bad login ...).
class ESqlError : public Exception
{
public:
    explicit ESqlError(const QString &message);
    ESqlError(const QString &message, TSqlErrorKind kind, qint64 errorCode, const QString &sqlState,
              const QList<qint64> &allCodes = {}, int batchRow = -1);

    QString ClassName() const override { return QStringLiteral("ESqlError"); }

    TSqlErrorKind Kind() const { return m_kind; }
    qint64 ErrorCode() const { return m_errorCode; }
    QString SqlState() const { return m_sqlState; }
    // Every Firebird code of the status vector (one for PostgreSQL).
    const QList<qint64> &AllCodes() const { return m_allCodes; }
    // The row of TSqlStatement::ExecuteBatch that failed, counted from 0; -1 otherwise.
    int BatchRow() const { return m_batchRow; }
    // The engine's message without the "Batch row N: " of a batch row's error.
    QString RowMessage() const;

    // True when the message is the engine's own text, as the driver got it;
    // false once the program has put its own message in its place.
    bool EngineText() const { return m_engineText; }
    void SetEngineText(bool Value) { m_engineText = Value; }

    // True when the error is this code or one of the same kind: Matches(335544349)
    // holds for a unique-key violation whichever of its codes the engine gave.
    bool Matches(qint64 iscCode) const;

    static TSqlErrorKind KindOfIscCode(qint64 code);
    static TSqlErrorKind KindOfSqlState(const QString &sqlState);
    static qint64 IscCodeOfSqlState(const QString &sqlState);

private:
    TSqlErrorKind m_kind = TSqlErrorKind::Other;
    qint64 m_errorCode = 0;
    QString m_sqlState;
    QList<qint64> m_allCodes;
    int m_batchRow = -1;
    bool m_engineText = false;
};

// The server went away or the link broke; the connection must be reopened.
class ESqlConnectionLost : public ESqlError
{
public:
    using ESqlError::ESqlError;
    QString ClassName() const override { return QStringLiteral("ESqlConnectionLost"); }
};

// The running statement was cancelled (TSqlConnection::Cancel).
class ESqlCancelled : public ESqlError
{
public:
    using ESqlError::ESqlError;
    QString ClassName() const override { return QStringLiteral("ESqlCancelled"); }
};

// Wrong user name or password.
class ESqlLoginFailed : public ESqlError
{
public:
    using ESqlError::ESqlError;
    QString ClassName() const override { return QStringLiteral("ESqlLoginFailed"); }
};

namespace SqlErrors {
// Raises the exception class that fits the kind.
[[noreturn]] void Raise(const QString &message, TSqlErrorKind kind, qint64 errorCode, const QString &sqlState,
                        const QList<qint64> &allCodes = {}, int batchRow = -1);
// Raises the error again, of the same class, as the failure of one batch row:
// "Batch row 3: " and the engine's message.
[[noreturn]] void RaiseForBatchRow(const ESqlError &error, int row);
}
