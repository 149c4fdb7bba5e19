// The global defaults' pieces: the automatic-update page and the access-code prompt.

#include "app/DefaultFormValues.h"
#include "app/TAutoUpdates.h"
#include "controls/TDecimalEdit.h"
#include "app/TfmEnableMBSDlg.h"

#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

// Works without a login or a database: stored text goes straight into the page, the prompt and the
// conversion functions, so a failure here points at the piece itself and not at the saving around
// it.
class tst_GlobalDefaultsParts : public QObject
{
    Q_OBJECT

private slots:
    // An empty or N skip value means always check, and other text, even "x", means never. For beta
    // only O and Y have a meaning; the rest falls back to no beta.
    void autoUpdatesLoad_data()
    {
        QTest::addColumn<QString>("beta");
        QTest::addColumn<QString>("skip");
        QTest::addColumn<QString>("checked");
        QTest::newRow("missing") << "" << "" << "RadioButtonAlwaysCheck,RadioButtonNoBeta";
        QTest::newRow("never, opt-in") << "O" << "Y" << "RadioButtonNeverCheck,RadioButtonAllowOptInBeta";
        QTest::newRow("mandatory") << "Y" << "N" << "RadioButtonAlwaysCheck,RadioButtonMandatoryBeta";
        QTest::newRow("odd values") << "x" << "x" << "RadioButtonNeverCheck,RadioButtonNoBeta";
    }
    void autoUpdatesLoad()
    {
        QFETCH(QString, beta);
        QFETCH(QString, skip);
        QFETCH(QString, checked);
        TAutoUpdates f;
        f.Load(beta, skip);
        QStringList on;
        for (QRadioButton *b : f.findChildren<QRadioButton *>())
            if (b->isChecked())
                on << b->objectName();
        // Both lists are sorted so that the order of the buttons on the page does not matter. One
        // button from each of the two groups is expected.
        on.sort();
        QStringList expected = checked.split(QLatin1Char(','));
        expected.sort();
        QCOMPARE(on, expected);
        QCOMPARE(f.GroupBeta->isEnabled(), !f.RadioButtonNeverCheck->isChecked());
        // Filling the page from stored values must not look like a change made by the user.
        QVERIFY(!f.Change);
    }

    // The page starts from opt-in beta and always check. Choosing never yields only 1058, so the
    // stored 1056 and 1057 are left as they are.
    void autoUpdatesStore_data()
    {
        QTest::addColumn<QString>("click");
        QTest::addColumn<QString>("stored");
        QTest::newRow("never keeps the beta choice") << "RadioButtonNeverCheck" << "1058=Y";
        QTest::newRow("always, opt-in") << "RadioButtonAlwaysCheck" << "1056=Y;1057=O;1058=N";
        QTest::newRow("mandatory") << "RadioButtonMandatoryBeta" << "1056=Y;1057=Y;1058=N";
    }
    void autoUpdatesStore()
    {
        QFETCH(QString, click);
        QFETCH(QString, stored);
        TAutoUpdates f;
        f.Load(QStringLiteral("O"), QStringLiteral("N"));
        // In the "always" row this button is already checked. click() still emits clicked, so the
        // page counts as changed and gives all three settings.
        f.findChild<QRadioButton *>(click)->click();
        QVERIFY(f.Change);
        QStringList got;
        const QMap<int, QString> s = f.SettingsToStore();
        // QMap iterates in key order, which keeps the joined text stable.
        for (auto it = s.cbegin(); it != s.cend(); ++it)
            got << QStringLiteral("%1=%2").arg(it.key()).arg(it.value());
        QCOMPARE(got.join(QLatin1Char(';')), stored);
    }

    // OK needs the complete code in the same case. With no code set it stays disabled, even though
    // the empty input equals the empty code.
    void accessCode_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("ok");
        QTest::newRow("exact") << "Ab12" << "Ab12" << true;
        QTest::newRow("other case") << "Ab12" << "ab12" << false;
        QTest::newRow("prefix") << "Ab12" << "Ab1" << false;
        QTest::newRow("longer") << "Ab12" << "Ab123" << false;
        QTest::newRow("no code set") << "" << "" << false;
    }
    void accessCode()
    {
        QFETCH(QString, code);
        QFETCH(QString, typed);
        QFETCH(bool, ok);
        TfmEnableMBSDlg dlg;
        dlg.Password = code;
        dlg.Msg = QStringLiteral("Enter the access code.");
        dlg.show();
        QVERIFY(!dlg.BtnOk->isEnabled());
        // Sends key events one by one, as typing would, so "Ab123" passes through the matching
        // "Ab12" and OK has to be disabled again.
        QTest::keyClicks(dlg.Edit1, typed);
        QCOMPARE(dlg.BtnOk->isEnabled(), ok);
        QCOMPARE(dlg.Edit1->echoMode(), QLineEdit::Password);
    }

    // Goes both ways: 7.5 is stored as 750, and 750 is shown as 7.50.
    void taxRates_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("7.5") << "7.5" << "750" << "7.50";
        QTest::newRow("7.25") << "7.25" << "725" << "7.25";
        QTest::newRow("zero") << "0" << "0" << "0.00";
    }
    void taxRates()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        TDecimalEdit in;
        in.SetDecimals(2);
        in.setText(typed);
        QCOMPARE(DefaultFormValues::StoreScaled(in.Value()), stored);
        // A second edit is used so that its text can come only from the stored value.
        TDecimalEdit out;
        out.SetDecimals(2);
        out.SetValue(DefaultFormValues::ReadScaled(stored));
        QCOMPARE(out.text(), shown);
    }

    // The digits count as hundredths: "7.5" is taken as 75 and shown as 0.75, not divided by 100
    // to 0.08.
    void storedTextWithAPointIsHundredths()
    {
        TDecimalEdit out;
        out.SetDecimals(2);
        out.SetValue(DefaultFormValues::ReadScaled(QStringLiteral("7.5")));
        QCOMPARE(out.text(), QStringLiteral("0.75"));
    }

    // Index 0 is Always, 1 is Never and 2 belongs to P. Empty or unknown text takes the given
    // default, so "YES" is not read as Y.
    void dupeChoices_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("defaultIndex");
        QTest::addColumn<int>("index");
        QTest::newRow("missing 1047 Always") << "" << 0 << 0;
        QTest::newRow("missing 1050 Never") << "" << 1 << 1;
        QTest::newRow("P") << "P" << 0 << 2;
        QTest::newRow("N") << "N" << 0 << 1;
        QTest::newRow("odd") << "YES" << 1 << 1;
    }
    void dupeChoices()
    {
        QFETCH(QString, stored);
        QFETCH(int, defaultIndex);
        QFETCH(int, index);
        QCOMPARE(DefaultFormValues::DupeChoiceIndex(stored, defaultIndex), index);
        // Converts the index to its stored text and back. The default 9 is no valid index, so
        // falling back to it would show up as a mismatch.
        QCOMPARE(DefaultFormValues::DupeChoiceIndex(DefaultFormValues::DupeChoiceValue(index), 9), index);
    }

    // Checks nothing; it only saves a picture of the page, and only where the report folder
    // exists.
    void screenshot()
    {
        TAutoUpdates f;
        f.Load(QStringLiteral("O"), QStringLiteral("N"));
        f.resize(560, 420);
        f.show();
        if (QDir(QStringLiteral("/work/briefs/reports")).exists())
            f.grab().save(QStringLiteral("/work/briefs/reports/23-auto-updates.png"));
    }
};

QTEST_MAIN(tst_GlobalDefaultsParts)
#include "tst_GlobalDefaultsParts.moc"
