/*
 * Paints the report straight into a PDF file while it is being drawn. Callers give positions in
 * inches from the paper's top-left corner, and each is multiplied by kResolution to reach the
 * writer's units. BeginDoc opens the file and its first page, the drawing methods need the painter
 * it creates, and EndDoc or AbortDoc closes both. Lines and boxes leave the painter without pen
 * and brush, while texts keep their pen for the next text.
 */
#include "reporting/engines/TPdfDocumentWriter.h"

#include "platform/Exception.h"
#include "reporting/engines/MetaFileImage.h"
#include "reporting/layout/LayoutColor.h"

#include <QFile>
#include <QFontMetricsF>

TPdfDocumentWriter::~TPdfDocumentWriter()
{
    // A painter still active means that EndDoc was not reached, so the unfinished file is removed.
    if (m_painter && m_painter->isActive())
        AbortDoc();
}

void TPdfDocumentWriter::BeginDoc(const QString &fileName, const QPageSize &size,
    QPageLayout::Orientation orientation)
{
    TDocumentWriter::BeginDoc(fileName, size, orientation);
    m_writer = std::make_unique<QPdfWriter>(fileName);
    // Must stay the factor used to scale positions, or everything lands in the wrong place.
    // Resolution and page layout are set before the painter begins, as the first page takes them
    // then.
    m_writer->setResolution(kResolution);
    m_writer->setPageLayout(QPageLayout(size, orientation, QMarginsF(0, 0, 0, 0)));
    m_writer->setCreator(QStringLiteral("Vesko"));
    m_writer->setTitle(Title);
    m_writer->setDocumentXmpMetadata(XmpMetadata());
    m_painter = std::make_unique<QPainter>();
    // After a failure the painter exists but is not active, so the destructor does not go on to
    // delete the file.
    if (!m_painter->begin(m_writer.get()))
        throw Exception(QStringLiteral("Cannot create file %1").arg(fileName));
    // Pen, brush and font are set after begin, which resets the painter's state.
    m_painter->setPen(Qt::NoPen);
    m_painter->setBrush(Qt::NoBrush);
    m_painter->setFont(DeviceFont());
    m_ascent = Metrics().ascent();
    m_textPen = false;
}

// The document's title and author as readers show them (the info dictionary has no
// author through Qt; the metadata stream carries it).
QByteArray TPdfDocumentWriter::XmpMetadata() const
{
    // A title such as "A & B" has to become "A &amp; B", or the metadata would not be well-formed
    // XML.
    const auto esc = [](const QString &s) { return s.toHtmlEscaped(); };
    QString x = QStringLiteral("<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
                               "<x:xmpmeta xmlns:x='adobe:ns:meta/'>\n"
                               "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
                               "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/' "
                               "xmlns:xmp='http://ns.adobe.com/xap/1.0/' xmlns:pdf='http://ns.adobe.com/pdf/1.3/'>\n");
    x += QStringLiteral("<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>%1</rdf:li></rdf:Alt></dc:title>\n")
             .arg(esc(Title));
    if (!Author.isEmpty())
        x += QStringLiteral("<dc:creator><rdf:Seq><rdf:li>%1</rdf:li></rdf:Seq></dc:creator>\n").arg(esc(Author));
    x += QStringLiteral("<xmp:CreatorTool>Vesko</xmp:CreatorTool>\n"
                        "</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end='w'?>");
    return x.toUtf8();
}

void TPdfDocumentWriter::EndDoc()
{
    // The painter ends before its writer is destroyed, as ending it completes the file. A second
    // call finds no painter and does nothing.
    if (m_painter && m_painter->isActive())
        m_painter->end();
    m_painter.reset();
    m_writer.reset();
}

void TPdfDocumentWriter::AbortDoc()
{
    // The file is closed first and removed afterwards.
    EndDoc();
    QFile::remove(m_fileName);
}

void TPdfDocumentWriter::NewPage()
{
    m_writer->newPage();
}

void TPdfDocumentWriter::SetFont(const TItemFont &font)
{
    TDocumentWriter::SetFont(font);
    if (!FontChanged())
        return;
    m_ascent = Metrics().ascent();
    // Without a painter the font still counts: BeginDoc applies it once painting has begun.
    if (m_painter)
        m_painter->setFont(DeviceFont());
}

void TPdfDocumentWriter::TextOut(double x, double y, const QString &text)
{
    if (text.isEmpty())
        return;
    // The pen stays on the text colour between texts; lines and boxes take it away.
    if (!m_textPen || m_textColor != m_font.Color) {
        m_painter->setPen(LayoutColor::ToQColor(m_font.Color));
        m_textPen = true;
        m_textColor = m_font.Color;
    }
    // Callers give the top of the text but drawText wants the baseline, so the ascent is added. It
    // is already in device units and is not scaled again.
    m_painter->drawText(QPointF(x * kResolution, y * kResolution + m_ascent), text);
}

void TPdfDocumentWriter::Line(double x1, double y1, double x2, double y2)
{
    m_painter->setPen(QPen(Qt::black, kResolution / 96.0));
    m_painter->drawLine(Dev(x1, y1), Dev(x2, y2));
    m_painter->setPen(Qt::NoPen);
    // The next text must set its pen again even when its colour has not changed.
    m_textPen = false;
}

QRectF TPdfDocumentWriter::Dev(const QRectF &r) const
{
    return {r.x() * kResolution, r.y() * kResolution, r.width() * kResolution, r.height() * kResolution};
}

void TPdfDocumentWriter::Rectangle(const QRectF &rect, bool border, bool filled, const QColor &fill)
{
    // A pen of width 0 draws the thinnest line, one device pixel, whereas Line draws 1/96 inch.
    m_painter->setPen(border ? QPen(Qt::black, 0) : QPen(Qt::NoPen));
    m_painter->setBrush(filled ? QBrush(fill) : QBrush(Qt::NoBrush));
    m_painter->drawRect(Dev(rect));
    m_painter->setPen(Qt::NoPen);
    m_painter->setBrush(Qt::NoBrush);
    m_textPen = false;
}

void TPdfDocumentWriter::Image(const QImage &image, const QRectF &rect)
{
    m_painter->drawImage(Dev(rect), image);
}


void TPdfDocumentWriter::MetaFile(const QPicture &picture, const QRectF &rect)
{
    const QImage image = MetaFileImage::Render(picture, rect.size());
    // A picture that renders to a null image is left out.
    if (!image.isNull())
        m_painter->drawImage(Dev(rect), image);
}
