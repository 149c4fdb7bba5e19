/*
 * Runs a query on a worker thread while the calling thread waits, first in short polls and then,
 * for longer work, in a modal progress window. The window and the worker share the connection's
 * CancelQuery and QueryProgress: Cancel sets the first, and the timer reads both to update the
 * text or close the window. RunRemoteQueryThread clears them, starts the thread, joins it and only
 * then turns a failure or a cancel into an exception.
 */
#include "controls/TfmReportProcessingDlg.h"

#include "controls/DialogKeys.h"
#include "controls/TQueryProcessingThread.h"
#include "foundation/text/Misc.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TDMBaseLocalDatasnap.h"
#include "platform/Exception.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <memory>

TfmReportProcessingDlg::TfmReportProcessingDlg(QWidget *Owner, TDMAppServerClient *Connection)
    : TfmBaseDlg(Owner, true), m_connection(Connection)
{
    setObjectName(QStringLiteral("fmReportProcessingDlg"));
    // The customized hints give a title bar without a close button, which leaves Button1 as the
    // visible way out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(294, 105);
    Label1 = new QLabel(QStringLiteral("Processing..."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    Label1->setGeometry(10, 24, 280, 33);
    QFont f = Label1->font();
    f.setFamily(QStringLiteral("Tahoma"));
    Label1->setFont(f);
    Button1 = new QPushButton(QStringLiteral("Cancel"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(110, 68, 75, 25);
    DialogKeys::SetCancelButton(Button1);
    connect(Button1, &QPushButton::clicked, this, &TfmReportProcessingDlg::Button1Click);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &TfmReportProcessingDlg::Timer1Timer);
}

TDMAppServerClient *TfmReportProcessingDlg::Connection() const
{
    return m_connection ? m_connection : TDMAppServerClient::ProcessConnection();
}

bool TfmReportProcessingDlg::Cancelled() const
{
    const TDMAppServerClient *c = Connection();
    return c && c->CancelQuery;
}

void TfmReportProcessingDlg::SetLabelCaption(const QString &Value)
{
    Label1->setText(Value);
    // Paints at once, so the text shows even while the caller keeps the event loop from running.
    Label1->repaint();
}

void TfmReportProcessingDlg::SetLabelCaption(const QString &Value, bool &Cancel)
{
    SetLabelCaption(Value);
    // Lets a waiting click on Cancel reach Button1Click before the flag is read.
    QApplication::processEvents();
    Cancel = Cancelled();
}

void TfmReportProcessingDlg::Button1Click()
{
    if (TDMAppServerClient *c = Connection())
        c->CancelQuery = true;
    // Ends only the modal loop; the thread may still be running, and RunRemoteQueryThread waits
    // for it afterwards.
    reject();
}

void TfmReportProcessingDlg::Timer1Timer()
{
    // Each tick stops the timer and restarts it only while the thread is running, so no tick
    // follows accept().
    Timer1->stop();
    if (!QueryThread || QueryThread->isFinished()) {
        accept();
        return;
    }
    if (Cancelled()) {
        QueryThread->requestInterruption();
    } else {
        // Null for any other kind of thread, which then shows only QueryProgress. Fetched rows
        // come first: with 250 records and a progress of 40, the text reports the 250.
        auto *qt = qobject_cast<TQueryProcessingThread *>(QueryThread);
        const TDMAppServerClient *c = Connection();
        if (qt && qt->RecordCount() > 0)
            SetLabelCaption(Misc::FormatTabArgs(QStringLiteral("Fetching Results... %1"),
                                                QString::number(qt->RecordCount())));
        else if (c && c->QueryProgress > 0)
            SetLabelCaption(Misc::FormatTabArgs(QStringLiteral("Processing... %1"), QString::number(c->QueryProgress)));
    }
    Timer1->start();
}

bool TfmReportProcessingDlg::RunRemoteQueryThread(QThread *QT, const QString &WindowCaption, const QString &CancelMsg,
                                                  QWidget *ParentForm, TDMBaseLocalDatasnap *DM, bool FetchAll)
{
    // Takes ownership before the check below, so QT is freed on every way out, exceptions
    // included.
    std::unique_ptr<QThread> thread(QT);
    if (!thread && !DM)
        throw Exception(QStringLiteral("RunRemoteQueryThread: no query thread and no data module"));
    TDMAppServerClient *connection = DM ? &DM->DMAppServerClient() : TDMAppServerClient::ProcessConnection();
    if (connection) {
        // Must precede the start: a flag left from an earlier cancel would make this run end as
        // cancelled too.
        connection->CancelQuery = false;
        connection->QueryProgress = 0;
    }
    if (!thread)
        thread = std::make_unique<TQueryProcessingThread>(DM, FetchAll);

    struct TCursor
    {
        TCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
        ~TCursor() { QApplication::restoreOverrideCursor(); }
    };
    bool answer = true;
    {
        TCursor hourglass;
        // Freeing waits until the thread has ended, also when something below raises.
        struct TJoin
        {
            // Declared after the cursor and inside the thread's scope, so it is destroyed first:
            // the join comes before the cursor is restored and the thread freed. Destroying a
            // running QThread would abort the program.
            QThread &T;
            ~TJoin() { T.wait(); }
        } join{*thread};
        thread->start();
        for (int pass = 1; pass <= GracePasses && !thread->isFinished(); ++pass) {
            QApplication::processEvents();
            // Ten waits of 10 ms and twenty of 100 ms make 2.1 s; a quick query ends the loop
            // early and never shows the window.
            if (thread->wait(QDeadlineTimer(pass <= 10 ? 10 : 100)))
                break;
        }
        if (!thread->isFinished()) {
            TfmReportProcessingDlg dlg(ParentForm, connection);
            dlg.QueryThread = thread.get();
            dlg.setWindowTitle(Misc::FormatTabArgs(QStringLiteral("Processing %1"), WindowCaption));
            dlg.Timer1->start();
            dlg.exec();
            answer = !dlg.Cancelled();
        }
        thread->wait();
    }
    // Read only after the join, when the thread no longer writes its message. After a cancel the
    // query's own error is dropped in favour of the cancel message below.
    if (auto *qt = qobject_cast<TQueryProcessingThread *>(thread.get()))
        if (!qt->ExceptionMsg().isEmpty() && !(connection && connection->CancelQuery))
            throw Exception(qt->ExceptionMsg());
    if (connection && connection->CancelQuery)
        throw Exception(CancelMsg.isEmpty() ? QStringLiteral("Query Cancelled") : CancelMsg);
    return answer;
}
