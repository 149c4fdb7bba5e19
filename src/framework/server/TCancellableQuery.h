#pragma once
#include <QString>
#include <functional>

class TSqlResult;
class TSqlStatement;

// Opens (or executes) a statement on a worker thread while the calling
// thread reports progress and watches for a cancel. The calling thread
// never touches the connection while the worker runs; a cancel stops the
// statement through the connection and waits until the worker has really
// finished, so no worker outlives its query.
class TCancellableQuery
{
public:
    // Reports (Msg, Progress) to the client; returns true when it asks to cancel.
    using TNotify = std::function<bool(const QString &Msg, int Progress)>;
    using TLog = std::function<void(const QString &Msg, int Priority)>;

    TCancellableQuery(TSqlStatement &Statement, TNotify Notify, TLog Log, QString ClassName);

    // Open (IsExecute false) or Execute; returns the affected rows of an
    // Execute. Raises ECancelThreadException with CancelMsg ("Thread
    // Execution Cancelled" when empty) after a cancel, EQueryExecuteException
    // when the statement failed.
    qint64 Run(bool IsExecute, const QString &StatusMsg, const QString &CancelMsg, int StepMs = 5000);

    // After an Open: the worker also fetched the first row (an engine may do
    // all its work there), and this says whether there was one. Hand the
    // result on with TQueryResultDataSet's AtFirstRow.
    bool HasFirstRow() const { return m_hasFirstRow; }
    // The transaction only reads: after a cancel it is rolled back and
    // started again (a read-only transaction always is).
    void SetRestartAfterCancel(bool Value) { m_restartAfterCancel = Value; }
    // The open result after an Open.
    TSqlResult *Result() const { return m_result; }

    // Poll interval after Elapsed whole seconds: 100 ms up to 10 s, 500 ms
    // up to 30 s, StepMs after that.
    static int PollInterval(qint64 ElapsedSeconds, int StepMs);

private:
    TSqlStatement &m_statement;
    TNotify m_notify;
    TLog m_log;
    QString m_className;
    bool m_hasFirstRow = false;
    TSqlResult *m_result = nullptr;
    bool m_restartAfterCancel = false;
};
