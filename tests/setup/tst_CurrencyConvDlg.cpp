/*
 * Drives the conversion rates dialog with simulated typing and clicks and compares the outcome
 * with the database. Each data row seeds one EUR to CAD rate in a fresh agency, opens the dialog
 * on a session of that agency and tries to add a second rate. Messages raised through
 * ControlErrors land in m_shown, where a refused row must leave its text. Accepted rows go on to
 * Ok and are read back with SQL.
 */
#include "SetupFixture.h"

#include "controls/ControlErrors.h"
#include "controls/TCDSListView.h"
#include "controls/TDateEdit.h"
#include "controls/TDecimalEdit.h"
#include "controls/TShellActions.h"
#include "setup/ui/TfmAddModifyCurrencyConvDlg.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// The conversion rates dialog offscreen over two-tier sessions on each
// engine: its checks in order and what Ok stores.
class tst_CurrencyConvDlg : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    QStringList m_shown;
    // Raised before use, so the first data row works in agency 701 and the counts by agency never
    // include another row's rates.
    int m_agency = 700;

    // Clears the edit and types through key events, so the dialog sees the change as user input.
    // An empty Text just leaves the edit blank, which the "no currency" row needs.
    static void Type(QLineEdit *Edit, const QString &Text)
    {
        Edit->selectAll();
        Edit->del();
        QTest::keyClicks(Edit, Text);
    }

private slots:
    void initTestCase()
    {
        ControlErrors::SetHandler([this](QWidget *, const QString &Message) { m_shown << Message; });
        m_dbs.Create(QStringLiteral("convrate"));
    }
    void cleanupTestCase()
    {
        // The handler captures this, so it is taken out while the test object still exists.
        ControlErrors::SetHandler({});
        m_dbs.Clear();
    }
    void init() { m_shown.clear(); }

    void registeredForTheMenu() { QVERIFY(TShellActions::Has(QStringLiteral("TfmAddModifyCurrencyConvDlg"))); }

    // With EUR listed from 2026-03-01.
    void addChecks_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("message");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " home currency") << e << QStringLiteral("CAD") << QDate(2026, 4, 1)
                                                << QStringLiteral("From Currency Must Be Different Than To Currency");
            QTest::newRow(n + " no currency") << e << QString() << QDate(2026, 4, 1)
                                              << QStringLiteral("Currency Must Be Specified");
            // Lower-case "eur" must still collide with the stored EUR rate of the same day.
            QTest::newRow(n + " same currency and date") << e << QStringLiteral("eur") << QDate(2026, 3, 1)
                                                         << QStringLiteral("Duplicate Conversion Rate Code and Date");
            QTest::newRow(n + " same currency, other date") << e << QStringLiteral("EUR") << QDate(2026, 3, 2)
                                                            << QString();
            QTest::newRow(n + " other currency, same date") << e << QStringLiteral("GBP") << QDate(2026, 3, 1)
                                                            << QString();
        }
    }
    void addChecks()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, from);
        QFETCH(QDate, date);
        QFETCH(QString, message);
        const int agency = ++m_agency;
        // RateValue holds ten-thousandths: 14500 is listed as 1.4500. ConvRateNo is set equal to
        // the agency number, so the later queries can pick out the added row by ConvRateNo <>
        // Agency_LinkNo.
        m_dbs.Exec(engine, QStringLiteral("insert into ConvRate (ConvRateNo, Agency_LinkNo, RateDate, RatePeriod, "
                                          "RateValue, FromCurr, ToCurr) values (:N, :A, :D, 0, 14500, 'EUR', 'CAD')"),
                   {{QStringLiteral("N"), agency},
                    {QStringLiteral("A"), agency},
                    {QStringLiteral("D"), QDateTime(QDate(2026, 3, 1), QTime(0, 0))}});
        TSetupSession session(m_dbs(engine), agency);
        TfmAddModifyCurrencyConvDlg dlg(nullptr, session.Connection.get(), QStringLiteral("CAD"));
        dlg.show();
        QCOMPARE(dlg.AddModifyListView->model()->data(dlg.AddModifyListView->model()->index(0, 1)).toString(),
                 QStringLiteral("1.4500"));
        dlg.NewButton->click();
        QCOMPARE(dlg.EditTo->text(), QStringLiteral("CAD"));
        QCOMPARE(dlg.EditDate->Value(), QDate::currentDate());
        // SetValue is a change made by code, so textEdited is emitted by hand to make it count as
        // the user's edit.
        dlg.EditDate->SetValue(date);
        emit dlg.EditDate->textEdited(dlg.EditDate->text());
        Type(dlg.EditFrom, from);
        Type(dlg.EditRate, QStringLiteral("1.2345"));
        QVERIFY(dlg.AddButton->isEnabled());
        dlg.AddButton->click();
        // value(0) gives an empty string when nothing was shown, so this one comparison also
        // covers the rows that must pass without a message.
        QCOMPARE(m_shown.value(0), message);
        QCOMPARE(dlg.AddModifyListView->ItemCount(), message.isEmpty() ? 2 : 1);
        if (!message.isEmpty())
            return;
        dlg.Button1->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        const QVariantMap p{{QStringLiteral("A"), agency}, {QStringLiteral("F"), from.toUpper()}};
        QCOMPARE(m_dbs.Value(engine, QStringLiteral("select count(*) from ConvRate where Agency_LinkNo=:A"), p).toInt(),
                 2);
        // The typed 1.2345 is stored as 12345, the same scaling as in the seeded row.
        QCOMPARE(m_dbs.Value(engine, QStringLiteral("select RateValue from ConvRate where Agency_LinkNo=:A and "
                                                    "FromCurr=:F and ConvRateNo <> Agency_LinkNo"),
                             p)
                     .toDouble(),
                 12345.0);
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select ToCurr from ConvRate where Agency_LinkNo=:A and "
                                                    "ConvRateNo <> Agency_LinkNo"),
                             p),
                 QStringLiteral("CAD"));
    }
};

QTEST_MAIN(tst_CurrencyConvDlg)
#include "tst_CurrencyConvDlg.moc"
