#pragma once

#include "framework/ThreeTierServer.h"

#include <QTemporaryDir>

// One login database per engine behind one loopback application server, for
// invoice tests over the transport: the fixtures, their aliases, reading
// texts and emptying the invoice tables between cases.
class TInvoiceThreeTierDatabases
{
public:
    QTemporaryDir Dir;
    std::unique_ptr<TLoginFixture> Engines[2];
    std::unique_ptr<TThreeTierServer> Server;
    QString Aliases[2];

    TLoginFixture &Fixture(TSqlEngine e) { return *Engines[int(e)]; }
    // The first column of every row, joined with commas.
    QString Texts(TSqlEngine e, const QString &Sql)
    {
        auto c = Fixture(e).Db().Connect();
        auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
        QStringList texts;
        for (const QVariantList &r : t->SelectRows(Sql))
            texts << r.value(0).toString();
        return texts.join(QLatin1Char(','));
    }
    void ClearInvoices(TSqlEngine e)
    {
        for (const char *t : {"CityPair", "TaxDetail", "UDIDS", "AgentBkg", "Segments", "PayDtl", "Payment", "Booking",
                              "Invoice"})
            Fixture(e).Exec(QStringLiteral("delete from %1").arg(QLatin1String(t)));
    }
    void Release()
    {
        Server.reset();
        TThreeTierServer::ReleasePools();
        for (auto &f : Engines)
            f.reset();
    }
};
