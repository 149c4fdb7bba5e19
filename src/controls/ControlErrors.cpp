/*
 * Brings messages and caught exceptions to the user through a message box, or through one handler
 * that replaces it for the whole process. Run hands what it catches to Show, which takes the text
 * from MessageOf and normally ends in ShowMessage.
 */
#include "controls/ControlErrors.h"

#include "controls/ENoRecords.h"
#include "platform/Exception.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QWidget>

namespace ControlErrors {

namespace {
THandler& Current()
{
    // Made on first use, so it exists even for a call during static initialisation; it starts
    // empty, which selects the message boxes.
    static THandler H;
    return H;
}
} // namespace

void ShowMessage(QWidget* Parent, const QString& Message)
{
    if (Current()) {
        Current()(Parent, Message);
        return;
    }
    QMessageBox::critical(Parent ? Parent->window() : nullptr, QApplication::applicationDisplayName(), Message);
}

void ShowInformation(QWidget* Parent, const QString& Message)
{
    if (Current()) {
        Current()(Parent, Message);
        return;
    }
    QWidget* window = Parent ? Parent->window() : nullptr;
    const QString title = window && !window->windowTitle().isEmpty() ? window->windowTitle()
                                                                      : QApplication::applicationDisplayName();
    QMessageBox::information(window, title, Message);
}

QString MessageOf(const std::exception& E)
{
    if (const auto* X = dynamic_cast<const Exception*>(&E))
        return X->Message();
    return QString::fromUtf8(E.what());
}

void Show(QWidget* Parent, const std::exception& E)
{
    // Nothing found is no failure: an information box, unless a recorder stands in.
    if (dynamic_cast<const ENoRecords*>(&E) && !Current()) {
        QMessageBox::information(Parent ? Parent->window() : nullptr, QApplication::applicationDisplayName(),
                                 MessageOf(E));
        return;
    }
    // With a handler set, ENoRecords comes here too, so the handler receives it like any other
    // message.
    ShowMessage(Parent, MessageOf(E));
}

bool Run(QWidget* Parent, const std::function<void()>& Action)
{
    // Only exceptions derived from std::exception become false; anything else thrown passes on to
    // the caller.
    try {
        Action();
        return true;
    } catch (const std::exception& E) {
        Show(Parent, E);
        return false;
    }
}

THandler SetHandler(THandler Handler)
{
    // The old handler is moved out before the new one takes its place, so a caller can restore it
    // by passing the result back.
    THandler Old = std::move(Current());
    Current() = std::move(Handler);
    return Old;
}

} // namespace ControlErrors
