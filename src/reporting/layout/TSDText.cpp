/*
 * Shows a text item on the design surface, fills its merge fields and prints it, and stores its
 * settings. The item keeps its own caption, font, alignment and wrapping beside the state of the
 * underlying label, and the setters update both; saving and printing use the item's copies.
 * Merging replaces bracketed names through the section's callback, then may drop blank lines and
 * refresh the hint. Hovering changes m_font itself, so the normal style and colour are kept in
 * m_oldStyle and m_oldColor and have to be renewed when a load or the dialog brings a new font.
 */
#include "reporting/layout/TSDText.h"

#include "reporting/layout/ILayoutSection.h"
#include "reporting/layout/ItemPropertyText.h"
#include "reporting/layout/LayoutColor.h"
#include "reporting/layout/LayoutUnits.h"
#include "reporting/layout/PropertyValueText.h"
#include "reporting/layout/TItemPropertyReader.h"
#include "reporting/layout/dialogs/ItemSetupPosition.h"
#include "reporting/layout/dialogs/TfmTextDesigner.h"

#include <QPainter>

namespace {

QString ForDisplay(const QString &text)
{
    QString t = text;
    // Pairs must be replaced first, or each one would turn into two line breaks. "a\r\nb\rc"
    // becomes three lines.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

int HorizontalFlag(TAlignment a)
{
    switch (a) {
    case TAlignment::taRightJustify:
        return Qt::AlignRight;
    case TAlignment::taCenter:
        return Qt::AlignHCenter;
    default:
        return Qt::AlignLeft;
    }
}

// Blanks, tabs and line breaks at the end, as a multi-line caption loses them.
QString TrimRight(const QString &s)
{
    // Everything up to and including the space character counts as blank, so a text of blanks only
    // comes back empty.
    qsizetype n = s.size();
    while (n > 0 && s[n - 1].unicode() <= ' ')
        --n;
    return s.left(n);
}

QWidget *DialogOwner(QWidget *item)
{
    // A dialog for a hidden item gets no parent, as the item's window may not be on screen either.
    return item->isVisible() ? item->window() : nullptr;
}

} // namespace

TSDText::TSDText(ILayoutSection *section, QWidget *parent)
    : QLabel(parent)
    , TLayoutItem(this, section)
{
    // Plain text keeps the label from reading a caption that looks like HTML as markup.
    setTextFormat(Qt::PlainText);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    resize(40, 17);
    // Gives leaveEvent valid values to restore even if no highlight has happened yet.
    m_oldStyle = m_font.Style;
    m_oldColor = m_font.Color;
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ShowFont();
}

void TSDText::SetCaption(const QString &text)
{
    // m_caption keeps the line breaks as given for saving and merging; only the label sees the
    // converted text.
    m_caption = text;
    setText(ForDisplay(text));
}

void TSDText::SetOriginalText(const QString &text)
{
    m_originalText = PropertyValueText::RepairFieldBrackets(text);
}

void TSDText::SetItemFont(const TItemFont &font)
{
    m_font = font;
    ShowFont();
}

void TSDText::ShowFont()
{
    setFont(m_font.ToQFont());
    QPalette pal = palette();
    // The label draws its text in the WindowText colour of its palette, so the font colour has to
    // go there.
    pal.setColor(QPalette::WindowText, LayoutColor::ToQColor(m_font.Color));
    setPalette(pal);
}

void TSDText::SetAlignment(TAlignment value)
{
    m_alignment = value;
    // This calls the label's own setAlignment, which differs from this method only in the case of
    // its first letter. Text is held at the top whatever the horizontal choice.
    setAlignment(Qt::Alignment(HorizontalFlag(value)) | Qt::AlignTop);
}

void TSDText::SetWordWrap(bool value)
{
    m_wordWrap = value;
    QLabel::setWordWrap(value);
}

void TSDText::SetHint(const QString &hint)
{
    m_hint = hint;
    setToolTip(hint);
}

// Copies the source and replaces each bracketed name with what the section's handler supplies.
// With [ and ] as brackets, "Dear [ Name ]!" asks for "Name" and, given "Ann", returns "Dear
// Ann!". Supplied values are not scanned again, so brackets inside them stay as text. Without a
// section or handler the source comes back unchanged.
QString TSDText::MergeText(const QString &source) const
{
    const ILayoutSection *section = Section();
    if (!section || !section->OnProcessField())
        return source;
    const QString b = section->FieldCharBegin();
    const QString e = section->FieldCharEnd();
    // Brackets of more than one character are not merge brackets.
    if (b.size() != 1 || e.size() != 1 || !source.contains(b))
        return source;
    QString result;
    qsizetype pos = 0;
    while (pos < source.size()) {
        const qsizetype open = source.indexOf(b[0], pos);
        if (open < 0) {
            result += QStringView(source).mid(pos);
            break;
        }
        result += QStringView(source).mid(pos, open - pos);
        const qsizetype close = source.indexOf(e[0], open + 1);
        // With no closing bracket the result ends before the opening one: "Total [Sum" gives
        // "Total ".
        if (close < 0)
            break;
        const QString name = source.mid(open + 1, close - open - 1).trimmed();
        // An empty or blank name is dropped without asking the handler, so "a[ ]b" gives "ab".
        if (!name.isEmpty()) {
            QString value;
            section->OnProcessField()(name, value);
            result += value;
        }
        pos = close + 1;
    }
    return result;
}

// Merges first and removes blank lines afterwards, so that a line whose only field came back empty
// disappears as well. It also updates the tooltip when the section has a hint handler, which makes
// it more than a plain query.
QString TSDText::GetMergedText(const QString &source)
{
    QString result = MergeText(source);
    if (m_removeBlanks && !result.isEmpty()) {
        QString kept;
        // Each kept line gets a line break, the last one too: "A", a blank line and "B" become
        // "A\r\nB\r\n". A text of blank lines only becomes empty.
        for (const QString &line : PropertyValueText::SplitLines(result))
            if (!line.trimmed().isEmpty())
                kept += line + QStringLiteral("\r\n");
        result = kept;
    }
    const ILayoutSection *section = Section();
    if (section && section->OnCalcFieldHint()) {
        QString hint;
        section->OnCalcFieldHint()(m_originalText, result, hint);
        SetHint(hint);
    }
    return result;
}

void TSDText::enterEvent(QEnterEvent *event)
{
    QLabel::enterEvent(event);
    if (!IsClickable())
        return;
    // The normal look must be saved before the highlight overwrites it, because leaveEvent has
    // nothing else to restore from.
    m_oldStyle = m_font.Style;
    m_oldColor = m_font.Color;
    const TFontStyles boldUnderline = TFontStyle::fsBold | TFontStyle::fsUnderline;
    // Text that is already bold and underlined gets italic as well, so that the highlight still
    // shows.
    m_font.Style = m_font.Style == boldUnderline ? (boldUnderline | TFontStyle::fsItalic) : boldUnderline;
    switch (m_font.Color) {
    case LayoutColors::clBlue:
        m_font.Color = LayoutColors::clGray;
        break;
    case LayoutColors::clWhite:
        m_font.Color = LayoutColors::clYellow;
        break;
    case LayoutColors::clBlack:
        m_font.Color = LayoutColors::clBlue;
        break;
    default:
        m_font.Color = m_font.Color ^ 0x0FFFFF;
        break;
    }
    ShowFont();
}

void TSDText::leaveEvent(QEvent *event)
{
    QLabel::leaveEvent(event);
    if (!IsClickable())
        return;
    m_font.Style = m_oldStyle;
    m_font.Color = m_oldColor;
    ShowFont();
}

void TSDText::paintEvent(QPaintEvent *event)
{
    // The label paints first so that the frame lies on top of it.
    QLabel::paintEvent(event);
    QPainter painter(this);
    DrawDesignFrame(painter);
}

void TSDText::DrawDesignFrame(QPainter &painter)
{
    painter.save();
    painter.setPen(QPen(LayoutColor::ToQColor(LayoutColors::clGray), 1, Qt::DashDotDotLine));
    painter.setBrush(Qt::NoBrush);
    // The outline reaches one pixel beyond the given size, so one is taken off to keep the right
    // and bottom lines inside the widget.
    painter.drawRect(0, 0, width() - 1, height() - 1);
    painter.restore();
}

void TSDText::DrawToCanvas(QPainter &canvas, int pixPerInX, int pixPerInY, double leftOffset, double topOffset)
{
    const QString text = GetPlainMergeText();
    canvas.save();
    // The font is built for the canvas resolution, so the text scales along with the box.
    canvas.setFont(m_font.ToQFont(pixPerInX));
    canvas.setPen(LayoutColor::ToQColor(m_font.Color));
    canvas.setBrush(Qt::NoBrush);
    const int l = DeviceX(Left(), pixPerInX, leftOffset);
    const int t = DeviceY(Top(), pixPerInY, topOffset);
    // The far edges are mapped from the layout position rather than by scaling the width, which
    // keeps neighbouring items aligned after rounding.
    const int r = DeviceX(Left() + Width(), pixPerInX, leftOffset);
    const int b = DeviceY(Top() + Height(), pixPerInY, topOffset);
    int flags = HorizontalFlag(m_alignment) | Qt::AlignTop;
    if (m_wordWrap)
        flags |= Qt::TextWordWrap;
    // A QRect made from two points includes both, hence the minus one: edges 100 and 200 cover
    // pixels 100 to 199, a width of 100.
    canvas.drawText(QRect(QPoint(l, t), QPoint(r - 1, b - 1)), flags, ForDisplay(text));
    canvas.restore();
}

void TSDText::DrawToEng(double leftOffset, double topOffset, bool txtFmt)
{
    // Without a handler nothing is merged either, so the field callback is not run and the hint
    // stays as it was.
    if (!m_onDraw)
        return;
    m_onDraw(GetMergedText(m_caption), Left(), Top(), Width(), Height(), leftOffset, topOffset, m_font, txtFmt,
        m_alignment, PageAlign(), m_wordWrap);
}

void TSDText::WriteLinesBeforePosition(QStringList &lines)
{
    ItemPropertyText::AddValue(lines, QStringLiteral("Tag"), Tag());
}

// Writes nothing here; SaveToStrings calls it just ahead of IndexNo as a place for further
// properties.
void TSDText::WriteLinesBeforeIndexNo(QStringList &)
{
}

void TSDText::SaveToStrings(QStringList &lines, int xOffset, int yOffset)
{
    using namespace ItemPropertyText;
    BeginItem(lines, QStringLiteral("TSDText"));
    lines << QStringLiteral("  Text = {");
    // Each caption line is quoted on its own. The quotes protect leading and trailing blanks,
    // since ReadProperty trims the indentation before it unquotes.
    for (const QString &line : PropertyValueText::SplitLines(m_caption))
        lines << QStringLiteral("    ") + PropertyValueText::QuoteText(line);
    lines << QStringLiteral("        }");
    WriteLinesBeforePosition(lines);
    AddPosition(lines, *this, xOffset, yOffset);
    AddValue(lines, QStringLiteral("Font.Name"), PropertyValueText::QuoteText(m_font.Name));
    AddValue(lines, QStringLiteral("Font.Size"), m_font.Size);
    AddValue(lines, QStringLiteral("Font.Color"), int(m_font.Color));
    AddBool(lines, QStringLiteral("Font.Bold"), m_font.Style.testFlag(TFontStyle::fsBold));
    AddBool(lines, QStringLiteral("Font.Underline"), m_font.Style.testFlag(TFontStyle::fsUnderline));
    AddBool(lines, QStringLiteral("Font.Italic"), m_font.Style.testFlag(TFontStyle::fsItalic));
    AddBool(lines, QStringLiteral("Font.Strikeout"), m_font.Style.testFlag(TFontStyle::fsStrikeOut));
    AddValue(lines, QStringLiteral("Alignment"), int(m_alignment));
    AddValue(lines, QStringLiteral("PageAlign"), int(PageAlign()));
    AddBool(lines, QStringLiteral("WordWrap"), m_wordWrap);
    AddBool(lines, QStringLiteral("RemoveBlanks"), m_removeBlanks);
    AddBool(lines, QStringLiteral("StretchFont"), m_stretchFont);
    AddBool(lines, QStringLiteral("EnableOnClick"), m_enableOnClick);
    WriteLinesBeforeIndexNo(lines);
    AddValue(lines, QStringLiteral("IndexNo"), IndexNo());
    EndItem(lines);
}

// Takes one property and returns whether it was recognised; LoadFromStrings hands the rest to the
// position reader. Font properties only change m_font here, and the label follows when loading
// ends.
bool TSDText::ReadProperty(const QString &name, const QString &value, TItemPropertyReader &reader)
{
    // Changes one style flag and leaves the others, so the four style lines may come in any order.
    auto setStyle = [this](TFontStyle s, const QString &v) { m_font.Style.setFlag(s, PropertyValueText::TextToBool(v)); };
    if (name == QLatin1String("TEXT")) {
        if (value == QLatin1String("{")) {
            QStringList block;
            for (const QString &line : reader.TakeBlock())
                block << PropertyValueText::UnquoteText(line.trimmed());
            // A single line keeps its trailing blanks, while a longer block loses blanks and empty
            // lines at its end. The lines "A " and "B " load as "A \r\nB", but "A " alone stays as
            // it is.
            SetCaption(block.size() == 1 ? block.first() : TrimRight(block.join(QStringLiteral("\r\n"))));
        } else {
            SetCaption(PropertyValueText::UnquoteText(value));
        }
    } else if (TItemPropertyReader::ReadItemCommon(name, value, *this)) {
    } else if (name == QLatin1String("FONT.NAME")) {
        m_font.Name = PropertyValueText::UnquoteText(value);
    } else if (name == QLatin1String("FONT.SIZE")) {
        m_font.Size = TItemPropertyReader::ToInt(value);
    } else if (name == QLatin1String("FONT.COLOR")) {
        m_font.Color = TItemPropertyReader::ToInt(value);
    } else if (name == QLatin1String("FONT.BOLD")) {
        setStyle(TFontStyle::fsBold, value);
    } else if (name == QLatin1String("FONT.UNDERLINE")) {
        setStyle(TFontStyle::fsUnderline, value);
    } else if (name == QLatin1String("FONT.ITALIC")) {
        setStyle(TFontStyle::fsItalic, value);
    } else if (name == QLatin1String("FONT.STRIKEOUT")) {
        setStyle(TFontStyle::fsStrikeOut, value);
    } else if (name == QLatin1String("ALIGNMENT")) {
        const int a = TItemPropertyReader::ToInt(value);
        // Numbers outside the three alignments are ignored and the current one stays.
        if (a >= 0 && a <= 2)
            SetAlignment(TAlignment(a));
    } else if (name == QLatin1String("WORDWRAP")) {
        SetWordWrap(PropertyValueText::TextToBool(value));
    } else if (name == QLatin1String("REMOVEBLANKS")) {
        m_removeBlanks = PropertyValueText::TextToBool(value);
    } else if (name == QLatin1String("STRETCHFONT")) {
        m_stretchFont = PropertyValueText::TextToBool(value);
    } else if (name == QLatin1String("ENABLEONCLICK")) {
        m_enableOnClick = PropertyValueText::TextToBool(value);
    } else {
        return false;
    }
    return true;
}

void TSDText::LoadFromStrings(const QStringList &lines, int &index)
{
    TItemPropertyReader reader(lines, index);
    QString name, value;
    while (reader.Next(name, value))
        if (!ReadProperty(name, value, reader))
            reader.ReadPosition(name, value);
    // The position is applied after the last line, when its parts have been collected.
    reader.ApplyPosition(*this);
    ShowFont();
    // The loaded font is now the normal look; otherwise the next leaveEvent would bring back the
    // style and colour from before the load.
    m_oldStyle = m_font.Style;
    m_oldColor = m_font.Color;
}

void TSDText::WriteFormExtraLines(QStringList &)
{
}

void TSDText::WriteFormText(const QString &name, QStringList &lines)
{
    using namespace ItemPropertyText;
    // Both text kinds write the class word of the plain one.
    BeginForm(lines, name, QStringLiteral("TSDText"), *this);
    AddBool(lines, QStringLiteral("AutoSize"), false);
    const QStringList captionLines = PropertyValueText::SplitLines(m_caption);
    // An empty caption has no first line to take, so the empty literal is written directly.
    if (captionLines.isEmpty()) {
        AddValue(lines, QStringLiteral("Caption"), QStringLiteral("''"));
    } else {
        // Further lines continue the expression with explicit line-break codes: a caption of A and
        // B is written as the quoted A, then +#13+#10+ and the quoted B on the next line.
        AddValue(lines, QStringLiteral("Caption"), PropertyValueText::QuoteText(captionLines.first()));
        for (qsizetype i = 1; i < captionLines.size(); ++i)
            lines << QStringLiteral("    +#13+#10+") + PropertyValueText::QuoteText(captionLines[i]);
    }
    AddValue(lines, QStringLiteral("Font.Charset"), QStringLiteral("DEFAULT_CHARSET"));
    AddValue(lines, QStringLiteral("Font.Color"), QStringLiteral("clWindowText"));
    // The form text wants a height, so the font size is converted at the vertical screen
    // resolution.
    AddValue(lines, QStringLiteral("Font.Height"), m_font.Height(LayoutUnits::ScreenPixelsPerInchY()));
    AddValue(lines, QStringLiteral("Font.Name"), PropertyValueText::QuoteText(m_font.Name));
    AddValue(lines, QStringLiteral("Font.Style"), PropertyValueText::FontStylesText(m_font.Style));
    AddBool(lines, QStringLiteral("ParentFont"), false);
    AddBool(lines, QStringLiteral("ShowAccelChar"), false);
    AddBool(lines, QStringLiteral("Transparent"), true);
    AddBool(lines, QStringLiteral("RemoveBlanks"), m_removeBlanks);
    AddBool(lines, QStringLiteral("StretchFont"), m_stretchFont);
    AddBool(lines, QStringLiteral("EnableOnClick"), m_enableOnClick);
    WriteFormExtraLines(lines);
    AddValue(lines, QStringLiteral("PageAlign"), PropertyValueText::PageAlignName(PageAlign()));
    EndItem(lines);
}

bool TSDText::ShowSetup(bool aReadOnly)
{
    TfmTextDesigner dialog(DialogOwner(this));
    FillDialog(dialog);
    dialog.SetReadOnly(aReadOnly);
    QStringList fields;
    QString begin, end;
    // Without a section the dialog opens with no field names and no brackets.
    if (const ILayoutSection *section = Section()) {
        fields = section->FieldNames();
        begin = section->FieldCharBegin();
        end = section->FieldCharEnd();
    }
    // A bracket of the NUL character stands for none.
    if (begin == QString(QChar(0)))
        begin.clear();
    if (end == QString(QChar(0)))
        end.clear();
    // The item is changed only after the dialog is accepted, and it is realigned once its new
    // position is in place.
    if (!dialog.Execute(fields, begin, end))
        return false;
    ReadDialog(dialog);
    ItemSetupPosition::Realign(*this);
    return true;
}

void TSDText::FillDialog(TfmTextDesigner &dialog)
{
    ItemSetupPosition::Fill(*this, dialog.Dimensions());
    dialog.SetFont(m_font);
    dialog.SetText(m_caption);
    dialog.SetAlignment(m_alignment);
    dialog.SetWordWrap(m_wordWrap);
    dialog.SetRemoveBlanks(m_removeBlanks);
    dialog.SetStretchFont(m_stretchFont);
    dialog.SetEnableOnClick(m_enableOnClick);
    dialog.SetLinkToTable(QString());
}

void TSDText::ReadDialog(TfmTextDesigner &dialog)
{
    // What can be refused is read before anything changes.
    const TAlignment alignment = dialog.Alignment();
    ItemSetupPosition::Read(*this, dialog.Dimensions());
    SetCaption(dialog.Text());
    // This must follow SetCaption, as it takes the new m_caption. The hint handler later receives
    // this unmerged text beside the merged one.
    SetOriginalText(m_caption);
    SetItemFont(dialog.Font());
    // The pointer may still be over the item, so the chosen font also becomes the one leaveEvent
    // restores.
    m_oldStyle = m_font.Style;
    m_oldColor = m_font.Color;
    SetAlignment(alignment);
    SetWordWrap(dialog.WordWrap());
    m_removeBlanks = dialog.RemoveBlanks();
    m_stretchFont = dialog.StretchFont();
    m_enableOnClick = dialog.EnableOnClick();
}
