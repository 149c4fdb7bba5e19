/*
 * Drives TfmPayableDlg through LoadRecord, the edit fields and BtnOKClick, then checks the window,
 * the captured messages and the rows in the database. A test first calls LogIn, which seeds a
 * fresh agency and sets the process-wide defaults, then Dialog, which swaps the window's questions
 * and its entry window for lambdas so that nothing waits for a user. Refusals and questions end up
 * in m_shown, while a proposed entry is flattened to text by Lines. The databases are created once
 * and shared by the tests, so separation between tests rests on the agency number and on init
 * emptying m_shown.
 */
#include "../setup/LookupsLogin.h"

#include "controls/ControlErrors.h"
#include "controls/TDateEdit.h"
#include "controls/TDecimalEdit.h"
#include "controls/TShellActions.h"
#include "controls/TVKProfileEdit.h"
#include "framework/client/TSessionValues.h"
#include "ledger/ui/TDMLocalSelectGLAcct.h"
#include "ledger/ui/TfmJEDlg.h"
#include "payments/client/TDMLocalPayable.h"
#include "payments/ui/TfmPayableDlg.h"
#include "platform/dataset/Field.h"
#include "profiles/client/TDMLocalSelectProfile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

// The payable window offscreen over two-tier sessions on each engine: the
// entry proposed after a new payable is saved (split by included VAT or by
// the second account's rate), the checks before a save, copies of a paid
// payable, a paid payable's locked amount and the level that may only
// create.
class tst_PayableDlg : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    // Collects both the texts reported through ControlErrors and the questions put through
    // AskOkCancel, so an empty list after a save means neither of them spoke up.
    QStringList m_shown;
    // Raised before use in LogIn, so the first login gets agency 801. It is never reset, which
    // keeps seeded keys distinct across tests and data rows.
    int m_agency = 800;

    // Bundles a session with the pickers made on its connection. Members are destroyed in reverse
    // order, so the pickers go before Login and its connection; keep Login declared first. A test
    // must also declare its dialog after the TLogin, since the dialog is built on the same
    // connection.
    struct TLogin
    {
        std::unique_ptr<TLookupsLogin> Login;
        std::unique_ptr<TDMLocalSelectProfile> ProfilePicker;
        std::unique_ptr<TDMLocalSelectGLAcct> GLPicker;
        int Agency = 0;
        TDMAppServerClient *Connection() { return Login->Session->Connection.get(); }
        // Must match the key formula in Seed: agency 801 and number 3 give profile 80103. Two
        // digits are reserved for the number.
        qint64 Profile(int No) const { return qint64(Agency) * 100 + No; }
        // Gives seeded payable keys, and the entry key as well because Seed uses the same formula
        // for both: agency 801 has payable 8011 and entry 8017. Numbers must stay below 10 or they
        // run into the next agency's range.
        qint64 Payable(int No) const { return qint64(Agency) * 10 + No; }
    };

    // Per agency A: Operating Payable 2100, VAT payable 2200; landlord A03
    // on 6000 with 2200 at 10%; cleaner A04 on 6000 with 6100 at 5%; paid
    // payable A1 of the landlord with entry A7.
    void Seed(TSqlEngine E, int A)
    {
        // Takes the parameters by value and adds A itself, so the statements below can use :A
        // without listing it.
        auto exec = [&](const QString &Sql, QVariantMap P = {}) {
            P.insert(QStringLiteral("A"), A);
            m_dbs.Exec(E, Sql, P);
        };
        // Rates are in hundredths of a percent: 1000 is 10% and 500 is 5%. The landlord's second
        // account is the one registered below as VAT payable, the cleaner's is an ordinary
        // account, and that difference selects the two ways of splitting an amount.
        const struct {
            int No;
            const char *Name;
            int GL, GL2, Rate;
        } profiles[] = {{3, "Landlord", 6000, 2200, 1000}, {4, "Cleaner", 6000, 6100, 500}};
        for (const auto &p : profiles)
            exec(QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, NameUpper, "
                                "IsActive, GL_LinkNo, GL2_LinkNo, GL2Rate) values (:P, :A, 'O', :N, :U, 'Y', :G1, :G2, :R)"),
                 {{"P", A * 100 + p.No}, {"N", QString::fromLatin1(p.Name)}, {"U", QString::fromLatin1(p.Name).toUpper()},
                  {"G1", p.GL}, {"G2", p.GL2}, {"R", p.Rate}});
        const struct {
            int No;
            const char *Name;
        } accounts[] = {{2100, "Operating Payable"}, {2200, "VAT Payable"}, {6000, "Rent"}, {6100, "Cleaning"}};
        for (const auto &g : accounts)
            exec(QStringLiteral("insert into GL (GLNo, Agency_LinkNo, GLName, GLType_LinkCode, GLActive, Balance) "
                                "values (:G, :A, :N, 'D', 'Y', 0)"),
                 {{"G", g.No}, {"N", QString::fromLatin1(g.Name)}});
        // Setup number 5 points to 2100 and 8 to 2200. The expected entries depend on this: 2100
        // takes the credit, and 2200 makes the landlord's second account count as VAT.
        for (auto [number, gl] : {std::pair{5, 2100}, std::pair{8, 2200}})
            exec(QStringLiteral("insert into GLSetup (GLSetupType_LinkNo, SetupNumber, Agency_LinkNo, GL_LinkNo, "
                                "SetupName) values (7, :S, :A, :G, 'Setup')"),
                 {{"S", number}, {"G", gl}});
        exec(QStringLiteral("insert into JE (JERecordNo, Agency_LinkNo, JEType_LinkNo, CreationDate, Remarks, "
                            "PostedByBranch) values (:J, :A, 1, :D, 'May rent', 'N')"),
             {{"J", A * 10 + 7}, {"D", QDate(2026, 5, 1)}});
        // Status 2 is the paid state that paidPayableLocked expects. Reference L-5 together with
        // the landlord is what duplicateReferenceAsked collides with, and JERecord_LinkNo is the
        // entry that copyOfPaidPayable expects in CopyJENo.
        exec(QStringLiteral("insert into Payable (PayableNo, Agency_LinkNo, PayableStatus_LinkNo, Code, CreationDate, "
                            "PayableDate, JERecord_LinkNo, Profile_LinkNo, Payment_LinkNo, Amount, Remarks, "
                            "PayableGroup, InvoiceRef) values (:N, :A, 2, 'MAYRENT', :D, :D2, :J, :P, 77, 11000, 'May "
                            "rent', 'OFFICE', 'L-5')"),
             {{"N", A * 10 + 1}, {"D", QDateTime(QDate(2026, 5, 1), QTime())}, {"D2", QDateTime(QDate(2026, 5, 10), QTime())},
              {"J", A * 10 + 7}, {"P", A * 100 + 3}});
    }

    // Prompt sets JEPrompt: the tests expect an entry to be offered after a save with "R" and none
    // with "N". Level is the payment permission. Both are set before the dialog is created.
    TLogin LogIn(TSqlEngine E, const QString &Prompt, int Level = 2)
    {
        TLogin l;
        l.Agency = ++m_agency;
        l.Login = std::make_unique<TLookupsLogin>(m_dbs, E, l.Agency);
        Seed(E, l.Agency);
        TKDVUserPermissions &p = l.Login->Session->Database->KDVUserPermissions();
        p.PaymentPermissions = Level;
        p.GLPermissions = 2;
        // These defaults are singletons that outlive the test, so each login writes them again
        // instead of relying on what an earlier test left behind.
        TGlobalDefaults &d = TGlobalDefaults::Instance();
        // An empty prompt becomes a null character, because at(0) on an empty string is out of
        // range.
        d.JEPrompt = Prompt.isEmpty() ? QChar() : Prompt.at(0);
        d.GSTRate = 500;
        d.DefaultGLBr = -1;
        TSessionValues::Current().CountryVersionNo = 5;
        TfmJEDlg::Session().GLPermissionLevel = 2;
        l.ProfilePicker = TDMBaseLocalDatasnap::Create<TDMLocalSelectProfile>(l.Connection());
        l.GLPicker = TDMBaseLocalDatasnap::Create<TDMLocalSelectGLAcct>(l.Connection());
        return l;
    }

    // The entry window's lines as "GL:debit:credit", in order.
    static QString Lines(TfmJEDlg &Je)
    {
        QStringList out;
        // Walking the lines moves the data set's own cursor and leaves it at the end.
        TClientDataSet &l = Je.Lines();
        for (l.First(); !l.Eof(); l.Next()) {
            // A null amount reads as 0, so a one-sided line still prints both columns, as in
            // "2100:0:11000".
            auto cents = [&](const char *N) {
                TField *f = l.FieldByName(QString::fromLatin1(N));
                return f->IsNull() ? qint64(0) : f->AsLargeInt();
            };
            out << QStringLiteral("%1:%2:%3").arg(l.FieldByName(QStringLiteral("GL_LinkNo"))->AsInteger()).arg(cents("debitAmount")).arg(cents("creditAmount"));
        }
        return out.join(QLatin1Char(','));
    }

    // Shown and Remarks are kept as raw pointers in the ShowEntry lambda, so the strings must live
    // as long as the dialog can still save. Either may be null when a test does not look at the
    // entry.
    std::unique_ptr<TfmPayableDlg> Dialog(TLogin &L, QString *Shown, QString *Remarks = nullptr)
    {
        auto d = std::make_unique<TfmPayableDlg>(nullptr, true, L.Connection());
        d->AskYesNo = [](const QString &) { return true; };
        // Records the question and answers Cancel, so a save that raises one is expected to stop
        // there. AskYesNo above agrees without leaving a trace in m_shown.
        d->AskOkCancel = [this](const QString &Text) {
            m_shown << Text;
            return false;
        };
        // Runs in place of showing the entry window. The text has to be taken here, while Je is at
        // hand, and Rejected then declines the proposed entry; the payable itself is still
        // expected in the database.
        d->ShowEntry = [Shown, Remarks](TfmJEDlg &Je) {
            if (Shown)
                *Shown = Lines(Je);
            if (Remarks)
                *Remarks = Je.MemoRemarks->toPlainText();
            return int(QDialog::Rejected);
        };
        return d;
    }

    // Puts in values that pass the date check, with the payable date nine days after the creation
    // date. Tests that need bad or recurring dates overwrite them afterwards. The amount handler
    // is called last, when amount and payee are both in place.
    static void Fill(TfmPayableDlg &D, qint64 Amount, qint64 Payee)
    {
        D.EditAmount->SetValue(Amount);
        D.EditProfileName->SetProfileNo(Payee);
        D.EditCreationDate->SetValue(QDate(2026, 6, 1));
        D.EditPayableDate->SetValue(QDate(2026, 6, 10));
        D.EditAmountValueChanged();
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // The handler captures this, which is why cleanupTestCase replaces it with an empty one
        // before the test object goes away.
        ControlErrors::SetHandler([this](QWidget *, const QString &Message) { m_shown << Message; });
        m_dbs.Create(QStringLiteral("payabledlg"));
    }
    void cleanupTestCase()
    {
        ControlErrors::SetHandler({});
        TSessionValues::Current().Clear();
        TGlobalDefaults::Instance().Clear();
        TGlobalLookupLists::Instance().Clear();
        m_dbs.Clear();
    }
    // Qt Test calls this before each data row as well as each test, so messages from one engine's
    // run do not reach the next.
    void init() { m_shown.clear(); }

    void reachableByName() { QVERIFY(TShellActions::Has(QStringLiteral("TfmPayableDlg"))); }

    void proposedEntryAfterSave_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("payee");
        QTest::addColumn<QString>("lines");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // The 11000 already contains the VAT: 11000 * 10 / 110 = 1000 goes to 2200 and the
            // remaining 10000 to 6000. Debits add up to the 11000 credited to 2100.
            QTest::newRow(n + " VAT included at 10%") << e << 3 << QStringLiteral("2100:0:11000,6000:10000:0,2200:1000:0");
            // Here the rate applies to the whole amount: 5% of 11000 is 550 for 6100, leaving
            // 10450 for 6000.
            QTest::newRow(n + " second account at 5%") << e << 4 << QStringLiteral("2100:0:11000,6000:10450:0,6100:550:0");
        }
    }
    void proposedEntryAfterSave()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, payee);
        QFETCH(QString, lines);
        TLogin l = LogIn(engine, QStringLiteral("R"));
        QString shown, remarks;
        auto d = Dialog(l, &shown, &remarks);
        // The first argument opens an existing payable and the second names one to copy; -1 for
        // both starts a new one. RecNo is already usable before the save, as the title check
        // shows.
        d->LoadRecord(-1, -1);
        QCOMPARE(d->windowTitle(), QStringLiteral("Create New Operating Payable #%1").arg(d->RecNo()));
        QCOMPARE(d->ComboBoxStatus->count(), 2);
        Fill(*d, 11000, l.Profile(payee));
        d->MemoRemarks->setPlainText(QStringLiteral("June"));
        d->EditPayableCode->setText(QStringLiteral("jun"));
        d->BtnOKClick(d->BtnOK);
        // Checked first so that a refused save fails with its message rather than with an empty
        // entry.
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join('|')));
        QCOMPARE(shown, lines);
        QVERIFY(remarks.startsWith(QStringLiteral("June:Payable ")));
        // Reads the stored row back: status 1 is to be paid, and the code typed as "jun" is
        // expected in upper case.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select PayableStatus_LinkNo || '/' || Amount || '/' || Code || '/' "
                                                    "|| Profile_LinkNo from Payable where PayableNo=:N"),
                             {{"N", d->RecNo()}}),
                 QStringLiteral("1/11000/JUN/%1").arg(l.Profile(payee)));
    }

    void noEntryOfferedWithoutPrompt_data() { EngineRows(); }
    void noEntryOfferedWithoutPrompt()
    {
        QFETCH(TSqlEngine, engine);
        TLogin l = LogIn(engine, QStringLiteral("N"));
        // A marker rather than an empty string, because Lines returns an empty string for an entry
        // without lines; only a ShowEntry call can replace it.
        QString shown = QStringLiteral("untouched");
        auto d = Dialog(l, &shown);
        d->LoadRecord(-1, -1);
        Fill(*d, 5000, l.Profile(4));
        d->BtnOKClick(d->BtnOK);
        QCOMPARE(shown, QStringLiteral("untouched"));
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select count(*) from Payable where PayableNo=:N"), {{"N", d->RecNo()}}),
                 QStringLiteral("1"));
    }

    void refusedBeforeSaving_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("creation");
        QTest::addColumn<QString>("payable");
        QTest::addColumn<bool>("recurring");
        QTest::addColumn<QString>("message");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // The payable expression "=+10" is valid, so the bare "=" is the only thing left to
            // object to.
            QTest::newRow(n + " recurring '=' alone") << e << "=" << "=+10" << true
                                                      << "Creation Date - Please Specify A Date Expression.";
            QTest::newRow(n + " recurring plain payable date") << e << "=-1" << "date:2027-06-30" << true
                                                               << "Payable Date - Please Specify A Date Expression.";
            QTest::newRow(n + " payable before entered") << e << "date:2026-06-10" << "date:2026-06-01" << false
                                                         << "Date Payable Cannot Be before Date Entered.";
            // The creation date is again a bare "=", yet the expected message is about the payable
            // date, so the missing date has to be tested before the expressions are.
            QTest::newRow(n + " recurring without a payable date") << e << "=" << "" << true
                                                              << "Payable Date Is Missing.";
        }
    }
    void refusedBeforeSaving()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, creation);
        QFETCH(QString, payable);
        QFETCH(bool, recurring);
        QFETCH(QString, message);
        TLogin l = LogIn(engine, QStringLiteral("N"));
        auto d = Dialog(l, nullptr);
        d->LoadRecord(-1, -1);
        Fill(*d, 5000, l.Profile(4));
        // "date:" gives a plain date, whatever the locale's order.
        auto put = [](TDateEdit *Edit, const QString &Text) {
            if (Text.startsWith(QStringLiteral("date:")))
                Edit->SetValue(QDate::fromString(Text.mid(5), Qt::ISODate));
            else
                Edit->SetEditText(Text);
        };
        put(d->EditCreationDate, creation);
        put(d->EditPayableDate, payable);
        // On a new payable, index 1 of the status list is the recurring choice, stored as status
        // 3.
        if (recurring)
            d->ComboBoxStatus->setCurrentIndex(1);
        d->BtnOKClick(d->BtnOK);
        // Compares the whole list, so a second message after the first refusal would fail the test
        // too.
        QCOMPARE(m_shown, QStringList{message});
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select count(*) from Payable where PayableNo=:N"), {{"N", d->RecNo()}}),
                 QStringLiteral("0"));
    }

    void recurringKeepsExpressions_data() { EngineRows(); }
    void recurringKeepsExpressions()
    {
        QFETCH(TSqlEngine, engine);
        TLogin l = LogIn(engine, QStringLiteral("N"));
        auto d = Dialog(l, nullptr);
        d->LoadRecord(-1, -1);
        Fill(*d, 5000, l.Profile(4));
        d->ComboBoxStatus->setCurrentIndex(1);
        d->EditCreationDate->SetEditText(QStringLiteral("=-1"));
        d->EditPayableDate->SetEditText(QStringLiteral("=+30"));
        d->BtnOKClick(d->BtnOK);
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join('|')));
        // The expressions must be stored as typed, not resolved to dates, hence "=-1" and "=+30"
        // in the result.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select PayableStatus_LinkNo || '/' || RecurCreationDate || '/' || "
                                                    "RecurPayableDate from Payable where PayableNo=:N"),
                             {{"N", d->RecNo()}}),
                 QStringLiteral("3/=-1/=+30"));
    }

    void duplicateReferenceAsked_data() { EngineRows(); }
    void duplicateReferenceAsked()
    {
        QFETCH(TSqlEngine, engine);
        TLogin l = LogIn(engine, QStringLiteral("N"));
        auto d = Dialog(l, nullptr);
        d->LoadRecord(-1, -1);
        // Payee 3 is the landlord, whose seeded payable already carries reference L-5. The
        // question is answered with Cancel, so no row may be written.
        Fill(*d, 5000, l.Profile(3));
        d->EditInvoiceReference->setText(QStringLiteral("L-5"));
        d->BtnOKClick(d->BtnOK);
        QCOMPARE(m_shown, QStringList{QStringLiteral("Duplicate Invoice Reference -- Save Anyway?")});
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select count(*) from Payable where PayableNo=:N"), {{"N", d->RecNo()}}),
                 QStringLiteral("0"));
    }

    void copyOfPaidPayable_data() { EngineRows(); }
    void copyOfPaidPayable()
    {
        QFETCH(TSqlEngine, engine);
        TLogin l = LogIn(engine, QStringLiteral("R"));
        QString shown;
        auto d = Dialog(l, &shown);
        d->LoadRecord(-1, l.Payable(1));
        QCOMPARE(d->ComboBoxStatus->currentText(), QStringLiteral("To Be Paid"));
        QCOMPARE(d->EditCreationDate->Value(), QDate::currentDate());
        QCOMPARE(d->EditPayableDate->Value(), QDate::currentDate());
        QCOMPARE(d->windowTitle(), QStringLiteral("Edit Operating Payable #%1").arg(d->RecNo()));
        // Payable(7) is the key of the seeded entry, not of a payable; both use the same formula.
        QCOMPARE(d->CopyJENo, l.Payable(7));
        QCOMPARE(d->EditAmount->Value(), qint64(11000));
        // The reference is not carried over, unlike the amount; a repeated L-5 would bring up the
        // duplicate question on saving.
        QVERIFY(d->EditInvoiceReference->text().isEmpty());
        d->EditPayableCode->setText(QStringLiteral("JUNRENT"));
        d->BtnOKClick(d->BtnOK);
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join('|')));
        // The proposed entry is a copy of the source's entry.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select PayableStatus_LinkNo || '/' || Code from Payable where PayableNo=:N"),
                             {{"N", d->RecNo()}}),
                 QStringLiteral("1/JUNRENT"));
    }

    void paidPayableLocked_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("ok");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // The level changes only whether OK is enabled. Status, amount and creation date are
            // expected to be locked in both rows because the payable is paid.
            QTest::newRow(n + " read/write") << e << 1 << true;
            QTest::newRow(n + " create only") << e << 4 << false;
        }
    }
    void paidPayableLocked()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, level);
        QFETCH(bool, ok);
        TLogin l = LogIn(engine, QStringLiteral("N"), level);
        auto d = Dialog(l, nullptr);
        d->LoadRecord(l.Payable(1), -1);
        QCOMPARE(d->ComboBoxStatus->currentText(), QStringLiteral("Paid"));
        // One more than the two choices of a new payable, as the list now also holds Paid.
        QCOMPARE(d->ComboBoxStatus->count(), 3);
        QVERIFY(!d->ComboBoxStatus->isEnabled());
        QVERIFY(!d->EditAmount->isEnabled());
        QVERIFY(!d->EditCreationDate->isEnabled());
        QCOMPARE(d->BtnOK->isEnabled(), ok);
        QCOMPARE(d->EditPayableCode->text(), QStringLiteral("MAYRENT"));
    }
};

// Supplies main with an application object, which the widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(tst_PayableDlg)
#include "tst_PayableDlg.moc"
