#pragma once
// Runs one client module's query off the GUI thread. Two-tier the server module runs on
// this thread with a pooled connection; three-tier the call waits here for the server.
// A failure is kept as ExceptionMsg for the GUI thread, which raises it.

#include <QString>
#include <QThread>

#include <atomic>

class TDMBaseLocalDatasnap;

class TQueryProcessingThread : public QThread
{
    Q_OBJECT

public:
    TQueryProcessingThread(TDMBaseLocalDatasnap *DM, bool FetchAll, QObject *Parent = nullptr);

    TDMBaseLocalDatasnap *DM() const { return m_dm; }
    bool FetchAll() const { return m_fetchAll; }
    // Rows fetched so far while fetching every packet.
    int RecordCount() const { return m_recordCount; }
    // Read once the thread has ended.
    QString ExceptionMsg() const { return m_exceptionMsg; }

protected:
    void run() override;

private:
    TDMBaseLocalDatasnap *m_dm;
    bool m_fetchAll;
    std::atomic<int> m_recordCount{0};
    QString m_exceptionMsg;
};
