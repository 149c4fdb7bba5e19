// The global defaults' pieces: the automatic-update page and the access-code prompt.

#include "app/TAutoUpdates.h"
#include "app/TfmEnableMBSDlg.h"

#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

class tst_GlobalDefaultsParts : public QObject
{
    Q_OBJECT

private slots:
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
        on.sort();
        QStringList expected = checked.split(QLatin1Char(','));
        expected.sort();
        QCOMPARE(on, expected);
        QCOMPARE(f.GroupBeta->isEnabled(), !f.RadioButtonNeverCheck->isChecked());
        QVERIFY(!f.Change);
    }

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
        f.findChild<QRadioButton *>(click)->click();
        QVERIFY(f.Change);
        QStringList got;
        const QMap<int, QString> s = f.SettingsToStore();
        for (auto it = s.cbegin(); it != s.cend(); ++it)
            got << QStringLiteral("%1=%2").arg(it.key()).arg(it.value());
        QCOMPARE(got.join(QLatin1Char(';')), stored);
    }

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
        QTest::keyClicks(dlg.Edit1, typed);
        QCOMPARE(dlg.BtnOk->isEnabled(), ok);
        QCOMPARE(dlg.Edit1->echoMode(), QLineEdit::Password);
    }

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
