#include "InterfaceConverterFixture.h"

#include "controls/TDateEdit.h"
#include "controls/TNumEdit.h"
#include "controls/TQLXComboBranch.h"
#include "framework/client/TGlobalLookupLists.h"
#include "framework/client/TSessionValues.h"
#include "interface/ui/TErrPromptDlg.h"
#include "interface/reports/TrmInterfaceInvoiceList.h"
#include "interface/ui/TSelBranch.h"
#include "interface/ui/TSelClientDlg.h"
#include "interface/ui/TSelProfileDlg.h"
#include "controls/TVKProfileEdit.h"
#include "interface/ui/TSelDateForm.h"
#include "interface/ui/TSelInvNumber.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

Q_DECLARE_METATYPE(TIntfPrompter::TErrPromptAnswer)

// The dialogs through which the person at the processing window mends a
// record: the option dialog and the invoice number, branch and date
// selections; offscreen, the invoice numbers on both engines.
class tst_InterfaceDialogs : public QObject
{
    Q_OBJECT

    TInterfaceConverterDatabases m_dbs;

private slots:
    void initTestCase()
    {
        m_dbs.Create(QStringLiteral("ifdialogs"));
        for (TSqlEngine e : TestDatabases::Engines())
            m_dbs.ExecAll(e, {QStringLiteral("insert into Branch (BranchNo, Agency_LinkNo, Name, IsActive, "
                                             "SalesInvoiceNextNo) values (3, 1, 'West', 'Y', 500)"),
                              QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, Branch_LinkNo, "
                                             "InvoiceType_LinkCode, InvoiceNumber) values (9001, 1, 3, 'S', 777)")});
        TGlobalLookupLists &l = TGlobalLookupLists::Instance();
        l.BranchList = {QStringLiteral("1\t1\tMain\t\tY"), QStringLiteral("3\t3\tWest\t\tY")};
        l.AllowedBranchList = QStringLiteral("*");
    }
    void cleanupTestCase() { m_dbs.Clear(); }

    // Each button of the option dialog is its own answer; closing it is Abort.
    void optionDialog_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<TIntfPrompter::TErrPromptAnswer>("answer");
        QTest::newRow("modify") << "BtnModify" << TIntfPrompter::epModify;
        QTest::newRow("ignore") << "BtnIgnore" << TIntfPrompter::epIgnore;
        QTest::newRow("ignore all") << "BtnIgnoreAll" << TIntfPrompter::epIgnoreAll;
        QTest::newRow("abort") << "BtnAbort" << TIntfPrompter::epAbort;
        QTest::newRow("closed") << QString() << TIntfPrompter::epAbort;
    }
    void optionDialog()
    {
        QFETCH(QString, button);
        QFETCH(TIntfPrompter::TErrPromptAnswer, answer);
        TErrPromptDlg dlg;
        QString shown;
        QTimer::singleShot(0, &dlg, [&] {
            shown = dlg.StaticText1->text();
            QVERIFY(!dlg.BtnViewSource->isEnabled());
            if (button.isEmpty())
                dlg.reject();
            else
                dlg.findChild<QPushButton *>(button)->click();
        });
        QCOMPARE(dlg.Ask(QStringLiteral("Invalid Branch Number: 7"), false), answer);
        QCOMPARE(shown, QStringLiteral("Invalid Branch Number: 7"));
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Option"));
    }

    // Number 0 draws the branch's next number; a number the branch already
    // used for the type is refused, the same number of another branch taken.
    void invoiceNumber_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<qint64>("number");
        QTest::addColumn<qint64>("branch");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("error");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " 0 proposes the next") << e << qint64(0) << qint64(3) << "S" << QString();
            QTest::newRow(n + " duplicate") << e << qint64(777) << qint64(3) << "S"
                                            << "Duplicate Invoice Number: 777";
            QTest::newRow(n + " same number, other branch") << e << qint64(777) << qint64(1) << "S" << QString();
            QTest::newRow(n + " same number, refund") << e << qint64(777) << qint64(3) << "R" << QString();
            QTest::newRow(n + " no branch") << e << qint64(5) << qint64(-1) << "S" << "Missing Branch Number";
        }
    }
    void invoiceNumber()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(qint64, number);
        QFETCH(qint64, branch);
        QFETCH(QString, type);
        QFETCH(QString, error);
        TSetupSession s(m_dbs(engine), 1);
        TSelInvNumber dlg(nullptr, s.Connection.get());
        QStringList errors;
        dlg.ShowError = [&](const QString &T) { errors << T; };
        dlg.InvType = type;
        dlg.EditInvoiceNo->SetValue(number);
        dlg.EditBranch->SetBranchNo(branch);
        const qint64 next = m_dbs.Texts(engine, QStringLiteral("select SalesInvoiceNextNo from Branch where "
                                                               "BranchNo=3")).toLongLong();
        dlg.BtnOKClick();
        QCOMPARE(errors, error.isEmpty() ? QStringList() : QStringList{error});
        QCOMPARE(dlg.result(), error.isEmpty() ? int(QDialog::Accepted) : int(QDialog::Rejected));
        if (number == 0) {
            // The branch's number, shown, and drawn from the branch.
            QVERIFY(dlg.EditInvoiceNo->Value() > 0);
            QVERIFY(qAbs(dlg.EditInvoiceNo->Value() - next) <= 1);
            QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select SalesInvoiceNextNo from Branch where BranchNo=3"))
                         .toLongLong(),
                     next + 1);
        }
    }

    // The leisure type writes the record's name as last name first; the
    // corporate type gives the name back as the record had it.
    void clientName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("leisure");
        QTest::newRow("first, middle, last") << "JOHN Q SMITH" << "SMITH/JOHN Q";
        QTest::newRow("already last first") << "SMITH/JOHN" << "SMITH/JOHN";
        QTest::newRow("one word") << "SMITH" << "SMITH/";
        QTest::newRow("blanks around") << "  JOHN  SMITH " << "SMITH/JOHN";
    }
    void clientName()
    {
        QFETCH(QString, name);
        QFETCH(QString, leisure);
        QCOMPARE(TSelClientDlg::IndividualName(name), leisure);
        TSelClientDlg dlg;
        QStringList errors;
        dlg.ShowError = [&](const QString &T) { errors << T; };
        dlg.FullName = name;
        dlg.EditClient->setText(name);
        dlg.SetProfileType(0);
        QCOMPARE(dlg.EditClient->text(), leisure);
        QCOMPARE(dlg.EditClient->ProfileTypes, int(prIndividual));
        dlg.SetProfileType(1);
        QCOMPARE(dlg.EditClient->text(), name);
        // A typed name that is no profile does not close the dialog.
        dlg.BtnOKClick();
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QCOMPARE(errors, QStringList());
        dlg.EditClient->setText(QString());
        dlg.BtnOKClick();
        QCOMPARE(errors, QStringList{QStringLiteral("Client Name Is Missing.")});
    }

    // The invoice list's itinerary and fare columns.
    void invoiceListColumns_data()
    {
        QTest::addColumn<QString>("itinerary");
        QTest::addColumn<QString>("shown");
        QTest::newRow("three cities") << "ATLDFWLAX" << "ATL/DFW/LAX";
        QTest::newRow("a short last group") << "ATLDFWL" << "ATL/DFW/L";
        QTest::newRow("one city") << "ATL" << "ATL";
        QTest::newRow("none") << "" << "";
    }
    void invoiceListColumns()
    {
        QFETCH(QString, itinerary);
        QFETCH(QString, shown);
        QCOMPARE(TrmInterfaceInvoiceList::ItineraryText(itinerary), shown);
    }

    void invoiceListFare_data()
    {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("face");
        QTest::addColumn<qint64>("base");
        QTest::addColumn<qint64>("tax1");
        QTest::addColumn<qint64>("tax2");
        QTest::addColumn<qint64>("gst");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<qint64>("foreign");
        QTest::addColumn<QString>("shown");
        QTest::newRow("total") << qint64(108000) << qint64(0) << qint64(100000) << qint64(5000) << qint64(3000)
                               << qint64(0) << "" << qint64(0) << "1,080.00";
        QTest::newRow("face value first") << qint64(108000) << qint64(120000) << qint64(0) << qint64(0) << qint64(0)
                                          << qint64(0) << "" << qint64(0) << "1,200.00";
        QTest::newRow("tax-only refund") << qint64(0) << qint64(0) << qint64(0) << qint64(-500) << qint64(-300)
                                         << qint64(-40) << "" << qint64(0) << "-8.40";
        QTest::newRow("nothing") << qint64(0) << qint64(0) << qint64(0) << qint64(0) << qint64(0) << qint64(0) << ""
                                 << qint64(0) << "0.00";
        QTest::newRow("foreign") << qint64(0) << qint64(0) << qint64(0) << qint64(0) << qint64(0) << qint64(0) << "EUR"
                                 << qint64(16500) << "EUR 165.00";
        QTest::newRow("home currency is no foreign fare")
            << qint64(0) << qint64(0) << qint64(0) << qint64(0) << qint64(0) << qint64(0) << "USD" << qint64(16500)
            << "0.00";
    }
    void invoiceListFare()
    {
        TrmInterfaceInvoiceList::TFare f;
        QFETCH(qint64, total);
        QFETCH(qint64, face);
        QFETCH(qint64, base);
        QFETCH(qint64, tax1);
        QFETCH(qint64, tax2);
        QFETCH(qint64, gst);
        QFETCH(QString, currency);
        QFETCH(qint64, foreign);
        QFETCH(QString, shown);
        f.TotalFare = total;
        f.FaceValue = face;
        f.BaseFare = base;
        f.Tax[0] = tax1;
        f.Tax[1] = tax2;
        f.ClientGST = gst;
        f.CurrencyCode = currency;
        f.ForeignFare = foreign;
        QCOMPARE(TrmInterfaceInvoiceList::FareText(f, QStringLiteral("USD")), shown);
    }

    // Vendor and agent: a name is needed, and a typed name that is no
    // profile does not close the dialog.
    void profileSelection_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("missing");
        QTest::newRow("vendor") << int(TSelProfileDlg::pkVendor) << "Select Vendor" << "Vendor Name Is Missing.";
        QTest::newRow("agent") << int(TSelProfileDlg::pkAgent) << "Select Agent ID" << "Agent Name Is Missing.";
    }
    void profileSelection()
    {
        QFETCH(int, kind);
        QFETCH(QString, caption);
        QFETCH(QString, missing);
        TSelProfileDlg dlg{TSelProfileDlg::TKind(kind)};
        QCOMPARE(dlg.windowTitle(), caption);
        QStringList errors;
        dlg.ShowError = [&](const QString &T) { errors << T; };
        dlg.BtnOKClick();
        QCOMPARE(errors, QStringList{missing});
        dlg.EditProfile->setText(QStringLiteral("NO SUCH PROFILE"));
        dlg.BtnOKClick();
        QCOMPARE(errors.size(), 1);
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
    }

    void branchMissing()
    {
        TSelBranch dlg;
        QStringList errors;
        dlg.ShowError = [&](const QString &T) { errors << T; };
        dlg.EditBranch->SetBranchNo(-1);
        dlg.BtnOKClick();
        QCOMPARE(errors, QStringList{QStringLiteral("Branch Number Is Missing.")});
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        dlg.EditBranch->SetBranchNo(3);
        dlg.BtnOKClick();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.BranchNo, 3);
    }

    // The end-of-period date itself is closed.
    void closedPeriod_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<bool>("taken");
        QTest::newRow("day before") << QDate(2026, 5, 30) << false;
        QTest::newRow("end-of-period date") << QDate(2026, 5, 31) << false;
        QTest::newRow("day after") << QDate(2026, 6, 1) << true;
    }
    void closedPeriod()
    {
        QFETCH(QDate, date);
        QFETCH(bool, taken);
        TSessionValues::Current().CachedEOPDate = QDate(2026, 5, 31);
        TSelDateForm dlg;
        QStringList shown;
        dlg.ShowInformation = [&](const QString &T) { shown << T; };
        dlg.EditIssueDate->SetValue(date);
        dlg.BtnOKClick();
        QCOMPARE(dlg.result(), taken ? int(QDialog::Accepted) : int(QDialog::Rejected));
        QCOMPARE(shown, taken ? QStringList() : QStringList{QStringLiteral("Issue Date Is In A Closed Period")});
        TSessionValues::Current().CachedEOPDate = QDate();
    }
};

QTEST_MAIN(tst_InterfaceDialogs)
#include "tst_InterfaceDialogs.moc"
