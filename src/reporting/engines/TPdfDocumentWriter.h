/*
 * Declares a writer that paints PDF pages at once instead of collecting them, turning inches into
 * device units through Dev. Its fields hold the open file and what is known of the painter's font
 * and pen.
 */
#pragma once

#include "reporting/engines/TDocumentWriter.h"

#include <QPainter>
#include <QPdfWriter>

#include <memory>

// PDF painted as the report draws, with QPainter on a QPdfWriter.
class TPdfDocumentWriter : public TDocumentWriter
{
public:
    ~TPdfDocumentWriter() override;

    void BeginDoc(const QString &fileName, const QPageSize &size, QPageLayout::Orientation orientation) override;
    void EndDoc() override;
    void AbortDoc() override;
    void NewPage() override;
    void SetFont(const TItemFont &font) override;
    void TextOut(double x, double y, const QString &text) override;
    QString Undrawable(const QString &text) const override { return MissingGlyphs(text); }
    void Line(double x1, double y1, double x2, double y2) override;
    void Rectangle(const QRectF &rect, bool border, bool filled, const QColor &fill) override;
    void Image(const QImage &image, const QRectF &rect) override;
    void MetaFile(const QPicture &picture, const QRectF &rect) override;

private:
    QByteArray XmpMetadata() const;
    static QPointF Dev(double x, double y) { return {x * kResolution, y * kResolution}; }
    QRectF Dev(const QRectF &r) const;

    // Declared before the painter and so destroyed after it: a painter must not outlive its
    // device.
    std::unique_ptr<QPdfWriter> m_writer;
    std::unique_ptr<QPainter> m_painter;
    // Ascent of the current font in device units, refreshed whenever the font changes.
    double m_ascent = 0;
    bool m_textPen = false;
    // Describes the painter's pen only while m_textPen is true.
    TColor m_textColor = 0;
};
