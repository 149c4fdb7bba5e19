#include "SetupFixture.h"

#include "controls/ControlErrors.h"
#include "controls/TCDSListView.h"
#include "database/schema/EmbeddedDatabase.h"
#include "database/schema/SchemaUpdater.h"
#include "foundation/system/GlobalConsts.h"
#include "platform/dataset/Field.h"
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlTransaction.h"
#include "setup/client/TDMLocalHeaderFooter.h"
#include "setup/ui/TfmEditHeaderFooterDlg.h"
#include "setup/ui/TfmSelHeaderFooterDlg.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

// A new agency's built-in header/footer setups 0 to 3 on each engine: a default of
// every kind for printing, none of them changed through the list dialog, and the
// user's own setups numbered above them.
class tst_BuiltInHeaderFooters : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    QStringList m_shown;
    std::map<int, qint64> m_agency;

    static bool Select(TfmSelHeaderFooterDlg &Dlg, int No)
    {
        TClientDataSet &ds = *Dlg.ClientDataset1;
        for (int r = 0; r < Dlg.CDSListView1->ItemCount(); ++r) {
            ds.SetRecNo(r + 1);
            if (ds.FieldByName(QStringLiteral("HeaderFooterNo"))->AsInteger() == No) {
                Dlg.CDSListView1->SelectRow(r);
                return true;
            }
        }
        return false;
    }

private slots:
    void initTestCase()
    {
        ControlErrors::SetHandler([this](QWidget *, const QString &Message) { m_shown << Message; });
        GlobalConsts::InitTranslatedConstants();
        m_dbs.Create(QStringLiteral("builtinheaders"));
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto c = m_dbs(e).Connect();
            EmbeddedDatabase::CreateFirstAgency(*c, QStringLiteral("Agency"), QStringLiteral("Tr0ub4dor&3"));
            m_agency[int(e)] = m_dbs.Value(e, QStringLiteral("select AgencyNo from Agency")).toLongLong();
        }
    }
    void cleanupTestCase()
    {
        ControlErrors::SetHandler({});
        m_dbs.Clear();
    }
    void init() { m_shown.clear(); }

    void rowsOfANewAgency_data() { EngineRows(); }
    void rowsOfANewAgency()
    {
        QFETCH(TSqlEngine, engine);
        QCOMPARE(m_dbs.Texts(engine,
                             QStringLiteral("select cast(HeaderFooterNo as varchar(5)) || ':' || cast(SetupInd as "
                                            "varchar(5)) || ':' || IsDefault || ':' || cast(AppType_LinkNo as "
                                            "varchar(5)) || ':' || Description from ReportHeaderFooter where "
                                            "Agency_LinkNo=:A order by HeaderFooterNo"),
                             {{QStringLiteral("A"), m_agency[int(engine)]}}),
                 QStringLiteral("0:0:Y:1:Standard Report,1:1:Y:1:Standard Invoice,2:2:Y:1:Standard Statement,"
                                "3:0:N:1:Blank Report"));
    }

    // Each kind's default is found, as reports, invoices and statements look it up.
    void defaultOfEachKind_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("no");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " report") << e << 0 << 0;
            QTest::newRow(n + " invoice") << e << 1 << 1;
            QTest::newRow(n + " statement") << e << 2 << 2;
        }
    }
    void defaultOfEachKind()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, kind);
        QFETCH(int, no);
        TSetupSession session(m_dbs(engine), int(m_agency[int(engine)]));
        auto module = TDMBaseLocalDatasnap::Create<TDMLocalHeaderFooter>(session.Connection.get());
        module->LoadHeaderFooters(1);
        QCOMPARE(module->FindHeaderFooter(0, kind).FieldByName(QStringLiteral("HeaderFooterNo"))->AsInteger(), no);
    }

    // A database made before the built-ins, whose own setups went past them: its
    // generator is not set back, so the next setup gets a number still free.
    void olderDatabaseKeepsItsNumbers_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("used");
        QTest::addColumn<qint64>("next");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " none used") << e << 0 << qint64(4);
            QTest::newRow(n + " two used") << e << 2 << qint64(4);
            QTest::newRow(n + " ten used") << e << 10 << qint64(11);
        }
    }
    void olderDatabaseKeepsItsNumbers()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, used);
        QFETCH(qint64, next);
        auto db = TestDatabases::CreateEmpty(engine, QStringLiteral("olderheaders"));
        auto c = db->Connect();
        QList<SchemaUpdater::TStep> before, all = SchemaUpdater::ProgramSteps();
        for (const SchemaUpdater::TStep &s : all)
            if (s.Name != QLatin1String("117.016_headerfooters"))
                before << s;
        QCOMPARE(before.size(), all.size() - 1);
        SchemaUpdater::Apply(*c, before);
        if (used > 0) {
            auto t = c->StartTransaction();
            t->ReserveGeneratorBlock(QStringLiteral("HeaderFooterNo_Gen"), used);
            t->Commit();
        }
        QCOMPARE(SchemaUpdater::Apply(*c), QStringList{QStringLiteral("setup/117.016_headerfooters")});
        auto t = c->StartTransaction();
        QCOMPARE(t->ReserveGeneratorBlock(QStringLiteral("HeaderFooterNo_Gen")), next);
        t->Commit();
    }

    // Through the list dialog: the built-ins stay as they are, and a setup added beside
    // them gets a number above 3 that the dialog lets its user change.
    void ownSetupAboveBuiltIns_data() { EngineRows(); }
    void ownSetupAboveBuiltIns()
    {
        QFETCH(TSqlEngine, engine);
        const qint64 agency = m_agency[int(engine)];
        TSetupSession session(m_dbs(engine), int(agency));
        {
            TfmSelHeaderFooterDlg dlg(nullptr, session.Connection.get());
            dlg.show();
            for (int no = 0; no <= 3; ++no) {
                QVERIFY(Select(dlg, no));
                QVERIFY(!dlg.ModifyButton->isEnabled());
                QVERIFY(!dlg.DeleteButton->isEnabled());
            }
            QTimer timer;
            timer.setSingleShot(true);
            QObject::connect(&timer, &QTimer::timeout, [] {
                if (auto *editor = qobject_cast<TfmEditHeaderFooterDlg *>(QApplication::activeModalWidget())) {
                    editor->EditDescription->setText(QStringLiteral("Own report"));
                    editor->OkButton->click();
                }
            });
            timer.start(0);
            dlg.AddButton->click();
            dlg.OkButton->click();
            QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(QLatin1Char('|'))));
        }
        const QVariantMap a{{QStringLiteral("A"), agency}};
        const qint64 own = m_dbs.Value(engine,
                                       QStringLiteral("select HeaderFooterNo from ReportHeaderFooter where "
                                                      "Agency_LinkNo=:A and Description='Own report'"),
                                       a)
                               .toLongLong();
        QVERIFY2(own > 3, qPrintable(QString::number(own)));
        QCOMPARE(m_dbs.Value(engine, QStringLiteral("select count(*) from ReportHeaderFooter where Agency_LinkNo=:A"), a)
                     .toInt(),
                 5);
        TfmSelHeaderFooterDlg dlg(nullptr, session.Connection.get());
        dlg.show();
        QVERIFY(Select(dlg, int(own)));
        QVERIFY(dlg.ModifyButton->isEnabled());
        QVERIFY(dlg.DeleteButton->isEnabled());
    }
};

QTEST_MAIN(tst_BuiltInHeaderFooters)
#include "tst_BuiltInHeaderFooters.moc"
