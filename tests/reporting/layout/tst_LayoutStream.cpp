/*
 * Runs Qt Test cases over the binary and text forms in which a TSectionDesigner saves and loads
 * its items. The first cases check single typed values: Written captures what a TTypedValueWriter
 * puts out, and a TTypedValueReader turns the expected bytes back into the value. The later cases
 * fill a designer or load a golden hex file, pass the saved bytes to a second designer, and
 * compare the items or the bytes of a second save. A designer works on the caller's
 * TListViewFieldsStrings through a pointer and may rewrite it during a load, so the cases declare
 * that object before the designer and it outlives it.
 */
#include "LayoutTestUtil.h"

#include "foundation/files/EReadError.h"
#include "foundation/files/ExtendedFloat.h"
#include "foundation/files/TTypedValueReader.h"
#include "foundation/files/TTypedValueWriter.h"
#include "foundation/text/AnsiCodec.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "reporting/layout/TListViewFieldsStrings.h"
#include "reporting/layout/TSDGrid.h"
#include "reporting/layout/TSDImage.h"
#include "reporting/layout/TSDListViewFaux.h"
#include "reporting/layout/TSDShape.h"
#include "reporting/layout/TSDTextExt.h"
#include "reporting/layout/TSectionDesigner.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QtTest>

#include <cmath>
#include <limits>

using namespace LayoutTestUtil;

namespace {

// Runs write against a writer over an in-memory buffer and returns the bytes. QBuffer stores what
// it receives straight into the array, so the result is complete once write returns, as long as
// the writer holds nothing back.
QByteArray Written(const std::function<void(TTypedValueWriter &)> &write)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    TTypedValueWriter w(buf);
    write(w);
    return bytes;
}

// SaveToBytes fills an array passed to it; returning that array lets a save stand directly inside
// a comparison or a load call.
QByteArray Saved(TSectionDesigner &d)
{
    QByteArray bytes;
    d.SaveToBytes(bytes);
    return bytes;
}

// The list-view field definitions a host hands the designer before loading.
QStringList HostFieldLines()
{
    // Both the number and the order of these lines matter: legacyNamedString expects Rows=4 and
    // the first line right after the opening brace, and goldenContents expects the golden file to
    // carry the same four lines.
    return {QStringLiteral("Invoice;Amount;Total;80;Y"), QStringLiteral("Invoice;Due Date;Due;40;Y"),
        QStringLiteral("Invoice;Agent;Agent;60;N"), QStringLiteral("Profile;Name;Name;120;N")};
}

// What an item is, for comparing layouts: its property text at no offset.
QString Describe(TLayoutItem *item)
{
    // The list must start empty, because SaveToStrings appends to it and sets a later item off
    // from earlier content by an empty line, which would spoil the comparison.
    QStringList lines;
    item->SaveToStrings(lines, 0, 0);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// Qt Test runs a slot once for each row of the slot with the same name plus _data. A failed
// QCOMPARE or QVERIFY returns from the slot at once, so state shared between cases has to be put
// back before the check.
class tst_LayoutStream : public QObject
{
    Q_OBJECT

private slots:
    // Each row holds 10 bytes, low byte first: 8 bytes of mantissa with an explicit integer bit,
    // then a word with the sign and an exponent biased by 16383 (3FFF). For -2.5 = -1.25 * 2^1 the
    // mantissa starts with A0, the exponent is 4000 and the sign bit makes it C000, stored as 00
    // C0.
    void extendedFloat_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("exactBothWays");
        auto row = [](const char *name, double v, const char *hex, bool both) {
            QTest::newRow(name) << v << QByteArray::fromHex(QByteArray(hex).replace(' ', "")) << both;
        };
        row("zero", 0.0, "00 00 00 00 00 00 00 00 00 00", true);
        row("one: integer bit set, exponent 3FFF", 1.0, "00 00 00 00 00 00 00 80 FF 3F", true);
        row("-2.5: sign bit in the exponent word", -2.5, "00 00 00 00 00 00 00 A0 00 C0", true);
        // A double has 53 significant bits and the extended mantissa 64, so the low 11 bits come
        // out as zero: the mantissa is AAAAAAAAAAAAA800, stored from its low byte.
        row("1/3 as a double widens with zero bits", 1.0 / 3.0, "00 A8 AA AA AA AA AA AA FD 3F", true);
        row("1e-300", 1e-300, "00 C8 9A C7 17 FE 70 AB 1A 3C", true);
        row("1e300", 1e300, "00 E0 AC 03 40 E4 21 BF E3 43", true);
        // The value is 2^-1074, which the wider exponent can hold in normal form: 16383 - 1074 =
        // 15309 = 3BCD, with just the integer bit set in the mantissa.
        row("smallest subnormal double becomes a normal extended", 5e-324, "00 00 00 00 00 00 00 80 CD 3B", true);
        // Extended values written by a program that computed in extended precision.
        row("true extended 1/3 reads as the nearest double", 1.0 / 3.0, "AB AA AA AA AA AA AA AA FD 3F", false);
        // Rounding shows in the low 11 bits. The mantissa ends in C6CA, whose low 11 bits are 6CA,
        // more than half of 800, so the nearest double ends in C800 and not in C000. For 1/3 they
        // are 2AB, less than half, and the value rounds down.
        row("true extended 1e-300 reads as the nearest double", 1e-300, "CA C6 9A C7 17 FE 70 AB 1A 3C", false);
        row("true extended 1e300 reads as the nearest double", 1e300, "2D DD AC 03 40 E4 21 BF E3 43", false);
    }

    void extendedFloat()
    {
        QFETCH(double, value);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, exactBothWays);
        QCOMPARE(ExtendedFloat::ToDouble(bytes.constData()), value);
        // A row with extra mantissa bits can be checked in the reading direction alone, since a
        // double no longer holds those bits and cannot give the same bytes again.
        if (exactBothWays)
            QCOMPARE(Hex(ExtendedFloat::FromDouble(value)), Hex(bytes));
    }

    void extendedFloatSpecials()
    {
        // A comparison cannot tell -0.0 from 0.0, because they are equal, so the sign bit is
        // tested itself. NaN needs isnan below for a like reason: it is unequal to itself.
        QVERIFY(std::signbit(ExtendedFloat::ToDouble(ExtendedFloat::FromDouble(-0.0).constData())));
        QCOMPARE(ExtendedFloat::ToDouble(ExtendedFloat::FromDouble(HUGE_VAL).constData()), HUGE_VAL);
        QVERIFY(std::isnan(ExtendedFloat::ToDouble(ExtendedFloat::FromDouble(std::nan("")).constData())));
        // Beyond the double range: infinity; far below: zero.
        QCOMPARE(ExtendedFloat::ToDouble(QByteArray::fromHex("0000000000000080FF7F").constData()), HUGE_VAL);
        // Exponent 5000 is 20480 - 16383 = 4097, above the 1023 a double can reach, though it is
        // not the extended format's own infinity, 7FFF. Exponent 2000 in the next line means
        // 2^-8191, far below the smallest subnormal, 2^-1074.
        QCOMPARE(ExtendedFloat::ToDouble(QByteArray::fromHex("00000000000000800050").constData()), HUGE_VAL);
        QCOMPARE(ExtendedFloat::ToDouble(QByteArray::fromHex("00000000000000800020").constData()), 0.0);
    }

    // The writer takes the narrowest signed form that holds the value: tag 2 with one byte, tag 3
    // with two, tag 4 with four, tag 19 (hex 13) with eight, low byte first. The rows sit on both
    // sides of each limit, so 127 gives 02 7F and 128 gives 03 80 00.
    void integerTags_data()
    {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("-128 fits tag 2") << qint64(-128) << QByteArray::fromHex("0280");
        QTest::newRow("127 fits tag 2") << qint64(127) << QByteArray::fromHex("027F");
        QTest::newRow("128 needs tag 3") << qint64(128) << QByteArray::fromHex("038000");
        QTest::newRow("-129 needs tag 3") << qint64(-129) << QByteArray::fromHex("037FFF");
        QTest::newRow("32767 fits tag 3") << qint64(32767) << QByteArray::fromHex("03FF7F");
        QTest::newRow("32768 needs tag 4") << qint64(32768) << QByteArray::fromHex("0400800000");
        QTest::newRow("-32769 needs tag 4") << qint64(-32769) << QByteArray::fromHex("04FF7FFFFF");
        QTest::newRow("2^31 needs tag 19") << (qint64(1) << 31) << QByteArray::fromHex("130000008000000000");
    }

    void integerTags()
    {
        QFETCH(qint64, value);
        QFETCH(QByteArray, bytes);
        QCOMPARE(Hex(Written([&](TTypedValueWriter &w) { w.WriteInteger(value); })), Hex(bytes));
        // QBuffer works on a pointer to a non-const array, hence the copy of the fetched bytes.
        // The reader gets the expected bytes and not the writer's output, so the two directions
        // are tested apart.
        QByteArray copy = bytes;
        QBuffer buf(&copy);
        buf.open(QIODevice::ReadOnly);
        TTypedValueReader r(buf);
        // ReadInt64 has to accept all four widths, since the writer picks the tag by value and a
        // reader cannot know beforehand which one comes.
        QCOMPARE(r.ReadInt64(), value);
    }

    // The tag follows from the text. ASCII uses tag 6 with a one-byte length or, from 256
    // characters on, tag 12 with a four-byte length. Other text uses UTF-8 (tag 20) if that is
    // shorter than UTF-16 (tag 18), and the empty text is tag 18 with count 0.
    void stringTags_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty text is UTF-16 with count 0") << QString() << QByteArray::fromHex("1200000000");
        QTest::newRow("ASCII: tag 6") << QStringLiteral("Ab") << QByteArray::fromHex("06024162");
        QTest::newRow("256 ASCII characters: tag 12")
            << QString(256, QLatin1Char('x')) << QByteArray::fromHex("0C00010000") + QByteArray(256, 'x');
        // UTF-8 needs 1 + 2 = 3 bytes here against 4 in UTF-16, so tag 20 wins, and its length
        // counts bytes. A lone guillemet takes 2 bytes either way, and a tie goes to tag 18, whose
        // length counts 16-bit units.
        QTest::newRow("a guillemet among ASCII: tag 20 UTF-8")
            << QStringLiteral("a\u00AB") << QByteArray::fromHex("1403000000" "61C2AB");
        QTest::newRow("a lone guillemet: UTF-8 no shorter, tag 18")
            << QStringLiteral("\u00AB") << QByteArray::fromHex("1201000000" "AB00");
        // Two characters take 3 bytes each in UTF-8, 6 in all, against 4 in UTF-16. The count of 2
        // is followed by each unit low byte first, so 65E5 is stored as E5 65.
        QTest::newRow("CJK: UTF-8 longer, tag 18") << QStringLiteral("\u65E5\u672C") << QByteArray::fromHex("1202000000" "E565" "2C67");
    }

    void stringTags()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(Hex(Written([&](TTypedValueWriter &w) { w.WriteString(text); })), Hex(bytes));
        QByteArray copy = bytes;
        QBuffer buf(&copy);
        buf.open(QIODevice::ReadOnly);
        TTypedValueReader r(buf);
        QCOMPARE(r.ReadString(), text);
    }

    void readerRefusesOtherTags()
    {
        // Windows-1252 bytes in a tag-6 text; then a Boolean where an integer is expected.
        QByteArray bytes = QByteArray::fromHex("060280E9" "09" "05");
        QBuffer buf(&bytes);
        buf.open(QIODevice::ReadOnly);
        // One reader serves all three reads, so each starts where the one before stopped. Byte 80
        // of the first text becomes the euro sign, which shows that tag-6 bytes are decoded as
        // Windows-1252 and not as Latin-1.
        TTypedValueReader r(buf);
        QCOMPARE(r.ReadString(), QStringLiteral("\u20AC\u00E9"));
        try {
            r.ReadInteger();
            QFAIL("a Boolean read as an integer");
        } catch (const EReadError &e) {
            QCOMPARE(e.Message(), QStringLiteral("Invalid property value"));
        }
        QVERIFY_THROWS_EXCEPTION(EReadError, r.ReadFloat()); // tag 5 without its 10 bytes
    }

    // A date has its own tag, 17, and keeps its fraction of a day. Both values go into one stream,
    // so the second read also shows that the first consumed exactly its own bytes.
    void dateValue()
    {
        const QByteArray bytes = Written([](TTypedValueWriter &w) {
            w.WriteDate(45000.75);
            w.WriteInteger(45001);
        });
        QCOMPARE(bytes.at(0), char(17));
        QByteArray copy = bytes;
        QBuffer buf(&copy);
        buf.open(QIODevice::ReadOnly);
        TTypedValueReader r(buf);
        QCOMPARE(r.ReadDate(), 45000.75);
        QCOMPARE(r.ReadDate(), 45001.0); // an integer is a day number
    }

    void goldenRoundTrip_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("locale");
        // Each file is run under a locale with a decimal point and one with a decimal comma,
        // because the property text holds fractional inches and must not change with the user's
        // settings.
        for (const char *loc : {"C", "de_DE"}) {
            for (const char *f : {"empty.hex", "text_ext.hex", "picture_png.hex", "shape_grid_listview.hex"})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(f), QLatin1String(loc))))
                    << QString::fromLatin1(f) << QString::fromLatin1(loc);
        }
    }

    void goldenRoundTrip()
    {
        QFETCH(QString, file);
        QFETCH(QString, locale);
        // A default-constructed QLocale copies the default in force, so it has to be taken before
        // setDefault.
        const QLocale before;
        QLocale::setDefault(QLocale(locale));
        const QByteArray golden = ReadHexFile(file);
        // The golden streams open with the integer 8 in its one-byte form, tag 2.
        QCOMPARE(golden.left(2), QByteArray::fromHex("0208"));
        TListViewFieldsStrings fields;
        fields.SetLines(HostFieldLines());
        TSectionDesigner d;
        // A designer with a field list also writes a LISTVIEWSETTINGS value, as legacyNamedString
        // shows for the text form, so the list is handed over just for the file with a list view.
        // Otherwise the saved bytes could differ from the golden ones.
        d.SetListViewFields(file.startsWith(QLatin1String("shape")) ? &fields : nullptr);
        d.LoadFromBytes(golden);
        const QByteArray again = Saved(d);
        // The default locale belongs to the whole process. It goes back before the comparison,
        // because a failing QCOMPARE leaves the slot and later cases would run under the changed
        // locale.
        QLocale::setDefault(before);
        QCOMPARE(Hex(again), Hex(golden));
    }

    void goldenContents()
    {
        TListViewFieldsStrings fields;
        // The host starts with just the last two of the four lines, so finding all four after the
        // load proves that they came from the stream.
        fields.SetLines(HostFieldLines().mid(2));
        TSectionDesigner d;
        d.SetListViewFields(&fields);
        d.LoadFromBytes(ReadHexFile(QStringLiteral("shape_grid_listview.hex")));
        QCOMPARE(d.SDControlCount(), 3);
        QCOMPARE(d.GetShapeCount(), 1);
        // These casts are unchecked and rely on the order in the golden file: shape, grid, list
        // view. Changing that file means changing the indexes here.
        QCOMPARE(static_cast<TSDShape *>(d.SDControls(0))->Pen().Width, 2);
        auto *grid = static_cast<TSDGrid *>(d.SDControls(1));
        QCOMPARE(grid->Caption(), QStringLiteral("Items"));
        QCOMPARE(grid->ColCount(), 2);
        QCOMPARE(grid->MaxRows(), 10);
        QCOMPARE(d.SDControls(2)->Kind(), TChildControl::ctListView);
        // The trailer replaced the host's field lines.
        QCOMPARE(fields.Lines(), HostFieldLines());
        QCOMPARE(d.DesignScreenWidth(), 1920);
        QCOMPARE(d.DesignScreenHeight(), 1200);

        TSectionDesigner t;
        t.LoadFromBytes(ReadHexFile(QStringLiteral("text_ext.hex")));
        QCOMPARE(t.SDControlCount(), 2);
        auto *merge = static_cast<TSDTextExt *>(t.SDControls(1));
        QCOMPARE(merge->Caption(), QStringLiteral("Dear \u00ABName\u00BB,\r\nit's due"));
        // A load sets the original text and the shown caption alike, so an item that has not been
        // merged yet still shows its field brackets.
        QCOMPARE(merge->OriginalText(), merge->Caption());
        QCOMPARE(merge->LinkToTable(), QStringLiteral("Profile"));
        // The first text is longer than a one-byte length can express, which brings the four-byte
        // length of tag 12 into the golden data.
        QVERIFY(t.GetSDControlPlainText(0).size() > 255);

        TSectionDesigner p;
        p.LoadFromBytes(ReadHexFile(QStringLiteral("picture_png.hex")));
        QCOMPARE(p.GetGraphicCount(), 1);
        auto *image = static_cast<TSDImage *>(p.SDControls(0));
        QCOMPARE(image->Picture().Type(), TImageType::itPNG);
        QCOMPARE(image->Picture().Image().size(), QSize(2, 1));
        QCOMPARE(image->OriginalPicture(), image->Picture());
        QCOMPARE(image->MergeField(), QStringLiteral("Logo"));
    }

    // Saves a ctText item and loads it again, which yields a ctTextExt: the stream makes no
    // difference between the two, and the reader creates the extended kind. Code that looks for
    // ctText after a load will find nothing.
    void plainTextItem()
    {
        TSectionDesigner d;
        d.SetDesignScreenWidth(1920);
        d.SetDesignScreenHeight(1080);
        auto *text = static_cast<TSDText *>(d.AddControl(TScaleType::stInches, TChildControl::ctText, 1, 0.5, 2, 0.25));
        text->SetCaption(QStringLiteral("Hello"));
        const QByteArray golden = ReadHexFile(QStringLiteral("plain_text.hex"));
        QCOMPARE(Hex(Saved(d)), Hex(golden));

        TSectionDesigner back;
        back.LoadFromBytes(golden);
        QCOMPARE(back.SDControlCount(), 1);
        QCOMPARE(back.CountItemsOfKind(TChildControl::ctTextExt), 1);
        QCOMPARE(back.CountItemsOfKind(TChildControl::ctText), 0);
        // The cast is a dynamic one on purpose, since the class of the created object is what the
        // test is about, not just the kind it reports.
        auto *ext = dynamic_cast<TSDTextExt *>(back.SDControls(0));
        QVERIFY(ext);
        QCOMPARE(ext->Caption(), QStringLiteral("Hello"));
        // Positions were given in inches and become pixels at 96 per inch: 1 * 96 = 96, 0.5 * 96 =
        // 48, 2 * 96 = 192 and 0.25 * 96 = 24.
        QCOMPARE(ext->Widget()->geometry(), QRect(96, 48, 192, 24));
    }

    void emptyBlobRaisesAfterLoad()
    {
        TSectionDesigner d;
        // The shape has to be there first, so that IsEmpty below proves that loading an empty blob
        // clears the old layout.
        d.AddControl(TScaleType::stInches, TChildControl::ctShape, 0, 0);
        int loads = 0;
        d.SetOnAfterLoad([&] { ++loads; });
        TClientDataSet ds;
        ds.FieldDefs().Add(QStringLiteral("Header"), ftBlob);
        ds.CreateDataSet();
        ds.Append();
        // The record is posted without a value in Header, so the field is still empty when it is
        // loaded. The load counts as done and raises the after-load handler, just as LoadFromBytes
        // does with an empty array.
        ds.Post();
        d.LoadFromField(*ds.FieldByName(QStringLiteral("Header")));
        QVERIFY(d.IsEmpty());
        QCOMPARE(loads, 1);
        d.LoadFromBytes(QByteArray());
        QCOMPARE(loads, 2);
    }

    void streamEndingAfterGroups()
    {
        QByteArray bytes = ReadHexFile(QStringLiteral("plain_text.hex"));
        const QByteArray full = bytes;
        // Cut right before the named-value count.
        bytes.truncate(bytes.indexOf(QByteArray::fromHex("0202" "0611") + "DESIGNSCREENWIDTH"));
        TSectionDesigner d;
        // The preset 7 tells a value left alone from one reset to zero: a stream without named
        // values must keep what the designer had. The full stream then overwrites it with 1920.
        d.SetDesignScreenWidth(7);
        d.LoadFromBytes(bytes);
        QCOMPARE(d.SDControlCount(), 1);
        QCOMPARE(d.DesignScreenWidth(), 7);
        d.LoadFromBytes(full);
        QCOMPARE(d.DesignScreenWidth(), 1920);
    }

    void lowerCaseTrailerNameIgnored()
    {
        QByteArray bytes = ReadHexFile(QStringLiteral("plain_text.hex"));
        // Both spellings have 17 characters, so the length byte stays right and the stream remains
        // well formed. Names are compared with case; the unknown one is skipped together with its
        // value, which is why the height after it still arrives.
        bytes.replace("DESIGNSCREENWIDTH", "designscreenwidth");
        TSectionDesigner d;
        d.LoadFromBytes(bytes);
        QCOMPARE(d.DesignScreenWidth(), 0);
        QCOMPARE(d.DesignScreenHeight(), 1080);
    }

    void pictureWithoutPictureIsDropped()
    {
        TSectionDesigner d;
        d.AddControl(TScaleType::stInches, TChildControl::ctShape, 0, 0);
        // No picture is set on the graphic item, so it is written with image type 0. The reader
        // leaves such a record out, while the shape before it keeps index 0.
        d.AddControl(TScaleType::stInches, TChildControl::ctGraphic, 1, 1);
        const QByteArray bytes = Saved(d);
        // The picture record ends in image type 0 right before the shapes group.
        QVERIFY(bytes.contains(QByteArray("end\r\n") + QByteArray::fromHex("0200" "0202" "0200" "0203" "0201")));
        TSectionDesigner back;
        back.LoadFromBytes(bytes);
        QCOMPARE(back.SDControlCount(), 1);
        QCOMPARE(back.SDControls(0)->Kind(), TChildControl::ctShape);
        QCOMPARE(back.SDControls(0)->IndexNo(), 0);
    }

    // A load is not all or nothing: items read before the error stay in the designer, the
    // after-load handler still runs once, and then the exception reaches the caller.
    void badTagKeepsEarlierItems()
    {
        TSectionDesigner d;
        d.AddControl(TScaleType::stInches, TChildControl::ctShape, 0, 0);
        d.AddControl(TScaleType::stInches, TChildControl::ctShape, 1, 0);
        QByteArray bytes = Saved(d);
        // The second shape's record starts with a tag no text has.
        const qsizetype second = bytes.indexOf(QByteArray::fromHex("0C"), bytes.indexOf("end\r\n"));
        bytes[second] = char(7);
        TSectionDesigner back;
        int loads = 0;
        back.SetOnAfterLoad([&] { ++loads; });
        try {
            back.LoadFromBytes(bytes);
            QFAIL("no error for a bad tag");
        } catch (const EReadError &e) {
            QCOMPARE(e.Message(), QStringLiteral("Invalid property value"));
        }
        QCOMPARE(back.SDControlCount(), 1);
        QCOMPARE(loads, 1);
    }

    void generatedLayoutsRoundTrip_data()
    {
        QTest::addColumn<quint32>("seed");
        for (quint32 s : {1u, 7u, 42u, 1234u, 99991u})
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(s))) << s;
    }

    // Builds a random layout from a fixed seed and checks two paths: the binary form must give the
    // same bytes when loaded and saved again, and the legacy text must give the same items within
    // the limits of that format.
    void generatedLayoutsRoundTrip()
    {
        QFETCH(quint32, seed);
        QRandomGenerator rnd(seed);
        TListViewFieldsStrings fields;
        fields.SetLines(HostFieldLines());
        TSectionDesigner d;
        d.SetListViewFields(&fields);
        d.SetDesignScreenWidth(rnd.bounded(4000));
        d.SetDesignScreenHeight(rnd.bounded(70000)); // beyond tag 3 too
        // Plain texts come back extended, so they are not generated here.
        const TChildControl kinds[] = {TChildControl::ctTextExt, TChildControl::ctTextExt, TChildControl::ctShape,
            TChildControl::ctGrid, TChildControl::ctListView, TChildControl::ctGraphic};
        const int n = 1 + rnd.bounded(12);
        for (int i = 0; i < n; ++i) {
            const TChildControl kind = kinds[rnd.bounded(6)];
            // Positions and sizes are whole multiples of 1/96 inch and so fall on whole pixels at
            // 96 per inch, which keeps rounding out of the comparison. Adding 1 before the
            // division rules out a width or height of zero.
            TLayoutItem *item = d.AddControl(TScaleType::stInches, kind, rnd.bounded(800) / 96.0,
                rnd.bounded(300) / 96.0, (1 + rnd.bounded(300)) / 96.0, (1 + rnd.bounded(100)) / 96.0);
            item->SetTag(int(rnd.bounded(100000)) - 50000);
            if (auto *t = dynamic_cast<TSDText *>(item)) {
                QString caption;
                // Lengths from 0 to 399 fall on both sides of the 255 limit of the one-byte
                // length, and 0 gives the empty text.
                const int len = rnd.bounded(400);
                for (int c = 0; c < len; ++c) {
                    const char16_t pool[] = u"abc XYZ'\u00AB\u00BB\u00E9\u20AC\u65E5,.;=";
                    // The array size includes the terminating null of the literal; subtracting 1
                    // keeps it from being drawn into a caption.
                    caption += QChar(pool[rnd.bounded(int(std::size(pool)) - 1)]);
                }
                t->SetCaption(caption.trimmed());
            } else if (auto *img = dynamic_cast<TSDImage *>(item)) {
                QImage im(1 + rnd.bounded(4), 1 + rnd.bounded(4), QImage::Format_RGB32);
                im.fill(QColor::fromRgb(rnd.generate()));
                // Half of the pictures, on average, are bitmaps made from the image and the others
                // PNG data kept as bytes, because the two differ in the legacy text checked below.
                if (rnd.bounded(2)) {
                    img->SetDesignedPicture(TLayoutPicture::FromImage(im));
                } else {
                    QByteArray png;
                    QBuffer b(&png);
                    b.open(QIODevice::WriteOnly);
                    im.save(&b, "PNG");
                    img->SetDesignedPicture(TLayoutPicture::FromBytes(png, TImageType::itPNG));
                }
            }
        }
        const QByteArray first = Saved(d);
        TSectionDesigner fresh;
        fresh.SetListViewFields(&fields);
        fresh.LoadFromBytes(first);
        QCOMPARE(fresh.SDControlCount(), d.SDControlCount());
        // The bytes of a second save are compared, not single properties, so a property that is
        // written but not read back shows up without being named here.
        QCOMPARE(Hex(Saved(fresh)), Hex(first));

        // The legacy text gives the same items, texts as the extended kind.
        QStringList legacy;
        d.Legacy_SaveToStrings(legacy);
        TSectionDesigner old;
        old.SetListViewFields(&fields);
        // LoadFromString takes the legacy text here and the binary stream, one character per byte,
        // in stringAndFileEntryPoints.
        old.LoadFromString(legacy.join(QStringLiteral("\r\n")));
        QCOMPARE(old.SDControlCount(), d.SDControlCount());
        QCOMPARE(old.DesignScreenHeight(), d.DesignScreenHeight());
        for (int i = 0; i < d.SDControlCount(); ++i) {
            TLayoutItem *a = d.SDControls(i);
            TLayoutItem *b = old.SDControls(i);
            if (a->Kind() == TChildControl::ctTextExt) {
                QCOMPARE(b->Kind(), TChildControl::ctTextExt);
                // The legacy text is Windows-1252.
                QCOMPARE(b->GetPlainText(), AnsiCodec::FromAnsi(AnsiCodec::ToAnsi(a->GetPlainText())));
                QCOMPARE(b->Widget()->geometry(), a->Widget()->geometry());
            } else if (a->Kind() == TChildControl::ctGraphic) {
                // The legacy text carries pictures as bitmaps only.
                QCOMPARE(b->Kind(), TChildControl::ctGraphic);
                QCOMPARE(b->Widget()->geometry(), a->Widget()->geometry());
                const TLayoutPicture &pa = static_cast<TSDImage *>(a)->Picture();
                const TLayoutPicture &pb = static_cast<TSDImage *>(b)->Picture();
                if (pa.Type() == TImageType::itBitmap)
                    QCOMPARE(pb.Image(), pa.Image().convertToFormat(pb.Image().format()));
                else
                    QVERIFY(pb.IsEmpty());
            } else {
                // Shapes, grids and list views carry no text or picture that the legacy form
                // alters, so their whole property text has to agree.
                QCOMPARE(Describe(b), Describe(a));
            }
        }
    }

    void legacyTextFaultsMended()
    {
        // A tab in the first bytes, a picture under the writer's own class
        // word, and two blocks without an empty line between them.
        const QString text = QStringLiteral(
            "object : TSDShape\r\n  Left = 10\r\n  Top = 20\r\n  Width = 30\r\n  Height = 5\r\n  Tag = 4\t\r\nend\r\n"
            "object : TSDImage\r\n  Left = 40\r\n  Top = 0\r\n  Width = 16\r\n  Height = 16\r\nend\r\n"
            "object : TSDText\r\n  Text = {\r\n    'Hi '\r\n        }\r\n  Left = 1\r\nend\r\n"
            "object : TSDUnknown\r\n  Left = 1\r\nend\r\n"
            "\r\nIntValue:DESIGNSCREENWIDTH\r\n    Value=800\r\nend\r\n");
        TSectionDesigner d;
        d.LoadFromString(text);
        // Four object blocks give three items: the class word TSDUnknown creates nothing, and
        // reading goes on to the named value after it. The tab after the 4 in the first block must
        // not disturb the number.
        QCOMPARE(d.SDControlCount(), 3);
        QCOMPARE(d.SDControls(0)->Kind(), TChildControl::ctShape);
        QCOMPARE(d.SDControls(0)->Tag(), 4);
        QCOMPARE(d.SDControls(1)->Kind(), TChildControl::ctGraphic);
        QCOMPARE(d.SDControls(1)->Left(), 40);
        QCOMPARE(d.SDControls(2)->Kind(), TChildControl::ctTextExt);
        // A legacy read keeps the caption untrimmed.
        QCOMPARE(static_cast<TSDText *>(d.SDControls(2))->OriginalText(), QStringLiteral("Hi "));
        QCOMPARE(d.DesignScreenWidth(), 800);
    }

    void legacyNamedString()
    {
        TListViewFieldsStrings fields;
        fields.SetLines(HostFieldLines());
        TSectionDesigner d;
        d.SetListViewFields(&fields);
        d.SetDesignScreenHeight(33);
        QStringList lines;
        d.Legacy_SaveToStrings(lines);
        // An empty line comes first even though the layout has no items. Rows gives the number of
        // text lines, four here, and each line is quoted like a caption line.
        QCOMPARE(lines.mid(0, 5), (QStringList{QString(), QStringLiteral("StrValue:LISTVIEWSETTINGS"),
                                      QStringLiteral("    Rows=4"), QStringLiteral("    Text={"),
                                      QStringLiteral("    'Invoice;Amount;Total;80;Y'")}));
        // Both designers share this one list. Emptying it between the save and the load makes sure
        // that the lines compared below come from the text.
        fields.SetLines({});
        TSectionDesigner back;
        back.SetListViewFields(&fields);
        back.Legacy_LoadFromStrings(lines);
        QCOMPARE(fields.Lines(), HostFieldLines());
        QCOMPARE(back.DesignScreenHeight(), 33);
    }

    void stringAndFileEntryPoints()
    {
        TSectionDesigner d;
        auto *t = static_cast<TSDText *>(d.AddControl(TScaleType::stInches, TChildControl::ctTextExt, 0, 0, 1, 1));
        t->SetCaption(QStringLiteral("\u20AC 5, \u00ABAmount\u00BB"));
        const QByteArray bytes = Saved(d);
        const QString asText = d.SaveToString();
        // SaveToString gives one character per byte of the stream, so the sizes agree although the
        // caption has characters outside ASCII.
        QCOMPARE(asText.size(), bytes.size());
        TSectionDesigner s;
        s.LoadFromString(asText);
        QCOMPARE(Hex(Saved(s)), Hex(bytes));

        const QString dir = qEnvironmentVariable("VESKO_TEST_TMP", QDir::tempPath());
        QDir().mkpath(dir);
        const QString bin = dir + QStringLiteral("/layout_stream.bin");
        const QString txt = dir + QStringLiteral("/layout_stream.txt");
        d.SaveToFile2(bin);
        TSectionDesigner f;
        f.LoadFromFile2(bin);
        // The File2 pair must keep the layout byte for byte. For the File1 pair further down, just
        // the item count and the caption are compared.
        QCOMPARE(Hex(Saved(f)), Hex(bytes));
        int changes = 0;
        TSectionDesigner l;
        l.SetOnChange([&] { ++changes; });
        d.SaveToFile1(txt);
        l.LoadFromFile1(txt);
        QCOMPARE(l.SDControlCount(), 1);
        QCOMPARE(l.GetSDControlPlainText(0), t->Caption());
        // A load fills the designer without raising the change handler, so a freshly opened layout
        // does not count as edited.
        QCOMPARE(changes, 0);
        QVERIFY_THROWS_EXCEPTION(Exception, l.LoadFromFile2(dir + QStringLiteral("/no/such/layout.bin")));
    }

    // The stream holds items grouped by kind, so they are created in another order than they had.
    // The load has to put them back in their saved order, with the plain text again returning as
    // the extended kind.
    void itemOrderRestoredAfterGrouping()
    {
        TSectionDesigner d;
        d.AddControl(TScaleType::stInches, TChildControl::ctTextExt, 0, 0);
        d.AddControl(TScaleType::stInches, TChildControl::ctShape, 0, 0);
        d.AddControl(TScaleType::stInches, TChildControl::ctText, 0, 0);
        d.AddControl(TScaleType::stInches, TChildControl::ctGrid, 0, 0);
        TSectionDesigner back;
        back.LoadFromBytes(Saved(d));
        QCOMPARE(back.SDControls(0)->Kind(), TChildControl::ctTextExt);
        QCOMPARE(back.SDControls(1)->Kind(), TChildControl::ctShape);
        QCOMPARE(back.SDControls(2)->Kind(), TChildControl::ctTextExt);
        QCOMPARE(back.SDControls(3)->Kind(), TChildControl::ctGrid);
        // Texts lie above the rest.
        const QObjectList order = back.SDControls(0)->Widget()->parentWidget()->children();
        // Among sibling widgets a later place in children() means being drawn on top, so both
        // texts must come after the grid and the shape, whatever their item index.
        QVERIFY(order.indexOf(back.SDControls(0)->Widget()) > order.indexOf(back.SDControls(3)->Widget()));
        QVERIFY(order.indexOf(back.SDControls(2)->Widget()) > order.indexOf(back.SDControls(1)->Widget()));
    }
};

// QTEST_MAIN supplies main() with an application object, which the item widgets need. The moc
// include after it is required because the Q_OBJECT class is declared in a source file, not in a
// header.
QTEST_MAIN(tst_LayoutStream)
#include "tst_LayoutStream.moc"
