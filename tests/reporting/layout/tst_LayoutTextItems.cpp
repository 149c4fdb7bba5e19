/*
 * Runs Qt Test cases on the text items TSDText and TSDTextExt: merging fields into the text,
 * saving and loading the property text, writing form text, changing the font under the mouse, and
 * drawing. The init slot builds a new TestLayoutSection before each case, and a case steers it
 * through public members such as the scroll positions and the onProcessField handler. Items given
 * that section take merge values, hints and scroll offsets from it, while items built without one
 * show the behaviour on their own. Saved and Load carry an item's property lines from one item to
 * another.
 */
#include "TestLayoutSection.h"

#include "reporting/layout/EConvertError.h"
#include "reporting/layout/TSDText.h"
#include "reporting/layout/TSDTextExt.h"

#include <QPainter>
#include <QtTest>

namespace {
// The guillemets that open and close a merge field. In the test data they are joined to plain
// literals, as in "Dear " + B + "Name" + E.
const QString B = QStringLiteral("\u00AB");
const QString E = QStringLiteral("\u00BB");

// x and y are added to the item's position as it is written, which turns a position in a scrolled
// view back into one on the layout.
QStringList Saved(TLayoutItem &item, int x = 0, int y = 0)
{
    QStringList lines;
    item.SaveToStrings(lines, x, y);
    return lines;
}

// Reads lines (header first) into item; answers where reading stopped.
int Load(TLayoutItem &item, const QStringList &lines)
{
    // Reading starts at 1 because the caller has already used the header line to choose the class.
    // LoadFromStrings moves the index on, so the returned value is the first line it did not
    // consume.
    int index = 1;
    item.LoadFromStrings(lines, index);
    return index;
}
} // namespace

class tst_LayoutTextItems : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void merge_data();
    void merge();
    void mergeAsksEachFieldInOrder();
    void mergeWithoutHandlerOrSection();
    void removeBlanks_data();
    void removeBlanks();
    void hintFromSection();
    void originalTextRepairsBrackets();
    void realignToPage_data();
    void realignToPage();
    void propertyText();
    void roundTrip_data();
    void roundTrip();
    void extendedTextRoundTrip();
    void readerStopsAtNextObject();
    void positionFromInchesBeforePixels();
    void positionReadInsideScrolledDesigner();
    void inchesReadWithComma();
    void malformedNumberRaises();
    void unknownAndBadEnumValuesIgnored();
    void formText();
    void hover_data();
    void hover();
    void hoverOnlyWhenClickable();
    void drawToCanvasAtAnyResolution();
    void drawToEng();

private:
    // Points to the section that m_owner holds and owns nothing itself. The items in the cases are
    // locals, so they are gone before the next init replaces the section.
    TestLayoutSection *m_section = nullptr;
    std::unique_ptr<TestLayoutSection> m_owner;
};

// Qt Test calls this before each test function and again before each data row, so a handler,
// bracket or scroll position set by one case does not reach the next.
void tst_LayoutTextItems::init()
{
    m_owner = std::make_unique<TestLayoutSection>();
    m_section = m_owner.get();
    // Answers Smith for Name and the name in angle brackets for others, so a merged text shows
    // exactly which name was asked for.
    m_section->onProcessField = [](const QString &name, QString &value) {
        if (name == QLatin1String("Name"))
            value = QStringLiteral("Smith");
        else
            value = QLatin1Char('<') + name + QLatin1Char('>');
    };
}

void tst_LayoutTextItems::merge_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("begin");
    QTest::addColumn<QString>("merged");
    QTest::newRow("field replaced") << "Dear " + B + "Name" + E + "," << B << "Dear Smith,";
    // A name of blanks or no name at all disappears together with its brackets, and the handler's
    // answer for it, which would be <>, does not appear.
    QTest::newRow("blank name appends nothing") << "Total " + B + "  " + E + "x" << B << "Total x";
    QTest::newRow("empty name appends nothing") << "a " + B + E + " b" << B << "a  b";
    QTest::newRow("unclosed bracket ends the text") << "Open " + B + "Name and more" << B << "Open ";
    // The name begins after the first opening bracket and ends at the first closing one, so
    // brackets do not nest. The name here is the second opening bracket plus x, and the last
    // closing bracket stays as ordinary text.
    QTest::newRow("name runs to first closing bracket") << B + B + "x" + E + E << B << "<" + B + "x>" + E;
    QTest::newRow("no bracket merges to itself") << "plain" << B << "plain";
    // The opening bracket must be a single character. With two, the text comes back as it was,
    // even though it contains that very pair.
    QTest::newRow("two-character bracket leaves text unmerged") << "<<Name" + E << "<<" << "<<Name" + E;
    QTest::newRow("name trimmed") << B + " Name " + E << B << "Smith";
}

void tst_LayoutTextItems::merge()
{
    QFETCH(QString, source);
    QFETCH(QString, begin);
    m_section->fieldCharBegin = begin;
    TSDText item(m_section);
    QTEST(item.MergeText(source), "merged");
}

void tst_LayoutTextItems::mergeAsksEachFieldInOrder()
{
    QStringList asked;
    m_section->onProcessField = [&](const QString &name, QString &value) {
        // The value must arrive empty, so a handler that does not know a name can leave it alone
        // and the field merges to nothing. This check returns from the lambda, not from the test.
        QVERIFY(value.isEmpty());
        asked << name;
        value = name.toUpper();
    };
    TSDText item(m_section);
    QCOMPARE(item.MergeText(B + "a" + E + " and " + B + "b" + E), QStringLiteral("A and B"));
    QCOMPARE(asked, QStringList({"a", "b"}));
}

// Without a section, or with a section that has no handler, the text stays whole, brackets
// included, where an absent field value would have erased the placeholder.
void tst_LayoutTextItems::mergeWithoutHandlerOrSection()
{
    const QString text = "Dear " + B + "Name" + E;
    TSDText alone;
    QCOMPARE(alone.MergeText(text), text);
    m_section->onProcessField = nullptr;
    TSDText noHandler(m_section);
    QCOMPARE(noHandler.MergeText(text), text);
}

void tst_LayoutTextItems::removeBlanks_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("removeBlanks");
    QTest::addColumn<QString>("merged");
    // Each line that is kept gets its own CR LF, the last one too, so B at the end becomes B plus
    // CR LF. With RemoveBlanks off, the text is not rebuilt and gains no line end.
    QTest::newRow("blank line dropped, CR LF after each") << "A\r\n  \r\nB" << true << "A\r\nB\r\n";
    // A single LF or CR ends a line as well. LF followed by CR is two line ends with an empty line
    // between them, which is dropped.
    QTest::newRow("LF and CR lines too") << "A\n\rB\n" << true << "A\r\nB\r\n";
    QTest::newRow("field merged to blank dropped") << "A\r\n" + B + "Empty" + E + "\r\nB" << true << "A\r\n<Empty>\r\nB\r\n";
    QTest::newRow("off: unchanged") << "A\r\n  \r\nB" << false << "A\r\n  \r\nB";
    QTest::newRow("all blank gives empty") << " \r\n " << true << "";
}

void tst_LayoutTextItems::removeBlanks()
{
    QFETCH(QString, source);
    QFETCH(bool, removeBlanks);
    TSDText item(m_section);
    item.SetRemoveBlanks(removeBlanks);
    QTEST(item.GetMergedText(source), "merged");
}

void tst_LayoutTextItems::hintFromSection()
{
    m_section->onCalcFieldHint = [](const QString &original, const QString &current, QString &hint) {
        QVERIFY(hint.isEmpty());
        hint = original + QLatin1Char('|') + current;
    };
    TSDText item(m_section);
    // With RemoveBlanks on, which is the default, the merged text would end in CR LF and the
    // expected hint would not match.
    item.SetRemoveBlanks(false);
    item.SetOriginalText("Hi " + B + "Name" + E);
    // Merging also asks the section for the hint, passing the original and the merged text, so the
    // hint is set only after this call. The widget's tool tip follows it.
    QCOMPARE(item.GetPlainMergeText(), QStringLiteral("Hi Smith"));
    QCOMPARE(item.Hint(), "Hi " + B + "Name" + E + "|Hi Smith");
    QCOMPARE(item.toolTip(), item.Hint());
}

void tst_LayoutTextItems::originalTextRepairsBrackets()
{
    TSDText item;
    // The pairs 81 E1 and 81 E2 stand for the opening and the closing guillemet in damaged text.
    // SetOriginalText replaces them, and needs no section for that.
    item.SetOriginalText(QString(QChar(0x81)) + QChar(0xE1) + "Name" + QChar(0x81) + QChar(0xE2));
    QCOMPARE(item.OriginalText(), B + "Name" + E);
}

// The page is 7.25 inches wide, 7.25 * 96 = 696 pixels, and the item 96. Centred gives (696 - 96)
// / 2 = 300, and right gives 696 - 96 = 600. The scroll position is then subtracted, so with 40
// they become 260 and 560, and left becomes -40.
void tst_LayoutTextItems::realignToPage_data()
{
    QTest::addColumn<int>("align");
    QTest::addColumn<int>("scroll");
    QTest::addColumn<int>("left");
    QTest::newRow("centred, not scrolled") << int(TPageAlign::paCenter) << 0 << 300;
    QTest::newRow("centred, scrolled by 40") << int(TPageAlign::paCenter) << 40 << 260;
    QTest::newRow("left, scrolled") << int(TPageAlign::paLeft) << 40 << -40;
    QTest::newRow("right") << int(TPageAlign::paRight) << 0 << 600;
    QTest::newRow("right, scrolled") << int(TPageAlign::paRight) << 40 << 560;
    QTest::newRow("none keeps left") << int(TPageAlign::paNone) << 40 << 17;
}

void tst_LayoutTextItems::realignToPage()
{
    QFETCH(int, align);
    QFETCH(int, scroll);
    m_section->horzScrollPos = scroll;
    TSDText item(m_section);
    // The left edge of 17 is none of the aligned results, so the row for paNone can show that the
    // item was not moved.
    item.SetBounds(17, 5, 96, 20);
    item.SetPageAlign(TPageAlign(align));
    item.RealignToPage(7.25);
    QTEST(item.Left(), "left");
}

void tst_LayoutTextItems::propertyText()
{
    TSDText item(m_section);
    item.SetCaption(QStringLiteral("Line 1\r\nit's"));
    item.SetBounds(48, 24, 96, 20);
    item.SetTag(7);
    item.SetIndexNo(3);
    TItemFont font;
    font.Name = QStringLiteral("Arial");
    font.Size = 10;
    font.Color = LayoutColors::clWindowText;
    font.Style = TFontStyle::fsBold;
    item.SetItemFont(font);
    // The offset of 10 goes into both forms of the position: Left is 48 + 10 = 58, and LeftInch is
    // 58 / 96 = 0.604166666666667. Width and height take no offset.
    const QStringList lines = Saved(item, 10, 0);
    const QStringList expected{
        "object : TSDText",
        "  Text = {",
        "    'Line 1'",
        "    'it''s'",
        "        }",
        "  Tag = 7",
        "  Left = 58",
        "  Top = 24",
        "  Width = 96",
        "  Height = 20",
        "  LeftInch = 0.604166666666667",
        "  TopInch = 0.25",
        "  WidthInch = 1",
        "  HeightInch = 0.208333333333333",
        "  Font.Name = 'Arial'",
        "  Font.Size = 10",
        "  Font.Color = -16777208",
        "  Font.Bold = TRUE",
        "  Font.Underline = FALSE",
        "  Font.Italic = FALSE",
        "  Font.Strikeout = FALSE",
        "  Alignment = 0",
        "  PageAlign = 0",
        "  WordWrap = FALSE",
        "  RemoveBlanks = TRUE",
        "  StretchFont = TRUE",
        "  EnableOnClick = FALSE",
        "  IndexNo = 3",
        "end",
    };
    // The whole list is compared, so the order of the properties is part of the check. An
    // apostrophe is doubled inside the quotes, and the system colour appears as a signed 32-bit
    // number: FF000008 is -16777208.
    QCOMPARE(lines, expected);
    // A second item in the same list is set off by an empty line.
    QStringList two = lines;
    TSDText other;
    other.SaveToStrings(two, 0, 0);
    QCOMPARE(two.at(lines.size()), QString());
    QCOMPARE(two.at(lines.size() + 1), QStringLiteral("object : TSDText"));
}

void tst_LayoutTextItems::roundTrip_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("readBack");
    // A caption line is written in quotes, so one that consists of a closing brace is not taken
    // for the end of the text block.
    QTest::newRow("a line reading } survives") << "}" << "}";
    QTest::newRow("one line keeps trailing blanks") << "Total   " << "Total   ";
    // Trailing blanks survive in a caption of one line but are lost at the end of one with
    // several. These rows fix that difference, so expected and original text are separate columns.
    QTest::newRow("two lines lose trailing blanks") << "First\r\nSecond   " << "First\r\nSecond";
    QTest::newRow("two lines lose a trailing empty line") << "First\r\nSecond\r\n\r\n" << "First\r\nSecond";
    QTest::newRow("apostrophes and brackets") << "It's " + B + "Name" + E << "It's " + B + "Name" + E;
    QTest::newRow("empty caption") << "" << "";
}

void tst_LayoutTextItems::roundTrip()
{
    QFETCH(QString, caption);
    TSDText item(m_section);
    item.SetCaption(caption);
    // The settings from here on differ from those of a new item, such as word wrap on and
    // RemoveBlanks off, so a property that is not read back cannot pass by matching its default.
    item.SetBounds(10, 20, 30, 40);
    item.SetAlignment(TAlignment::taCenter);
    item.SetPageAlign(TPageAlign::paRight);
    item.SetWordWrap(true);
    item.SetRemoveBlanks(false);
    item.SetStretchFont(false);
    item.SetEnableOnClick(true);
    item.SetTag(-4);
    item.SetIndexNo(2);
    TItemFont font;
    font.Name = QStringLiteral("Courier New");
    font.Size = 12;
    font.Color = 0x123456;
    font.Style = TFontStyle::fsItalic | TFontStyle::fsStrikeOut;
    item.SetItemFont(font);
    const QStringList lines = Saved(item);

    TSDText fresh(m_section);
    // Ending at the size of the list means that the reader consumed the closing end line too.
    QCOMPARE(Load(fresh, lines), int(lines.size()));
    QTEST(fresh.Caption(), "readBack");
    QCOMPARE(QRect(fresh.Left(), fresh.Top(), fresh.Width(), fresh.Height()), QRect(10, 20, 30, 40));
    QCOMPARE(fresh.Alignment(), TAlignment::taCenter);
    QCOMPARE(fresh.PageAlign(), TPageAlign::paRight);
    QVERIFY(fresh.WordWrap());
    QVERIFY(!fresh.RemoveBlanks());
    QVERIFY(!fresh.StretchFont());
    QVERIFY(fresh.EnableOnClick());
    QCOMPARE(fresh.Tag(), -4);
    QCOMPARE(fresh.IndexNo(), 2);
    QCOMPARE(fresh.ItemFont(), font);
    QFETCH(QString, readBack);
    // The written lines can agree only if the caption came back whole; for the rows that lose
    // blanks the text block has to differ.
    if (readBack == caption)
        QCOMPARE(Saved(fresh), lines);
}

void tst_LayoutTextItems::extendedTextRoundTrip()
{
    TSDTextExt item(m_section);
    item.SetCaption(QStringLiteral("Passengers"));
    item.SetLinkToTable(QStringLiteral("Passengers"));
    item.SetTag(9);
    // The link alone makes the item clickable. EnableOnClick stays off, as the last check on the
    // loaded item confirms.
    QVERIFY(item.IsClickable());
    const QStringList lines = Saved(item);
    // The extended item writes the class word of the plain one, so the text itself does not tell
    // the two apart.
    QCOMPARE(lines.first(), QStringLiteral("object : TSDText"));
    const qsizetype link = lines.indexOf(QStringLiteral("  LinkToTable = 'Passengers'"));
    QVERIFY(link > 0);
    QCOMPARE(lines.at(link + 1), QStringLiteral("  Tag = 9"));
    QCOMPARE(lines.at(link + 2), QStringLiteral("  IndexNo = -1"));
    // The extended item writes its tag after the link and not in the place a plain text uses. It
    // must appear once, or the lines would hold the same property twice.
    QCOMPARE(lines.count(QStringLiteral("  Tag = 9")), 1);

    TSDTextExt fresh(m_section);
    Load(fresh, lines);
    QCOMPARE(fresh.LinkToTable(), QStringLiteral("Passengers"));
    QCOMPARE(fresh.Tag(), 9);
    QVERIFY(fresh.IsClickable());
    QVERIFY(!fresh.EnableOnClick());
}

void tst_LayoutTextItems::readerStopsAtNextObject()
{
    const QStringList lines{"object : TSDText", "  Text = 'a'", "  Tag = 1", "object : TSDShape", "  Tag = 2", "end"};
    TSDText item;
    // Index 3 is the header of the next object. Stopping there without consuming it lets a caller
    // continue with that item even though the end line is absent, and keeps the shape's tag out of
    // this text.
    QCOMPARE(Load(item, lines), 3);
    QCOMPARE(item.Caption(), QStringLiteral("a"));
    QCOMPARE(item.Tag(), 1);
}

void tst_LayoutTextItems::positionFromInchesBeforePixels()
{
    const QStringList lines{"object : TSDText", "  LeftInch = 1.5", "  Left = 10", "  Top = 11", "  WidthInch = 0.5",
        "  Width = 999", "end"};
    TSDText item;
    item.SetBounds(1, 2, 3, 4);
    Load(item, lines);
    // Inches win over pixels wherever either stands: 1.5 * 96 = 144 beats the later Left = 10, and
    // 0.5 * 96 = 48 beats 999. Top comes in pixels alone, and the height, absent from the lines,
    // keeps its 4.
    QCOMPARE(QRect(item.Left(), item.Top(), item.Width(), item.Height()), QRect(144, 11, 48, 4));
}

void tst_LayoutTextItems::positionReadInsideScrolledDesigner()
{
    m_section->horzScrollPos = 30;
    m_section->vertScrollPos = 5;
    const QStringList lines{"object : TSDText", "  Left = 100", "  TopInch = 1", "end"};
    TSDText item(m_section);
    Load(item, lines);
    // The stored position is on the layout, while the item's is in the scrolled view: 100 - 30 =
    // 70, and 1 inch is 96 - 5 = 91. Saving adds the same offsets again, so both must be applied
    // or a layout would drift with each save.
    QCOMPARE(item.Left(), 70);
    QCOMPARE(item.Top(), 91);
    // Written back with the scroll positions as offsets, the same layout positions.
    QStringList again;
    item.SaveToStrings(again, 30, 5);
    QVERIFY(again.contains(QStringLiteral("  Left = 100")));
    QVERIFY(again.contains(QStringLiteral("  TopInch = 1")));
}

void tst_LayoutTextItems::inchesReadWithComma()
{
    // Layouts written under a comma locale still load.
    const QStringList lines{"object : TSDText", "  LeftInch = 1,5", "  HeightInch = 0,25", "end"};
    TSDText item;
    Load(item, lines);
    // The comma is taken as a decimal sign: 1.5 * 96 = 144 and 0.25 * 96 = 24.
    QCOMPARE(item.Left(), 144);
    QCOMPARE(item.Height(), 24);
}

void tst_LayoutTextItems::malformedNumberRaises()
{
    const QStringList lines{"object : TSDText", "  Tag = x7", "end"};
    TSDText item;
    // A number that cannot be read stops the load with an exception. That is stricter than the
    // treatment of unknown properties and enum values out of range, which are passed over.
    QVERIFY_THROWS_EXCEPTION(EConvertError, Load(item, lines));
}

void tst_LayoutTextItems::unknownAndBadEnumValuesIgnored()
{
    // A good value comes before each bad one, so the checks show that 5 and -1 leave the earlier
    // setting in place and do not reset it to a default.
    const QStringList lines{"object : TSDText", "  Alignment = 2", "  Alignment = 5", "  PageAlign = 3", "  PageAlign = -1",
        "  Colour = 7", "a line without equals", "end"};
    TSDText item;
    Load(item, lines);
    QCOMPARE(item.Alignment(), TAlignment::taCenter);
    QCOMPARE(item.PageAlign(), TPageAlign::paRight);
}

void tst_LayoutTextItems::formText()
{
    TSDTextExt item(m_section);
    item.SetCaption(QStringLiteral("One\r\nTwo's"));
    item.SetBounds(5, 6, 70, 30);
    item.SetPageAlign(TPageAlign::paCenter);
    item.SetLinkToTable(QStringLiteral("Cards"));
    TItemFont font;
    font.Size = 10;
    font.Style = TFontStyle::fsBold | TFontStyle::fsUnderline;
    item.SetItemFont(font);
    QStringList lines;
    item.WriteFormText(QStringLiteral("SDText0"), lines);
    // The form text differs from the property text: line breaks in the caption become #13+#10,
    // colours and styles get names, and the font size becomes a negative pixel height, 10 * 96 /
    // 72 = 13.3, written as -13.
    const QStringList expected{
        "object SDText0: TSDText",
        "  Left = 5",
        "  Top = 6",
        "  Width = 70",
        "  Height = 30",
        "  AutoSize = FALSE",
        "  Caption = 'One'",
        "    +#13+#10+'Two''s'",
        "  Font.Charset = DEFAULT_CHARSET",
        "  Font.Color = clWindowText",
        "  Font.Height = -13",
        "  Font.Name = 'Arial'",
        "  Font.Style = [fsBold,fsUnderline]",
        "  ParentFont = FALSE",
        "  ShowAccelChar = FALSE",
        "  Transparent = TRUE",
        "  RemoveBlanks = TRUE",
        "  StretchFont = TRUE",
        "  EnableOnClick = FALSE",
        "  LinkToTable = 'Cards'",
        "  PageAlign = paCenter",
        "end",
    };
    QCOMPARE(lines, expected);
    TSDText empty;
    QStringList emptyLines;
    empty.WriteFormText(QStringLiteral("SDText1"), emptyLines);
    // An empty caption still needs its line with an empty pair of quotes.
    QVERIFY(emptyLines.contains(QStringLiteral("  Caption = ''")));
}

// Colours keep red in the low byte, so FF0000 is blue and 00FFFF yellow. Black, blue and white
// have fixed hover colours; others are combined with 0FFFFF by exclusive or, so 123456 becomes
// 1DCBA9.
void tst_LayoutTextItems::hover_data()
{
    QTest::addColumn<qint64>("color");
    QTest::addColumn<int>("style");
    QTest::addColumn<qint64>("hoverColor");
    QTest::addColumn<int>("hoverStyle");
    const int bu = int(TFontStyles(TFontStyle::fsBold | TFontStyle::fsUnderline));
    QTest::newRow("black regular: blue, bold, underlined") << qint64(0) << 0 << qint64(0xFF0000) << bu;
    QTest::newRow("blue turns grey") << qint64(0xFF0000) << 0 << qint64(0x808080) << bu;
    QTest::newRow("white turns yellow") << qint64(0xFFFFFF) << 0 << qint64(0x00FFFF) << bu;
    QTest::newRow("other colour xor 0FFFFF") << qint64(0x123456) << 0 << qint64(0x123456 ^ 0x0FFFFF) << bu;
    // A font that is already bold and underlined would not change its style, so italic is added to
    // keep the hover visible.
    QTest::newRow("bold underline gains italic") << qint64(0) << bu << qint64(0xFF0000)
                                                 << int(TFontStyles(TFontStyle::fsBold | TFontStyle::fsUnderline | TFontStyle::fsItalic));
}

void tst_LayoutTextItems::hover()
{
    QFETCH(qint64, color);
    QFETCH(int, style);
    TSDText item;
    item.SetEnableOnClick(true);
    TItemFont font;
    font.Color = TColor(color);
    font.Style = TFontStyles::fromInt(style);
    item.SetItemFont(font);
    item.show();
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    // The event is sent straight to the item, so the test does not depend on where the real mouse
    // pointer is.
    QCoreApplication::sendEvent(&item, &enter);
    QTEST(qint64(item.ItemFont().Color), "hoverColor");
    QTEST(int(item.ItemFont().Style), "hoverStyle");
    // The hover has to reach the widget's own font as well, not just the stored ItemFont.
    QCOMPARE(item.font().bold(), true);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&item, &leave);
    // Leaving must bring back the whole font as it was set. Undoing just the colour or the added
    // styles would not satisfy this comparison.
    QCOMPARE(item.ItemFont(), font);
}

void tst_LayoutTextItems::hoverOnlyWhenClickable()
{
    TSDText plain;
    TItemFont font;
    font.Color = 0;
    plain.SetItemFont(font);
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(&plain, &enter);
    // EnableOnClick is off by default and a plain text has no link, so the same event that turns
    // the linked item blue must leave this one as it is.
    QCOMPARE(plain.ItemFont(), font);

    TSDTextExt linked;
    linked.SetItemFont(font);
    linked.SetLinkToTable(QStringLiteral("Cards"));
    QCoreApplication::sendEvent(&linked, &enter);
    QCOMPARE(linked.ItemFont().Color, LayoutColors::clBlue);
}

void tst_LayoutTextItems::drawToCanvasAtAnyResolution()
{
    TSDText item(m_section);
    item.SetOriginalText(B + "Name" + E);
    // At 96 pixels per inch this box is 1 inch from the left, 0.5 from the top, 1 wide and 0.25
    // high. At 192 with an offset of 0.5 it spans 192 + 96 = 288 to 480 across and 96 to 144 down.
    item.SetBounds(96, 48, 96, 24);
    TItemFont font;
    font.Size = 12;
    font.Color = 0x0000FF; // red
    item.SetItemFont(font);
    // At 192 pixels per inch the box doubles, the offset adds half an inch.
    QImage image(600, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The painter lives in its own block, so that painting has ended before the pixels are
        // read.
        QPainter painter(&image);
        item.DrawToCanvas(painter, 192, 192, 0.5, 0);
    }
    QRect inked;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                inked = inked.united(QRect(x, y, 1, 1));
    // Checked first, because an empty rectangle has no meaningful edges to compare with the box.
    QVERIFY(!inked.isEmpty());
    QVERIFY2(inked.left() >= 288 && inked.top() >= 96 && inked.right() < 480 && inked.bottom() < 144,
        qPrintable(QStringLiteral("ink at %1,%2 %3x%4").arg(inked.x()).arg(inked.y()).arg(inked.width()).arg(inked.height())));
    bool red = false;
    for (int y = inked.top(); y <= inked.bottom() && !red; ++y)
        for (int x = inked.left(); x <= inked.right() && !red; ++x)
            red = qRed(image.pixel(x, y)) > 200 && qGreen(image.pixel(x, y)) < 60;
    // One clearly red pixel is enough. Edges of letters are blended with the white ground, so the
    // limits leave room for shades and do not ask for pure red.
    QVERIFY(red);
}

void tst_LayoutTextItems::drawToEng()
{
    TSDText item(m_section);
    item.SetCaption("Dear " + B + "Name" + E);
    item.SetBounds(1, 2, 3, 4);
    item.SetPageAlign(TPageAlign::paLeft);
    item.DrawToEng(0.5, 0.25, true); // no handler: nothing happens
    QString text;
    QList<double> offsets;
    int left = 0;
    bool txtFmt = false;
    // The handler gets the merged text, the bounds in pixels and the two offsets just as they were
    // passed to DrawToEng, so any conversion is left to the receiver.
    item.SetOnDraw([&](const QString &t, int l, int, int, int, double lo, double to, const TItemFont &, bool fmt,
                       TAlignment, TPageAlign, bool) {
        text = t;
        left = l;
        offsets = {lo, to};
        txtFmt = fmt;
    });
    item.DrawToEng(0.5, 0.25, true);
    // RemoveBlanks is on by default, hence the CR LF after the single line of merged text.
    QCOMPARE(text, QStringLiteral("Dear Smith\r\n"));
    QCOMPARE(left, 1);
    QCOMPARE(offsets, QList<double>({0.5, 0.25}));
    QVERIFY(txtFmt);
}

// QTEST_MAIN creates the application object before any item, which is a widget, is built. The moc
// include has to follow because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(tst_LayoutTextItems)
#include "tst_LayoutTextItems.moc"
