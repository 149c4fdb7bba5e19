#pragma once

#include <QWidget>

class QPlainTextEdit;

// The program's log lines as they are written, for support work. The log
// may call from any thread; the lines are appended on the GUI thread, in
// the order the log produced them, without the writing thread waiting.
class TFmDebugWindow : public QWidget
{
    Q_OBJECT

public:
    QPlainTextEdit *Memo1 = nullptr;

    // Opens the one window (a second call does nothing); the log hands it
    // its recent lines at once.
    static void ShowDebugWindow();
    // The window, null when none is open.
    static TFmDebugWindow *Window();
    // Stops listening and frees the window.
    static void CloseDebugWindow();

protected:
    void showEvent(QShowEvent *E) override;

private:
    TFmDebugWindow();
    ~TFmDebugWindow() override;
    static void Listener(const QString &Line);
};
