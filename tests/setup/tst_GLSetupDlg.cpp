/*
 * Opens the G/L setup dialog on seeded agencies, edits accounts in its miscellaneous edits and its
 * travel type frame, and checks both the widgets and the GLSetup rows. Seed writes the accounts
 * and links that the expected numbers come from, and Stored reads a link back after Ok. Country
 * version and AllowBranch are process-wide values, which the tests that depend on them set before
 * building the dialog. Messages are caught in m_shown, so an empty list means that the dialog
 * raised no complaint.
 */
#include "SetupFixture.h"

#include "controls/ControlErrors.h"
#include "controls/TCDSListView.h"
#include "controls/TShellActions.h"
#include "controls/TVKGLNoEdit.h"
#include "framework/client/TGlobalDefaults.h"
#include "framework/client/TSessionValues.h"
#include "ledger/ui/TDMLocalSelectGLAcct.h"
#include "setup/ui/TfmGLSetupByBankFrame.h"
#include "setup/ui/TfmGLSetupByTTFrame.h"
#include "setup/ui/TfmGLSetupDlg.h"

#include <QAbstractItemModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <poppler-qt6.h>

// The G/L setup dialog offscreen over two-tier sessions on each engine: what
// each country version shows and keeps, the saved accounts, a vanished row
// and the printout.
class tst_GLSetupDlg : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    QStringList m_shown;
    // Raised before use, so each data row that seeds gets an agency of its own, starting at 701,
    // and the fixed account numbers can be seeded again.
    int m_agency = 700;

    // Travel types 1 Air and 2 Hotel, banks 1 and 2, every miscellaneous row
    // 1 to 14 with account 1000 + number, all accounts named.
    void Seed(TSqlEngine e, int Agency)
    {
        // Takes the parameters by value and adds the agency, so the calls below name only what
        // differs between rows.
        auto exec = [&](const QString &Sql, QVariantMap P) {
            P.insert(QStringLiteral("A"), Agency);
            m_dbs.Exec(e, Sql, P);
        };
        const QString gl = QStringLiteral("insert into GL (GLNo, Agency_LinkNo, GLName, GLType_LinkCode, GLActive, "
                                          "Balance) values (:G, :A, :N, 'D', 'Y', 0)");
        // GLSetupType_LinkNo tells what SetupNumber counts: type 7 is a miscellaneous row number,
        // types 1 to 4, 8 and 9 a travel type, types 5 and 6 a bank.
        const QString setup = QStringLiteral("insert into GLSetup (GLSetupType_LinkNo, SetupNumber, Agency_LinkNo, "
                                             "GL_LinkNo, SetupName) values (:T, :S, :A, :G, :NAME)");
        for (int no = 1; no <= 14; ++no) {
            exec(gl, {{"G", 1000 + no}, {"N", QStringLiteral("Misc %1").arg(no)}});
            exec(setup, {{"T", 7}, {"S", no}, {"G", 1000 + no}, {"NAME", QStringLiteral("Stored %1").arg(no)}});
        }
        // No setup row links to 1999, so finding it or its name Suspense later proves that an edit
        // arrived.
        exec(gl, {{"G", 1999}, {"N", QStringLiteral("Suspense")}});
        for (int tt : {1, 2}) {
            exec(QStringLiteral("insert into TravelType (TravelTypeNo, Agency_LinkNo, TravelType, SortNo) values "
                                "(:N, :A, :T, :N)"),
                 {{"N", tt}, {"T", tt == 1 ? QStringLiteral("Air") : QStringLiteral("Hotel")}});
            for (int kind : {1, 2, 3, 4, 8, 9}) {
                // The account number spells out its place: travel type 2, kind 3 gives 4000 + 200
                // + 3 = 4203. Expected values such as 4102 in the tests are read the same way.
                const int no = 4000 + tt * 100 + kind;
                exec(gl, {{"G", no}, {"N", QStringLiteral("TT%1 kind %2").arg(tt).arg(kind)}});
                exec(setup, {{"T", kind}, {"S", tt}, {"G", no}, {"NAME", QVariant()}});
            }
        }
        for (int bank : {1, 2}) {
            exec(QStringLiteral("insert into Bank (BankNo, Agency_LinkNo, Remarks, IsActive) values (:B, :A, :R, 'Y')"),
                 {{"B", bank}, {"R", QStringLiteral("Checking %1").arg(bank)}});
            for (int kind : {5, 6}) {
                // Bank 2, kind 6 gives 2000 + 20 + 6 = 2026, clear of the miscellaneous and travel
                // type numbers.
                const int no = 2000 + bank * 10 + kind;
                exec(gl, {{"G", no}, {"N", QStringLiteral("Bank%1 kind %2").arg(bank).arg(kind)}});
                exec(setup, {{"T", kind}, {"S", bank}, {"G", no}, {"NAME", QVariant()}});
            }
        }
    }
    QString Stored(TSqlEngine e, int Agency, int Type, int Number)
    {
        const QVariant v = m_dbs.Value(e,
                                       QStringLiteral("select GL_LinkNo from GLSetup where Agency_LinkNo=:A and "
                                                      "GLSetupType_LinkNo=:T and SetupNumber=:S"),
                                       {{"A", Agency}, {"T", Type}, {"S", Number}});
        // A null link is spelled out as "null", so that blankAccounts can tell it from a stored 0.
        return v.isNull() ? QStringLiteral("null") : v.toString();
    }
    // Joins the text of all pages, where an empty QRectF means the whole page. The loop condition
    // tests doc as well, so a file that does not load gives an empty string instead of a crash.
    static QString PdfText(const QString &File)
    {
        std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(File);
        QString text;
        for (int i = 0; doc && i < doc->numPages(); ++i)
            text += doc->page(i)->text(QRectF());
        return text;
    }
    // Serves as the data function of the tests that differ only by engine, giving one row for
    // each.
    static void EngineRows()
    {
        QTest::addColumn<TSqlEngine>("engine");
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::newRow(TestDatabases::EngineName(e).toLatin1()) << e;
    }

private slots:
    void initTestCase()
    {
        ControlErrors::SetHandler([this](QWidget *, const QString &Message) { m_shown << Message; });
        m_dbs.Create(QStringLiteral("glsetupdlg"));
    }
    void cleanupTestCase()
    {
        ControlErrors::SetHandler({});
        // Session values and global defaults outlive the dialogs because they are process-wide, so
        // what the tests changed is put back here.
        TSessionValues::Current().Clear();
        TGlobalDefaults::Instance().AllowBranch = 0;
        m_dbs.Clear();
    }
    void init() { m_shown.clear(); }

    void registeredForTheMenu() { QVERIFY(TShellActions::Has(QStringLiteral("TfmGLSetupDlg"))); }

    // The rows sit on both sides of each rule: GST appears in versions 2 and 8 but not in 1 or 9,
    // and the transfer account needs AllowBranch 3, with 2 not being enough.
    void miscShown_data()
    {
        QTest::addColumn<int>("setup");
        QTest::addColumn<int>("country");
        QTest::addColumn<int>("allowBranch");
        QTest::addColumn<bool>("shown");
        QTest::newRow("GST, version 1") << 8 << 1 << 0 << false;
        QTest::newRow("GST, version 2") << 8 << 2 << 0 << true;
        QTest::newRow("GST, version 8") << 8 << 8 << 0 << true;
        QTest::newRow("GST, version 9") << 8 << 9 << 0 << false;
        QTest::newRow("QST, version 2") << 9 << 2 << 0 << true;
        QTest::newRow("QST, version 4") << 9 << 4 << 0 << false;
        QTest::newRow("VAT receivable, version 1") << 10 << 1 << 0 << false;
        QTest::newRow("VAT receivable, version 4") << 10 << 4 << 0 << true;
        QTest::newRow("transfer, branches 3") << 14 << 1 << 3 << true;
        QTest::newRow("transfer, branches 2") << 14 << 1 << 2 << false;
        QTest::newRow("client balances") << 1 << 1 << 0 << true;
    }
    void miscShown()
    {
        QFETCH(int, setup);
        QFETCH(int, country);
        QFETCH(int, allowBranch);
        QFETCH(bool, shown);
        // MiscShown is static and decides from its three arguments, so the rule is checked without
        // a dialog or a database.
        QCOMPARE(TfmGLSetupDlg::MiscShown(setup, country, allowBranch), shown);
    }

    // What a country version shows, and that Ok after an update of the first
    // travel type and a change of Client Balances keeps every hidden account.
    void countryVersion_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("country");
        QTest::addColumn<QString>("taxShown"); // GST, QST, VAT receivable, travel-type VAT: 1/0
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " version 1") << e << 1 << QStringLiteral("0000");
            // Read digit by digit, "1110" means that GST, QST and VAT receivable show while the
            // travel type VAT accounts do not. Version 4's "1011" hides QST instead.
            QTest::newRow(n + " version 2") << e << 2 << QStringLiteral("1110");
            QTest::newRow(n + " version 4") << e << 4 << QStringLiteral("1011");
        }
    }
    void countryVersion()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, country);
        QFETCH(QString, taxShown);
        const int agency = ++m_agency;
        Seed(engine, agency);
        TSessionValues::Current().CountryVersionNo = country;
        TGlobalDefaults::Instance().AllowBranch = 0;
        TSetupSession session(m_dbs(engine), agency);
        // Declared after the session and before the dialog, so it is destroyed after the dialog
        // and before the connection it was created on.
        auto picker = TDMBaseLocalDatasnap::Create<TDMLocalSelectGLAcct>(session.Connection.get());
        TfmGLSetupDlg dlg(nullptr, session.Connection.get());
        dlg.show();
        QVERIFY(m_shown.isEmpty());
        QString shown;
        // isHidden reports whether a widget itself was hidden, whereas isVisible would also be
        // false for one whose parent page is not showing.
        for (QWidget *w : {static_cast<QWidget *>(dlg.MiscEdits[8]), static_cast<QWidget *>(dlg.MiscEdits[9]),
                           static_cast<QWidget *>(dlg.MiscEdits[10]),
                           static_cast<QWidget *>(dlg.GLSetupByTTFrame->EditSalesVATGLNo)})
            shown += !w->isHidden() ? QLatin1Char('1') : QLatin1Char('0');
        QCOMPARE(shown, taxShown);
        QVERIFY(dlg.MiscEdits[14]->isHidden());
        // The last digit of taxShown stands for the travel type VAT accounts; with them the list
        // has 7 columns, without them 5.
        QCOMPARE(dlg.GLSetupByTTFrame->AddModifyListView->DisplayedColumns().size(), taxShown.endsWith(u'1') ? 7 : 5);
        QVERIFY(dlg.GLSetupByTTFrame->AddButton->isHidden());
        QVERIFY(dlg.GLSetupByBankFrame->DeleteButton->isHidden());
        QCOMPARE(dlg.GLSetupByTTFrame->Edit1->text(), QStringLiteral("Air (1)"));
        QCOMPARE(dlg.GLSetupByBankFrame->Edit1->text(), QStringLiteral("1 Checking 1"));
        // The transfer edit is hidden here but still holds its stored account, in line with the
        // check after Ok that row 14 keeps 1014.
        QCOMPARE(dlg.MiscEdits[14]->GLNo(), 1014);

        // An account change enables Update only.
        TfmGLSetupByTTFrame &tt = *dlg.GLSetupByTTFrame;
        QVERIFY(!tt.UpdateButton->isEnabled());
        tt.EditCommGLNo->SetGLNo(1999);
        QVERIFY(tt.UpdateButton->isEnabled());
        tt.UpdateButton->click();
        dlg.MiscEdits[1]->SetGLNo(1999);
        dlg.Button1->click();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'\n')));
        QCOMPARE(dlg.result(), int(QDialog::Accepted));

        // Type 3, number 1 is Air's commission, changed through the frame and its Update button.
        // Type 7, number 1 is Client Balances, changed directly in the dialog.
        QCOMPARE(Stored(engine, agency, 3, 1), QStringLiteral("1999"));
        QCOMPARE(Stored(engine, agency, 7, 1), QStringLiteral("1999"));
        // Hidden accounts keep what was stored.
        for (int no : {8, 9, 10, 14})
            QCOMPARE(Stored(engine, agency, 7, no), QString::number(1000 + no));
        // Kinds 8 and 9 belong to the same travel type that was just updated, so these two catch
        // an update that would blank the accounts it does not show.
        QCOMPARE(Stored(engine, agency, 8, 1), QStringLiteral("4108"));
        QCOMPARE(Stored(engine, agency, 9, 1), QStringLiteral("4109"));
    }

    // The list shows each travel type's accounts as stored; an account typed
    // by its number enables Update like one picked from the list, goes into
    // its row when another row is chosen (never dropped), and one that is no
    // account keeps its row shown with what was typed and says why.
    void typedAccounts_data() { EngineRows(); }
    void typedAccounts()
    {
        QFETCH(TSqlEngine, engine);
        const int agency = ++m_agency;
        Seed(engine, agency);
        TSessionValues::Current().CountryVersionNo = 1;
        TGlobalDefaults::Instance().AllowBranch = 0;
        TSetupSession session(m_dbs(engine), agency);
        auto picker = TDMBaseLocalDatasnap::Create<TDMLocalSelectGLAcct>(session.Connection.get());
        TfmGLSetupDlg dlg(nullptr, session.Connection.get());
        dlg.show();
        TfmGLSetupByTTFrame &tt = *dlg.GLSetupByTTFrame;
        // Finds the column by its heading, so the checks do not depend on column order. An unknown
        // heading returns a marker text, which makes the comparison fail with a readable reason.
        auto cell = [&](int Row, const QString &Heading) {
            QAbstractItemModel *m = tt.AddModifyListView->model();
            for (int c = 0; c < m->columnCount(); ++c)
                if (m->headerData(c, Qt::Horizontal).toString() == Heading)
                    return m->index(Row, c).data().toString();
            return QStringLiteral("<no column %1>").arg(Heading);
        };
        QCOMPARE(cell(0, QStringLiteral("Sales")), QStringLiteral("4101 TT1 kind 1"));
        QCOMPARE(cell(1, QStringLiteral("Cost Of Sales")), QStringLiteral("4202 TT2 kind 2"));

        // Focus is set first so that the edit can later be left as a user would leave it, and the
        // selection makes the typed digits replace the old number.
        auto typeInto = [](TVKGLNoEdit *Edit, const QString &Text) {
            Edit->setFocus();
            Edit->selectAll();
            QTest::keyClicks(Edit, Text);
        };
        QCOMPARE(tt.Edit1->text(), QStringLiteral("Air (1)"));
        typeInto(tt.EditSalesGLNo, QStringLiteral("1999"));
        QVERIFY(tt.UpdateButton->isEnabled());
        // Another travel type chosen: the typed account went into Air's row.
        tt.AddModifyListView->SelectRow(1);
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'\n')));
        QCOMPARE(tt.Edit1->text(), QStringLiteral("Hotel (2)"));
        QCOMPARE(cell(0, QStringLiteral("Sales")), QStringLiteral("1999 Suspense"));

        // Typed and Update clicked.
        typeInto(tt.EditCostGLNo, QStringLiteral("1001"));
        QVERIFY(tt.UpdateButton->isEnabled());
        tt.UpdateButton->click();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'\n')));
        QCOMPARE(cell(1, QStringLiteral("Cost Of Sales")), QStringLiteral("1001 Misc 1"));

        // No such account: Hotel stays shown with the typed number.
        typeInto(tt.EditCommGLNo, QStringLiteral("8888"));
        tt.AddModifyListView->SelectRow(0);
        // Told once, by the edit as it is left or by the frame.
        QCOMPARE(m_shown.size(), 1);
        // Either wording is accepted, because the edit and the frame phrase the refusal
        // differently.
        QVERIFY2(m_shown.first().startsWith(QStringLiteral("Commission: 8888 is not an active detail account")) ||
                     m_shown.first() == QStringLiteral("No Matching G/L Accounts Found"),
                 qPrintable(m_shown.first()));
        QCOMPARE(tt.Edit1->text(), QStringLiteral("Hotel (2)"));
        QCOMPARE(tt.EditCommGLNo->text(), QStringLiteral("8888"));
        // The click on Air's row has to be undone: the list stands on Hotel again, matching what
        // the edits show.
        QCOMPARE(tt.AddModifyListView->ItemIndex(), 1);
        QVERIFY(tt.UpdateButton->isEnabled());
        // Emptied so that the check after Ok sees new messages only.
        m_shown.clear();
        // Mended and saved with Ok, without Update.
        typeInto(tt.EditCommGLNo, QStringLiteral("1002"));
        dlg.Button1->click();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'\n')));
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(Stored(engine, agency, 1, 1), QStringLiteral("1999"));
        QCOMPARE(Stored(engine, agency, 2, 2), QStringLiteral("1001"));
        // 1002 was typed and never confirmed with Update, so finding it stored shows that Ok takes
        // over the pending edit first.
        QCOMPARE(Stored(engine, agency, 3, 2), QStringLiteral("1002"));
        // Air's cost account was never touched. A 1001 here would mean that Hotel's edit had
        // landed in the wrong row.
        QCOMPARE(Stored(engine, agency, 2, 1), QStringLiteral("4102"));
    }

    // Blank accounts: a miscellaneous one saves as 0, a travel type's as none.
    void blankAccounts_data() { EngineRows(); }
    void blankAccounts()
    {
        QFETCH(TSqlEngine, engine);
        const int agency = ++m_agency;
        Seed(engine, agency);
        TSessionValues::Current().CountryVersionNo = 1;
        // AllowBranch 3 makes the transfer account visible, so row 14 is blanked as a shown
        // account and not merely kept as a hidden one.
        TGlobalDefaults::Instance().AllowBranch = 3;
        TSetupSession session(m_dbs(engine), agency);
        auto picker = TDMBaseLocalDatasnap::Create<TDMLocalSelectGLAcct>(session.Connection.get());
        TfmGLSetupDlg dlg(nullptr, session.Connection.get());
        dlg.show();
        QVERIFY(!dlg.MiscEdits[14]->isHidden());
        dlg.MiscEdits[2]->SetGLNo(0);
        dlg.MiscEdits[14]->SetGLNo(0);
        TfmGLSetupByTTFrame &tt = *dlg.GLSetupByTTFrame;
        tt.AddModifyListView->SelectRow(1);
        QCOMPARE(tt.Edit1->text(), QStringLiteral("Hotel (2)"));
        tt.EditSalesGLNo->setFocus();
        tt.EditSalesGLNo->selectAll();
        // The number is removed with a real key press, unlike the SetGLNo(0) calls above, so the
        // typed path to a blank account is covered too.
        QTest::keyClick(tt.EditSalesGLNo, Qt::Key_Delete);
        QVERIFY(tt.UpdateButton->isEnabled());
        tt.UpdateButton->click();
        dlg.Button1->click();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'\n')));
        QCOMPARE(Stored(engine, agency, 7, 2), QStringLiteral("0"));
        QCOMPARE(Stored(engine, agency, 7, 14), QStringLiteral("0"));
        // Hotel's sales link becomes null. The two checks after it show that Hotel's cost account
        // and Air's sales account were left alone.
        QCOMPARE(Stored(engine, agency, 1, 2), QStringLiteral("null"));
        QCOMPARE(Stored(engine, agency, 2, 2), QStringLiteral("4202"));
        QCOMPARE(Stored(engine, agency, 1, 1), QStringLiteral("4101"));
    }

    // A row deleted by someone else while the dialog was open: nothing is
    // saved and the dialog stays open.
    void missingRow_data() { EngineRows(); }
    void missingRow()
    {
        QFETCH(TSqlEngine, engine);
        const int agency = ++m_agency;
        Seed(engine, agency);
        TSessionValues::Current().CountryVersionNo = 1;
        TSetupSession session(m_dbs(engine), agency);
        auto picker = TDMBaseLocalDatasnap::Create<TDMLocalSelectGLAcct>(session.Connection.get());
        TfmGLSetupDlg dlg(nullptr, session.Connection.get());
        dlg.show();
        // Row 5 goes away behind the dialog's back, after it has loaded. The edit below is made to
        // row 1, so the failure comes from a row that the user did not change.
        m_dbs.Exec(engine, QStringLiteral("delete from GLSetup where Agency_LinkNo=:A and GLSetupType_LinkNo=7 and "
                                          "SetupNumber=5"),
                   {{"A", agency}});
        dlg.MiscEdits[1]->SetGLNo(1999);
        dlg.Button1->click();
        QCOMPARE(m_shown.size(), 1);
        QVERIFY2(m_shown.first().contains(QStringLiteral("Error Updating G/L Setup")), qPrintable(m_shown.first()));
        QVERIFY(dlg.result() != QDialog::Accepted);
        // Row 1 still exists and could have been written, but it must keep 1001: one missing row
        // stops the whole save.
        QCOMPARE(Stored(engine, agency, 7, 1), QStringLiteral("1001"));
    }

    // Print before Ok: the three titled tables with the accounts as edited,
    // nothing saved.
    void printout_data() { EngineRows(); }
    void printout()
    {
        QFETCH(TSqlEngine, engine);
        const int agency = ++m_agency;
        Seed(engine, agency);
        TSessionValues::Current().CountryVersionNo = 1;
        TSetupSession session(m_dbs(engine), agency);
        auto picker = TDMBaseLocalDatasnap::Create<TDMLocalSelectGLAcct>(session.Connection.get());
        TfmGLSetupDlg dlg(nullptr, session.Connection.get());
        QString text, title;
        // Stands in for the preview. The PDF is read inside the callback, so the test needs the
        // file no longer than the call lasts.
        dlg.PreviewReport = [&](const QString &File, const QString &Title) {
            text = PdfText(File);
            title = Title;
        };
        dlg.show();
        // Row 4 was seeded with 1004, so Suspense in the printed text can only come from this
        // unsaved edit.
        dlg.MiscEdits[4]->SetGLNo(1999);
        dlg.BtnPrint->click();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'\n')));
        QCOMPARE(title, QStringLiteral("G/L Setup"));
        for (const char *expected :
             {"G/L Accounts By Travel Type", "G/L Setup By Bank Account", "Misc G/L Accounts", "Cost Of Sales",
              "Overrides", "Primary G/L", "Conversion G/L", "Category", "G/L Name", "TT2 kind 4", "Bank2 kind 6",
              "Checking 2", "Retained Earnings", "Suspense"})
            QVERIFY2(text.contains(QString::fromLatin1(expected)), expected);
        // The VAT accounts are not printed.
        QVERIFY(!text.contains(QStringLiteral("TT1 kind 8")));
        // Printing must not save: the row still links to the seeded 1004 although the printout
        // shows 1999.
        QCOMPARE(Stored(engine, agency, 7, 4), QStringLiteral("1004"));
    }
};

// QTEST_MAIN rather than the guiless variant, because the dialog's widgets need a QApplication.
QTEST_MAIN(tst_GLSetupDlg)
#include "tst_GLSetupDlg.moc"
