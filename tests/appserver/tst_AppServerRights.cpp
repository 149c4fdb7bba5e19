#include "framework/ThreeTierServer.h"
#include "support/TestPasswords.h"
#include "setup/SetupFixture.h"

#include "ProxyCatalogue.h"
#include "appserver/core/TServerRights.h"
#include "foundation/datasetjson/DatasetJSONConverter.h"
#include "foundation/datasetjson/TransportValues.h"
#include "platform/dataset/Params.h"
#include "platform/transport/TTransportClient.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <map>

namespace
{
// What agency 1's rows carry, so any answer that holds one shows it.
const QString kMarker = QStringLiteral("AGENCYONE");

using TArea = TServerRights::TArea;
using TNeed = TServerRights::TNeed;

// A call of the remote surface: a server class and one of its methods with
// its parameter types, from the catalogue.
struct TCall
{
    QString cls;
    TCatalogueMethod method;
};

const TProxyCatalogue &Catalogue()
{
    static const TProxyCatalogue catalogue = [] {
        TProxyCatalogue c;
        const QDir dir(QStringLiteral(VESKO_CATALOGUE_DIR));
        for (const QString &f : dir.entryList({QStringLiteral("*.cat")}, QDir::Files, QDir::Name))
            c.ParseFile(dir.filePath(f));
        return c;
    }();
    return catalogue;
}

// Every remote method of the classes the rights table holds, the provider
// calls included.
QList<TCall> RightsCalls()
{
    QList<TCall> calls;
    const QStringList classes = TServerRights::Classes();
    for (const TCatalogueClass &c : Catalogue().Classes()) {
        if (!classes.contains(c.name))
            continue;
        for (const TCatalogueMethod &m : Catalogue().AllMethods(c))
            if (!m.internal)
                calls << TCall{c.name, m};
        if (Catalogue().AnswersProviderCalls(c)) {
            TCatalogueMethod records;
            records.name = QStringLiteral("AS_GetRecords");
            calls << TCall{c.name, records};
            TCatalogueMethod save;
            save.name = QStringLiteral("AS_ApplyUpdates");
            calls << TCall{c.name, save};
        }
    }
    return calls;
}

// A request naming the record Key.
std::unique_ptr<TParams> KeyParams(qint64 Key)
{
    auto p = std::make_unique<TParams>();
    p->CreateParam(ftLargeint, QStringLiteral("recNo")).SetAsLargeInt(Key);
    return p;
}

QString ParamsText(qint64 Key)
{
    const auto json = TDatasetJSONConverter::ParamsToJSON(*KeyParams(Key));
    return json ? QString::fromUtf8(TJSONValue(*json).ToJSON()) : QString();
}

// Arguments of the method's types, every key naming Key.
TTransportValues ArgsFor(const TCall &Call, qint64 Key)
{
    TTransportValues args;
    if (Call.method.name == QLatin1String("AS_GetRecords")) {
        args << TTransportValue::Text(QStringLiteral("MainDataSetProvider")) << TransportValues::FromParams(KeyParams(Key));
        return args;
    }
    if (Call.method.name == QLatin1String("AS_ApplyUpdates")) {
        args << TTransportValue::Text(QStringLiteral("MainDataSetProvider")) << TTransportValue::Text(QStringLiteral("{}"));
        return args;
    }
    for (const TCatalogueParam &p : Call.method.params) {
        switch (p.type.word) {
        case TCatalogueType::Text:
            args << TTransportValue::Text(p.name.contains(QLatin1String("JSON")) ? ParamsText(Key)
                                                                                  : QString::number(Key));
            break;
        case TCatalogueType::Int16:
            args << TTransportValue::Int16(qint16(Key));
            break;
        case TCatalogueType::Int32:
            args << TTransportValue::Int32(qint32(Key));
            break;
        case TCatalogueType::Int64:
        case TCatalogueType::Variant:
            args << TTransportValue::Int64(Key);
            break;
        case TCatalogueType::Boolean:
            args << TTransportValue::Boolean(false);
            break;
        case TCatalogueType::Double:
            args << TTransportValue::Double(0);
            break;
        case TCatalogueType::DateTime:
            args << TTransportValue::DateTime(QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
            break;
        case TCatalogueType::ParamList:
            args << TransportValues::FromParams(KeyParams(Key));
            break;
        default:
            args << TTransportValue::Null();
            break;
        }
    }
    return args;
}

bool Changes(TNeed Need)
{
    return Need == TNeed::Change || Need == TNeed::Remove || Need == TNeed::Close;
}

// The refusals of each area, as its screens word them.
QStringList RefusalsOf(TArea Area)
{
    switch (Area) {
    case TArea::Invoice:
        return {QStringLiteral("You Do Not Have Permission To View Invoices"),
                QStringLiteral("No permission to insert/update invoices."), QStringLiteral("No permission to void invoices.")};
    case TArea::Payment:
        return {QStringLiteral("You Do Not Have Permission To View Payments"),
                QStringLiteral("No permission to insert/update payments."), QStringLiteral("No permission to void payments.")};
    case TArea::Profile:
        return {QStringLiteral("No permission to view profiles."), QStringLiteral("No permission to insert/update profiles."),
                QStringLiteral("No permission to delete profiles.")};
    case TArea::Ledger:
        return {QStringLiteral("You Do Not Have Permission To View Journal Entries"),
                QStringLiteral("You Do Not Have Permission To Create Journal Entries."),
                QStringLiteral("Access Denied, User Permission Setting"),
                QStringLiteral("You Have Insufficient Permission to Reopen Periods")};
    case TArea::None:
        break;
    }
    return {};
}
} // namespace

Q_DECLARE_METATYPE(TCall)
Q_DECLARE_METATYPE(TTransportValues)

// Every business module through the application server, called directly as
// a hostile client would: the user's rights and its agency are the server's
// to keep, whatever the client's windows allow.
class tst_AppServerRights : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<TLoginFixture> m_engines[2];
    std::unique_ptr<TThreeTierServer> m_server;
    QString m_agency1[2];
    QString m_agency2[2];
    QString m_agency3[2];
    std::map<QString, std::unique_ptr<TThreeTierServer::TClient>> m_clients;

    TLoginFixture &F(TSqlEngine e) { return *m_engines[int(e)]; }

    // One session per engine and user, kept for the whole run: a refused
    // call leaves it usable.
    TTransportClient &Session(TSqlEngine e, const QString &Alias, const QString &User)
    {
        auto &c = m_clients[TestDatabases::EngineName(e) + QLatin1Char('/') + User];
        if (!c)
            c = m_server->LogIn(Alias, User, kRight);
        return *c->Connection.TransportClient();
    }

    // The rows a refused call must leave as they were, as one text.
    QString Snapshot(TSqlEngine e)
    {
        QString text;
        auto c = F(e).Db().Connect();
        auto t = c->StartTransaction();
        for (const char *sql :
             {"select * from JE order by JERecordNo", "select * from JEDtl order by JEDtlNo",
              "select * from Invoice order by InvoiceNo", "select * from Payment order by PaymentNo",
              "select * from Profile order by ProfileNo", "select * from GL order by GLNo, Agency_LinkNo",
              "select * from Branch order by BranchNo, Agency_LinkNo",
              "select * from Vesko_Settings order by FieldNo, Agency_LinkNo, AppType_LinkNo"}) {
            for (const QVariantList &row : t->SelectRows(QString::fromLatin1(sql))) {
                for (const QVariant &v : row)
                    text += v.toString() + QLatin1Char('|');
                text += QLatin1Char('\n');
            }
        }
        return text;
    }

    // The call's answer, its in-out values and its error, as one text.
    static QString Answer(TTransportClient &Client, const TCall &Call, TTransportValues Args, QString *Error = nullptr)
    {
        QString text;
        try {
            const TTransportValue result = Client.Call(Call.cls + QLatin1Char('.') + Call.method.name, Args);
            text += QString::fromUtf8(QJsonDocument(QJsonArray{result.ToJson()}).toJson());
            for (const TTransportValue &v : Args)
                text += QString::fromUtf8(QJsonDocument(QJsonArray{v.ToJson()}).toJson());
        } catch (const Exception &e) {
            text += e.Message();
            if (Error)
                *Error = e.Message();
        }
        return text;
    }

    // Every area at one level.
    static void Grant(TLoginFixture &F, qint64 User, int Agency, int Level)
    {
        TThreeTierServer::Grant(F, User, {{5100, Level}, {5101, Level}, {5102, Level}, {5103, Level}}, Agency);
    }

private slots:
    void initTestCase()
    {
        TThreeTierServer::UseRegistryIn(m_dir);
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto &f = m_engines[int(e)];
            f = std::make_unique<TLoginFixture>(e, QStringLiteral("RIGHTS3"));
            TThreeTierServer::AddAgency(*f, 1);
            TThreeTierServer::AddAgency(*f, 2);
            TThreeTierServer::AddAgency(*f, 3);
            TThreeTierServer::AddUser(*f, QStringLiteral("NORIGHTS"), kRight, 1);
            Grant(*f, TThreeTierServer::AddUser(*f, QStringLiteral("VIEWONLY"), kRight, 1), 1, 0);
            Grant(*f, TThreeTierServer::AddUser(*f, QStringLiteral("ADMIN2"), kRight, 2, 2), 2, 2);
            m_agency1[int(e)] = TThreeTierServer::AddAlias(*f, 1);
            m_agency2[int(e)] = TThreeTierServer::AddAlias(*f, 2);
            TThreeTierServer::AddUser(*f, QStringLiteral("ADMIN3"), kRight, 3, 2);
            m_agency3[int(e)] = TThreeTierServer::AddAlias(*f, 3);
            // Agency 1's books, each row marked; agency 2 has a client of its own.
            f->Exec("insert into Profile (ProfileNo, Agency_LinkNo, Name) values (1, 1, :M)", {{"M", kMarker}});
            f->Exec("insert into Profile (ProfileNo, Agency_LinkNo, Name) values (2, 2, 'AGENCYTWO')");
            f->Exec("insert into Branch (BranchNo, Agency_LinkNo, Name) values (1, 1, :M)", {{"M", kMarker}});
            f->Exec("insert into GL (GLNo, Agency_LinkNo, GLName, GLType_LinkCode, GLActive, Balance) "
                    "values (1000, 1, :M, 'D', 'Y', 0)",
                    {{"M", kMarker}});
            f->Exec("insert into JE (JERecordNo, Agency_LinkNo, JEType_LinkNo, CreationDate, Remarks, PostedByBranch) "
                    "values (1, 1, 1, :D, :M, 'N')",
                    {{"D", QDate(2026, 1, 5)}, {"M", kMarker}});
            f->Exec("insert into JEDtl (JEDtlNo, Agency_LinkNo, JERecord_LinkNo, GL_LinkNo, DebitAmount, IndexNo) "
                    "values (1, 1, 1, 1000, 2500, 1)");
            f->Exec("insert into Invoice (InvoiceNo, Agency_LinkNo, Client_LinkNo) values (1, 1, 1)");
            f->Exec("insert into Payment (PaymentNo, Agency_LinkNo, Profile_LinkNo, PayMethod_LinkNo, Amount) "
                    "values (1, 1, 1, 2, 100)");
        }
        m_server = std::make_unique<TThreeTierServer>();
    }

    void cleanupTestCase()
    {
        m_clients.clear();
        m_server.reset();
        TThreeTierServer::ReleasePools();
        for (auto &f : m_engines)
            f.reset();
    }

    // The table and the catalogue name the same classes and methods, so a
    // module catalogued with an area is covered by the tests below.
    void tableMatchesTheCatalogue()
    {
        QStringList catalogued;
        for (const TCatalogueClass &c : Catalogue().Classes())
            catalogued << c.name;
        for (const QString &cls : TServerRights::Classes()) {
            QVERIFY2(catalogued.contains(cls), qPrintable(cls));
            QVERIFY2(TServerRights::AreaOf(cls) != TArea::None, qPrintable(cls));
        }
        // Every area has changing methods to refuse.
        for (TArea area : {TArea::Invoice, TArea::Payment, TArea::Profile, TArea::Ledger}) {
            int changing = 0;
            for (const TCall &c : RightsCalls())
                if (TServerRights::AreaOf(c.cls) == area
                    && Changes(TServerRights::RuleOf(c.cls + QLatin1Char('.') + c.method.name).Need))
                    ++changing;
            QVERIFY(changing > 0);
        }
    }

    void changesRefused_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("user");
        QTest::addColumn<TCall>("call");
        for (TSqlEngine e : TestDatabases::Engines())
            for (const char *user : {"NORIGHTS", "VIEWONLY"})
                for (const TCall &c : RightsCalls())
                    if (Changes(TServerRights::RuleOf(c.cls + QLatin1Char('.') + c.method.name).Need))
                        QTest::addRow("%s %s %s.%s", qPrintable(TestDatabases::EngineName(e)), user, qPrintable(c.cls),
                                      qPrintable(c.method.name))
                            << e << QString::fromLatin1(user) << c;
    }
    // A user without the area's right, or with view only, calls each
    // changing method with real keys: refused with the area's text, and
    // nothing changed.
    void changesRefused()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, user);
        QFETCH(TCall, call);
        TTransportClient &client = Session(engine, m_agency1[int(engine)], user);
        const QString before = Snapshot(engine);
        QString error;
        Answer(client, call, ArgsFor(call, 1), &error);
        QVERIFY2(RefusalsOf(TServerRights::AreaOf(call.cls)).contains(error), qPrintable(error));
        QCOMPARE(Snapshot(engine), before);
    }

    // The holes found before, with the values a client would send.
    void periodAndNumbersRefused_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("method");
        QTest::addColumn<TTransportValues>("args");
        QTest::addColumn<QString>("refusal");
        const TTransportValues date{TTransportValue::DateTime(QDateTime(QDate(2026, 1, 31), QTime(0, 0)))};
        const TTransportValues number{TTransportValue::Text(QStringLiteral("I")), TTransportValue::Int32(1),
                                      TTransportValue::Int64(9000)};
        for (TSqlEngine e : TestDatabases::Engines())
            for (const char *user : {"NORIGHTS", "VIEWONLY"}) {
                const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ') + QString::fromLatin1(user);
                QTest::newRow(qPrintable(n + " close date"))
                    << e << QString::fromLatin1(user) << "TdmServerEndOfPeriod.UpdateEOPDate" << date
                    << "You Do Not Have Permission To Create Journal Entries.";
                QTest::newRow(qPrintable(n + " reopen"))
                    << e << QString::fromLatin1(user) << "TdmServerReopenPeriod.ReopenEOP" << date
                    << "You Have Insufficient Permission to Reopen Periods";
                QTest::newRow(qPrintable(n + " invoice number"))
                    << e << QString::fromLatin1(user) << "TdmServerNewInvoice.SetNextInvoiceNumber" << number
                    << "No permission to insert/update invoices.";
                QTest::newRow(qPrintable(n + " name in other case"))
                    << e << QString::fromLatin1(user) << "tdmserverendofperiod.updateeopdate" << date
                    << "You Do Not Have Permission To Create Journal Entries.";
                QTest::newRow(qPrintable(n + " first-generation invoice number"))
                    << e << QString::fromLatin1(user) << "TdmServerInvoice.SetNextInvoiceNumber" << number
                    << "No permission to insert/update invoices.";
            }
    }
    void periodAndNumbersRefused()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, user);
        QFETCH(QString, method);
        QFETCH(TTransportValues, args);
        QFETCH(QString, refusal);
        TTransportClient &client = Session(engine, m_agency1[int(engine)], user);
        const QString before = Snapshot(engine);
        QString error;
        try {
            client.Call(method, args);
        } catch (const Exception &e) {
            error = e.Message();
        }
        QCOMPARE(error, refusal);
        QCOMPARE(Snapshot(engine), before);
    }

    // A journal-entry read needs the ledger's view level; view only is enough.
    void journalReadsNeedTheLevel_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("refused");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            QTest::newRow(qPrintable(n + " no rights")) << e << "NORIGHTS" << true;
            QTest::newRow(qPrintable(n + " view only")) << e << "VIEWONLY" << false;
        }
    }
    void journalReadsNeedTheLevel()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, user);
        QFETCH(bool, refused);
        TTransportClient &client = Session(engine, m_agency1[int(engine)], user);
        TCall call{QStringLiteral("TdmServerNewJE"), {}};
        call.method.name = QStringLiteral("GetDataJSON");
        TCatalogueParam p;
        p.name = QStringLiteral("JSONParams");
        call.method.params << p;
        QString error;
        Answer(client, call, ArgsFor(call, 1), &error);
        if (refused)
            QCOMPARE(error, QStringLiteral("You Do Not Have Permission To View Journal Entries"));
        else
            QVERIFY2(!error.startsWith(QLatin1String("You Do Not Have Permission")), qPrintable(error));
    }

    void readsStayInTheAgency_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<TCall>("call");
        for (TSqlEngine e : TestDatabases::Engines())
            for (const TCall &c : RightsCalls()) {
                const TNeed need = TServerRights::RuleOf(c.cls + QLatin1Char('.') + c.method.name).Need;
                if (need == TNeed::View || need == TNeed::Lookup)
                    QTest::addRow("%s %s.%s", qPrintable(TestDatabases::EngineName(e)), qPrintable(c.cls),
                                  qPrintable(c.method.name))
                        << e << c;
            }
    }
    // Agency 2's administrator, with every right in its agency, asks each
    // read method for agency 1's keys: nothing of agency 1's comes back.
    void readsStayInTheAgency()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(TCall, call);
        TTransportClient &client = Session(engine, m_agency2[int(engine)], QStringLiteral("ADMIN2"));
        for (qint64 key : {1, 1000}) {
            const QString answer = Answer(client, call, ArgsFor(call, key));
            QVERIFY2(!answer.contains(kMarker), qPrintable(answer.left(400)));
        }
    }

    // With other agencies' users logged in, agency 3's administrator sees
    // its own session only, and not the server's log.
    void statusShowsTheAgencyOnly_data() { EngineRows(); }
    void statusShowsTheAgencyOnly()
    {
        QFETCH(TSqlEngine, engine);
        Session(engine, m_agency1[int(engine)], QStringLiteral("VIEWONLY"));
        Session(engine, m_agency2[int(engine)], QStringLiteral("ADMIN2"));
        TTransportClient &c = Session(engine, m_agency3[int(engine)], QStringLiteral("ADMIN3"));
        const QString status = c.Call(QStringLiteral("TVeskoAppServerMethods.GetStatus")).AsText();
        QCOMPARE(status.count(QStringLiteral("\r\n")), 1);
        const QJsonObject json =
            QJsonDocument::fromJson(c.Call(QStringLiteral("TVeskoAppServerMethods.GetServerStatusJSON")).AsText().toUtf8())
                .object();
        QCOMPARE(json.value(QStringLiteral("Sessions")).toArray().size(), 1);
        QVERIFY(json.value(QStringLiteral("StandardLog")).toObject().value(QStringLiteral("Log")).toArray().isEmpty());
        QVERIFY(json.value(QStringLiteral("CriticalLog"))
                    .toObject()
                    .value(QStringLiteral("CriticalLog"))
                    .toArray()
                    .isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_AppServerRights)
#include "tst_AppServerRights.moc"
