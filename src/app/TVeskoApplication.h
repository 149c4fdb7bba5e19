#pragma once

#include <QApplication>

#include <exception>

// The desktop program's application object. A failure that leaves an event
// handler is logged with its stack as a critical entry and shown, as the
// desktop shows a failure nobody caught; the program goes on.
class TVeskoApplication : public QApplication
{
    Q_OBJECT

public:
    TVeskoApplication(int &Argc, char **Argv);

    bool notify(QObject *Receiver, QEvent *Event) override;

    // Logs E with the stack (priority 9) and shows its message.
    static void ExceptionHandler(const std::exception &E);
};
