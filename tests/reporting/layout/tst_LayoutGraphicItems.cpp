/*
 * Checks the pictures, shapes, grids and list views of a layout: how they are placed and drawn,
 * and how they are written as text and read back. The drawing tests paint on a small in-memory
 * image and then look at its pixels. The text tests save an item to a list of lines, compare these
 * literally, and often load them into a fresh item to compare its settings or a second save. Sizes
 * are in pixels at 96 to the inch, which the expected inch values and the scaled drawing rely on.
 * The helpers at the top build the images, load the items and measure what was drawn.
 */
#include "TestLayoutSection.h"

#include "platform/Exception.h"
#include "reporting/layout/TSDGrid.h"
#include "reporting/layout/TSDImage.h"
#include "reporting/layout/TSDListViewFaux.h"
#include "reporting/layout/TSDShape.h"

#include <QBuffer>
#include <QPainter>
#include <QtEndian>
#include <QtTest>

namespace {

// Returns the image as the bytes of a file in the given format. The buffer writes straight into
// the local array, so nothing touches the disk.
QByteArray Encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The format has no transparency, so pixels read back opaque and compare equal to plain qRgb
// values.
QImage Filled(int w, int h, QColor color)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// The smallest enhanced-metafile header: type 1, " EMF", a frame of 2.54 x 1.27 cm.
QByteArray EmfHeader()
{
    // The frame is in hundredths of a millimetre: 2540 is 25.4 mm, or one inch, and 1270 is half
    // an inch. At 96 pixels to the inch that gives the 96 x 48 size expected of the picture.
    // Fields not set here stay zero.
    QByteArray b(88, '\0');
    auto put = [&](int at, qint32 v) { qToLittleEndian<qint32>(v, b.data() + at); };
    put(0, 1);
    put(4, 88);
    put(24, 0);
    put(28, 0);
    put(32, 2540);
    put(36, 1270);
    b.replace(40, 4, " EMF");
    return b;
}

int Load(TLayoutItem &item, const QStringList &lines)
{
    int index = 1;
    item.LoadFromStrings(lines, index);
    return index;
}

// Gives the smallest rectangle around the pixels that are not pure white, or an empty one if there
// are none. It works only for images that start out white; a grey background would count as ink
// everywhere.
QRect InkedRect(const QImage &image)
{
    QRect inked;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                inked = inked.united(QRect(x, y, 1, 1));
    return inked;
}

} // namespace

// The slots share no members, so each builds its own items and can run alone. A slot ending in
// _data fills the rows for the slot of the same name, which then runs once for each row.
class tst_LayoutGraphicItems : public QObject
{
    Q_OBJECT
private slots:
    void pictureKinds_data();
    void pictureKinds();
    void metafileKeptByteForByte();
    void unreadablePictureFile();
    void proportionalPlacement_data();
    void proportionalPlacement();
    void emptyPictureDrawsNothing();
    void drawToCanvasStretches();
    void mergeImageStartsFromOriginal();
    void mergeFieldHint();
    void picturePropertyText();
    void legacyBlackPixel();
    void legacyLineOfFiftySixDigits();
    void legacyBitmapRoundTrip();
    void legacyOtherKindAsEmptyBitmap();
    void legacyDataLineWithBrace();
    void pictureFormText();
    void shapeRect_data();
    void shapeRect();
    void shapeRoundTripWithoutPenMode();
    void shapeFormText();
    void shapeDrawRestoresCanvas();
    void gridRoundTrip();
    void gridHeadingsAndWidthsByNumber();
    void gridFormText_data();
    void gridFormText();
    void gridDrawsWhiteBox();
    void listViewStartsFromSectionFields();
    void listViewRoundTrip();
    void listViewWithoutTable();
    void listViewShortWidthsRaise();
    void listViewFormText();
};

// The same red image in four encodings, so only the bytes can decide the type. PPM stands for a
// format that decodes but has no type of its own, and is expected to fall to itWIC.
void tst_LayoutGraphicItems::pictureKinds_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("type");
    const QImage image = Filled(3, 2, Qt::red);
    QTest::newRow("bitmap") << Encoded(image, "BMP") << int(TImageType::itBitmap);
    QTest::newRow("png") << Encoded(image, "PNG") << int(TImageType::itPNG);
    QTest::newRow("jpeg") << Encoded(image, "JPG") << int(TImageType::itJPeg);
    QTest::newRow("other decodable kind") << Encoded(image, "PPM") << int(TImageType::itWIC);
}

// The picture must keep the encoded bytes as given, not a fresh encoding of the decoded image.
// Width and height differ, 3 and 2, so swapping them would fail.
void tst_LayoutGraphicItems::pictureKinds()
{
    QFETCH(QByteArray, bytes);
    const TLayoutPicture picture = TLayoutPicture::FromBytes(bytes);
    QTEST(int(picture.Type()), "type");
    QCOMPARE(picture.Data(), bytes);
    QCOMPARE(QSize(picture.Width(), picture.Height()), QSize(3, 2));
    QVERIFY(!picture.IsEmpty());
}

// A metafile is recognised and sized from its header alone, and its bytes must survive a save to
// disk and a load. Drawing it gives only an outline: the ink spans (10,10) to (59,29) while the
// pixel at (30,20) inside stays white.
void tst_LayoutGraphicItems::metafileKeptByteForByte()
{
    const QByteArray emf = EmfHeader();
    const TLayoutPicture picture = TLayoutPicture::FromBytes(emf);
    QCOMPARE(picture.Type(), TImageType::itMetafile);
    QCOMPARE(picture.Data(), emf);
    QCOMPARE(QSize(picture.Width(), picture.Height()), QSize(96, 48));
    QCOMPARE(picture.DefaultExtension(), QStringLiteral("emf"));
    // Nothing here draws it: an empty frame stands in.
    QImage image = Filled(100, 100, Qt::white);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // pixels are read.
        QPainter painter(&image);
        picture.Draw(painter, QRect(10, 10, 50, 20));
    }
    QCOMPARE(InkedRect(image), QRect(10, 10, 50, 20));
    QCOMPARE(image.pixel(30, 20), qRgb(255, 255, 255));

    const QString path = QDir(qEnvironmentVariable("VESKO_TEST_TMP", QDir::tempPath())).filePath("layout_copy.emf");
    QDir().mkpath(QFileInfo(path).absolutePath());
    picture.SaveToFile(path);
    TLayoutPicture again;
    again.LoadFromFile(path);
    QCOMPARE(again.Data(), emf);
    QCOMPARE(again.Type(), TImageType::itMetafile);
}

// Two separate failures must both raise: a path that cannot be opened, and a file that opens but
// holds no picture.
void tst_LayoutGraphicItems::unreadablePictureFile()
{
    TLayoutPicture picture;
    QVERIFY_THROWS_EXCEPTION(Exception, picture.LoadFromFile(QStringLiteral("/nonexistent/x.png")));
    const QString path = QDir(qEnvironmentVariable("VESKO_TEST_TMP", QDir::tempPath())).filePath("not_a_picture.txt");
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("hello");
    // Closing writes out the buffered text, so the load below meets the real content and not an
    // empty file.
    f.close();
    QVERIFY_THROWS_EXCEPTION(Exception, picture.LoadFromFile(path));
}

// A proportional picture takes the smaller of the two scale factors. 200 x 100 in a 100 x 100 box
// scales by 0.5 to 100 x 50; 100 x 300 scales by a third, and its width of 33.3 becomes 33. A box
// with no width brings both sides to zero.
void tst_LayoutGraphicItems::proportionalPlacement_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<bool>("proportional");
    QTest::addColumn<QSize>("drawn");
    QTest::newRow("wide picture in square box") << QSize(200, 100) << QSize(100, 100) << true << QSize(100, 50);
    QTest::newRow("tall picture in square box") << QSize(100, 300) << QSize(100, 100) << true << QSize(33, 100);
    QTest::newRow("zero-width box") << QSize(200, 100) << QSize(0, 100) << true << QSize(0, 0);
    QTest::newRow("not proportional: the box") << QSize(200, 100) << QSize(100, 100) << false << QSize(100, 100);
}

// PrepareDraw returns the position and size through its first four arguments. The position stays
// at (7,8) in each row, so a picture smaller than its box sits at the top left and is not centred.
// It returns true even for the zero-width box; only an empty picture makes it return false.
void tst_LayoutGraphicItems::proportionalPlacement()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, box);
    QFETCH(bool, proportional);
    TSDImage item;
    item.SetDesignedPicture(TLayoutPicture::FromImage(Filled(picture.width(), picture.height(), Qt::red)));
    item.SetProportional(proportional);
    item.SetBounds(7, 8, box.width(), box.height());
    int l = 0, t = 0, w = 0, h = 0;
    QVERIFY(item.PrepareDraw(l, t, w, h, 0, 0));
    QCOMPARE(QPoint(l, t), QPoint(7, 8));
    QTEST(QSize(w, h), "drawn");
}

// With no picture PrepareDraw returns false, and both ways of drawing must respect that: the
// canvas stays white and the OnDraw handler is not called.
void tst_LayoutGraphicItems::emptyPictureDrawsNothing()
{
    TSDImage item;
    item.SetBounds(0, 0, 50, 50);
    int l = 0, t = 0, w = 0, h = 0;
    QVERIFY(!item.PrepareDraw(l, t, w, h, 0, 0));
    QImage image = Filled(60, 60, Qt::white);
    {
        QPainter painter(&image);
        item.DrawToCanvas(painter, 96, 96, 0, 0);
    }
    QVERIFY(InkedRect(image).isEmpty());
    bool called = false;
    item.SetOnDraw([&](const TLayoutPicture &, int, int, int, int, double, double) { called = true; });
    item.DrawToEng(0, 0);
    QVERIFY(!called);
}

// The 200 x 100 picture first fits its box as 100 x 50. At 192 dots to the inch sizes double to
// 200 x 100, the left edge is 10 * 2 plus 0.5 * 192, which is 116, and the top is 0 plus 0.25 *
// 192, which is 48.
void tst_LayoutGraphicItems::drawToCanvasStretches()
{
    TSDImage item;
    item.SetDesignedPicture(TLayoutPicture::FromImage(Filled(200, 100, Qt::red)));
    item.SetProportional(true);
    item.SetBounds(10, 0, 100, 100);
    QImage image = Filled(400, 300, Qt::white);
    {
        QPainter painter(&image);
        item.DrawToCanvas(painter, 192, 192, 0.5, 0.25);
    }
    QCOMPARE(InkedRect(image), QRect(116, 48, 200, 100));
    QRect box;
    // The handler gets the fitted box in unscaled pixels, 100 x 50 at (10,0), together with the
    // picture at its own width of 200. The scaling is therefore left to whoever handles the call.
    item.SetOnDraw([&](const TLayoutPicture &p, int l, int t, int w, int h, double, double) {
        QCOMPARE(p.Width(), 200);
        box = QRect(l, t, w, h);
    });
    item.DrawToEng(0, 0);
    QCOMPARE(box, QRect(10, 0, 100, 50));
}

// The handler receives a picture it may replace. On each call it must be handed the original and
// not the result of the merge before, otherwise merging record after record would build on the
// last record's image. Without a merge field the handler is not asked, which is why two names are
// recorded for three calls.
void tst_LayoutGraphicItems::mergeImageStartsFromOriginal()
{
    TestLayoutSection section;
    const TLayoutPicture original = TLayoutPicture::FromImage(Filled(4, 4, Qt::red));
    const TLayoutPicture merged = TLayoutPicture::FromImage(Filled(8, 2, Qt::blue));
    QStringList asked;
    section.onProcessImageField = [&](const QString &field, TLayoutPicture &picture) {
        asked << field;
        QCOMPARE(picture, original);
        picture = merged;
    };
    TSDImage item(&section);
    item.SetDesignedPicture(original);
    item.ApplyMergeImage();
    QCOMPARE(item.Picture(), original); // no merge field
    item.SetMergeField(QStringLiteral("Logo"));
    item.ApplyMergeImage();
    item.ApplyMergeImage();
    QCOMPARE(item.Picture(), merged);
    QCOMPARE(item.OriginalPicture(), original);
    QCOMPARE(asked, QStringList({"Logo", "Logo"}));
}

// The item has no section here, yet the hint still puts the field name between guillemets.
// Clearing the field must clear the hint too.
void tst_LayoutGraphicItems::mergeFieldHint()
{
    TSDImage item;
    QVERIFY(item.toolTip().isEmpty());
    item.SetMergeField(QStringLiteral("Logo"));
    QCOMPARE(item.toolTip(), QStringLiteral("\u00ABLogo\u00BB"));
    item.SetMergeField(QString());
    QVERIFY(item.toolTip().isEmpty());
}

// The whole list is compared, so the order of the lines matters as much as their values. Inches
// are pixels divided by 96: a left of 96 gives 1 and a width of 48 gives 0.5. Without the extra
// argument used by the legacy tests no picture lines are written, so the item loaded from this
// text has an empty picture.
void tst_LayoutGraphicItems::picturePropertyText()
{
    TSDImage item;
    item.SetBounds(96, 0, 48, 96);
    item.SetIndexNo(4);
    item.SetPageAlign(TPageAlign::paLeft);
    item.SetTag(3);
    item.SetMergeField(QStringLiteral("Agency Logo"));
    item.SetProportional(true);
    QStringList lines;
    item.SaveToStrings(lines, 0, 0);
    const QStringList expected{
        "object : TSDImage",
        "  IndexNo = 4",
        "  PageAlign = 1",
        "  Left = 96",
        "  Top = 0",
        "  Width = 48",
        "  Height = 96",
        "  LeftInch = 1",
        "  TopInch = 0",
        "  WidthInch = 0.5",
        "  HeightInch = 1",
        "  Tag = 3",
        "  MergeField = Agency Logo",
        "  Proportional = TRUE",
        "end",
    };
    QCOMPARE(lines, expected);
    TSDImage fresh;
    Load(fresh, lines);
    QCOMPARE(fresh.MergeField(), QStringLiteral("Agency Logo"));
    QVERIFY(fresh.Proportional());
    QCOMPARE(fresh.IndexNo(), 4);
    QCOMPARE(fresh.Tag(), 3);
    QCOMPARE(fresh.PageAlign(), TPageAlign::paLeft);
    QVERIFY(fresh.Picture().IsEmpty());
    QVERIFY2(fresh.toolTip().isEmpty(), "a picture read from text shows no hint");
}

// Passing true as the last argument of SaveToStrings adds the picture as hex digits. MaxDigits is
// the digit count of the largest pixel value: black is 0, so one digit is enough and the data is a
// single "0".
void tst_LayoutGraphicItems::legacyBlackPixel()
{
    TSDImage item;
    item.SetDesignedPicture(TLayoutPicture::FromImage(Filled(1, 1, Qt::black)));
    QStringList lines;
    item.SaveToStrings(lines, 0, 0, true);
    QVERIFY(lines.contains(QStringLiteral("  Picture.MaxDigits = 1")));
    const qsizetype data = lines.indexOf(QStringLiteral("  Picture.Data = {"));
    QVERIFY(data > 0);
    QCOMPARE(lines.at(data + 1), QStringLiteral("    0"));
    QCOMPARE(lines.at(data + 2), QStringLiteral("        }"));
    QCOMPARE(lines.at(data + 3), QStringLiteral("end"));
}

// Each pixel is written as inverted alpha, blue, green, red. The opaque colour 12 34 56 becomes
// 00563412, and the transparent pixel becomes FF000000, which forces eight digits for all of them.
// Seven pixels of eight digits make one line of 56, with the closing brace on the next line.
void tst_LayoutGraphicItems::legacyLineOfFiftySixDigits()
{
    // A transparent pixel needs all eight digits.
    QImage image(7, 1, QImage::Format_ARGB32);
    image.fill(qRgba(0x12, 0x34, 0x56, 255));
    image.setPixel(3, 0, qRgba(0, 0, 0, 0));
    TSDImage item;
    item.SetDesignedPicture(TLayoutPicture::FromImage(image));
    QStringList lines;
    item.SaveToStrings(lines, 0, 0, true);
    QVERIFY(lines.contains(QStringLiteral("  Picture.MaxDigits = 8")));
    const qsizetype data = lines.indexOf(QStringLiteral("  Picture.Data = {"));
    QCOMPARE(lines.at(data + 1), QStringLiteral("    005634120056341200563412FF000000005634120056341200563412"));
    QCOMPARE(lines.at(data + 1).trimmed().size(), 56);
    QCOMPARE(lines.at(data + 2), QStringLiteral("        }"));
}

// Each pixel has its own colour and the sides differ, so swapped axes or a wrong row order would
// show. Saving the loaded item again must give the same lines.
void tst_LayoutGraphicItems::legacyBitmapRoundTrip()
{
    QImage image(9, 3, QImage::Format_RGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 9; ++x)
            image.setPixel(x, y, qRgb(x * 20, y * 60, 200));
    TSDImage item;
    item.SetDesignedPicture(TLayoutPicture::FromImage(image));
    item.SetBounds(1, 2, 90, 30);
    QStringList lines;
    item.SaveToStrings(lines, 0, 0, true);
    TSDImage fresh;
    QCOMPARE(Load(fresh, lines), int(lines.size()));
    QCOMPARE(fresh.Picture().Type(), TImageType::itBitmap);
    // Images of different formats do not compare equal, so the loaded one is converted to the
    // format of the source first.
    QCOMPARE(fresh.Picture().Image().convertToFormat(QImage::Format_RGB32), image);
    // Loading must set the original along with the current picture, since image merging starts
    // from the original.
    QCOMPARE(fresh.OriginalPicture(), fresh.Picture());
    QCOMPARE(fresh.Width(), 90);
    QStringList again;
    fresh.SaveToStrings(again, 0, 0, true);
    QCOMPARE(again, lines);
}

// The legacy text holds pixels for bitmaps; a PNG is written as an empty one, with zero width and
// no data lines between the braces. Saving must leave the PNG in the item untouched.
void tst_LayoutGraphicItems::legacyOtherKindAsEmptyBitmap()
{
    TSDImage item;
    const TLayoutPicture png = TLayoutPicture::FromBytes(Encoded(Filled(2, 2, Qt::green), "PNG"));
    item.SetDesignedPicture(png);
    QStringList lines;
    item.SaveToStrings(lines, 0, 0, true);
    QVERIFY(lines.contains(QStringLiteral("  Picture.Empty = TRUE")));
    QVERIFY(lines.contains(QStringLiteral("  Picture.Width = 0")));
    QVERIFY(lines.contains(QStringLiteral("  Picture.MaxDigits = 8")));
    const qsizetype data = lines.indexOf(QStringLiteral("  Picture.Data = {"));
    QCOMPARE(lines.at(data + 1), QStringLiteral("        }"));
    QCOMPARE(item.Picture(), png);
}

// The closing brace may also follow the digits directly. With six digits to a pixel, 0000FF reads
// as red and FF0000 as blue, because blue comes first. The Tag line after it shows that the loader
// carries on with the properties once the data has ended.
void tst_LayoutGraphicItems::legacyDataLineWithBrace()
{
    const QStringList lines{"object : TSDImage", "  Picture.Empty = FALSE", "  Picture.Width = 2", "  Picture.Height = 1",
        "  Picture.MaxDigits = 6", "  Picture.Data = {", "    0000FFFF0000}", "  Tag = 5", "end"};
    TSDImage item;
    Load(item, lines);
    QCOMPARE(item.Picture().Image().pixel(0, 0), qRgb(255, 0, 0));
    QCOMPARE(item.Picture().Image().pixel(1, 0), qRgb(0, 0, 255));
    QCOMPARE(item.Tag(), 5);
}

// Even an empty picture gets its Picture.Data block, holding one line of four spaces, and Stretch
// is written as TRUE.
void tst_LayoutGraphicItems::pictureFormText()
{
    TSDImage item;
    item.SetBounds(1, 2, 3, 4);
    QStringList lines;
    item.WriteFormText(QStringLiteral("EnhancedImage0"), lines);
    QCOMPARE(lines, QStringList({"object EnhancedImage0: TSDImage", "  Left = 1", "  Top = 2", "  Width = 3",
                        "  Height = 4", "  Picture.Data = {", "    ", "  }", "  Stretch = TRUE", "end"}));
}

// The equal-sided shapes take the shorter side of the 100 x 40 bounds, 40. The circle and the
// round square are centred at (100 - 40) / 2 = 30, while the plain square stays at the left edge.
// The other shapes fill the bounds.
void tst_LayoutGraphicItems::shapeRect_data()
{
    QTest::addColumn<int>("shape");
    QTest::addColumn<QRect>("rect");
    QTest::newRow("square at the left") << int(TShapeType::stSquare) << QRect(0, 0, 40, 40);
    QTest::newRow("circle centred") << int(TShapeType::stCircle) << QRect(30, 0, 40, 40);
    QTest::newRow("round square centred") << int(TShapeType::stRoundSquare) << QRect(30, 0, 40, 40);
    QTest::newRow("rectangle: full bounds") << int(TShapeType::stRectangle) << QRect(0, 0, 100, 40);
    QTest::newRow("ellipse: full bounds") << int(TShapeType::stEllipse) << QRect(0, 0, 100, 40);
}

// Checks the computed rectangle and then the drawn one, since the two could drift apart. The fill
// is black so that the shape shows up as ink on the white image, and the outline must not reach
// past the rectangle.
void tst_LayoutGraphicItems::shapeRect()
{
    QFETCH(int, shape);
    TSDShape item;
    item.SetShape(TShapeType(shape));
    item.SetBounds(0, 0, 100, 40);
    QTEST(item.ShapeRect(96, 96, 0, 0, 0, 0, 100, 40), "rect");
    // Drawn where it says.
    TShapeBrush brush;
    brush.Color = 0x000000;
    item.SetBrush(brush);
    QImage image = Filled(120, 60, Qt::white);
    {
        QPainter painter(&image);
        item.DrawToCanvas(painter, 96, 96, 0, 0);
    }
    QFETCH(QRect, rect);
    QCOMPARE(InkedRect(image), rect);
}

// The pen mode is written, as 14 for pmXor, but not read back: the loaded pen has pmCopy and the
// rest of its settings intact. The brush colour is written as a signed number, so 0xFF00000F
// appears as -16777201 and has to load as the same colour.
void tst_LayoutGraphicItems::shapeRoundTripWithoutPenMode()
{
    TSDShape item;
    item.SetShape(TShapeType::stEllipse);
    item.SetPen({0x0000FF, TPenStyle::psDash, 3, TPenMode::pmXor});
    item.SetBrush({LayoutColors::clBtnFace, TBrushStyle::bsCross});
    item.SetPageAlign(TPageAlign::paCenter);
    item.SetTag(11);
    item.SetIndexNo(0);
    item.SetBounds(5, 6, 7, 8);
    QStringList lines;
    item.SaveToStrings(lines, 0, 0);
    QVERIFY(lines.contains(QStringLiteral("  PenMode = 14")));
    QVERIFY(lines.contains(QStringLiteral("  BrushColor = -16777201")));
    TSDShape fresh;
    QCOMPARE(Load(fresh, lines), int(lines.size()));
    QCOMPARE(fresh.Shape(), TShapeType::stEllipse);
    QCOMPARE(fresh.Pen(), TShapePen({0x0000FF, TPenStyle::psDash, 3, TPenMode::pmCopy}));
    QCOMPARE(fresh.Brush(), item.Brush());
    QCOMPARE(fresh.PageAlign(), TPageAlign::paCenter);
    QCOMPARE(fresh.Tag(), 11);
    QCOMPARE(fresh.IndexNo(), 0);
    QCOMPARE(fresh.geometry(), QRect(5, 6, 7, 8));
}

// Form text uses names where the property text uses numbers. A colour with a known name is written
// by it, as 0x00A4A0A0 is here, and the other one as $ and six hex digits.
void tst_LayoutGraphicItems::shapeFormText()
{
    TSDShape item;
    item.SetBounds(1, 2, 3, 4);
    item.SetBrush({0x00A4A0A0, TBrushStyle::bsClear});
    item.SetPen({0x123456, TPenStyle::psDot, 2, TPenMode::pmNotXor});
    item.SetShape(TShapeType::stRoundRect);
    QStringList lines;
    item.WriteFormText(QStringLiteral("SDShape0"), lines);
    QCOMPARE(lines, QStringList({"object SDShape0: TSDShape", "  Left = 1", "  Top = 2", "  Width = 3", "  Height = 4",
                        "  Brush.Color = clMedGray", "  Brush.Style = bsClear", "  Pen.Color = $123456",
                        "  Pen.Mode = pmNotXor", "  Pen.Style = psDot", "  Pen.Width = 2", "  Shape = stRoundRect", "end"}));
}

// The painter is handed in by the caller, so its pen and brush must come back as they were, or
// whatever is drawn next would take on the shape's. It is kept alive here because its state is
// what gets compared.
void tst_LayoutGraphicItems::shapeDrawRestoresCanvas()
{
    TSDShape item;
    item.SetBounds(0, 0, 10, 10);
    QImage image = Filled(20, 20, Qt::white);
    QPainter painter(&image);
    const QPen pen(Qt::green, 4);
    const QBrush brush(Qt::yellow, Qt::Dense3Pattern);
    painter.setPen(pen);
    painter.setBrush(brush);
    item.DrawToCanvas(painter, 96, 96, 0, 0);
    QCOMPARE(painter.pen(), pen);
    QCOMPARE(painter.brush(), brush);
}

// Columns count from 0 in the calls but from 1 in the text: ColWidth(0) is saved as FieldWidth1.
// The second column is never given a width, so its line shows the default of 64. A negative
// MaxRows is stored as 0.
void tst_LayoutGraphicItems::gridRoundTrip()
{
    TSDGrid item;
    QCOMPARE(item.Caption(), QStringLiteral("GRID"));
    QCOMPARE(item.DefaultRowHeight(), 18);
    QCOMPARE(item.RowCount(), 2);
    QCOMPARE(item.FixedCols(), 0);
    item.SetCaption(QStringLiteral("Passengers"));
    item.SetColCount(3);
    item.SetColWidth(0, 40);
    item.SetColWidth(2, 70);
    item.SetFields(QStringLiteral("Name;Ticket"));
    item.SetAvailFields(QStringLiteral("Name;Ticket;Fare"));
    item.SetMaxRows(-3);
    QCOMPARE(item.MaxRows(), 0);
    item.SetMaxRows(12);
    item.SetTabOrder(2);
    item.SetTag(6);
    item.SetBounds(0, 10, 200, 60);
    // The field list also fills the headings in row 0, one for each column. The third column has
    // no field and so keeps an empty heading.
    QCOMPARE(item.Cell(1, 0), QStringLiteral("Ticket"));
    QCOMPARE(item.Cell(2, 0), QString());
    QStringList lines;
    item.SaveToStrings(lines, 0, 0);
    QCOMPARE(lines.mid(0, 7), QStringList({"object : TSDGrid", "  Caption = Passengers", "  Tag = 6", "  PageAlign = 0",
                                  "  MaxRows = 12", "  TabOrder = 2", "  Columns = 3"}));
    // Counted from the end, so this check does not depend on how many position lines come in
    // between.
    QCOMPARE(lines.mid(lines.size() - 8), QStringList({"  IndexNo = -1", "  FieldCount = 3", "  AvailFields = Name;Ticket;Fare",
                                              "  Fields = Name;Ticket", "  FieldWidth1 = 40", "  FieldWidth2 = 64",
                                              "  FieldWidth3 = 70"}) << "end");
    TSDGrid fresh;
    Load(fresh, lines);
    QCOMPARE(fresh.Caption(), QStringLiteral("Passengers"));
    QCOMPARE(fresh.ColCount(), 3);
    QCOMPARE(fresh.ColWidth(2), 70);
    QCOMPARE(fresh.Cell(0, 0), QStringLiteral("Name"));
    QCOMPARE(fresh.Fields(), item.Fields());
    QCOMPARE(fresh.AvailFields(), item.AvailFields());
    QCOMPARE(fresh.MaxRows(), 12);
    QCOMPARE(fresh.TabOrder(), 2);
    QCOMPARE(fresh.Tag(), 6);
    QStringList again;
    fresh.SaveToStrings(again, 0, 0);
    QCOMPARE(again, lines);
}

// Numbered lines go to the column one below their number: FieldName2 heads column 1 and
// FieldWidth1 sizes column 0. FieldWidth9 lies past the two columns and must be passed over
// without adding any.
void tst_LayoutGraphicItems::gridHeadingsAndWidthsByNumber()
{
    const QStringList lines{"object : TSDGrid", "  FieldCount = 2", "  FieldName2 = Fare", "  FieldWidth1 = 33",
        "  FieldWidth9 = 5", "end"};
    TSDGrid item;
    Load(item, lines);
    QCOMPARE(item.ColCount(), 2);
    QCOMPARE(item.Cell(1, 0), QStringLiteral("Fare"));
    QCOMPARE(item.ColWidth(0), 33);
}

// The closing parenthesis is attached to the last width, so a grid without columns ends up with an
// opening one only. The first width of 64 is the default and the 30 is set by the test.
void tst_LayoutGraphicItems::gridFormText_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<QStringList>("tail");
    QTest::newRow("no columns: no width line, no closing parenthesis") << 0 << QStringList{"  ColWidths = (", "end"};
    QTest::newRow("two columns") << 2 << QStringList{"  ColWidths = (", "    64", "    30)", "end"};
}

// With no columns the width set for column 1 must leave no trace in the text. The caption is
// trimmed and its apostrophe doubled, turning " It's " into 'It''s'. The first 12 lines are the
// same for both rows apart from ColCount; what follows is the row's tail.
void tst_LayoutGraphicItems::gridFormText()
{
    QFETCH(int, columns);
    QFETCH(QStringList, tail);
    TSDGrid item;
    item.SetCaption(QStringLiteral(" It's "));
    item.SetColCount(columns);
    item.SetColWidth(1, 30);
    item.SetTabOrder(0);
    item.SetBounds(1, 2, 3, 4);
    QStringList lines;
    item.WriteFormText(QStringLiteral("SDGrid0"), lines);
    QCOMPARE(lines.mid(0, 12),
        QStringList({"object SDGrid0: TSDGrid", "  Left = 1", "  Top = 2", "  Width = 3", "  Height = 4", "  Caption = 'It''s'",
            QStringLiteral("  ColCount = %1").arg(columns), "  DefaultRowHeight = 18", "  FixedCols = 0", "  RowCount = 2",
            "  Options = [goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goColSizing, goRowSelect]",
            "  TabOrder = 0"}));
    QCOMPARE(lines.mid(12), tail);
}

// The background is grey so that the white fill can be told from untouched image. The box covers
// (10,10) to (59,29), both corners black, and (60,30) just outside keeps its grey.
void tst_LayoutGraphicItems::gridDrawsWhiteBox()
{
    TSDGrid item;
    item.SetBounds(10, 10, 50, 20);
    QImage image = Filled(100, 100, Qt::gray);
    {
        QPainter painter(&image);
        item.DrawToCanvas(painter, 96, 96, 0, 0);
    }
    QCOMPARE(image.pixel(10, 10), qRgb(0, 0, 0));
    QCOMPARE(image.pixel(59, 29), qRgb(0, 0, 0));
    QCOMPARE(image.pixel(60, 30), QColor(Qt::gray).rgb());
    QCOMPARE(image.pixel(30, 20), qRgb(255, 255, 255));
}

// The item copies the section's lines and selected table when it is built, so emptying its own
// lines must leave the shared ones alone. An item without a section starts with no lines.
void tst_LayoutGraphicItems::listViewStartsFromSectionFields()
{
    TListViewFieldsStrings shared;
    shared.SetLines({"Cards;CardNo;Card;80;Y"});
    shared.SetSelectedTableName(QStringLiteral("Cards"));
    TestLayoutSection section;
    section.listViewFields = &shared;
    TSDListViewFaux item(&section);
    QCOMPARE(item.Caption(), QStringLiteral("LISTVIEW"));
    QCOMPARE(item.ListViewFields().Lines(), shared.Lines());
    QCOMPARE(item.ListViewFields().SelectedTableName(), QStringLiteral("Cards"));
    item.ListViewFields().SetLines({});
    QCOMPARE(shared.Lines().size(), 1); // a copy, not the section's own
    TSDListViewFaux alone;
    QVERIFY(alone.ListViewFields().Lines().isEmpty());
}

// The update names fields with widths, and its order is the saved order: Holder before CardNo. Exp
// belongs to the same table but is not named, so it is left out and the count is 2.
void tst_LayoutGraphicItems::listViewRoundTrip()
{
    TListViewFieldsStrings shared;
    shared.SetLines({"Cards;CardNo;Card No;80;N", "Cards;Holder;Holder, Name;120;N", "Cards;Exp;Expires;40;N",
        "Passengers;Name;Name;100;Y"});
    TestLayoutSection section;
    section.listViewFields = &shared;
    TSDListViewFaux item(&section);
    item.ListViewFields().SetSelectedTableName(QStringLiteral("Cards"));
    item.ListViewFields().UpdateAsSelected(QStringLiteral("Cards"), {"Holder=150", "CardNo=60"});
    item.SetCaption(QStringLiteral("Cards"));
    item.SetMaxRows(5);
    item.SetBounds(0, 0, 300, 50);
    QStringList lines;
    item.SaveToStrings(lines, 0, 0);
    QVERIFY(lines.contains(QStringLiteral("  TableName = Cards")));
    QVERIFY(lines.contains(QStringLiteral("  FieldCount = 2")));
    QVERIFY(lines.contains(QStringLiteral("  Fields = Holder,CardNo")));
    QVERIFY(lines.contains(QStringLiteral("  Widths = 150,60")));
    // The text carries the name TSDListView, not that of the class used here.
    QCOMPARE(lines.first(), QStringLiteral("object : TSDListView"));

    // Built on the same section, so it starts from the same four lines, to which the loaded table,
    // fields and widths are then applied.
    TSDListViewFaux fresh(&section);
    QCOMPARE(Load(fresh, lines), int(lines.size()));
    QCOMPARE(fresh.ListViewFields().SelectedTableName(), QStringLiteral("Cards"));
    QCOMPARE(fresh.ListViewFields().Lines(), item.ListViewFields().Lines());
    QCOMPARE(fresh.Caption(), QStringLiteral("Cards"));
    QCOMPARE(fresh.MaxRows(), 5);
}

// With no table selected none of the table lines may appear. The names are searched for anywhere
// in a line, so a longer key that contains one of them would fail as well.
void tst_LayoutGraphicItems::listViewWithoutTable()
{
    TSDListViewFaux item;
    QStringList lines;
    item.SaveToStrings(lines, 0, 0);
    for (const QString &line : lines) {
        QVERIFY(!line.contains(QLatin1String("TableName")));
        QVERIFY(!line.contains(QLatin1String("Fields")));
        QVERIFY(!line.contains(QLatin1String("Widths")));
        QVERIFY(!line.contains(QLatin1String("FieldCount")));
    }
}

// Two fields but one width: the loader must raise instead of making up a width for the second
// field.
void tst_LayoutGraphicItems::listViewShortWidthsRaise()
{
    const QStringList lines{"object : TSDListView", "  TableName = T", "  Fields = a,b", "  Widths = 10", "end"};
    TSDListViewFaux item;
    QVERIFY_THROWS_EXCEPTION(Exception, Load(item, lines));
}

// Form text holds the position, the quoted caption and the tab order; for this item it says
// nothing of tables or fields.
void tst_LayoutGraphicItems::listViewFormText()
{
    TSDListViewFaux item;
    item.SetBounds(1, 2, 3, 4);
    item.SetTabOrder(1);
    QStringList lines;
    item.WriteFormText(QStringLiteral("SDListView0"), lines);
    QCOMPARE(lines, QStringList({"object SDListView0: TSDListView", "  Left = 1", "  Top = 2", "  Width = 3",
                        "  Height = 4", "  Caption = 'LISTVIEW'", "  TabOrder = 1", "end"}));
}

// Creates the application object that the widgets in these tests need before any slot runs. The
// moc output is included below because the class with Q_OBJECT is defined in a source file, not in
// a header.
QTEST_MAIN(tst_LayoutGraphicItems)
#include "tst_LayoutGraphicItems.moc"
