#include "FixedWidthEngine.h"

#include <QTest>

class tst_RenderEngine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void printPositionCutsFromTheEnd_data();
    void printPositionCutsFromTheEnd();
    void wrapText_data();
    void wrapText();
    void textBoxHeightLimit_data();
    void textBoxHeightLimit();
    void newLineNeedsMoreThanTheSpace_data();
    void newLineNeedsMoreThanTheSpace();
    void pictureOfScreenPixels();
    void printPositionSubtractsLeftWaste();
};

void tst_RenderEngine::initTestCase()
{
    FixedWidthEngine e;
    e.Initialize();
}

void tst_RenderEngine::printPositionCutsFromTheEnd_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("width");
    QTest::addColumn<int>("justification");
    QTest::addColumn<QString>("printed");
    QTest::addColumn<double>("x");
    QTest::newRow("fits, left") << "Cash" << 1.0 << int(TTableColumnJustification::tcjLeft) << "Cash" << 2.0;
    // "Cash" is 0.4 wide. Right-justified it starts at 2.0 + 1.0 - 0.4 = 2.6, and centred at 2.0 +
    // 0.6 / 2 = 2.3.
    QTest::newRow("fits, right") << "Cash" << 1.0 << int(TTableColumnJustification::tcjRight) << "Cash" << 2.6;
    QTest::newRow("fits, centre") << "Cash" << 1.0 << int(TTableColumnJustification::tcjCenter) << "Cash" << 2.3;
    // A width of 0.75 holds seven characters, and the ellipsis takes one of them, so six letters
    // remain.
    QTest::newRow("too wide keeps leading") << "Accounts receivable" << 0.75
                                            << int(TTableColumnJustification::tcjLeft) << "Accoun\u2026" << 2.0;
    // Four digits and the ellipsis fill the 0.5 exactly, so right justification has nothing left
    // to shift and x stays 2.0.
    QTest::newRow("too wide, right") << "1234567890" << 0.5 << int(TTableColumnJustification::tcjRight)
                                     << "1234\u2026" << 2.0;
    // Not even the ellipsis fits into 0.05. The text becomes empty, yet it is still sent to the
    // engine once.
    QTest::newRow("nothing fits") << "Cash" << 0.05 << int(TTableColumnJustification::tcjLeft) << "" << 2.0;
}

void tst_RenderEngine::printPositionCutsFromTheEnd()
{
    QFETCH(QString, text);
    QFETCH(double, width);
    QFETCH(int, justification);
    QFETCH(QString, printed);
    QFETCH(double, x);
    FixedWidthEngine e;
    e.Initialize();
    e.PrintPosition(text, 2.0, width, TTableColumnJustification(justification), {});
    QCOMPARE(e.Texts.size(), size_t(1));
    QCOMPARE(e.Texts[0].text, printed);
    QVERIFY(qAbs(e.Texts[0].x - x) < 1e-9);
}

void tst_RenderEngine::wrapText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("width");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("rest");
    // Ten characters fit, "Total amou", so the break goes back to the space, which belongs to
    // neither part.
    QTest::newRow("breaks at the last space") << "Total amount due" << 1.0 << "Total" << "amount due";
    QTest::newRow("whole text fits") << "Net fare" << 1.0 << "Net fare" << "";
    QTest::newRow("one long word") << "Supercalifragilistic" << 1.0 << "Supercalif" << "ragilistic";
    QTest::newRow("CR LF ends the line") << "Net\r\nFare" << 5.0 << "Net" << "Fare";
    QTest::newRow("CR alone ends the line") << "Net\rFare" << 5.0 << "Net" << "Fare";
    // The width runs out before the line end is reached, so the CR LF stays in the rest for a
    // later call.
    QTest::newRow("CR LF after a wrap") << "Total amount due\r\nNext" << 1.0 << "Total" << "amount due\r\nNext";
    // Unlike a space, a hyphen or slash is kept, and it opens the next line.
    QTest::newRow("hyphen is a break") << "Check-in date" << 0.7 << "Check" << "-in date";
    QTest::newRow("slash is a break") << "From/To dates" << 0.6 << "From" << "/To dates";
    // One character is taken however narrow the width, so a caller that loops until the rest is
    // empty always gets to the end.
    QTest::newRow("at least one character") << "Wide" << 0.01 << "W" << "ide";
}

void tst_RenderEngine::wrapText()
{
    QFETCH(QString, text);
    QFETCH(double, width);
    QFETCH(QString, line);
    QFETCH(QString, rest);
    FixedWidthEngine e;
    e.Initialize();
    // WrapText returns the first line and shortens its argument to what remains, so it works on a
    // copy.
    QString s = text;
    QCOMPARE(e.WrapText(s, width), line);
    QCOMPARE(s, rest);
}

void tst_RenderEngine::textBoxHeightLimit_data()
{
    QTest::addColumn<double>("maxHeight");
    QTest::addColumn<bool>("wordWrap");
    QTest::addColumn<int>("lines");
    // Two lines need 0.34 and a third would need 0.51, which is over 0.5.
    QTest::newRow("0.5 holds two lines") << 0.5 << true << 2;
    // The first line is printed even when it is taller than the limit; a limit of 0 means none at
    // all.
    QTest::newRow("0.1 still prints one") << 0.1 << true << 1;
    QTest::newRow("no limit") << 0.0 << true << 4;
    QTest::newRow("without wrap, 0.5") << 0.5 << false << 2;
}

void tst_RenderEngine::textBoxHeightLimit()
{
    QFETCH(double, maxHeight);
    QFETCH(bool, wordWrap);
    QFETCH(int, lines);
    FixedWidthEngine e;
    e.Initialize();
    e.YPos = 1.0;
    // A width of 0.35 holds three characters, so wrapping puts each word on its own line. Without
    // wrapping, the same four lines come from the CR LF pairs.
    const QString text = wordWrap ? QStringLiteral("aaa bbb ccc ddd") : QStringLiteral("aaa\r\nbbb\r\nccc\r\nddd");
    e.PrintTextBox(text, 0, 0.35, maxHeight, TTableColumnJustification::tcjLeft, {}, nullptr, true, wordWrap);
    QCOMPARE(int(e.Texts.size()), lines);
    for (int i = 0; i < lines; ++i)
        QVERIFY(qAbs(e.Texts[size_t(i)].y - (1.0 + 0.17 * i)) < 1e-9);
}

void tst_RenderEngine::newLineNeedsMoreThanTheSpace_data()
{
    QTest::addColumn<double>("spaceLeft");
    QTest::addColumn<bool>("full");
    // A remainder of exactly 0.17 already counts as full; the space must be larger than the line.
    QTest::newRow("exactly one line left") << 0.17 << true;
    QTest::newRow("less than a line") << 0.1 << true;
    QTest::newRow("a little more than a line") << 0.18 << false;
}

void tst_RenderEngine::newLineNeedsMoreThanTheSpace()
{
    QFETCH(double, spaceLeft);
    QFETCH(bool, full);
    FixedWidthEngine e;
    e.TopMargin = 0.5;
    e.BottomMargin = 0.5;
    e.Initialize();
    e.YPos = 10.0 - spaceLeft; // bottom limit 11 - 0.5 - 0.5
    const double before = e.YPos;
    // NewLine returns true when the page is full and then leaves YPos alone, so the caller can
    // start a new page. Otherwise it moves down by one line.
    QCOMPARE(e.NewLine(0), full);
    QVERIFY(qAbs(e.YPos - (full ? before : before + 0.17)) < 1e-9);
}

void tst_RenderEngine::pictureOfScreenPixels()
{
    FixedWidthEngine e;
    e.Initialize();
    QCOMPARE(e.PixelsPerInchX(), 96);
    // Positions and sizes are screen pixels at 96 to the inch, and the last two arguments are
    // offsets in inches. Left is 48 / 96 + 0.25 = 0.75, top is 96 / 96 + 0.5 = 1.5 and the width
    // is 96 / 96 = 1.0.
    e.SectionDesignerDrawImage(TLayoutPicture(), 48, 96, 96, 48, 0.25, 0.5);
    QCOMPARE(e.Images.size(), size_t(1));
    QVERIFY(qAbs(e.Images[0].width() - 1.0) < 1e-9);
    QVERIFY(qAbs(e.Images[0].left() - 0.75) < 1e-9);
    QVERIFY(qAbs(e.Images[0].top() - 1.5) < 1e-9);
}

void tst_RenderEngine::printPositionSubtractsLeftWaste()
{
    FixedWidthEngine e;
    e.Initialize();
    e.LeftWaste = 0.17;
    e.PrintPosition(QStringLiteral("A"), 0.25, 1, TTableColumnJustification::tcjLeft, {});
    // 0.25 from the paper edge less the waste of 0.17 leaves 0.08 from the printable edge.
    QVERIFY(qAbs(e.Texts[0].x - 0.08) < 1e-9);
}

QTEST_MAIN(tst_RenderEngine)
#include "tst_RenderEngine.moc"
