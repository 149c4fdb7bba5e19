#pragma once
// Where a control's refusal reaches the user: the message box the desktop shows for a
// failure that no caller caught. Tests put a recorder in its place.

#include <QtCore/QString>

#include <exception>
#include <functional>

class QWidget;

namespace ControlErrors {

using THandler = std::function<void(QWidget* Parent, const QString& Message)>;

// The text a user sees for E: an Exception's own message, else what().
QString MessageOf(const std::exception& E);

// Shows the message of E (an Exception's own text, else what()); an empty result
// (ENoRecords) as information, any other as an error.
void Show(QWidget* Parent, const std::exception& E);
void ShowMessage(QWidget* Parent, const QString& Message);
// A notice, not a failure: an information box titled with the window's caption.
void ShowInformation(QWidget* Parent, const QString& Message);

// Runs Action; a failure is shown, as the desktop shows a failure no handler caught, and
// the result is false.
bool Run(QWidget* Parent, const std::function<void()>& Action);

// Replaces the message box; an empty handler brings it back. Returns the previous one.
THandler SetHandler(THandler Handler);

} // namespace ControlErrors
