#pragma once

#include "reporting/engines/TTableLine.h"
#include "reporting/layout/TItemFont.h"

#include <QColor>
#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPicture>
#include <QRectF>
#include <QHash>
#include <QString>

#include <array>
#include <map>
#include <memory>
#include <tuple>

// Turns the document engine's drawing calls into one kind of file. All
// positions are inches from the page's top-left corner. Texts are measured
// with the font at a fixed high resolution, so every writer measures alike.
class TDocumentWriter
{
public:
    static constexpr int kResolution = 1200; // device units per inch

    TDocumentWriter();
    virtual ~TDocumentWriter();

    virtual void BeginDoc(const QString &fileName, const QPageSize &size, QPageLayout::Orientation orientation);
    // Writes the file.
    virtual void EndDoc() = 0;
    // Leaves no finished file.
    virtual void AbortDoc() = 0;
    virtual void NewPage() = 0;
    // Reports switch fonts around nearly every text: a font already met keeps
    // its metrics and measured widths, so switching back costs a lookup.
    virtual void SetFont(const TItemFont &font);
    virtual double TextWidth(const QString &text) const;
    // True when text, all Latin-1, is no wider than width even if each of its
    // characters were the widest Latin-1 one of the font.
    bool SurelyFits(const QString &text, double width) const;
    virtual double TextHeight() const;
    // Whether a text cut to its width ends in a mark.
    virtual bool MarksCutText() const { return true; }
    virtual void TextOut(double x, double y, const QString &text) = 0;
    // The characters of text the file would show as empty boxes: those that
    // neither the current font nor any installed font it falls back to can
    // draw. Only a writer that draws the glyphs itself can tell; the others
    // leave drawing to their reader's fonts and answer empty.
    virtual QString Undrawable(const QString &) const { return {}; }
    virtual void Line(double x1, double y1, double x2, double y2) = 0;
    virtual void Rectangle(const QRectF &rect, bool border, bool filled, const QColor &fill) = 0;
    virtual void Image(const QImage &image, const QRectF &rect) = 0;
    // Only writers that can hold drawings play metafiles.
    virtual void MetaFile(const QPicture &picture, const QRectF &rect);

    // Where the texts that follow come from: a page's header or footer repeats on
    // every page, the body does not.
    enum class TZone { Body, PageHeader, PageFooter };
    virtual void SetZone(TZone) {}
    // Writers that keep a report's tables as tables take its lines whole at y, and
    // are then handed no positioned texts for them.
    virtual bool KeepsTables() const { return false; }
    virtual void TableLine(double y, TTableLine &&line);

    double PageWidth() const;
    double PageHeight() const;

    // What the file says about itself: the report's title and who made it (the agency).
    QString Title;
    QString Author;
    const TItemFont &Font() const { return m_font; }
    QString FileName() const { return m_fileName; }

protected:
    // A font sized in device units with what was measured in it.
    struct TMeasuredFont
    {
        explicit TMeasuredFont(const QFont &f);

        QFont font;
        QFontMetricsF metrics;
        std::array<double, 256> charWidths; // -1 until measured
        QHash<QString, double> widths;      // whole texts, bounded
        double widestLatin1 = -1;           // -1 until measured
        int digitsAlike = -1;               // -1 until measured, then 0 or 1
        QHash<char32_t, bool> drawable;     // by code point, as asked
        QString shape;                      // an amount's shape, one block for all of them
    };
    // Whether the font's digits all measure alike, alone and beside the marks
    // numbers are printed with; measured once per font.
    static bool DigitsAlike(TMeasuredFont &m);

    // The font sized in device units.
    const QFont &DeviceFont() const { return m_measured->font; }
    const QFontMetricsF &Metrics() const { return m_measured->metrics; }
    // The characters of text no installed font reachable from the current
    // font can draw, each once, in text order.
    QString MissingGlyphs(const QString &text) const;
    // Whether the last SetFont changed name, size or style.
    bool FontChanged() const { return m_fontChanged; }

    TItemFont m_font;
    QString m_fileName;
    QPageSize m_pageSize{QPageSize::Letter};
    QPageLayout::Orientation m_orientation = QPageLayout::Portrait;

private:
    using TFontKey = std::tuple<QString, int, int>;
    std::map<TFontKey, std::unique_ptr<TMeasuredFont>> m_fonts;
    TMeasuredFont *m_measured;
    bool m_fontChanged = true;
};
