#pragma once

#include "reporting/engines/TDocumentWriter.h"

#include <vector>

// Keeps each page's positioned texts, lines and boxes and writes the whole
// file at the end: the base of the text, HTML, RTF and Excel writers.
class TPagedDocumentWriter : public TDocumentWriter
{
public:
    struct TText
    {
        double x, y;
        QString text;
        TItemFont font;
        double width; // measured
        TZone zone = TZone::Body;
    };
    struct TLine
    {
        double y;
        TTableLine line;
    };
    struct TBox
    {
        QRectF rect;
        bool border, filled;
        QColor fill;
    };
    struct TPage
    {
        std::vector<TText> texts;
        std::vector<TBox> boxes; // lines are boxes without height
        std::vector<TLine> lines; // table lines of writers that keep tables
    };

    void BeginDoc(const QString &fileName, const QPageSize &size, QPageLayout::Orientation orientation) override;
    void EndDoc() override;
    void AbortDoc() override;
    void NewPage() override;
    void TextOut(double x, double y, const QString &text) override;
    void Line(double x1, double y1, double x2, double y2) override;
    void Rectangle(const QRectF &rect, bool border, bool filled, const QColor &fill) override;
    void Image(const QImage &, const QRectF &) override {}
    void SetZone(TZone zone) override { m_zone = zone; }
    void TableLine(double y, TTableLine &&line) override;

    // A line of a page: its texts at one height, left to right, or one table line.
    struct TFlowLine
    {
        double y;
        std::vector<TText> texts;
        const TTableLine *table = nullptr;
    };
    // A page's lines from top to bottom.
    static std::vector<TFlowLine> Flow(const TPage &page);

protected:
    // Writes the collected pages to m_fileName; raises on failure.
    virtual void WriteFile(const std::vector<TPage> &pages) = 0;
    // Writes bytes to the file, raising when it cannot.
    void SaveBytes(const QByteArray &bytes) const;
    // Texts of a page by line (rounded top) then left edge.
    static std::vector<TText> Sorted(const TPage &page);

private:
    std::vector<TPage> m_pages;
    TZone m_zone = TZone::Body;
};
