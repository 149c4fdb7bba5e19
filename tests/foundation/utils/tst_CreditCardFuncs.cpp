// Card digits, the mod-10 check, expiry texts and masked display.
#include <QtTest>

#include "foundation/text/CreditCardFuncs.h"

using namespace CreditCardFuncs;

// Pins down how card text is reduced to digits, checked, read for an expiry and masked for
// display. Each _data slot supplies rows that Qt Test feeds one by one to the slot of the same
// name without the suffix. The expected masks carry no card type unless a type list is in force,
// so the session-wide list has to be empty between tests.
class TestCreditCardFuncs : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this after each test function and data row, so the list set in cardTypes()
    // can't put a prefix on masks expected elsewhere.
    void cleanup() { ClearCardTypes(); }

    void extract()
    {
        // The expiry digits 1225 must not run on into the sixteen card digits.
        QCOMPARE(ExtractCardDigits(QStringLiteral("Card 4111 1111-1111 1111 exp 12/25")), QStringLiteral("4111111111111111"));
        QCOMPARE(ExtractCardDigits(QStringLiteral("no digits")), QString());
        QCOMPARE(CardDigitsOnly(QStringLiteral("a1-2 b3")), QStringLiteral("123"));
    }

    void luhn_data()
    {
        QTest::addColumn<QString>("digits");
        QTest::addColumn<bool>("zeroFilled");
        QTest::addColumn<bool>("valid");
        QTest::newRow("visa test number") << "4111111111111111" << false << true;
        QTest::newRow("last digit changed") << "4111111111111112" << false << false;
        QTest::newRow("nine digits") << "411111111" << false << false;
        // With the middle digits zeroed the mod-10 sum is 21, so the number passes only when
        // zeroFilled is set.
        QTest::newRow("middle zeroed allowed") << "4111110000001111" << true << true;
        QTest::newRow("middle zeroed checked") << "4111110000001111" << false << false;
        // Doubling has to count from the right: that gives 60 here, while starting at the first
        // digit gives 48 and would reject the number.
        QTest::newRow("odd length amex") << "378282246310005" << false << true;
        QTest::newRow("odd length wrong") << "378282246310006" << false << false;
        QTest::newRow("mastercard") << "5500000000000004" << false << true;
        QTest::newRow("ten digits valid") << "0000000000" << false << true;
        QTest::newRow("eleven zero-filled") << "12345601234" << true << true;
        QTest::newRow("non-digit fails") << "41111111111111x1" << false << false;
    }
    void luhn()
    {
        QFETCH(QString, digits);
        QFETCH(bool, zeroFilled);
        QFETCH(bool, valid);
        QCOMPARE(IsValidCardNumber(digits, zeroFilled), valid);
    }

    void expiry_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("exp mm/yy") << "EXP 12/25" << "1225";
        QTest::newRow("exp without slash") << "EXP 1225" << "";
        QTest::newRow("after first slash") << "4111/0926" << "0926";
        QTest::newRow("nothing") << "4111" << "";
        // Without the keyword the text falls back to the digits after the first slash, hence 25
        // instead of 1225.
        QTest::newRow("lower-case exp is not the keyword") << "exp 12/25" << "25";
    }
    void expiry()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(ParseCardExpiry(text), expected);
    }

    void masks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isCC");
        QTest::addColumn<QString>("expected");
        QTest::newRow("card without type list") << "4111 1111 1111 1111" << true << "41-XXXX-1111";
        QTest::newRow("too few digits") << "1234" << true << "1234";
        // The sum is 31, so the card layout isn't used: the first four digits stay and the last
        // four are hidden as well.
        QTest::newRow("failing mod 10") << "4111 1111 1111 1112" << true << "4111-XXXX";
        QTest::newRow("zero-filled stored number") << "4111110000001111" << true << "41-XXXX-1111";
        QTest::newRow("account before slash") << "123456789/SAVINGS" << false << "XXXX-6789";
        QTest::newRow("account without digits") << "SAVINGS/1234" << false << "SAVINGS";
        QTest::newRow("already masked") << "41-XXXX-1111" << true << "41-XXXX-1111";
        QTest::newRow("empty") << "" << true << "";
    }
    void masks()
    {
        QFETCH(QString, text);
        QFETCH(bool, isCC);
        QFETCH(QString, expected);
        QCOMPARE(MaskCardText(text, isCC), expected);
    }

    void cardTypes()
    {
        const TCardTypeList passed{{QStringLiteral("VI"), 41}};
        QCOMPARE(MaskCardNumber(QStringLiteral("4111111111111111"), &passed), QStringLiteral("VI 41-XXXX-1111"));
        // The list has no entry for the leading digits 55, so the mask gets no prefix.
        QCOMPARE(MaskCardNumber(QStringLiteral("5500000000000004"), &passed), QStringLiteral("55-XXXX-0004"));
        QCOMPARE(MaskCardNumber(QString(), &passed), QString());
        // the session's list wins over the one passed
        SetCardTypes({{QStringLiteral("VS"), 41}});
        QCOMPARE(MaskCardText(QStringLiteral("4111111111111111"), true, &passed), QStringLiteral("VS 41-XXXX-1111"));
    }
};

QTEST_GUILESS_MAIN(TestCreditCardFuncs)
#include "tst_CreditCardFuncs.moc"
