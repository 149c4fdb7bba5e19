#pragma once

#include <QChart>
#include <QColor>
#include <QImage>
#include <QLegend>
#include <QLineSeries>
#include <QPen>
#include <QRectF>

#include <poppler-qt6.h>

#include <memory>

// A small line chart whose series is drawn in pure red.
inline void FillRedLineChart(QChart &chart)
{
    chart.legend()->hide();
    auto *series = new QLineSeries;
    series->setPen(QPen(QColor(255, 0, 0), 4));
    series->append(0, 1);
    series->append(1, 3);
    series->append(2, 2);
    chart.addSeries(series);
    chart.createDefaultAxes();
    chart.setGeometry(0, 0, 400, 300);
}

// Pixels of the first page of a PDF rendered at 50 dots per inch, counted
// inside a rectangle of paper inches and outside it (a 2-pixel seam left out).
struct TChartPixels
{
    bool loaded = false;
    int inside = 0, inked = 0, red = 0, inkedOutside = 0;
};

inline TChartPixels CountChartPixels(const QString &pdf, const QRectF &paperInches)
{
    TChartPixels r;
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(pdf);
    if (!doc || doc->numPages() < 1)
        return r;
    const double dpi = 50;
    const QImage page = doc->page(0)->renderToImage(dpi, dpi).convertToFormat(QImage::Format_RGB32);
    if (page.isNull())
        return r;
    r.loaded = true;
    const QRect area(QPoint(qRound(paperInches.left() * dpi), qRound(paperInches.top() * dpi)),
        QPoint(qRound(paperInches.right() * dpi) - 1, qRound(paperInches.bottom() * dpi) - 1));
    const QRect seam = area.adjusted(-2, -2, 2, 2);
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            const bool ink = c != QColor(Qt::white);
            if (area.contains(x, y)) {
                ++r.inside;
                r.inked += ink;
                r.red += c.red() > 180 && c.green() < 120 && c.blue() < 120;
            } else if (!seam.contains(x, y)) {
                r.inkedOutside += ink;
            }
        }
    return r;
}
