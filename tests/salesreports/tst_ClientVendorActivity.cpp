/*
 * Runs the client and vendor activity queries against test databases on several SQL engines and
 * checks their figures, printed reports, saved profile lists and dialogs. TActivityFixture
 * supplies the data and parameter maps; a test opens a Session, fetches a data module with the
 * parameters, and flattens its result to one line of text through Profiles. The report test hands
 * the fetched module to a report and compares it with a golden file, while the dialog test drives
 * the windows through a process-wide connection. Rows repeat per engine with the same expected
 * text, so the engines must agree.
 */
#include "ActivityFixture.h"

#include "support/GoldenFile.h"

#include "controls/TDateEdit.h"
#include "controls/TDecimalEdit.h"
#include "controls/TVKComboCheckList.h"
#include "database/permissions/KDVUserPermissions.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TGlobalLookupLists.h"
#include "platform/dataset/Field.h"
#include "salesreports/reports/TDMLocalClientActivity.h"
#include "salesreports/reports/TDMLocalVendorActivity.h"
#include "salesreports/reports/TfmClientActivityDlg.h"
#include "salesreports/reports/TfmVendorActivityDlg.h"
#include "salesreports/reports/TrmClientActivity.h"
#include "salesreports/reports/TrmVendorActivity.h"

#include "reporting/preview/TfmRPPPreviewMultiPDF.h"

#include <QCheckBox>
#include <QListWidget>
#include <QComboBox>
#include <QToolButton>
#include <QtTest>

// Sales per client and per vendor: the ranges side by side, the group,
// type and totals filters, the top X, the order, the folding into one line
// per invoice, the vendor filters, the printed reports, the profile
// cross-reference and the dialogs' rules.
class tst_ClientVendorActivity : public QObject
{
    Q_OBJECT

    TActivityFixture m_sales;

    // "Name fare1 comm1 remit1 fare2 count" per profile in the module's order.
    static QString Profiles(TDMLocalBaseActivity &Dm)
    {
        QStringList out;
        // Moves the module's own cursor and leaves it at the end, so a caller that needs a current
        // profile afterwards has to position it again.
        TClientDataSet &p = Dm.Profiles();
        for (p.First(); !p.Eof(); p.Next()) {
            QStringList row{p.FieldByName(QStringLiteral("Name"))->AsString()};
            // Amounts are whole cents: 150000 stands for 1,500.00.
            for (const char *f : {"SumTotalFare1", "SumCommAmt1", "SumRemitAmt1", "SumTotalFare2"})
                row << QString::number(p.FieldByName(QString::fromLatin1(f))->AsLargeInt());
            // The invoice set follows the current profile, so the count has to be read inside this
            // loop. A profile that sold only in the second range shows 0 here.
            Dm.InvoiceRange1CDS.First();
            row << QString::number(Dm.InvoiceRange1CDS.RecordCount());
            out << row.join(QLatin1Char(' '));
        }
        return out.join(QStringLiteral(" | "));
    }
    // March parameters with the Quorvel bookings switched off, unless the caller's map sets that
    // switch itself.
    static QVariantMap ArcSupplier(const QVariantMap &More = {})
    {
        QVariantMap p = TActivityFixture::March(More);
        if (!More.contains(QStringLiteral("SubmitToQuorvel")))
            p.insert(QStringLiteral("SubmitToQuorvel"), false);
        return p;
    }
    // Unlike ArcSupplier, this overwrites both switches after the merge, so a value for them in
    // More has no effect.
    static QVariantMap ArcOnly(const QVariantMap &More)
    {
        QVariantMap p = TActivityFixture::March(More);
        p.insert(QStringLiteral("SubmitToSupplier"), false);
        p.insert(QStringLiteral("SubmitToQuorvel"), false);
        return p;
    }
    // Opens a session for an agency with access to all branches, logged in as "anna". The
    // cross-reference rows depend on that name. The caller owns the session and must keep it alive
    // as long as the modules fetched through it.
    std::unique_ptr<TSetupSession> Session(TSqlEngine E, int Agency = TActivityFixture::Agency)
    {
        auto s = std::make_unique<TSetupSession>(m_sales.Dbs(E), Agency);
        s->Database->SetAppType(1);
        s->Database->KDVUserPermissions().AllowBranchList = QStringLiteral("*");
        s->Database->SetAppUserName(QStringLiteral("anna"));
        return s;
    }

private slots:
    void initTestCase()
    {
        m_sales.Create(QStringLiteral("clientvendoractivity"));
        // The lookup lists belong to a shared instance, so the three branches set here stay in
        // place for the tests that follow.
        TGlobalLookupLists &l = TGlobalLookupLists::Instance();
        l.BranchList = {QStringLiteral("1\t1\tMain\t\tY"), QStringLiteral("2\t2\tHarbour\t\tY"),
                        QStringLiteral("3\t3\tAirport\t\tY")};
        l.AllowedBranchList = QStringLiteral("*");
    }
    // The tests share the databases created at the start, so they are released only after the last
    // test.
    void cleanupTestCase() { m_sales.Dbs.Clear(); }

    void clients_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("agency");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QString>("expected");
        // The expected lines with the Quorvel bookings left out: fare, commission and remittance
        // of the first range, fare of the second, and the invoice count.
        const QString baker = QStringLiteral("Baker, Anna 20000 2000 0 0 1"), cole = QStringLiteral("Cole, Carl 12000 400 0 0 1"),
                      acme = QStringLiteral("Acme Corp 150000 10000 0 0 1");
        auto join = [](const QStringList &L) { return L.join(QStringLiteral(" | ")); };
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            // Client type comes before the name: the two leisure clients lead, and Acme follows as
            // the corporate one although it is first in the alphabet.
            QTest::newRow(qPrintable(n + "by name, leisure first")) << e << 1 << ArcSupplier() << join({baker, cole, acme});
            // Letting the Quorvel bookings in raises Baker by 31000 fare and 3100 commission. The
            // count stays 1 because it counts distinct invoices, not bookings.
            QTest::newRow(qPrintable(n + "every kind"))
                << e << 1 << TActivityFixture::March() << join({QStringLiteral("Baker, Anna 51000 5100 0 0 1"), cole, acme});
            // Sorting by total sales runs from the largest down, across client types: 150000,
            // 20000, 12000.
            QTest::newRow(qPrintable(n + "total sales")) << e << 1 << ArcSupplier({{"SortBy", 1}}) << join({acme, baker, cole});
            // "vip" finds Acme here and "VIP" excludes it in the list row below, so the comparison
            // ignores case.
            QTest::newRow(qPrintable(n + "group is VIP"))
                << e << 1 << ArcSupplier({{"ProfileGroupCond", 1}, {"ProfileGroupValue", "vip"}}) << acme;
            QTest::newRow(qPrintable(n + "group starting with V"))
                << e << 1 << ArcSupplier({{"ProfileGroupCond", 5}, {"ProfileGroupValue", "v"}}) << acme;
            QTest::newRow(qPrintable(n + "no group")) << e << 1 << ArcSupplier({{"ProfileGroupCond", 3}}) << join({baker, cole});
            // Baker and Cole have no group and must still pass "not in". On a null group, a plain
            // SQL NOT IN would drop them.
            QTest::newRow(qPrintable(n + "group not in a list"))
                << e << 1 << ArcSupplier({{"ProfileGroupCond", 8}, {"ProfileGroupValue", "VIP,GOLD"}}) << join({baker, cole});
            QTest::newRow(qPrintable(n + "corporate only")) << e << 1 << ArcSupplier({{"ClientType", "C"}}) << acme;
            // Client 102 is Baker, who has no group. Were the group condition applied as well, the
            // result would be empty.
            QTest::newRow(qPrintable(n + "one client ignores the group"))
                << e << 1 << ArcSupplier({{"ProfileNo", qint64(102)}, {"ProfileGroupCond", 1}, {"ProfileGroupValue", "VIP"}})
                << baker;
            // The limits are in cents and inclusive: Baker's 20000 passes both this minimum and
            // the maximum in the next row.
            QTest::newRow(qPrintable(n + "minimum 200.00 keeps 200.00"))
                << e << 1 << ArcSupplier({{"MinTotal", 20000.0}}) << join({baker, acme});
            QTest::newRow(qPrintable(n + "maximum 200.00")) << e << 1 << ArcSupplier({{"MaxTotal", 20000.0}}) << join({baker, cole});
            // Starting the first range on 2 March leaves out Acme's 150000. The client must still
            // be listed, with zeros and the 60000 of February, because either range is enough.
            QTest::newRow(qPrintable(n + "only in the second range"))
                << e << 1
                << ArcSupplier({{"FromDate1", TActivityFixture::Day(3, 2)},
                                {"FromDate2", TActivityFixture::Day(2, 1)},
                                {"ToDate2", TActivityFixture::Day(2, 29)}})
                << join({baker, cole, QStringLiteral("Acme Corp 0 0 0 60000 0")});
            // In agency 2, client N sold N * 1000, so the top ten by sales are clients 25 down to
            // 16.
            QTest::newRow(qPrintable(n + "top 10 of 25 by total sales"))
                << e << 2 << ArcSupplier({{"SortBy", 1}, {"TopX", 10}})
                << join({"Client 25 25000 2500 0 0 1", "Client 24 24000 2400 0 0 1", "Client 23 23000 2300 0 0 1",
                         "Client 22 22000 2200 0 0 1", "Client 21 21000 2100 0 0 1", "Client 20 20000 2000 0 0 1",
                         "Client 19 19000 1900 0 0 1", "Client 18 18000 1800 0 0 1", "Client 17 17000 1700 0 0 1",
                         "Client 16 16000 1600 0 0 1"});
            // The profile number does not fit a 32-bit integer, so it has to stay 64 bits wide
            // from the parameter through to the query.
            QTest::newRow(qPrintable(n + "a client numbered beyond 32 bits"))
                << e << 3 << ArcSupplier({{"ProfileNo", TActivityFixture::BigClient}})
                << "Big Number Client 12300 1230 0 0 1";
            // Limits of 10000 and 11000 keep clients 10 and 11, whose totals lie exactly on them.
            QTest::newRow(qPrintable(n + "minimum 100.00 of 25"))
                << e << 2 << ArcSupplier({{"SortBy", 1}, {"MinTotal", 10000.0}, {"MaxTotal", 11000.0}})
                << join({"Client 11 11000 1100 0 0 1", "Client 10 10000 1000 0 0 1"});
        }
    }
    void clients()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, agency);
        QFETCH(QVariantMap, params);
        QFETCH(QString, expected);
        // Declared before the module so that it is destroyed after it.
        auto session = Session(engine, agency);
        std::unique_ptr<TDMLocalClientActivity> dm;
        // Fetching inside RaisedText turns an unexpected exception into a readable failure that
        // shows its text.
        const QString raised = RaisedText([&] { dm = TActivityFixture::Fetch<TDMLocalClientActivity>(*session, params); });
        QVERIFY2(raised.isEmpty(), qPrintable(raised));
        QCOMPARE(Profiles(*dm), expected);
    }

    // Top X with name order keeps everyone; the counts are of distinct invoices.
    void topXNeedsASort_data() { EngineRows(); }
    void topXNeedsASort()
    {
        QFETCH(TSqlEngine, engine);
        auto session = Session(engine, TActivityFixture::ManyClients);
        // No SortBy is passed, so the limit of 10 must be ignored: the first ten by name would say
        // nothing about sales.
        auto dm = TActivityFixture::Fetch<TDMLocalClientActivity>(*session, ArcSupplier({{"TopX", 10}}));
        QCOMPARE(dm->Profiles().RecordCount(), 25);
        auto all = TActivityFixture::Fetch<TDMLocalClientActivity>(*session, TActivityFixture::March());
        QCOMPARE(all->Profiles().RecordCount(), 25);
        QCOMPARE(all->TravelTypeCDS.RecordCount(), 13);
    }

    void vendors_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QString>("expected");
        // Built without the March helper, so there is no from date and the range is open at its
        // start.
        const QVariantMap supplierQuorvel{{"ToDate1", TActivityFixture::Day(3, 31)}, {"SubmitToSupplier", true},
                                          {"SubmitToQuorvel", true}};
        // Copies the base map and lets the row's values replace those with the same key.
        auto with = [&](const QVariantMap &More) {
            QVariantMap p = supplierQuorvel;
            for (auto it = More.cbegin(); it != More.cend(); ++it)
                p.insert(it.key(), it.value());
            return p;
        };
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            // Hotel Rex is the sum of the two rows below: fare 70000 + 4000 = 74000, remittance
            // 63000 - 4000 = 59000, and 2 + 1 = 3 invoices.
            QTest::newRow(qPrintable(n + "everything up to the to date"))
                << e << supplierQuorvel << "Hotel Rex 74000 7400 59000 0 3 | Sky Air 31000 3100 27900 0 2";
            // A remittance below zero has to survive the filter and keep its sign.
            QTest::newRow(qPrintable(n + "outgoing keeps negative remits"))
                << e << with({{"InvoiceType", 2}}) << "Hotel Rex 4000 400 -4000 0 1";
            QTest::newRow(qPrintable(n + "incoming")) << e << with({{"InvoiceType", 1}})
                                                      << "Hotel Rex 70000 7000 63000 0 2 | Sky Air 31000 3100 27900 0 2";
            QTest::newRow(qPrintable(n + "only preferred")) << e << with({{"OnlyPrefVendor", true}})
                                                            << "Sky Air 31000 3100 27900 0 2";
            // Finding no vendor is not an error at this level: the fetch succeeds and the
            // flattened text is empty.
            QTest::newRow(qPrintable(n + "only preferred, a vendor that is not"))
                << e << with({{"OnlyPrefVendor", true}, {"ProfileNo", qint64(202)}}) << "";
            // With the Quorvel switch off, one invoice remains, and its remittance is 50000 - 5000
            // = 45000.
            QTest::newRow(qPrintable(n + "closed: paid to the vendor"))
                << e << with({{"InvoiceStatus", 3}, {"SubmitToQuorvel", false}}) << "Hotel Rex 50000 5000 45000 0 1";
            // Commission also sorts from the largest down, 7400 before 3100.
            QTest::newRow(qPrintable(n + "total commission"))
                << e << with({{"SortBy", 2}}) << "Hotel Rex 74000 7400 59000 0 3 | Sky Air 31000 3100 27900 0 2";
        }
    }
    void vendors()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariantMap, params);
        QFETCH(QString, expected);
        auto session = Session(engine);
        std::unique_ptr<TDMLocalVendorActivity> dm;
        const QString raised = RaisedText([&] { dm = TActivityFixture::Fetch<TDMLocalVendorActivity>(*session, params); });
        QVERIFY2(raised.isEmpty(), qPrintable(raised));
        QCOMPARE(Profiles(*dm), expected);
    }

    // The listed clients replace the user's earlier list of this agency,
    // typed "I", with the agency; another failure than a profile already
    // listed rolls the list back and reaches the caller.
    void crossRef_data() { EngineRows(); }
    void crossRef()
    {
        QFETCH(TSqlEngine, engine);
        // Reads the whole table as one ordered text, so both missing and surplus rows show up in
        // the comparison.
        auto rows = [&] {
            return m_sales.Dbs.Texts(engine, QStringLiteral("select Agency_LinkNo || ':' || LoginName || ':' || Profile_LinkNo || "
                                                            "':' || ProfileType_LinkCode from ProfileCrossRef order by "
                                                            "Agency_LinkNo, LoginName, Profile_LinkNo"));
        };
        // Earlier runs on the same database may have left rows behind, and the test compares the
        // complete table.
        m_sales.Dbs.Exec(engine, QStringLiteral("delete from ProfileCrossRef"));
        // The first row is the one to be replaced. The other two must survive: the same user in
        // another agency, and another user in the same agency. The names are in capitals, while
        // the session logged in as "anna".
        for (const char *sql : {"insert into ProfileCrossRef (Profile_LinkNo, ProfileType_LinkCode, LoginName, Agency_LinkNo) "
                                "values (999, 'I', 'ANNA', 1)",
                                "insert into ProfileCrossRef (Profile_LinkNo, ProfileType_LinkCode, LoginName, Agency_LinkNo) "
                                "values (999, 'I', 'ANNA', 2)",
                                "insert into ProfileCrossRef (Profile_LinkNo, ProfileType_LinkCode, LoginName, Agency_LinkNo) "
                                "values (998, 'V', 'BOB', 1)"})
            m_sales.Dbs.Exec(engine, QString::fromLatin1(sql));
        auto session = Session(engine);
        auto dm = TActivityFixture::Fetch<TDMLocalClientActivity>(*session, ArcSupplier({{"GenXRef", true}, {"SortBy", 1}}));
        // The first two words of the flattened text are the first client's name. Sorted by sales
        // that is Acme, so writing the list did not disturb the order.
        QCOMPARE(Profiles(*dm).section(QLatin1Char(' '), 0, 1), QStringLiteral("Acme Corp"));
        // Row 999 of agency 1 is gone and the three clients fetched took its place.
        QCOMPARE(rows(), QStringLiteral("1:ANNA:101:I,1:ANNA:102:I,1:ANNA:103:I,1:BOB:998:V,2:ANNA:999:I"));

        // The constraint rejects vendor 202 but not 201, so the failure does not come from a
        // profile that is already listed.
        m_sales.Dbs.Exec(engine, QStringLiteral("alter table ProfileCrossRef add constraint CK_ActivityTest check (Profile_LinkNo <> 202)"));
        const QString raised = RaisedText([&] {
            TActivityFixture::Fetch<TDMLocalVendorActivity>(*session, TActivityFixture::March({{"GenXRef", true}}));
        });
        // Dropped before the checks, because a failing check returns from the test and would leave
        // the constraint in the database.
        m_sales.Dbs.Exec(engine, QStringLiteral("alter table ProfileCrossRef drop constraint CK_ActivityTest"));
        QVERIFY(!raised.isEmpty());
        // The clients are still there, so the removal of the old list was undone along with the
        // new rows.
        QCOMPARE(rows(), QStringLiteral("1:ANNA:101:I,1:ANNA:102:I,1:ANNA:103:I,1:BOB:998:V,2:ANNA:999:I"));
        // The same session works again after the failure. The vendors now replace the clients: a
        // user has one list per agency, whatever its type.
        TActivityFixture::Fetch<TDMLocalVendorActivity>(*session, TActivityFixture::March({{"GenXRef", true}}));
        QCOMPARE(rows(), QStringLiteral("1:ANNA:201:V,1:ANNA:202:V,1:BOB:998:V,2:ANNA:999:I"));
    }

    void report_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("vendor");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<bool>("detail");
        // Passed to the report as ChartOptions. The rows that expect chart titles in the PDF use
        // 0.
        QTest::addColumn<int>("charts");
        // The engines share the golden file, so their printed reports may not differ.
        QTest::addColumn<QString>("golden");
        QTest::addColumn<QStringList>("inPdf");
        const QVariantMap twoRanges{{"FromDate2", TActivityFixture::Day(2, 1)}, {"ToDate2", TActivityFixture::Day(2, 29)}};
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "clients with charts"))
                << e << false << TActivityFixture::March() << false << 0 << "ClientActivity.txt"
                << QStringList{"Leisure", "Corporate", "Gross Fare By Client Type", "Commission By Travel Type"};
            QTest::newRow(qPrintable(n + "clients, two ranges"))
                << e << false << TActivityFixture::March(twoRanges) << false << 0 << "ClientActivity.ranges.txt"
                << QStringList{"1 Feb 2024 - 29 Feb 2024", "Invoices"};
            // Two settings have to agree here: Format makes the module fold the bookings into one
            // line per invoice, and the detail flag makes the report lay them out that way.
            QTest::newRow(qPrintable(n + "clients, one line per invoice"))
                << e << false << TActivityFixture::March({{"Format", 1}}) << true << 1 << "ClientActivity.detail.txt"
                << QStringList{"5001", "1,500.00"};
            // The star stands before Sky Air, the vendor that the preferred-only filter keeps.
            QTest::newRow(qPrintable(n + "vendors")) << e << true << TActivityFixture::March() << false << 1
                                                     << "VendorActivity.txt"
                                                     << QStringList{"*Sky Air", "Vendor Count = 2", "Non-Preferred"};
            QTest::newRow(qPrintable(n + "vendors with charts"))
                << e << true << TActivityFixture::March({{"SortBy", 1}}) << false << 0 << "VendorActivity.charts.txt"
                << QStringList{"Gross Fare By Vendor Type", "Commission By Vendor Type", "Gross Fare By Travel Type"};
            // With both the supplier and Quorvel switches off, one of the two vendors is left.
            QTest::newRow(qPrintable(n + "vendors, two ranges"))
                << e << true << ArcOnly(twoRanges) << false << 1 << "VendorActivity.ranges.txt"
                << QStringList{"Bookings", "Vendor Count = 1"};
        }
    }
    void report()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, vendor);
        QFETCH(QVariantMap, params);
        QFETCH(bool, detail);
        QFETCH(int, charts);
        QFETCH(QString, golden);
        QFETCH(QStringList, inPdf);
        auto session = Session(engine);
        // The base pointer holds either module. It has to outlive the report, which gets a plain
        // pointer to it.
        std::unique_ptr<TDMLocalBaseActivity> dm;
        if (vendor)
            dm = TActivityFixture::Fetch<TDMLocalVendorActivity>(*session, params);
        else
            dm = TActivityFixture::Fetch<TDMLocalClientActivity>(*session, params);
        // The callback builds a new report when called. Its return type is spelled out because the
        // two branches return different report classes, from which a lambda could not deduce one
        // type. The result is the failure text, empty on success.
        const QString failed = GoldenFile::CheckReport(QStringLiteral("salesreports"), golden, [&]() -> std::unique_ptr<TrmBaseReport> {
            if (vendor) {
                auto r = std::make_unique<TrmVendorActivity>();
                // The cast relies on the same vendor flag that chose the module above.
                r->LocalVendorActivityDM = static_cast<TDMLocalVendorActivity *>(dm.get());
                r->DetailFormat = detail;
                r->ChartOptions = charts;
                r->ReportTitle = QStringLiteral("Vendor Activity Summary");
                return r;
            }
            auto r = std::make_unique<TrmClientActivity>();
            r->LocalClientActivityDM = static_cast<TDMLocalClientActivity *>(dm.get());
            r->DetailFormat = detail;
            r->ChartOptions = charts;
            r->ReportTitle = QStringLiteral("Client Activity Summary");
            return r;
        }, inPdf);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }

    // A third range without a second moves up; the vendor dialog's defaults
    // and the requests both send.
    void dialogs_data() { EngineRows(); }
    void dialogs()
    {
        QFETCH(TSqlEngine, engine);
        auto session = Session(engine);
        // The dialogs take no session as an argument, so they reach the database through this
        // process-wide connection. It has to be set before the first dialog is created.
        TDMAppServerClient::SetProcessConnection(session->Connection.get());
        {
            TfmClientActivityDlg dlg;
            QCOMPARE(dlg.windowTitle(), QStringLiteral("Client Activity Report"));
            // The client dialog starts with the first two choices checked; the vendor dialog
            // further down starts with the last two.
            QVERIFY(dlg.ListBoxSubmitTo->Checked(0) && dlg.ListBoxSubmitTo->Checked(1) && !dlg.ListBoxSubmitTo->Checked(2));
            // The top X field is locked until a sort is chosen, which matches the module ignoring
            // the limit under name order.
            QVERIFY(!dlg.EditTop->isEnabled());
            dlg.ComboBoxSort->setCurrentIndex(1);
            // Choosing a sort unlocks the limit but locks the second date range.
            QVERIFY(dlg.EditTop->isEnabled() && !dlg.FromEditDate2->isEnabled());
            dlg.ComboBoxSort->setCurrentIndex(0);
            // Only the third range is filled. Validate has to move February into the second range
            // and empty the third.
            dlg.FromEditDate3->SetValue(QDate(2024, 2, 1));
            dlg.ToEditDate3->SetValue(QDate(2024, 2, 29));
            dlg.Validate();
            QCOMPARE(dlg.FromEditDate2->Value(), QDate(2024, 2, 1));
            QVERIFY(dlg.FromEditDate3->text().isEmpty());
            dlg.ComboBoxClientType->SetChecked(1, false);
            // Typing a group moves the condition from its first entry to the second by itself, so
            // the typed text takes effect.
            dlg.ProfileGroup->setEditText(QStringLiteral("VIP"));
            QCOMPARE(dlg.ProfileGroupCond->currentIndex(), 1);
            dlg.PrepareQuery();
            TParams &p = dlg.ClientActivityDM().GetParams();
            // Unchecking the second client type leaves a single type, sent as "I". The choice
            // stays in force for the preview below.
            QCOMPARE(p.ParamByName(QStringLiteral("ClientType")).AsString(), QStringLiteral("I"));
            QCOMPARE(p.ParamByName(QStringLiteral("FromDate2")).AsDateTime().date(), QDate(2024, 2, 1));
            QCOMPARE(p.ParamByName(QStringLiteral("ProfileGroupValue")).AsString(), QStringLiteral("VIP"));
            // Without a branch the request is refused while it is being prepared.
            dlg.ListBoxBranch->SetAllChecked(false);
            QCOMPARE(RaisedText([&] { dlg.PrepareQuery(); }), QStringLiteral("At least one branch needs to be specified"));
            // March in detail, to the preview.
            dlg.ListBoxBranch->SetAllChecked(true);
            dlg.ComboBoxFormat->setCurrentIndex(1);
            // The detail format locks both the sort and the second date range.
            QVERIFY(!dlg.ComboBoxSort->isEnabled() && !dlg.FromEditDate2->isEnabled());
            dlg.FromEditDate1->SetValue(QDate(2024, 3, 1));
            dlg.ToEditDate1->SetValue(QDate(2024, 3, 31));
            dlg.ProfileGroup->setEditText(QString());
            // The condition is set back by hand along with the text, so that the earlier VIP
            // filter does not narrow the preview.
            dlg.ProfileGroupCond->setCurrentIndex(0);
            TfmRPPPreviewMultiPDF preview(nullptr, false);
            dlg.PreviewDlg = &preview;
            // The click runs the whole path from the checks through the query to the report. An
            // empty text means that no exception came out of it.
            QCOMPARE(RaisedText([&] { dlg.btnPreview->click(); }), QString());
            QCOMPARE(preview.ReportComboBox->count(), 1);
            // Just Baker and Cole are found, because the corporate type is still unchecked.
            QCOMPARE(dlg.ClientActivityDM().Profiles().RecordCount(), 2);
        }
        {
            TfmVendorActivityDlg dlg;
            QVERIFY(!dlg.ListBoxSubmitTo->Checked(0) && dlg.ListBoxSubmitTo->Checked(1) && dlg.ListBoxSubmitTo->Checked(2));
            // No from date is preset, so the query is open at its start and FromDate1 goes out as
            // null.
            QVERIFY(dlg.FromEditDate1->text().trimmed().isEmpty());
            dlg.ComboBoxInvoiceType->setCurrentIndex(2);
            dlg.OnlyPrefVendorCheckbox->setChecked(true);
            dlg.PrepareQuery();
            TParams &p = dlg.VendorActivityDM().GetParams();
            QCOMPARE(p.ParamByName(QStringLiteral("InvoiceType")).AsInteger(), 2);
            QVERIFY(p.ParamByName(QStringLiteral("OnlyPrefVendor")).AsBoolean());
            QVERIFY(p.ParamByName(QStringLiteral("FromDate1")).IsNull());
            QVERIFY(dlg.Criteria().contains(QStringLiteral("Only Preferred Vendors\tYes")));
            // Back to the first invoice type, while the preferred-only box stays checked. This is
            // why Sky Air is the first vendor in the preview.
            dlg.ComboBoxInvoiceType->setCurrentIndex(0);
            TfmRPPPreviewMultiPDF preview(nullptr, false);
            dlg.PreviewDlg = &preview;
            QCOMPARE(RaisedText([&] { dlg.btnPreview->click(); }), QString());
            QCOMPARE(preview.ReportComboBox->count(), 1);
            QCOMPARE(Profiles(dlg.VendorActivityDM()).section(QLatin1Char(' '), 0, 1), QStringLiteral("Sky Air"));
            dlg.ListBoxSubmitTo->SetAllChecked(false);
            // With no submit-to choice left nothing can match, and through the dialog that is
            // reported as an error rather than an empty report.
            QCOMPARE(RaisedText([&] { dlg.btnPreview->click(); }), QStringLiteral("Record Not Found."));
        }
        // Cleared before the session, which owns the connection, goes out of scope; otherwise the
        // process would keep a dangling pointer.
        TDMAppServerClient::SetProcessConnection(nullptr);
    }
};

// The dialogs are widgets and need a full GUI application, so the guiless main will not do here.
QTEST_MAIN(tst_ClientVendorActivity)
#include "tst_ClientVendorActivity.moc"
