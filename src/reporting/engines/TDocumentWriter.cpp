#include "reporting/engines/TDocumentWriter.h"

#include "reporting/engines/GlyphCoverage.h"
#include "reporting/layout/LayoutColor.h"

#include <QFontMetricsF>

#include <algorithm>
#include <mutex>

namespace
{
// Enough for the distinct names of a long report, measured when its columns
// are sized and again when printed.
constexpr int kMaxKeptWidths = 65536;

QFont MakeDeviceFont(const TItemFont &font, int resolution)
{
    QFont f(font.Name);
    f.setPixelSize(qMax(1, qRound(font.Size * double(resolution) / 72.0)));
    f.setBold(font.Style.testFlag(TFontStyle::fsBold));
    f.setItalic(font.Style.testFlag(TFontStyle::fsItalic));
    f.setUnderline(font.Style.testFlag(TFontStyle::fsUnderline));
    f.setStrikeOut(font.Style.testFlag(TFontStyle::fsStrikeOut));
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    return f;
}

// The characters numbers, amounts and dates are printed with besides digits.
constexpr QLatin1StringView kNumberMarks(" ,.-+()%$/:");

bool IsNumberMark(QChar c)
{
    return c.unicode() < 128 && kNumberMarks.contains(c);
}

// A text of digits and number marks only, with a digit other than 0.
bool IsNumberLike(const QString &text)
{
    bool other = false;
    for (const QChar c : text) {
        if (c >= u'1' && c <= u'9')
            other = true;
        else if (c != u'0' && !IsNumberMark(c))
            return false;
    }
    return other;
}
} // namespace

TDocumentWriter::TMeasuredFont::TMeasuredFont(const QFont &f) : font(f), metrics(f)
{
    charWidths.fill(-1);
}

TDocumentWriter::TDocumentWriter()
{
    TDocumentWriter::SetFont(m_font);
}

TDocumentWriter::~TDocumentWriter() = default;

void TDocumentWriter::BeginDoc(const QString &fileName, const QPageSize &size, QPageLayout::Orientation orientation)
{
    m_fileName = fileName;
    m_pageSize = size;
    m_orientation = orientation;
}

void TDocumentWriter::SetFont(const TItemFont &font)
{
    const bool first = m_fonts.empty();
    m_fontChanged = first || font.Name != m_font.Name || font.Size != m_font.Size || font.Style != m_font.Style;
    m_font = font;
    if (!m_fontChanged)
        return;
    auto &entry = m_fonts[TFontKey(font.Name, font.Size, int(font.Style.toInt()))];
    if (!entry)
        entry = std::make_unique<TMeasuredFont>(MakeDeviceFont(font, kResolution));
    m_measured = entry.get();
}

double TDocumentWriter::TextWidth(const QString &text) const
{
    TMeasuredFont &m = *m_measured;
    if (text.size() == 1 && text[0].unicode() < 256) {
        double &w = m.charWidths[text[0].unicode()];
        if (w < 0)
            w = m.metrics.horizontalAdvance(text) / kResolution;
        return w;
    }
    // Amounts and dates are mostly different texts of a few shapes: where
    // the font gives every digit the same room beside any number mark, a
    // text measures as its shape with zeros for digits.
    if (text.size() > 1 && IsNumberLike(text) && DigitsAlike(m)) {
        // The shape has no digit but 0, so measuring it does not come back here.
        m.shape.resize(text.size());
        QChar *out = m.shape.data();
        for (qsizetype i = 0; i < text.size(); ++i)
            out[i] = text[i].isDigit() ? QChar(u'0') : text[i];
        return TextWidth(m.shape);
    }
    if (auto it = m.widths.constFind(text); it != m.widths.constEnd())
        return *it;
    const double w = m.metrics.horizontalAdvance(text) / kResolution;
    if (m.widths.size() >= kMaxKeptWidths)
        m.widths.clear();
    m.widths.insert(text, w);
    return w;
}

bool TDocumentWriter::DigitsAlike(TMeasuredFont &m)
{
    if (m.digitsAlike >= 0)
        return m.digitsAlike == 1;
    // Every report measures the same few fonts: the answer is kept for the process.
    static std::mutex lock;
    static QHash<QString, bool> known;
    const QString key = m.font.key();
    {
        std::lock_guard guard(lock);
        if (auto it = known.constFind(key); it != known.constEnd()) {
            m.digitsAlike = *it ? 1 : 0;
            return *it;
        }
    }
    // Each digit against 0, alone and beside every digit and mark (a
    // ligature or a wider figure shows as a different width).
    const QString others = QStringLiteral("0123456789") + QString(kNumberMarks);
    bool alike = true;
    for (char16_t d = u'1'; d <= u'9' && alike; ++d) {
        const QChar digit(d);
        alike = m.metrics.horizontalAdvance(QString(digit)) == m.metrics.horizontalAdvance(QStringLiteral("0"));
        for (const QChar x : others) {
            if (!alike)
                break;
            alike = m.metrics.horizontalAdvance(QString(x) + digit) == m.metrics.horizontalAdvance(QString(x) + u'0') &&
                    m.metrics.horizontalAdvance(QString(digit) + x) == m.metrics.horizontalAdvance(u'0' + QString(x));
        }
    }
    m.digitsAlike = alike ? 1 : 0;
    std::lock_guard guard(lock);
    known.insert(key, alike);
    return alike;
}

bool TDocumentWriter::SurelyFits(const QString &text, double width) const
{
    TMeasuredFont &m = *m_measured;
    if (m.widestLatin1 < 0) {
        double widest = 0;
        for (char16_t c = 0; c < 256; ++c)
            widest = std::max(widest, TextWidth(QString(QChar(c))));
        m.widestLatin1 = widest;
    }
    if (text.size() * m.widestLatin1 > width)
        return false;
    for (const QChar c : text)
        if (c.unicode() >= 256)
            return false;
    return true;
}

QString TDocumentWriter::MissingGlyphs(const QString &text) const
{
    return GlyphCoverage::Missing(m_measured->metrics, text, m_measured->drawable);
}

double TDocumentWriter::TextHeight() const
{
    return m_measured->metrics.height() / kResolution;
}

void TDocumentWriter::MetaFile(const QPicture &, const QRectF &) {}

void TDocumentWriter::TableLine(double, TTableLine &&) {}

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
