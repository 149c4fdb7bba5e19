#pragma once
// How a payroll import talks to its user: the windows give message boxes,
// tests give recorders.

#include <QString>

#include <functional>

struct TPayrollImportHooks
{
    // A paycheck that cannot be imported (OK and Cancel); false when the
    // user chose to stop the import.
    std::function<bool(const QString &Message)> Problem;
    // An error while a paycheck's records were added (OK only).
    std::function<void(const QString &Message)> Error;
    // The closing count (information).
    std::function<void(const QString &Message)> Information;
    // Whether the number is an active detail account; unset, all pass.
    std::function<bool(qint32 GLNo)> AccountValid;
};
