#include "reporting/engines/TDocumentWriter.h"

#include "reporting/layout/LayoutColor.h"

#include <QFontMetricsF>

TDocumentWriter::~TDocumentWriter() = default;

void TDocumentWriter::BeginDoc(const QString &fileName, const QPageSize &size, QPageLayout::Orientation orientation)
{
    m_fileName = fileName;
    m_pageSize = size;
    m_orientation = orientation;
}

void TDocumentWriter::SetFont(const TItemFont &font)
{
    m_font = font;
    QFont f(font.Name);
    f.setPixelSize(qMax(1, qRound(font.Size * double(kResolution) / 72.0)));
    f.setBold(font.Style.testFlag(TFontStyle::fsBold));
    f.setItalic(font.Style.testFlag(TFontStyle::fsItalic));
    f.setUnderline(font.Style.testFlag(TFontStyle::fsUnderline));
    f.setStrikeOut(font.Style.testFlag(TFontStyle::fsStrikeOut));
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    m_qfont = f;
    m_metrics = QFontMetricsF(f);
}

double TDocumentWriter::TextWidth(const QString &text) const
{
    return m_metrics.horizontalAdvance(text) / kResolution;
}

double TDocumentWriter::TextHeight() const
{
    return m_metrics.height() / kResolution;
}

void TDocumentWriter::MetaFile(const QPicture &, const QRectF &) {}

double TDocumentWriter::PageWidth() const
{
    const QSizeF s = m_pageSize.size(QPageSize::Inch);
    return m_orientation == QPageLayout::Landscape ? s.height() : s.width();
}

double TDocumentWriter::PageHeight() const
{
    const QSizeF s = m_pageSize.size(QPageSize::Inch);
    return m_orientation == QPageLayout::Landscape ? s.width() : s.height();
}
