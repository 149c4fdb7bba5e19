/*
 * Prints a report by painting on one QPrinter shared by the whole program. Positions come in
 * inches, and X and Y cut them to whole printer pixels with the resolution read in Initialize.
 * Initialize opens the job, NewPage starts each page and sets YPos, the drawing methods paint, and
 * Finalize ends or cancels the job. Because the printer is shared, its orientation is saved at the
 * start and put back at the end.
 */
#include "reporting/engines/TPrintRenderEngine.h"

#include "platform/Exception.h"
#include "reporting/engines/GlyphCoverage.h"
#include "reporting/engines/MetaFileImage.h"
#include "reporting/engines/PaperSizes.h"
#include "reporting/layout/LayoutColor.h"
#include "reporting/layout/TLayoutPicture.h"

#include <QFile>
#include <QFontMetricsF>

TPrintRenderEngine::TPrintRenderEngine() = default;

TPrintRenderEngine::~TPrintRenderEngine()
{
    // A job still open here was not finished, so it is cancelled rather than printed in part.
    if (Initialized())
        Finalize(true);
}

QPrinter &TPrintRenderEngine::CurrentPrinter()
{
    // Created at the first call, which must come after the application object exists, as QPrinter
    // needs it.
    static QPrinter printer(QPrinter::HighResolution);
    return printer;
}

unsigned TPrintRenderEngine::GetPrinterPaperSize()
{
    return PaperSizes::ToPaperCode(CurrentPrinter().pageLayout().pageSize());
}

TPrinterOrientation TPrintRenderEngine::GetPrinterOrientation()
{
    return CurrentPrinter().pageLayout().orientation() == QPageLayout::Portrait ? TPrinterOrientation::poPortrait
                                                                                 : TPrinterOrientation::poLandscape;
}

QFont TPrintRenderEngine::DeviceFont(const TItemFont &font) const
{
    QFont f(font.Name);
    // Points become pixels: size 10 at 600 dpi gives 83.3, so 83. Before Initialize the resolution
    // is still 0 and 96 stands in, giving 13. Qt does not accept a pixel size of 0, hence the
    // minimum of 1.
    f.setPixelSize(qMax(1, qRound(font.Size * double(m_yPix ? m_yPix : 96) / 72.0)));
    f.setBold(font.Style.testFlag(TFontStyle::fsBold));
    f.setItalic(font.Style.testFlag(TFontStyle::fsItalic));
    f.setUnderline(font.Style.testFlag(TFontStyle::fsUnderline));
    f.setStrikeOut(font.Style.testFlag(TFontStyle::fsStrikeOut));
    return f;
}

void TPrintRenderEngine::SetFont(const QString &Name, int Size, TFontStyles Style, TColor Color)
{
    TBaseRenderEngine::SetFont(Name, Size, Style, Color);
    if (m_painter && m_painter->isActive()) {
        m_painter->setFont(DeviceFont(m_font));
        // Taking the pen away loses no text, since TextOut sets its own pen each time.
        m_painter->setPen(Qt::NoPen);
        m_painter->setBrush(Qt::NoBrush);
    }
}

double TPrintRenderEngine::CalcTextHeight(const TItemFont *Font)
{
    // Before Initialize there is no resolution to divide by, so the height is 0.
    if (!m_yPix)
        return 0;
    if (!Font)
        return QFontMetricsF(DeviceFont(m_font), &CurrentPrinter()).height() / m_yPix;
    // The given font is made current for the measurement. The font set before the call is not
    // saved here; RestoreDefaultFont decides what is current afterwards.
    SetFont(Font->Name, Font->Size, Font->Style, Font->Color);
    const double h = QFontMetricsF(DeviceFont(m_font), &CurrentPrinter()).height() / m_yPix;
    RestoreDefaultFont();
    return h;
}

double TPrintRenderEngine::PageHeight() const
{
    QPrinter &p = CurrentPrinter();
    // Takes the resolution from the printer and not from m_yPix, so it also works before
    // Initialize. A printable height of 6600 pixels at 600 dpi gives 11 inches.
    return p.pageRect(QPrinter::DevicePixel).height() / double(p.logicalDpiY());
}

double TPrintRenderEngine::PageWidth() const
{
    QPrinter &p = CurrentPrinter();
    return p.pageRect(QPrinter::DevicePixel).width() / double(p.logicalDpiX());
}

double TPrintRenderEngine::MeasureTextWidth(const QString &Text)
{
    return m_xPix ? QFontMetricsF(DeviceFont(m_font), &CurrentPrinter()).horizontalAdvance(Text) / m_xPix : 0;
}

void TPrintRenderEngine::TextOut(const QString &Text, double x)
{
    const QFontMetricsF fm(m_painter->font(), &CurrentPrinter());
    // The remembered answers hold for one font only, so a change of font empties them.
    if (m_glyphFont != m_painter->font()) {
        m_glyphFont = m_painter->font();
        m_glyphs.clear();
    }
    NoteUndrawable(Text, GlyphCoverage::Missing(fm, Text, m_glyphs));
    m_painter->setPen(LayoutColor::ToQColor(m_font.Color));
    // YPos is the top of the text while drawText wants the baseline, hence the ascent.
    m_painter->drawText(QPointF(X(x), Y(YPos) + fm.ascent()), Text);
    m_painter->setPen(Qt::NoPen);
}

void TPrintRenderEngine::Initialize()
{
    TBaseRenderEngine::Initialize();
    QPrinter &p = CurrentPrinter();
    m_xPix = p.logicalDpiX();
    m_yPix = p.logicalDpiY();
    const QRectF paper = p.paperRect(QPrinter::DevicePixel);
    const QRectF page = p.pageRect(QPrinter::DevicePixel);
    // The wastes are kept in inches: a printable area starting 150 pixels inside the paper at 600
    // dpi gives 0.25.
    LeftWaste = (page.left() - paper.left()) / m_xPix;
    RightWaste = (paper.right() - page.right()) / m_xPix;
    TopWaste = (page.top() - paper.top()) / m_yPix;
    BottomWaste = (paper.bottom() - page.bottom()) / m_yPix;
    m_savedOrientation = p.pageLayout().orientation();
    // Set before the painter begins, so that the first page already has the report's orientation.
    p.setPageOrientation(Orientation == TPrinterOrientation::poLandscape ? QPageLayout::Landscape
                                                                          : QPageLayout::Portrait);
    m_painter = std::make_unique<QPainter>();
    if (!m_painter->begin(&p)) {
        // Dropping the painter keeps Initialized false, so the destructor does not finalize a job
        // that did not start.
        m_painter.reset();
        p.setPageOrientation(m_savedOrientation);
        throw Exception(QStringLiteral("Printer is not available"));
    }
    RestoreDefaultFont();
    m_pageCount = 0;
}

void TPrintRenderEngine::Finalize(bool Cancel)
{
    QPrinter &p = CurrentPrinter();
    if (m_painter) {
        // Aborting comes before the painter ends, because ending it would complete the job.
        if (Cancel)
            p.abort();
        if (m_painter->isActive())
            m_painter->end();
        m_painter.reset();
        // A file sink keeps what was drawn so far; a cancelled job leaves nothing.
        if (Cancel && !p.outputFileName().isEmpty())
            QFile::remove(p.outputFileName());
    }
    p.setPageOrientation(m_savedOrientation);
}

void TPrintRenderEngine::NewPage()
{
    // Beginning the painter already opened the first page, so the first call only counts it; a
    // break here would print a blank sheet.
    if (m_pageCount > 0)
        CurrentPrinter().newPage();
    ++m_pageCount;
    // Printing starts at the top margin but not above the waste: margin 0.1 with waste 0.17 starts
    // at 0.17.
    YPos = TopMargin >= TopWaste ? TopMargin : TopWaste;
}

void TPrintRenderEngine::DrawLine(double rxPos, double rwidth, double yPos)
{
    // Lines sit under their texts: shifted by the waste as PrintPosition shifts texts.
    const double x = rxPos - LeftWaste;
    m_painter->setPen(QPen(Qt::black, 1));
    // With LeftWaste 0.25, a line at 1.25 starts 1 inch from the canvas origin.
    m_painter->drawLine(X(x), Y(yPos), X(x + rwidth), Y(yPos));
    m_painter->setPen(Qt::NoPen);
}

void TPrintRenderEngine::DrawRectangle(bool Border, bool Filled, double rxPos, double ryPos, double rwidth,
    double rheight, TColor FillColor)
{
    const double x = rxPos - LeftWaste;
    // Far corners are converted from the sum, not from a converted width. At 300 dpi, x 0.125 and
    // width 0.125 end at pixel 75; cutting each to 37 first would end at 74.
    const QPolygon polygon({QPoint(X(x), Y(ryPos)), QPoint(X(x + rwidth), Y(ryPos)),
        QPoint(X(x + rwidth), Y(ryPos + rheight)), QPoint(X(x), Y(ryPos + rheight))});
    m_painter->setPen(Border ? QPen(Qt::black, 0) : QPen(Qt::NoPen));
    m_painter->setBrush(Filled ? QBrush(LayoutColor::ToQColor(FillColor)) : QBrush(Qt::NoBrush));
    m_painter->drawPolygon(polygon);
    if (Border) {
        CalcPos(0.01, 0);
        m_painter->setPen(Qt::NoPen);
    }
    if (Filled)
        m_painter->setBrush(Qt::NoBrush);
}

void TPrintRenderEngine::DrawImage(const TLayoutPicture &Picture, double Left, double Top, double Right,
    double Bottom)
{
    // The image is stretched to the rectangle. Left is used as given, without the waste shift of
    // DrawLine.
    m_painter->drawImage(QRect(QPoint(X(Left), Y(Top)), QPoint(X(Right), Y(Bottom))), Picture.Image());
}

void TPrintRenderEngine::DrawMetaFile(const QPicture &Metafile, double Left, double Top, double Right, double Bottom)
{
    // Render gets the size in inches; a null result draws nothing.
    const QImage image = MetaFileImage::Render(Metafile, QSizeF(Right - Left, Bottom - Top));
    if (!image.isNull())
        m_painter->drawImage(QRect(QPoint(X(Left), Y(Top)), QPoint(X(Right), Y(Bottom))), image);
}
