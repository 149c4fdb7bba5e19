/*
 * Operates the reconciliation windows through their buttons and edits, then checks the client
 * dataset behind the list, the balance fields and the rows in the database. The common window base
 * is tested through a small subclass with its own data module, the bank window and its statement
 * file wizard through a login kept per engine. Prepared writes the same three payments again for
 * each test, so marks saved by one do not reach the next. Questions, file names and payment
 * windows are replaced by callbacks, which must be assigned before the click that calls them.
 */
#include "../setup/NewSetupData.h"
#include "../setup/LookupsLogin.h"
#include "../setup/SetupFixture.h"

#include "controls/ControlErrors.h"
#include "controls/ListViewSortSettings.h"
#include "controls/TCDSListView.h"
#include "foundation/text/FormatSettings.h"
#include "framework/client/SessionRoutines.h"
#include "platform/RegistryStore.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "reconciliation/client/TDMLocalBankRec.h"
#include "controls/TDateEdit.h"
#include "controls/TDecimalEdit.h"
#include "reconciliation/ui/TfmBankRecDlg.h"
#include "reconciliation/ui/TfmBaseReconciliationDlg.h"
#include "reconciliation/ui/TfmBankRecFromFileDlg.h"
#include "reporting/dialogs/TfmBaseReportDlg.h"

#include <QFile>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QStackedWidget>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <map>

using namespace NewSetupData;

namespace
{
// The window base over the bank payments: cleared means a clearing date.
class TMarksDlg : public TfmBaseReconciliationDlg
{
public:
    // m_dm owns the data module and LocalRecDM merely points to it for the base class. The two
    // columns added here are also what exportAll finds in the header of its file.
    explicit TMarksDlg(TDMAppServerClient *C) : TfmBaseReconciliationDlg(nullptr, true)
    {
        m_dm = TDMBaseLocalDatasnap::Create<TDMLocalBankRec>(C);
        LocalRecDM = m_dm.get();
        TCDSListColumns &cols = ListView->QueryColFields();
        cols.Add(QStringLiteral("PaymentNo"), QStringLiteral("PaymentNo"));
        cols.Add(QStringLiteral("Amount"), QStringLiteral("Amount"));
        ListView->SetDataset(m_dm->MainQueryDataset());
    }
    TDMLocalBankRec &Dm() { return *m_dm; }
    // Counts the calls of UpdateBalances, so a test can tell that the balances were refreshed even
    // when no mark changed.
    int Balances = 0;
    qint64 Deposits = 0;

    // Flips the current record with 31 March as the clearing date. Deposits is passed by reference
    // and carries its total from call to call, while the other three totals start at zero and are
    // dropped. Enabling Apply is part of the job here: marks() expects it after the first Invert.
    void InvertRecord() override
    {
        qint64 ud = 0, w = 0, uw = 0;
        m_dm->InvertRecord(QDateTime(QDate(2026, 3, 31), QTime(0, 0)), Deposits, ud, w, uw);
        BtnApply->setEnabled(true);
    }
    // Reads the current record of the dataset, so the caller has to stand on the right row first.
    bool IsCleared() override { return !m_dm->MainQueryDataset()->FieldByName(QStringLiteral("DateCleared"))->IsNull(); }
    void UpdateBalances() override { ++Balances; }
    // The period is March 2026 on bank 1. With these values the query returns the uncleared
    // payments 401 and 402 as well as 403, which cleared on 8 March.
    void SetQueryParams(TParams &P) override
    {
        P.ParamByName(QStringLiteral("DateCleared1")).SetAsDateTime(Day(3, 1));
        P.ParamByName(QStringLiteral("DateCleared2")).SetAsDateTime(Day(3, 31));
        P.ParamByName(QStringLiteral("DateCleared3")).SetAsDateTime(Day(3, 31));
        P.ParamByName(QStringLiteral("Bank_LinkNo")).SetAsInteger(1);
    }
    void SaveChanges() override { m_dm->ApplyUpdates(QStringLiteral("Bank Rec")); }
    void CopyRefreshedRecord() override {}

private:
    std::unique_ptr<TDMLocalBankRec> m_dm;
};

// Gives one text per payment, the number followed by * when it has a clearing date: 401 uncleared
// is "401", 403 cleared is "403*". Sorting makes the result independent of the list's order. The
// walk leaves the dataset at its end, so a caller that needs a certain record must find it again
// afterwards.
QStringList Marks(TClientDataSet &Ds)
{
    QStringList marks;
    for (Ds.First(); !Ds.Eof(); Ds.Next())
        marks << QStringLiteral("%1%2")
                     .arg(Ds.FieldByName(QStringLiteral("PaymentNo"))->AsLargeInt())
                     .arg(Ds.FieldByName(QStringLiteral("DateCleared"))->IsNull() ? "" : "*");
    marks.sort();
    return marks;
}
} // namespace

// The reconciliation window base offscreen over the bank payments of a
// two-tier session on each engine.
class tst_ReconciliationDlg : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    // Declared after m_dbs and therefore destroyed before it, the same order cleanupTestCase
    // follows.
    std::map<int, std::unique_ptr<TLookupsLogin>> m_logins;

    // One login of agency 1 per engine: the bank list needs its permissions.
    TDMAppServerClient *Login(TSqlEngine E)
    {
        // The login is made on first use and then shared by the tests of that engine. The pointer
        // handed out stays owned by the session in the map and is valid until cleanupTestCase.
        auto &login = m_logins[int(E)];
        if (!login)
            login = std::make_unique<TLookupsLogin>(m_dbs, E, 1);
        return login->Session->Connection.get();
    }

    TDb Db(TSqlEngine e)
    {
        return {[this, e](const QString &Sql, const QVariantMap &P) { m_dbs.Exec(e, Sql, P); },
                [this, e](const QString &Sql, const QVariantMap &P) { return m_dbs.Value(e, Sql, P); }};
    }

    // Amounts are in cents: 401 is an uncleared deposit of 100.00, 402 an uncleared withdrawal of
    // 40.00, and 403 a deposit of 25.00 cleared on 8 March. The balances expected in the tests are
    // worked out from these three. The session returned is for windows that need a connection of
    // their own; other callers drop it and keep just the rows.
    std::unique_ptr<TSetupSession> Prepared(TSqlEngine e)
    {
        const TDb db = Db(e);
        Clear(db, {QStringLiteral("PAYMENT"), QStringLiteral("Bank")});
        AddBankRecCodes(db);
        AddBank(db, 1, 0);
        AddPayment(db, 401, 1, 1, 10000, Day(3, 3), {});
        AddPayment(db, 402, 1, 2, -4000, Day(3, 4), {});
        AddPayment(db, 403, 1, 1, 2500, Day(3, 6), Day(3, 8));
        return std::make_unique<TSetupSession>(m_dbs(e), 1);
    }

    // The bank window on bank 1 for March 2026.
    std::unique_ptr<TfmBankRecDlg> BankWindow(TSqlEngine E)
    {
        auto dlg = std::make_unique<TfmBankRecDlg>(nullptr, true, Login(E));
        // The callback answers for the bank list, so no entry has to be chosen there. It must be
        // in place before the query asks for the bank.
        dlg->SelectedBank = [] { return 1; };
        dlg->EditDateFrom->SetValue(QDate(2026, 3, 1));
        dlg->EditDateTo->SetValue(QDate(2026, 3, 31));
        return dlg;
    }

    // The window over the prepared payments, queried.
    std::unique_ptr<TfmBankRecDlg> QueriedBankWindow(TSqlEngine E)
    {
        Prepared(E);
        auto dlg = BankWindow(E);
        dlg->BtnQuery->click();
        return dlg;
    }

    // Removes the values a window stores under its key, such as the key followed by Width. The
    // sync writes the removal out, so a store opened afterwards sees it.
    static void ForgetPlacement(const QString &Key)
    {
        auto store = RegistryStore::Open(RegistryStore::TRoot::CurrentUser);
        store->beginGroup(RegistryStore::KeyPath(SessionRoutines::WindowPositionKey()));
        for (const char *v : {"Width", "Height", "Top", "Left", "Maximized", "Continue"})
            store->remove(Key + QString::fromLatin1(v));
        store->endGroup();
        store->sync();
    }
    // Opens the store anew for each read. A value that was never written comes back as an invalid
    // QVariant, which placement() uses to tell stored from not stored.
    static QVariant Placement(const QString &Name)
    {
        auto store = RegistryStore::Open(RegistryStore::TRoot::CurrentUser);
        store->beginGroup(RegistryStore::KeyPath(SessionRoutines::WindowPositionKey()));
        return store->value(Name);
    }

private slots:
    void initTestCase() { m_dbs.Create(QStringLiteral("recdlg")); }
    void cleanupTestCase()
    {
        // The logins hold sessions on the databases, so they are closed before the databases are
        // cleared.
        m_logins.clear();
        m_dbs.Clear();
    }

    void marks_data() { EngineRows(); }
    void marks()
    {
        QFETCH(TSqlEngine, engine);
        auto s = Prepared(engine);
        // The window borrows the session's connection. Because s is declared first, it is
        // destroyed last and outlives the window.
        TMarksDlg dlg(s->Connection.get());
        // Before a query the list is in view, empty, and its buttons wait.
        QVERIFY(dlg.GroupBox1->isVisibleTo(&dlg));
        QCOMPARE(dlg.ListView->ItemCount(), 0);
        for (QPushButton *b : {dlg.BtnToggleClosed, dlg.BtnInvert, dlg.BtnClearAll, dlg.BtnRefresh})
            QVERIFY2(!b->isEnabled(), qPrintable(b->text()));
        dlg.BtnQuery->click();
        QVERIFY(dlg.GroupBox1->isVisibleTo(&dlg));
        QVERIFY(dlg.BtnInvert->isEnabled());
        QVERIFY(dlg.BtnPrint->isEnabled());
        QVERIFY(dlg.BtnToggleClosed->isEnabled());
        // Apply waits for a change to save, and a query is none.
        QVERIFY(!dlg.BtnApply->isEnabled());
        TClientDataSet &rows = *dlg.Dm().MainQueryDataset();
        const QStringList fetched{"401", "402", "403*"};
        QCOMPARE(Marks(rows), fetched);

        // Invert goes through all rows and flips each one: 401 and 402 gain a date and 403 loses
        // its own. A second click therefore restores the fetched marks.
        dlg.BtnInvert->click();
        QCOMPARE(Marks(rows), (QStringList{"401*", "402*", "403"}));
        QVERIFY(dlg.BtnApply->isEnabled());
        dlg.BtnInvert->click();
        QCOMPARE(Marks(rows), fetched);
        // Clear means marking as cleared, not removing marks. Rows that already have a date are
        // left alone, so unlike Invert a second click changes nothing.
        dlg.BtnClearAll->click();
        QCOMPARE(Marks(rows), (QStringList{"401*", "402*", "403*"}));
        dlg.BtnClearAll->click();
        QCOMPARE(Marks(rows), (QStringList{"401*", "402*", "403*"}));

        // No row selected: nothing flips, the balances still follow.
        dlg.ListView->clearSelection();
        const int before = dlg.Balances;
        dlg.BtnToggleClosed->click();
        QCOMPARE(Marks(rows), (QStringList{"401*", "402*", "403*"}));
        QCOMPARE(dlg.Balances, before + 1);
        // One row: it flips and the next row is selected.
        dlg.ListView->SelectRow(0);
        // The space key acts like the toggle button on the selected row.
        QTest::keyClick(dlg.ListView, Qt::Key_Space);
        // All three were cleared, so the flipped payment is the one without a star. Which payment
        // stands in row 0 depends on the list's order, hence the count over all three numbers.
        QCOMPARE(Marks(rows).count(QStringLiteral("401")) + Marks(rows).count(QStringLiteral("402")) +
                     Marks(rows).count(QStringLiteral("403")),
                 1);
        QCOMPARE(dlg.ListView->SelectedRows(), QVector<int>{1});
    }

    // Export writes a header and every row, not only the selected one.
    void exportAll_data() { EngineRows(); }
    void exportAll()
    {
        QFETCH(TSqlEngine, engine);
        auto s = Prepared(engine);
        TMarksDlg dlg(s->Connection.get());
        dlg.BtnQuery->click();
        // With one row selected, an export of the selection would give two lines instead of four.
        dlg.ListView->SelectRow(1);
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("list"));
        // The name is given without an extension; the export adds .txt itself, as the file opened
        // below shows.
        dlg.AskExportFileName = [&] { return name; };
        dlg.BtnExportClick();
        QFile f(name + QStringLiteral(".txt"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Accepts both kinds of line end and drops the empty part after the last one, which leaves
        // the header and three payments.
        const QStringList lines = QString::fromLocal8Bit(f.readAll()).split(QRegularExpression(QStringLiteral("\r?\n")),
                                                                             Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines.first(), QStringLiteral("PaymentNo\tAmount"));
        QVERIFY(lines.at(1).contains(QLatin1Char('\t')));
    }

    // A deposit of 100.00 cleared over a beginning balance of 1,000.00
    // reconciles a statement ending at 1,100.00.
    void bankBalances_data() { EngineRows(); }
    void bankBalances()
    {
        QFETCH(TSqlEngine, engine);
        Prepared(engine);
        // Moves 403 before the period: cleared on 8 February with 975.00, it is no longer listed
        // and counts towards the beginning balance instead.
        m_dbs.Exec(engine, QStringLiteral("update PAYMENT set DateCleared=:D, Amount=97500 where PaymentNo=403"),
                   {{"D", Day(2, 8)}});
        // The bank list of a logged-in user of agency 1.
        TfmBankRecDlg dlg(nullptr, true, Login(engine));
        dlg.SelectedBank = [] { return 1; };
        QStringList asked;
        bool answer = false;
        // Collects each question and returns the current value of answer, so the test can switch
        // from No to Yes without assigning a new callback.
        dlg.AskYesNo = [&](const QString &Q) {
            asked << Q;
            return answer;
        };
        dlg.EditDateFrom->SetValue(QDate(2026, 3, 1));
        dlg.EditDateTo->SetValue(QDate(2026, 3, 31));
        dlg.EditStmtEndingBalance->SetValue(110000);
        dlg.BtnQuery->click();
        QCOMPARE(dlg.EditBeginningBalance->Value(), qint64(97500));
        QCOMPARE(dlg.EditUnclearedDeposit->Value(), qint64(10000));
        QCOMPARE(dlg.EditUnclearedWithdrawal->Value(), qint64(-4000));
        QCOMPARE(dlg.ListView->ItemCount(), 2);
        // Nothing changed: OK saves without asking (and closes).
        QVERIFY(dlg.FindPayment(401, false));
        QVERIFY(!dlg.IsCleared());
        // Typing over the queried 975.00 makes the sums come out even: 1,000.00 plus the deposit
        // of 100.00 gives 1,100.00, equal to the statement, so the variance is 0. The withdrawal
        // of 40.00 is still uncleared, which brings the uncleared ending balance to 1,060.00.
        dlg.EditBeginningBalance->SetValue(100000);
        QVERIFY(dlg.FindPayment(401, true));
        QCOMPARE(dlg.EditDeposit->Value(), qint64(10000));
        QCOMPARE(dlg.EditEndingBalance->Value(), qint64(110000));
        QCOMPARE(dlg.EditVariance->Value(), qint64(0));
        QCOMPARE(dlg.EditUnclearedEndingBalance->Value(), qint64(106000));
        // Found again with ClearItem, it stays cleared.
        QVERIFY(dlg.FindPayment(401, true));
        QVERIFY(dlg.IsCleared());
        // 403 was cleared before the period and is not in the list, so there is nothing to find or
        // tick.
        QVERIFY(!dlg.FindPayment(403, true));

        // No keeps the window and the marks.
        dlg.BtnOk->click();
        // The variance is 0, so the question about the marks is the only one. Answered with No, it
        // leaves the database without a clearing date, while the window still shows the mark.
        QCOMPARE(asked, QStringList{"1 Payment(s) Will Be Marked Cleared and 0 Will Be Marked Uncleared. Continue?"});
        QVERIFY(dlg.FindPayment(401, false));
        QVERIFY(dlg.IsCleared());
        QVERIFY(m_dbs.Value(engine, QStringLiteral("select DateCleared from PAYMENT where PaymentNo=401")).isNull());
        answer = true;
        dlg.BtnApply->click();
        // The date saved is 31 March, the end of the period, and not the payment's own date of 3
        // March.
        QCOMPARE(m_dbs.Value(engine, QStringLiteral("select DateCleared from PAYMENT where PaymentNo=401")).toDateTime(),
                 Day(3, 31));
        asked.clear();
        // Apply has already saved the mark, so OK finds no change left and closes without a
        // question.
        dlg.BtnOk->click();
        QVERIFY(asked.isEmpty());
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(TfmBankRecDlg::CodeLabel(5), QStringLiteral("Check"));
        // A code without a label gives an empty text.
        QVERIFY(TfmBankRecDlg::CodeLabel(8).isEmpty());
    }

    // The printout: the list, the bank and period as subtitle, and the
    // balances under it with the ending balance summed in cents.
    void bankPrintout_data() { EngineRows(); }
    void bankPrintout()
    {
        QFETCH(TSqlEngine, engine);
        auto window = QueriedBankWindow(engine);
        TfmBankRecDlg &dlg = *window;
        // With 403 already cleared, ticking these two puts all three payments into the printed
        // totals.
        QVERIFY(dlg.FindPayment(401, true));
        QVERIFY(dlg.FindPayment(402, true));
        dlg.EditBeginningBalance->SetValue(123456);
        QStringList opened;
        auto open = TfmBaseReportDlg::OpenFile;
        // OpenFile is static and shared by all report windows. It is replaced to catch the name of
        // the finished file instead of opening it, and put back right after printing.
        TfmBaseReportDlg::OpenFile = [&](const QString &F) { opened << F; };
        dlg.PrintList(3);
        TfmBaseReportDlg::OpenFile = open;
        QCOMPARE(opened.size(), 1);
        QFile f(opened.first());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromLatin1(f.readAll());
        QVERIFY(dlg.PrintSubTitle().startsWith(QStringLiteral("Bank: ")));
        QVERIFY(dlg.PrintSubTitle().endsWith(QStringLiteral(", Date Cleared: ") + dlg.EditDateFrom->text() +
                                             QStringLiteral(" - ") + dlg.EditDateTo->text()));
        // Every payment listed, then the four balances in order.
        qsizetype at = -1;
        // Each search starts behind the previous hit, so the order is tested along with the text;
        // a missing text gives -1, which is never above at. The first -40.00 is the row of 402,
        // listed after 403, and the second is the withdrawals total. The ending balance is
        // 1,234.56 + 125.00 - 40.00 = 1,319.56.
        for (const char *line : {"401", "403", "-40.00", "Beginning Balance:", "1,234.56", "Deposits:", "125.00",
                                 "Withdrawals:", "-40.00", "Ending Balance:", "1,319.56"}) {
            const qsizetype next = text.indexOf(QLatin1String(line), at + 1);
            QVERIFY2(next > at, line);
            at = next;
        }
    }

    // The statement file wizard over the bank window: a line with the
    // check number and amount of a payment ticks it at the finish, one with
    // another amount shows the error and ticks nothing, a cleared payment
    // matched by amount and date stays cleared.
    void bankFromFile_data() { EngineRows(); }
    void bankFromFile()
    {
        QFETCH(TSqlEngine, engine);
        Prepared(engine);
        auto window = BankWindow(engine);
        TfmBankRecDlg &dlg = *window;
        QVERIFY(!dlg.BtnReconcile->isEnabled());
        dlg.BtnQuery->click();
        QVERIFY(dlg.BtnReconcile->isEnabled());
        dlg.BtnReconcile->click();
        // A QPointer turns null when the wizard is deleted, which is how the test later sees that
        // finishing has destroyed it.
        QPointer<TfmBankRecFromFileDlg> wizard = dlg.BankRecFromFileDlg;
        QVERIFY(wizard);
        QCOMPARE(wizard->windowTitle(), QStringLiteral("Bank Rec From File"));
        QVERIFY(!wizard->BtnPrevious->isEnabled());
        for (QComboBox *role : wizard->RoleCombos)
            QCOMPARE(role->currentIndex(), -1);

        QStringList shown;
        // SetHandler returns the handler it replaces. The new one writes into the local list
        // shown, so the old one is put back before the test ends.
        auto handler = ControlErrors::SetHandler([&](QWidget *, const QString &M) { shown << M; });
        wizard->BtnNext->click();
        QCOMPARE(shown, QStringList{QStringLiteral("Filename Must Be Specified")});
        QCOMPARE(wizard->PageControl->currentIndex(), 0);

        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("statement.csv"));
        // The dates in the file are written in the short date format currently in force, so the
        // test does not depend on the regional settings.
        const QString fmt = TFormatSettings::Current().ShortDateFormat;
        QFile csv(name);
        QVERIFY(csv.open(QIODevice::WriteOnly));
        // The first line agrees with 401 in number and amount. The second names 402 but says
        // -45.00 where the payment is -40.00. The third has no check number and is dated 5 March,
        // one day before payment 403 of 25.00, so it can be matched by amount and a nearby date.
        csv.write(QStringLiteral("\"%1\",\"100.00\",\"*\",\"401\",\"DEPOSIT\"\n"
                                 "\"%2\",\"-45.00\",\"*\",\"402\",\"CHECK\"\n"
                                 "\"%3\",\"25.00\",\"*\",\"\",\"BANK\"\n")
                      .arg(QDate(2026, 3, 3).toString(fmt), QDate(2026, 3, 4).toString(fmt),
                           QDate(2026, 3, 5).toString(fmt))
                      .toLatin1());
        csv.close();
        wizard->EditFileName->setText(name);
        wizard->BtnNext->click();
        QCOMPARE(wizard->PageControl->currentIndex(), 1);
        QCOMPARE(wizard->FileListView->ItemCount(), 3);
        // Choosing a file type fills the column roles that were empty until now: the first column
        // becomes the date, the third is ignored and the fourth is the check number.
        wizard->ComboFileType->setCurrentIndex(1);
        QCOMPARE(wizard->RoleCombos[0]->currentText(), QStringLiteral("Date"));
        QCOMPARE(wizard->RoleCombos[2]->currentText(), QStringLiteral("Unknown/Not Used"));
        QCOMPARE(wizard->RoleCombos[3]->currentText(), QStringLiteral("Check Number"));
        wizard->BtnNext->click();
        QCOMPARE(wizard->PageControl->currentIndex(), 2);
        // The one message is still the missing file name from above, so reading and matching the
        // file raised no error.
        QVERIFY(shown.size() == 1);

        // The list as the user reads it: payment, matched, error.
        QStringList cells;
        TClientDataSet &rows = wizard->StatementFile().StatementRows();
        for (int row = 0; row < wizard->MatchListView->ItemCount(); ++row) {
            // Rows count from 0 and record numbers from 1. GetFieldText reads the current record,
            // so it has to be set before the cells are taken.
            wizard->MatchListView->SetCurrentRecNo(row + 1);
            cells << QStringLiteral("%1|%2|%3|%4")
                         .arg(wizard->MatchListView->GetFieldText(1), wizard->MatchListView->GetFieldText(4),
                              wizard->MatchListView->GetFieldText(5), wizard->MatchListView->GetFieldText(6));
        }
        QCOMPARE(cells, QStringList({QStringLiteral("100.00|401|Yes|"), QStringLiteral("-45.00|402|Error|Amount Is Different"),
                                     QStringLiteral("25.00|403|Yes|")}));
        Q_UNUSED(rows);

        // Find Payment selects the payment in the bank window and ticks nothing.
        wizard->MatchListView->SelectRow(1);
        wizard->BtnFindPayment->click();
        QCOMPARE(dlg.ListView->SelCount(), 1);
        // The record is set from the selected row before its fields are read, again adding 1 to
        // get from row to record number.
        dlg.ListView->SetCurrentRecNo(dlg.ListView->ItemIndex() + 1);
        QCOMPARE(dlg.BankRecDM().MainQueryDataset()->FieldByName(QStringLiteral("PaymentNo"))->AsLargeInt(), qint64(402));
        QVERIFY(!dlg.IsCleared());

        wizard->BtnNext->click();
        // The wizard goes away through the event loop, so the check is repeated until the pointer
        // is null or the time runs out.
        QTRY_VERIFY(!wizard);
        QVERIFY(!dlg.BankRecFromFileDlg);
        QCOMPARE(Marks(*dlg.BankRecDM().MainQueryDataset()),
                 QStringList({QStringLiteral("401*"), QStringLiteral("402"), QStringLiteral("403*")}));
        // 401 with 100.00 was ticked by the wizard and 403 with 25.00 was cleared before, which
        // makes 125.00. The line in error added nothing.
        QCOMPARE(dlg.EditDeposit->Value(), qint64(12500));
        ControlErrors::SetHandler(handler);

        // The next Reconcile starts a new wizard on its first page.
        dlg.BtnReconcile->click();
        QVERIFY(dlg.BankRecFromFileDlg);
        QCOMPARE(dlg.BankRecFromFileDlg->PageControl->currentIndex(), 0);
        QVERIFY(dlg.BankRecFromFileDlg->EditFileName->text().isEmpty());
    }

    // A header click orders by the column's fixed keys; a list ordered by
    // the clearing date does not step to the next row after a toggle.
    void bankSort_data()
    {
        // Each row pairs a column with the full key list expected after a click on it. The keys
        // end in PaymentNo, so payments that are equal in the other fields still have a fixed
        // order.
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("index");
        QTest::newRow("Code") << 0 << "CodeNo;CheckNo;PaymentDate;PaymentNo";
        QTest::newRow("Check No") << 1 << "CheckNo;PaymentDate;PaymentNo";
        QTest::newRow("Date") << 2 << "PaymentDate;PaymentNo";
        QTest::newRow("Amount") << 3 << "Amount;CodeNo;CheckNo;PaymentDate;PaymentNo";
        QTest::newRow("Status") << 6 << "DateCleared;CodeNo;CheckNo;PaymentDate;PaymentNo";
        QTest::newRow("PaymentNo") << 9 << "CodeNo;CheckNo;PaymentDate;PaymentNo";
    }
    void bankSort()
    {
        QFETCH(int, column);
        QFETCH(QString, index);
        auto window = QueriedBankWindow(TSqlEngine::Firebird);
        TfmBankRecDlg &dlg = *window;
        // The header's signal is sent directly, which needs neither a visible window nor a mouse
        // position.
        emit dlg.ListView->header()->sectionClicked(column);
        QCOMPARE(dlg.BankRecDM().MainQueryDataset()->IndexFieldNames(), index);
        // Ticking a payment changes DateCleared, so in that order the row itself moves and the one
        // after it is no longer the next in the user's reading. SelectNextOk is false just for
        // this case.
        QCOMPARE(dlg.SelectNextOk(), !index.startsWith(QStringLiteral("DateCleared")));
        // Clicked again: the same order, not reversed.
        emit dlg.ListView->header()->sectionClicked(column);
        QCOMPARE(dlg.BankRecDM().MainQueryDataset()->IndexFieldNames(), index);
    }

    // The user's saved order wins over the Code column's.
    void bankSavedSort()
    {
        auto s = Prepared(TSqlEngine::Firebird);
        Login(TSqlEngine::Firebird);
        const TfmBankRecDlg first(nullptr, true, Login(TSqlEngine::Firebird));
        // Without a saved order the window starts on 1, the Code column. That column is section 0
        // in bankSort, so the numbers here start at 1.
        QCOMPARE(first.ListView->SortBy[0], 1);
        // The value -4 differs from the default, so finding it in a second window shows that the
        // order was read back while that window was built.
        ListViewSortSettings::SaveListViewSortSettings(first.SortKey(), {-4, 0, 0});
        TfmBankRecDlg dlg(nullptr, true, Login(TSqlEngine::Firebird));
        QCOMPARE(dlg.ListView->SortBy[0], -4);
        // Overwrites the test's order, so that windows opened later do not start with it.
        ListViewSortSettings::SaveListViewSortSettings(first.SortKey(), {0, 0, 0});
    }

    // New...: the payment entered joins the list, selected, when it
    // qualifies; it is no change to save.
    void bankNewPayment_data() { EngineRows(); }
    void bankNewPayment()
    {
        QFETCH(TSqlEngine, engine);
        Prepared(engine);
        auto window = BankWindow(engine);
        TfmBankRecDlg &dlg = *window;
        QStringList asked;
        dlg.AskYesNo = [&](const QString &Q) {
            asked << Q;
            return true;
        };
        dlg.BtnQuery->click();
        QCOMPARE(dlg.ListView->ItemCount(), 3);
        // Both payments are added after the query and are therefore not in the list yet. 404 falls
        // within March, while 405 is dated 2 April, after the period.
        AddPayment(Db(engine), 404, 1, 1, 5000, Day(3, 20), {});
        AddPayment(Db(engine), 405, 1, 1, 7000, Day(4, 2), {});
        // One entry for each click on New: 404, then 405, then 0 for an entry that was cancelled.
        // An entry is taken only when the window passes bank 1.
        QList<qint64> entered{404, 405, 0};
        dlg.EnterNewPayment = [&](qint32 Bank) {
            return Bank == 1 ? entered.takeFirst() : 0;
        };
        dlg.BtnNew->click();
        QCOMPARE(dlg.ListView->ItemCount(), 4);
        QCOMPARE(dlg.ListView->SelCount(), 1);
        dlg.ListView->SetCurrentRecNo(dlg.ListView->ItemIndex() + 1);
        QCOMPARE(dlg.BankRecDM().MainQueryDataset()->FieldByName(QStringLiteral("PaymentNo"))->AsLargeInt(), qint64(404));
        // 401 with 100.00 and the new 404 with 50.00 are both uncleared deposits.
        QCOMPARE(dlg.EditUnclearedDeposit->Value(), qint64(15000));
        // Dated after the period, or cancelled: nothing joins.
        dlg.BtnNew->click();
        dlg.BtnNew->click();
        QCOMPARE(dlg.ListView->ItemCount(), 4);
        // The statement agrees: no variance to ask about.
        dlg.EditStmtEndingBalance->SetValue(dlg.EditEndingBalance->Value());
        dlg.BtnOk->click();
        QVERIFY(asked.isEmpty());
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
    }

    // Edit opens the selected payment; only a saved one reads the list
    // again, keeping the marks.
    void bankEditPayment_data() { EngineRows(); }
    void bankEditPayment()
    {
        QFETCH(TSqlEngine, engine);
        auto window = QueriedBankWindow(engine);
        TfmBankRecDlg &dlg = *window;
        QVERIFY(dlg.FindPayment(401, true));
        QVERIFY(dlg.FindPayment(402, false));
        QList<qint64> opened;
        int answer = QDialog::Rejected;
        // Stands in for the payment window. The amount is changed in the database on either
        // answer, so an unchanged -40.00 in the list after Rejected proves that nothing was read
        // again. Accepted also changes the remarks and the date.
        dlg.EditPayment = [&](qint64 No) {
            opened << No;
            m_dbs.Exec(engine, QStringLiteral("update PAYMENT set Amount=-4500 where PaymentNo=402"));
            if (answer == QDialog::Accepted)
                m_dbs.Exec(engine,
                           QStringLiteral("update PAYMENT set Remarks='reissued', PaymentDate=:D where PaymentNo=402"),
                           {{"D", Day(3, 12)}});
            return answer;
        };
        // Locate moves the dataset to 402 when it finds it. The result is 0 when the payment is
        // not in the list, which no expected value here equals.
        auto amountOf402 = [&] {
            TClientDataSet &rows = *dlg.BankRecDM().MainQueryDataset();
            return rows.Locate(QStringLiteral("PaymentNo"), 402) ? rows.FieldByName(QStringLiteral("Amount"))->AsLargeInt()
                                                                   : 0;
        };
        dlg.BtnEdit->click();
        QCOMPARE(opened, QList<qint64>{402});
        QCOMPARE(amountOf402(), qint64(-4000));
        answer = QDialog::Accepted;
        // The payment is selected again before the second Edit, since Edit works on the selected
        // row.
        QVERIFY(dlg.FindPayment(402, false));
        dlg.BtnEdit->click();
        QCOMPARE(amountOf402(), qint64(-4500));
        // The uncleared total follows the new amount, and the unsaved mark on 401 survives the new
        // read.
        QCOMPARE(dlg.EditUnclearedWithdrawal->Value(), qint64(-4500));
        QCOMPARE(Marks(*dlg.BankRecDM().MainQueryDataset()),
                 QStringList({QStringLiteral("401*"), QStringLiteral("402"), QStringLiteral("403*")}));
        TClientDataSet &rows = *dlg.BankRecDM().MainQueryDataset();
        QVERIFY(rows.Locate(QStringLiteral("PaymentNo"), 402));
        QCOMPARE(rows.FieldByName(QStringLiteral("Remarks"))->AsString(), QStringLiteral("reissued"));
        QCOMPARE(rows.FieldByName(QStringLiteral("PaymentDate"))->AsDateTime(), Day(3, 12));
        // The re-read is no change of the user's: only the mark on 401 is saved.
        QStringList asked;
        dlg.AskYesNo = [&](const QString &Q) {
            asked << Q;
            return true;
        };
        // Making the statement equal to the ending balance rules out the variance question, so the
        // question about the marks is the only one expected.
        dlg.EditStmtEndingBalance->SetValue(dlg.EditEndingBalance->Value());
        dlg.BtnOk->click();
        QCOMPARE(asked, QStringList{QStringLiteral(
                            "1 Payment(s) Will Be Marked Cleared and 0 Will Be Marked Uncleared. Continue?")});
    }

    // OK on a statement that does not reconcile asks first: No keeps the window and
    // saves nothing; Yes goes on to save the marks and finish.
    void bankVariance_data() { EngineRows(); }
    void bankVariance()
    {
        QFETCH(TSqlEngine, engine);
        auto window = QueriedBankWindow(engine);
        TfmBankRecDlg &dlg = *window;
        QVERIFY(dlg.FindPayment(401, true));
        // The variance is the ending balance minus the statement's. Setting the statement 132000
        // cents lower gives 1,320.00 whatever the ending balance is.
        dlg.EditStmtEndingBalance->SetValue(dlg.EditEndingBalance->Value() - 132000);
        QStringList asked;
        bool answer = false;
        dlg.AskYesNo = [&](const QString &Q) {
            asked << Q;
            return answer;
        };
        const QString variance = QStringLiteral(
            "The Variance Is 1,320.00, Not 0.00 -- The Statement Does Not Reconcile. Finish This Reconciliation Anyway?");
        // No to the first question stops OK at once: the question about the marks is not reached
        // and 401 keeps no clearing date in the database.
        dlg.BtnOk->click();
        QCOMPARE(asked, QStringList{variance});
        QVERIFY(dlg.result() != QDialog::Accepted);
        QVERIFY(m_dbs.Value(engine, QStringLiteral("select DateCleared from PAYMENT where PaymentNo=401")).isNull());
        asked.clear();
        answer = true;
        // Now both questions come, the variance before the marks, and Yes to both saves 401 with
        // the end of the period and closes the window.
        dlg.BtnOk->click();
        QCOMPARE(asked, (QStringList{variance, QStringLiteral("1 Payment(s) Will Be Marked Cleared and 0 Will Be "
                                                              "Marked Uncleared. Continue?")}));
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(m_dbs.Value(engine, QStringLiteral("select DateCleared from PAYMENT where PaymentNo=401")).toDateTime(),
                 Day(3, 31));
    }

    // Cancel keeps the earlier placement; OK stores it.
    void placement_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("cancel") << false;
        QTest::newRow("ok") << true;
    }
    void placement()
    {
        QFETCH(bool, ok);
        auto s = Prepared(TSqlEngine::Firebird);
        // Each row of data has its own key, so what the OK case stores cannot be seen by the
        // cancel case.
        const QString key = QStringLiteral("RecTest%1").arg(ok);
        // Values left by an earlier run would make the checks for an absent width fail.
        ForgetPlacement(key);
        TMarksDlg dlg(s->Connection.get());
        dlg.KeyName = key;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        dlg.resize(640, 480);
        // Showing and resizing store nothing by themselves; the decision falls when the window
        // closes.
        QVERIFY(!Placement(key + QStringLiteral("Width")).isValid());
        if (ok)
            dlg.accept();
        else
            dlg.BtnCancel->click();
        // A width is present exactly when the window was accepted.
        QCOMPARE(Placement(key + QStringLiteral("Width")).isValid(), ok);
    }
};

// The windows under test are widgets, so this main creates a full QApplication.
QTEST_MAIN(tst_ReconciliationDlg)
#include "tst_ReconciliationDlg.moc"
