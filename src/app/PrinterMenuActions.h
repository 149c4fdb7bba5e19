#pragma once

class QWidget;

// File > Printer Setup and Utilities > Setup > Printer Defaults: the printers a user
// picks there reach the report dialogs and the rest of the program at once.
namespace PrinterMenuActions
{
// The system's print dialog; the printer chosen becomes the report printer.
void PrinterSetup(QWidget *Owner);
// The per-user printer defaults dialog, modal.
void PrinterDefaults(QWidget *Owner);
} // namespace PrinterMenuActions
