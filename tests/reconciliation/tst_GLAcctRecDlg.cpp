/*
 * Drives the dialog by setting its fields and clicking its buttons, then reads the outcome from
 * the widgets, from the messages a ControlErrors handler collects, and from the JEDtl rows
 * themselves. Login makes a session per engine on first use and keeps it until cleanupTestCase,
 * which releases the logins before the databases. Tests that count or change journal lines write
 * them anew first, because the rows of one engine share a database. Qt Test runs the slots in
 * declaration order, which keeps savedDefaults last.
 */
#include "GLAcctRecLines.h"
#include "../setup/LookupsLogin.h"

#include "controls/ControlErrors.h"
#include "controls/TCDSListView.h"
#include "controls/TDecimalEdit.h"
#include "controls/TQLXComboNumCDS.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "reconciliation/client/TDMLocalGLAcctRec.h"
#include "reconciliation/ui/TfmGLAcctRecDlg.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <map>

// The G/L account reconciliation window offscreen over a two-tier session
// on each engine: unequal cleared totals are red and refuse the save, equal
// ones save the marks and close.
class tst_GLAcctRecDlg : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    // Messages caught by the handler from initTestCase. A test clears the list before the action
    // it checks, so an exact comparison also proves that nothing else was reported.
    QStringList m_shown;
    std::map<int, std::unique_ptr<TLookupsLogin>> m_logins;

    // One login of agency 1 per engine: the G/L branch list needs its permissions.
    TSetupSession &Login(TSqlEngine E)
    {
        auto &login = m_logins[int(E)];
        if (!login)
            login = std::make_unique<TLookupsLogin>(m_dbs, E, 1);
        return *login->Session;
    }
    // The lines with a G/L account group 61 "Receivable Accts" holding
    // Receivables, as the login's group lists show it.
    void WriteWithAccountGroup(TSqlEngine E)
    {
        GLAcctRecLines::Write(m_dbs, E);
        // The returned session is not needed here; the call makes sure m_logins holds this
        // engine's entry before its Global is dereferenced below.
        Login(E);
        // Four data rows per engine come through here on one database, so group 61 left by the
        // previous row goes before it is inserted again.
        m_dbs.Exec(E, QStringLiteral("delete from Groups where GroupNo=61"));
        m_dbs.Exec(E, QStringLiteral("insert into Groups (GroupNo, Agency_LinkNo, Groups, GroupType_LinkNo) values "
                                     "(61, 1, 'Receivable Accts', 13)"));
        m_dbs.Exec(E, QStringLiteral("insert into GLAcctGroups (Groups_LinkNo, GL_LinkNo, Agency_LinkNo) values "
                                     "(61, 1100, 1)"));
        // The group lists of this engine's login.
        TdmLocalGlobal::SetInstance(m_logins[int(E)]->Global.get());
        // The login may date from an earlier test, before group 61 was written, so its lists are
        // read again.
        m_logins[int(E)]->Global->RefreshGroupCDS();
    }
    // Sorts the line numbers as text, so a comparison does not depend on row order. The walk
    // leaves the dataset at its end: a caller that needs a current record must select one
    // afterwards.
    static QStringList Listed(TfmGLAcctRecDlg &Dlg)
    {
        QStringList lines;
        TClientDataSet &rows = *Dlg.Dm().MainQueryDataset();
        for (rows.First(); !rows.Eof(); rows.Next())
            lines << rows.FieldByName(QStringLiteral("JEDetailNo"))->AsString();
        lines.sort();
        return lines;
    }

    static void Toggle(TfmGLAcctRecDlg &Dlg, qint64 Line)
    {
        // InvertRecord takes no line number, so the wanted line is made the current record first.
        QVERIFY(Dlg.Dm().MainQueryDataset()->Locate(QStringLiteral("JEDetailNo"), Line));
        Dlg.InvertRecord();
    }
    QString Cleared(TSqlEngine E)
    {
        return m_dbs.Texts(E, QStringLiteral("select coalesce(Cleared, '-') from JEDtl where JEDetailNo in (11, 12) "
                                             "order by JEDetailNo"));
    }

private slots:
    void initTestCase()
    {
        m_dbs.Create(QStringLiteral("glrecdlg"));
        ControlErrors::SetHandler([this](QWidget *, const QString &Message) { m_shown << Message; });
    }
    void cleanupTestCase()
    {
        ControlErrors::SetHandler({});
        m_logins.clear();
        m_dbs.Clear();
    }

    // The debit line 11 or the credit line 12 cleared alone shows red and
    // does not save; both together do.
    void balancedSave_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("second");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " debit first") << e << qint64(11) << qint64(12);
            QTest::newRow(n + " credit first") << e << qint64(12) << qint64(11);
        }
    }
    void balancedSave()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(qint64, first);
        QFETCH(qint64, second);
        GLAcctRecLines::Write(m_dbs, engine);
        TfmGLAcctRecDlg dlg(nullptr, true, Login(engine).Connection.get());
        QCOMPARE(dlg.windowTitle(), QStringLiteral("GL Account Reconciliation"));
        QCOMPARE(dlg.ComboCleared->currentText(), QStringLiteral("Not Cleared"));
        dlg.BtnQuery->click();
        QCOMPARE(dlg.Dm().MainQueryDataset()->RecordCount(), 3);
        QCOMPARE(dlg.ListView->ItemCount(), 3);
        Toggle(dlg, first);
        QCOMPARE(dlg.EditClearedDebits->Value(), qint64(first == 11 ? 10000 : 0));
        QCOMPARE(dlg.EditClearedCredits->Value(), qint64(first == 12 ? 10000 : 0));
        QVERIFY(dlg.EditClearedDebits->styleSheet().contains(QStringLiteral("#ff0000")));
        QVERIFY(dlg.EditClearedCredits->styleSheet().contains(QStringLiteral("#ff0000")));
        m_shown.clear();
        dlg.BtnOk->click();
        QCOMPARE(m_shown, QStringList{QStringLiteral("Cleared Debits and Credits Do Not Match -- Cannot Save")});
        QVERIFY(dlg.result() != QDialog::Accepted);
        QCOMPARE(Cleared(engine), QStringLiteral("-,N"));
        // Apply refuses the same way and the window stays.
        m_shown.clear();
        // click() does nothing on a disabled button, so a disabled Apply would otherwise show up
        // as a missing message.
        QVERIFY(dlg.BtnApply->isEnabled());
        dlg.BtnApply->click();
        QCOMPARE(m_shown, QStringList{QStringLiteral("Cleared Debits and Credits Do Not Match -- Cannot Save")});
        QCOMPARE(Cleared(engine), QStringLiteral("-,N"));
        // The first line is still marked after two refused saves, so this one toggle balances the
        // totals at 10000 each.
        Toggle(dlg, second);
        QCOMPARE(dlg.EditClearedDebits->Value(), qint64(10000));
        QCOMPARE(dlg.EditClearedCredits->Value(), qint64(10000));
        QVERIFY(dlg.EditClearedDebits->styleSheet().isEmpty());
        dlg.BtnOk->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(Cleared(engine), QStringLiteral("Y,Y"));
    }

    // The account group picked selects its accounts' lines; an account typed
    // as well wins over it.
    void accountCriterion_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("account");
        QTest::addColumn<bool>("group");
        QTest::addColumn<QStringList>("lines");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " account") << e << "1000" << false << QStringList{"11", "21"};
            QTest::newRow(n + " group") << e << "" << true << QStringList{"12"};
            QTest::newRow(n + " account and group") << e << "1000" << true << QStringList{"11", "21"};
            QTest::newRow(n + " neither") << e << "" << false << QStringList{"11", "12", "21", "22"};
        }
    }
    void accountCriterion()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, account);
        QFETCH(bool, group);
        QFETCH(QStringList, lines);
        WriteWithAccountGroup(engine);
        TfmGLAcctRecDlg dlg(nullptr, true, Login(engine).Connection.get());
        QCOMPARE(dlg.ComboGLAcctGroup->Value(), qint64(-1));
        QCOMPARE(dlg.ComboGLBranchGroup->Value(), qint64(-1));
        dlg.EditGLNo->setText(account);
        if (group)
            dlg.ComboGLAcctGroup->SetValue(61);
        dlg.ComboCleared->setCurrentIndex(0);
        dlg.BtnQuery->click();
        QCOMPARE(Listed(dlg), lines);
        QCOMPARE(dlg.ListView->ItemCount(), lines.size());
    }

    // Edit opens the line's journal entry; after OK the list is read again.
    void editEntry_data() { EngineRows(); }
    void editEntry()
    {
        QFETCH(TSqlEngine, engine);
        GLAcctRecLines::Write(m_dbs, engine);
        TfmGLAcctRecDlg dlg(nullptr, true, Login(engine).Connection.get());
        QList<qint64> opened;
        // The OpenJE lambda captures this by reference, so changing it later changes the answer of
        // the next Edit click.
        int answer = QDialog::Rejected;
        dlg.OpenJE = [&](qint64 JE) {
            opened << JE;
            m_dbs.Exec(engine, QStringLiteral("delete from JEDtl where JEDetailNo=22"));
            return answer;
        };
        dlg.BtnQuery->click();
        QCOMPARE(Listed(dlg), QStringList({"11", "12", "22"}));
        dlg.ListView->SelectRow(dlg.ListView->ItemCount() - 1);
        // Listed left the dataset at its end, so the record is set from the selected row.
        // ItemIndex counts from 0 and record numbers from 1: row 2 is record 3.
        dlg.ListView->SetCurrentRecNo(dlg.ListView->ItemIndex() + 1);
        const qint64 je = dlg.Dm().MainQueryDataset()->FieldByName(QStringLiteral("JERecord_LinkNo"))->AsLargeInt();
        dlg.BtnEdit->click();
        QCOMPARE(opened, QList<qint64>{je});
        // Cancelled: the list stays as it was.
        QCOMPARE(Listed(dlg), QStringList({"11", "12", "22"}));
        answer = QDialog::Accepted;
        GLAcctRecLines::Write(m_dbs, engine);
        dlg.ListView->SelectRow(0);
        dlg.BtnEdit->click();
        QCOMPARE(Listed(dlg), QStringList({"11", "12"}));
        QCOMPARE(dlg.ListView->ItemCount(), 2);
    }

    // Criteria saved as the user's defaults come back when the window is
    // shown. Last: the defaults stay saved.
    void savedDefaults()
    {
        TDMAppServerClient::SetProcessConnection(Login(TSqlEngine::Firebird).Connection.get());
        {
            // The inner scope destroys this window before the second one opens, so "All" and
            // "Posted" can reach the second only through the saved defaults.
            TfmGLAcctRecDlg first(nullptr, true, Login(TSqlEngine::Firebird).Connection.get());
            first.show();
            QCOMPARE(first.ComboCleared->currentText(), QStringLiteral("Not Cleared"));
            first.ComboCleared->setCurrentIndex(0);
            first.ComboPosted->setCurrentIndex(2);
            first.ApplySaveChoice(TfmBaseKDVDlg::scPerUser, QStringLiteral("Mine"), true, true);
        }
        m_shown.clear();
        TfmGLAcctRecDlg dlg(nullptr, true, Login(TSqlEngine::Firebird).Connection.get());
        dlg.show();
        TDMAppServerClient::SetProcessConnection(nullptr);
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'|')));
        QCOMPARE(dlg.ComboCleared->currentText(), QStringLiteral("All"));
        QCOMPARE(dlg.ComboPosted->currentText(), QStringLiteral("Posted"));
    }
};

QTEST_MAIN(tst_GLAcctRecDlg)
#include "tst_GLAcctRecDlg.moc"
