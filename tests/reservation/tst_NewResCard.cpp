#include "support/StandInUpdateModule.h"
#include "support/SqlEngineMetaType.h"

#include "framework/server/ServerModuleFactory.h"
#include "reservation/client/TDMLocalNewResCard.h"

#include <QtTest>

namespace
{
// A list added to the table below gets its fields and its SQL table from that row alone, but
// Part() also needs an entry before a test can reach it by name.
struct TPart
{
    const char *Name;   // nested field
    const char *Table;
    // Serves twice, as the name of the list's generated key field and as the primary key column of
    // its table.
    const char *Key;
    const char *Parent; // nested field of the master, empty for the card
};
// Every nested list of a card, masters before their children.
constexpr TPart Parts[] = {
    {"resvtn", "SI_RCRESVTN", "reservationNo", ""},
    {"resPass", "SI_RCRESPASS", "itemNo", ""},
    {"moreField", "SI_RCMOREFIELD", "itemNo", ""},
    {"dest", "SI_RCDEST", "itemNo", ""},
    {"Attachment", "SI_RCATTACH", "itemNo", ""},
    {"resvtnPass", "SI_RCRESVTNPASS", "itemNo", "resvtn"},
    {"resvtnAmt", "SI_RCRESVTNAMT", "amountNo", "resvtn"},
    {"resvtnMF", "SI_RCRESVTNMF", "itemNo", "resvtn"},
    {"resvtnProv", "SI_RCRESVTNPROV", "providerNo", "resvtn"},
    {"provItin", "SI_RCPROVITIN", "resCardSegmentNo", "resvtnProv"},
    {"provPass", "SI_RCPROVPASS", "itemNo", "resvtnProv"},
};
} // namespace

// The reservation-card server module's stand-in: a card with its nested
// lists over SI_RC* test tables, each row with a sort number and a name.
class TdmStandInNewRescard : public TStandInUpdateModule
{
public:
    // Static because the tests never hold the server module object: they only call the client
    // card, and read here what arrived on the other side.
    static inline QStringList Log;

    // The same name the class is registered under in initTestCase.
    QString ClassName() const override { return QStringLiteral("TdmServerNewRescard"); }

    void CreateVeskoFieldDefs(TVeskoFieldDefs &Defs) override
    {
        // Names TdmServerBaseUpdateDataset outright, so an override in TStandInUpdateModule, if it
        // has one, does not run here.
        TdmServerBaseUpdateDataset::CreateVeskoFieldDefs(Defs);
        Defs.TableName = QStringLiteral("SI_RC");
        Defs.TableAlias = QStringLiteral("R");
        // The card's key is kept because every list with an empty Parent is related to it below.
        // One sequence, SI_GEN, serves the card and all its lists.
        TVeskoFieldDef *key = Defs.AddGeneratorField(QStringLiteral("resCardNo"), QStringLiteral("SI_GEN"));
        Defs.AddAgencyLinkNo();
        Defs.AddString(QStringLiteral("name"), 40);
        // Remembers each list already built together with its own key field, so that a deeper list
        // finds both the definitions to hang under and the key to link to.
        QHash<QString, std::pair<TVeskoFieldDefs *, TVeskoFieldDef *>> lists;
        for (const TPart &p : Parts) {
            // A master has to stand before its children in Parts: value() gives two null pointers
            // for a name not inserted yet, and the next line dereferences the first. For provItin
            // the parent is resvtnProv, so the list is added under the providers and masterKey is
            // providerNo.
            auto [master, masterKey] = *p.Parent ? lists.value(QString::fromLatin1(p.Parent))
                                                 : std::pair<TVeskoFieldDefs *, TVeskoFieldDef *>(&Defs, key);
            TVeskoFieldDefs *list = master->AddChild(QString::fromLatin1(p.Name));
            list->TableName = QString::fromLatin1(p.Table);
            TVeskoFieldDef *own = list->AddGeneratorField(QString::fromLatin1(p.Key), QStringLiteral("SI_GEN"));
            // The link column has the same name in every table, whatever the parent's key is
            // called: in SI_RCRESVTNAMT master_LinkNo holds a reservationNo, in SI_RCPROVITIN a
            // providerNo.
            list->AddRelation(QStringLiteral("master_LinkNo"), masterKey);
            list->AddAgencyLinkNo();
            list->Add(QStringLiteral("sortNo"), ftInteger);
            list->AddString(QStringLiteral("name"), 40);
            lists.insert(QString::fromLatin1(p.Name), {list, own});
        }
    }

    void ProcessRecordUpdate(TClientDataSet &Delta, TUpdateKind UpdateKind, bool &Applied,
                             const QString &DatasetName) override
    {
        // The base handles the record first and the copy is taken afterwards. Each call replaces
        // the earlier copy, so Log ends up as Received stood after the last record.
        TStandInUpdateModule::ProcessRecordUpdate(Delta, UpdateKind, Applied, DatasetName);
        Log = Received;
    }

    static QStringList TableSQL()
    {
        QStringList sql{QStringLiteral("create sequence SI_GEN"), QStringLiteral("create table SI_RC (resCardNo bigint not null primary key, "
                                       "Agency_LinkNo bigint not null, name varchar(40))")};
        // For provItin this gives a table SI_RCPROVITIN with resCardSegmentNo as its primary key.
        // The other columns are the same for every part, which lets one insert pattern fill them
        // all.
        for (const TPart &p : Parts)
            sql << QStringLiteral("create table %1 (%2 bigint not null primary key, master_LinkNo bigint not null, "
                                  "Agency_LinkNo bigint not null, sortNo integer, name varchar(40))")
                       .arg(QLatin1String(p.Table), QLatin1String(p.Key));
        return sql;
    }
};

// The reservation-card client module against its stand-in: every nested
// part bound after a load, in its sort order, and a change deep in the
// tree saved under the right parent.
class tst_NewResCard : public QObject
{
    Q_OBJECT

    std::map<int, std::unique_ptr<TTestDatabase>> m_dbs;

    // at() throws for an engine that initTestCase made no database for, where operator[] would add
    // a null pointer and dereference it.
    TTestDatabase &Db(TSqlEngine e) { return *m_dbs.at(int(e)); }
    static QStringList Keys(TClientDataSet &Ds, const QString &Key)
    {
        QStringList keys;
        for (Ds.First(); !Ds.Eof(); Ds.Next())
            keys << Ds.FieldByName(Key)->AsString();
        // Leaves the cursor on the first row, not where it was before the call, so lists nested
        // below Ds belong to the first row again.
        Ds.First();
        return keys;
    }
    static std::unique_ptr<TDMLocalNewResCard> Load(TStandInSession &Session)
    {
        // The card gets a plain pointer to the session's connection. Each test therefore declares
        // the session before the card, so that the card is destroyed first.
        auto card = TDMBaseLocalDatasnap::Create<TDMLocalNewResCard>(Session.Connection.get());
        card->LoadRecord(9001, QStringLiteral("recNo"), false);
        return card;
    }
    static TClientDataSet &Part(TDMLocalNewResCard &C, const QString &Name)
    {
        // Looks a client dataset up by the nested field name used in Parts. An unknown name would
        // give a null pointer to dereference, so the names in partsBoundInSortOrder_data must
        // match these.
        const QHash<QString, TClientDataSet *> parts{
            {QStringLiteral("resvtn"), &C.cdsResvtn()},         {QStringLiteral("resPass"), &C.cdsResPass()},
            {QStringLiteral("moreField"), &C.cdsMoreField()},   {QStringLiteral("dest"), &C.cdsDest()},
            {QStringLiteral("Attachment"), &C.cdsAttach()},     {QStringLiteral("resvtnPass"), &C.cdsResvtnPass()},
            {QStringLiteral("resvtnAmt"), &C.cdsResvtnAmt()},   {QStringLiteral("resvtnMF"), &C.cdsResvtnMF()},
            {QStringLiteral("resvtnProv"), &C.cdsResvtnProv()}, {QStringLiteral("provItin"), &C.cdsProvItin()},
            {QStringLiteral("provPass"), &C.cdsProvPass()}};
        return *parts.value(Name);
    }
    // The first reservation and its first provider, in their sort orders.
    static void FirstReservationAndProvider(TDMLocalNewResCard &C)
    {
        // The order matters, since the providers are those of the current reservation. With the
        // seeded rows this ends on reservation 9102 and provider 9302.
        C.cdsResvtn().First();
        C.cdsResvtnProv().First();
    }

private slots:
    void initTestCase()
    {
        // Replaces the real module when the program has it: the test's tables are the stand-in's.
        ServerModuleFactory::Register<TdmStandInNewRescard>(QStringLiteral("TdmServerNewRescard"));
        for (TSqlEngine e : TestDatabases::Engines()) {
            m_dbs[int(e)] = TestDatabases::CreateWithSchema(e, QStringLiteral("newrescard"));
            QStringList sql = TdmStandInNewRescard::TableSQL();
            // The row's number goes in twice, as key and as name, so segment 9401 is named N9401;
            // changesSavedUnderTheirParent restores exactly that name.
            auto row = [&](const char *Table, const char *Key, int No, int Master, int Sort) {
                sql << QStringLiteral("insert into %1 (%2, master_LinkNo, Agency_LinkNo, sortNo, name) "
                                      "values (%3, %4, 1, %5, 'N%3')")
                           .arg(QLatin1String(Table), QLatin1String(Key))
                           .arg(No)
                           .arg(Master)
                           .arg(Sort);
            };
            sql << QStringLiteral("insert into SI_RC (resCardNo, Agency_LinkNo, name) values (9001, 1, 'Smith')");
            // Keys and sort numbers in different orders, so the sort orders show.
            row("SI_RCRESVTN", "reservationNo", 9101, 9001, 2);
            // Shares sort number 1 with 9102 and is inserted before it, so the expected order
            // 9102, 9103, 9101 also shows that equal sort numbers go by key.
            row("SI_RCRESVTN", "reservationNo", 9103, 9001, 1);
            row("SI_RCRESVTN", "reservationNo", 9102, 9001, 1);
            row("SI_RCRESPASS", "itemNo", 9501, 9001, 0);
            row("SI_RCRESPASS", "itemNo", 9502, 9001, 0);
            row("SI_RCMOREFIELD", "itemNo", 9511, 9001, 0);
            row("SI_RCDEST", "itemNo", 9521, 9001, 0);
            row("SI_RCATTACH", "itemNo", 9531, 9001, 0);
            row("SI_RCRESVTNPASS", "itemNo", 9541, 9102, 0);
            row("SI_RCRESVTNPASS", "itemNo", 9542, 9101, 0);
            // The two amounts of 9102 have sort numbers 3 and 1, which leaves 2 free for the
            // amount a later test inserts between them.
            row("SI_RCRESVTNAMT", "amountNo", 9201, 9102, 3);
            row("SI_RCRESVTNAMT", "amountNo", 9202, 9102, 1);
            row("SI_RCRESVTNAMT", "amountNo", 9203, 9101, 1);
            // Sits under 9101 only, so the first reservation, 9102, has an empty list of this
            // kind.
            row("SI_RCRESVTNMF", "itemNo", 9551, 9101, 0);
            row("SI_RCRESVTNPROV", "providerNo", 9301, 9102, 2);
            row("SI_RCRESVTNPROV", "providerNo", 9302, 9102, 1);
            row("SI_RCPROVITIN", "resCardSegmentNo", 9401, 9302, 5);
            row("SI_RCPROVITIN", "resCardSegmentNo", 9402, 9302, 4);
            // Belongs to the second provider in sort order, so it shows only once the provider
            // cursor has moved to 9301.
            row("SI_RCPROVITIN", "resCardSegmentNo", 9403, 9301, 1);
            row("SI_RCPROVPASS", "itemNo", 9561, 9302, 0);
            ExecStandIn(*m_dbs[int(e)], sql);
        }
    }
    void cleanupTestCase() { m_dbs.clear(); }

    void partsBoundInSortOrder_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("part");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto add = [&](const char *Part, const char *Key, const char *Expected) {
                // Engine and part together name the row, so a failure tells which list went wrong
                // on which engine.
                QTest::newRow(qPrintable(TestDatabases::EngineName(e) + u' ' + QLatin1String(Part)))
                    << e << QString::fromLatin1(Part) << QString::fromLatin1(Key) << QString::fromLatin1(Expected);
            };
            add("resvtn", "reservationNo", "9102 9103 9101");
            add("resPass", "itemNo", "9501 9502");
            add("moreField", "itemNo", "9511");
            add("dest", "itemNo", "9521");
            add("Attachment", "itemNo", "9531");
            // Of the first reservation (9102) and its first provider (9302).
            add("resvtnPass", "itemNo", "9541");
            add("resvtnAmt", "amountNo", "9202 9201");
            // Joining the keys of an empty list gives an empty string.
            add("resvtnMF", "itemNo", "");
            add("resvtnProv", "providerNo", "9302 9301");
            // Segment 9402 has sort number 4 and 9401 has 5. Segment 9403 is absent because its
            // provider is 9301.
            add("provItin", "resCardSegmentNo", "9402 9401");
            add("provPass", "itemNo", "9561");
        }
    }
    void partsBoundInSortOrder()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, part);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        TStandInSession session(Db(engine));
        auto card = Load(session);
        // A second load binds the parts again to the new rows.
        card->LoadRecord(9001, QStringLiteral("recNo"), false);
        FirstReservationAndProvider(*card);
        QCOMPARE(Keys(Part(*card, part), key).join(u' '), expected);
    }

    void partsFollowTheirMaster()
    {
        for (TSqlEngine engine : TestDatabases::Engines()) {
            TStandInSession session(Db(engine));
            auto card = Load(session);
            // Moving the reservation cursor is all that happens here; the amounts, extra fields
            // and providers read next have to follow it without another load.
            QVERIFY(card->cdsResvtn().Locate(QStringLiteral("reservationNo"), 9101));
            QCOMPARE(Keys(card->cdsResvtnAmt(), QStringLiteral("amountNo")), QStringList{QStringLiteral("9203")});
            QCOMPARE(Keys(card->cdsResvtnMF(), QStringLiteral("itemNo")), QStringList{QStringLiteral("9551")});
            QCOMPARE(card->cdsResvtnProv().RecordCount(), 0);
            QVERIFY(card->cdsResvtn().Locate(QStringLiteral("reservationNo"), 9102));
            QVERIFY(card->cdsResvtnProv().Locate(QStringLiteral("providerNo"), 9301));
            QCOMPARE(Keys(card->cdsProvItin(), QStringLiteral("resCardSegmentNo")), QStringList{QStringLiteral("9403")});
            // The only provider traveler, 9561, hangs under 9302, so the list is empty while 9301
            // is current.
            QCOMPARE(card->cdsProvPass().RecordCount(), 0);
        }
    }

    void changesSavedUnderTheirParent()
    {
        for (TSqlEngine engine : TestDatabases::Engines()) {
            TStandInSession session(Db(engine));
            auto card = Load(session);
            FirstReservationAndProvider(*card);
            TClientDataSet &itin = card->cdsProvItin();
            // The segment has to be located, because the first one in sort order is 9402.
            QVERIFY(itin.Locate(QStringLiteral("resCardSegmentNo"), 9401));
            itin.Edit();
            itin.FieldByName(QStringLiteral("name"))->SetAsString(QStringLiteral("JFK-LAX"));
            itin.Post();
            TClientDataSet &amounts = card->cdsResvtnAmt();
            amounts.Append();
            // A negative number stands in as a temporary key. The server side has to replace it
            // with a positive one, which is checked in the log below.
            amounts.FieldByName(QStringLiteral("amountNo"))->SetAsLargeInt(-5);
            amounts.FieldByName(QStringLiteral("sortNo"))->SetAsInteger(2);
            amounts.FieldByName(QStringLiteral("name"))->SetAsString(QStringLiteral("Tax"));
            amounts.Post();
            // The new amount sits between the other two in sort order.
            QCOMPARE(Keys(amounts, QStringLiteral("amountNo")).join(u' '), QStringLiteral("9202 -5 9201"));

            // The log is static and still holds the entries of the engine before.
            TdmStandInNewRescard::Log.clear();
            card->ApplyUpdates(QStringLiteral("ResCard"));
            QStringList log = TdmStandInNewRescard::Log;
            QCOMPARE(log.filter(QStringLiteral("SI_RCPROVITIN:modify:")).size(), 1);
            const QStringList inserts = log.filter(QStringLiteral("SI_RCRESVTNAMT:insert:"));
            QCOMPARE(inserts.size(), 1);
            // A log entry is split at its colons: table, kind of change, key, parent key. The
            // fourth part must be the reservation that was current when the amount was appended.
            QCOMPARE(inserts[0].section(u':', 3, 3), QStringLiteral("9102"));
            QVERIFY(inserts[0].section(u':', 2, 2).toLongLong() > 0);

            // A second card module is loaded, so the values compared come from the tables and not
            // from the datasets just edited.
            auto reread = Load(session);
            FirstReservationAndProvider(*reread);
            QVERIFY(reread->cdsProvItin().Locate(QStringLiteral("resCardSegmentNo"), 9401));
            QCOMPARE(reread->cdsProvItin().FieldByName(QStringLiteral("name"))->AsString(), QStringLiteral("JFK-LAX"));
            QCOMPARE(reread->cdsResvtnAmt().RecordCount(), 3);
            // Brings the shared database back to its seeded state; partsBoundInSortOrder expects
            // only 9202 and 9201 under the first reservation.
            ExecStandIn(Db(engine), {QStringLiteral("delete from SI_RCRESVTNAMT where name='Tax'"),
                                     QStringLiteral("update SI_RCPROVITIN set name='N9401' where resCardSegmentNo=9401")});
        }
    }
};

// Runs on QCoreApplication, so nothing in the test may need a GUI. The moc output is included
// below because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(tst_NewResCard)
#include "tst_NewResCard.moc"
