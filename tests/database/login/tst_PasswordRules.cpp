/*
 * Checks the password rules from three sides: judging a password a user picks, generating one, and
 * filtering unwanted words. The strength and filter tests are table driven, with Qt Test running
 * the slot once per row of its _data partner. Refusals arrive as exceptions whose message text is
 * compared exactly, so rewording a message breaks rows here. The rows also fix the order of the
 * checks, because some passwords break several rules and expect one certain message.
 */
#include "database/login/PasswordRules.h"
#include "database/login/VeskoLoginExceptions.h"

#include <QSet>
#include <QtTest>

class tst_PasswordRules : public QObject
{
    Q_OBJECT

private slots:
    void strength_data();
    void strength();
    void everySpecialCharacterCounts();
    void generatedPasswords();
    void wordFilter_data();
    void wordFilter();
};

void tst_PasswordRules::strength_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("strength");
    // An empty refusal means the password must be accepted.
    QTest::addColumn<QString>("refusal");

    QTest::newRow("empty refused even at strength 0") << "ANNA" << "" << 0 << "Password Not Long Enough";
    QTest::newRow("one character passes at strength 0") << "ANNA" << "x" << 0 << "";
    // The row above shows that one character is long enough at strength 0, so only the match with
    // the login name, ignoring case, can refuse this one.
    QTest::newRow("login name refused at strength 0") << "A" << "a" << 0 << "Password Is Blacklisted";
    QTest::newRow("six characters too short at strength 1") << "ANNA" << "abc123" << 1 << "Password Not Long Enough";
    // Also lacks an upper case letter and repeats the e, yet the blacklist message is expected, so
    // that check has to come before the strength 2 ones.
    QTest::newRow("login name in lower case is blacklisted") << "BEATRICE7" << "beatrice7" << 2
                                                             << "Password Is Blacklisted";
    QTest::newRow("blacklisted prefix in any case") << "ANNA" << "ziviRadu99" << 1 << "Password Is Blacklisted";
    QTest::newRow("letters only at strength 1") << "ANNA" << "abcdefgh" << 1 << "Password Needs To Be Alpha And Numeric";
    QTest::newRow("digits only at strength 1") << "ANNA" << "12345678" << 1 << "Password Needs To Be Alpha And Numeric";
    QTest::newRow("letters and digits pass strength 1") << "ANNA" << "abc12345" << 1 << "";
    // Eight distinct characters with lower case, digits and a special one, so only the missing
    // upper case can be reported. The next rows leave out one class each in the same way.
    QTest::newRow("no upper case at strength 2") << "ANNA" << "abc123#x" << 2
                                                 << "Password Needs To Have At Least One Uppercase Character";
    QTest::newRow("no lower case at strength 2") << "ANNA" << "ABC123#X" << 2
                                                 << "Password Needs To Have At Least One Lowercase Character";
    QTest::newRow("no special at strength 2") << "ANNA" << "Abc1234x" << 2
                                              << "Password Needs At Least One Special Character";
    QTest::newRow("blank is not special") << "ANNA" << "Abc123 x" << 2 << "Password Needs At Least One Special Character";
    QTest::newRow("quote is not special") << "ANNA" << "Abc123\"x" << 2
                                          << "Password Needs At Least One Special Character";
    QTest::newRow("eight distinct with every class passes") << "ANNA" << "Qw3rty#Z" << 2 << "";
    // Q and q count as the same character here, and they need not be adjacent: they stand first
    // and last.
    QTest::newRow("letter repeated in the other case") << "ANNA" << "Qw3rty#q" << 2
                                                       << "Password Cannot Have Any Repeating Characters";
    QTest::newRow("repeated special character") << "ANNA" << "Qw3rty##" << 2
                                                << "Password Cannot Have Any Repeating Characters";
}

void tst_PasswordRules::strength()
{
    QFETCH(QString, login);
    QFETCH(QString, password);
    QFETCH(int, strength);
    QFETCH(QString, refusal);
    try {
        PasswordRules::CheckPasswordStrength(login, password, strength);
        // Reached only when nothing was thrown, so a row that expects a refusal fails here.
        QVERIFY2(refusal.isEmpty(), qPrintable("accepted, expected " + refusal));
    } catch (const EVeskoDatabasePasswordChangeException &e) {
        // If a password that should pass is refused, refusal is empty and the comparison fails,
        // showing the message.
        QCOMPARE(e.Message(), refusal);
    }
}

void tst_PasswordRules::everySpecialCharacterCounts()
{
    const QString specials = QStringLiteral("!#$%&()*+,-./:;<=>?@[\\]^_{|}~`");
    QCOMPARE(specials.size(), 30);
    int count = 0;
    for (ushort u = 0; u < 256; ++u)
        count += PasswordRules::IsSpecialCharacter(QChar(u)) ? 1 : 0;
    // Exactly 30 hits among the first 256 code points, together with the loop below accepting all
    // 30 listed characters, means no other character in that range counts. Both quote marks are
    // therefore excluded.
    QCOMPARE(count, 30);
    for (QChar c : specials)
        QVERIFY2(PasswordRules::IsSpecialCharacter(c), qPrintable(QString(c)));
}

void tst_PasswordRules::generatedPasswords()
{
    // Leaves out l, O, 0 and 1, so a generated password containing one of them fails.
    const QString alphabet = QStringLiteral("abcdefghijkmnopqrstuvwxyzABCDEFGHIJKLMNPQRSTUVWXYZ23456789!@#$%^&*()_-~");
    QSet<QString> seen;
    for (int i = 0; i < 300; ++i) {
        const QString p = PasswordRules::GeneratePassword();
        QCOMPARE(p.size(), 15);
        // The set compares exact characters, so a and A count as two different ones here.
        QCOMPARE(QSet<QChar>(p.begin(), p.end()).size(), 15);
        for (QChar c : p)
            QVERIFY2(alphabet.contains(c), qPrintable(p));
        QString plain = p;
        // Dashes are dropped before the search, so that F-U or 4-5 is caught as well as the
        // unbroken form.
        plain.remove(QLatin1Char('-'));
        QVERIFY2(!plain.toUpper().contains(QLatin1String("FU")), qPrintable(p));
        QVERIFY2(!plain.toUpper().contains(QLatin1String("45")), qPrintable(p));
        seen.insert(p);
    }
    // Drawn from a real generator, not a clock seed: no repeats at all.
    QCOMPARE(seen.size(), 300);
}

void tst_PasswordRules::wordFilter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("filtered");
    QTest::newRow("plain word in lower case") << "xxsuckyy" << true;
    // Without the dash this reads aFubc, which contains FU once case is ignored.
    QTest::newRow("word split by a dash") << "aF-ubc" << true;
    // The 5 stands in for S and the 1 for I.
    QTest::newRow("look-alike digits") << "zz5h1tzz" << true;
    QTest::newRow("short fragment 45") << "ab45cd" << true;
    QTest::newRow("clean text") << "Zq7#mNp2" << false;
}

void tst_PasswordRules::wordFilter()
{
    QFETCH(QString, text);
    QFETCH(bool, filtered);
    QCOMPARE(PasswordRules::ContainsFilteredWord(text), filtered);
}

QTEST_GUILESS_MAIN(tst_PasswordRules)
#include "tst_PasswordRules.moc"
