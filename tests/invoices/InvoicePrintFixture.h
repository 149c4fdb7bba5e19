/*
 * Prepares databases filled with the print rows, opens sessions with chosen invoice rights and
 * runs the print module to a finished result. Create must come first, since sessions and reprint
 * counts read what it filled. Both Run overloads end in the same sequence and hand the module to
 * the caller.
 */
#pragma once

#include "InvoicePrintData.h"
#include "../setup/SetupFixture.h"

#include "database/permissions/KDVUserPermissions.h"
#include "invoices/ui/reports/TDMLocalKDVInvoicePrint.h"
#include "platform/dataset/Params.h"

// The printing tests' database (the rows of InvoicePrintData.h on each
// engine), a clerk's session of agency 1 and a run of the print module.
class TInvoicePrintFixture
{
public:
    TSetupDatabases Dbs;

    void Create(const QString &Tag)
    {
        Dbs.Create(Tag);
        for (TSqlEngine e : TestDatabases::Engines())
            FillInvoicePrintRows([&](const QString &Sql, const QVariantMap &P) { Dbs.Exec(e, Sql, P); });
    }
    // Rights and branch list are set on the new session before it is returned, so they hold for a
    // module run on it afterwards.
    std::unique_ptr<TSetupSession> Session(TSqlEngine E, int Rights = 1, const QString &Branches = QStringLiteral("*"))
    {
        auto s = std::make_unique<TSetupSession>(Dbs(E), 1);
        s->Database->KDVUserPermissions().InvoicePermissions = Rights;
        s->Database->KDVUserPermissions().AllowBranchList = Branches;
        return s;
    }
    static std::unique_ptr<TDMLocalKDVInvoicePrint> Run(TDMAppServerClient &Connection, const QVariantMap &Params)
    {
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalKDVInvoicePrint>(&Connection);
        // Parameters go in between PrepareQuery and RunQuery; a value set after RunQuery would
        // come too late for the returned rows.
        dm->PrepareQuery();
        for (auto it = Params.cbegin(); it != Params.cend(); ++it)
            dm->ParamByName(it.key()).SetValue(it.value());
        dm->RunQuery();
        return dm;
    }
    static std::unique_ptr<TDMLocalKDVInvoicePrint> Run(TSetupSession &S, const QVariantMap &Params)
    {
        return Run(*S.Connection, Params);
    }
    // The invoice's "Reprint" rows of the change log.
    int Reprints(TSqlEngine E, qint64 InvoiceNo)
    {
        return Dbs.Value(E,
                         QStringLiteral("select count(*) from ChangeLog where TableName='INVOICE' and LogAction='View' "
                                        "and Description='Reprint' and RecNo=:R and Agency_LinkNo=1"),
                         {{"R", InvoiceNo}})
            .toInt();
    }
};
