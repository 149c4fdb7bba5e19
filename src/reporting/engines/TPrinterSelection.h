#pragma once

#include <QPrinter>
#include <QString>

#include <functional>

// The program's current printer switched to a printer of the system by its
// name for a while (a check run on the check printer) and given back as it
// was when the selection ends, also after a failure.
class TPrinterSelection
{
public:
    explicit TPrinterSelection(const QString &PrinterName);
    ~TPrinterSelection();
    TPrinterSelection(const TPrinterSelection &) = delete;
    TPrinterSelection &operator=(const TPrinterSelection &) = delete;

    // Points Printer at the system's printer of that name; raises when the
    // system has none of that name. Replaceable: tests print to files.
    static std::function<void(QPrinter &Printer, const QString &PrinterName)> Select;

private:
    void Restore();
    QString m_name;
    QString m_file;
    QPrinter::OutputFormat m_format = QPrinter::NativeFormat;
};
