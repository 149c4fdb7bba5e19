/*
 * Drives the traveler search dialog offscreen on each test database engine. The shared fixture
 * creates the databases once, and initTestCase then writes the travelers that the searches look
 * for. A test that needs data calls Begin with its engine, fills in the dialog's edits, clicks the
 * query button and reads the list. Messages the dialog would show are collected in the fixture's
 * Shown list, so an empty list means that the search ran without complaint.
 */
#include "profiles/ProfileScreenFixture.h"

#include "controls/TCDSListView.h"
#include "platform/Exception.h"
#include "profiles/ui/TfmProfileQueryDlg.h"
#include "profiles/ui/TfmTravelerQueryDlg.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// The traveler search offscreen: the two-of-three names rule, picking a traveler, and the
// profiles a traveler belongs to.
class tst_TravelerQueryDlg : public QObject
{
    Q_OBJECT

    TProfileScreenFixture m_fx;

private slots:
    // Runs once before the tests. Passenger 100 gets a second profile link, to profile 11, so the
    // later tests can expect profiles 10 and 11 for one traveler.
    void initTestCase()
    {
        m_fx.Create(QStringLiteral("travelerquerydlg"));
        for (TSqlEngine e : TestDatabases::Engines()) {
            // John Quincy Adams travels for the Adams family and for Baker Corp.
            m_fx.Dbs.Exec(e, QStringLiteral("update Passenger set FirstName='John', MiddleInit='Q', LastName='Adams' "
                                            "where PassengerNo=100"));
            // Mary Baker matches none of the names searched for, so an item count of 1 shows that
            // the query filters.
            m_fx.Dbs.Exec(e, QStringLiteral("update Passenger set FirstName='Mary', LastName='Baker' where PassengerNo=101"));
            m_fx.Dbs.Exec(e, QStringLiteral("insert into ProfilePassenger (ProfilePassengerNo, Agency_LinkNo, Profile_LinkNo, "
                                            "Passenger_LinkNo, IsPrimary) values (102, 1, 11, 100, 'N')"));
        }
    }
    // QtTest calls this after every data row, so End also follows the rows of twoOfThreeNames,
    // which never call Begin.
    void cleanup() { m_fx.End(); }
    void cleanupTestCase() { m_fx.Clear(); }

    // The eight rows are all the combinations of filled and empty for three fields: none or one is
    // refused, two or three are accepted.
    void twoOfThreeNames_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("middle");
        QTest::addColumn<QString>("last");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("only a last name") << "" << "" << "Adams" << false;
        QTest::newRow("only a first name") << "John" << "" << "" << false;
        QTest::newRow("only a middle name") << "" << "Q" << "" << false;
        QTest::newRow("nothing") << "" << "" << "" << false;
        QTest::newRow("first and last") << "John" << "" << "Adams" << true;
        QTest::newRow("first and middle") << "John" << "Q" << "" << true;
        QTest::newRow("middle and last") << "" << "Q" << "Adams" << true;
        QTest::newRow("all three") << "John" << "Q" << "Adams" << true;
    }
    void twoOfThreeNames()
    {
        QFETCH(QString, first);
        QFETCH(QString, middle);
        QFETCH(QString, last);
        QFETCH(bool, accepted);
        // CheckCriteria is called without a dialog or a database. An empty text means that it
        // raised nothing.
        const QString raised = RaisedText([&] { TfmTravelerQueryDlg::CheckCriteria(first, middle, last); });
        QCOMPARE(raised, accepted ? QString()
                                  : QStringLiteral("You must fill in at least two choices from First, Middle, and/or "
                                                   "Last Name."));
    }

    // One row per engine, in the "engine" column that the test fetches.
    void onlyALastNameRunsNoSearch_data() { EngineRows(); }
    void onlyALastNameRunsNoSearch()
    {
        QFETCH(TSqlEngine, engine);
        m_fx.Begin(engine);
        TfmTravelerQueryDlg dlg(nullptr, true);
        dlg.Reset(false);
        dlg.show();
        // One name of the three is too few, so the click must end in the message and leave the
        // list empty.
        QTest::keyClicks(dlg.EditLastName, QStringLiteral("ad"));
        dlg.BtnQuery->click();
        QCOMPARE(m_fx.Shown,
                 QStringList({QStringLiteral("You must fill in at least two choices from First, Middle, and/or Last Name.")}));
        QCOMPARE(dlg.QueryListView->ItemCount(), 0);
    }

    void doubleClickPicksATraveler_data() { EngineRows(); }
    void doubleClickPicksATraveler()
    {
        QFETCH(TSqlEngine, engine);
        m_fx.Begin(engine);
        TfmTravelerQueryDlg dlg(nullptr, true);
        // This decides what a double click does: with it set, the row is picked and the dialog
        // closes as accepted. theTravelersProfiles leaves it unset, and there the same call opens
        // the traveler's profiles.
        dlg.AllowSelect = true;
        dlg.Reset(false);
        dlg.show();
        // Names match from their start, whatever the case.
        QTest::keyClicks(dlg.EditFirstName, QStringLiteral("jo"));
        QTest::keyClicks(dlg.EditLastName, QStringLiteral("ada"));
        dlg.BtnQuery->click();
        QVERIFY2(m_fx.Shown.isEmpty(), qPrintable(m_fx.Shown.join(u'\n')));
        QCOMPARE(dlg.QueryListView->ItemCount(), 1);
        const TCDSListItem item = dlg.QueryListView->RowItem(0);
        QCOMPARE(item.Caption, QStringLiteral("John"));
        // The last column is 2, in step with the two profiles, 10 and 11, that
        // theTravelersProfiles finds for this traveler.
        QCOMPARE(item.SubItems, QStringList({QStringLiteral("Q"), QStringLiteral("Adams"), QStringLiteral("2")}));
        dlg.QueryListViewDblClick();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.SelectedPassengerNo, qint64(100));
        // The traveler also belongs to profile 11, but that link was added with IsPrimary 'N'; the
        // pick must report 10.
        QCOMPARE(dlg.SelectedPassengerAssociatedProfileNo, qint64(10));
        QCOMPARE(dlg.SelectedPassengerFirstName, QStringLiteral("John"));
        QCOMPARE(dlg.SelectedPassengerMiddleName, QStringLiteral("Q"));
        QCOMPARE(dlg.SelectedPassengerLastName, QStringLiteral("Adams"));
        // The full name leaves out the middle name, which is handed over only in its own field.
        QCOMPARE(dlg.SelectedPassengerName, QStringLiteral("John Adams"));
    }

    void theTravelersProfiles_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("byButton");
        for (TSqlEngine e : TestDatabases::Engines()) {
            QTest::newRow(qPrintable(TestDatabases::EngineName(e) + QStringLiteral(" double click without selection")))
                << e << false;
            QTest::newRow(qPrintable(TestDatabases::EngineName(e) + QStringLiteral(" associated profiles button")))
                << e << true;
        }
    }
    void theTravelersProfiles()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, byButton);
        m_fx.Begin(engine);
        // Held by pointer so that the test can destroy the search dialog midway and see what
        // becomes of the profile window.
        auto search = std::make_unique<TfmTravelerQueryDlg>(nullptr, true);
        TfmTravelerQueryDlg &dlg = *search;
        dlg.Reset(false);
        dlg.show();
        dlg.EditFirstName->setText(QStringLiteral("John"));
        dlg.EditMiddleName->setText(QStringLiteral("Q"));
        dlg.BtnQuery->click();
        QCOMPARE(dlg.QueryListView->ItemCount(), 1);
        if (byButton)
            dlg.BtnAssociatedProfiles->click();
        else
            dlg.QueryListViewDblClick();
        QVERIFY2(m_fx.Shown.isEmpty(), qPrintable(m_fx.Shown.join(u'\n')));
        // Result 0 means that the search was not accepted: showing the profiles does not pick a
        // traveler.
        QCOMPARE(dlg.result(), 0);
        // A QPointer turns null when its object is destroyed, which the check after search.reset()
        // relies on.
        QPointer<TfmProfileQueryDlg> profiles = dlg.AssociatedProfiles;
        QVERIFY(profiles);
        QCOMPARE(profiles->PassengerNo, qint64(100));
        QCOMPARE(profiles->windowTitle(), byButton ? QStringLiteral("Associated Profiles") : QStringLiteral("Profile Query"));
        QVector<qint64> numbers;
        profiles->GetRecNoList(false, numbers);
        // Sorted because the test fixes which profiles are listed, not their order.
        std::sort(numbers.begin(), numbers.end());
        QCOMPARE(numbers, QVector<qint64>({10, 11}));
        // Opened from a row it goes with the search; from the button it stays.
        search.reset();
        QCOMPARE(profiles.isNull(), !byButton);
        // Frees the window that outlived the search in the button case; in the other case the
        // pointer is null and delete does nothing.
        delete profiles.data();
    }
};

// The dialogs are widgets, so the test needs the full application object that QTEST_MAIN creates.
QTEST_MAIN(tst_TravelerQueryDlg)
#include "tst_TravelerQueryDlg.moc"
