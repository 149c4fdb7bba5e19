/*
 * Lays out report texts, boxes, sections, images and charts in inches, and leaves the drawing
 * itself to calls such as TextOut, DrawImage and DrawMetaFile. Two pieces of state run through it:
 * YPos, the current height on the page, which CalcPos moves down until the page is full, and the
 * current font, which the printing methods change and then reset. Initialize sets the default font
 * and the start position, so it belongs before any printing. PrintTextBox splits a text with
 * WrapText and prints each line through PrintPosition.
 */
#include "reporting/engines/TBaseRenderEngine.h"

#include "reporting/layout/LayoutUnits.h"
#include "reporting/layout/TLayoutPicture.h"
#include "reporting/layout/TSectionDesigner.h"

#include <QChart>
#include <QCoreApplication>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QPainter>
#include <QScopeGuard>

#include <cmath>

namespace
{
// Only spaces and carriage returns go; tabs and line feeds stay, unlike with QString::trimmed.
QString TrimBlanks(const QString &s)
{
    int b = 0, e = int(s.size());
    while (b < e && (s[b] == u' ' || s[b] == u'\r'))
        ++b;
    while (e > b && (s[e - 1] == u' ' || s[e - 1] == u'\r'))
        --e;
    return s.mid(b, e - b);
}

QString TrimSpaces(const QString &s)
{
    int b = 0, e = int(s.size());
    while (b < e && s[b] == u' ')
        ++b;
    while (e > b && s[e - 1] == u' ')
        --e;
    return s.mid(b, e - b);
}
} // namespace

TBaseRenderEngine::TBaseRenderEngine()
{
    m_pixX = LayoutUnits::ScreenPixelsPerInchX();
    m_pixY = LayoutUnits::ScreenPixelsPerInchY();
    m_font.Size = 10;
    m_font.Color = LayoutColors::clBlack;
}

TBaseRenderEngine::~TBaseRenderEngine() = default;

// The height is measured on first use and kept; 0 means not measured yet. SetFont puts it back to
// 0, so a font change must go through SetFont or the old height stays in use.
double TBaseRenderEngine::TextHeight()
{
    if (m_textHeight == 0)
        m_textHeight = CalcTextHeight(nullptr);
    return m_textHeight;
}

void TBaseRenderEngine::SetFont(const QString &Name, int Size, TFontStyles Style, TColor Color)
{
    m_font.Name = Name;
    m_font.Size = Size;
    m_font.Style = Style;
    m_font.Color = Color;
    m_textHeight = 0;
}

void TBaseRenderEngine::RestoreDefaultFont()
{
    SetFont(m_defaultFontName, m_defaultFontSize, {}, LayoutColors::clBlack);
}

void TBaseRenderEngine::Initialize()
{
    m_defaultFontName = FontName.isEmpty() ? QStringLiteral("Arial") : FontName;
    m_defaultFontSize = FontSize == 0 ? 10 : FontSize;
    YPos = 0;
    UndrawableTexts.clear();
    UndrawableCount = 0;
}

void TBaseRenderEngine::NoteUndrawable(const QString &Text, const QString &Missing)
{
    if (Missing.isEmpty())
        return;
    // By code: a character without a glyph shows as a box in the message too.
    QStringList codes;
    // Each code gets at least four hex digits, so the character 0x3B1 is listed as U+03B1.
    for (const char32_t c : Missing.toUcs4())
        codes << QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
    const QString source = TextSource ? TextSource() : QString();
    const QString entry = (source.isEmpty() ? QString() : source + QStringLiteral(": ")) + u'"' + Text.trimmed() +
                          QStringLiteral("\" (") + codes.join(QStringLiteral(", ")) + u')';
    if (UndrawableTexts.contains(entry))
        return;
    // The count goes on after the list has reached kMaxUndrawable, so it can be larger than the
    // number of entries.
    ++UndrawableCount;
    if (UndrawableTexts.size() < kMaxUndrawable)
        UndrawableTexts << entry;
}

double TBaseRenderEngine::BottomLimit() const
{
    return PageHeight() - std::max(TopWaste, TopMargin) - std::max(BottomWaste, BottomMargin);
}

int TBaseRenderEngine::RowsLeft()
{
    const double h = TextHeight();
    return h > 0 ? int(std::trunc((BottomLimit() - YPos) / h)) : 0;
}

bool TBaseRenderEngine::CalcPos(double YDiff, double MinRemaining)
{
    const double needed = MinRemaining <= 0 ? YDiff : MinRemaining * TextHeight();
    if (BottomLimit() - YPos <= needed)
        return true;
    YPos += YDiff;
    return false;
}

bool TBaseRenderEngine::NewLine(double MinLines)
{
    return CalcPos(CalcTextHeight(nullptr), MinLines);
}

void TBaseRenderEngine::PrintPosition(const QString &FieldValue, double xPos, double Width,
    TTableColumnJustification Justification, TFontStyles FontStyle, const TItemFont *Font)
{
    if (Font)
        SetFont(Font->Name, Font->Size, Font->Style, Font->Color);
    else
        SetFont(m_font.Name, m_font.Size, FontStyle, m_font.Color);
    // Runs on both ways out. Without an own font just the style is taken off again, while name,
    // size and colour stay current.
    const auto restore = qScopeGuard([&] {
        if (Font)
            RestoreDefaultFont();
        else
            SetFont(m_font.Name, m_font.Size, {}, m_font.Color);
    });
    if (FieldValue.contains(PageCountMark())) {
        TextOutPageCount(FieldValue, xPos - LeftWaste, Width, Justification);
        return;
    }
    QString text = FieldValue;
    // A left-justified text that surely fits needs no width.
    const bool measure = Justification != TTableColumnJustification::tcjLeft || !SurelyFits(text, Width);
    double w = measure ? MeasureTextWidth(text) : 0;
    if (measure && w > Width) {
        // A cut cell ends in a mark, so a reader never takes "US" for the whole of "USD".
        const QString mark = CutMark();
        // Drops characters until the rest and the mark fit together. If letters and mark are each
        // one unit wide and the column is five, "ABCDEFG" keeps "ABCD" plus the mark. If not even
        // the mark fits, the text ends up empty and nothing visible is printed.
        do {
            text.chop(1);
            w = MeasureTextWidth(text + mark);
        } while (!text.isEmpty() && w > Width);
        if (w <= Width)
            text += mark;
        else
            w = 0;
    }
    TextOut(text, xPos + JustifiedOffset(Justification, Width, w) - LeftWaste);
}

// Measures after the number is filled in, so right-justified and centred texts line up by what is
// really printed. The text is not cut to Width.
void TBaseRenderEngine::TextOutPageCount(const QString &Text, double x, double Width,
    TTableColumnJustification Justification)
{
    const QString text = QString(Text).replace(PageCountMark(), QString::number(PageCount));
    TextOut(text, x + JustifiedOffset(Justification, Width, MeasureTextWidth(text)));
}

// A text of 1.5 in a width of 2 moves by 0.5 when right-justified and by 0.25 when centred. Left
// ignores TextWidth, which is why PrintPosition may pass 0 for an unmeasured text.
double TBaseRenderEngine::JustifiedOffset(TTableColumnJustification Justification, double Width, double TextWidth)
{
    if (Justification == TTableColumnJustification::tcjRight)
        return Width - TextWidth;
    if (Justification == TTableColumnJustification::tcjCenter)
        return (Width - TextWidth) / 2;
    return 0;
}

// With a font given, the engine is left in the default font afterwards, not in the one that was
// current before.
double TBaseRenderEngine::TextWidth(const QString &S, const TItemFont *Font)
{
    if (!Font)
        return MeasureTextWidth(S);
    SetFont(Font->Name, Font->Size, Font->Style, Font->Color);
    const double w = MeasureTextWidth(S);
    RestoreDefaultFont();
    return w;
}

// Takes the first line off S and leaves the remainder in S, so callers repeat it until S is empty.
// A line break in the text is applied before any wrapping. With room for three equal characters,
// "ab cd\r\nef" returns "ab" and leaves "cd\r\nef".
QString TBaseRenderEngine::WrapText(QString &S, double Width, const TItemFont *Font)
{
    QString rest;
    bool hasRest = false;
    if (int p = int(S.indexOf(QStringLiteral("\r\n"))); p >= 0) {
        rest = S.mid(p + 2);
        S = TrimBlanks(S.left(p));
        hasRest = true;
    } else if (int q = int(S.indexOf(u'\r')); q >= 0) {
        rest = S.mid(q + 1);
        S = TrimBlanks(S.left(q + 1));
        hasRest = true;
    }

    // The line is measured in its font throughout, not switched back and forth per character.
    const bool ownFont = Font && !S.isEmpty();
    if (ownFont)
        SetFont(Font->Name, Font->Size, Font->Style, Font->Color);
    const auto restore = qScopeGuard([&] {
        if (ownFont)
            RestoreDefaultFont();
    });
    // A line that surely fits needs no measuring. Only with room to spare: a
    // text exactly as wide as the column may add up a hair wider below and wrap.
    if (!hasRest && SurelyFits(S, Width * (1 - 1e-9) - 1e-9)) {
        const QString line = TrimSpaces(S);
        S.clear();
        return line;
    }
    double sum = 0;
    int lastBreak = -1;
    int end = int(S.size());
    QString one(1, QChar());
    for (int i = 0; i < S.size(); ++i) {
        const QChar c = S[i];
        one[0] = c;
        sum += MeasureTextWidth(one);
        if (sum > Width) {
            // The cut comes before the last break character: a space is then trimmed away, while a
            // hyphen or slash opens the next line. A word with no break character is cut where it
            // runs out of room.
            end = lastBreak >= 0 ? lastBreak : i;
            break;
        }
        if (c.unicode() <= 255 && (c == u' ' || c == u'-' || c == u'/'))
            lastBreak = i;
    }
    // At least one character is taken from a non-empty text, even in a column narrower than that
    // character; otherwise S would never shrink and the caller's loop would not end.
    if (end < 1)
        end = std::min<int>(1, int(S.size()));
    const QString line = TrimSpaces(S.left(end));
    S = TrimSpaces(S.mid(end));
    // The break is put back between the wrapped remainder and the following text, so the next call
    // still sees it. An empty remainder means this line used up the break.
    if (hasRest)
        S = S.isEmpty() ? rest : S + QStringLiteral("\r\n") + rest;
    return line;
}

void TBaseRenderEngine::PrintTextBox(const QString &Value, double xPos, double Width, double MaxHeight,
    TTableColumnJustification Justification, TFontStyles FontStyle, const TItemFont *Font, bool IsHeaderFooter,
    bool WordWrap)
{
    const double h = CalcTextHeight(Font);
    double printed = 0;
    QString text = Value;
    QStringList lines;
    if (!WordWrap)
        lines = QString(Value).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(u'\n');
    int next = 0;
    // A MaxHeight of 0 means no limit, and the first line is printed even in a box lower than one
    // line. The small tolerance keeps rounding in the sum from losing a last line that fits
    // exactly.
    auto roomFor = [&] { return MaxHeight == 0 || printed == 0 || printed + h <= MaxHeight + 1e-9; };
    while (roomFor()) {
        QString line;
        if (WordWrap) {
            if (text.isEmpty())
                break;
            line = WrapText(text, Width, Font);
        } else {
            if (next >= lines.size())
                break;
            line = lines[next++];
        }
        PrintPosition(line, xPos, Width, Justification, FontStyle, Font);
        // Header and footer texts ignore the page-full answer, so they never start a page; body
        // text continues on a new one.
        if (IsHeaderFooter)
            CalcPos(h, 0);
        else if (NewLine(0))
            NewPage();
        printed += h;
    }
    if (Font)
        RestoreDefaultFont();
}

void TBaseRenderEngine::PrintSection(TSectionDesigner &Section, double Y_Pos)
{
    // A Y_Pos of exactly -1 stands for the current YPos; other values are used as given.
    Section.DrawToEng(LeftMargin, Y_Pos == -1 ? YPos : Y_Pos, true);
    RestoreDefaultFont();
}

void TBaseRenderEngine::PrintPageHeader(TSectionDesigner &Section)
{
    PrintSection(Section, -1);
    // Moves YPos below the header, so what follows does not print over it.
    CalcPos(Section.MaxHeightInch(), 0);
}

void TBaseRenderEngine::PrintPageFooter(TSectionDesigner &Section)
{
    // Sets the section's lower edge on the limit: a 0.5 inch footer with the limit at 10 starts at
    // 9.5. YPos is not advanced.
    PrintSection(Section, BottomLimit() - Section.MaxHeightInch());
}

void TBaseRenderEngine::SectionDesignerDrawText(const QString &Text, int Left, int Top, int Width, int Height,
    double LeftOffset, double TopOffset, const TItemFont &Font, bool, TAlignment Alignment, TPageAlign PageAlign,
    bool WordWrap)
{
    // Positions and sizes arrive in screen pixels; at 96 per inch, 192 pixels are 2 inches.
    const double w = double(Width) / m_pixX;
    double x = 0;
    switch (PageAlign) {
    case TPageAlign::paNone: x = double(Left) / m_pixX; break;
    case TPageAlign::paLeft: x = 0; break;
    // Page alignment replaces Left and works between the margins. On an 8.5 inch page with margins
    // of 0.5, a box 2 wide starts at (7.5 - 2) / 2 = 2.75, before LeftOffset is added.
    case TPageAlign::paCenter: x = (PageWidth() - LeftMargin - RightMargin - w) / 2; break;
    case TPageAlign::paRight: x = PageWidth() - LeftMargin - RightMargin - w; break;
    }
    TTableColumnJustification j = TTableColumnJustification::tcjLeft;
    if (Alignment == TAlignment::taRightJustify)
        j = TTableColumnJustification::tcjRight;
    else if (Alignment == TAlignment::taCenter)
        j = TTableColumnJustification::tcjCenter;
    const double saved = YPos;
    // PrintTextBox prints at YPos, so it is borrowed for this box and put back afterwards; the
    // section's other items and the page position do not shift.
    YPos = double(Top) / m_pixY + TopOffset - TopWaste;
    PrintTextBox(Text, x + LeftOffset, w, double(Height) / m_pixY, j, {}, &Font, true, WordWrap);
    YPos = saved;
}

void TBaseRenderEngine::SectionDesignerDrawImage(const TLayoutPicture &Picture, int Left, int Top, int Width,
    int Height, double LeftOffset, double TopOffset)
{
    const double top = TopOffset + double(Top) / m_pixY - TopWaste;
    const double left = LeftOffset + double(Left) / m_pixX - LeftWaste;
    // Right and bottom are counted from the already shifted corner, so taking off the waste moves
    // the picture without resizing it.
    DrawImage(Picture, left, top, left + double(Width) / m_pixX, top + double(Height) / m_pixY);
}

void TBaseRenderEngine::PrintTeeChart(QChart &Chart, double Left, double Top, double Right, double Bottom)
{
    QPicture metafile;
    {
        // The painter lives in its own block because the recording must be finished before
        // DrawMetaFile plays it.
        QPainter painter(&metafile);
        QGraphicsScene scene;
        const QRectF own = Chart.geometry().isEmpty() ? QRectF(0, 0, 640, 400) : Chart.geometry();
        const bool inScene = Chart.scene() != nullptr;
        if (!inScene)
            scene.addItem(&Chart);
        Chart.setGeometry(own);
        // Series and axes are laid out on posted events; settle them before drawing.
        QCoreApplication::sendPostedEvents();
        if (Chart.layout())
            Chart.layout()->activate();
        Chart.scene()->render(&painter, QRectF(0, 0, own.width(), own.height()), own);
        // A scene deletes the items it still holds, so the caller's chart has to leave the
        // temporary scene before that is destroyed.
        if (!inScene)
            scene.removeItem(&Chart);
    }
    DrawMetaFile(metafile, Left, Top, Right, Bottom);
}
