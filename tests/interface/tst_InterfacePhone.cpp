/*
 * Feeds phone texts through TInterfacePhone::Normalize and compares the outcome with a table. Each
 * row fills either the expected text or the expected exception message and leaves the other empty,
 * so that one test body serves both kinds: it catches Exception, keeps its message, and compares
 * message and result in turn.
 */
#include "interface/server/TInterfacePhone.h"
#include "platform/Exception.h"

#include <QTest>

// Telephone numbers of reservation records in the one form vendor profiles
// store them, so that the vendor search can compare texts.
class tst_InterfacePhone : public QObject
{
    Q_OBJECT

private slots:
    void normalize_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<int>("countryVersion");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("error");

        QTest::newRow("extension keeps its own letters") << "415-555-1234 ext 12" << 1
                                                         << "+1 (415) 555-1234 ext 12" << "";
        QTest::newRow("brackets and blanks") << "(415) 555 1234" << 1 << "+1 (415) 555-1234" << "";
        QTest::newRow("011 becomes the country's plus") << "011 44 20 7946 0000" << 1 << "+44 (20) 7946-0000" << "";
        QTest::newRow("local number has no area code") << "555-1234" << 1 << "" << "Area Code Not Specified";
        QTest::newRow("seven digits have no area code") << "5551234" << 1 << "" << "Area Code Not Specified";
        QTest::newRow("ten digits") << "4155551234" << 1 << "+1 (415) 555-1234" << "";
        QTest::newRow("eleven digits from 1") << "14155551234" << 1 << "+1 (415) 555-1234" << "";
        QTest::newRow("eleven digits from 2 fit nothing") << "24155551234" << 1 << "" << "Invalid Phone Format";
        QTest::newRow("area and seven digits") << "415 5551234" << 1 << "+1 (415) 555-1234" << "";
        QTest::newRow("plus country has no area") << "+44 20 79460000" << 1 << "+44 20-79460000" << "";
        QTest::newRow("leading 1 and all digits") << "1 800 555 1234" << 1 << "+1 (800) 555-1234" << "";
        // The hyphen follows the first group after the area code and the rest close up: 7946, 00,
        // 00 and 1 give 7946-00001.
        QTest::newRow("six digit groups join the line") << "44 20 7946 00 00 1" << 1 << "+44 (20) 7946-00001"
                                                        << "";
        QTest::newRow("junk after the first digits is cut") << "415+1 555 1234" << 1 << "+1 (415) 555-1234" << "";
        QTest::newRow("letters end the number") << "1-800-FLOWERS" << 1 << "" << "Invalid Phone Format";
        QTest::newRow("seven groups are too many") << "1 2 3 4 5 6 7" << 1 << "" << "Invalid Phone Format";
        QTest::newRow("empty") << "" << 1 << "" << "Invalid Phone Format";
        // The same text raises "Area Code Not Specified" under country version 1.
        QTest::newRow("country version 4 keeps the text") << "555-1234" << 4 << "555-1234" << "";
    }
    void normalize()
    {
        QFETCH(QString, phone);
        QFETCH(int, countryVersion);
        QFETCH(QString, expected);
        QFETCH(QString, error);
        QString result;
        QString raised;
        try {
            result = TInterfacePhone::Normalize(phone, countryVersion);
        } catch (const Exception &e) {
            raised = e.Message();
        }
        // The message is compared first, so an unexpected exception shows its own text instead of
        // an empty result.
        QCOMPARE(raised, error);
        QCOMPARE(result, expected);
    }
};

QTEST_GUILESS_MAIN(tst_InterfacePhone)
#include "tst_InterfacePhone.moc"
