/*
 * Checks how layout values turn into text and back, how pixels are rounded, how a list of field
 * lines is edited and queried, and where a ruler puts its ticks. The slots share no state: lists
 * and rulers are built inside the slot that uses them, and the default locale, the one global
 * setting touched, is put back within its slot. Malformed numbers are expected to raise
 * EConvertError, while incomplete field lines fall back to defaults. The ruler numbers rest on 96
 * pixels per inch.
 */
#include "reporting/layout/EConvertError.h"
#include "reporting/layout/LayoutUnits.h"
#include "reporting/layout/PropertyValueText.h"
#include "reporting/layout/TListViewFieldsStrings.h"
#include "reporting/layout/TSectionRuler.h"

#include <QLocale>
#include <QtTest>

using namespace PropertyValueText;

// QtTest pairs a slot ending in _data with the slot of the same stem: the first fills a table, the
// second runs once per row. The type in QFETCH must match the column's type exactly, so colours
// and flags travel as qint64 and int and are cast back.
class tst_LayoutValueTexts : public QObject
{
    Q_OBJECT
private slots:
    void colorName_data();
    void colorName();
    void enumNames();
    void fontStyles_data();
    void fontStyles();
    void unquote_data();
    void unquote();
    void quoteRoundTrip();
    void integers_data();
    void integers();
    void malformedNumbersRaise_data();
    void malformedNumbersRaise();
    void inchTextIgnoresLocale();
    void inchTextReadsEitherSeparator_data();
    void inchTextReadsEitherSeparator();
    void nameValueAndNextField();
    void commaText_data();
    void commaText();
    void roundPixHalfToEven_data();
    void roundPixHalfToEven();
    void fieldLine_data();
    void fieldLine();
    void updateAsSelected();
    void updateAsSelectedUnknownTable();
    void getters();
    void addClampsNegativeWidth();
    void rulerStartAt_data();
    void rulerStartAt();
    void rulerTicks();
    void rulerCentimeterTicks();
};

void tst_LayoutValueTexts::colorName_data()
{
    QTest::addColumn<qint64>("color");
    QTest::addColumn<QString>("name");
    QTest::newRow("named medium grey") << qint64(0x00A4A0A0) << "clMedGray";
    QTest::newRow("unnamed: hex without leading zeros") << qint64(0x00123456) << "$123456";
    // The named system colours have a gap: 0x19 has no name although 0x1E further on does. Such a
    // value falls back to a dollar sign and upper-case hex digits.
    QTest::newRow("system colour 25 has no name") << qint64(0xFF000019) << "$FF000019";
    QTest::newRow("system window text") << qint64(0xFF000008) << "clWindowText";
    QTest::newRow("system menu bar, the last") << qint64(0xFF00001E) << "clMenuBar";
    QTest::newRow("black is zero") << qint64(0) << "clBlack";
    QTest::newRow("none") << qint64(0x1FFFFFFF) << "clNone";
    QTest::newRow("default") << qint64(0x20000000) << "clDefault";
    QTest::newRow("small unnamed") << qint64(0x00000001) << "$1";
}

void tst_LayoutValueTexts::colorName()
{
    QFETCH(qint64, color);
    QFETCH(QString, name);
    QCOMPARE(ColorToName(TColor(quint32(color))), name);
}

void tst_LayoutValueTexts::enumNames()
{
    QCOMPARE(BrushStyleName(TBrushStyle::bsDiagCross), QStringLiteral("bsDiagCross"));
    QCOMPARE(ShapeTypeName(TShapeType::stCircle), QStringLiteral("stCircle"));
    QCOMPARE(PenStyleName(TPenStyle::psInsideFrame), QStringLiteral("psInsideFrame"));
    QCOMPARE(PenModeName(TPenMode::pmXor), QStringLiteral("pmXor"));
    QCOMPARE(PenModeName(TPenMode::pmNotXor), QStringLiteral("pmNotXor"));
    QCOMPARE(PageAlignName(TPageAlign::paCenter), QStringLiteral("paCenter"));
    QCOMPARE(YesNo(true), QStringLiteral("Y"));
    QCOMPARE(BoolToText(false), QStringLiteral("FALSE"));
    QVERIFY(TextToBool(QStringLiteral("True")));
    QVERIFY(!TextToBool(QStringLiteral("Y")));
}

void tst_LayoutValueTexts::fontStyles_data()
{
    QTest::addColumn<int>("styles");
    QTest::addColumn<QString>("text");
    QTest::newRow("bold and underline") << int(TFontStyles(TFontStyle::fsBold | TFontStyle::fsUnderline)) << "[fsBold,fsUnderline]";
    QTest::newRow("empty set") << 0 << "[]";
    QTest::newRow("all, in fixed order") << int(TFontStyles(TFontStyle::fsStrikeOut | TFontStyle::fsItalic | TFontStyle::fsBold | TFontStyle::fsUnderline))
                                      << "[fsBold,fsItalic,fsUnderline,fsStrikeOut]";
}

void tst_LayoutValueTexts::fontStyles()
{
    QFETCH(int, styles);
    QFETCH(QString, text);
    QCOMPARE(FontStylesText(TFontStyles::fromInt(styles)), text);
}

void tst_LayoutValueTexts::unquote_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("doubled apostrophe") << "'it''s'" << "it's";
    // The two apostrophes count as an opening and a closing quote around nothing, not as one
    // doubled apostrophe, so the result is empty.
    QTest::newRow("two apostrophes alone") << "''" << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("unquoted passes") << "Arial" << "Arial";
    QTest::newRow("closing brace quoted") << "'}'" << "}";
}

void tst_LayoutValueTexts::unquote()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(UnquoteText(in), out);
}

void tst_LayoutValueTexts::quoteRoundTrip()
{
    const QString text = QStringLiteral("O'Brien's 'x'  ");
    QCOMPARE(QuoteText(text), QStringLiteral("'O''Brien''s ''x''  '"));
    QCOMPARE(UnquoteText(QuoteText(text)), text);
}

void tst_LayoutValueTexts::integers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("negative system colour") << "-16777208" << -16777208;
    QTest::newRow("dollar hex") << "$FF" << 255;
    // The digits after the dollar sign are a 32-bit pattern: 0xFF000008 is 4278190088, and less
    // 4294967296 that gives -16777208, the same as the decimal row.
    QTest::newRow("dollar hex with sign bit") << "$FF000008" << -16777208;
}

void tst_LayoutValueTexts::integers()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(TextToInt(text), value);
}

void tst_LayoutValueTexts::malformedNumbersRaise_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::newRow("integer with letters") << "int" << "12a";
    QTest::newRow("empty integer") << "int" << "";
    QTest::newRow("integer beyond 32 bits") << "int" << "3000000000";
    QTest::newRow("hex digit g") << "hex" << "0G";
    QTest::newRow("hex with sign") << "hex" << "-1";
    QTest::newRow("float word") << "float" << "one";
}

void tst_LayoutValueTexts::malformedNumbersRaise()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    bool raised = false;
    try {
        // Only the exception counts, so the results are dropped. A kind other than "int" or "hex"
        // goes to TextToFloat, and a new kind in the table needs its own branch.
        if (kind == QLatin1String("int"))
            TextToInt(text);
        else if (kind == QLatin1String("hex"))
            HexToInt(text);
        else
            TextToFloat(text);
    } catch (const EConvertError &e) {
        // The message has to contain the offending text; a general message leaves the flag false.
        // For the empty row contains() holds for any message, so there the throw alone decides.
        raised = e.Message().contains(text);
    }
    QVERIFY(raised);
}

void tst_LayoutValueTexts::inchTextIgnoresLocale()
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString text = FloatToText(1.5);
    const QString third = FloatToText(1.0 / 3.0);
    // The default goes back before the first comparison, because a failing QCOMPARE returns from
    // the slot at once and would leave German set for the slots that follow.
    QLocale::setDefault(saved);
    QCOMPARE(text, QStringLiteral("1.5"));
    QCOMPARE(third, QStringLiteral("0.333333333333333"));
    QCOMPARE(FloatToText(0), QStringLiteral("0"));
    QCOMPARE(FloatToText(3), QStringLiteral("3"));
}

void tst_LayoutValueTexts::inchTextReadsEitherSeparator_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("point") << "1.5" << 1.5;
    QTest::newRow("comma, as written under a comma locale") << "1,5" << 1.5;
    QTest::newRow("whole") << "2" << 2.0;
    QTest::newRow("negative") << "-0,25" << -0.25;
}

void tst_LayoutValueTexts::inchTextReadsEitherSeparator()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QCOMPARE(TextToFloat(text), value);
}

void tst_LayoutValueTexts::nameValueAndNextField()
{
    QString name, value;
    // The split is at the first separator, so the second equals sign stays in the value. Outer
    // blanks are dropped, the name becomes upper case, and the value keeps its case and quotes.
    SplitNameValue(QStringLiteral("  Font.Name = 'Arial = x' "), QLatin1Char('='), name, value);
    QCOMPARE(name, QStringLiteral("FONT.NAME"));
    QCOMPARE(value, QStringLiteral("'Arial = x'"));
    SplitNameValue(QStringLiteral("no separator"), QLatin1Char('='), name, value);
    QVERIFY(name.isEmpty() && value.isEmpty());

    QString field, rest;
    NextField(QStringLiteral("a;b;c"), QLatin1Char(';'), field, rest);
    QCOMPARE(field, QStringLiteral("a"));
    QCOMPARE(rest, QStringLiteral("b;c"));
    // A missing separator is handled unlike in SplitNameValue, which empties both parts: here the
    // whole text becomes the field and only the rest is emptied.
    NextField(QStringLiteral("abc"), QLatin1Char(';'), field, rest);
    QCOMPARE(field, QStringLiteral("abc"));
    QVERIFY(rest.isEmpty());
}

void tst_LayoutValueTexts::commaText_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << QStringList{"a", "b"} << "a,b";
    QTest::newRow("blank, comma and quote quoted") << QStringList{"Last Name", "x,y", "say \"hi\""}
                                                  << "\"Last Name\",\"x,y\",\"say \"\"hi\"\"\"";
    // An empty item between others is written as a pair of quotes, while a list without items is
    // empty text; both must read back unchanged.
    QTest::newRow("empty item") << QStringList{"a", "", "c"} << "a,\"\",c";
    QTest::newRow("nothing") << QStringList{} << "";
}

void tst_LayoutValueTexts::commaText()
{
    QFETCH(QStringList, items);
    QFETCH(QString, text);
    QCOMPARE(CommaText(items), text);
    QCOMPARE(FromCommaText(text), items);
}

void tst_LayoutValueTexts::roundPixHalfToEven_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("pixels");
    // Ties go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Rounding halves away from
    // zero would give 3 and 4, and fail here.
    QTest::newRow("2.5 down to even") << 2.5 << 2;
    QTest::newRow("3.5 up to even") << 3.5 << 4;
    QTest::newRow("-2.5 to even") << -2.5 << -2;
    QTest::newRow("2.51 up") << 2.51 << 3;
    QTest::newRow("-3.5 to even") << -3.5 << -4;
}

void tst_LayoutValueTexts::roundPixHalfToEven()
{
    QFETCH(double, value);
    QFETCH(int, pixels);
    QCOMPARE(LayoutUnits::RoundPix(value), pixels);
}

void tst_LayoutValueTexts::fieldLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("display");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("selected");
    QTest::newRow("full line") << "Invoice;Amount;Total;80;Y" << "Invoice" << "Amount" << "Total" << 80 << true;
    QTest::newRow("short line") << "Invoice;Amount" << "Invoice" << "Amount" << "" << 0 << false;
    // An unreadable width counts as 0 and the flag after it is still read, where TextToInt would
    // raise.
    QTest::newRow("width not a number") << "T;F;D;wide;Y" << "T" << "F" << "D" << 0 << true;
    QTest::newRow("lower-case y is not selected") << "T;F;D;5;y" << "T" << "F" << "D" << 5 << false;
}

void tst_LayoutValueTexts::fieldLine()
{
    QFETCH(QString, line);
    const TListViewFieldLine f = TListViewFieldLine::Parse(line);
    QTEST(f.TableName, "table");
    QTEST(f.FieldName, "field");
    QTEST(f.DisplayName, "display");
    QTEST(f.FieldWidth, "width");
    QTEST(f.Selected, "selected");
}

void tst_LayoutValueTexts::updateAsSelected()
{
    TListViewFieldsStrings fields;
    fields.SetLines({"S;x;X;1;Y", "T;a;A;10;Y", "T;b;B;20;N", "T;c;C;30;Y", "U;z;Z;3;N"});
    // The chosen fields move to the front of their table's lines in the order given, take the new
    // width and become Y, so c=50 comes before b=15. Field a is not chosen: it keeps its width and
    // becomes N. A name the table lacks is ignored, and the lines of S and U stay in place.
    fields.UpdateAsSelected(QStringLiteral("T"), {"c=50", "b=15", "missing=9"});
    QCOMPARE(fields.Lines(), QStringList({"S;x;X;1;Y", "T;c;C;50;Y", "T;b;B;15;Y", "T;a;A;10;N", "U;z;Z;3;N"}));
}

void tst_LayoutValueTexts::updateAsSelectedUnknownTable()
{
    TListViewFieldsStrings fields;
    fields.SetLines({"T;a;A;10;Y"});
    fields.UpdateAsSelected(QStringLiteral("Other"), {"a=5"});
    QCOMPARE(fields.Lines(), QStringList({"T;a;A;10;Y"}));
}

void tst_LayoutValueTexts::getters()
{
    TListViewFieldsStrings fields;
    // The blank line must yield no table name, and the repeated line for field a must show up once
    // in the results. The same list is passed to call after call, so a getter has to replace its
    // content and not append to it.
    fields.SetLines({"T;a;A;10;Y", "", "T;b;B;20;N", "U;z;Z;3;N", "T;a;A;10;Y", "T;c;C;30;Y"});
    QStringList l, w;
    fields.GetTableNames(l);
    QCOMPARE(l, QStringList({"T", "U"}));
    fields.GetAllFieldNamesForTableName(QStringLiteral("T"), l);
    QCOMPARE(l, QStringList({"a", "b", "c"}));
    fields.GetNonSelectedFieldNamesForTableName(QStringLiteral("T"), l);
    QCOMPARE(l, QStringList({"b"}));
    fields.GetSelectedAllForTableName(QStringLiteral("T"), l);
    QCOMPARE(l, QStringList({"T;a;A;10;Y", "T;c;C;30;Y"}));
    fields.GetSelectedDisplayNamesAndWidthsForTableName(QStringLiteral("T"), l, w);
    QCOMPARE(l, QStringList({"A", "C"}));
    QCOMPARE(w, QStringList({"10", "30"}));
    fields.GetSelectedFieldNamesForTableName(QStringLiteral("t"), l);
    QVERIFY2(l.isEmpty(), "table names compare with case");
}

void tst_LayoutValueTexts::addClampsNegativeWidth()
{
    TListViewFieldsStrings fields;
    // A negative width is stored as 0, and the Insert at 0 that follows puts b ahead of this line.
    fields.Add(QStringLiteral("T"), QStringLiteral("a"), QStringLiteral("A"), -5, true);
    fields.Insert(0, QStringLiteral("T"), QStringLiteral("b"), QStringLiteral("B"), 7, false);
    QCOMPARE(fields.Lines(), QStringList({"T;b;B;7;N", "T;a;A;0;Y"}));
    TListViewFieldsStrings copy;
    fields.SetSelectedTableName(QStringLiteral("T"));
    copy.Assign(fields);
    QCOMPARE(copy.Lines(), fields.Lines());
    QCOMPARE(copy.SelectedTableName(), QStringLiteral("T"));
}

void tst_LayoutValueTexts::rulerStartAt_data()
{
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("startAtPix");
    QTest::addColumn<double>("startAt");
    QTest::newRow("cm ruler at 96 px") << int(TScaleType::stCentimeters) << 96 << 2.54;
    QTest::newRow("inch ruler at 96 px") << int(TScaleType::stInches) << 96 << 1.0;
    QTest::newRow("inch ruler at 48 px") << int(TScaleType::stInches) << 48 << 0.5;
}

void tst_LayoutValueTexts::rulerStartAt()
{
    QFETCH(int, scale);
    QFETCH(int, startAtPix);
    QFETCH(double, startAt);
    // The table's numbers hold only at this resolution, so it is checked before a ruler is used.
    QCOMPARE(LayoutUnits::ScreenPixelsPerInchX(), 96);
    TSectionRuler ruler;
    ruler.SetScaleType(TScaleType(scale));
    ruler.SetStartAtPix(startAtPix);
    QCOMPARE(ruler.StartAt(), startAt);
    TSectionRuler other;
    other.SetScaleType(TScaleType(scale));
    other.SetStartAt(startAt);
    QCOMPARE(other.StartAtPix(), startAtPix);
}

void tst_LayoutValueTexts::rulerTicks()
{
    TSectionRuler ruler;
    QCOMPARE(ruler.size(), QSize(40, 14));
    QCOMPARE(ruler.PartsPerUnit(), 16);
    ruler.resize(300, 14);
    QList<int> numbers;
    QList<int> at;
    int longMinor = 0;
    for (const TSectionRuler::TTick &t : ruler.Ticks()) {
        if (t.Number >= 0) {
            numbers << t.Number;
            at << t.Pos;
        }
        if (t.Length == 8)
            ++longMinor;
    }
    QCOMPARE(numbers, QList<int>({0, 1, 2, 3}));
    QCOMPARE(at.last(), 288);
    // The fourth inch starts at 288, and its quarters at 312, 336 and 360 lie past the width of
    // 300. They count all the same, which makes twelve.
    QCOMPARE(longMinor, 4 * 3); // quarter inches
    ruler.SetShowNumerics(false);
    for (const TSectionRuler::TTick &t : ruler.Ticks())
        QCOMPARE(t.Number, -1);
    // It paints without a screen of its own.
    QImage image(300, 14, QImage::Format_RGB32);
    ruler.render(&image);
    // Row 13 is the bottom one of the 14. The tick at 288 is one pixel wide there, so its right
    // neighbour already shows the background.
    QCOMPARE(image.pixelColor(288, 13), QColor(Qt::black));
    QCOMPARE(image.pixelColor(289, 13), QColor(Qt::white));
}

void tst_LayoutValueTexts::rulerCentimeterTicks()
{
    TSectionRuler ruler;
    ruler.SetScaleType(TScaleType::stCentimeters);
    QCOMPARE(ruler.PartsPerUnit(), 10);
    // A centimetre is 96 / 2.54 = 37.8 pixels, so the long ticks round to 0, 38 and 76, and a
    // width of 80 reaches just into the third centimetre.
    ruler.resize(80, 14);
    QList<int> majors, twoMm;
    for (const TSectionRuler::TTick &t : ruler.Ticks()) {
        if (t.Length == 12)
            majors << t.Pos;
        if (t.Length == 8 && t.Pos < 38)
            twoMm << t.Pos;
    }
    QCOMPARE(majors, QList<int>({0, 38, 76}));
    QCOMPARE(twoMm.size(), 4); // 2, 4, 6 and 8 mm
}

// Supplies main() with the application object that the ruler needs as a widget. The moc include
// below is required because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(tst_LayoutValueTexts)
#include "tst_LayoutValueTexts.moc"
