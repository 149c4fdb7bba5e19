#pragma once

#include "reporting/engines/TBaseRenderEngine.h"

#include <QFont>
#include <QHash>
#include <QPainter>
#include <QPrinter>

#include <memory>

// Prints a report on the program's current printer. The canvas origin is
// the printable area's top-left corner; the wastes are the unprintable
// borders of the paper.
class TPrintRenderEngine : public TBaseRenderEngine
{
public:
    TPrintRenderEngine();
    ~TPrintRenderEngine() override;

    // The printer the program prints on (chosen in the printer set-up).
    static QPrinter &CurrentPrinter();
    // The current printer's Windows paper code (0 when its paper has none).
    static unsigned GetPrinterPaperSize();
    static TPrinterOrientation GetPrinterOrientation();

    void SetFont(const QString &Name, int Size, TFontStyles Style, TColor Color) override;
    double CalcTextHeight(const TItemFont *Font) override;
    double PageHeight() const override;
    double PageWidth() const override;
    bool Initialized() const override { return m_painter && m_painter->isActive(); }
    TItemFont Font() const override { return m_font; }
    double MeasureTextWidth(const QString &Text) override;
    void TextOut(const QString &Text, double x) override;
    void Initialize() override;
    void Finalize(bool Cancel) override;
    void NewPage() override;
    void DrawLine(double rxPos, double rwidth, double yPos) override;
    void DrawRectangle(bool Border, bool Filled, double rxPos, double ryPos, double rwidth, double rheight,
        TColor FillColor) override;
    void DrawImage(const TLayoutPicture &Picture, double Left, double Top, double Right, double Bottom) override;
    void DrawMetaFile(const QPicture &Metafile, double Left, double Top, double Right, double Bottom) override;

    int PageCount() const { return m_pageCount; }

private:
    QFont DeviceFont(const TItemFont &font) const;
    int X(double inches) const { return int(m_xPix * inches); }
    int Y(double inches) const { return int(m_yPix * inches); }

    std::unique_ptr<QPainter> m_painter;
    int m_pageCount = 0;
    int m_xPix = 0, m_yPix = 0;
    QPageLayout::Orientation m_savedOrientation = QPageLayout::Portrait;
    // The characters the painter's current font was asked about.
    QFont m_glyphFont;
    QHash<char32_t, bool> m_glyphs;
};
