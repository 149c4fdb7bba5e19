// The message formatter, the field splitter, the Windows-1252 codec and the
// small string helpers.
#include <QtTest>

#include "foundation/text/AnsiCodec.h"
#include "foundation/text/Misc.h"
#include "foundation/text/TextMemo.h"

using namespace Misc;

// Checks message templates, delimited fields, Windows-1252 conversion, string helpers, CSV output
// and the memo of derived texts. The table-driven tests take their rows from the _data slot of the
// same name, and each row builds its own inputs, so no state passes between rows through this
// class. Several helpers count positions from 1 and use 0 for nothing found or nothing to do,
// which the expected values rely on. The memo test differs in that it counts how often a result is
// computed and not only what it is.
class TestMiscText : public QObject
{
    Q_OBJECT
private slots:
    // Values are split at tabs and numbered from 1. A placeholder takes all the digits after the
    // percent sign, so %11 is the eleventh value and not the first followed by a 1. Inserted
    // values are not expanded again, and a number without a value writes nothing.
    void formatTabArgs_data()
    {
        QTest::addColumn<QString>("templ");
        QTest::addColumn<QString>("args");
        QTest::addColumn<QString>("expected");
        const QString eleven = QStringLiteral("a\tb\tc\td\te\tf\tg\th\ti\tj\tk");
        QTest::newRow("join clause") << "%1 Join %2 %3" << " Left\tProfile\tP" << " Left Join Profile P";
        QTest::newRow("%10 is the tenth value") << "%10" << eleven << "j";
        QTest::newRow("%11 and %1 side by side") << "%11%1" << eleven << "ka";
        QTest::newRow("double percent") << "%%1" << "x" << "%1";
        QTest::newRow("percent at end") << "100%" << "x" << "100%";
        QTest::newRow("percent zero stays") << "%0 %a" << "x" << "%0 %a";
        QTest::newRow("missing value writes nothing") << "[%3]" << "a\tb" << "[]";
        QTest::newRow("empty args leave %1 empty") << "<%1>" << "" << "<>";
        QTest::newRow("values not scanned again") << "%1 %2" << "%2\ty" << "%2 y";
        QTest::newRow("empty middle value") << "%1|%2|%3" << "a\t\tc" << "a||c";
        QTest::newRow("euro survives the code page") << "%1" << QString(QChar(0x20AC)) << QString(QChar(0x20AC));
        // Output is limited to what Windows-1252 can hold: the euro sign has a place there, the
        // Greek omega does not and turns into a question mark.
        QTest::newRow("greek letter does not survive") << "%1" << QString(QChar(0x03A9)) << "?";
        // The number is too large for any integer type, yet its digits are consumed whole and it
        // counts as a missing value, leaving the x.
        QTest::newRow("huge placeholder number") << "%99999999999999999999x" << "a" << "x";
    }
    void formatTabArgs()
    {
        QFETCH(QString, templ);
        QFETCH(QString, args);
        QFETCH(QString, expected);
        QCOMPARE(FormatTabArgs(templ, args), expected);
    }

    // A delimiter always opens another field, so n commas outside quotes give n + 1 fields and
    // empty text gives one. The enclosing character is optional; without it quotes are plain text
    // and do not protect a comma.
    void parseStr_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("delim");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("trailing comma gives empty last field") << QByteArray("a,b,") << QByteArray() << QStringList{"a", "b", ""};
        QTest::newRow("empty text is one empty field") << QByteArray() << QByteArray() << QStringList{""};
        QTest::newRow("enclosed field keeps comma") << QByteArray("x,\"y,z\",w") << QByteArray("\"") << QStringList{"x", "y,z", "w"};
        QTest::newRow("text after closing quote ignored") << QByteArray("\"ab\"cd,e") << QByteArray("\"") << QStringList{"ab", "e"};
        QTest::newRow("unclosed quote runs to end") << QByteArray("a,\"b,c") << QByteArray("\"") << QStringList{"a", "b,c"};
        QTest::newRow("quote not enclosing without delim") << QByteArray("a,\"b,c\"") << QByteArray() << QStringList{"a", "\"b", "c\""};
        // The explicit length of 6 is needed to get the NUL and the bytes behind it into the
        // array; without it the constructor would stop there and the parser would not be tested.
        QTest::newRow("text ends at NUL") << QByteArray("a,b\0,c", 6) << QByteArray() << QStringList{"a", "b"};
        QTest::newRow("two commas") << QByteArray(",,") << QByteArray() << QStringList{"", "", ""};
    }
    void parseStr()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, delim);
        QFETCH(QStringList, fields);
        ParseStr p;
        p.Parse(text, QByteArray(","), delim);
        QStringList got;
        for (const QString &f : p)
            got << f;
        QCOMPARE(got, fields);
        QCOMPARE(p.NumOfFlds(), int(fields.size()));
    }

    void parseStrLimitsAndLookups()
    {
        ParseStr p;
        QByteArray many;
        for (int i = 1; i <= 1030; ++i)
            many += QByteArray::number(i) + ',';
        // 1030 numbers, each with a comma after it, would make 1031 fields; those past 1024 are
        // dropped without an error.
        p.Parse(many, QByteArray(","));
        QCOMPARE(p.NumOfFlds(), 1024);
        QCOMPARE(p.GetField(1024), QByteArray("1024"));
        // Field numbers start at 1, and a number out of range on either side gives empty bytes.
        QCOMPARE(p.GetField(1025), QByteArray());
        QCOMPARE(p.GetField(0), QByteArray());
        // Positions start at 1 too: in "1,2," the second field begins at character 3.
        QCOMPARE(p.GetPos(2), 3);
        p.Parse(QStringLiteral("x, abc ,y,"), QStringLiteral(","));
        // The search ignores case and the blanks around both the field and the text looked for,
        // and returns 0 when nothing matches.
        QCOMPARE(p.FindField(QStringLiteral("ABC")), 2);
        QCOMPARE(p.FindField(QStringLiteral("  abc")), 2);
        QCOMPARE(p.FindField(QStringLiteral("q")), 0);
        // The trailing comma makes a fourth field, but as it is empty its position is 0, the same
        // as for no position.
        QCOMPARE(p.GetPos(4), 0); // empty field
    }

    void ansiCodec_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ascii") << "abc" << QByteArray("abc");
        QTest::newRow("latin-1 range") << QString::fromUtf8("café ü") << QByteArray("caf\xe9 \xfc");
        QTest::newRow("euro and quotes in the 0x80 block")
            << QString::fromUtf8("€‘’“”—™") << QByteArray("\x80\x91\x92\x93\x94\x97\x99");
        QTest::newRow("unmappable becomes ?") << QString::fromUtf8("Ωx") << QByteArray("?x");
        QTest::newRow("one ? per code point outside the BMP") << QString::fromUtf8("a😀b") << QByteArray("a?b");
    }
    void ansiCodec()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(AnsiCodec::ToAnsi(text), bytes);
        // A question mark may stand for a lost character, so only rows without one can be
        // converted back.
        if (!bytes.contains('?'))
            QCOMPARE(AnsiCodec::FromAnsi(bytes), text);
    }

    // Windows-1252 leaves five byte values undefined, 0x81 among them. They must still map to
    // characters of their own, or bytes read and written back would change.
    void ansiRoundTripOfEveryByte()
    {
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all.append(char(b));
        QCOMPARE(AnsiCodec::ToAnsi(AnsiCodec::FromAnsi(all)), all);
    }

    void stringHelpers()
    {
        // Blanks and carriage returns are cut from the ends, but the tab and the line feed stop
        // the trimming and stay.
        QCOMPARE(TrimBlanks(QStringLiteral(" \r\tab\n \r")), QStringLiteral("\tab\n"));
        // Only ASCII letters are raised; the accented letter stays as it is.
        QCOMPARE(UpperStr(QString::fromUtf8("abé")), QString::fromUtf8("ABé"));
        QCOMPARE(RepeatChar(u'x', 3), QStringLiteral("xxx"));
        QCOMPARE(RepeatChar(u'x', -1), QString());
        // The width is exact, not a minimum: longer text loses its leading characters. Width 0
        // with empty text still gives one zero.
        QCOMPARE(ZeroPad(QStringLiteral("12345"), 2), QStringLiteral("45"));
        QCOMPARE(ZeroPad(QStringLiteral("7"), 3), QStringLiteral("007"));
        QCOMPARE(ZeroPad(QString(), 0), QStringLiteral("0"));
        // Width 0 means no change, while any other width here both pads and cuts.
        QCOMPARE(PadRight(QStringLiteral("abc"), 0), QStringLiteral("abc"));
        QCOMPARE(PadRight(QStringLiteral("abc"), 5), QStringLiteral("abc  "));
        QCOMPARE(PadRight(QStringLiteral("abcdef"), 2), QStringLiteral("ab"));
        QCOMPARE(MixedCase(QStringLiteral("JOHN O'BRIEN-SMITH x2Y")), QStringLiteral("John O'Brien-Smith x2Y"));
        // Empty text passes all three checks, so a caller that needs at least one character must
        // test for that itself.
        QVERIFY(IsAlphaStr(QString()) && IsDigitStr(QString()) && IsAlphaNumStr(QString()));
        QVERIFY(IsDigitStr(QStringLiteral("0123")) && !IsDigitStr(QStringLiteral("12a")));
        QVERIFY(!IsAlphaStr(QString::fromUtf8("é")));
        QVERIFY(IsAlphaNumStr(QStringLiteral("a1")) && !IsAlphaNumStr(QStringLiteral("a 1")));
    }

    // The index counts from 1: at 2, XY replaces b and c. At 5 in a text of two characters,
    // positions 3 and 4 are filled with blanks first.
    void overlay_data()
    {
        QTest::addColumn<QString>("dest");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("expected");
        QTest::newRow("inside replaces") << "abcdef" << 2 << "aXYdef";
        QTest::newRow("past the end pads") << "ab" << 5 << "ab  XY";
        QTest::newRow("right after the end appends") << "ab" << 3 << "abXY";
        QTest::newRow("index 0 does nothing") << "ab" << 0 << "ab";
    }
    void overlay()
    {
        QFETCH(QString, dest);
        QFETCH(int, index);
        QFETCH(QString, expected);
        QString d = dest;
        OverlayStr(QStringLiteral("XY"), d, index);
        QCOMPARE(d, expected);
        QByteArray b = dest.toLatin1();
        // The byte version must give the same result as the QString version for each row.
        OverlayAnsiStr(QStringLiteral("XY"), b, index);
        QCOMPARE(QString::fromLatin1(b), expected);
    }

    // With a comma each value is put in quotes, even an empty one, and quotes inside are doubled.
    // With a tab or a semicolon the values are written as they are.
    void appendCSVField_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<bool>("firstField");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("line");
        QTest::newRow("comma quotes each value") << "a" << true << "b" << "," << "\"a\",\"b\"";
        QTest::newRow("not first field starts with the separator") << "a" << false << "b" << "," << ",\"a\",\"b\"";
        // A value that is a single quote becomes four: two for the doubled character and two
        // around it.
        QTest::newRow("embedded quotes doubled") << "say \"hi\"" << true << "\"" << "," << "\"say \"\"hi\"\"\",\"\"\"\"";
        QTest::newRow("comma inside stays in the quotes") << "x,y" << true << "" << "," << "\"x,y\",\"\"";
        QTest::newRow("tab writes values unchanged") << "a" << false << "say \"hi\"" << "\t" << "\ta\tsay \"hi\"";
        QTest::newRow("semicolon writes values unchanged") << "a" << true << "b\"" << ";" << "a;b\"";
    }
    void appendCSVField()
    {
        QFETCH(QString, first);
        QFETCH(bool, firstField);
        QFETCH(QString, second);
        QFETCH(QString, separator);
        QFETCH(QString, line);
        QString out;
        AppendCSVField(first, out, separator, firstField);
        AppendCSVField(second, out, separator, false);
        QCOMPARE(out, line);
    }

    // A remembered result stands only for the very text it was made from:
    // an equal text elsewhere, a text changed in place and texts past the
    // kept ones are made again and come out right.
    void textMemoFollowsTheText_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("madeAgain");
        QTest::newRow("same text") << "none" << 0;
        QTest::newRow("equal text elsewhere") << "copy" << 1;
        QTest::newRow("changed in place") << "edit" << 1;
        QTest::newRow("many texts between") << "many" << 1;
    }
    void textMemoFollowsTheText()
    {
        QFETCH(QString, change);
        QFETCH(int, madeAgain);
        int made = 0;
        // Counts its runs, so the test can tell a remembered result from one made again.
        auto upper = [&made](const QString &Text) {
            ++made;
            return Text.toUpper();
        };
        QString name = QStringLiteral("Invoice_Gen") + change;
        QCOMPARE(TextMemo::Of(name, upper), name.toUpper());
        QCOMPARE(made, 1);
        // Plain assignment would share the character buffer; building from the raw characters
        // gives an equal text in a buffer of its own.
        if (change == QLatin1String("copy"))
            name = QString(name.constData(), name.size());
        else if (change == QLatin1String("edit"))
            name[0] = u'x';
        else if (change == QLatin1String("many"))
            for (int i = 0; i < 40; ++i)
                QCOMPARE(TextMemo::Of(QStringLiteral("name%1").arg(i), upper), QStringLiteral("NAME%1").arg(i));
        // Drops the counts made so far, including the 40 fillers, so that only the next lookup is
        // counted.
        made = 0;
        QCOMPARE(TextMemo::Of(name, upper), name.toUpper());
        QCOMPARE(made, madeAgain);
        QCOMPARE(TextMemo::Upper(name), name.toUpper());
    }
};

QTEST_GUILESS_MAIN(TestMiscText)
#include "tst_MiscText.moc"
