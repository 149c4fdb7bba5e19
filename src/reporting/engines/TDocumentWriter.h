#pragma once

#include "reporting/layout/TItemFont.h"

#include <QColor>
#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPicture>
#include <QRectF>
#include <QString>

// Turns the document engine's drawing calls into one kind of file. All
// positions are inches from the page's top-left corner. Texts are measured
// with the font at a fixed high resolution, so every writer measures alike.
class TDocumentWriter
{
public:
    static constexpr int kResolution = 1200; // device units per inch

    virtual ~TDocumentWriter();

    virtual void BeginDoc(const QString &fileName, const QPageSize &size, QPageLayout::Orientation orientation);
    // Writes the file.
    virtual void EndDoc() = 0;
    // Leaves no finished file.
    virtual void AbortDoc() = 0;
    virtual void NewPage() = 0;
    virtual void SetFont(const TItemFont &font);
    virtual double TextWidth(const QString &text) const;
    virtual double TextHeight() const;
    virtual void TextOut(double x, double y, const QString &text) = 0;
    virtual void Line(double x1, double y1, double x2, double y2) = 0;
    virtual void Rectangle(const QRectF &rect, bool border, bool filled, const QColor &fill) = 0;
    virtual void Image(const QImage &image, const QRectF &rect) = 0;
    // Only writers that can hold drawings play metafiles.
    virtual void MetaFile(const QPicture &picture, const QRectF &rect);

    double PageWidth() const;
    double PageHeight() const;
    const TItemFont &Font() const { return m_font; }
    QString FileName() const { return m_fileName; }

protected:
    // The font sized in device units.
    QFont DeviceFont() const { return m_qfont; }

    TItemFont m_font;
    QFont m_qfont;
    QFontMetricsF m_metrics{QFont()}; // of m_qfont, kept: texts are measured per character
    QString m_fileName;
    QPageSize m_pageSize{QPageSize::Letter};
    QPageLayout::Orientation m_orientation = QPageLayout::Portrait;
};
