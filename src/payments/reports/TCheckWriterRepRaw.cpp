/*
 * Turns a designed check layout into lines of plain bytes and sends them to a port, a file or a
 * spooler process. InitPrinting picks the route; for each check InitCheck then fills m_buffer,
 * PrintCheck sends it once per copy and EndCheck closes a queue's job. Write starts a new job when
 * the last one has ended, so the same call order serves both routes. Close releases port and job,
 * and its argument decides whether a failed job raises.
 */
#include "payments/reports/TCheckWriterRepRaw.h"

#include "foundation/text/AnsiCodec.h"
#include "foundation/text/Misc.h"
#include "foundation/text/MiscNumbers.h"
#include "payments/reports/TDMLocalCheckWriterChecks.h"
#include "platform/Exception.h"
#include "platform/RegistryStore.h"
#include "reporting/layout/LayoutUnits.h"
#include "reporting/layout/TLayoutItem.h"
#include "reporting/layout/TSectionDesigner.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <cmath>

namespace
{
constexpr int MaxLineBytes = 80;
const QByteArray LineEnd("\r\n", 2);

// Characters below a blank would drive the printer; they print as blanks.
QString Printable(QString Text)
{
    for (QChar &c : Text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char(' ');
    return Text;
}
} // namespace

TCheckWriterRepRaw::TCheckWriterRepRaw(int PixPerInchX, int PixPerInchY)
    : m_designer(std::make_unique<TSectionDesigner>()),
      m_pixX(PixPerInchX > 0 ? PixPerInchX : LayoutUnits::ScreenPixelsPerInchX()),
      m_pixY(PixPerInchY > 0 ? PixPerInchY : LayoutUnits::ScreenPixelsPerInchY())
{
}

TCheckWriterRepRaw::~TCheckWriterRepRaw()
{
    // A destructor must not throw, so a failed job passes unreported here.
    Close(false);
}

int TCheckWriterRepRaw::LinesForLength(double Inches)
{
    // 3.5 inches give 21 lines; 3.25 inches give 19.5, rounded to 20.
    return int(Misc::RoundHalfAway(Inches * 6.0));
}

QString TCheckWriterRepRaw::PortDevice(const QString &PrinterName)
{
    // Only ports 1 and 2 match. The name is rebuilt from the digit, so "lpt2:" looks up the
    // setting LPT2.
    static const QRegularExpression port(QStringLiteral("^LPT([12]):?$"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = port.match(PrinterName.trimmed());
    if (!m.hasMatch())
        return QString();
    const QString name = QStringLiteral("LPT") + m.captured(1);
    std::unique_ptr<QSettings> settings = RegistryStore::Open(RegistryStore::TRoot::LocalMachine);
    const QString path =
        settings->value(RegistryStore::KeyPath(QStringLiteral("\\Software\\VESKO\\Ports")) + QLatin1Char('/') + name)
            .toString();
    if (!path.isEmpty())
        return path;
    return m.captured(1) == QLatin1String("1") ? QStringLiteral("/dev/lp0") : QStringLiteral("/dev/lp1");
}

void TCheckWriterRepRaw::SetCheckWriterDM(TDMLocalCheckWriterChecks *Value)
{
    m_checks = Value;
    if (!Value) {
        m_designer->SetOnProcessField(nullptr);
        return;
    }
    // The callback keeps the bare pointer, so the module must outlive its use or be detached first
    // with a null Value.
    m_designer->SetOnProcessField(
        [Value](const QString &FieldName, QString &FieldValue) { Value->ProcessField(FieldName, FieldValue); });
}

void TCheckWriterRepRaw::InitPrinting()
{
    Close(false);
    QString device = PortDevice(CheckPrinter);
    if (device.isEmpty() && CheckPrinter.startsWith(QLatin1Char('/')))
        device = CheckPrinter;
    m_direct = !device.isEmpty();
    if (m_direct) {
        auto port = std::make_unique<QFile>(device);
        if (!port->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
            throw Exception(QStringLiteral("I/O error %1: %2").arg(device, port->errorString()));
        m_port = std::move(port);
        return;
    }
    StartJob();
}

void TCheckWriterRepRaw::StartJob()
{
    // The printer's name is one argument of its own, never a command line.
    auto job = std::make_unique<QProcess>();
    job->setProgram(SpoolerProgram);
    QStringList args;
    // Without -d, lp chooses its default destination.
    if (!CheckPrinter.trimmed().isEmpty())
        args << QStringLiteral("-d") << CheckPrinter.trimmed();
    args << QStringLiteral("-o") << QStringLiteral("raw") << QStringLiteral("-t") << QStringLiteral("Check Printing");
    job->setArguments(args);
    job->setProcessChannelMode(QProcess::ForwardedChannels);
    job->start(QIODevice::WriteOnly);
    if (!job->waitForStarted(10000))
        throw Exception(QStringLiteral("StartRawPrintJob Failed"));
    m_job = std::move(job);
}

void TCheckWriterRepRaw::EndCheck()
{
    // A port or file has it already; a queue gets it now, and says now whether it took it.
    if (!m_direct)
        Close(true);
}

void TCheckWriterRepRaw::Place(const QString &Piece, int Line, int Column, int WidthChars)
{
    // Items above or below the check have no line of their own.
    if (Column <= 0 || Line < 1 || Line > int(m_buffer.size()) || Piece.isEmpty() || WidthChars <= 0)
        return;
    // The text is cut to the item's width first, so a long value cannot overwrite what stands to
    // the right of the item.
    Misc::OverlayAnsiStr(Printable(Piece.left(WidthChars)), m_buffer[size_t(Line - 1)], Column);
}

void TCheckWriterRepRaw::InitCheck()
{
    m_buffer.assign(size_t(qMax(CheckHeight, 0)), QByteArray());
    TSectionDesigner &d = *m_designer;
    for (int i = 0; i < d.SDControlCount(); ++i) {
        const TLayoutItem *item = d.SDControls(i);
        const int column = LayoutUnits::RoundPix(double(item->Left()) / m_pixX * 10.0);
        const int line = LayoutUnits::RoundPix(double(item->Top()) / m_pixY * 6.0);
        const int width = LayoutUnits::RoundPix(double(item->Width()) / m_pixX * 10.0);
        const int height = LayoutUnits::RoundPix(double(item->Height()) / m_pixY * 6.0);
        const QString text = d.GetSDControlPlainMergeText(i);
        if (text.isEmpty() || text == QLatin1String("\r\n"))
            continue;
        if (height > 1) {
            static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
            const QStringList lines = text.split(breaks);
            // Lines beyond the item's height are dropped: an item two lines high prints two of
            // three lines.
            for (int n = 0; n < qMin(height, int(lines.size())); ++n)
                Place(lines.at(n), line + n, column, width);
        } else {
            // Only a closing line break is cut; one inside the text reaches Printable, which turns
            // CR and LF into two blanks.
            QString piece = text;
            if (piece.endsWith(QLatin1String("\r\n")))
                piece.chop(2);
            Place(piece, line, column, width);
        }
    }
}

void TCheckWriterRepRaw::Write(const QByteArray &Bytes)
{
    if (m_port) {
        if (m_port->write(Bytes) != Bytes.size() || !m_port->flush())
            throw Exception(QStringLiteral("I/O error %1: %2").arg(m_port->fileName(), m_port->errorString()));
        return;
    }
    // EndCheck has closed the previous check's job, so the next check's first write opens another.
    if (!m_job)
        StartJob();
    if (m_job->write(Bytes) != Bytes.size())
        throw Exception(QStringLiteral("PrintRawData Failed"));
}

void TCheckWriterRepRaw::PrintCheck()
{
    QByteArray check;
    // Lines past the page go out empty. Each check must feed exactly CheckHeight lines, or the
    // following ones would drift off their forms.
    for (int line = 0; line < CheckHeight; ++line) {
        if (line < int(m_buffer.size()))
            check += m_buffer[size_t(line)].left(MaxLineBytes);
        check += LineEnd;
    }
    Write(check);
}

void TCheckWriterRepRaw::DonePrinting()
{
    Close(true);
}

void TCheckWriterRepRaw::Close(bool RaiseErrors)
{
    if (m_port) {
        m_port->close();
        m_port.reset();
    }
    if (!m_job)
        return;
    // Moved out first, so m_job is empty even if this call throws, and the next Write can start
    // afresh.
    std::unique_ptr<QProcess> job = std::move(m_job);
    // End of input tells the spooler that the data is complete; a program reading to the end would
    // otherwise keep waiting.
    job->closeWriteChannel();
    const bool finished = job->waitForFinished(60000);
    if (!finished) {
        job->kill();
        job->waitForFinished(5000);
    }
    // A job killed after 60 seconds counts as failed, as does a crash or a nonzero exit code.
    if (RaiseErrors && (!finished || job->exitStatus() != QProcess::NormalExit || job->exitCode() != 0))
        throw Exception(QStringLiteral("PrintRawData Failed"));
}
