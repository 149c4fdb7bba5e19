/*
 * Runs the profile and G/L lookup edits, and a check list feeding a query, against real search
 * modules on test databases, once per engine. The databases are made once in initTestCase; Connect
 * then builds a session, a client connection and two search modules for the running test and makes
 * the modules the edits' default providers. Tests type into an edit with simulated keys, or set
 * its value in code, then compare text, number, drop-down list and focus. Errors reported by the
 * controls are collected in m_messages, and cleanup takes the modules down again.
 */
#include "LookupTestModules.h"
#include "support/SqlEngineMetaType.h"

#include "controls/ControlErrors.h"
#include "controls/DialogKeys.h"
#include "controls/TVKComboCheckList.h"
#include "controls/TVKGLNoEdit.h"
#include "controls/TVKListBox.h"
#include "controls/TVKProfileEdit.h"
#include "database/pools/TDatabaseConnectionPool.h"
#include "framework/client/TDMAppServerClient.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Params.h"

#include <QtGui/QAction>
#include <QtTest/QtTest>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <map>

namespace {

// A dialog holding one lookup edit, with OK (default) and Cancel.
struct TLookupDialog
{
    QDialog D;
    QPushButton* Ok;
    QPushButton* Cancel;
    int OkClicks = 0;

    explicit TLookupDialog(QWidget* Edit, int Width = 500)
    {
        auto* L = new QVBoxLayout(&D);
        // The dialog becomes the owner, so an edit that a test creates with new is deleted
        // together with it.
        Edit->setParent(&D);
        L->addWidget(Edit);
        L->addStretch();
        Ok = new QPushButton(QStringLiteral("&OK"), &D);
        Ok->setDefault(true);
        Cancel = new QPushButton(QStringLiteral("&Cancel"), &D);
        DialogKeys::SetCancelButton(Cancel);
        L->addWidget(Ok);
        L->addWidget(Cancel);
        // Counting lets a test tell an Enter used up by the edit (0 clicks) from one passed on to
        // the default button (1 click).
        QObject::connect(Ok, &QPushButton::clicked, &D, [this] { ++OkClicks; });
        D.resize(Width, 320);
        D.show();
        // Key and focus checks need a window that is really on screen, so the edit gets the focus
        // only after the dialog is exposed and activated.
        QVERIFY(QTest::qWaitForWindowExposed(&D));
        D.activateWindow();
        Edit->setFocus();
    }
};

QStringList Items(const QListWidget* L)
{
    QStringList R;
    for (int I = 0; I < L->count(); ++I)
        R << L->item(I)->text();
    return R;
}

} // namespace

// The profile and G/L lookup edits over real search modules, in-process, on every engine.
class tst_LookupEdits : public QObject
{
    Q_OBJECT

    std::map<int, std::unique_ptr<TTestDatabase>> m_dbs;
    // The connection is given a raw pointer to the session, and the modules are created on the
    // connection. They must therefore go in the order modules, connection, session, which both
    // cleanup and the reverse of this declaration order give.
    std::unique_ptr<TBaseDatabaseDataModule> m_session;
    std::unique_ptr<TDMAppServerClient> m_connection;
    std::unique_ptr<TDMLocalLkpProfileQuery> m_profiles;
    std::unique_ptr<TDMLocalLkpGLQuery> m_accounts;
    // Filled by the handler set in initTestCase and emptied before each test row, so a comparison
    // sees the messages of that row alone.
    QStringList m_messages;

    // Shared data function for tests that vary by engine alone: one row per engine, named after
    // it. Tests with more columns build their own rows.
    void Engines()
    {
        QTest::addColumn<TSqlEngine>("engine");
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
    }
    // Has to run before a test creates an edit that looks something up, because the edits get
    // their search module from the static defaults set at the end. Those are raw pointers; the
    // modules stay owned here until cleanup.
    void Connect(TSqlEngine Engine)
    {
        m_connection = std::make_unique<TDMAppServerClient>();
        m_connection->Connect(QString());
        // at() throws for an engine that initTestCase prepared no database for, where operator[]
        // would insert a null pointer and dereference it.
        m_session = ClientTestTables::Session(*m_dbs.at(int(Engine)));
        m_connection->SetLocalDatabaseConnection(m_session.get());
        m_profiles = TDMBaseLocalDatasnap::Create<TDMLocalLkpProfileQuery>(m_connection.get());
        m_accounts = TDMBaseLocalDatasnap::Create<TDMLocalLkpGLQuery>(m_connection.get());
        TVKProfileEdit::SetDefaultDSProvider(m_profiles.get());
        TVKGLNoEdit::SetDefaultDSProvider(m_accounts.get());
    }

private slots:
    void initTestCase()
    {
        RegisterLookupTestModules();
        // The databases are shared by the whole run, and the tests only read them. A test that
        // wrote rows would change what later tests find.
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto db = TestDatabases::CreateWithSchema(e, QStringLiteral("lookups"));
            LookupTestTables::Create(*db);
            m_dbs[int(e)] = std::move(db);
        }
        // The handler captures this object, so cleanupTestCase replaces it with an empty one
        // before the object is gone.
        ControlErrors::SetHandler([this](QWidget*, const QString& M) { m_messages << M; });
    }
    void init() { m_messages.clear(); }
    void cleanup()
    {
        // The defaults are cleared while the modules still exist; otherwise the edit classes would
        // keep pointers to deleted modules.
        TVKProfileEdit::SetDefaultDSProvider(nullptr);
        TVKGLNoEdit::SetDefaultDSProvider(nullptr);
        m_profiles.reset();
        m_accounts.reset();
        m_connection.reset();
        m_session.reset();
    }
    void cleanupTestCase()
    {
        ControlErrors::SetHandler({});
        // The count is read once per pool and ReleaseTag is called that many times. This comes
        // before m_dbs.clear(), so that pooled modules are released while the databases still
        // exist.
        for (TDatabaseConnectionPool* pool : {&IBDatabaseModPool(), &OraDatabaseModPool()})
            for (int n = pool->Count(); n > 0; --n)
                pool->ReleaseTag(QStringLiteral("*"));
        m_dbs.clear();
    }

    void enterListsMatchesByName_data() { Engines(); }
    void enterListsMatchesByName()
    {
        QFETCH(TSqlEngine, engine);
        Connect(engine);
        auto* E = new TVKProfileEdit;
        TLookupDialog T(E);
        QTest::keyClicks(E, QStringLiteral("sm"));
        // Typed text alone is not a choice: until a lookup has settled it, the edit counts as
        // invalid and shows its button.
        QVERIFY(E->IsInvalid());
        QVERIFY(E->ButtonVisible());
        QTest::keyClick(E, Qt::Key_Return);
        QVERIFY(m_messages.isEmpty());
        TVKListBox* L = E->DropDownList();
        QVERIFY(L && L->isVisible());
        // Lower-case input finds the upper-case names. Street and city follow in brackets where
        // the profile has them; SMALL TRAVEL has neither and stands alone.
        QCOMPARE(Items(L), (QStringList{QStringLiteral("SMALL TRAVEL"), QStringLiteral("SMITH JOHN  (1 Main St,Boston)"),
                               QStringLiteral("SMYTHE AIR  (9 Dock Rd,Dover)")}));
        // The Enter that opened the list must not press the default button as well.
        QCOMPARE(T.OkClicks, 0);
        QTRY_VERIFY(L->hasFocus());
        QVERIFY(L->Preview());
        // Empty parts keep their place: the missing street leaves a blank line, and the missing
        // city leaves the space before NY.
        QCOMPARE(L->Preview()->text(), QStringLiteral("SMALL TRAVEL (C, 2)\n\n NY 10001\nST2"));
        QTest::keyClick(L, Qt::Key_Down);
        QCOMPARE(L->Preview()->text(), QStringLiteral("SMITH JOHN (I, 1)\n1 Main St\nBoston MA 02101\nSJ1"));
        QTest::keyClick(L, Qt::Key_Return);
        // Focus may come back only through the event loop, so it is polled for rather than tested
        // once.
        QTRY_VERIFY(E->hasFocus());
        QVERIFY(!L->isVisible());
        // The edit takes the bare name, without the address shown in the list.
        QCOMPARE(E->text(), QStringLiteral("SMITH JOHN"));
        QCOMPARE(E->ProfileNo(), qint64(1));
        QCOMPARE(E->ProfileType(), QStringLiteral("I"));
        QVERIFY(E->font().underline());
        QVERIFY(!E->ButtonVisible());
        // A resolved edit hands Enter to the default button.
        QTest::keyClick(E, Qt::Key_Return);
        QCOMPARE(T.OkClicks, 1);
    }

    void escapeInTheListLeavesTheEditUnresolved_data() { Engines(); }
    void escapeInTheListLeavesTheEditUnresolved()
    {
        QFETCH(TSqlEngine, engine);
        Connect(engine);
        auto* E = new TVKProfileEdit;
        TLookupDialog T(E);
        QTest::keyClicks(E, QStringLiteral("SM"));
        QTest::keyClick(E, Qt::Key_Return);
        TVKListBox* L = E->DropDownList();
        QTRY_VERIFY(L->hasFocus());
        QTest::keyClick(L, Qt::Key_Escape);
        QTRY_VERIFY(E->hasFocus());
        QVERIFY(E->IsInvalid());
        QVERIFY(E->ButtonVisible());
        // Escape gives back the text as typed, not the name of the entry that was current in the
        // list.
        QCOMPARE(E->text(), QStringLiteral("SM"));
        // Without this, reading the number would start the lookup again, as
        // readingTheNumberResolvesFirst shows. With it, the unresolved edit just answers 0.
        E->AllowIncomplete = true;
        QCOMPARE(E->ProfileNo(), qint64(0));
    }

    void singleMatchAndNoMatch_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("searchBy");
        QTest::addColumn<qint64>("profileNo");
        QTest::addColumn<QString>("message");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString N = TestDatabases::EngineName(e);
            // Of the three SM names only SMYTHE AIR begins with SMY, so with MatchSingle set
            // profile 3 is taken and no list has to be answered.
            QTest::newRow(qPrintable(N + " one match taken")) << e << "smy" << 0 << qint64(3) << "";
            // With search kind 1 the text is compared with the interface id: "st" finds ST2, which
            // belongs to profile 2.
            QTest::newRow(qPrintable(N + " by interface id")) << e << "st" << 1 << qint64(2) << "";
            QTest::newRow(qPrintable(N + " inactive not found"))
                << e << "SMITH O" << 0 << qint64(0) << "No Matching Profiles Found.";
            QTest::newRow(qPrintable(N + " no match")) << e << "ZZ" << 0 << qint64(0) << "No Matching Profiles Found.";
        }
    }
    void singleMatchAndNoMatch()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, typed);
        QFETCH(int, searchBy);
        QFETCH(qint64, profileNo);
        QFETCH(QString, message);
        Connect(engine);
        auto* E = new TVKProfileEdit;
        E->MatchSingle = true;
        E->SetSearchBy(searchBy);
        QCOMPARE(E->SearchById->isChecked(), searchBy == 1);
        TLookupDialog T(E);
        QTest::keyClicks(E, typed);
        // Tab resolves, and stays while nothing matched.
        QTest::keyClick(E, Qt::Key_Tab);
        QCOMPARE(m_messages, message.isEmpty() ? QStringList() : QStringList{message});
        E->AllowIncomplete = true; // read without looking up again
        QCOMPARE(E->ProfileNo(), profileNo);
        // Focus and message go together: a found profile lets Tab move on, a failed search keeps
        // the cursor in the edit.
        QCOMPARE(E->hasFocus(), !message.isEmpty());
    }

    void readingTheNumberResolvesFirst_data() { Engines(); }
    void readingTheNumberResolvesFirst()
    {
        QFETCH(TSqlEngine, engine);
        Connect(engine);
        TVKProfileEdit E;
        E.MatchSingle = true;
        E.SetText(QStringLiteral("JON"));
        QVERIFY(E.IsInvalid());
        // The getter itself runs the pending lookup: JON matches one profile, so the call returns
        // 5 and the text changes to the full name. No window or key press is involved.
        QCOMPARE(E.ProfileNo(), qint64(5));
        QCOMPARE(E.text(), QStringLiteral("JONES ANN"));
    }

    void settingTheNumber_data() { Engines(); }
    void settingTheNumber()
    {
        QFETCH(TSqlEngine, engine);
        Connect(engine);
        TVKProfileEdit E;
        int Changes = 0;
        connect(&E, &TVKBaseComboEdit::OnValueChanged, this, [&Changes] { ++Changes; });
        E.SetProfileNo(3);
        QCOMPARE(E.text(), QStringLiteral("SMYTHE AIR"));
        QCOMPARE(E.ProfileType(), QStringLiteral("V"));
        // Number, type and text all change, yet listeners are told once.
        QCOMPARE(Changes, 1);
        QVERIFY(!E.Dataset()->Active()); // the query is closed again
        try {
            E.SetProfileNo(99);
            QFAIL("no error");
        } catch (const Exception& X) {
            QCOMPARE(X.Message(), QStringLiteral("Invalid Profile Number"));
        }
        // The rejected number 99 leaves the edit invalid rather than quietly back on profile 3.
        QVERIFY(E.IsInvalid());
        // A value of -1 clears the edit. Empty counts as valid here, so the invalid state left by
        // 99 goes too.
        E.SetProfileNo(-1);
        QCOMPARE(E.text(), QString());
        QVERIFY(!E.IsInvalid());
        // Only the number counts: the text passed in is dropped, and the name is looked up from
        // profile 1.
        E.SetControlValue(QStringLiteral("ignored"), 1);
        QString Txt;
        qint64 Num = 0;
        E.GetControlValue(Txt, Num);
        QCOMPARE(Txt, QStringLiteral("SMITH JOHN"));
        QCOMPARE(Num, qint64(1));
        TParams Ps;
        Ps.CreateParam(ftLargeint, QStringLiteral("ClientNo"));
        // The parameter receives the number the edit now holds, the 1 set through SetControlValue
        // above.
        E.SetParamValue(Ps.ParamByName(QStringLiteral("ClientNo")));
        QCOMPARE(Ps.ParamByName(QStringLiteral("ClientNo")).AsLargeInt(), qint64(1));
    }

    void previewNearTheRightEdgeGoesLeft_data() { Engines(); }
    void previewNearTheRightEdgeGoesLeft()
    {
        QFETCH(TSqlEngine, engine);
        Connect(engine);
        auto* E = new TVKProfileEdit;
        TLookupDialog T(E, 360);
        // In a dialog 360 wide, an edit of 150 at the right starts no further than 210, so the
        // free room lies to the left of the list.
        E->setFixedWidth(150);
        static_cast<QVBoxLayout*>(T.D.layout())->setAlignment(E, Qt::AlignRight);
        // Lets the layout place the edit before the list is opened, since the list is positioned
        // from it.
        QCoreApplication::processEvents();
        QTest::keyClicks(E, QStringLiteral("SM"));
        QTest::keyClick(E, Qt::Key_Return);
        TVKListBox* L = E->DropDownList();
        QTRY_VERIFY(L->Preview());
        // The strict comparison rules out any overlap of preview and list; the next check wants
        // their tops level.
        QVERIFY(L->Preview()->geometry().right() < L->geometry().left());
        QCOMPARE(L->Preview()->y(), L->y());
    }

    // The list under a narrow edit shows its entries whole, inside the window.
    void listShowsWholeEntries_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("atRightEdge");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString N = TestDatabases::EngineName(e);
            QTest::newRow(qPrintable(N + " edit at the left")) << e << false;
            QTest::newRow(qPrintable(N + " edit at the right edge")) << e << true;
        }
    }
    void listShowsWholeEntries()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, atRightEdge);
        Connect(engine);
        auto* E = new TVKProfileEdit;
        TLookupDialog T(E, 360);
        // Narrower than the entries on purpose: a list merely as wide as the edit would cut them
        // off.
        E->setFixedWidth(80);
        static_cast<QVBoxLayout*>(T.D.layout())->setAlignment(E, atRightEdge ? Qt::AlignRight : Qt::AlignLeft);
        QCoreApplication::processEvents();
        QTest::keyClicks(E, QStringLiteral("SM"));
        QTest::keyClick(E, Qt::Key_Return);
        TVKListBox* L = E->DropDownList();
        QVERIFY(L && L->isVisible());
        // The viewport leaves out the frame and a scroll bar, so it is the width the text really
        // gets. The size hint of column 0 is what the entries ask for.
        QVERIFY2(L->viewport()->width() >= L->sizeHintForColumn(0),
                 qPrintable(QStringLiteral("%1 < %2").arg(L->viewport()->width()).arg(L->sizeHintForColumn(0))));
        QVERIFY(L->geometry().left() >= 0);
        // QRect::right() is left + width - 1, so the last column inside a dialog 360 wide is 359
        // and the comparison must be strict.
        QVERIFY(L->geometry().right() < T.D.width());
        // The list must start right under the edit. mapTo turns the edit's lower edge into dialog
        // coordinates, in which the list's own position is measured.
        QCOMPARE(L->y(), E->mapTo(&T.D, QPoint(0, E->height())).y());
    }

    void glNumbersAndNames_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("message");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString N = TestDatabases::EngineName(e);
            QTest::newRow(qPrintable(N + " number prefix, detail only"))
                << e << "10" << QStringList{"1000  CASH", "1010  CHECKING"} << "";
            // Number prefix and name prefix must both fit: 20 with PAY leaves 2000 PAYABLES, which
            // is taken at once as the single match.
            QTest::newRow(qPrintable(N + " number and name")) << e << "20 pay" << QStringList{"2000  PAYABLES"} << "";
            QTest::newRow(qPrintable(N + " letters search names by name"))
                << e << "c" << QStringList{"1000  CASH", "1010  CHECKING"} << "";
            // Read as a number, the 0 would fall below the minimum of 1 and give the range
            // message; the expected text shows that names were searched instead.
            QTest::newRow(qPrintable(N + " 0 and a blank is a name")) << e << "0 X" << QStringList{}
                                                                      << "No Matching G/L Accounts Found";
            // Nine digits exceed 99999999, so the range message appears instead of the one for no
            // match.
            QTest::newRow(qPrintable(N + " above the maximum")) << e << "123456789" << QStringList{}
                                                                << "Invalid G/L Number: Must Be In Range 1 To 99999999";
        }
    }
    void glNumbersAndNames()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, typed);
        QFETCH(QStringList, listed);
        QFETCH(QString, message);
        Connect(engine);
        auto* E = new TVKGLNoEdit;
        E->MatchSingle = true;
        TLookupDialog T(E);
        QVERIFY(E->ButtonVisible()); // QueryAll: an empty edit offers its button
        QTest::keyClicks(E, typed);
        QTest::keyClick(E, Qt::Key_Return);
        QCOMPARE(m_messages, message.isEmpty() ? QStringList() : QStringList{message});
        if (listed.size() == 1) {
            QCOMPARE(E->text(), listed.first());
            // The name is what follows the double blank: "2000  PAYABLES" gives PAYABLES.
            QCOMPARE(E->GLName(), listed.first().section(QStringLiteral("  "), 1));
            return;
        }
        if (listed.isEmpty())
            return;
        QVERIFY(E->DropDownList());
        QCOMPARE(Items(E->DropDownList()), listed);
        // The first entry is current when the list opens, so one Down reaches the second. Both
        // rows that get here list 1000 and 1010, which is why 1010 can be fixed below.
        QTest::keyClick(E->DropDownList(), Qt::Key_Down);
        QTest::keyClick(E->DropDownList(), Qt::Key_Return);
        QTRY_COMPARE(E->GLNo(), qint64(1010));
        QCOMPARE(E->GLName(), QStringLiteral("CHECKING"));
    }

    void settingTheGLNumber_data() { Engines(); }
    void settingTheGLNumber()
    {
        QFETCH(TSqlEngine, engine);
        Connect(engine);
        TVKGLNoEdit E;
        // Returns the error text, or an empty string if the number was accepted, so good and bad
        // numbers can be compared alike.
        auto Failure = [&E](qint64 No) {
            try {
                E.SetGLNo(No);
            } catch (const Exception& X) {
                return X.Message();
            }
            return QString();
        };
        E.GLMin = 1000;
        // The message quotes the limit set just above, 1000, where the default edit says 1.
        QCOMPARE(Failure(5), QStringLiteral("Invalid G/L Number: Must Be In Range 1000 To 99999999"));
        QVERIFY(E.IsInvalid());
        QCOMPARE(Failure(2010), QStringLiteral("Invalid G/L Number")); // inactive
        QCOMPARE(Failure(2000), QString());
        QCOMPARE(E.text(), QStringLiteral("2000  PAYABLES"));
        // The display setting shortens only the text; the name of the account is still looked up
        // and can be read.
        E.GLDisplay = glno_only;
        QCOMPARE(Failure(1000), QString());
        QCOMPARE(E.text(), QStringLiteral("1000"));
        QCOMPARE(E.GLName(), QStringLiteral("CASH"));
        // Number and name arrive in one string parted by a tab. They are shown with a single blank
        // between them, and in full although glno_only is still set.
        E.SetGLNoAndName(QStringLiteral("1234\tSUSPENSE"));
        QCOMPARE(E.text(), QStringLiteral("1234 SUSPENSE"));
        QCOMPARE(E.GLNo(), qint64(1234));
        E.SetGLNo(0);
        QCOMPARE(E.text(), QString());
        QCOMPARE(E.GLNo(), qint64(0));
    }

    // The check list's choice reaches a search module as data, bound there; a quote in a
    // value is only a character.
    void checkListConditionIsBound_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("checked");
        QTest::addColumn<QList<qint64>>("profiles");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString N = TestDatabases::EngineName(e);
            QTest::newRow(qPrintable(N + " in, with a quote")) << e << "MA,O'X" << QList<qint64>{1, 4, 5};
            // With three of four codes checked, only NY is left out and the condition turns into
            // its negative. Profile 3 joins the result, while profile 2, in NY, stays out.
            QTest::newRow(qPrintable(N + " one unchecked: not in")) << e << "MA,O'X,DE" << QList<qint64>{1, 3, 4, 5};
        }
    }
    void checkListConditionIsBound()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, checked);
        QFETCH(QList<qint64>, profiles);
        Connect(engine);
        TVKComboCheckList States;
        const QStringList Codes{QStringLiteral("NY"), QStringLiteral("MA"), QStringLiteral("O'X"), QStringLiteral("DE")};
        States.SetItems(Codes);
        States.SetLookup(Codes);
        // The codes in the data rows must come from Codes, since indexOf gives -1 for an unknown
        // one.
        for (const QString& C : checked.split(QLatin1Char(',')))
            States.SetChecked(int(Codes.indexOf(C)), true);
        // The parameters are filled between preparing and running the query, so the choice has to
        // be in place before RunQuery.
        m_profiles->PrepareQuery();
        States.SetParamValue(m_profiles->ParamByName(QStringLiteral("StateList")),
            &m_profiles->ParamByName(QStringLiteral("StateListCombo")));
        m_profiles->RunQuery();
        TClientDataSet& D = *m_profiles->MainQueryDataset();
        // Sorting by number makes the comparison independent of the order in which an engine
        // returns the rows.
        D.SetIndexFieldNames(QStringLiteral("ProfileNo"));
        QList<qint64> Got;
        for (D.First(); !D.Eof(); D.Next())
            Got << D.FieldByName(QStringLiteral("ProfileNo"))->AsLargeInt();
        QCOMPARE(Got, profiles);
    }
};

QTEST_MAIN(tst_LookupEdits)
#include "tst_LookupEdits.moc"
