#pragma once
// The progress window of a long query or report: a text, a Cancel button and, while it
// watches a query thread, a timer that shows the server's progress and closes the window
// when the thread ends. Cancel raises the connection's cancel flag, which asks the server
// to stop; the thread then ends on its own.

#include "controls/TfmBaseDlg.h"

#include <QPointer>

class QLabel;
class QPushButton;
class QThread;
class QTimer;
class TDMAppServerClient;
class TDMBaseLocalDatasnap;

class TfmReportProcessingDlg : public TfmBaseDlg
{
    Q_OBJECT

public:
    // Connection: the session whose cancel flag Cancel raises (null: the process-wide one).
    explicit TfmReportProcessingDlg(QWidget *Owner = nullptr, TDMAppServerClient *Connection = nullptr);

    QLabel *Label1 = nullptr;
    QPushButton *Button1 = nullptr;
    QTimer *Timer1 = nullptr;
    QThread *QueryThread = nullptr; // watched, not owned

    // The connection's cancel flag; false without a connection.
    bool Cancelled() const;
    void SetLabelCaption(const QString &Value);
    // A report's status callback: shows Value and answers whether to cancel.
    void SetLabelCaption(const QString &Value, bool &Cancel);

    // Runs QT, or a new query thread over DM, and waits; the window shows only when the
    // work lasts beyond about 2.1 s. True when the user did not cancel. Raises the query's
    // failure, and after a cancel CancelMsg or "Query Cancelled". QT, when given, is
    // owned from here on. Either QT or DM must be given.
    static bool RunRemoteQueryThread(QThread *QT, const QString &WindowCaption, const QString &CancelMsg,
                                     QWidget *ParentForm, TDMBaseLocalDatasnap *DM, bool FetchAll);

    // Tests: the grace period before the window shows, in passes of 10 and 100 ms.
    static constexpr int GracePasses = 30;

public slots:
    void Button1Click();
    void Timer1Timer();

private:
    TDMAppServerClient *Connection() const;
    QPointer<QObject> m_connectionGuard;
    TDMAppServerClient *m_connection = nullptr;
};
