#pragma once

#include "reporting/engines/ReportEngineTypes.h"
#include "reporting/layout/TItemFont.h"

#include <QFont>
#include <QPicture>
#include <QString>
#include <QStringList>

#include <functional>

class TLayoutPicture;
class TSectionDesigner;
class TTableLine;
class QChart;

// Draws report output in inches onto a device a descendant supplies.
// Horizontal positions handed to PrintPosition and section items are from
// the page's left edge; the device operations receive them from the left of
// the drawable area. YPos is the top of the current line, measured from the
// top of the drawable area.
class TBaseRenderEngine
{
public:
    TBaseRenderEngine();
    virtual ~TBaseRenderEngine();
    TBaseRenderEngine(const TBaseRenderEngine &) = delete;
    TBaseRenderEngine &operator=(const TBaseRenderEngine &) = delete;

    double LeftMargin = 0, TopMargin = 0, RightMargin = 0, BottomMargin = 0;
    double LeftWaste = 0, TopWaste = 0, RightWaste = 0, BottomWaste = 0;
    TPrinterOrientation Orientation = TPrinterOrientation::poPortrait;
    QString FontName;
    int FontSize = 0;
    unsigned PaperSize = 0;
    double YPos = 0;

    virtual double TextHeight();
    virtual void SetFont(const QString &Name, int Size, TFontStyles Style, TColor Color);
    // Height of "W" in Font, or in the current font when Font is null.
    virtual double CalcTextHeight(const TItemFont *Font) = 0;
    virtual double PageHeight() const = 0;
    virtual double PageWidth() const = 0;
    virtual bool Initialized() const = 0;
    virtual TItemFont Font() const = 0;
    virtual double MeasureTextWidth(const QString &Text) = 0;
    // True only when Text certainly fits Width in the current font, known
    // without measuring it; false says nothing.
    virtual bool SurelyFits(const QString &, double) { return false; }
    // What ends a text cut to its width.
    virtual QString CutMark() const { return QStringLiteral("\u2026"); }
    virtual void TextOut(const QString &Text, double x) = 0;
    // Stands in a text for the number of pages until the last page is done; only an
    // engine that holds its pages until then takes it.
    static QString PageCountMark() { return QStringLiteral("\uE000"); }
    virtual bool CountsPagesAtEnd() const { return false; }
    // The report's page count, set before Finalize.
    int PageCount = 0;
    // What the text printed now belongs to (a row and column of a table), so
    // that a text the file cannot show can be named; empty for the rest.
    // Asked only then: a report prints far more texts than it names.
    std::function<QString()> TextSource;
    // Texts printed with characters that no installed font can draw, each
    // with its source; the report's reader sees empty boxes there. Kept
    // from Initialize on, at most kMaxUndrawable of them.
    QStringList UndrawableTexts;
    int UndrawableCount = 0;
    static constexpr int kMaxUndrawable = 20;
    virtual void Initialize();
    virtual void Finalize(bool Cancel) = 0;
    virtual void PrintSection(TSectionDesigner &Section, double Y_Pos);
    virtual void NewPage() = 0;
    virtual void DrawLine(double rxPos, double rwidth, double yPos) = 0;
    virtual void DrawRectangle(bool Border, bool Filled, double rxPos, double ryPos, double rwidth, double rheight,
        TColor FillColor) = 0;
    virtual void DrawImage(const TLayoutPicture &Picture, double Left, double Top, double Right, double Bottom) = 0;
    virtual void DrawMetaFile(const QPicture &Metafile, double Left, double Top, double Right, double Bottom) = 0;

    // A text holding the page-count mark, placed in Width once the count is known.
    virtual void TextOutPageCount(const QString &Text, double x, double Width, TTableColumnJustification Justification);
    // Where a text TextWidth wide starts in Width, justified.
    static double JustifiedOffset(TTableColumnJustification Justification, double Width, double TextWidth);

    // Space from YPos to the bottom limit, and whole lines in it.
    double BottomLimit() const;
    int RowsLeft();
    // True (and no move) when the space left is not more than needed.
    bool CalcPos(double YDiff, double MinRemaining);
    bool NewLine(double MinLines);
    void PrintPosition(const QString &FieldValue, double xPos, double Width, TTableColumnJustification Justification,
        TFontStyles FontStyle, const TItemFont *Font = nullptr);
    double TextWidth(const QString &S, const TItemFont *Font = nullptr);
    QString WrapText(QString &S, double Width, const TItemFont *Font = nullptr);
    void PrintTextBox(const QString &Value, double xPos, double Width, double MaxHeight,
        TTableColumnJustification Justification, TFontStyles FontStyle, const TItemFont *Font, bool IsHeaderFooter,
        bool WordWrap);
    virtual void PrintPageHeader(TSectionDesigner &Section);
    virtual void PrintPageFooter(TSectionDesigner &Section);
    // An engine whose file keeps a report's tables as tables takes each table line
    // whole at YPos instead of its positioned texts.
    virtual bool KeepsTables() const { return false; }
    virtual void TableLine(TTableLine &&) {}
    void SectionDesignerDrawText(const QString &Text, int Left, int Top, int Width, int Height, double LeftOffset,
        double TopOffset, const TItemFont &Font, bool TxtFmt, TAlignment Alignment, TPageAlign PageAlign,
        bool WordWrap);
    void SectionDesignerDrawImage(const TLayoutPicture &Picture, int Left, int Top, int Width, int Height,
        double LeftOffset, double TopOffset);
    // The chart is rendered into a picture over its own rectangle and played
    // into the rectangle (device-area inches, no margin or waste).
    void PrintTeeChart(QChart &Chart, double Left, double Top, double Right, double Bottom);

    int PixelsPerInchX() const { return m_pixX; }
    int PixelsPerInchY() const { return m_pixY; }
    QString DefaultFontName() const { return m_defaultFontName; }
    int DefaultFontSize() const { return m_defaultFontSize; }
    // Default name and size, no style, black.
    void RestoreDefaultFont();

protected:
    // Notes Text when Missing (its undrawable characters) is not empty.
    void NoteUndrawable(const QString &Text, const QString &Missing);

    TItemFont m_font;
    double m_textHeight = 0;
    QString m_defaultFontName;
    int m_defaultFontSize = 10;
    int m_pixX = 96;
    int m_pixY = 96;
};
