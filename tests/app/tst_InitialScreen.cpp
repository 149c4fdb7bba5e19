/*
 * Checks the splash window of the program start: its version label, banner colour and frameless
 * window, and the Cancel flag, which a click sets and a later progress message can take back. Each
 * test builds its own TInitialScreen, so nothing carries over between rows.
 */
#include "VeskoVersion.h"
#include "app/TInitialScreen.h"
#include "app/TfrmSplash.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

class tst_InitialScreen : public QObject
{
    Q_OBJECT

private slots:
    void versionAndBanner()
    {
        TInitialScreen s;
        QVERIFY(s.LabelKDVVersion->text().endsWith(QStringLiteral(" " VESKO_VERSION_STR)));
        // A percent sign still in the label would be a placeholder that was not filled in.
        QVERIFY(!s.LabelKDVVersion->text().contains(QLatin1Char('%')));
        QCOMPARE(s.frmSplash1->palette().color(QPalette::Window), QColor(12, 67, 106));
        QVERIFY(s.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(!s.Cancel);
    }

    void cancelButton_data()
    {
        QTest::addColumn<bool>("clicked");
        QTest::addColumn<bool>("showAgain");
        QTest::addColumn<bool>("cancel");
        QTest::newRow("shown and clicked") << true << true << true;
        QTest::newRow("shown, not clicked") << false << true << false;
        QTest::newRow("hidden again clears the cancel") << true << false << false;
    }
    void cancelButton()
    {
        QFETCH(bool, clicked);
        QFETCH(bool, showAgain);
        QFETCH(bool, cancel);
        TInitialScreen s;
        s.show();
        s.ShowMsg(QStringLiteral("Reading settings"), true);
        QVERIFY(s.ButtonCancel->isVisible());
        QCOMPARE(s.LabelProgress->text(), QStringLiteral("Reading settings"));
        if (clicked)
            QTest::mouseClick(s.ButtonCancel, Qt::LeftButton);
        // The second message decides the outcome: with the button kept, the earlier click stays in
        // Cancel; with the button taken away, Cancel falls back to false although it was clicked.
        s.ShowMsg(QStringLiteral("Logging in"), showAgain);
        QCOMPARE(s.ButtonCancel->isVisible(), showAgain);
        QCOMPARE(s.Cancel, cancel);
    }
};

QTEST_MAIN(tst_InitialScreen)
#include "tst_InitialScreen.moc"
