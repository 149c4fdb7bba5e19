/*
 * Operates the tax rate dialog as a user would, filling its fields and clicking its buttons, and
 * then reads the table to see what was saved. Each data row works in an agency of its own with one
 * stored rate, so rows left by earlier cases stay out of sight. Error messages go to a handler
 * that collects them, and the list of messages is emptied before each case. Changes are looked up
 * in the database only after the dialog has been closed with Button1.
 */
#include "SetupFixture.h"

#include "controls/ControlErrors.h"
#include "controls/TCDSListView.h"
#include "controls/TDecimalEdit.h"
#include "controls/TShellActions.h"
#include "foundation/system/GlobalConsts.h"
#include "setup/ui/TfmAddModifyRegionTaxRateDlg.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// The state or province tax rates dialog offscreen over two-tier sessions on
// each engine: its checks, and what a new row stores.
class tst_RegionTaxRateDlg : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    // The messages raised since init(), in order, which Qt Test calls before each data row.
    QStringList m_shown;
    // Raised before each use, so the first case gets 501. The number also serves as the key of the
    // stored row, which keeps the keys distinct.
    int m_agency = 500;

    static void Fill(TfmAddModifyRegionTaxRateDlg &Dlg, const QString &Code, const QString &Rate)
    {
        // Emptied first so that setting the code is a change even when the box already shows it;
        // Qt sends no change signal for equal text.
        Dlg.ComboBoxRegion->setCurrentText(QString());
        Dlg.ComboBoxRegion->setCurrentText(Code);
        // The old rate is removed and the new one typed key by key, so the text passes through the
        // edit's own input handling.
        Dlg.EditRate->selectAll();
        Dlg.EditRate->del();
        QTest::keyClicks(Dlg.EditRate, Rate);
    }

private slots:
    void initTestCase()
    {
        ControlErrors::SetHandler([this](QWidget *, const QString &Message) { m_shown << Message; });
        // Set before any dialog is built. The word also replaces the placeholder in the expected
        // messages, giving for example Duplicate Province Code.
        GlobalConsts::StrState = QStringLiteral("Province");
        GlobalConsts::StrStateItemList = QStringLiteral("AB\rON\rQC");
        m_dbs.Create(QStringLiteral("regiontax"));
    }
    void cleanupTestCase()
    {
        // The handler holds a pointer to this object, so it is taken out before the object goes.
        ControlErrors::SetHandler({});
        m_dbs.Clear();
    }
    void init() { m_shown.clear(); }

    void registeredForTheMenu() { QVERIFY(TShellActions::Has(QStringLiteral("TfmAddModifyRegionTaxRateDlg"))); }

    // With ON stored at 13.00%.
    void addChecks_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " no code") << e << QString() << QStringLiteral("%1 Must Be Specified");
            QTest::newRow(n + " listed code") << e << QStringLiteral("ON") << QStringLiteral("Duplicate %1 Code");
            // The duplicate check must ignore case: the stored code is in capitals.
            QTest::newRow(n + " listed code typed small") << e << QStringLiteral("on")
                                                          << QStringLiteral("Duplicate %1 Code");
            QTest::newRow(n + " new code") << e << QStringLiteral("NS") << QString();
        }
    }
    void addChecks()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, code);
        QFETCH(QString, message);
        const int agency = ++m_agency;
        // Rates are stored in hundredths of a percent, so 1300 is shown as 13.00 in the second
        // column of the list.
        m_dbs.Exec(engine, QStringLiteral("insert into RegionTaxRate (RegionTaxRateNo, RegionCode, CountryCode, TaxCode, "
                                          "Rate, Agency_LinkNo) values (:N, 'ON', 'CA', 'HST', 1300, :A)"),
                   {{QStringLiteral("N"), agency}, {QStringLiteral("A"), agency}});
        TSetupSession session(m_dbs(engine), agency);
        TfmAddModifyRegionTaxRateDlg dlg(nullptr, session.Connection.get());
        dlg.show();
        QCOMPARE(dlg.AddModifyListView->model()->data(dlg.AddModifyListView->model()->index(0, 1)).toString(),
                 QStringLiteral("13.00"));
        Fill(dlg, code, QStringLiteral("15.00"));
        QVERIFY(dlg.AddButton->isEnabled());
        dlg.AddButton->click();
        // Reading position 0 of an empty list gives an empty string, so the case without a message
        // passes through the same comparison.
        QCOMPARE(m_shown.value(0), message.arg(GlobalConsts::StrState));
        QCOMPARE(dlg.AddModifyListView->ItemCount(), message.isEmpty() ? 2 : 1);
        if (!message.isEmpty()) {
            // After a refusal the button stays enabled when the code was missing but is disabled
            // for a duplicate.
            QCOMPARE(dlg.AddButton->isEnabled(), code.isEmpty());
            return;
        }
        dlg.Button1->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        const QVariantMap p{{QStringLiteral("A"), agency}};
        // The filter on a number above 0 makes sure that the new row was saved under a real
        // number. Only a code and a rate were entered, yet NS must carry the same country and tax
        // codes as the stored row.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select RegionCode || ' ' || CountryCode || ' ' || TaxCode from "
                                                    "RegionTaxRate where Agency_LinkNo=:A and RegionTaxRateNo > 0 "
                                                    "order by RegionCode"),
                             p),
                 QStringLiteral("NS CA HST,ON CA HST"));
        // The typed 15.00 must arrive as 1500.
        QCOMPARE(m_dbs.Value(engine, QStringLiteral("select Rate from RegionTaxRate where RegionCode='NS' and "
                                                    "Agency_LinkNo=:A"),
                             p)
                     .toDouble(),
                 1500.0);
    }

    // Updating a row keeps its country and tax codes; the code of the
    // selected row itself is no duplicate.
    void updateKeepsCodes_data() { EngineRows(); }
    void updateKeepsCodes()
    {
        QFETCH(TSqlEngine, engine);
        const int agency = ++m_agency;
        m_dbs.Exec(engine, QStringLiteral("insert into RegionTaxRate (RegionTaxRateNo, RegionCode, CountryCode, TaxCode, "
                                          "Rate, Agency_LinkNo) values (:N, 'QC', 'CA', 'QST', 975, :A)"),
                   {{QStringLiteral("N"), agency}, {QStringLiteral("A"), agency}});
        TSetupSession session(m_dbs(engine), agency);
        TfmAddModifyRegionTaxRateDlg dlg(nullptr, session.Connection.get());
        dlg.show();
        // The dialog opens with its stored row already selected, so the update below needs no
        // click in the list.
        QCOMPARE(dlg.ComboBoxRegion->currentText(), QStringLiteral("QC"));
        Fill(dlg, QStringLiteral("QC"), QStringLiteral("9.98"));
        QVERIFY(dlg.UpdateButton->isEnabled());
        dlg.UpdateButton->click();
        QVERIFY(m_shown.isEmpty());
        dlg.Button1->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        const QVariantMap p{{QStringLiteral("A"), agency}};
        // The query covers the whole agency and joins its rows with commas, so a second row added
        // by mistake would give two codes instead of one.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select TaxCode from RegionTaxRate where Agency_LinkNo=:A"), p),
                 QStringLiteral("QST"));
        // The rate goes from 975 to 998, which is the typed 9.98 in hundredths of a percent.
        QCOMPARE(m_dbs.Value(engine, QStringLiteral("select Rate from RegionTaxRate where Agency_LinkNo=:A"), p)
                     .toDouble(),
                 998.0);
    }
};

QTEST_MAIN(tst_RegionTaxRateDlg)
#include "tst_RegionTaxRateDlg.moc"
