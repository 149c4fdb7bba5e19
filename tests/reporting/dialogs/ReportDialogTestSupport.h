#pragma once

#include "../data/MailmergeTestModules.h"

#include "database/pools/TDatabaseConnectionPool.h"
#include "foundation/net/BaseEmail.h"
#include "framework/client/TDMAppServerClient.h"
#include "reporting/dialogs/TfmBaseReportDlg.h"
#include "reporting/reports/TReportClass.h"
#include "reporting/reports/TrmBaseKDVReport.h"

#include <QFile>

#include <functional>

// A client list: the name of every client, or with OneRow only the current one.
class TrmTestClients : public TrmBaseKDVReport
{
public:
    using TrmBaseKDVReport::TrmBaseKDVReport;
    static inline bool OneRow = false;
    // Called as each report is laid out, while its run is under way.
    static inline std::function<void()> DuringGenerate;
    void DefineTables() override
    {
        if (DuringGenerate)
            DuringGenerate();
        TrmBaseKDVReport::DefineTables();
        TReportTable &t = AddTable(QStringLiteral("Clients"));
        t.AddColumn(QStringLiteral("NAME"), QStringLiteral("Name"), 3, QString(), TTableColumnJustification::tcjLeft,
                    false, 0.1, false, ftString, false);
        if (OneRow) {
            t.OnGetTableEOF = [](TReportTable &T) { return T.RowsPrinted > 0; };
            t.OnNextRecord = [](TReportTable &) {};
        }
    }
};

// A report dialog over the clients' data module; one report, or one per client.
class TTestReportDlg : public TfmBaseReportDlg
{
public:
    explicit TTestReportDlg(TDMBaseLocalDatasnap *DM, bool Modal = false) : TfmBaseReportDlg(nullptr, Modal)
    {
        setWindowTitle(QStringLiteral("Client List"));
        LocalReportDM = DM;
        Created();
    }
    bool Multi = false;
    QString Title = QStringLiteral("Client List: All/Active");
    void ExecuteReport(bool IsPreview) override
    {
        TrmTestClients::OneRow = Multi;
        CreateReport(TReportClass::Of<TrmTestClients>(QStringLiteral("TrmTestClients")), IsPreview).ReportTitle = Title;
        if (Multi)
            PrintReportMulti(IsPreview);
        else
            PrintReport(IsPreview);
    }
    int GetHelpContext() override { return 0; }
};

// Keeps what it was asked to send, file contents included.
class TRecordingEmail : public TBaseEmail
{
public:
    struct TSent
    {
        QStringList Recipients, Attachments;
        QList<QByteArray> Contents;
        bool Review = false;
    };
    static inline QList<TSent> Sent;
    void Send() override
    {
        TSent s{ToRecipients, Attachments, {}, Review};
        for (const QString &f : Attachments) {
            QFile file(f);
            s.Contents << (file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
        }
        Sent << s;
    }
};

// The clients' databases of each engine, full and empty, and a session on one.
class TClientReportFixture
{
public:
    std::map<QString, std::unique_ptr<TTestDatabase>> Dbs;
    std::unique_ptr<TBaseDatabaseDataModule> Session;
    std::unique_ptr<TDMAppServerClient> Connection;
    std::unique_ptr<TDMBaseLocalDatasnap> DM;

    static QString Key(TSqlEngine E, bool Empty)
    {
        return TestDatabases::EngineName(E) + (Empty ? QStringLiteral("empty") : QStringLiteral("full"));
    }
    void CreateDatabases(const QString &Tag)
    {
        RegisterMailmergeTestModules();
        for (TSqlEngine e : TestDatabases::Engines())
            for (bool empty : {false, true}) {
                auto db = TestDatabases::CreateWithSchema(e, Tag + (empty ? QStringLiteral("empty") : QStringLiteral("full")));
                MailmergeTables::Create(*db);
                MailmergeTables::Fill(*db, empty);
                Dbs[Key(e, empty)] = std::move(db);
            }
    }
    // The clients' data module on a new session; the session is the process's
    // own when asked (saved settings and batches are read through it).
    TDMBaseLocalDatasnap &Open(TSqlEngine Engine, bool Empty, const QString &Fields, bool ProcessConnection)
    {
        static int aliasNo = 0;
        Close();
        Connection = std::make_unique<TDMAppServerClient>();
        Connection->Connect(QString());
        Session = Dbs.at(Key(Engine, Empty))->NewSession(QStringLiteral("RD%1").arg(++aliasNo));
        Connection->SetLocalDatabaseConnection(Session.get());
        if (ProcessConnection)
            TDMAppServerClient::SetProcessConnection(Connection.get());
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalMmClientQuery>(Connection.get());
        dm->Fields = Fields;
        DM = std::move(dm);
        return *DM;
    }
    void Close()
    {
        DM.reset();
        if (TDMAppServerClient::ProcessConnection() == Connection.get())
            TDMAppServerClient::SetProcessConnection(nullptr);
        Connection.reset();
        Session.reset();
    }
    void DropDatabases()
    {
        Close();
        for (TDatabaseConnectionPool *pool : {&IBDatabaseModPool(), &OraDatabaseModPool()})
            for (int n = pool->Count(); n > 0; --n)
                pool->ReleaseTag(QStringLiteral("*"));
        Dbs.clear();
    }
};
