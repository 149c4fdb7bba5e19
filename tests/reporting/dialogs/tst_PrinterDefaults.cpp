/*
 * Opens the default printer dialog on names stored in the registry and checks what it shows and
 * what it stores on OK and on Cancel. The registry is an ini file in a temporary folder and the
 * installed printers are a fixed list of two, so the computer's own settings play no part. Both
 * tests clear the shared TReportSessionValues before they open the dialog and read it again after
 * the click.
 */
#include "framework/client/SessionRoutines.h"
#include "framework/client/TSessionValues.h"
#include "platform/RegistryStore.h"
#include "reporting/dialogs/TPrinterDefDlg.h"
#include "reporting/dialogs/TReportSessionValues.h"

#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

// The user's default printers: stored names found again without regard to
// case, a printer no longer installed falls back to the system's default.
class tst_PrinterDefaults : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, m_dir.filePath(QStringLiteral("user.ini")));
        TSessionValues::Current().LoginName = QStringLiteral("ANNA");
        TPrinterDefDlg::PrinterNames = [] { return QStringList{QStringLiteral("HP LaserJet"), QStringLiteral("Office PDF")}; };
    }

    void storedPrinter_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("index");
        // The index is the position in the list of installed printers, not in the combo box, whose
        // first entry is the system default. Office PDF is therefore 1, and the default itself is
        // -1.
        QTest::addRow("installed") << "Office PDF" << "Office PDF" << 1;
        QTest::addRow("other case") << "hp laserjet" << "HP LaserJet" << 0;
        QTest::addRow("no longer installed") << "Old Printer" << "<Windows Default Printer>" << -1;
        QTest::addRow("default") << "<WINDOWS DEFAULT PRINTER>" << "<Windows Default Printer>" << -1;
        QTest::addRow("never stored") << "" << "<Windows Default Printer>" << -1;
    }
    void storedPrinter()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QFETCH(int, index);
        for (const char *v : {"ReportPrinterDef", "CheckPrinterDef", "LabelPrinterDef"})
            SessionRoutines::SetRegString(QLatin1String(v), stored, true);
        TReportSessionValues::Current().Clear();
        // No row expects 7, so the check after OK passes only if the dialog has written the index
        // itself.
        TReportSessionValues::Current().ReportPrinterIndex = 7;
        TPrinterDefDlg dlg;
        dlg.show();
        QCOMPARE(dlg.cbReportPtr->count(), 3);
        QCOMPARE(dlg.cbReportPtr->itemText(0), QStringLiteral("<Windows Default Printer>"));
        QCOMPARE(dlg.cbReportPtr->currentText(), shown);
        QCOMPARE(dlg.cbCheckPtr->currentText(), shown);
        // The label printer's box is hidden, yet OK still stores its name and index like those of
        // the other two.
        QVERIFY(dlg.cbLabelPtr->isHidden());
        dlg.btnOk->click();
        const TReportSessionValues &s = TReportSessionValues::Current();
        QCOMPARE(s.ReportPrinterIndex, index);
        QCOMPARE(s.CheckPrinterIndex, index);
        QCOMPARE(s.LabelPrinterIndex, index);
        QCOMPARE(s.ReportPrinterName, shown);
        // OK writes back the name as shown: a stored "hp laserjet" becomes "HP LaserJet", and "Old
        // Printer" is replaced by the default entry.
        for (const char *v : {"ReportPrinterDef", "CheckPrinterDef", "LabelPrinterDef"})
            QCOMPARE(SessionRoutines::GetRegString(QLatin1String(v), QString(), true), shown);
    }

    void cancelStoresNothing()
    {
        SessionRoutines::SetRegString(QStringLiteral("ReportPrinterDef"), QStringLiteral("Office PDF"), true);
        TReportSessionValues::Current().Clear();
        TPrinterDefDlg dlg;
        dlg.show();
        // Moves the choice away from the stored Office PDF, so that a Cancel which saved anyway
        // would be noticed.
        dlg.cbReportPtr->setCurrentIndex(1);
        dlg.btnCancel->click();
        QCOMPARE(SessionRoutines::GetRegString(QStringLiteral("ReportPrinterDef"), QString(), true), QStringLiteral("Office PDF"));
        QCOMPARE(TReportSessionValues::Current().ReportPrinterIndex, -1);
        QVERIFY(TReportSessionValues::Current().ReportPrinterName.isEmpty());
    }
};

QTEST_MAIN(tst_PrinterDefaults)
#include "tst_PrinterDefaults.moc"
