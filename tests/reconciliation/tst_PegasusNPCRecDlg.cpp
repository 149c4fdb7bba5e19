/*
 * Drives the payment import window the way a user does, setting its controls and clicking its
 * buttons, then checks what the window shows and what the tables hold. Session builds the
 * connection and its lookups once per engine and makes them current again on each call; Window
 * opens a fresh window on top of that. The database tests first call Reset and add their own
 * bookings, header and lines, then load or import them. Messages and dialogs go through hooks, so
 * nothing waits for a user, and the caught messages collect in m_shown, which Window empties. Each
 * test takes its cases from the _data function of the same name.
 */
#include "../setup/SetupFixture.h"
#include "PaymentImportData.h"

#include "controls/ControlErrors.h"
#include "controls/TCDSListView.h"
#include "controls/TDateEdit.h"
#include "controls/TDecimalEdit.h"
#include "controls/TQLXComboBank.h"
#include "controls/TQLXComboBranch.h"
#include "controls/TVKProfileEdit.h"
#include "database/permissions/KDVUserPermissions.h"
#include "framework/client/SessionRoutines.h"
#include "framework/client/TGlobalLookupLists.h"
#include "framework/client/TLookupProviders.h"
#include "framework/client/TSessionValues.h"
#include "platform/RegistryStore.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "profiles/client/TDMLocalSelectProfile.h"
#include "reconciliation/client/TDMLocalPegasusNPCRec.h"
#include "reconciliation/ui/TFmPegasusNPCRecDlg.h"
#include "reconciliation/ui/TVoucherFm.h"
#include "reporting/dialogs/TfmBaseReportDlg.h"
#include "setup/client/TdmLocalGlobal.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace PaymentImportData;

// The payment import window offscreen, two-tier on each engine: an import
// not saved goes when the window closes, hand unmarking of several lines,
// the payment of a fully applied batch and the voucher dialog's refusals.
class tst_PegasusNPCRecDlg : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    // Holds the per-user settings file and the import files the tests write; the directory is
    // removed when this object is destroyed.
    QTemporaryDir m_dir;
    // Filled by the handler set in initTestCase, in the order the messages arrive. Tests compare
    // it joined with "|", so an empty string means no message.
    QStringList m_shown;
    // The three maps are keyed by the engine's integer value and filled together in Session. The
    // globals and profiles are built on the session's connection, so the sessions come first here
    // and are cleared last.
    std::map<int, std::unique_ptr<TSetupSession>> m_sessions;
    std::map<int, std::unique_ptr<TdmLocalGlobal>> m_globals;
    std::map<int, std::unique_ptr<TDMLocalSelectProfile>> m_profiles;

    // Wraps one engine's execute and single-value calls as a pair of callbacks, which lets the
    // data helpers work without knowing the engine. The callbacks hold this, so a TDb must not
    // outlive the test object.
    TDb Db(TSqlEngine E)
    {
        return {[this, E](const QString &Sql, const QVariantMap &P) { m_dbs.Exec(E, Sql, P); },
                [this, E](const QString &Sql, const QVariantMap &P) { return m_dbs.Value(E, Sql, P); }};
    }
    // Returns the engine's session, building it on first use. Everything after the if block runs
    // on each call, because those settings are shared by the whole process: after a test on
    // another engine they would still point to that engine's objects.
    TSetupSession &Session(TSqlEngine E)
    {
        auto &s = m_sessions[int(E)];
        if (!s) {
            s = std::make_unique<TSetupSession>(m_dbs(E), 1);
            TKDVUserPermissions &p = s->Database->KDVUserPermissions();
            p.AllowBranchList = p.AllowGLBranchList = p.AllowBankList = QStringLiteral("*");
            m_globals[int(E)] = std::make_unique<TdmLocalGlobal>(s->Connection.get());
            m_profiles[int(E)] = TDMBaseLocalDatasnap::Create<TDMLocalSelectProfile>(s->Connection.get());
        }
        TLookupProviders::SetProvider(TLookupProviders::lkProfile, m_profiles[int(E)].get());
        TdmLocalGlobal::SetInstance(m_globals[int(E)].get());
        TGlobalLookupLists &l = TGlobalLookupLists::Instance();
        // Tab-separated lookup rows. Both begin with 1, the number finish() expects in BankNo and
        // passes to EditBranchNo.
        l.BankList = QStringList{QStringLiteral("1\tReceipts\tUSD\t10000\t0\tY\tReceipts")};
        l.BranchList = QStringList{QStringLiteral("1\tB1\tMain\t0\tY")};
        l.AllowedBankList = l.AllowedBranchList = QStringLiteral("*");
        // This raw pointer is owned by the session, so cleanupTestCase resets it before the
        // sessions go.
        TDMAppServerClient::SetProcessConnection(s->Connection.get());
        return *s;
    }
    // Session(E) is evaluated as a constructor argument, so the engine's lookups and connection
    // are current before the window starts to build itself. The caller owns the window, which is
    // destroyed at the end of the caller's scope.
    std::unique_ptr<TFmPegasusNPCRecDlg> Window(TSqlEngine E)
    {
        auto dlg = std::make_unique<TFmPegasusNPCRecDlg>(nullptr, true, Session(E).Connection.get());
        // A question asked through this hook is answered with no at once, so closing or clicking
        // cannot stall the run.
        dlg->AskYesNo = [](const QString &) { return false; };
        dlg->show();
        // A window that is not exposed in time only gives a warning; the test goes on and works on
        // the controls directly.
        if (!QTest::qWaitForWindowExposed(dlg.get()))
            qWarning() << "window not shown";
        // Drops messages left by an earlier window or raised while this one opened, so a test sees
        // just what its own steps cause.
        m_shown.clear();
        return dlg;
    }
    // The table name is pasted into the SQL text, so pass only a plain table name.
    int Count(TSqlEngine E, const char *Table)
    {
        return m_dbs.Value(E, QStringLiteral("select count(*) from ") + QLatin1String(Table)).toInt();
    }
    // Picks a saved import by its description and loads it. A failed QVERIFY here leaves only this
    // helper, not the calling test, which is why callers go on to check m_shown or the loaded
    // values themselves.
    static void Load(TFmPegasusNPCRecDlg &Dlg, const QString &Description)
    {
        Dlg.SavedRecsComboBox->setCurrentIndex(Dlg.SavedRecsComboBox->findText(Description));
        QVERIFY(Dlg.BtnLoadSavedRec->isEnabled());
        Dlg.BtnLoadSavedRec->click();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Must come before the first window opens, so that per-user settings are read from and
        // written to the temporary file rather than the real user's store.
        RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, m_dir.filePath(QStringLiteral("user.ini")));
        m_dbs.Create(QStringLiteral("PAYIMPORTDLG"));
        for (TSqlEngine e : TestDatabases::Engines())
            AddBase(Db(e));
        // The handler holds this, so cleanupTestCase has to remove it while the object still
        // exists.
        ControlErrors::SetHandler([this](QWidget *, const QString &Message) { m_shown << Message; });
    }
    void cleanupTestCase()
    {
        // Order matters: first the process-wide pointers are reset, then the objects built on a
        // connection go, then the sessions that own the connections, and the databases last.
        ControlErrors::SetHandler({});
        TDMAppServerClient::SetProcessConnection(nullptr);
        TdmLocalGlobal::SetInstance(nullptr);
        m_profiles.clear();
        m_globals.clear();
        m_sessions.clear();
        m_dbs.Clear();
    }

    // An imported file is saved at once for the matching; closing the
    // window drops it unless the user pressed Save.
    void closeAfterImport_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("save");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            QTest::newRow(qPrintable(n + " closed at once")) << e << false;
            QTest::newRow(qPrintable(n + " saved first")) << e << true;
        }
    }
    void closeAfterImport()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, save);
        Reset(Db(engine));
        // Matches the first line of the file below: the same ABC123, and 4500 is its last field,
        // 45.00, in hundredths. No booking is added for ZZZ999, so the second line has to stay
        // unmatched.
        AddBooking(Db(engine), {41, "ABC123", 4500});
        const QString file = m_dir.filePath(QStringLiteral("paymode.txt"));
        {
            // The inner scope closes the file, which writes out its buffer before the window reads
            // it.
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("D\t2\t\tHILTON\t\tSMITH/JOHN\tABC123\t\t3/10/26\t3/12/26\t450.00\t10\t45.00\r\n"
                    "D\t2\t\tHILTON\t\tTAYLOR/JANE\tZZZ999\t\t1/05/26\t1/07/26\t300.00\t10\t30.00\r\n");
        }
        {
            // The window lives in its own scope, so the counts further down are taken after it is
            // closed and destroyed.
            auto dlg = Window(engine);
            QVERIFY(!dlg->BtnImport->isEnabled());
            dlg->Edit1->setText(file);
            QVERIFY(dlg->BtnImport->isEnabled());
            dlg->BtnImport->click();
            QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'|')));
            QCOMPARE(dlg->RecListView->ItemCount(), 2);
            QVERIFY(!dlg->BtnImport->isEnabled());
            QVERIFY(dlg->BtnSave->isEnabled());
            QCOMPARE(dlg->windowTitle(), QStringLiteral("Payment Import paymode.txt"));
            // The matching passes found the booking of the first line.
            QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select RecStatus from PaymentRecon order by IndexNo")),
                     QStringLiteral("R, "));
            // The header is already stored although Save was not pressed. This is the row that
            // closing must remove again in the "closed at once" case.
            QCOMPARE(Count(engine, "PaymentReconHeader"), 1);
            if (save)
                dlg->BtnSave->click();
            dlg->close();
        }
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'|')));
        QCOMPARE(Count(engine, "PaymentReconHeader"), save ? 1 : 0);
        QCOMPARE(Count(engine, "PaymentRecon"), save ? 2 : 0);
        if (save) {
            // A new window reads its list of saved imports afresh, which proves the import can be
            // found again under its file name.
            auto dlg = Window(engine);
            QCOMPARE(dlg->DescList, QStringList{QStringLiteral("paymode.txt")});
        }
    }

    // A line matched by hand to a booking another line holds becomes "D";
    // one "D" line unmarks, a "D" line with an "R" line is refused as a
    // whole.
    void unreconcile_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("statuses");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            QTest::newRow(qPrintable(n + " one D")) << e << QList<int>{2} << QString() << "R, ,R";
            QTest::newRow(qPrintable(n + " D and R"))
                << e << QList<int>{1, 2} << "One Or More Items Are Not Already Reconciled" << "R,D,R";
            QTest::newRow(qPrintable(n + " two R")) << e << QList<int>{1, 3} << QString() << " ,D, ";
        }
    }
    void unreconcile()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QList<int>, selected);
        QFETCH(QString, message);
        QFETCH(QString, statuses);
        const TDb db = Db(engine);
        Reset(db);
        AddBooking(db, {41, "UR1"});
        AddBooking(db, {42, "UR2"});
        AddHeader(db, 1, QStringLiteral("held"));
        AddLine(db, 1, {1, "UR1", 1000, "R", 41});
        AddLine(db, 1, {2, "XX9", 500, " ", 0, QDate(2026, 1, 5)});
        AddLine(db, 1, {3, "UR2", 700, "R", 42});
        auto dlg = Window(engine);
        Load(*dlg, QStringLiteral("held"));
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'|')));
        QCOMPARE(dlg->EditApplied->Value(), qint64(1700));
        QString asked;
        dlg->PickBooking = [&](const QString &Passenger, const QString &Confirm, const QDate &From, const QDate &To,
                               bool) {
            asked = Passenger + u' ' + Confirm + u' ' + From.toString(Qt::ISODate) + u' ' + To.toString(Qt::ISODate);
            return qint64(41);
        };
        dlg->SelectLines({2});
        QVERIFY(dlg->BtnReconcile->isEnabled());
        dlg->BtnReconcile->click();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'|')));
        // The search range reaches five days to each side of the line's date: 5 January 2026 gives
        // 31 December to 10 January.
        QCOMPARE(asked, QStringLiteral("GREEN/AMY XX9 2025-12-31 2026-01-10"));
        // Matching by hand is written to the table at once, unlike the unmarking below, which
        // stays in the window's dataset until a save.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select RecStatus from PaymentRecon order by IndexNo")),
                 QStringLiteral("R,D,R"));
        // A "D" line counts as applied too: 1700 + 500 = 2200.
        QCOMPARE(dlg->EditApplied->Value(), qint64(2200));
        dlg->SelectLines(selected);
        QCOMPARE(dlg->SelectedLines(), selected);
        QVERIFY(dlg->Button3->isEnabled());
        dlg->Button3->click();
        QCOMPARE(m_shown.join(u'|'), message);
        QStringList now;
        // The statuses are read from the window's own dataset, since the table does not have the
        // change yet. Locating each line by IndexNo keeps the result independent of the order in
        // the list.
        TClientDataSet &lines = *dlg->Lines();
        for (int i = 1; i <= 3; ++i) {
            QVERIFY(lines.Locate(QStringLiteral("IndexNo"), i));
            now << lines.FieldByName(QStringLiteral("RecStatus"))->AsString();
        }
        QCOMPARE(now.join(u','), statuses);
        // Nothing reaches the database before a save.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select RecStatus from PaymentRecon order by IndexNo")),
                 QStringLiteral("R,D,R"));
        dlg->BtnSave->click();
    }

    // Ok books the payment: with nothing left over, without the voucher
    // dialog; with a balance, the dialog refuses a voucher without a
    // client or branch and its Cancel books nothing.
    void finish_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("balanceLeft");
        QTest::addColumn<qint64>("client");
        QTest::addColumn<qint64>("branch");
        QTest::addColumn<QString>("message");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            // Client and branch are unused in this case because the voucher hook is not called. In
            // the others, client 0 means none is entered and branch -1 stands for a missing one.
            QTest::newRow(qPrintable(n + " balance 0")) << e << false << qint64(0) << qint64(1) << QString();
            QTest::newRow(qPrintable(n + " voucher without client"))
                << e << true << qint64(0) << qint64(1) << "Client Must Be Specified For Vendor Vouchers.";
            QTest::newRow(qPrintable(n + " voucher without branch"))
                << e << true << qint64(201) << qint64(-1) << "Missing Branch Number";
        }
    }
    void finish()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, balanceLeft);
        QFETCH(qint64, client);
        QFETCH(qint64, branch);
        QFETCH(QString, message);
        const TDb db = Db(engine);
        Reset(db);
        AddBooking(db, {71, "PB1"});
        AddHeader(db, 1, QStringLiteral("to pay"));
        AddLine(db, 1, {1, "PB1", 1000, "R", 71});
        if (balanceLeft)
            AddLine(db, 1, {2, "XX9", 800, " ", 0, QDate(2026, 1, 5)});
        auto dlg = Window(engine);
        Load(*dlg, QStringLiteral("to pay"));
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'|')));
        QCOMPARE(dlg->VendorName->ProfileNo(), qint64(200));
        QCOMPARE(dlg->BankNo->BankNo(), qint64(1));
        // With the second line the batch comes to 1000 + 800 = 1800, of which 1000 is applied,
        // leaving 800. Without it everything is applied and the balance is 0.
        QCOMPARE(dlg->EditBalance->Value(), balanceLeft ? qint64(800) : qint64(0));
        int voucherShown = 0;
        QStringList refusals;
        // Takes the place of running the voucher dialog; the return value tells the window whether
        // the voucher was accepted. It refers to local variables, which is fine because it runs
        // inside the click on Button6.
        dlg->ShowVoucher = [&](TVoucherFm &V) {
            ++voucherShown;
            // A repeated call is turned down at once, so a window that asked again could not loop;
            // the count checked below would then fail.
            if (voucherShown > 1)
                return false;
            V.show();
            if (client > 0)
                V.EditClient->SetProfileNo(client);
            V.EditBranchNo->SetBranchNo(branch);
            // Only messages raised by the Ok click are kept as refusals, not those from filling in
            // the fields.
            const int before = m_shown.size();
            V.BtnOk->click();
            refusals = m_shown.mid(before);
            // Still open: the user cancels.
            return V.result() == QDialog::Accepted;
        };
        dlg->Button6->click();
        if (!balanceLeft) {
            QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'|')));
            QCOMPARE(voucherShown, 0);
            // One payment detail is expected, booking 71 for the full 1000. Once it is booked the
            // saved import is gone and the window has closed.
            QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select cast(Booking_LinkNo as varchar(20)) || ':' || "
                                                         "cast(Amount as varchar(20)) from PayDtl")),
                     QStringLiteral("71:1000"));
            QCOMPARE(Count(engine, "PaymentReconHeader"), 0);
            QVERIFY(!dlg->isVisible());
        } else {
            QCOMPARE(refusals.join(u'|'), message);
            QCOMPARE(voucherShown, 1);
            // The refused voucher must leave no trace: no payment, the saved import still there
            // and the window still open.
            QCOMPARE(Count(engine, "Payment"), 0);
            QCOMPARE(Count(engine, "PaymentReconHeader"), 1);
            QVERIFY(dlg->isVisible());
            dlg->BtnSave->click();
        }
    }

    // Only lines of zero commission can be removed (one of another
    // commission silently stays); Hide Items filters what is listed.
    void deleteAndHide_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("listed");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            QTest::newRow(qPrintable(n + " non-zero alone")) << e << QList<int>{3} << QString() << 3;
            QTest::newRow(qPrintable(n + " zero")) << e << QList<int>{2} << QString() << 2;
            QTest::newRow(qPrintable(n + " zero and non-zero"))
                << e << QList<int>{2, 3} << "One Or More Items Have A Non-Zero Commission" << 3;
        }
    }
    void deleteAndHide()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QList<int>, selected);
        QFETCH(QString, message);
        QFETCH(int, listed);
        const TDb db = Db(engine);
        Reset(db);
        AddBooking(db, {71, "PB1"});
        AddHeader(db, 1, QStringLiteral("trimmed"));
        AddLine(db, 1, {1, "PB1", 1000, "R", 71});
        AddLine(db, 1, {2, "XX9", 0, " ", 0, QDate(2026, 1, 5)});
        AddLine(db, 1, {3, "XX8", 250, " ", 0, QDate(2026, 1, 6)});
        auto dlg = Window(engine);
        Load(*dlg, QStringLiteral("trimmed"));
        dlg->SelectLines(selected);
        dlg->Button4->click();
        QCOMPARE(m_shown.join(u'|'), message);
        QCOMPARE(dlg->RecListView->ItemCount(), listed);
        // Hiding all unreconciled lines leaves the reconciled one.
        dlg->HideItems->button(1)->click();
        QCOMPARE(dlg->RecListView->ItemCount(), 1);
        QCOMPARE(dlg->EditApplied->Value(), qint64(1000));
        // The full count comes back, so hiding only filtered the list and removed nothing.
        dlg->HideItems->button(0)->click();
        QCOMPARE(dlg->RecListView->ItemCount(), listed);
        dlg->BtnSave->click();
        // The removal reaches the table with the save, after which the table and the list hold the
        // same number of lines.
        QCOMPARE(Count(engine, "PaymentRecon"), listed);
    }

    // A pay source brings its heading, payee text, pay method and the
    // folder stored for it.
    void paySource_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("payee");
        QTest::addColumn<int>("payMethod");
        // source is the position in the pay source box and value the name under which the folder
        // is stored in the user's settings.
        QTest::newRow("Onyx II") << 3 << "Pegasus2RecFileSpec" << "Onyx Data" << "Onyx" << 1;
        QTest::newRow("Vesko") << 4 << "VeskoHostRecFileSpec" << "Vesko Host Data" << "" << 0;
        QTest::newRow("Marriott") << 7 << "MarriottRecFileSpec" << "Marriott Data" << "Marriott" << 1;
    }
    void paySource()
    {
        QFETCH(int, source);
        QFETCH(QString, value);
        QFETCH(QString, heading);
        QFETCH(QString, payee);
        QFETCH(int, payMethod);
        const QString folder = m_dir.filePath(QStringLiteral("in-") + value);
        // The folder has to be stored before the pay source changes, because that change is what
        // brings it into Edit1.
        SessionRoutines::SetPerUserRegString(value, folder);
        auto dlg = Window(TestDatabases::Engines().front());
        dlg->PaySourceComboBox->setCurrentIndex(source);
        QCOMPARE(dlg->Edit1->text(), folder);
        QCOMPARE(dlg->findChild<QLabel *>(QStringLiteral("LabelFileData"))->text(), heading);
        QCOMPARE(dlg->VendorName->text(), payee);
        QCOMPARE(dlg->PayMethod->currentIndex(), payMethod);
        // The test never creates the folder, so the button goes by the text in Edit1 and not by
        // what is on disk.
        QVERIFY(dlg->BtnImport->isEnabled());
    }

    // The GST amount shows only in the country versions that have it.
    void gstColumn_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("shown");
        QTest::newRow("version 1") << 1 << false;
        QTest::newRow("version 2") << 2 << true;
    }
    void gstColumn()
    {
        QFETCH(int, version);
        QFETCH(bool, shown);
        // The country version is shared by the whole process. It is put back right after the
        // window is built, before a failing check could leave the test and pass the changed value
        // on to later ones.
        const int before = TSessionValues::Current().CountryVersionNo;
        TSessionValues::Current().CountryVersionNo = version;
        auto dlg = Window(TestDatabases::Engines().front());
        TSessionValues::Current().CountryVersionNo = before;
        QStringList captions;
        for (int i = 0; i < dlg->RecListView->VisibleColumnCount(); ++i)
            captions << dlg->RecListView->ColumnCaption(i);
        // A column expected in both versions. It shows that the captions were really read, so a
        // missing GST Amount means a hidden column and not an empty list.
        QVERIFY2(captions.contains(QStringLiteral("Travel Category")), qPrintable(captions.join(u'|')));
        QVERIFY2(captions.contains(QStringLiteral("GST Amount")) == shown, qPrintable(captions.join(u'|')));
        QCOMPARE(dlg->BkgGST->isHidden(), !shown);
    }

    // A file that cannot be read leaves nothing behind and the window as
    // it was.
    void importFailure_data() { EngineRows(); }
    void importFailure()
    {
        QFETCH(TSqlEngine, engine);
        Reset(Db(engine));
        const QString file = m_dir.filePath(QStringLiteral("empty.txt"));
        {
            // Opening for writing and closing straight away leaves a file of zero bytes.
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        auto dlg = Window(engine);
        dlg->Edit1->setText(file);
        dlg->BtnImport->click();
        QCOMPARE(m_shown.join(u'|'), QStringLiteral("No Records Were Imported"));
        // Import stays available for another try, and Save stays off because there is nothing to
        // save.
        QVERIFY(dlg->BtnImport->isEnabled());
        QVERIFY(!dlg->BtnSave->isEnabled());
        dlg->close();
        QCOMPARE(Count(engine, "PaymentReconHeader"), 0);
    }

    // Loading takes the header back into the window; the pay amount is the
    // lines' commission and the stored fee counts as the Onyx fees.
    void loadHeader_data() { EngineRows(); }
    void loadHeader()
    {
        QFETCH(TSqlEngine, engine);
        const TDb db = Db(engine);
        Reset(db);
        AddBooking(db, {71, "PB1"});
        AddHeader(db, 1, QStringLiteral("reloaded"));
        // Overwrites the stored header after AddHeader, so the fee, check number and pay method
        // checked below can only have come from the table.
        db.Exec(QStringLiteral("update PaymentReconHeader set ServFee=150, ACHCheckNo='CK9', PayMethod=0"));
        AddLine(db, 1, {1, "PB1", 1000, "R", 71});
        AddLine(db, 1, {2, "XX9", 400, " ", 0, QDate(2026, 1, 5)});
        auto dlg = Window(engine);
        Load(*dlg, QStringLiteral("reloaded"));
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'|')));
        // Loading also restores the pay source and locks it, so it cannot be changed for lines
        // already imported.
        QCOMPARE(dlg->PaySourceComboBox->currentIndex(), 1);
        QVERIFY(!dlg->PaySourceComboBox->isEnabled());
        QCOMPARE(dlg->VendorName->ProfileNo(), qint64(200));
        QCOMPARE(dlg->CheckNo->text(), QStringLiteral("CK9"));
        QCOMPARE(dlg->PayMethod->currentIndex(), 0);
        QCOMPARE(dlg->PayDate->Value(), QDate(2026, 3, 31));
        const QList<qint64> totals{dlg->EditGross->Value(), dlg->EditServFee->Value(), dlg->EditNet->Value(),
                                   dlg->EditApplied->Value(), dlg->EditBalance->Value()};
        // Gross is 1000 + 400 = 1400; less the fee of 150 the net is 1250; 1000 of it is applied
        // to booking 71, which leaves a balance of 250.
        QCOMPARE(totals, (QList<qint64>{1400, 150, 1250, 1000, 250}));
        dlg->close();
        // Loaded, so kept.
        QCOMPARE(Count(engine, "PaymentReconHeader"), 1);
    }

    // The printed list ends with the totals, two empty lines and the check
    // or ACH number under its caption.
    void printout_data() { EngineRows(); }
    void printout()
    {
        QFETCH(TSqlEngine, engine);
        const TDb db = Db(engine);
        Reset(db);
        AddBooking(db, {71, "PB1"});
        AddHeader(db, 1, QStringLiteral("printed"));
        AddLine(db, 1, {1, "PB1", 1000, "R", 71});
        AddLine(db, 1, {2, "XX9", 250, " ", 0, QDate(2026, 1, 5)});
        auto dlg = Window(engine);
        Load(*dlg, QStringLiteral("printed"));
        dlg->CheckNo->setText(QStringLiteral("ACH-55"));
        QStringList opened;
        // Catches the name of the finished report instead of opening it. The hook is static and
        // refers to a local list, so it is cleared right after printing, before a check can leave
        // the test.
        TfmBaseReportDlg::OpenFile = [&](const QString &F) { opened << F; };
        dlg->Print(int(TReportOutputFormat::ofText));
        TfmBaseReportDlg::OpenFile = {};
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'|')));
        QCOMPARE(opened.size(), 1);
        QFile f(opened.first());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromLatin1(f.readAll());
        QVERIFY2(text.contains(QStringLiteral("PB1")) && text.contains(QStringLiteral("XX9")), qPrintable(text));
        // The text output keeps no empty lines.
        QStringList lines;
        // Trims each line and reduces runs of blanks to one, so column padding and line endings do
        // not affect the comparison.
        for (const QString &line : text.split(u'\n'))
            if (!line.simplified().isEmpty())
                lines << line.simplified();
        const qsizetype gross = lines.indexOf(QStringLiteral("Gross: 12.50"));
        QVERIFY2(gross >= 0, qPrintable(text));
        // Amounts are printed in units: 1000 + 250 = 1250 gives 12.50, with 10.00 applied and 2.50
        // left. The comparison runs to the end of the list, so nothing may follow the check
        // number.
        QCOMPARE(lines.mid(gross), QStringList({"Gross: 12.50", "Serv Fee: 0.00", "Net: 12.50", "Applied: 10.00",
                                                 "Balance: 2.50", "ACH/Check No:", "ACH-55"}));
        dlg->BtnSave->click();
    }
};

// Supplies main with the application object the widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_PegasusNPCRecDlg)
#include "tst_PegasusNPCRecDlg.moc"
