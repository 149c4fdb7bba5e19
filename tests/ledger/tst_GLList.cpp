/*
 * Exercises the G/L account code at several depths: static rules on hand-built rows, lookup and
 * save modules on database tables, and whole dialogs driven by clicks and typing. A slot with a
 * _data twin runs once for each row the twin adds. The database tests take the next number from
 * m_agency, insert their starting rows by plain SQL, open a session for that agency, and only then
 * create the module or dialog under test. Results are read from datasets and widgets, or back from
 * the tables. Refusals reach the tests in two ways: RaisedText catches raised ones, while those
 * the dialog shows collect in m_shown.
 */
#include "../setup/SetupFixture.h"
#include "../setup/SetupListDriving.h"

#include "controls/ControlErrors.h"
#include "controls/TCDSListView.h"
#include "controls/TVKGLNoEdit.h"
#include "ledger/client/TDMLocalGLList.h"
#include "ledger/client/TDMLocalGLQuery.h"
#include "ledger/ui/TDMLocalSelectGLAcct.h"
#include "ledger/ui/TfmGLListDlg.h"
#include "platform/dataset/Field.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// The chart of accounts: the account checks and category rule as values,
// the account lookups of the G/L number edits, the server module's save,
// and the setup dialog offscreen, over two-tier sessions on each engine.
// Each test works in an agency of its own.
class tst_GLList : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    // Messages the dialogs showed since the last clear, in order. A test compares the whole list,
    // so an unexpected extra message fails it too.
    QStringList m_shown;
    // Raised before use by the database tests, so the first one works in agency 701 and engines
    // never share a number. Tests that need a foreign agency add 1000 to their own.
    int m_agency = 700;

    // Accounts: number, name, type, from, to, active, category, expense type.
    void Account(TSqlEngine Engine, int Agency, int No, const char *Name, const char *Type, QVariant From = {},
                 QVariant To = {}, const char *Active = "Y", QVariant Category = {}, QVariant ExpType = {})
    {
        // An omitted range, category or expense type is bound as an empty QVariant and so stored
        // as null, which differs from 0 or an empty text. Balance starts at 0.
        m_dbs.Exec(Engine,
                   QStringLiteral("insert into GL (GLNo, Agency_LinkNo, GLName, GLType_LinkCode, FromAcct, ToAcct, "
                                  "GLActive, Category_LinkNo, ExpType, Balance) values (:N, :A, :NAME, :T, :F, :TO, "
                                  ":ACT, :C, :E, 0)"),
                   {{"N", No}, {"A", Agency}, {"NAME", QString::fromLatin1(Name)}, {"T", QString::fromLatin1(Type)},
                    {"F", From}, {"TO", To}, {"ACT", QString::fromLatin1(Active)}, {"C", Category}, {"E", ExpType}});
    }
    void PostedLine(TSqlEngine Engine, int Agency, int GLNo)
    {
        // Shared by all calls, so two lines for one agency still get different numbers: with
        // agency 712, a count of 1 gives 971201 and a count of 2 gives 971202.
        static int lineNo = 0;
        m_dbs.Exec(Engine,
                   QStringLiteral("insert into JEDtl (JEDtlNo, Agency_LinkNo, GL_LinkNo, DebitAmount) values (:N, :A, "
                                  ":G, 100)"),
                   {{"N", 900000 + Agency * 100 + ++lineNo}, {"A", Agency}, {"G", GLNo}});
    }
    // Builds an in-memory account list for CheckAccount, with no database behind it. Order
    // matters, because skipRow in the tests counts these rows from 1. The caller owns the dataset.
    static std::unique_ptr<TClientDataSet> Rows(const QList<std::tuple<int, const char *, int, int>> &Accounts)
    {
        auto ds = std::make_unique<TClientDataSet>();
        ds->FieldDefs().Add(QStringLiteral("GLNo"), ftInteger);
        ds->FieldDefs().Add(QStringLiteral("GLType_LinkCode"), ftString, 1);
        ds->FieldDefs().Add(QStringLiteral("FromAcct"), ftInteger);
        ds->FieldDefs().Add(QStringLiteral("ToAcct"), ftInteger);
        ds->CreateDataSet();
        for (const auto &[no, type, from, to] : Accounts) {
            ds->Append();
            ds->FieldByName(QStringLiteral("GLNo"))->SetAsInteger(no);
            ds->FieldByName(QStringLiteral("GLType_LinkCode"))->SetAsString(QString::fromLatin1(type));
            // Zero stands for no range end and leaves the field null, as for the detail account
            // 1110.
            if (from)
                ds->FieldByName(QStringLiteral("FromAcct"))->SetAsInteger(from);
            if (to)
                ds->FieldByName(QStringLiteral("ToAcct"))->SetAsInteger(to);
            ds->Post();
        }
        return ds;
    }
    // Joins one column into a comma-separated text. The values are sorted as text, so a test does
    // not depend on the order the query returns; for four-digit numbers this is also numeric
    // order. An empty dataset gives an empty text. The cursor is left at the end.
    static QString Column(TClientDataSet &Ds, int Col = 0)
    {
        QStringList out;
        for (Ds.First(); !Ds.Eof(); Ds.Next())
            out << Ds.Fields(Col)->AsString();
        out.sort();
        return out.join(QLatin1Char(','));
    }
    static void SelectAccount(TfmGLListDlg &Dlg, int GLNo)
    {
        // A failed QVERIFY leaves only this helper: the test is marked as failed, but the calling
        // slot runs on with whatever was selected before.
        QVERIFY(SetupListDriving::Select(Dlg, QStringLiteral("GLNo"), GLNo));
    }
    static void Type(QLineEdit *Edit, const QString &Text) { SetupListDriving::Type(Edit, Text); }

private slots:
    void initTestCase()
    {
        // The handler captures this object, so cleanupTestCase swaps it for an empty one before
        // the object goes away.
        ControlErrors::SetHandler([this](QWidget *, const QString &Message) { m_shown << Message; });
        m_dbs.Create(QStringLiteral("gllist"));
    }
    void cleanupTestCase()
    {
        ControlErrors::SetHandler({});
        m_dbs.Clear();
    }
    // Qt calls this before each data row as well as each slot, so messages from one engine's run
    // cannot leak into the next.
    void init() { m_shown.clear(); }

    // An empty message means the account is accepted. skipRow 0 stands for an add, where every row
    // counts; 1 or 2 stands for an update of that row, which is then left out of the comparison.
    // The bounds passed by checkAccount are 1000 and 9999.
    void checkAccount_data()
    {
        QTest::addColumn<int>("skipRow");
        QTest::addColumn<int>("glNo");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("summary");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("message");
        const QString overlap = QStringLiteral("A Summary Account Already Exists For The Specified Range.");
        const QString category = QStringLiteral("Account Summary Range Must Be Within The Same Category.");
        // The list: summary 1100 over 1100-1150 (row 1), detail 1110 (row 2).
        QTest::newRow("summary over an existing range") << 0 << 1000 << "Assets" << true << 1100 << 1199 << overlap;
        // 1120 to 1130 lies wholly inside 1100 to 1150, so comparing only the end points of the
        // old range with the new one would miss it.
        QTest::newRow("range inside an existing one") << 0 << 1000 << "Assets" << true << 1120 << 1130 << overlap;
        QTest::newRow("range beside it") << 0 << 1000 << "Assets" << true << 1200 << 1299 << QString();
        // Only two numbers wide, but 1999 and 2000 fall on either side of a category border. The
        // next row but one shows that the range may also not sit wholly in a category other than
        // the account's own.
        QTest::newRow("range across categories") << 0 << 1999 << "Assets" << true << 1999 << 2000 << category;
        QTest::newRow("range in another category") << 0 << 1000 << "Assets" << true << 2100 << 2200 << category;
        // Account 1000 does lie between 500 and 1050, so it is the range end 500, under the lower
        // bound of 1000, that brings the refusal.
        QTest::newRow("range end below the bounds") << 0 << 1000 << "Assets" << true << 500 << 1050
                                                   << "Summary Account Must Be Between From And To accounts.";
        // With row 1 left out, 1100 to 1160 no longer meets the stored 1100 to 1150, and 1100 is
        // no duplicate of itself.
        QTest::newRow("updated summary not against itself") << 1 << 1100 << "Cash" << true << 1100 << 1160 << QString();
        // 999 and 10000 are the nearest numbers outside the bounds, so they pin both limits
        // exactly.
        QTest::newRow("number below the bounds") << 0 << 999 << "Low" << false << 0 << 0
                                                << "Invalid General Ledger Account Number.";
        QTest::newRow("number above the bounds") << 0 << 10000 << "High" << false << 0 << 0
                                                << "Invalid General Ledger Account Number.";
        QTest::newRow("no name") << 0 << 1120 << "" << false << 0 << 0 << "General Ledger Name Is Missing.";
        QTest::newRow("duplicate on add") << 0 << 1110 << "Again" << false << 0 << 0 << "Duplicate GL Account.";
        // Row 2 is 1110. Renumbering it to 1100 still meets row 1, which is not left out.
        QTest::newRow("number changed to another on update") << 2 << 1100 << "Cash" << false << 0 << 0
                                                              << "Duplicate GL Account.";
        QTest::newRow("own number on update") << 2 << 1110 << "Cash" << false << 0 << 0 << QString();
        QTest::newRow("new detail") << 0 << 1120 << "Petty cash" << false << 0 << 0 << QString();
    }
    void checkAccount()
    {
        QFETCH(int, skipRow);
        QFETCH(int, glNo);
        QFETCH(QString, name);
        QFETCH(bool, summary);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, message);
        auto rows = Rows({{1100, "S", 1100, 1150}, {1110, "D", 0, 0}});
        // The check reports by raising, so an accepted account is expected to yield an empty text
        // here.
        QCOMPARE(RaisedText([&] {
                     TfmGLListDlg::CheckAccount(*rows, skipRow, glNo, name, summary, from, to, 1000, 9999);
                 }),
                 message);
    }

    // Kind 0 means no category is offered, 1 the revenue list and 2 the expense list. The number
    // is passed as text, since it may be blank. 5999 still counts as revenue, and a summary gets 0
    // even at 4000, where a detail account would be in the revenue range.
    void categoryKind_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("summary");
        QTest::addColumn<int>("kind");
        QTest::newRow("asset") << "1100" << false << 0;
        QTest::newRow("equity") << "3100" << false << 0;
        QTest::newRow("revenue") << "4100" << false << 1;
        QTest::newRow("other revenue") << "5999" << false << 1;
        QTest::newRow("expense") << "6100" << false << 2;
        QTest::newRow("last expense") << "9000" << false << 2;
        QTest::newRow("revenue summary") << "4000" << true << 0;
        QTest::newRow("blank") << "" << false << 0;
    }
    void categoryKind()
    {
        QFETCH(QString, number);
        QFETCH(bool, summary);
        QFETCH(int, kind);
        QCOMPARE(TfmGLListDlg::CategoryKind(number, summary), kind);
    }

    // The expected numbers refer to the accounts lookups inserts: summary 1000, details 1100, 1110
    // and 2100, and inactive detail 1200. Account 1101 belongs to another agency and must never
    // appear, although it fits both the prefix 11 and the name Cash.
    void lookups_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QString>("numbers");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString en = TestDatabases::EngineName(e);
            auto row = [&](const char *Name, QVariantMap Params, const char *Numbers) {
                // The engine name goes in front so that the same case has a different row name on
                // each engine.
                QTest::newRow(qPrintable(en + QLatin1Char(' ') + QString::fromLatin1(Name)))
                    << e << Params << QString::fromLatin1(Numbers);
            };
            row("number prefix", {{"GLNoStartingWith", "11"}}, "1100,1110");
            // 1110 is Checking, so its presence shows that the name prefix was ignored rather than
            // combined with the number prefix.
            row("number prefix wins over name", {{"GLNoStartingWith", "11"}, {"GLNameStartingWith", "CASH"}}, "1100,1110");
            row("name prefix any case", {{"GLNameStartingWith", "cAsH"}}, "1100,2100");
            row("lower bound only", {{"GLMin", 1110}}, "1110,1200,2100");
            row("both bounds", {{"GLMin", 1100}, {"GLMax", 1200}}, "1100,1110,1200");
            // Zero counts as no bound on either side; taken literally, an upper limit of 0 would
            // leave no accounts.
            row("open bounds", {{"GLMin", 0}, {"GLMax", 0}}, "1000,1100,1110,1200,2100");
            row("detail active", {{"GLType", "D"}, {"ActiveOnly", true}}, "1100,1110,2100");
            row("summary", {{"GLType", "S"}}, "1000");
            row("one account ignores the prefix", {{"RecNo", 1100}, {"GLNoStartingWith", "2"}}, "1100");
            // RecNo overrides the number prefix but not the other filters: 1200 exists but is
            // inactive, and in the next row 1000 exists but is a summary, so both give nothing.
            row("one account keeps active", {{"RecNo", 1200}, {"ActiveOnly", true}}, "");
            row("one account keeps the type", {{"RecNo", 1000}, {"GLType", "D"}}, "");
        }
    }
    void lookups()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariantMap, params);
        QFETCH(QString, numbers);
        const int agency = ++m_agency;
        Account(engine, agency, 1000, "Assets", "S", 1000, 1999);
        Account(engine, agency, 1100, "Cash", "D");
        Account(engine, agency, 1110, "Checking", "D");
        Account(engine, agency, 1200, "Receivables", "D", {}, {}, "N");
        Account(engine, agency, 2100, "Cash clearing", "D");
        Account(engine, agency + 1000, 1101, "Cash of another agency", "D");
        TSetupSession session(m_dbs(engine), agency);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalGLQuery>(session.Connection.get());
        dm->PrepareQuery();
        // Parameters are set after PrepareQuery and before RunQuery. Those a row does not name
        // stay as PrepareQuery left them, which lets a case test one filter alone.
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            dm->ParamByName(it.key()).SetValue(it.value());
        dm->RunQuery();
        QCOMPARE(Column(*dm->MainQueryDataset()), numbers);
    }

    void picker_data() { EngineRows(); }
    void picker()
    {
        QFETCH(TSqlEngine, engine);
        const int agency = ++m_agency;
        Account(engine, agency, 1100, "Cash", "D");
        Account(engine, agency, 1110, "Checking", "D");
        TSetupSession session(m_dbs(engine), agency);
        // Created before the picker, while the other edit is created after it: the picker must
        // serve edits that already exist as well as later ones.
        TVKGLNoEdit before;
        {
            auto picker = TDMBaseLocalDatasnap::Create<TDMLocalSelectGLAcct>(session.Connection.get());
            TVKGLNoEdit after;
            QCOMPARE(before.DSProvider(), picker.get());
            QCOMPARE(after.DSProvider(), picker.get());
            before.SetGLNo(1110);
            QCOMPARE(before.GLName(), QStringLiteral("Checking"));
            // 1200 was not inserted for this agency, so the lookup must refuse it.
            QCOMPARE(RaisedText([&] { after.SetGLNo(1200); }), QStringLiteral("Invalid G/L Number"));
        }
        // The picker went out of scope with the block above, and must have withdrawn itself as the
        // default provider.
        QCOMPARE(TVKGLNoEdit::DefaultDSProvider(), nullptr);
    }

    void serverSave_data() { EngineRows(); }
    void serverSave()
    {
        QFETCH(TSqlEngine, engine);
        const int agency = ++m_agency;
        Account(engine, agency, 1100, "Cash", "D");
        Account(engine, agency, 1110, "Checking", "D");
        Account(engine, agency + 1000, 1120, "Another agency's", "D");
        PostedLine(engine, agency, 1100);
        // Account 1110 is posted to in the other agency only, so its JEDetailNo must still come
        // back null below.
        PostedLine(engine, agency + 1000, 1110);
        TSetupSession session(m_dbs(engine), agency);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalGLList>(session.Connection.get());
        dm->PrepareQuery();
        dm->RunQuery();
        TClientDataSet &rows = *dm->MainQueryDataset();
        // A new account sent with a balance.
        auto appendSavings = [&] {
            rows.Append();
            rows.FieldByName(QStringLiteral("GLNo"))->SetAsInteger(1130);
            rows.FieldByName(QStringLiteral("GLName"))->SetAsString(QStringLiteral("Savings"));
            rows.FieldByName(QStringLiteral("GLType_LinkCode"))->SetAsString(QStringLiteral("D"));
            rows.FieldByName(QStringLiteral("Balance"))->SetAsLargeInt(5000);
            rows.Post();
        };
        // The other agency's 1120 must not be loaded.
        QCOMPARE(rows.RecordCount(), 2);
        // Only the agency's own posted lines count.
        for (rows.First(); !rows.Eof(); rows.Next())
            QCOMPARE(rows.FieldByName(QStringLiteral("JEDetailNo"))->IsNull(),
                     rows.FieldByName(QStringLiteral("GLNo"))->AsInteger() == 1110);

        // Another account's number is refused by the server too, and nothing is kept.
        rows.Locate(QStringLiteral("GLNo"), 1110);
        // The client dataset takes the clashing number without complaint; the refusal is expected
        // only from ApplyUpdates.
        rows.Edit();
        rows.FieldByName(QStringLiteral("GLNo"))->SetAsInteger(1100);
        rows.Post();
        appendSavings();
        // The new account 1130 is valid and travels in the same save as the clash. The table must
        // still hold just 1100 and 1110 afterwards, which shows the save is all or nothing.
        QVERIFY(RaisedText([&] { dm->ApplyUpdates(QStringLiteral("G/L Accounts")); }).contains(QLatin1String("Duplicate GL Account.")));
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select GLNo from GL where Agency_LinkNo=:A order by GLNo"), {{"A", agency}}),
                 QStringLiteral("1100,1110"));

        // A changed number another agency uses is no duplicate; a new account starts at 0.
        rows.CancelUpdates();
        // CancelUpdates has dropped both pending changes, so 1110 is found under its old number
        // again and Savings has to be appended a second time.
        rows.Locate(QStringLiteral("GLNo"), 1110);
        rows.Edit();
        rows.FieldByName(QStringLiteral("GLNo"))->SetAsInteger(1120);
        rows.Post();
        appendSavings();
        dm->ApplyUpdates(QStringLiteral("G/L Accounts"));
        // Savings was sent with 5000 but must be stored with 0, since the server sets the opening
        // balance.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select GLNo || ':' || Balance from GL where Agency_LinkNo=:A order by GLNo"),
                             {{"A", agency}}),
                 QStringLiteral("1100:0,1120:0,1130:0"));
        // Both agencies now have an account 1120; the foreign row must be untouched by the
        // renumbering.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select GLName from GL where Agency_LinkNo=:A and GLNo=1120"),
                             {{"A", agency + 1000}}),
                 QStringLiteral("Another agency's"));
    }

    void categoriesNotCapped_data() { EngineRows(); }
    void categoriesNotCapped()
    {
        QFETCH(TSqlEngine, engine);
        const int agency = ++m_agency;
        // Counted before the inserts, because the categories carry no agency and those already
        // present add to the expected sizes. Whatever is not of type R counts as expense.
        const int revenue = m_dbs.Value(engine, QStringLiteral("select count(*) from FinModCategory where CategoryTypeCode='R'")).toInt();
        const int expense = m_dbs.Value(engine, QStringLiteral("select count(*) from FinModCategory")).toInt() - revenue;
        // The database's own categories, with more of each kind than twenty.
        for (int i = 0; i < 25; ++i) {
            m_dbs.Exec(engine, QStringLiteral("insert into FinModCategory (CategoryNo, CategoryTypeCode, Name) values (:N, 'R', :NAME)"),
                       {{"N", 1000 + agency * 100 + i}, {"NAME", QStringLiteral("Revenue %1").arg(i)}});
        }
        TSetupSession session(m_dbs(engine), agency);
        TfmGLListDlg dlg(nullptr, session.Connection.get(), 1000, 9999, 2);
        QCOMPARE(dlg.RevenueCategories.size(), revenue + 25);
        // RevCatIndex runs parallel to RevenueCategories: the position of a name in one is the
        // position of its category number in the other.
        QCOMPARE(dlg.RevCatIndex.size(), revenue + 25);
        QCOMPARE(dlg.ExpenseCategories.size(), expense);
        // The last entry is the highest number inserted: for agency 730 that is 1000 + 73000 + 24,
        // or 74024.
        QCOMPARE(dlg.RevCatIndex.last(), 1000 + agency * 100 + 24);
        // The category table is shared by all agencies, so the added rows must go before other
        // tests use it.
        m_dbs.Exec(engine, QStringLiteral("delete from FinModCategory where CategoryNo>=:N"), {{"N", 1000 + agency * 100}});
    }

    void dialog_data() { EngineRows(); }
    void dialog()
    {
        QFETCH(TSqlEngine, engine);
        const int agency = ++m_agency;
        const int airCategory = 1, hotelCategory = 2, rentCategory = 22;
        Account(engine, agency, 1100, "Cash summary", "S", 1100, 1150);
        Account(engine, agency, 1110, "Cash", "D");
        Account(engine, agency, 4100, "Air revenue", "D", {}, {}, "Y", airCategory);
        Account(engine, agency, 6100, "Rent", "D", {}, {}, "Y", rentCategory, "F");
        PostedLine(engine, agency, 1110);
        TSetupSession session(m_dbs(engine), agency);
        // The last three arguments are the lowest and highest account number and the G/L level;
        // level 2 leaves all four editing buttons available.
        TfmGLListDlg dlg(nullptr, session.Connection.get(), 1000, 9999, 2);
        dlg.show();
        QCOMPARE(dlg.AddModifyListView->ItemCount(), 4);

        SelectAccount(dlg, 4100);
        QVERIFY(dlg.ComboBoxCategory->isEnabled());
        QCOMPARE(dlg.ComboBoxCategory->count(), dlg.RevenueCategories.size());
        QCOMPARE(dlg.ComboBoxCategory->currentText(), QStringLiteral("Air"));
        QVERIFY(!dlg.ComboBoxExpType->isEnabled());
        // The type of a saved account is locked, whereas a new one can still choose it, as the
        // summary entered further down does.
        QVERIFY(!dlg.ComboBoxAccountType->isEnabled());
        QVERIFY(dlg.DeleteButton->isEnabled());

        SelectAccount(dlg, 6100);
        QCOMPARE(dlg.ComboBoxCategory->count(), dlg.ExpenseCategories.size());
        QCOMPARE(dlg.ComboBoxCategory->currentText(), QStringLiteral("Rent And Occupancy"));
        QVERIFY(dlg.ComboBoxExpType->isEnabled());
        QCOMPARE(dlg.ComboBoxExpType->currentText(), QStringLiteral("Fixed"));

        // A saved summary shows no category; an account with posted lines stays.
        SelectAccount(dlg, 1100);
        QVERIFY(!dlg.ComboBoxCategory->isEnabled());
        QVERIFY(dlg.EditFrom->isEnabled());
        SelectAccount(dlg, 1110);
        QVERIFY(!dlg.DeleteButton->isEnabled());

        // New, then typing: 3100 offers no category, 4200 the revenue ones.
        dlg.NewButton->click();
        Type(dlg.EditGLNo, QStringLiteral("3100"));
        // Typing alone must refresh the controls: 3100 is of kind 0, so both the category and the
        // expense type switch off.
        QVERIFY(!dlg.ComboBoxCategory->isEnabled());
        QVERIFY(!dlg.ComboBoxExpType->isEnabled());
        QVERIFY(dlg.AddButton->isEnabled());

        // A summary over the range of another is refused and not added.
        Type(dlg.EditGLNo, QStringLiteral("1000"));
        Type(dlg.EditGLName, QStringLiteral("Assets"));
        // Index 0 is the summary type; choosing it opens the range edits.
        dlg.ComboBoxAccountType->setCurrentIndex(0);
        QVERIFY(dlg.EditFrom->isEnabled());
        Type(dlg.EditFrom, QStringLiteral("1100"));
        Type(dlg.EditTo, QStringLiteral("1199"));
        dlg.AddButton->click();
        QCOMPARE(m_shown, QStringList{QStringLiteral("A Summary Account Already Exists For The Specified Range.")});
        QCOMPARE(dlg.AddModifyListView->ItemCount(), 4);

        // Cleared so that the next comparison sees only messages from the following add.
        m_shown.clear();
        dlg.NewButton->click();
        Type(dlg.EditGLNo, QStringLiteral("4200"));
        Type(dlg.EditGLName, QStringLiteral("Hotel revenue"));
        // The combo box lists revenue categories in RevCatIndex order, so the category number is
        // turned into a position there. No account type is chosen: the row saved at the end shows
        // that New starts with a detail account.
        dlg.ComboBoxCategory->setCurrentIndex(int(dlg.RevCatIndex.indexOf(hotelCategory)));
        dlg.AddButton->click();
        QCOMPARE(m_shown, QStringList());
        QCOMPARE(dlg.AddModifyListView->ItemCount(), 5);
        // A successful add leaves a blank form with Active checked, ready for the next account.
        QVERIFY(dlg.EditGLNo->text().isEmpty());
        QVERIFY(dlg.CheckBoxActive->isChecked());

        // Updating 4100 to 6100's number is refused like an add.
        SelectAccount(dlg, 4100);
        Type(dlg.EditGLNo, QStringLiteral("6100"));
        // Enabled by hand because clicking a disabled button does nothing in Qt, and this step is
        // about the check behind the click.
        dlg.UpdateButton->setEnabled(true);
        dlg.UpdateButton->click();
        QCOMPARE(m_shown, QStringList{QStringLiteral("Duplicate GL Account.")});

        m_shown.clear();
        SelectAccount(dlg, 6100);
        // 6100 has no posted lines and can go, taking the list from five accounts back to four.
        dlg.DeleteButton->click();
        QCOMPARE(dlg.AddModifyListView->ItemCount(), 4);
        dlg.Button1->click();
        QCOMPARE(m_shown, QStringList());
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // Read after the dialog has closed as accepted. 4100 keeps its number after the refused
        // update, 4200 has category 2, and 6100 is gone. Null categories show as 0 and null
        // expense types as a dash.
        QCOMPARE(m_dbs.Texts(engine,
                             QStringLiteral("select GLNo || ':' || GLType_LinkCode || ':' || coalesce(Category_LinkNo, 0) || ':' || "
                                            "coalesce(ExpType, '-') || ':' || GLActive from GL where Agency_LinkNo=:A order by GLNo"),
                             {{"A", agency}}),
                 QStringLiteral("1100:S:0:-:Y,1110:D:0:-:Y,4100:D:1:-:Y,4200:D:2:-:Y"));
    }

    void agencyBounds_data() { EngineRows(); }
    void agencyBounds()
    {
        QFETCH(TSqlEngine, engine);
        const int agency = ++m_agency;
        // Category 1 covers 1000 to 1999, and so on up to category 6 with 6000 to 6999.
        for (int c = 1; c <= 6; ++c)
            m_dbs.Exec(engine,
                       QStringLiteral("insert into GLCategory (GLCategoryNo, Agency_LinkNo, Cat_Type, MinGLNo, MaxGLNo) "
                                      "values (:C, :A, :C, :MIN, :MAX)"),
                       {{"C", c}, {"A", agency}, {"MIN", c * 1000}, {"MAX", c * 1000 + 999}});
        TSetupSession session(m_dbs(engine), agency);
        // Without explicit bounds the dialog takes them from the agency's categories: the lowest
        // minimum, 1000, and the highest maximum, 6999.
        TfmGLListDlg dlg(nullptr, session.Connection.get());
        QCOMPARE(dlg.GL_Min, 1000);
        QCOMPARE(dlg.GL_Max, 6999);
    }

    // The buttons each G/L level leaves: Add, Update, New, Delete.
    void levelButtons_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("level");
        QTest::addColumn<QList<bool>>("shown");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray name = TestDatabases::EngineName(e).toUtf8();
            // Points into the byte array above, which must therefore outlive the addRow calls.
            const char *n = name.constData();
            QTest::addRow("%s read only", n) << e << 0 << QList<bool>{false, false, false, false};
            QTest::addRow("%s read/write", n) << e << 1 << QList<bool>{true, true, true, false};
            QTest::addRow("%s read/write/delete", n) << e << 2 << QList<bool>{true, true, true, true};
            QTest::addRow("%s none", n) << e << 3 << QList<bool>{false, false, false, false};
            QTest::addRow("%s create", n) << e << 4 << QList<bool>{true, false, true, false};
        }
    }
    void levelButtons()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, level);
        QFETCH(QList<bool>, shown);
        const int agency = ++m_agency;
        Account(engine, agency, 1100, "Cash", "D");
        TSetupSession session(m_dbs(engine), agency);
        TfmGLListDlg dlg(nullptr, session.Connection.get(), 1000, 9999, level);
        // Needed before the visibility checks, as isVisible is false for any child of a window
        // that has not been shown.
        dlg.show();
        QCOMPARE(dlg.AddModifyListView->ItemCount(), 1);
        // The order must match the flags in levelButtons_data, since the two lists are compared by
        // position.
        const QList<QPushButton *> buttons{dlg.AddButton, dlg.UpdateButton, dlg.NewButton, dlg.DeleteButton};
        for (int i = 0; i < buttons.size(); ++i)
            QCOMPARE(buttons.at(i)->isVisible(), shown.at(i));
    }
};

// Supplies main and runs the private slots. The moc file is included after it because a Q_OBJECT
// class declared in a source file needs its generated code in the same translation unit.
QTEST_MAIN(tst_GLList)
#include "tst_GLList.moc"
