/*
 * Runs tables of amounts in cents through the two static calls of TCheckAmountWords and compares
 * the exact text, blanks included. The words test takes a whole amount and a language number,
 * digitWords a single decimal place of the amount without its cents. The rows share no state, so
 * new ones can be added in any order.
 */
#include "payments/client/TCheckAmountWords.h"

#include <QtTest>

// The amount in words printed on a check, English and Spanish, and the
// digit words of the check-protection boxes.
class tst_CheckAmountWords : public QObject
{
    Q_OBJECT

private slots:
    void words_data()
    {
        // Language 2 is Spanish; 0, 1 and 7 give English here. The English rows leave the cents
        // out when they are zero, while the Spanish ones write 0/100. The blank at the end is part
        // of the text.
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one") << qint64(100) << 1 << "One ";
        QTest::newRow("no cents part") << qint64(1500000) << 1 << "Fifteen Thousand ";
        // 100005 cents is 1000.05: the cents are written without a leading zero, as 5/100's.
        QTest::newRow("thousand and cents") << qint64(100005) << 1 << "One Thousand and 5/100's ";
        QTest::newRow("millions") << qint64(123456789) << 0
                                  << "One Million Two Hundred Thirty Four Thousand Five Hundred Sixty Seven and 89/100's ";
        QTest::newRow("cents only") << qint64(5) << 1 << "5/100's ";
        QTest::newRow("zero") << qint64(0) << 1 << "";
        QTest::newRow("teens and tens") << qint64(1911000) << 1 << "Nineteen Thousand One Hundred Ten ";
        QTest::newRow("negative is its absolute value") << qint64(-4200) << 1 << "Forty Two ";
        QTest::newRow("hundreds of millions spelled")
            << qint64(12345678900) << 1
            << "One Hundred Twenty Three Million Four Hundred Fifty Six Thousand Seven Hundred Eighty Nine ";
        QTest::newRow("any language but Spanish is English") << qint64(300) << 7 << "Three ";
        // 1,000,000.00: one million gets no number word in front, just as one thousand is a bare
        // "Mil" in the 1234.56 row below.
        QTest::newRow("es million alone") << qint64(100000000) << 2 << "Millón 0/100 ";
        QTest::newRow("es two thousand") << qint64(200000) << 2 << "Dos Mil 0/100 ";
        QTest::newRow("es twenty-five") << qint64(2500) << 2 << "Veinticinco 0/100 ";
        QTest::newRow("es thirty-one") << qint64(3100) << 2 << "Treinta y Uno 0/100 ";
        QTest::newRow("es hundred") << qint64(10000) << 2 << " Cien 0/100 ";
        QTest::newRow("es thousand alone") << qint64(123456) << 2 << "Mil Doscientos Treinta y Cuatro 56/100 ";
        QTest::newRow("es teen with accent") << qint64(1600) << 2 << "Dieciséis 0/100 ";
        QTest::newRow("es hundreds of millions spelled")
            << qint64(25000000000) << 2 << "Doscientos Cincuenta Millón 0/100 ";
    }
    void words()
    {
        QFETCH(qint64, cents);
        QFETCH(int, language);
        QFETCH(QString, expected);
        QCOMPARE(TCheckAmountWords::InLanguage(cents, language), expected);
    }

    void digitWords_data()
    {
        // place is the value of the position in whole units: for 1230.00, place 10 picks the 3. A
        // zero inside the number gives "Zero", but a place above its first digit gives ten
        // asterisks.
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<qint64>("place");
        QTest::addColumn<QString>("expected");
        QTest::newRow("units zero") << qint64(123000) << qint64(1) << "Zero";
        QTest::newRow("tens") << qint64(123000) << qint64(10) << "Three";
        QTest::newRow("hundreds") << qint64(123000) << qint64(100) << "Two";
        QTest::newRow("thousands") << qint64(123000) << qint64(1000) << "One";
        QTest::newRow("ten thousands") << qint64(123000) << qint64(10000) << "**********";
        QTest::newRow("hundred thousands") << qint64(123000) << qint64(100000) << "**********";
        // 99 cents is 0 whole units, so even the units place lies above the number and is filled
        // with asterisks.
        QTest::newRow("cents only") << qint64(99) << qint64(1) << "**********";
        // The sign is dropped: -9.00 gives the same word as 9.00.
        QTest::newRow("negative") << qint64(-900) << qint64(1) << "Nine";
    }
    void digitWords()
    {
        QFETCH(qint64, cents);
        QFETCH(qint64, place);
        QFETCH(QString, expected);
        QCOMPARE(TCheckAmountWords::DigitWord(cents, place), expected);
    }
};

QTEST_GUILESS_MAIN(tst_CheckAmountWords)
#include "tst_CheckAmountWords.moc"
