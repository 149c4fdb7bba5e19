/*
 * Checks how a client dataset hands its parameters to a provider and how DoGetRecords wraps a
 * fetch. The AS_GetRecords callback stands in for the server, while BeforeGetRecords and
 * AfterGetRecords run around it and share one owner value with it. The fetch test runs once per
 * data row, pairing an options value with the number of server calls it must cause. Errors thrown
 * by the callback must reach the caller.
 */
#include "foundation/dataset/VESKOClientDataSet.h"

#include <QtTest>

class TestVESKOClientDataSet : public QObject
{
    Q_OBJECT
private slots:
    void providerSeesTheClientsParameters()
    {
        TVESKOClientDataSet cds;
        cds.Params().CreateParam(ftInteger, QStringLiteral("recNo")).SetAsInteger(5);
        QCOMPARE(cds.PSGetParams().ParamByName(QStringLiteral("recNo")).AsInteger(), 5);
        // An empty list is ignored, so recNo survives. A list with entries replaces the old one
        // instead of adding to it, which is why the count below is still 1 and item 0 is called
        // name.
        cds.PSSetParams(TParams());
        QCOMPARE(cds.Params().Count(), 1);
        TParams sent;
        sent.CreateParam(ftString, QStringLiteral("name")).SetAsString(QStringLiteral("x"));
        cds.PSSetParams(sent);
        QCOMPARE(cds.Params().Count(), 1);
        QCOMPARE(cds.Params().Items(0).Name, QStringLiteral("name"));
    }

    void fetch_data()
    {
        QTest::addColumn<int>("options");
        QTest::addColumn<int>("calls");
        QTest::newRow("reset alone is not sent") << 2 << 0;
        QTest::newRow("reset with other options is sent") << 3 << 1;
        QTest::newRow("plain fetch") << 0 << 1;
    }
    void fetch()
    {
        QFETCH(int, options);
        QFETCH(int, calls);
        TVESKOClientDataSet cds;
        cds.ProviderName = QStringLiteral("dspMain");
        cds.Params().CreateParam(ftInteger, QStringLiteral("own")).SetAsInteger(1);
        int made = 0;
        QStringList order;
        // The owner value travels through all three callbacks: 7 is set here, the call overwrites
        // it with 8, and the after handler appends what it receives, giving after8.
        cds.BeforeGetRecords = [&](TVESKOClientDataSet &, QVariant &owner) { order << "before"; owner = 7; };
        cds.AfterGetRecords = [&](TVESKOClientDataSet &, QVariant &owner) { order << "after" + owner.toString(); };
        QString seenProvider;
        int seenParams = 0;
        cds.AS_GetRecords = [&](const QString &provider, int, int &recsOut, int, const QString &, TParams &params,
                                QVariant &owner) -> QVariant {
            ++made;
            order << "call";
            recsOut = 3;
            owner = 8;
            seenProvider = provider;
            seenParams = params.Count();
            // Adding to the list here must not leak into the dataset, whose own count is checked
            // to be 1 after the fetch.
            params.CreateParam(ftInteger, QStringLiteral("back"));
            return QVariant(QStringLiteral("packet"));
        };
        TParams request;
        request.CreateParam(ftString, QStringLiteral("req"));
        // Starts at -1 so that the 0 expected when nothing is sent can only come from
        // DoGetRecords.
        int recs = -1;
        const QVariant packet = cds.DoGetRecords(-1, recs, options, QString(), request);
        QCOMPARE(made, calls);
        QCOMPARE(cds.Params().Count(), 1);
        if (calls) {
            QCOMPARE(packet.toString(), QStringLiteral("packet"));
            QCOMPARE(recs, 3);
            QCOMPARE(seenProvider, QStringLiteral("dspMain"));
            QCOMPARE(seenParams, 1);  // the request's own, not the dataset's
            QCOMPARE(order.join(QLatin1Char(',')), QStringLiteral("before,call,after8"));
        } else {
            QVERIFY(!packet.isValid());
            QCOMPARE(recs, 0);
        }
    }

    void failedFetchIsRaised()
    {
        TVESKOClientDataSet cds;
        cds.AS_GetRecords = [](const QString &, int, int &, int, const QString &, TParams &, QVariant &) -> QVariant {
            throw Exception(QStringLiteral("server down"));
        };
        TParams request;
        int recs = 0;
        QVERIFY_THROWS_EXCEPTION(Exception, cds.DoGetRecords(-1, recs, 0, QString(), request));
    }
};

QTEST_GUILESS_MAIN(TestVESKOClientDataSet)
#include "tst_VESKOClientDataSet.moc"
