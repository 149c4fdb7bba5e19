/*
 * Checks TScrypt from the raw key derivation up to the complete password hash string. Published
 * vectors and a hash made elsewhere fix the results, and the remaining tests cover malformed
 * strings, parameter limits and the base-64 form. HashPassword writes version, parameters, salt
 * and key separated by dollar signs, and CheckPassword reads its parameters back from that string.
 * The cost for new hashes is a static setting shared by the tests, so those that change it restore
 * it through a scope guard.
 */
#include "database/ciphers/SCrypt.h"

#include <QtTest>

namespace {

// Returns the message of an EScryptException, or a marker text if f returns normally. Other
// exception types pass through and fail the test.
template <typename F>
QString ScryptMessage(F f)
{
    try {
        f();
    } catch (const EScryptException &e) {
        return e.Message();
    }
    return QStringLiteral("<no exception>");
}

// Made with Python's hashlib.scrypt (N=1024, r=8, p=1, salt bytes 00..0F) and
// an independent encoder of the "./A-Za-z0-9" base-64 form.
const QString KnownHash = QStringLiteral(
    "$s1$0A0801$..CA.uOD/eaGAOmJB.yMBu$WIoZVAym9CxacmpqsBVbBc83a5rbyiMJMeBSPfNjk4dWapskAi/j4G912LvtkEOzX4q1HyUELjve57RK0FMI4e");

} // namespace

class TestSCrypt : public QObject
{
    Q_OBJECT
private slots:
    void rfc7914Vectors_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("salt");
        // The cost is the power of two and not N itself: 4 means N = 16, and 10 means N = 1024.
        QTest::addColumn<uint>("costFactor");
        QTest::addColumn<uint>("r");
        QTest::addColumn<uint>("p");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("empty password and salt, N=16")
            << "" << "" << 4u << 1u << 1u
            << QByteArray("77d6576238657b203b19ca42c18a0497f16b4844e3074ae8dfdffa3fede21442"
                          "fcd0069ded0948f8326a753a0fc81f17e8d3e0fb2e0d3628cf35e20c38d18906");
        QTest::newRow("password/NaCl, N=1024 r=8 p=16")
            << "password" << "NaCl" << 10u << 8u << 16u
            << QByteArray("fdbabe1c9d3472007856e7190d01e9fe7c6ad7cbc8237830e77376634b373162"
                          "2eaf30d92e22a3886ff109279d9830dac727afb94a83ee6d8360cbdfa2cc0640");
    }
    void rfc7914Vectors()
    {
        QFETCH(QString, password);
        QFETCH(QString, salt);
        QFETCH(uint, costFactor);
        QFETCH(uint, r);
        QFETCH(uint, p);
        QFETCH(QByteArray, expected);
        // 64 derived bytes become 128 lower-case hex digits, the form in which the expected values
        // are written.
        QCOMPARE(TScrypt::GetBytes(password, salt, costFactor, r, p, 64).toHex(), expected);
    }

    void knownHashString_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("hash");
        QTest::addColumn<bool>("match");
        QTest::newRow("right password") << "Secret1!" << KnownHash << true;
        QTest::newRow("case differs") << "secret1!" << KnownHash << false;
        QTest::newRow("trailing blank") << "Secret1! " << KnownHash << false;
        QTest::newRow("empty password") << "" << KnownHash << false;
        // Position 1 is just after the leading dollar sign, so these two characters are the
        // version mark.
        QTest::newRow("s0 reads like s1") << "Secret1!" << QString(KnownHash).replace(1, 2, "s0") << true;
        QTest::newRow("S1 in upper case") << "Secret1!" << QString(KnownHash).replace(1, 2, "S1") << true;
        // The fifth character from the end is F, and f is in the alphabet too. The string
        // therefore still parses, and the answer is false instead of an exception.
        QTest::newRow("one key character changed")
            << "Secret1!" << QString(KnownHash).replace(KnownHash.size() - 5, 1, "f") << false;
        QTest::newRow("extra parts are ignored") << "Secret1!" << KnownHash + "$extra" << true;
    }
    void knownHashString()
    {
        QFETCH(QString, password);
        QFETCH(QString, hash);
        QFETCH(bool, match);
        QCOMPARE(TScrypt::CheckPassword(password, hash), match);
    }

    void unparsable_data()
    {
        QTest::addColumn<QString>("hash");
        QTest::addColumn<QString>("message");
        const QString parse = QStringLiteral("Could not parse expected password hash");
        const QString b64 = QStringLiteral("Invalid base64 hash string");
        // The leading dollar sign makes part 0 empty. Version, parameters, salt and key follow as
        // parts 1 to 4, so taking four parts drops the key.
        const QStringList parts = KnownHash.split(u'$');
        QTest::newRow("four parts") << QStringList(parts.mid(0, 4)).join(u'$') << parse;
        QTest::newRow("no leading dollar") << KnownHash.mid(1) << parse;
        QTest::newRow("other version") << QString(KnownHash).replace(1, 2, "s2") << parse;
        // The six digits at position 4 hold cost, r and p, two hex digits each: 0A0801 means 10, 8
        // and 1.
        QTest::newRow("parameters not hex") << QString(KnownHash).replace(4, 6, "0G0801") << parse;
        QTest::newRow("empty key part") << QStringList(parts.mid(0, 4)).join(u'$') + "$" << parse;
        // The alphabet has no padding character, so an equals sign is as wrong as the plus sign in
        // the next row.
        QTest::newRow("equals sign in key") << QString(KnownHash).replace(KnownHash.size() - 2, 1, "=") << b64;
        QTest::newRow("plus sign in key") << QString(KnownHash).replace(KnownHash.size() - 2, 1, "+") << b64;
        // The key part has 86 characters, and three more make 89, or 22 * 4 + 1. The one left over
        // carries six bits, too few for a byte.
        QTest::newRow("key leaves a single character") << KnownHash + "ABC" << b64;
        QTest::newRow("zero cost factor")
            << QString(KnownHash).replace(4, 6, "000801") << "CostFactor 0 must be greater than zero";
        // 100101 reads as cost 16, r 1 and p 1. The limit is 16 * r = 16, and the cost must stay
        // below it. The string itself parses; it is the derivation that refuses it.
        QTest::newRow("cost factor not below 16r")
            << QString(KnownHash).replace(4, 6, "100101") << "CostFactor 16 must be less than 16r (16)";
    }
    void unparsable()
    {
        QFETCH(QString, hash);
        QFETCH(QString, message);
        QCOMPARE(ScryptMessage([&] { TScrypt::CheckPassword(QStringLiteral("Secret1!"), hash); }), message);
    }

    void defaultHash()
    {
        // Test programs with databases lower the cost of new hashes; the
        // program's own is the one checked here.
        const unsigned lowered = TScrypt::NewHashCostFactor();
        TScrypt::SetNewHashCostFactor(TScrypt::DefaultCostFactor);
        // A failing check returns early, and the guard puts the lowered cost back in that case as
        // well.
        const auto restore = qScopeGuard([lowered] { TScrypt::SetNewHashCostFactor(lowered); });
        const QString h1 = TScrypt::HashPassword(QStringLiteral("Pässword"));
        const QString h2 = TScrypt::HashPassword(QStringLiteral("Pässword"));
        // The length is 4 for the version mark, 6 for the parameters, 22 for the salt, 86 for the
        // key and 2 for the dollar signs between them.
        QCOMPARE(h1.size(), 120);
        // 0E is cost 14, so N is 16384, with r 8 and p 1.
        QVERIFY(h1.startsWith(QStringLiteral("$s1$0E0801$")));
        // 22 characters carry 16 salt bytes: 128 bits at six per character need 21.3, rounded up.
        // In the same way the 64 key bytes need 86.
        QCOMPARE(h1.split(u'$').at(3).size(), 22);
        QCOMPARE(h1.split(u'$').at(4).size(), 86);
        QVERIFY(h1 != h2); // new salt each time
        QVERIFY(TScrypt::CheckPassword(QStringLiteral("Pässword"), h1));
        QVERIFY(TScrypt::CheckPassword(QStringLiteral("Pässword"), h2));
        QVERIFY(!TScrypt::CheckPassword(QStringLiteral("Password"), h1));
    }

    void newHashCost()
    {
        const unsigned before = TScrypt::NewHashCostFactor();
        const auto restore = qScopeGuard([before] { TScrypt::SetNewHashCostFactor(before); });
        TScrypt::SetNewHashCostFactor(10);
        const QString h = TScrypt::HashPassword(QStringLiteral("Secret1!"));
        QVERIFY(h.startsWith(QStringLiteral("$s1$0A0801$")));
        QVERIFY(TScrypt::CheckPassword(QStringLiteral("Secret1!"), h));
        // A cost the mixing refuses leaves the one set before.
        QCOMPARE(ScryptMessage([] { TScrypt::SetNewHashCostFactor(128); }),
                 QStringLiteral("CostFactor 128 must be less than 16r (128)"));
        QCOMPARE(TScrypt::NewHashCostFactor(), 10u);
    }

    void parameterLimits_data()
    {
        QTest::addColumn<uint>("costFactor");
        QTest::addColumn<uint>("r");
        QTest::addColumn<uint>("p");
        QTest::addColumn<QString>("message");
        // Deriving refuses before the hash string's 1..255 checks are reached.
        QTest::newRow("cost 0 refused by the mixing") << 0u << 8u << 1u << "CostFactor 0 must be greater than zero";
        // With r 8 the limit is 16 * 8 = 128.
        QTest::newRow("cost 256 refused by the mixing") << 256u << 8u << 1u << "CostFactor 256 must be less than 16r (128)";
        QTest::newRow("r 0 refused by the mixing") << 10u << 0u << 1u << "CostFactor 10 must be less than 16r (0)";
        QTest::newRow("cost 0 and p 0: no mixing, the string names the cost") << 0u << 8u << 0u << "Invalid CostFactor 0";
        QTest::newRow("cost 256 and p 0") << 256u << 8u << 0u << "Invalid CostFactor 256";
        // The mixing limit is 16 * 256 = 4096, far above 10, but 256 does not fit the two hex
        // digits that the string has for r.
        QTest::newRow("r 256 passes the mixing, not the string") << 10u << 256u << 1u << "Invalid BlockSizeFactor 256";
        QTest::newRow("p 0") << 10u << 8u << 0u << "Invalid ParallelizationFactor 0";
        QTest::newRow("p 256") << 10u << 8u << 256u << "Invalid ParallelizationFactor 256";
        QTest::newRow("cost 16 with r 1") << 16u << 1u << 1u << "CostFactor 16 must be less than 16r (16)";
        // Scrypt needs 128 * r * N bytes, here 128 * 8 * 2097152 = 2147483648, one more than a
        // signed 32-bit number can hold.
        QTest::newRow("2 GiB of memory")
            << 21u << 8u << 1u
            << "Parameters N (2097152) and r (8) use exceed available memory usage (2147483648 bytes)";
    }
    void parameterLimits()
    {
        QFETCH(uint, costFactor);
        QFETCH(uint, r);
        QFETCH(uint, p);
        QFETCH(QString, message);
        QCOMPARE(ScryptMessage([&] { TScrypt::HashPassword(QStringLiteral("x"), costFactor, r, p); }), message);
    }

    void smallParametersFormat()
    {
        const QString h = TScrypt::HashPassword(QStringLiteral("pw"), 4, 1, 2);
        QVERIFY(h.startsWith(QStringLiteral("$s1$040102$")));
        // No parameters are passed here, so the check has to take 4, 1 and 2 from the string and
        // not from the cost set for new hashes.
        QVERIFY(TScrypt::CheckPassword(QStringLiteral("pw"), h));
    }

    void base64_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QByteArray() << "";
        // Eight bits need two characters of six bits. The dot stands for 0, and no filler is added
        // to reach four characters.
        QTest::newRow("one zero byte gives two characters") << QByteArray(1, '\0') << "..";
        // Sixteen one bits split into 63, 63 and the last four bits followed by two zero bits,
        // which is 60. In this alphabet 63 is 9 and 60 is 6.
        QTest::newRow("two bytes give three") << QByteArray("\xFF\xFF", 2) << "996";
        QTest::newRow("three bytes give four") << QByteArray("\xFF\xFF\xFF", 3) << "9999";
        // The top six bits of 04 are 000001, and value 1 is the slash.
        QTest::newRow("top six bits first") << QByteArray("\x04\x00\x00", 3) << "/...";
    }
    void base64()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(TScrypt::Base64Encode(bytes), text);
        // Decoding must drop the bits left over: two characters carry 12 bits but give back one
        // byte.
        QCOMPARE(TScrypt::Base64Decode(text), bytes);
    }
};

QTEST_GUILESS_MAIN(TestSCrypt)
#include "tst_SCrypt.moc"
