/*
 * Fills the change log with seven rows per engine and checks what two readers make of them.
 * showHistory() opens the real History window, reads its list through a hook that runs before it
 * is shown, and closes it from a timer. query() sets search parameters on the history module and
 * compares the numbers of the rows found. Both work as agency 1 on the same rows, which are
 * written once and not changed, so the expected results in the data tables depend on the exact
 * rows in initTestCase().
 */
#include "SetupFixture.h"

#include "controls/TCDSListView.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "setup/client/TDMLocalHistory.h"
#include "setup/ui/THistoryForm.h"

#include <QApplication>
#include <QPushButton>
#include <QtTest>

// The change-log reader and the History window of the edit dialogs, over a
// two-tier session on each engine.
class tst_RecordHistory : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;

    // The field name and the old and new values are the same in every row, because the tests tell
    // rows apart by the other columns.
    void Log(TSqlEngine e, qint64 No, int Agency, const QString &Table, qint64 RecNo, const QString &Action,
             const QString &User, const QDateTime &When, const QString &Description)
    {
        m_dbs.Exec(e,
                   QStringLiteral("insert into ChangeLog (ChangeLogNo, TableName, Time_Stamp, LogAction, RecNo, "
                                  "Description, FieldName, OldValue, NewValue, Agency_LinkNo, LoginName) values "
                                  "(:No, :T, :W, :A, :R, :D, 'AMOUNT', '1.00', '2.00', :Ag, :U)"),
                   {{QStringLiteral("No"), No},
                    {QStringLiteral("T"), Table},
                    {QStringLiteral("W"), When},
                    {QStringLiteral("A"), Action},
                    {QStringLiteral("R"), RecNo},
                    {QStringLiteral("D"), Description},
                    {QStringLiteral("Ag"), Agency},
                    {QStringLiteral("U"), User}});
    }

    // Walks the whole dataset and leaves it positioned at the end, so a caller that needs a
    // current row must move there again.
    static QStringList Column(TClientDataSet &Ds, const QString &Name)
    {
        QStringList values;
        for (Ds.First(); !Ds.Eof(); Ds.Next())
            values << Ds.FieldByName(Name)->AsString();
        return values;
    }

private slots:
    void initTestCase()
    {
        m_dbs.Create(QStringLiteral("history"));
        // The base time is 09:00, and the rows are placed relative to it. For payable 5 in agency
        // 1, row 2 is at 09:00, row 1 at 10:00 and row 3 two days later.
        const QDateTime day(QDate(2026, 3, 10), QTime(9, 0));
        for (TSqlEngine e : TestDatabases::Engines()) {
            // Stored out of time order, so the window's order is its own.
            Log(e, 1, 1, QStringLiteral("PAYABLE"), 5, QStringLiteral("Edit"), QStringLiteral("ANN"),
                day.addSecs(3600), QStringLiteral("second"));
            Log(e, 2, 1, QStringLiteral("PAYABLE"), 5, QStringLiteral("Insert"), QStringLiteral("ANN"), day,
                QStringLiteral("first"));
            Log(e, 3, 1, QStringLiteral("PAYABLE"), 5, QStringLiteral("View"), QStringLiteral("BOB"),
                day.addDays(2), QStringLiteral("third"));
            // Has the same record number as the payables but another table, so a reader that
            // matched on the number alone would mix the two.
            Log(e, 4, 1, QStringLiteral("PROFILE"), 5, QStringLiteral("Edit"), QStringLiteral("ANN"), day,
                QStringLiteral("profile"));
            // The latest row for payable 5, but in agency 2. Without the agency filter it would
            // head the history list.
            Log(e, 5, 2, QStringLiteral("PAYABLE"), 5, QStringLiteral("Edit"), QStringLiteral("EVE"),
                day.addDays(5), QStringLiteral("other agency"));
            // Gives the reminder table a row of its own, so the reminder cases below are not empty
            // merely because the table has no log.
            Log(e, 6, 1, QStringLiteral("ACTIVITY"), 9, QStringLiteral("Insert"), QStringLiteral("ANN"), day,
                QStringLiteral("a saved reminder"));
            // The only invoice row belongs to agency 2, so agency 1 must be told that there is no
            // history.
            Log(e, 7, 2, QStringLiteral("INVOICE"), 3, QStringLiteral("Edit"), QStringLiteral("EVE"), day,
                QStringLiteral("other agency only"));
        }
    }
    void cleanupTestCase() { m_dbs.Clear(); }

    void showHistory_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<qint64>("recNo");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("descriptions");
        QTest::addColumn<QString>("error");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            // The table name is given in mixed case while the log holds capitals, so the lookup
            // must not depend on case. Newest first turns the stored order 1, 2, 3 into 3, 1, 2,
            // that is third, second, first.
            QTest::newRow(qPrintable(n + " payable newest first")) << e << qint64(5) << "Payable"
                                                                   << "Operating Payables"
                                                                   << "third,second,first" << QString();
            QTest::newRow(qPrintable(n + " profile")) << e << qint64(5) << "PROFILE"
                                                      << "Profile"
                                                      << "profile" << QString();
            // A record that is not saved yet has no number of its own. Both -1 here and 0 in the
            // next case must end in the message.
            QTest::newRow(qPrintable(n + " unsaved reminder")) << e << qint64(-1) << "ACTIVITY"
                                                               << "Reminder" << QString()
                                                               << "No History For Reminder";
            QTest::newRow(qPrintable(n + " provisional reminder")) << e << qint64(0) << "ACTIVITY"
                                                                   << "Reminder" << QString()
                                                                   << "No History For Reminder";
            QTest::newRow(qPrintable(n + " other agency's invoice")) << e << qint64(3) << "INVOICE"
                                                                     << "Invoice" << QString()
                                                                     << "No History For Invoice";
        }
    }
    void showHistory()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(qint64, recNo);
        QFETCH(QString, table);
        QFETCH(QString, title);
        QFETCH(QString, descriptions);
        QFETCH(QString, error);
        TSetupSession session(m_dbs(engine), 1);
        // These stay empty if the hook does not run, which is what the cases with an error expect
        // of the descriptions.
        QString caption, shown, users;
        bool visible = false;
        // The hook holds references to the local variables above, so it must not stay installed
        // after this function.
        THistoryForm::BeforeShowHook() = [&](THistoryForm &Form) {
            caption = Form.windowTitle();
            shown = Column(*Form.HistoryListView->Dataset(), QStringLiteral("description")).join(QLatin1Char(','));
            users = Column(*Form.HistoryListView->Dataset(), QStringLiteral("UserId")).join(QLatin1Char(','));
            // The window is not visible yet when the hook runs. A timer of zero length fires once
            // the event loop is running, when the visible state can be read, and its click on
            // Close lets the call below return.
            QTimer::singleShot(0, &Form, [&Form, &visible] {
                visible = Form.isVisible();
                Form.BtnClose->click();
            });
        };
        const QString raised = RaisedText([&] { ShowRecordHistory(recNo, table, title, session.Connection.get()); });
        // Removed before the comparisons, because a failing QCOMPARE returns from the function at
        // once and would leave a hook with dangling references behind.
        THistoryForm::BeforeShowHook() = nullptr;
        QCOMPARE(raised, error);
        QCOMPARE(shown, descriptions);
        if (error.isEmpty()) {
            QVERIFY(visible);
            QCOMPARE(caption, title + QStringLiteral(" History"));
            // EVE appears only in rows of agency 2, so her name in the list would mean that the
            // agency filter had failed.
            QVERIFY(!users.contains(QStringLiteral("EVE")));
        }
    }

    // The criteria of the log search: an action list, a user typed in lower
    // case, a time range that is not widened to whole days.
    void query_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("logAction");
        QTest::addColumn<QString>("userID");
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<QDateTime>("to");
        QTest::addColumn<QString>("numbers");
        const QDateTime day(QDate(2026, 3, 10), QTime(9, 0));
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            // Rows 5 and 7 are missing because they belong to agency 2, although no criterion is
            // set.
            QTest::newRow(qPrintable(n + " everything")) << e << QString() << QString() << QDateTime() << QDateTime()
                                                         << "1,2,3,4,6";
            // The actions come as one text separated by commas. Insert finds 2 and 6, View finds
            // 3.
            QTest::newRow(qPrintable(n + " two actions")) << e << "Insert,View" << QString() << QDateTime()
                                                          << QDateTime() << "2,3,6";
            QTest::newRow(qPrintable(n + " user in lower case")) << e << QString() << "bob" << QDateTime()
                                                                 << QDateTime() << "3";
            // The range runs from 09:01 to 11:00 and holds only row 1 at 10:00. Widened to the
            // whole day it would also take in rows 2, 4 and 6 at 09:00.
            QTest::newRow(qPrintable(n + " hour range")) << e << QString() << QString() << day.addSecs(60)
                                                         << day.addSecs(7200) << "1";
            // Starts at 09:00 on the next day with no end. Row 3 is later than that; so is row 5,
            // but it is in the other agency.
            QTest::newRow(qPrintable(n + " from only")) << e << QString() << QString() << day.addDays(1)
                                                        << QDateTime() << "3";
        }
    }
    void query()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, logAction);
        QFETCH(QString, userID);
        QFETCH(QDateTime, from);
        QFETCH(QDateTime, to);
        QFETCH(QString, numbers);
        TSetupSession session(m_dbs(engine), 1);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalHistory>(session.Connection.get());
        dm->PrepareQuery();
        // A criterion without a value is left untouched instead of being set to an empty one, so
        // the cases also cover parameters that were never assigned. The values are set after
        // PrepareQuery() and before RunQuery().
        if (!logAction.isEmpty())
            dm->ParamByName(QStringLiteral("LogAction")).SetValue(logAction);
        if (!userID.isEmpty())
            dm->ParamByName(QStringLiteral("userID")).SetValue(userID);
        if (from.isValid())
            dm->ParamByName(QStringLiteral("timeStampFrom")).SetValue(from);
        if (to.isValid())
            dm->ParamByName(QStringLiteral("timeStampTo")).SetValue(to);
        dm->RunQuery();
        TClientDataSet &ds = *dm->MainQueryDataset();
        QList<qint64> found;
        for (ds.First(); !ds.Eof(); ds.Next())
            found << ds.FieldByName(QStringLiteral("ChangeLogNo"))->AsLargeInt();
        // Sorted by number because this test checks which rows are found, not their order.
        std::sort(found.begin(), found.end());
        QStringList texts;
        for (qint64 f : found)
            texts << QString::number(f);
        QCOMPARE(texts.join(QLatin1Char(',')), numbers);
    }
};

// The History window is a widget, so this test needs a full QApplication.
QTEST_MAIN(tst_RecordHistory)
#include "tst_RecordHistory.moc"
