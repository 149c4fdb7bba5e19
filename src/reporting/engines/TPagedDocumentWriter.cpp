/*
 * Gathers a report's drawing calls in memory, page by page, and hands the finished pages to the
 * format's WriteFile when the document ends. BeginDoc starts with one empty page and NewPage adds
 * another; texts, table lines and boxes go to the last page, so BeginDoc has to come before them.
 * Sorted and Flow later turn a page's loose positions into reading order for the writers.
 */
#include "reporting/engines/TPagedDocumentWriter.h"

#include "platform/Exception.h"

#include <QFile>

#include <algorithm>
#include <cmath>

void TPagedDocumentWriter::BeginDoc(const QString &fileName, const QPageSize &size,
    QPageLayout::Orientation orientation)
{
    TDocumentWriter::BeginDoc(fileName, size, orientation);
    m_pages.assign(1, TPage{});
}

void TPagedDocumentWriter::EndDoc()
{
    // When WriteFile raises, the pages stay in memory until AbortDoc or the next BeginDoc drops
    // them.
    WriteFile(m_pages);
    m_pages.clear();
}

void TPagedDocumentWriter::AbortDoc()
{
    m_pages.clear();
}

void TPagedDocumentWriter::NewPage()
{
    m_pages.emplace_back();
}

void TPagedDocumentWriter::TextOut(double x, double y, const QString &text)
{
    if (!text.isEmpty())
        m_pages.back().texts.push_back({x, y, text, m_font, TextWidth(text), m_zone});
}

void TPagedDocumentWriter::TableLine(double y, TTableLine &&line)
{
    m_pages.back().lines.push_back({y, std::move(line)});
}

void TPagedDocumentWriter::Line(double x1, double y1, double x2, double y2)
{
    // The two ends become opposite corners, so a horizontal line is stored as a box of height 0.
    m_pages.back().boxes.push_back({QRectF(QPointF(x1, y1), QPointF(x2, y2)), true, false, {}});
}

void TPagedDocumentWriter::Rectangle(const QRectF &rect, bool border, bool filled, const QColor &fill)
{
    m_pages.back().boxes.push_back({rect, border, filled, fill});
}

void TPagedDocumentWriter::SaveBytes(const QByteArray &bytes) const
{
    QFile f(m_fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw Exception(QStringLiteral("Cannot create file %1").arg(m_fileName));
}

std::vector<TPagedDocumentWriter::TText> TPagedDocumentWriter::Sorted(const TPage &page)
{
    std::vector<TText> texts = page.texts;
    std::stable_sort(texts.begin(), texts.end(), [](const TText &a, const TText &b) {
        // Heights are compared in whole thousandths: 1.0001 and 1.0004 both give 1000, so these
        // texts share a line and go by x. A tolerance on the difference would not give the sort a
        // consistent order.
        const qint64 ya = std::llround(a.y * 1000), yb = std::llround(b.y * 1000);
        return ya != yb ? ya < yb : a.x < b.x;
    });
    return texts;
}

std::vector<TPagedDocumentWriter::TFlowLine> TPagedDocumentWriter::Flow(const TPage &page)
{
    std::vector<TFlowLine> lines;
    for (const TText &t : Sorted(page)) {
        if (lines.empty() || std::llround(lines.back().y * 1000) != std::llround(t.y * 1000))
            lines.push_back({t.y, {}, nullptr});
        lines.back().texts.push_back(t);
    }
    // Only a pointer to the table line is kept, so the page must outlive the result. Table lines
    // join after the texts, and the stable sort leaves them behind texts of the same height.
    for (const TLine &l : page.lines)
        lines.push_back({l.y, {}, &l.line});
    std::stable_sort(lines.begin(), lines.end(), [](const TFlowLine &a, const TFlowLine &b) {
        return std::llround(a.y * 1000) < std::llround(b.y * 1000);
    });
    return lines;
}
