#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

class QFile;
class QProcess;
class TDMLocalCheckWriterChecks;
class TSectionDesigner;

// Checks on continuous-feed stock, printed as plain text: the layout is laid
// onto a page of characters (10 a inch, 6 lines a inch) as tall as one
// check, and each check goes out as exactly CheckHeight lines of at most 80
// Windows-1252 bytes, each ended by CR LF. "LPT1"/"LPT2" (with or without a
// colon) and any path starting with "/" are written directly; any other
// printer gets a raw job "Check Printing" for each check, with its copies.
class TCheckWriterRepRaw
{
public:
    // Pixels per inch of the layout's items; 0 reads the screen's.
    explicit TCheckWriterRepRaw(int PixPerInchX = 0, int PixPerInchY = 0);
    ~TCheckWriterRepRaw();
    TCheckWriterRepRaw(const TCheckWriterRepRaw &) = delete;
    TCheckWriterRepRaw &operator=(const TCheckWriterRepRaw &) = delete;

    // Lines of one check for a check of Inches: x 6, halves away from zero.
    static int LinesForLength(double Inches);
    // The device path of a port name ("LPT1", "lpt2:"); empty for any other
    // name. Taken from the machine's settings (\Software\VESKO\Ports),
    // /dev/lp0 and /dev/lp1 when not set.
    static QString PortDevice(const QString &PrinterName);

    TSectionDesigner &SectionDesigner1() { return *m_designer; }
    TDMLocalCheckWriterChecks *CheckWriterDM() const { return m_checks; }
    // Also makes the checks module answer the layout's merge fields.
    void SetCheckWriterDM(TDMLocalCheckWriterChecks *Value);

    int CheckHeight = 0;
    QString CheckPrinter;
    // The program the raw job is handed to (its standard input).
    QString SpoolerProgram = QStringLiteral("lp");

    int PixPerInchX() const { return m_pixX; }
    int PixPerInchY() const { return m_pixY; }
    bool PrintDirect() const { return m_direct; }

    // Opens the port or file, or starts the job.
    void InitPrinting();
    // Lays the current check out on an emptied page.
    void InitCheck();
    // Sends the page; the page itself is kept, so every copy is the same.
    void PrintCheck();
    // The current check with its copies is out: a printer queue's job is ended
    // (raising "PrintRawData Failed" when the queue refused it); the next check
    // starts a job of its own.
    void EndCheck();
    // Closes the port or ends the job; also done when the printer is freed
    // after an error or a cancel, so what was printed is not held back.
    void DonePrinting();

    // The page of the current check, line 1 first.
    const std::vector<QByteArray> &CheckBuffer() const { return m_buffer; }

private:
    void Place(const QString &Piece, int Line, int Column, int WidthChars);
    void Write(const QByteArray &Bytes);
    void StartJob();
    void Close(bool RaiseErrors);

    std::unique_ptr<TSectionDesigner> m_designer;
    TDMLocalCheckWriterChecks *m_checks = nullptr;
    int m_pixX = 96;
    int m_pixY = 96;
    bool m_direct = false;
    std::vector<QByteArray> m_buffer;
    std::unique_ptr<QFile> m_port;
    std::unique_ptr<QProcess> m_job;
};
