/*
 * Checks name lookup in a parameter list against Qt's own case-insensitive comparison. Each row
 * defines one name and asks for another, and the lookup has to agree with QString::compare; a miss
 * gives null from FindParam but an exception from ParamByName. A second test runs lists of names
 * through the hinted lookup and holds each answer to the plain one.
 */
#include "platform/dataset/Params.h"

#include <QtTest>

// A parameter is found by its name in any case, as QString compares without
// case, and by no other name.
class TestParams : public QObject
{
    Q_OBJECT

private slots:
    void findByName_data()
    {
        QTest::addColumn<QString>("defined");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<bool>("found");
        QTest::newRow("same") << "RecNo" << "RecNo" << true;
        QTest::newRow("other case") << "RecNo" << "RECNO" << true;
        QTest::newRow("digits and underscore") << "Agency_LinkNo2" << "agency_linkno2" << true;
        QTest::newRow("another name") << "RecNo" << "RecNa" << false;
        QTest::newRow("longer") << "RecNo" << "RecNos" << false;
        // Both pairs lie 32 apart in ASCII, as A and a do: @ is 0x40 and the backquote 0x60, [ is
        // 0x5B and { is 0x7B. A fold that merely sets that bit would match them.
        QTest::newRow("marks a case apart") << "A@[" << "a`{" << false;
        QTest::newRow("letter against mark") << "A_" << "a\x7f" << false;
        QTest::newRow("accented, other case") << QString::fromUtf8("Straße") << QString::fromUtf8("STRAßE") << true;
        QTest::newRow("accented against plain") << QString::fromUtf8("Café") << "CAFE" << false;
        // U+212A lies outside ASCII, yet its case folding is the plain letter k, so a fold limited
        // to ASCII would miss it.
        QTest::newRow("Kelvin sign folds to k") << QString::fromUtf8("\u212Aey") << "key" << true;
    }
    void findByName()
    {
        QFETCH(QString, defined);
        QFETCH(QString, asked);
        QFETCH(bool, found);
        QCOMPARE(defined.compare(asked, Qt::CaseInsensitive) == 0, found);
        TParams params;
        params.CreateParam(ftInteger, QStringLiteral("First"));
        params.CreateParam(ftString, defined).SetAsString(QStringLiteral("value"));
        params.CreateParam(ftInteger, QStringLiteral("Last"));
        const TParam *p = params.FindParam(asked);
        QCOMPARE(p != nullptr, found);
        if (found)
            QCOMPARE(p->AsString(), QStringLiteral("value"));
        else
            QVERIFY_THROWS_EXCEPTION(std::exception, params.ParamByName(asked));
    }

    // Names asked in the list's order, out of it, in another case or not
    // there at all find what FindParam finds.
    void findFromHint_data()
    {
        QTest::addColumn<QStringList>("asked");
        QTest::newRow("in order") << QStringList{"A", "B", "C", "D"};
        QTest::newRow("backwards") << QStringList{"D", "C", "B", "A"};
        QTest::newRow("skipping and missing") << QStringList{"B", "X", "D", "A", "a", "Y"};
        QTest::newRow("other case") << QStringList{"a", "b", "c", "d"};
    }
    void findFromHint()
    {
        QFETCH(QStringList, asked);
        TParams params;
        for (const char *n : {"A", "B", "C", "D"})
            params.CreateParam(ftInteger, QLatin1StringView(n));
        // One hint variable goes through the whole list, so a lookup starts with what the one
        // before it left there; for a missing name both sides are null.
        int hint = 0;
        for (const QString &name : asked)
            QCOMPARE(params.FindParamFrom(name, hint), params.FindParam(name));
    }
};

QTEST_GUILESS_MAIN(TestParams)
#include "tst_Params.moc"
