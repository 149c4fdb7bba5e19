/*
 * Shows log lines in one separate window while the program runs. The log calls Listener, possibly
 * from another thread; Listener tidies the text and queues it to the GUI thread, which appends it
 * to the window if there still is one. ShowDebugWindow and CloseDebugWindow register and
 * unregister Listener around the window's life.
 */
#include "app/TFmDebugWindow.h"

#include "foundation/log/DebugLog.h"

#include <QApplication>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace
{
// A QPointer turns null by itself when the window is deleted.
QPointer<TFmDebugWindow> &Current()
{
    static QPointer<TFmDebugWindow> window;
    return window;
}
} // namespace

TFmDebugWindow::TFmDebugWindow() : QWidget(nullptr, Qt::Window)
{
    setObjectName(QStringLiteral("FmDebugWindow"));
    // Closing only hides the window; lines are still appended until CloseDebugWindow frees it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(Memo1);
    setWindowIcon(QApplication::windowIcon());
    resize(700, 400);
}

TFmDebugWindow::~TFmDebugWindow() = default;

void TFmDebugWindow::Listener(const QString &Line)
{
    // Any thread: the window is reached only on the GUI thread, through the
    // application object, which outlives every window.
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    QString text = Line;
    // appendPlainText starts a new paragraph itself, so one trailing line end is dropped: "a\r\n"
    // becomes "a".
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    if (text.isEmpty())
        return;
    // The text is captured by value, since Line may be gone when the call runs.
    QMetaObject::invokeMethod(
        app,
        [text] {
            if (TFmDebugWindow *window = Current())
                window->Memo1->appendPlainText(text);
        },
        Qt::QueuedConnection);
}

void TFmDebugWindow::ShowDebugWindow()
{
    if (Current())
        return;
    Current() = new TFmDebugWindow();
    DebugLog().RegisterListener(&TFmDebugWindow::Listener);
    Current()->show();
}

TFmDebugWindow *TFmDebugWindow::Window()
{
    return Current().data();
}

void TFmDebugWindow::CloseDebugWindow()
{
    if (!Current())
        return;
    // Unregistered before the delete; lines already queued then find a null window.
    DebugLog().RegisterListener(&TFmDebugWindow::Listener, true);
    delete Current().data();
    Current() = nullptr;
}

void TFmDebugWindow::showEvent(QShowEvent *E)
{
    if (windowTitle().isEmpty())
        setWindowTitle(QStringLiteral("Debug Window: ") + DebugLog().LogFilename());
    QWidget::showEvent(E);
}
