/*
 * Throws exceptions declared through VESKO_EXCEPTION and checks what survives the catch: a handler
 * for the parent type still gets the text and the thrown class's own name.
 */
#include "platform/Exception.h"

#include <QtTest>

VESKO_EXCEPTION(ETestFailure, Exception);
VESKO_EXCEPTION(ETestSubFailure, ETestFailure);

class TestException : public QObject
{
    Q_OBJECT
private slots:
    void keepsMessageAndClass()
    {
        try {
            throw ETestSubFailure(QStringLiteral("Caf\u00e9 closed"));
        } catch (const ETestFailure &e) {
            QCOMPARE(e.Message(), QStringLiteral("Caf\u00e9 closed"));
            QCOMPARE(e.ClassName(), QStringLiteral("ETestSubFailure"));
            // The é takes two bytes in UTF-8, so this comparison fails if what() returns the text
            // in Latin-1.
            QCOMPARE(QString::fromUtf8(e.what()), e.Message());
        }
    }
    void caughtAsStdException()
    {
        bool caught = false;
        try {
            throw Exception(QStringLiteral("x"));
        } catch (const std::exception &e) {
            caught = QByteArray(e.what()) == "x";
        }
        QVERIFY(caught);
    }
};

QTEST_GUILESS_MAIN(TestException)
#include "tst_Exception.moc"
