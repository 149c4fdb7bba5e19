/*
 * Lends the shared printer to another system printer for the lifetime of an object. The
 * constructor notes name, file and format before calling Select, and the destructor puts them back
 * through Restore.
 */
#include "reporting/engines/TPrinterSelection.h"

#include "platform/Exception.h"
#include "reporting/engines/TPrintRenderEngine.h"

std::function<void(QPrinter &, const QString &)> TPrinterSelection::Select = [](QPrinter &Printer,
                                                                               const QString &PrinterName) {
    Printer.setOutputFileName(QString());
    Printer.setOutputFormat(QPrinter::NativeFormat);
    // Qt switches to PDF output when the name is empty, which is why the format is checked below
    // as well as the name.
    Printer.setPrinterName(PrinterName);
    // An unknown name leaves the printer as it was: printing there would put
    // the job on the wrong printer.
    if (Printer.outputFormat() != QPrinter::NativeFormat || Printer.printerName() != PrinterName)
        throw Exception(QStringLiteral("Printer Not Found: ") + PrinterName);
};

TPrinterSelection::TPrinterSelection(const QString &PrinterName)
{
    QPrinter &p = TPrintRenderEngine::CurrentPrinter();
    m_name = p.printerName();
    m_file = p.outputFileName();
    m_format = p.outputFormat();
    try {
        Select(p, PrinterName);
    } catch (...) {
        // The destructor does not run for an object whose constructor raised, so the printer is
        // given back here.
        Restore();
        throw;
    }
}

TPrinterSelection::~TPrinterSelection()
{
    Restore();
}

void TPrinterSelection::Restore()
{
    QPrinter &p = TPrintRenderEngine::CurrentPrinter();
    // A printer that wrote PDF needs its format and file back, not a system printer's name.
    if (m_format == QPrinter::PdfFormat) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(m_file);
        return;
    }
    p.setOutputFileName(QString());
    p.setOutputFormat(QPrinter::NativeFormat);
    // Setting an empty name would switch the printer to PDF.
    if (!m_name.isEmpty())
        p.setPrinterName(m_name);
}
