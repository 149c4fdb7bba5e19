/*
 * Passes events on to Qt and catches any std::exception that leaves a handler, so that it is
 * logged and shown instead of ending the program.
 */
#include "app/TVeskoApplication.h"

#include "app/ProgramStart.h"
#include "controls/ControlErrors.h"
#include "controls/ENoRecords.h"
#include "controls/TTitleRoom.h"
#include "controls/TWheelGuard.h"

TVeskoApplication::TVeskoApplication(int &Argc, char **Argv) : QApplication(Argc, Argv)
{
    TWheelGuard::Install();
    TTitleRoom::Install();
}

bool TVeskoApplication::notify(QObject *Receiver, QEvent *Event)
{
    try {
        return QApplication::notify(Receiver, Event);
    } catch (const std::exception &e) {
        ExceptionHandler(e);
    }
    // Reached only after a caught exception: the event counts as not handled.
    return false;
}

void TVeskoApplication::ExceptionHandler(const std::exception &E)
{
    // An empty result is no fault worth a log line.
    if (!dynamic_cast<const ENoRecords *>(&E))
        ProgramStart::LogException(ControlErrors::MessageOf(E));
    ControlErrors::Show(activeWindow(), E);
}
