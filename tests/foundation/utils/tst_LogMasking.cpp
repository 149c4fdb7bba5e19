// Card numbers and passwords masked in log texts, and look-alikes left alone.
#include <QtTest>

#include "foundation/text/CreditCardFuncs.h"
#include "foundation/log/LogMasking.h"

using namespace LogMasking;

// Checks that card numbers and passwords are masked inside free text while dates, amounts, record
// numbers and GUIDs pass through unchanged. The row table drives MaskCardNumbers alone; the later
// slots go through MaskSecrets, which also hides passwords, and MaskSecretsForColumn, which adds a
// length limit. The row table expects masks without a type prefix, so it relies on the card type
// list being empty.
class TestLogMasking : public QObject
{
    Q_OBJECT
private slots:
    void cardNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("masked");
        // Cards of every length the check accepts, with every separator.
        QTest::newRow("16 plain") << "CC 4111111111111111 ok" << "CC 41-XXXX-1111 ok";
        QTest::newRow("16 blanks") << "4111 1111 1111 1111" << "41-XXXX-1111";
        QTest::newRow("16 dashes") << "4111-1111-1111-1111" << "41-XXXX-1111";
        QTest::newRow("16 dots") << "card 4111.1111.1111.1111." << "card 41-XXXX-1111.";
        QTest::newRow("16 slashes") << "4111/1111/1111/1111" << "41-XXXX-1111";
        QTest::newRow("16 mixed") << "4111.1111-1111/1111" << "41-XXXX-1111";
        QTest::newRow("16 spaced dash") << "4111 - 1111 - 1111 - 1111" << "41-XXXX-1111";
        QTest::newRow("13 plain") << "4222222222222" << "42-XXXX-2222";
        QTest::newRow("13 dots") << "4222.222.222.222" << "42-XXXX-2222";
        QTest::newRow("15 amex blanks") << "3782 822463 10005" << "37-XXXX-0005";
        QTest::newRow("15 amex slashes") << "3782/822463/10005" << "37-XXXX-0005";
        // The last four digits are counted across the separator: 9424-009 ends in 4009.
        QTest::newRow("19 dashes") << "6011-0009-9013-9424-009" << "60-XXXX-4009";
        QTest::newRow("19 dots") << "6011.0009.9013.9424.009" << "60-XXXX-4009";
        QTest::newRow("19 plain") << "6011000990139424009" << "60-XXXX-4009";
        QTest::newRow("two cards") << "4111 1111 1111 1111 and 5500.0000.0000.0004"
                                   << "41-XXXX-1111 and 55-XXXX-0004";
        // Read as one run, 123 and the card make nineteen digits with a mod-10 sum of 38, which
        // fails. The search must also try starting at a later group to find the card.
        QTest::newRow("after a short number") << "Inv 123 4111 1111 1111 1111" << "Inv 123 41-XXXX-1111";
        // All eighteen digits together sum to 34 and fail, so a match must be able to end before
        // the run does, leaving /12 in place.
        QTest::newRow("expiry after slash") << "4111111111111111/12" << "41-XXXX-1111/12";
        QTest::newRow("in SQL text") << "select * from T where CC='4111-1111-1111-1111'"
                                     << "select * from T where CC='41-XXXX-1111'";
        // Look-alikes that must stay as they are.
        QTest::newRow("date with slashes") << "due 2026/12/13" << "due 2026/12/13";
        QTest::newRow("date and time") << "2026-12-13 12:34:56.789 done" << "2026-12-13 12:34:56.789 done";
        QTest::newRow("dates in a row") << "2026/12/13 2026/12/14 2026/12/15" << "2026/12/13 2026/12/14 2026/12/15";
        QTest::newRow("amount") << "Total 1,234,567.89 USD" << "Total 1,234,567.89 USD";
        QTest::newRow("amount with cents") << "Amount=4111111.11" << "Amount=4111111.11";
        QTest::newRow("record number") << "RecNo=21474836481" << "RecNo=21474836481";
        // Sixteen zeros sum to 0, which is a multiple of ten, so mod 10 alone would take this key
        // for a card.
        QTest::newRow("zero-padded record number") << "Key 0000000000000000" << "Key 0000000000000000";
        QTest::newRow("failing mod 10") << "Invoice 4111 1111 1111 1112" << "Invoice 4111 1111 1111 1112";
        // The first sixteen digits would pass as a card by themselves; an unbroken run must not be
        // masked on the strength of a part of it.
        QTest::newRow("20 digits") << "Ref 41111111111111111113" << "Ref 41111111111111111113";
        QTest::newRow("12 digits") << "411111111116" << "411111111116";
        QTest::newRow("address") << "host 192.168.100.200" << "host 192.168.100.200";
        QTest::newRow("phone") << "+1 555-123-4567" << "+1 555-123-4567";
        // These are the same digits as the card in the first row, so only the grouping tells them
        // apart.
        QTest::newRow("single-digit groups") << "4 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1" << "4 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1";
        // Digit runs inside a GUID that pass mod 10 ("39221417-7625-418" is 15 digits).
        QTest::newRow("session GUID") << "SessionID = {39221417-7625-418A-AAFC-FB864CD4D5C0}"
                                      << "SessionID = {39221417-7625-418A-AAFC-FB864CD4D5C0}";
        // The digits 7860-4927-8922-4691 sum to 90 and pass mod 10, so the GUID has to be
        // recognised as a whole, with or without braces.
        QTest::newRow("bare GUID") << "key a94ee297-7860-4927-8922-4691c1cfd060 used"
                                   << "key a94ee297-7860-4927-8922-4691c1cfd060 used";
        QTest::newRow("card beside a GUID") << "{E7057570-9327-429F-B3EA-8E48761B2ABB} 4111-1111-1111-1111"
                                            << "{E7057570-9327-429F-B3EA-8E48761B2ABB} 41-XXXX-1111";
        // Inside the GUID, 7057570-9327-429 sums to 60. Protection must cover exactly the GUID's
        // span, so that the card next to it is still masked.
        QTest::newRow("card before a GUID") << "4111111111111111 E7057570-9327-429F-B3EA-8E48761B2ABB"
                                            << "41-XXXX-1111 E7057570-9327-429F-B3EA-8E48761B2ABB";
        // With the last group gone this no longer counts as a GUID, so the fifteen digits up to
        // the letter A are masked as a card.
        QTest::newRow("GUID one group short") << "39221417-7625-418A-AAFC" << "39-XXXX-5418A-AAFC";
        QTest::newRow("already masked") << "41-XXXX-1111" << "41-XXXX-1111";
        QTest::newRow("empty") << "" << "";
    }
    void cardNumbers()
    {
        QFETCH(QString, text);
        QFETCH(QString, masked);
        QCOMPARE(MaskCardNumbers(text), masked);
    }

    void secrets()
    {
        // The password value ends at the blank, and the text after it is still searched for cards.
        QCOMPARE(MaskSecrets(QStringLiteral("password=s3cret card 4111.1111.1111.1111")),
                 QStringLiteral("password=<XXXX> card 41-XXXX-1111"));
    }

    void columnValueMaskedBeforeCut()
    {
        CreditCardFuncs::SetCardTypes({{QStringLiteral("VI"), 42}});
        QCOMPARE(MaskSecrets(QStringLiteral("4222222222222")), QStringLiteral("VI 42-XXXX-2222"));
        // The mask with its prefix is 15 characters, longer than the 13 digits it replaces, so the
        // limit has to be applied to the masked text.
        QCOMPARE(MaskSecretsForColumn(QStringLiteral("4222222222222"), 13), QStringLiteral("VI 42-XXXX-22"));
        CreditCardFuncs::ClearCardTypes();
        // A cut through the number would leave twelve digits the check no longer sees.
        const QString text = QStringLiteral("select 1 where CC = '4111 1111 1111 1111'");
        // The raw text is 41 characters but the masked one exactly 34, so nothing is cut, not even
        // the closing quote.
        QCOMPARE(MaskSecretsForColumn(text, 34), QStringLiteral("select 1 where CC = '41-XXXX-1111'"));
        // Cutting the raw text at 30 first would leave 4111 1111 readable, too short a run to be
        // masked afterwards.
        QCOMPARE(MaskSecretsForColumn(text, 30), QStringLiteral("select 1 where CC = '41-XXXX-1"));
        QCOMPARE(MaskSecretsForColumn(QString(), 10), QString());
    }
};

QTEST_GUILESS_MAIN(TestLogMasking)
#include "tst_LogMasking.moc"
