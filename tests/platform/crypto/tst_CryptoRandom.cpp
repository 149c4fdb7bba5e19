/*
 * Checks the random source by properties that hold whatever is drawn: the size asked for, the
 * range, characters taken from the alphabet without repeats, and an exception when the alphabet
 * has too few different ones.
 */
#include "platform/crypto/CryptoRandom.h"

#include "platform/Exception.h"

#include <QSet>
#include <QtTest>

class TestCryptoRandom : public QObject
{
    Q_OBJECT
private slots:
    void bytes_differEachCall()
    {
        QCOMPARE(CryptoRandom::Bytes(0).size(), 0);
        const QByteArray a = CryptoRandom::Bytes(32), b = CryptoRandom::Bytes(32);
        QCOMPARE(a.size(), 32);
        // Two honest draws of 32 bytes are equal with a chance of 1 in 2^256, so this does not
        // fail by accident.
        QVERIFY(a != b);
    }

    void below_staysInRangeAndCoversIt_data()
    {
        QTest::addColumn<uint>("bound");
        QTest::newRow("one") << 1u;
        QTest::newRow("seventy-one, not a power of two") << 71u;
        QTest::newRow("power of two") << 64u;
    }
    void below_staysInRangeAndCoversIt()
    {
        QFETCH(uint, bound);
        QSet<uint> seen;
        for (int i = 0; i < 5000; ++i) {
            const uint v = CryptoRandom::Below(bound);
            QVERIFY(v < bound);
            seen.insert(v);
        }
        // With 71 values, 5000 draws give each about 70 hits, so a value that is missing points to
        // a range cut short and not to bad luck.
        QCOMPARE(uint(seen.size()), bound);
    }

    void distinctCharacters_data()
    {
        QTest::addColumn<QString>("alphabet");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("valid");
        // These are 71 different characters, the bound used above; l, O, 0 and 1 are left out.
        const QString temp = QStringLiteral("abcdefghijkmnopqrstuvwxyzABCDEFGHIJKLMNPQRSTUVWXYZ23456789!@#$%^&*()_-~");
        QTest::newRow("temporary password") << temp << 15 << true;
        QTest::newRow("whole alphabet") << QStringLiteral("abc") << 3 << true;
        // "aab" holds two different letters, so three without a repeat cannot be drawn.
        QTest::newRow("repeated letters count once") << QStringLiteral("aab") << 3 << false;
        QTest::newRow("longer than the alphabet") << QStringLiteral("ab") << 3 << false;
        QTest::newRow("empty") << QStringLiteral("ab") << 0 << true;
    }
    void distinctCharacters()
    {
        QFETCH(QString, alphabet);
        QFETCH(int, length);
        QFETCH(bool, valid);
        if (!valid) {
            QVERIFY_THROWS_EXCEPTION(Exception, CryptoRandom::DistinctCharacters(alphabet, length));
            return;
        }
        const QString s = CryptoRandom::DistinctCharacters(alphabet, length);
        QCOMPARE(s.size(), length);
        QSet<QChar> seen;
        for (QChar c : s) {
            QVERIFY(alphabet.contains(c));
            QVERIFY(!seen.contains(c));
            seen.insert(c);
        }
    }
};

QTEST_GUILESS_MAIN(TestCryptoRandom)
#include "tst_CryptoRandom.moc"
