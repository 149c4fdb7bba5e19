/*
 * Drives the invoice query dialog with fixture databases behind it. Screen() builds a session, the
 * lookup objects and the dialog, and replaces the dialog's questions and window openings with
 * recorders. A test then sets controls, runs the query and compares the parameters sent, the rows
 * listed and the recorded messages. The databases are filled once and shared, while the recorders
 * are emptied before each test row. Process-wide objects such as TSessionValues and
 * TGlobalDefaults are changed by several tests, which put their values back so that later ones
 * start from the same state.
 */
#include "InvoiceSearchData.h"

#include "controls/ControlErrors.h"
#include "controls/TCDSListView.h"
#include "controls/TDateEdit.h"
#include "controls/TQLXComboARCNo.h"
#include "controls/TShellActions.h"
#include "controls/TQLXComboBranch.h"
#include "controls/TQLXComboHomeAgencyNo.h"
#include "controls/TQLXComboHostAgencyNo.h"
#include "controls/TQLXComboNumCDS.h"
#include "controls/TVKComboCheckList.h"
#include "controls/TVKProfileEdit.h"
#include "database/permissions/KDVUserPermissions.h"
#include "foundation/system/GlobalConsts.h"
#include "foundation/text/FormatSettings.h"
#include "framework/client/TGlobalLookupLists.h"
#include "framework/client/TSessionValues.h"
#include "invoices/client/TDMLocalBookingQuery.h"
#include "invoices/client/TDMLocalInvoiceQuery.h"
#include "invoices/ui/TfmInvoiceQueryDlg.h"
#include "framework/client/TBatchRepFieldList.h"
#include "platform/RegistryStore.h"
#include "profiles/client/TDMLocalSelectProfile.h"
#include "setup/client/TdmLocalGlobal.h"
#include "framework/client/TGlobalDefaults.h"
#include "platform/dataset/Field.h"

#include <array>

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QMenu>
#include <QToolButton>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <QtTest>

// The invoice query screen offscreen over the search fixture: the criteria
// it sends, the record number standing for every other criterion, the two
// views, void and unvoid with their refusals, and the checks before a
// refund, copy or adjustment opens the invoice window.
class tst_InvoiceQueryDlg : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    // Holds the two ini files that stand in for the registry, so saved layouts never touch the
    // user's own settings.
    QTemporaryDir m_registry;
    // What the screen did since init(): messages shown, questions asked and invoice windows
    // requested. The recorders add to these lists instead of opening windows, and many tests end
    // by checking that m_shown is empty.
    QStringList m_shown, m_asked, m_opened;

    // The order of the members matters: they are destroyed from last to first, so the dialog goes
    // before the lookup objects, and the session whose connection they all use goes last.
    struct TScreen
    {
        std::unique_ptr<TSetupSession> Session;
        // Answers the name edits' lookups.
        std::unique_ptr<TDMLocalSelectProfile> ProfilePicker;
        // The login's lookup cache: the branch groups.
        std::unique_ptr<TdmLocalGlobal> Global;
        std::unique_ptr<TfmInvoiceQueryDlg> Dlg;
    };
    // Builds a ready screen for one engine. Level is the invoice permission; the default 2 is
    // read/write/delete, so the buttons are not held back by rights unless a test asks for that.
    // The objects live on the heap, so the plain pointers handed out here stay valid when the
    // struct is returned.
    TScreen Screen(TSqlEngine E, int Level = 2)
    {
        TScreen s;
        s.Session = std::make_unique<TSetupSession>(m_dbs(E), 1);
        TKDVUserPermissions &p = s.Session->Database->KDVUserPermissions();
        p.InvoicePermissions = Level;
        p.AllowBranchList = QStringLiteral("*");
        // The connection is set for the whole process. cleanup() sets it back to null, because it
        // would otherwise point to a session that ended with the test.
        TDMAppServerClient::SetProcessConnection(s.Session->Connection.get());
        s.ProfilePicker = TDMBaseLocalDatasnap::Create<TDMLocalSelectProfile>(s.Session->Connection.get());
        s.Global = std::make_unique<TdmLocalGlobal>(s.Session->Connection.get());
        TdmLocalGlobal::SetInstance(s.Global.get());
        // Reads the branch groups from the database, so it depends on the EAST group inserted in
        // initTestCase() and must come before the dialog that offers it.
        s.Global->RefreshGroupCDS();
        s.Dlg = std::make_unique<TfmInvoiceQueryDlg>(nullptr, false, s.Session->Connection.get());
        // The level is given to the dialog as well as to the database session: the first governs
        // its buttons, the second the search itself.
        s.Dlg->InvoicePermissionLevel = Level;
        // Every question is recorded and answered No at once. A real message box would wait for a
        // click and stop the run.
        s.Dlg->Ask = [this](TClientPrompt::TKind, const QString &Text) {
            m_asked << Text;
            return false;
        };
        // Records the two texts of the void question, for example "void Sale 5004", and declines,
        // so a void from invoice view never reaches the database.
        s.Dlg->AskVoid = [this](qint64, const QString &First, const QString &Second, int &) {
            m_asked << QStringLiteral("void %1 %2").arg(First, Second);
            return false;
        };
        // An empty type leaves two blanks in the record: copying invoice 1007 gives "new  1007".
        s.Dlg->OpenNewInvoice = [this](const QString &Type, qint64 Copy) {
            m_opened << QStringLiteral("new %1 %2").arg(Type).arg(Copy);
        };
        s.Dlg->OpenInvoice = [this](qint64 Invoice, qint64 Booking) {
            m_opened << QStringLiteral("show %1 %2").arg(Invoice).arg(Booking);
        };
        s.Dlg->Reset(false);
        s.Dlg->show();
        return s;
    }
    // Returns one column of all listed rows as text. It keeps duplicates, so a booking listed once
    // for each of two agents appears twice. The sorting is by text, which matches the numeric
    // order as long as the compared numbers have the same length.
    static QString Listed(TfmInvoiceQueryDlg &D, const char *Column)
    {
        QVector<qint64> numbers;
        D.GetRecNoList(false, numbers, QString::fromLatin1(Column));
        QStringList out;
        for (qint64 n : numbers)
            out << QString::number(n);
        out.sort();
        return out.join(QLatin1Char(','));
    }
    // Finds the first row with this number and selects it. QVERIFY returns only from this helper,
    // so when the row is missing the test is marked as failed but the caller still goes on.
    static void SelectInvoice(TfmInvoiceQueryDlg &D, qint64 InvoiceNo, const char *Field = "InvoiceNo")
    {
        QVector<qint64> numbers;
        D.GetRecNoList(false, numbers, QString::fromLatin1(Field));
        const int row = int(numbers.indexOf(InvoiceNo));
        QVERIFY(row >= 0);
        D.QueryListView->SelectRow(row);
        // The tests look at the buttons straight after selecting, so their state is brought up to
        // date here.
        D.UpdateButtons();
    }
    // The parameters the screen set, "name=value" sorted, the compare codes left out.
    static QString SetParams(TDMLocalBaseQuery &M)
    {
        QStringList out;
        TParams &params = M.GetParams();
        for (int i = 0; i < params.Count(); ++i) {
            const TParam &p = params.Items(i);
            // Leaves out what was not set, the compare codes and allowCancel, so that an expected
            // string names only the real criteria.
            if (p.IsNull() || p.Name.endsWith(QLatin1String("Combo"), Qt::CaseInsensitive) ||
                p.Name == QLatin1String("allowCancel"))
                continue;
            out << p.Name + u'=' + p.AsString();
        }
        // Sorting makes the expected strings independent of the order in which the module defines
        // its parameters. Capitals sort before small letters.
        out.sort();
        return out.join(u' ');
    }

private slots:
    void initTestCase()
    {
        // Sends Qt's standard paths to test locations, away from the user's own folders.
        QStandardPaths::setTestModeEnabled(true);
        // Has to happen before the first screen is built, since the screens read and save their
        // layouts through this store.
        RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine, m_registry.filePath("machine.ini"));
        RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, m_registry.filePath("user.ini"));
        GlobalConsts::InitTranslatedConstants();
        // Messages that would open a box go to m_shown instead. The handler captures this object,
        // so cleanupTestCase() removes it again.
        ControlErrors::SetHandler([this](QWidget *, const QString &Message) { m_shown << Message; });
        TGlobalLookupLists &lists = TGlobalLookupLists::Instance();
        // Tab-separated entries that begin with the branch number. The main office is number 0, so
        // 0 cannot stand for "no branch" in these tests.
        lists.BranchList = {QStringLiteral("0\tMAIN\tMain Office\t\tY"), QStringLiteral("2\tDT\tDowntown\t\tY")};
        lists.AllowedBranchList = QStringLiteral("*");
        m_dbs.Create(QStringLiteral("invquerydlg"));
        for (TSqlEngine e : TestDatabases::Engines()) {
            FillInvoiceSearchData(m_dbs, e);
            // A voided spoiled-ticket sale (client 1) and an open refund.
            m_dbs.Exec(e, QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, Name, ProfileType_LinkCode) "
                                         "values (1, 1, 'SPOILED', 'I')"));
            const QString invoice = QStringLiteral(
                "insert into Invoice (InvoiceNo, Agency_LinkNo, InvoiceNumber, Client_LinkNo, PayStatus_LinkCode, "
                "InvoiceType_LinkCode, IssueDate, Branch_LinkNo) values (:I, 1, :N, :C, :S, :T, :D, 0)");
            // Both new invoices are issued after the period end set in init(). The void of 1006 is
            // therefore refused for being spoiled, not for its period.
            m_dbs.Exec(e, invoice, {{"I", 1006}, {"N", 5006}, {"C", 1}, {"S", "V"}, {"T", "S"}, {"D", QDate(2026, 3, 4)}});
            m_dbs.Exec(e, invoice, {{"I", 1007}, {"N", 5007}, {"C", 101}, {"S", "O"}, {"T", "R"}, {"D", QDate(2026, 3, 5)}});
            // Agent two sold invoice 1004 as an outside agent.
            m_dbs.Exec(e, QStringLiteral("insert into AgentBkg (AgentBkgNo, Agency_LinkNo, Booking_LinkNo, Invoice_LinkNo, "
                                         "Agent_LinkNo, AgentStatus_LinkCode, Action_LinkCode) "
                                         "values (10, 1, 1500, 1004, 201, 'O', 'B')"));
            // Airline X supplied booking 12 of invoice 1001 and booking 1500 of invoice 1004.
            m_dbs.Exec(e, QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, Name, ProfileType_LinkCode) "
                                         "values (300, 1, 'AIRLINE X', 'V')"));
            m_dbs.Exec(e, QStringLiteral("update BOOKING set Vendor_LinkNo=300 where BookingNo in (12, 1500)"));
            // Invoice 1003 was sold at the downtown branch; the rest at the main one.
            m_dbs.Exec(e, QStringLiteral("update Invoice set Branch_LinkNo=2 where InvoiceNo=1003"));
            // Acme is a VIP client, Airline X in the preferred vendor group.
            const QString group = QStringLiteral("insert into Marketing (MarketingNo, Agency_LinkNo, Profile_LinkNo, "
                                                 "MarketingType_LinkNo, MarketingValue) values (:M, 1, :P, 1, :V)");
            // Through these two rows the group VIP leads to Acme's invoices 1001 and 1003, and
            // PREFERRED to the vendor's bookings on 1001 and 1004.
            m_dbs.Exec(e, group, {{"M", 1}, {"P", 100}, {"V", "VIP"}});
            m_dbs.Exec(e, group, {{"M", 2}, {"P", 300}, {"V", "PREFERRED"}});
            // Travel types: air on 11 and 2400, hotel on 12 and 21, car on 1500.
            m_dbs.Exec(e, QStringLiteral("update BOOKING set TravelType_LinkNo=1 where BookingNo in (11, 2400)"));
            m_dbs.Exec(e, QStringLiteral("update BOOKING set TravelType_LinkNo=2 where BookingNo in (12, 21)"));
            m_dbs.Exec(e, QStringLiteral("update BOOKING set TravelType_LinkNo=3 where BookingNo=1500"));
            // IC code 7 on invoice 1002, host code 8 on booking 12, ARC 12345678 on invoice 1004.
            m_dbs.Exec(e, QStringLiteral("update Invoice set HomeHost_LinkNo=7 where InvoiceNo=1002"));
            m_dbs.Exec(e, QStringLiteral("update BOOKING set HomeHost_LinkNo=8 where BookingNo=12"));
            m_dbs.Exec(e, QStringLiteral("update Invoice set ARC_LinkNo=12345678 where InvoiceNo=1004"));
            m_dbs.Exec(e, QStringLiteral("update BOOKING set ClientRemarks='WINDOW SEAT' where BookingNo=11"));
            m_dbs.Exec(e, QStringLiteral("update BOOKING set VendorRemarks='NET FARE' where BookingNo=21"));
            // UDID 2 (project) on invoices 1001 and 1002, UDID 5 on invoice 1004.
            const QString udid = QStringLiteral("insert into UDIDS (UDIDSNo, Agency_LinkNo, Invoice_LinkNo, Booking_LinkNo, "
                                                "UDIDNo, UDID) values (:K, 1, :I, :B, :N, :V)");
            m_dbs.Exec(e, udid, {{"K", 1}, {"I", 1001}, {"B", 11}, {"N", 2}, {"V", "PROJ7"}});
            m_dbs.Exec(e, udid, {{"K", 2}, {"I", 1002}, {"B", 21}, {"N", 2}, {"V", "OTHER"}});
            // The only UDID with number 5. It makes 1004 the one invoice missing from the "UDID
            // blank" case.
            m_dbs.Exec(e, udid, {{"K", 3}, {"I", 1004}, {"B", 1500}, {"N", 5}, {"V", "X"}});
            // Reservation card 5 holds booking 1500, card 6 booking 21.
            const QString reservation = QStringLiteral("insert into RESCARDRESERVATION (ReservationNo, Agency_LinkNo, "
                                                       "ResCard_LinkNo) values (:R, 1, :C)");
            // A card reaches an invoice in steps: card 5 holds reservation 77, booking 1500 points
            // to that reservation, and the booking belongs to invoice 1004.
            m_dbs.Exec(e, reservation, {{"R", 77}, {"C", 5}});
            m_dbs.Exec(e, reservation, {{"R", 78}, {"C", 6}});
            m_dbs.Exec(e, QStringLiteral("update BOOKING set Reservation_LinkNo=77 where BookingNo=1500"));
            m_dbs.Exec(e, QStringLiteral("update BOOKING set Reservation_LinkNo=78 where BookingNo=21"));
            // Branch group EAST holds the downtown branch.
            m_dbs.Exec(e, QStringLiteral("insert into Groups (GroupNo, Agency_LinkNo, Groups, GroupType_LinkNo, IsActive) "
                                         "values (50, 1, 'EAST', 10, 'Y')"));
            m_dbs.Exec(e, QStringLiteral("insert into BranchGroups (Groups_LinkNo, Branch_LinkNo, Agency_LinkNo) "
                                         "values (50, 2, 1)"));
            // Agent payment 800 paid agent two for invoice 1004.
            m_dbs.Exec(e, QStringLiteral("update AgentBkg set Payment_LinkNo=800 where AgentBkgNo=10"));
            // Flights 0012 on invoice 1001 and AB1 on invoice 1002; one segment has none.
            const QString segment = QStringLiteral("insert into Segments (SegmentNo, Agency_LinkNo, Invoice_LinkNo, "
                                                   "Booking_LinkNo, FlightNo) values (:S, 1, :I, :B, :F)");
            m_dbs.Exec(e, segment, {{"S", 31}, {"I", 1001}, {"B", 11}, {"F", "0012"}});
            m_dbs.Exec(e, segment, {{"S", 32}, {"I", 1002}, {"B", 21}, {"F", "AB1"}});
            // An empty flight number, so the flight searches also meet a segment that must not
            // match.
            m_dbs.Exec(e, segment, {{"S", 33}, {"I", 1004}, {"B", 1500}, {"F", ""}});
        }
        lists.HomeCodeList = {QStringLiteral("7\tIC7\tHome seven")};
        lists.HostCodeList = {QStringLiteral("8\tH8\tHost eight")};
        lists.ARCNoList = {QStringLiteral("12345678\tMain ARC")};
        TGlobalDefaults &defaults = TGlobalDefaults::Instance();
        // This list and the next run in parallel: place 0 is Air with number 1, place 2 is Car
        // with number 3. The check list is addressed by place, while the query sends the number.
        defaults.SortedTravelTypeList = {QStringLiteral("Air"), QStringLiteral("Hotel"), QStringLiteral("Car")};
        defaults.SortedTravelTypeNoList = {1, 2, 3};
        // Pairs of description and number. The two UDID combos each set the other from this list.
        defaults.UDIDDescNoList = {{QStringLiteral("Project"), 2}, {QStringLiteral("Cost Center"), 5}};
    }
    void cleanupTestCase()
    {
        // The handler refers to this test object, so it is taken out before the object goes away.
        ControlErrors::SetHandler({});
        m_dbs.Clear();
    }
    // Runs before every data row as well as every test, so no row sees messages of the one before.
    // It also restores the period end that unvoidClosedPeriod() moves.
    void init()
    {
        m_shown.clear();
        m_asked.clear();
        m_opened.clear();
        // The period closed on the first invoice's issue date.
        TSessionValues::Current().CachedEOPDate = QDate(2026, 1, 10);
    }
    // By now the test's local screen has been destroyed, so the process-wide pointers to its
    // connection and lookup cache are cleared. This also runs after a failed test.
    void cleanup()
    {
        TDMAppServerClient::SetProcessConnection(nullptr);
        TdmLocalGlobal::SetInstance(nullptr);
        TSessionValues::Current().ShowInvoicedInDolvantrix = false;
    }

    void criteria_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("params");
        QTest::newRow("nothing") << "" << "";
        QTest::newRow("record number ignores the rest") << "recno" << "invoiceRecNo=1002";
        QTest::newRow("payment number ignores the rest") << "payment" << "paymentNo=700";
        QTest::newRow("adjustment") << "type3" << "invoiceType=A";
        QTest::newRow("voucher") << "type4" << "invoiceType=V";
        QTest::newRow("sale") << "type1" << "invoiceType=S";
        // This setting has no branch in criteria(), so the screen stays as Reset() left it, with
        // all statuses ticked. A full selection restricts nothing and is not sent.
        QTest::newRow("all four statuses: none sent") << "allstatus" << "";
        // Places 1 and 3 of the four are unticked, which leaves the codes O and V.
        QTest::newRow("open and voided") << "status" << "invoiceStatus=O,V";
        QTest::newRow("not settlement plan") << "submit" << "submitTo=S,C";
        QTest::newRow("invoice numbers and issue dates")
            << "numbers" << "invoiceNumberFrom=5001 invoiceNumberTo=5003 issueDateFrom=2026-01-01 issueDateTo=2026-02-01";
        QTest::newRow("texts upper-cased") << "texts" << "confirmNo=ABC passengerName=SMITH recLoc=XY1";
        // 2147483648 is one more than a signed 32-bit number can hold, so the criteria must go
        // through a wider type.
        QTest::newRow("ten-digit invoice numbers")
            << "tendigits" << "invoiceNumberFrom=2147483648 invoiceNumberTo=9999999999";
    }
    void criteria()
    {
        QFETCH(QString, setting);
        QFETCH(QString, params);
        // One engine is enough here: the criteria are only prepared and read back, and no query is
        // run.
        TScreen s = Screen(TestDatabases::Engines().first());
        TfmInvoiceQueryDlg &d = *s.Dlg;
        // Criteria that a record or payment number has to override.
        auto others = [&] {
            // Index 4 is Voucher. If this type, the traveler or the reduced status list were still
            // sent beside the record or payment number, the expected string with its single entry
            // would not match.
            d.ComboInvoiceType->setCurrentIndex(4);
            d.EditTraveler->setText(QStringLiteral("nobody"));
            d.CheckListStatus->SetChecked(0, false);
        };
        if (setting == QLatin1String("recno")) {
            others();
            d.EditInvoiceRecNo->setText(QStringLiteral("1002"));
        } else if (setting == QLatin1String("payment")) {
            others();
            d.EditPaymentNo->setText(QStringLiteral("700"));
        } else if (setting.startsWith(QLatin1String("type"))) {
            // The digit after "type" is the index in the combo: "type3" selects 3, which is sent
            // as invoiceType=A.
            d.ComboInvoiceType->setCurrentIndex(setting.mid(4).toInt());
        } else if (setting == QLatin1String("status")) {
            d.CheckListStatus->SetChecked(1, false);
            d.CheckListStatus->SetChecked(3, false);
        } else if (setting == QLatin1String("submit")) {
            d.CheckListSubmitTo->SetChecked(0, false);
        } else if (setting == QLatin1String("numbers")) {
            d.EditInvoiceNumber1->setText(QStringLiteral("5001"));
            d.EditInvoiceNumber2->setText(QStringLiteral("5003"));
            d.EditIssueDate1->SetValue(QDate(2026, 1, 1));
            d.EditIssueDate2->SetValue(QDate(2026, 2, 1));
        } else if (setting == QLatin1String("tendigits")) {
            d.EditInvoiceNumber1->setText(QStringLiteral("2147483648"));
            d.EditInvoiceNumber2->setText(QStringLiteral("9999999999"));
        } else if (setting == QLatin1String("texts")) {
            d.EditConfirmNo->setText(QStringLiteral("abc"));
            d.EditTraveler->setText(QStringLiteral("smith"));
            d.EditRecLoc->setText(QStringLiteral("xy1"));
        }
        d.PrepareQuery();
        QString got = SetParams(d.dmInvoiceQuery());
        // A date may be written with its midnight time. Removing that lets the expected text hold
        // plain dates.
        got.replace(QStringLiteral(" 00:00:00"), QString());
        QCOMPARE(got, params);
    }

    // Typing the first invoice number copies it into the second.
    void invoiceNumberCopied()
    {
        TScreen s = Screen(TestDatabases::Engines().first());
        // The text is typed as key events into the focused edit, since the copying is meant to
        // follow the user's typing.
        s.Dlg->EditInvoiceNumber1->setFocus();
        QTest::keyClicks(s.Dlg->EditInvoiceNumber1, QStringLiteral("5002"));
        QCOMPARE(s.Dlg->EditInvoiceNumber2->text(), QStringLiteral("5002"));
    }

    // Run against the database: the record number wins over a voucher type
    // that would match nothing.
    void recordNumberRun_data() { EngineRows(); }
    void recordNumberRun()
    {
        QFETCH(TSqlEngine, engine);
        TScreen s = Screen(engine);
        // Type 4 is Voucher, and invoice 1002 has to be found all the same. If the type were
        // applied, the list would come up empty.
        s.Dlg->ComboInvoiceType->setCurrentIndex(4);
        s.Dlg->EditInvoiceRecNo->setText(QStringLiteral("1002"));
        s.Dlg->DoQueryClick(false);
        QCOMPARE(Listed(*s.Dlg, "InvoiceNo"), QStringLiteral("1002"));
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'\n')));
    }

    // Booking view lists bookings for the same criteria; switching with an
    // open invoice result runs the booking query at once.
    void views_data() { EngineRows(); }
    void views()
    {
        QFETCH(TSqlEngine, engine);
        TScreen s = Screen(engine);
        // Numbers 5001 to 5002 cover invoices 1001 and 1002, which between them have the bookings
        // 11, 12 and 21.
        s.Dlg->EditInvoiceNumber1->setText(QStringLiteral("5001"));
        s.Dlg->EditInvoiceNumber2->setText(QStringLiteral("5002"));
        s.Dlg->DoQueryClick(false);
        QCOMPARE(Listed(*s.Dlg, "InvoiceNo"), QStringLiteral("1001,1002"));
        QCOMPARE(s.Dlg->BtnToggleView->text(), QStringLiteral("View By Booking"));
        // No query is started by hand after this click. The bookings checked below must come from
        // the run that the switch itself makes.
        s.Dlg->BtnToggleView->click();
        QVERIFY(s.Dlg->BookingView());
        QCOMPARE(s.Dlg->BtnToggleView->text(), QStringLiteral("View By Invoice"));
        QCOMPARE(s.Dlg->GetRecNoFieldName(), QStringLiteral("BookingNo"));
        QCOMPARE(s.Dlg->GetRegistryKeyName(), QStringLiteral("BookingQuery"));
        // Booking 11 has two agents: a row per agent booking.
        QCOMPARE(Listed(*s.Dlg, "BookingNo"), QStringLiteral("11,11,12,21"));
        SelectInvoice(*s.Dlg, 21, "BookingNo");
        // Refund and Copy work on an invoice and are off in booking view, although the user has
        // full rights and a row is selected.
        QVERIFY(!s.Dlg->BtnRefund->isEnabled());
        QVERIFY(!s.Dlg->BtnCopy->isEnabled());
        QVERIFY(s.Dlg->BtnPrintInvoice->isEnabled());
        s.Dlg->BtnView->click();
        // View opens the invoice that holds the booking and passes the booking too, so 21 leads to
        // invoice 1002.
        QCOMPARE(m_opened, QStringList{QStringLiteral("show 1002 21")});
        // Going back shows the invoices again without a new query from the test.
        s.Dlg->BtnToggleView->click();
        QCOMPARE(Listed(*s.Dlg, "InvoiceNo"), QStringLiteral("1001,1002"));
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'\n')));
    }

    // Client, agent and vendor names and the branch: the criterion sent and the
    // invoices found; a blank branch (-1) sends none.
    void profiles_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<qint64>("client");
        QTest::addColumn<qint64>("inside");
        QTest::addColumn<qint64>("outside");
        QTest::addColumn<qint64>("vendor");
        QTest::addColumn<qint64>("branch");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("params");
        QTest::addColumn<QString>("invoices");
        // Client, inside agent, outside agent, vendor, branch, agent action.
        auto row = [](TSqlEngine E, const char *Name, std::array<qint64, 5> Keys, int Action, const char *Params,
                      const char *Invoices) {
            // Keys are taken in the order client, inside agent, outside agent, vendor, branch. A 0
            // leaves a name empty, but only -1 leaves the branch empty.
            QTest::newRow(qPrintable(TestDatabases::EngineName(E) + u' ' + QString::fromLatin1(Name)))
                << E << Keys[0] << Keys[1] << Keys[2] << Keys[3] << Keys[4] << Action << QString::fromLatin1(Params)
                << QString::fromLatin1(Invoices);
        };
        for (TSqlEngine e : TestDatabases::Engines()) {
            row(e, "commercial client", {100, 0, 0, 0, -1}, 0, "clientNo=100", "1001,1003");
            row(e, "individual client, refund included", {101, 0, 0, 0, -1}, 0, "clientNo=101", "1002,1004,1005,1007");
            row(e, "inside agent on two invoices", {0, 200, 0, 0, -1}, 0, "insideAgentNo=200", "1001,1002");
            // Agent 201 shares a booking on invoice 1001 as inside agent and is outside agent on
            // 1004. This row and the next check that each edit finds only its own role.
            row(e, "inside agent sharing a booking", {0, 201, 0, 0, -1}, 0, "insideAgentNo=201", "1001");
            row(e, "outside agent is not an inside one", {0, 0, 201, 0, -1}, 0, "outsideAgentNo=201", "1004");
            // Both conditions must hold: the client has 1001 and 1003, the agent 1001 and 1002,
            // and only 1001 is in both.
            row(e, "client and inside agent together", {100, 200, 0, 0, -1}, 0, "clientNo=100 insideAgentNo=200", "1001");
            row(e, "inside agent who booked", {0, 200, 0, 0, -1}, 1, "agentAction=1 insideAgentNo=200", "1001,1002");
            // The agent did book on 1001 and 1002, but action 2 asks for ticketing, so nothing is
            // found. This row covers the empty result.
            row(e, "inside agent who only booked, asked for ticketing", {0, 200, 0, 0, -1}, 2, "agentAction=2 insideAgentNo=200", "");
            row(e, "vendor of one booking", {0, 0, 0, 300, -1}, 0, "vendorNo=300", "1001,1004");
            row(e, "vendor and client", {101, 0, 0, 300, -1}, 0, "clientNo=101 vendorNo=300", "1004");
            row(e, "downtown branch", {0, 0, 0, 0, 2}, 0, "branchNo=2", "1003");
            // The 0 must be sent as a real branch. Client 100 has 1001 and 1003, and 1003 was
            // moved to branch 2, so only 1001 remains; if the 0 were dropped, both would be
            // listed.
            row(e, "main office is branch 0", {100, 0, 0, 0, 0}, 0, "branchNo=0 clientNo=100", "1001");
        }
    }
    void profiles()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(qint64, client);
        QFETCH(qint64, inside);
        QFETCH(qint64, outside);
        QFETCH(qint64, vendor);
        QFETCH(qint64, branch);
        QFETCH(int, action);
        QFETCH(QString, params);
        QFETCH(QString, invoices);
        TScreen s = Screen(engine);
        TfmInvoiceQueryDlg &d = *s.Dlg;
        // The names are set by number, and each edit finds the name to show through the profile
        // picker module that Screen() keeps alive.
        d.EditClientName->SetProfileNo(client);
        d.EditInsideAgent->SetProfileNo(inside);
        d.EditOutsideAgent->SetProfileNo(outside);
        d.EditVendorName->SetProfileNo(vendor);
        d.ComboBranch->SetBranchNo(branch);
        d.ComboAgentAction->setCurrentIndex(action);
        // A search finding nothing says so.
        const QString raised = RaisedText([&] { d.DoQueryClick(false); });
        // An empty result is reported by raising this text, not through the message handler, so
        // m_shown stays empty in both cases.
        QCOMPARE(raised, invoices.isEmpty() ? QStringLiteral("Record Not Found.") : QString());
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'\n')));
        QCOMPARE(SetParams(d.dmInvoiceQuery()), params);
        // After an empty result there is no list worth reading, so only the raised message and the
        // parameters are compared.
        if (!invoices.isEmpty())
            QCOMPARE(Listed(d, "InvoiceNo"), invoices);
        // Reset empties the names again.
        d.Reset(false);
        QVERIFY(d.EditClientName->text().isEmpty() && d.EditInsideAgent->text().isEmpty() &&
                d.EditOutsideAgent->text().isEmpty() && d.EditVendorName->text().isEmpty());
        // Reset() must bring back -1. A 0 would quietly limit the next search to the main office.
        QCOMPARE(d.ComboBranch->BranchNo(), qint64(-1));
    }

    // Client and vendor groups, typed in any case; a named profile wins over its group.
    void groups_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("clientGroup");
        QTest::addColumn<QString>("vendorGroup");
        QTest::addColumn<qint64>("client");
        QTest::addColumn<QString>("params");
        QTest::addColumn<QString>("invoices");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " client group") << e << "vip" << "" << qint64(0) << "clientGroup=VIP" << "1001,1003";
            QTest::newRow(n + " vendor group") << e << "" << "Preferred" << qint64(0) << "vendorGroup=PREFERRED"
                                               << "1001,1004";
            // Acme has 1001 and 1003 and the preferred vendor is on 1001 and 1004, so the two
            // groups together leave 1001.
            QTest::newRow(n + " both groups") << e << "VIP" << "PREFERRED" << qint64(0)
                                              << "clientGroup=VIP vendorGroup=PREFERRED" << "1001";
            // The group is typed as well, but only the client number may be sent. The result is
            // that of client 101, who is not in the VIP group.
            QTest::newRow(n + " client named over group") << e << "VIP" << "" << qint64(101) << "clientNo=101"
                                                          << "1002,1004,1005,1007";
        }
    }
    void groups()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, clientGroup);
        QFETCH(QString, vendorGroup);
        QFETCH(qint64, client);
        QFETCH(QString, params);
        QFETCH(QString, invoices);
        TScreen s = Screen(engine);
        TfmInvoiceQueryDlg &d = *s.Dlg;
        // The text is entered freely, not picked from the list, so it also works for groups that
        // the combo does not offer at the moment.
        d.ComboClientGroup->setEditText(clientGroup);
        d.ComboVendorGroup->setEditText(vendorGroup);
        d.EditClientName->SetProfileNo(client);
        d.DoQueryClick(false);
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'\n')));
        QCOMPARE(SetParams(d.dmInvoiceQuery()), params);
        QCOMPARE(Listed(d, "InvoiceNo"), invoices);
        d.Reset(false);
        QVERIFY(d.ComboClientGroup->currentText().isEmpty() && d.ComboVendorGroup->currentText().isEmpty());
    }

    // Branch groups, travel types, codes, remarks, UDIDs and reservation cards:
    // the criteria sent and the invoices found.
    void advanced_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("params");
        QTest::addColumn<QString>("invoices");
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto row = [e](const char *Name, const char *Setting, const char *Params, const char *Invoices) {
                QTest::newRow(qPrintable(TestDatabases::EngineName(e) + u' ' + QString::fromLatin1(Name)))
                    << e << QString::fromLatin1(Setting) << QString::fromLatin1(Params) << QString::fromLatin1(Invoices);
            };
            row("branch group", "branchgroup", "branchGroup=50", "1003");
            // The group means branch 2 and the branch edit says 0. The main office must not be
            // sent, and only invoice 1003 is found.
            row("branch group wins over the branch", "branchgroup+branch", "branchGroup=50", "1003");
            // An invoice needs just one booking of the wanted types. Invoice 1001 has air on
            // booking 11 but hotel on booking 12, so it stays in the list.
            row("all but air", "noair", "travelType=2,3", "1001,1002,1004");
            row("car only", "car", "travelType=3", "1004");
            row("IC code", "ic", "homeNo=7", "1002");
            row("host code", "host", "hostNo=8", "1001");
            row("ARC number", "arc", "ARCBSPNo=12345678", "1004");
            row("client remarks upper-cased", "clientremarks", "clientRemarks=WINDOW", "1001");
            row("vendor remarks upper-cased", "vendorremarks", "vendorRemarks=NET", "1002");
            row("UDID number equal to", "udidno", "UDIDCond=1 UDIDSel=2 UDIDVal=PROJ7", "1001");
            row("UDID by description, starting with", "udiddesc", "UDIDCond=5 UDIDSel=2 UDIDVal=OTH", "1002");
            // Condition 3 asks for invoices without a value for UDID 5. That includes those
            // without UDIDs altogether, and leaves out only 1004.
            row("UDID blank", "udidblank", "UDIDCond=3 UDIDSel=5", "1001,1002,1003,1005,1006,1007");
            // With no number chosen, UDIDSel is not sent, and the value is looked for under every
            // UDID number.
            row("any UDID equal to", "udidany", "UDIDCond=1 UDIDVal=X", "1004");
            row("reservation card", "rescard", "resCardNo=5", "1004");
            row("invoiced in Dolvantrix", "dolvantrix", "QMPInvoice=True", "1002,1004");
            // The flight number is text: the leading zeros have to arrive unchanged, as 12 would
            // not equal the stored 0012.
            row("flight number with leading zeros", "flight:0012", "flightNo=0012", "1001");
            row("flight number with letters, upper-cased", "flight:ab1", "flightNo=AB1", "1002");
        }
    }
    void advanced()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, setting);
        QFETCH(QString, params);
        QFETCH(QString, invoices);
        TScreen s = Screen(engine);
        TfmInvoiceQueryDlg &d = *s.Dlg;
        // Serves two settings. Only "branchgroup+branch" ends with "branch"; the plain
        // "branchgroup" ends with "group" and leaves the branch empty.
        if (setting.startsWith(QLatin1String("branchgroup"))) {
            d.ComboBranchGroup->SetValue(50);
            if (setting.endsWith(QLatin1String("branch")))
                d.ComboBranch->SetBranchNo(0);
        } else if (setting == QLatin1String("noair")) {
            d.CheckListTravelTypes->SetChecked(0, false);
        } else if (setting == QLatin1String("car")) {
            // All types are cleared first and then place 2 is ticked, which is Car and is sent as
            // its number 3.
            d.CheckListTravelTypes->SetAllChecked(false);
            d.CheckListTravelTypes->SetChecked(2, true);
        } else if (setting == QLatin1String("ic")) {
            d.ComboICCode->SetNumber(7);
        } else if (setting == QLatin1String("host")) {
            d.ComboHostCode->SetNumber(8);
        } else if (setting == QLatin1String("arc")) {
            d.ComboARCNo->SetNumber(12345678);
        } else if (setting == QLatin1String("clientremarks")) {
            d.EditClientRemarks->setText(QStringLiteral("window"));
        } else if (setting == QLatin1String("vendorremarks")) {
            d.EditVendorRemarks->setText(QStringLiteral("net"));
        } else if (setting == QLatin1String("udidno")) {
            d.ComboUDIDNo->setCurrentIndex(d.ComboUDIDNo->findText(QStringLiteral("2")));
            // Choosing the number must already have set the description. The "udiddesc" setting
            // below checks the opposite direction.
            QCOMPARE(d.ComboUDIDDesc->currentText(), QStringLiteral("Project"));
            d.ComboUDIDCond->setCurrentIndex(1);
            d.EditUDIDValue->setText(QStringLiteral("PROJ7"));
        } else if (setting == QLatin1String("udiddesc")) {
            d.ComboUDIDDesc->setCurrentIndex(d.ComboUDIDDesc->findText(QStringLiteral("Project")));
            QCOMPARE(d.ComboUDIDNo->currentText(), QStringLiteral("2"));
            d.ComboUDIDCond->setCurrentIndex(5);
            d.EditUDIDValue->setText(QStringLiteral("OTH"));
        } else if (setting == QLatin1String("udidblank")) {
            d.ComboUDIDNo->setCurrentIndex(d.ComboUDIDNo->findText(QStringLiteral("5")));
            d.ComboUDIDCond->setCurrentIndex(3);
        } else if (setting == QLatin1String("udidany")) {
            d.ComboUDIDCond->setCurrentIndex(1);
            d.EditUDIDValue->setText(QStringLiteral("X"));
        } else if (setting == QLatin1String("rescard")) {
            d.EditResCardNo->setText(QStringLiteral("5"));
        } else if (setting == QLatin1String("dolvantrix")) {
            d.CheckInvoicedInDolvantrix->setChecked(true);
        } else if (setting.startsWith(QLatin1String("flight:"))) {
            // What follows the seven characters of "flight:" is typed key by key, so the edit
            // treats it as user input; "ab1" has to arrive as AB1.
            QTest::keyClicks(d.EditFlightNo, setting.mid(7));
        }
        d.DoQueryClick(false);
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'\n')));
        QCOMPARE(SetParams(d.dmInvoiceQuery()), params);
        QCOMPARE(Listed(d, "InvoiceNo"), invoices);
        // Reset clears them all again.
        d.Reset(false);
        // Preparing again after Reset() shows whether a control kept its value: a criterion left
        // behind would appear in the string, which has to be empty.
        d.PrepareQuery();
        QCOMPARE(SetParams(d.dmInvoiceQuery()), QString());
    }

    // "Invoiced in Dolvantrix" is offered only when the login says so.
    void dolvantrixShown_data()
    {
        QTest::addColumn<bool>("flag");
        QTest::newRow("agency invoicing through Dolvantrix") << true;
        QTest::newRow("back office alone") << false;
    }
    void dolvantrixShown()
    {
        QFETCH(bool, flag);
        // Set before the screen is built, as the login would have done. cleanup() puts it back to
        // false.
        TSessionValues::Current().ShowInvoicedInDolvantrix = flag;
        TScreen s = Screen(TestDatabases::Engines().first());
        // isHidden() reports the box's own setting. isVisible() would also be false when the box
        // sits on a tab that is not in front.
        QCOMPARE(!s.Dlg->CheckInvoicedInDolvantrix->isHidden(), flag);
    }

    // A saved setting sets the UDID number; the description follows it and is
    // never applied on its own.
    void savedUDID()
    {
        TScreen s = Screen(TestDatabases::Engines().first());
        TfmInvoiceQueryDlg &d = *s.Dlg;
        d.CriteriaTabs->setCurrentIndex(1);
        TBatchRepFieldList saved;
        // The two saved values contradict each other on purpose: number 5 is Cost Center, while
        // Project belongs to 2. The number has to win and bring its own description.
        saved.AddField(QStringLiteral("ComboUDIDNo"), 0, 2, QStringLiteral("5"));
        saved.AddField(QStringLiteral("ComboUDIDDesc"), 0, 1, QStringLiteral("Project"));
        d.SetControlValues(saved);
        QCOMPARE(d.ComboUDIDNo->currentText(), QStringLiteral("5"));
        QCOMPARE(d.ComboUDIDDesc->currentText(), QStringLiteral("Cost Center"));
    }

    // The name buttons open the picker for their kind of profile (clients by the
    // client type) and take the profile picked; Cancel keeps the edit.
    void nameButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("clientType");
        QTest::addColumn<qint64>("picked");
        QTest::addColumn<int>("typeIndex");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("shown");
        // The expected type index depends on the client type combo: 6 for all types, 0 for leisure
        // and 1 for corporate. The other buttons ask for a fixed index.
        QTest::newRow("client, all types") << "BtnClientName" << 0 << qint64(100) << 6 << "EditClientName" << "ACME CORP";
        QTest::newRow("client, leisure") << "BtnClientName" << 1 << qint64(101) << 0 << "EditClientName" << "SMITH JOHN";
        QTest::newRow("client, corporate") << "BtnClientName" << 2 << qint64(100) << 1 << "EditClientName" << "ACME CORP";
        QTest::newRow("vendor") << "BtnVendorName" << 0 << qint64(300) << 2 << "EditVendorName" << "AIRLINE X";
        QTest::newRow("inside agent") << "BtnInsideAgent" << 0 << qint64(200) << 3 << "EditInsideAgent" << "AGENT ONE";
        QTest::newRow("outside agent") << "BtnOutsideAgent" << 0 << qint64(201) << 3 << "EditOutsideAgent" << "AGENT TWO";
        // A picked number of 0 means Cancel, so the typed "air" has to stay in the edit.
        QTest::newRow("picker cancelled") << "BtnVendorName" << 0 << qint64(0) << 2 << "EditVendorName" << "air";
    }
    void nameButtons()
    {
        QFETCH(QString, button);
        QFETCH(int, clientType);
        QFETCH(qint64, picked);
        QFETCH(int, typeIndex);
        QFETCH(QString, edit);
        QFETCH(QString, shown);
        TScreen s = Screen(TestDatabases::Engines().first());
        TfmInvoiceQueryDlg &d = *s.Dlg;
        // Looked up by object name, so renaming a control in the form breaks these rows at the
        // check that follows.
        auto *e = d.findChild<TVKProfileEdit *>(edit);
        QVERIFY(e);
        e->setText(QStringLiteral("air"));
        d.ComboClientType->setCurrentIndex(clientType);
        QList<std::pair<int, QString>> asked;
        // Stands in for the picker dialog: it records the profile type and the name it was opened
        // with, and returns the row's answer.
        d.PickProfile = [&](int TypeIndex, const QString &Name) {
            asked.append({TypeIndex, Name});
            return picked;
        };
        d.findChild<QPushButton *>(button)->click();
        // One call exactly, carrying the text typed so far, so the picker can start at that name.
        QCOMPARE(asked, (QList<std::pair<int, QString>>{{typeIndex, QStringLiteral("air")}}));
        QCOMPARE(e->text(), shown);
        if (picked > 0)
            QCOMPARE(e->ProfileNo(), picked);
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'\n')));
    }

    // "Create new" in a name edit makes a profile of its kind with the typed
    // name (a client after the choice of its type) and takes it; a double
    // click opens the profile named.
    void newProfile_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("clientType");
        QTest::addColumn<qint64>("created");
        QTest::addColumn<QString>("calls");
        QTest::addColumn<QString>("shown");
        QTest::newRow("commercial client") << "EditClientName" << "C" << qint64(100) << "C Acme" << "ACME CORP";
        QTest::newRow("individual client") << "EditClientName" << "I" << qint64(101) << "I Acme" << "SMITH JOHN";
        // Without a client type no profile may be created. The row still offers 100 as the created
        // number, so a call made by mistake would show up.
        QTest::newRow("client type cancelled") << "EditClientName" << "" << qint64(100) << "" << "Acme";
        QTest::newRow("vendor") << "EditVendorName" << "" << qint64(300) << "V Acme" << "AIRLINE X";
        QTest::newRow("agent") << "EditOutsideAgent" << "" << qint64(201) << "A Acme" << "AGENT TWO";
        // Here the profile screen is called but returns -1. The typed name stays and there is
        // nothing to open.
        QTest::newRow("profile cancelled") << "EditInsideAgent" << "" << qint64(-1) << "A Acme" << "Acme";
    }
    void newProfile()
    {
        QFETCH(QString, edit);
        QFETCH(QString, clientType);
        QFETCH(qint64, created);
        QFETCH(QString, calls);
        QFETCH(QString, shown);
        TScreen s = Screen(TestDatabases::Engines().first());
        TfmInvoiceQueryDlg &d = *s.Dlg;
        auto *e = d.findChild<TVKProfileEdit *>(edit);
        QVERIFY(e);
        QStringList made;
        QList<qint64> opened;
        d.AskClientProfileType = [&] { return clientType; };
        // Records type and name, as in "V Acme", and returns the number of the supposed new
        // profile. The edit then has to show that profile's stored name, not the typed one.
        d.CreateProfile = [&](const QString &Type, const QString &Name) {
            made << Type + u' ' + Name;
            return created;
        };
        d.OpenProfile = [&](qint64 No) { opened << No; };
        e->setText(QStringLiteral("Acme"));
        // The signal is sent directly, which spares the test from working the edit's own list to
        // reach "Create new".
        emit e->OnCreateNew(e);
        QCOMPARE(made.join(u'|'), calls);
        QCOMPARE(e->text(), shown);
        QTest::mouseDClick(e, Qt::LeftButton);
        // A double click may open a profile only when one was made and taken. With the client type
        // cancelled, nothing was made, so nothing is opened even though created is 100.
        QCOMPARE(opened, made.isEmpty() || created <= 0 ? QList<qint64>{} : QList<qint64>{created});
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'\n')));
    }

    // The group combos list the agency's client and vendor groups, read again
    // when dropped down; the typed text stays.
    void groupLists()
    {
        TGlobalDefaults &g = TGlobalDefaults::Instance();
        // The lists are chosen by group type: 2 holds the client groups and 4 the vendor groups.
        // They are filled before the screen is built because the combos already have to show them
        // when it opens.
        g.GroupNameLists[2] = {QStringLiteral("GOLD"), QStringLiteral("VIP")};
        g.GroupNameLists[4] = {QStringLiteral("PREFERRED")};
        TScreen s = Screen(TestDatabases::Engines().first());
        TfmInvoiceQueryDlg &d = *s.Dlg;
        auto items = [](QComboBox *C) {
            QStringList out;
            for (int i = 0; i < C->count(); ++i)
                out << C->itemText(i);
            return out.join(u',');
        };
        QCOMPARE(items(d.ComboClientGroup), QStringLiteral("GOLD,VIP"));
        QCOMPARE(items(d.ComboVendorGroup), QStringLiteral("PREFERRED"));
        QVERIFY(d.ComboClientGroup->currentText().isEmpty());
        d.ComboClientGroup->setEditText(QStringLiteral("VI"));
        // Added while the screen is open, so the new name can only appear if the combo reads the
        // list again on dropping down.
        g.GroupNameLists[2] << QStringLiteral("NEW");
        // A mouse press sent straight to the combo drops it down the way a click does, without
        // needing a real pointer position.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(d.ComboClientGroup, &press);
        QCOMPARE(items(d.ComboClientGroup), QStringLiteral("GOLD,VIP,NEW"));
        // Refilling a combo can replace its edit text, so the half-typed "VI" is checked again
        // after the list was read.
        QCOMPARE(d.ComboClientGroup->currentText(), QStringLiteral("VI"));
        // The popup is closed before the test ends, so that it does not stay open over the next
        // one.
        d.ComboClientGroup->hidePopup();
        // The lists belong to a process-wide object and are emptied for the tests that follow.
        g.GroupNameLists[2].clear();
        g.GroupNameLists[4].clear();
    }

    // Payments and reminders open through the shell actions with the row's
    // invoice or booking.
    void shellActions_data()
    {
        QTest::addColumn<bool>("bookingView");
        QTest::addColumn<qint64>("row");
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("run");
        // The arguments are listed by name in sorted order, because a QVariantMap is walked in the
        // order of its keys.
        QTest::newRow("payments of an invoice")
            << false << qint64(1001) << "Query All Payments"
            << "TFmPaymentQueryDlg AdvancedTab=true InvoiceNo=1001 Modal=true RunQuery=true "
               "TitleSuffix=: All Payments For Invoice #5001";
        QTest::newRow("payments of a booking")
            << true << qint64(21) << "Query All Payments"
            << "TFmPaymentQueryDlg BookingNo=21 Modal=true RunQuery=true TitleSuffix=: All Payments For Booking #21";
        QTest::newRow("reminders of an invoice")
            << false << qint64(1002) << "View Reminders"
            << "TfmReminderQueryDlg InvoiceNo=1002 InvoiceNumber=5002 Modal=true ProfileNo=101 RunQuery=true "
               "ShowNotFound=false TitleSuffix=: All Reminders For Invoice #5002";
        QTest::newRow("new reminder for an invoice")
            << false << qint64(1001) << "New Reminder"
            << "NewReminder InvoiceNo=1001 InvoiceNumber=5001 Modal=false ProfileNo=100";
    }
    void shellActions()
    {
        QFETCH(bool, bookingView);
        QFETCH(qint64, row);
        QFETCH(QString, menu);
        QFETCH(QString, run);
        QStringList ran;
        const QStringList names{TfmInvoiceQueryDlg::PaymentQueryAction(), TfmInvoiceQueryDlg::ReminderQueryAction(),
                                TfmInvoiceQueryDlg::NewReminderAction()};
        // Each action is replaced by a recorder that writes its own name and arguments into ran.
        // The recorders hold a reference to ran, so they have to be unregistered before this
        // function ends.
        for (const QString &name : names)
            TShellActions::Register(name, [&ran, name](QWidget *, const QVariantMap &Args) {
                QStringList parts{name};
                for (auto it = Args.begin(); it != Args.end(); ++it)
                    parts << it.key() + u'=' + it.value().toString();
                ran << parts.join(u' ');
            });
        // The screen comes after the registrations, since what it offers depends on the actions
        // that are registered.
        TScreen s = Screen(TestDatabases::Engines().first());
        TfmInvoiceQueryDlg &d = *s.Dlg;
        d.EditInvoiceNumber1->setText(QStringLiteral("5001"));
        d.EditInvoiceNumber2->setText(QStringLiteral("5002"));
        if (bookingView)
            d.BtnToggleView->click();
        d.DoQueryClick(false);
        SelectInvoice(d, row, bookingView ? "BookingNo" : "InvoiceNo");
        QVERIFY(!d.BtnReminders->isHidden() && d.BtnReminders->isEnabled());
        QAction *action = nullptr;
        // The menu item is found by its caption, so the row also pins down the text that the user
        // sees.
        for (QAction *a : d.PopupMenu1->actions())
            if (a->text() == menu)
                action = a;
        QVERIFY(action && action->isVisible() && action->isEnabled());
        action->trigger();
        // Done before the comparisons, because a failing QCOMPARE leaves the function at once and
        // the recorders would then outlive ran.
        for (const QString &name : names)
            TShellActions::Unregister(name);
        QCOMPARE(ran.join(u'|'), run);
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'\n')));
    }

    // Another screen asks for the invoices of one payment or agent payment:
    // the list comes up already run, with the title naming the payment.
    void openedForPayment_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<qint64>("number");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("listed");
        QTest::addColumn<QString>("shown");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // A payment opens on tab 1, the advanced one, and an agent payment on tab 0. Payment
            // 701 pays for nothing, so its screen comes up with an empty list and a message.
            QTest::newRow(n + " payment") << e << "PaymentNo" << qint64(700) << 1 << "1001,1002" << "";
            QTest::newRow(n + " agent payment") << e << "AgentPaymentNo" << qint64(800) << 0 << "1004" << "";
            QTest::newRow(n + " payment paying nothing")
                << e << "PaymentNo" << qint64(701) << 1 << "" << "Record Not Found.";
        }
    }
    void openedForPayment()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, argument);
        QFETCH(qint64, number);
        QFETCH(int, tab);
        QFETCH(QString, listed);
        QFETCH(QString, shown);
        // This screen is only there to provide the process-wide connection. The one under test is
        // opened separately by the action below.
        TScreen s = Screen(engine);
        const QString suffix = QStringLiteral(": All Invoices For Payment #%1").arg(number);
        QVariantMap args{{QStringLiteral("Modal"), false}, {QStringLiteral("RunQuery"), true},
                         {QStringLiteral("TitleSuffix"), suffix}, {argument, number}};
        // The argument is passed only when it is wanted, so the agent payment row also covers
        // opening without it.
        if (tab == 1)
            args.insert(QStringLiteral("AdvancedTab"), true);
        QVERIFY(TShellActions::Run(QStringLiteral("TfmInvoiceQueryDlg"), nullptr, args));
        std::unique_ptr<TfmInvoiceQueryDlg> opened;
        // The action does not return its window, so it is searched for among the top-level
        // windows, leaving out the dialog that Screen() made.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<TfmInvoiceQueryDlg *>(w); d && d != s.Dlg.get())
                opened.reset(d);
        // The pointer now owns the window. It is declared after the screen and therefore destroyed
        // before it, while the connection still exists.
        QVERIFY(opened);
        QVERIFY(opened->isVisible());
        QCOMPARE(opened->windowTitle(), QStringLiteral("Invoice Query") + suffix);
        QCOMPARE(opened->CriteriaTabs->currentIndex(), tab);
        QCOMPARE(Listed(*opened, "InvoiceNo"), listed);
        // The empty result arrives through the message handler here, whereas DoQueryClick() called
        // directly raises it.
        QCOMPARE(m_shown.join(u'\n'), shown);
    }

    // Without the screens registered nothing is offered and nothing runs;
    // each item comes with its own screen.
    void shellActionsAbsent_data()
    {
        QTest::addColumn<QString>("registered");
        QTest::addColumn<QString>("offered");
        QTest::newRow("none") << "" << "";
        // The Reminders button covers two actions, so either one of them is enough to show it,
        // while the menu has only the item that was registered.
        QTest::newRow("new reminder alone") << "NewReminder" << "Reminders,New Reminder";
        QTest::newRow("reminder query alone") << "TfmReminderQueryDlg" << "Reminders,View Reminders";
        QTest::newRow("payment query alone") << "TFmPaymentQueryDlg" << "Query All Payments";
    }
    void shellActionsAbsent()
    {
        QFETCH(QString, registered);
        QFETCH(QString, offered);
        int runs = 0;
        // All three names are cleared first, so that the row starts from a known state whatever
        // was registered before.
        for (const QString &name : {TfmInvoiceQueryDlg::PaymentQueryAction(), TfmInvoiceQueryDlg::ReminderQueryAction(),
                                    TfmInvoiceQueryDlg::NewReminderAction()})
            TShellActions::Unregister(name);
        if (!registered.isEmpty())
            TShellActions::Register(registered, [&runs](QWidget *, const QVariantMap &) { ++runs; });
        TScreen s = Screen(TestDatabases::Engines().first());
        TfmInvoiceQueryDlg &d = *s.Dlg;
        d.DoQueryClick(false);
        SelectInvoice(d, 1001);
        QStringList shown;
        if (!d.BtnReminders->isHidden())
            shown << QStringLiteral("Reminders");
        for (QAction *a : {d.MenuQueryAllPayments, d.MenuViewReminders, d.MenuNewReminder})
            if (a->isVisible())
                shown << a->text();
        QCOMPARE(shown.join(u','), offered);
        // The slots are called by name even for hidden items. Without a registered action they
        // must do nothing and show no message.
        for (QAction *a : {d.MenuQueryAllPayments, d.MenuViewReminders, d.MenuNewReminder})
            QMetaObject::invokeMethod(&d, a == d.MenuQueryAllPayments ? "QueryAllPaymentsForInv1Click"
                                          : a == d.MenuViewReminders  ? "ViewReminders1Click"
                                                                      : "NewReminder1Click");
        if (!registered.isEmpty())
            TShellActions::Unregister(registered);
        // All three slots were called, but only the registered one may run, so the count is 1 and
        // not 3.
        QCOMPARE(runs, registered.isEmpty() ? 0 : 1);
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'\n')));
    }

    // Print previews the selected invoices at once, or shows the printing
    // dialog with them.
    void printMenu_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("printed");
        QTest::newRow("the button") << "button" << "1001,1002 preview";
        QTest::newRow("Use Default Criteria") << "Use Default Criteria" << "1001,1002 preview";
        QTest::newRow("Use Print Dialog Screen") << "Use Print Dialog Screen" << "1001,1002 dialog";
    }
    void printMenu()
    {
        QFETCH(QString, choice);
        QFETCH(QString, printed);
        TScreen s = Screen(TestDatabases::Engines().first());
        TfmInvoiceQueryDlg &d = *s.Dlg;
        QStringList out;
        // Takes the place of printing. The flag tells whether the printing dialog was asked for,
        // and is written behind the invoice numbers.
        d.PrintInvoices = [&](const QVector<qint64> &Invoices, bool ShowDialog) {
            QStringList numbers;
            for (qint64 n : Invoices)
                numbers << QString::number(n);
            out << numbers.join(u',') + (ShowDialog ? QStringLiteral(" dialog") : QStringLiteral(" preview"));
        };
        d.DoQueryClick(false);
        QVector<qint64> rows;
        d.GetRecNoList(false, rows, QStringLiteral("InvoiceNo"));
        // The flags add each row to the selection without clearing it, so both invoices end up
        // selected; SelectRow() is used elsewhere for a single row.
        for (qint64 n : {1001, 1002})
            d.QueryListView->selectionModel()->select(d.QueryListView->model()->index(int(rows.indexOf(n)), 0),
                                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        d.UpdateButtons();
        QVERIFY(d.BtnPrintInvoice->isEnabled());
        if (choice == QLatin1String("button")) {
            d.BtnPrintInvoice->click();
        } else {
            // The button has a menu of its own; the two choices are found there by caption.
            const QList<QAction *> items = d.BtnPrintInvoice->menu()->actions();
            auto it = std::find_if(items.begin(), items.end(), [&](QAction *a) { return a->text() == choice; });
            QVERIFY(it != items.end());
            (*it)->trigger();
        }
        QCOMPARE(out, QStringList{printed});
    }

    // Each view keeps its own column layout: a dragged column or a changed
    // width in one view stays when the user switches views and back, leaves the
    // other view alone, and comes back for the same user in a new screen.
    void columnLayouts_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("column dragged") << "drag";
        QTest::newRow("column widened") << "width";
    }
    void columnLayouts()
    {
        QFETCH(QString, change);
        // Layouts are saved under the login name. A name for each row keeps the dragged layout out
        // of the widening case, which would otherwise start from changed columns.
        TSessionValues::Current().LoginName = QStringLiteral("LAYOUT_") + change.toUpper();
        // Describes the layout as tag and width from left to right, so that both a moved column
        // and a new width change the string.
        auto layout = [](TfmInvoiceQueryDlg &D) {
            QStringList out;
            for (const auto &c : D.QueryListView->DisplayedColumns())
                out << QStringLiteral("%1:%2").arg(c.Tag).arg(c.Width);
            return out.join(u' ');
        };
        QString arranged, bookingDefault;
        {
            // The first screen lives only in this block. It is closed before the second one is
            // built, which then has to get its layout from what was saved.
            TScreen s = Screen(TestDatabases::Engines().first());
            TfmInvoiceQueryDlg &d = *s.Dlg;
            const QString before = layout(d);
            s.Dlg->BtnToggleView->click();
            bookingDefault = layout(d);
            s.Dlg->BtnToggleView->click();
            // Switching there and back without a change must not alter the invoice layout.
            QCOMPARE(layout(d), before);
            // The two calls count differently: moveSection() takes positions on the screen,
            // resizeSection() the column's own index.
            if (change == QLatin1String("drag"))
                d.QueryListView->header()->moveSection(1, 4);
            else
                d.QueryListView->header()->resizeSection(2, 217);
            // Lets waiting events be handled before the layout is read.
            QCoreApplication::processEvents();
            arranged = layout(d);
            // Makes sure the change took effect. Without it the later comparisons would also pass
            // with a layout that never moved.
            QVERIFY(arranged != before);
            d.BtnToggleView->click();
            QCOMPARE(layout(d), bookingDefault);
            d.BtnToggleView->click();
            QCOMPARE(layout(d), arranged);
        }
        TScreen again = Screen(TestDatabases::Engines().first());
        QCOMPARE(layout(*again.Dlg), arranged);
        again.Dlg->BtnToggleView->click();
        // The booking view must still have its default layout in the new screen, so the change was
        // saved for one view only.
        QCOMPARE(layout(*again.Dlg), bookingDefault);
        TSessionValues::Current().LoginName.clear();
    }

    // The invoice window steps through the result by invoice: in booking view
    // the next booking's invoice, or nothing while it is the same invoice.
    void stepRecords_data()
    {
        QTest::addColumn<bool>("bookingView");
        QTest::addColumn<qint64>("from");
        QTest::addColumn<int>("step");
        QTest::addColumn<qint64>("record");
        QTest::addColumn<qint64>("selected");
        QTest::newRow("invoice view, next") << false << qint64(1001) << 1 << qint64(1002) << qint64(1002);
        QTest::newRow("invoice view, previous") << false << qint64(1002) << -1 << qint64(1001) << qint64(1001);
        // At the end the answer is -1 and the selection stays where it was.
        QTest::newRow("invoice view, past the end") << false << qint64(1002) << 1 << qint64(-1) << qint64(1002);
        QTest::newRow("booking view, next invoice") << true << qint64(12) << 1 << qint64(1002) << qint64(21);
        // Bookings 11 and 12 are both on invoice 1001. The selection moves on to 12, but -1 tells
        // the invoice window that it has no other invoice to show.
        QTest::newRow("booking view, same invoice") << true << qint64(11) << 1 << qint64(-1) << qint64(12);
    }
    void stepRecords()
    {
        QFETCH(bool, bookingView);
        QFETCH(qint64, from);
        QFETCH(int, step);
        QFETCH(qint64, record);
        QFETCH(qint64, selected);
        TScreen s = Screen(TestDatabases::Engines().first());
        TfmInvoiceQueryDlg &d = *s.Dlg;
        d.EditInvoiceNumber1->setText(QStringLiteral("5001"));
        d.EditInvoiceNumber2->setText(QStringLiteral("5002"));
        if (bookingView)
            d.BtnToggleView->click();
        d.DoQueryClick(false);
        const char *field = bookingView ? "BookingNo" : "InvoiceNo";
        QVector<qint64> rows;
        d.GetRecNoList(false, rows, QString::fromLatin1(field));
        // Booking 11 is listed once per agent: start from its last row.
        const int at = int(bookingView && from == 11 ? rows.lastIndexOf(from) : rows.indexOf(from));
        QVERIFY(at >= 0);
        d.QueryListView->SelectRow(at);
        // The step's sign chooses the direction. Both calls move the selection in the list as well
        // as returning the invoice, which is why the selected row is checked after them.
        const qint64 got = step > 0 ? d.GetNextRecNo() : d.GetPrevRecNo();
        QCOMPARE(got, record);
        QCOMPARE(d.GetSelectedRecNo(), selected);
    }

    // Entering the result list makes Enter select the row in a picker and view
    // it on the screen; leaving it gives Enter back to Query.
    void enterInList_data()
    {
        QTest::addColumn<bool>("picker");
        QTest::addColumn<QString>("inList");
        QTest::newRow("picker") << true << "BtnSelect";
        QTest::newRow("screen") << false << "BtnView";
    }
    void enterInList()
    {
        QFETCH(bool, picker);
        QFETCH(QString, inList);
        TScreen s = Screen(TestDatabases::Engines().first());
        TfmInvoiceQueryDlg &d = *s.Dlg;
        // AllowSelect turns the screen into a picker, and the panel with the Select button is
        // shown to match.
        d.AllowSelect = picker;
        d.PanelSelect->setVisible(picker);
        d.DoQueryClick(false);
        SelectInvoice(d, 1001);
        // Collects all default buttons instead of looking for one, so a button that wrongly stayed
        // default beside the expected one is noticed.
        auto defaults = [&] {
            QStringList out;
            for (QPushButton *b : {d.BtnQuery, d.BtnView, d.BtnSelect})
                if (b->isDefault())
                    out << b->objectName();
            return out.join(u',');
        };
        // The focus events are sent directly to the list, so the result does not depend on the
        // window being active, which an offscreen run cannot count on.
        QFocusEvent in(QEvent::FocusIn);
        QCoreApplication::sendEvent(d.QueryListView, &in);
        QCOMPARE(defaults(), inList);
        QFocusEvent out(QEvent::FocusOut);
        QCoreApplication::sendEvent(d.QueryListView, &out);
        QCOMPARE(defaults(), QStringLiteral("BtnQuery"));
    }

    // Booking view shows the submit-to and the travel type by name.
    void bookingColumnTexts_data() { EngineRows(); }
    void bookingColumnTexts()
    {
        QFETCH(TSqlEngine, engine);
        TSessionValues::Current().LoginName = QStringLiteral("TEXTS");
        TScreen s = Screen(engine);
        TfmInvoiceQueryDlg &d = *s.Dlg;
        d.EditInvoiceRecNo->setText(QStringLiteral("1004"));
        d.BtnToggleView->click();
        d.DoQueryClick(false);
        // Finds a cell by its caption. The position among the displayed columns gives the model
        // column, while the column's tag leads to its definition and caption. A missing column
        // gives "no column", which shows in the failed comparison.
        auto cell = [&](const QString &Caption) {
            const auto shown = d.QueryListView->DisplayedColumns();
            for (int i = 0; i < shown.size(); ++i)
                if (d.QueryListView->QueryColFields().Items(shown.at(i).Tag).Caption() == Caption)
                    return d.QueryListView->model()->data(d.QueryListView->model()->index(0, i)).toString();
            return QStringLiteral("no column");
        };
        QCOMPARE(cell(QStringLiteral("Submit To")), QStringLiteral("Settlement Plan"));
        // Booking 1500 was given travel type 3 in the setup; the list must show its name instead
        // of the number.
        QCOMPARE(cell(QStringLiteral("Travel Type")), QStringLiteral("Car"));
        QCOMPARE(cell(QStringLiteral("Type")), QStringLiteral("Sale"));
        TSessionValues::Current().LoginName.clear();
    }

    // Amounts as money, dates in the user's short format and ticket numbers whole, in
    // both views.
    void moneyAndDateTexts_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("bookingView");
        QTest::addColumn<QStringList>("expected"); // caption=text
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // The balance is expected to be blank for this invoice, so its entry ends right after
            // the equals sign.
            QTest::newRow(n + " invoices") << e << false
                                            << QStringList{"Invoice Total=150.00", "Issue Date=01/10/2026",
                                                           "Partial Pay/Voucher Balance="};
            QTest::newRow(n + " bookings") << e << true
                                            << QStringList{"Total Fare=100.00", "Commission Amt=10.00",
                                                           "Depart Date=04/01/2026", "Ticket No=0141234567"};
        }
    }
    void moneyAndDateTexts()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, bookingView);
        QFETCH(QStringList, expected);
        const TFormatSettings saved = TFormatSettings::Current();
        TFormatSettings dates = saved;
        dates.ShortDateFormat = QStringLiteral("MM/dd/yyyy");
        TFormatSettings::SetCurrent(dates);
        // Restores the format even when a check fails and leaves the function early. Other tests
        // would otherwise see dates in this format.
        auto restore = qScopeGuard([&] { TFormatSettings::SetCurrent(saved); });
        TSessionValues::Current().LoginName = QStringLiteral("MONEY");
        auto clearLogin = qScopeGuard([] { TSessionValues::Current().LoginName.clear(); });
        TScreen s = Screen(engine);
        TfmInvoiceQueryDlg &d = *s.Dlg;
        d.EditInvoiceRecNo->setText(QStringLiteral("1001"));
        if (bookingView)
            d.BtnToggleView->click();
        d.DoQueryClick(false);
        QVERIFY(d.QueryListView->ItemCount() >= 1);
        QStringList shown;
        const auto columns = d.QueryListView->DisplayedColumns();
        for (const QString &e : expected) {
            const QString caption = e.section(u'=', 0, 0);
            QString text = QStringLiteral("no column");
            // Goes from the displayed position through the tag to the caption, and reads the first
            // row at the displayed position.
            for (int i = 0; i < columns.size(); ++i)
                if (d.QueryListView->QueryColFields().Items(columns.at(i).Tag).Caption() == caption)
                    text = d.QueryListView->model()->data(d.QueryListView->model()->index(0, i)).toString();
            shown << caption + u'=' + text;
        }
        QCOMPARE(shown, expected);
    }

    // "Full Remarks" is never offered; the GST columns of booking view only in
    // the Canadian versions.
    void excludedColumns_data()
    {
        QTest::addColumn<int>("country");
        QTest::addColumn<bool>("booking");
        QTest::addColumn<QString>("offered");
        QTest::newRow("invoice view") << 1 << false << "";
        QTest::newRow("booking view, country 1") << 1 << true << "";
        // Country 3 is the one of the three tried here that gets the GST columns; 1 and 9 are the
        // checks on either side. In invoice view nothing may be offered.
        QTest::newRow("booking view, country 3") << 3 << true << "Client GST,Commission GST";
        QTest::newRow("booking view, country 9") << 9 << true << "";
    }
    void excludedColumns()
    {
        QFETCH(int, country);
        QFETCH(bool, booking);
        QFETCH(QString, offered);
        TSessionValues::Current().CountryVersionNo = country;
        // A login per country keeps a column layout saved under one from being loaded under
        // another.
        TSessionValues::Current().LoginName = QStringLiteral("EXCLUDED%1").arg(country);
        TScreen s = Screen(TestDatabases::Engines().first());
        TfmInvoiceQueryDlg &d = *s.Dlg;
        if (booking)
            d.BtnToggleView->click();
        QStringList shown;
        const TCDSListColumns &columns = d.QueryListView->QueryColFields();
        for (int i = 0; i < columns.Count(); ++i) {
            const QString caption = columns.Items(i).Caption();
            if (caption.contains(QLatin1String("GST")) || caption == QLatin1String("Full Remarks"))
                if (!d.QueryListView->ExcludedColumns().test(size_t(i)))
                    shown << caption;
        }
        QCOMPARE(shown.join(u','), offered);
        // The rows show under the offered columns.
        d.DoQueryClick(false);
        QCOMPARE(d.QueryListView->model()->rowCount() > 0, true);
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'\n')));
        // Put back to the value that the other tests run with, as this object lasts for the whole
        // process.
        TSessionValues::Current().CountryVersionNo = 1;
        TSessionValues::Current().LoginName.clear();
    }

    // The city buttons open the city codes with the typed code and take the
    // code chosen; the group button opens the invoice groups' editor and takes
    // the group that comes back, listed with the others.
    void pickerButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("text");
        QTest::newRow("depart city") << "BtnDepartCity" << "YVR" << "YV" << "YVR";
        // The answer is given in small letters and must still appear as LAX.
        QTest::newRow("arrive city") << "BtnArriveCity" << "lax" << "YV" << "LAX";
        QTest::newRow("city cancelled") << "BtnDepartCity" << "" << "YV" << "YV";
        QTest::newRow("new invoice group") << "BtnInvoiceGroup" << "CRUISE" << "" << "CRUISE";
        // The typed "TOU" must remain as it is when the editor is cancelled, although the list
        // holds the similar TOUR.
        QTest::newRow("group editor cancelled") << "BtnInvoiceGroup" << "" << "" << "TOU";
    }
    void pickerButtons()
    {
        QFETCH(QString, button);
        QFETCH(QString, answer);
        QFETCH(QString, asked);
        QFETCH(QString, text);
        TGlobalDefaults &g = TGlobalDefaults::Instance();
        g.GroupNameLists[5] = {QStringLiteral("TOUR")};
        TScreen s = Screen(TestDatabases::Engines().first());
        TfmInvoiceQueryDlg &d = *s.Dlg;
        QStringList calls;
        d.PickCityCode = [&](const QString &Code) {
            calls << Code;
            return answer;
        };
        // Acts as the groups' editor: a new group is added to the shared list before its name is
        // returned, because the combo is expected to list it afterwards. An empty entry in calls
        // records that the editor was opened.
        d.EditInvoiceGroups = [&] {
            calls << QString();
            if (!answer.isEmpty())
                g.GroupNameLists[5] << answer;
            return answer;
        };
        const bool group = button == QLatin1String("BtnInvoiceGroup");
        QLineEdit *edit = group                                       ? d.ComboInvoiceGroup->lineEdit()
                          : button == QLatin1String("BtnDepartCity") ? d.EditDepartCity
                                                                      : d.EditArriveCity;
        edit->setText(group ? QStringLiteral("TOU") : QStringLiteral("YV"));
        d.findChild<QPushButton *>(button)->click();
        QCOMPARE(calls, QStringList{asked});
        QCOMPARE(edit->text(), text);
        // TOUR alone after a cancel, TOUR and CRUISE after a new group.
        if (group)
            QCOMPARE(d.ComboInvoiceGroup->count(), answer.isEmpty() ? 1 : 2);
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'\n')));
        g.GroupNameLists[5].clear();
    }

    // A name that matches no profile stops the query with its own message.
    void incompleteName_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("message");
        QTest::newRow("client") << "EditClientName" << "Client Name Is Incomplete.";
        QTest::newRow("inside agent") << "EditInsideAgent" << "Inside Agent Is Incomplete.";
        QTest::newRow("outside agent") << "EditOutsideAgent" << "Outside Agent Is Incomplete.";
        QTest::newRow("vendor") << "EditVendorName" << "Vendor Name Is Incomplete.";
    }
    void incompleteName()
    {
        QFETCH(QString, edit);
        QFETCH(QString, message);
        TScreen s = Screen(TestDatabases::Engines().first());
        auto *e = s.Dlg->findChild<TVKProfileEdit *>(edit);
        QVERIFY(e);
        e->setText(QStringLiteral("Nobody Here"));
        // Asked from the other tab, the edit's tab comes forward.
        s.Dlg->CriteriaTabs->setCurrentIndex(1);
        // This is the button's own handler, and a failure in it ends up in m_shown. Calling
        // DoQueryClick() would raise the message to the test instead.
        s.Dlg->BtnQueryClick();
        QCOMPARE(m_shown, QStringList{message});
        QCOMPARE(s.Dlg->CriteriaTabs->currentIndex(), 0);
        // An inactive dataset shows that the query was stopped before it ran, and not just that a
        // message was shown as well.
        QVERIFY(!s.Dlg->dmInvoiceQuery().MainQueryDataset()->Active());
    }

    // Void in invoice view, by the invoice's state and period.
    void voidInvoice_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<qint64>("invoice");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("asked");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // The invoice is dated 2026-01-10, the same day as the period end set in init(). That
            // day still belongs to the closed period, so the void is refused without a question.
            QTest::newRow(n + " open, issued on the period end") << e << qint64(1001)
                                                                 << "Cannot void an invoice from a closed period." << "";
            QTest::newRow(n + " open, in the open period: the void question") << e << qint64(1004) << ""
                                                                              << "void Sale 5004";
            // For a voided invoice the same button offers to unvoid it. 1006 in the next row is
            // voided too, but its client 1 marks it as spoiled, so no question comes.
            QTest::newRow(n + " voided in the open period: unvoid offered")
                << e << qint64(1005) << "" << "Invoice Has Already Been Voided.  Do You Wish To Unvoid?";
            QTest::newRow(n + " voided spoiled-ticket sale") << e << qint64(1006) << "Cannot Un-Void A Spoiled Invoice."
                                                             << "";
        }
    }
    void voidInvoice()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(qint64, invoice);
        QFETCH(QString, shown);
        QFETCH(QString, asked);
        TScreen s = Screen(engine);
        s.Dlg->DoQueryClick(false);
        SelectInvoice(*s.Dlg, invoice);
        // The button is enabled even for the invoices that are refused; the reason is only given
        // after the click.
        QVERIFY(s.Dlg->BtnVoid->isEnabled());
        s.Dlg->BtnVoid->click();
        QCOMPARE(m_shown.join(u'|'), shown);
        QCOMPARE(m_asked.join(u'|'), asked);
        // Nothing changed: every question was answered No.
        QCOMPARE(m_dbs.Value(engine, QStringLiteral("select PayStatus_LinkCode from Invoice where InvoiceNo=:I"),
                             {{"I", invoice}})
                     .toString(),
                 invoice == 1005 || invoice == 1006 ? QStringLiteral("V") : QStringLiteral("O"));
    }

    // A voided invoice of a closed period cannot come back.
    void unvoidClosedPeriod_data() { EngineRows(); }
    void unvoidClosedPeriod()
    {
        QFETCH(TSqlEngine, engine);
        // Moves the period end past every invoice date in the data, so 1005 now falls into a
        // closed period. init() restores the usual date for the next test.
        TSessionValues::Current().CachedEOPDate = QDate(2026, 12, 31);
        TScreen s = Screen(engine);
        s.Dlg->DoQueryClick(false);
        SelectInvoice(*s.Dlg, 1005);
        s.Dlg->BtnVoid->click();
        QCOMPARE(m_shown, QStringList{QStringLiteral("Cannot Unvoid An Invoice In A Closed Period.")});
        QVERIFY(m_asked.isEmpty());
    }

    // Booking view voids the booking at once, without a question.
    void voidBooking_data() { EngineRows(); }
    void voidBooking()
    {
        QFETCH(TSqlEngine, engine);
        TScreen s = Screen(engine);
        s.Dlg->EditInvoiceRecNo->setText(QStringLiteral("1004"));
        s.Dlg->BtnToggleView->click();
        s.Dlg->DoQueryClick(false);
        QCOMPARE(Listed(*s.Dlg, "BookingNo"), QStringLiteral("1500"));
        SelectInvoice(*s.Dlg, 1500, "BookingNo");
        // This click really changes the database. Booking 1500 stays voided for the tests that run
        // after this one, so a new test that needs it open belongs above.
        s.Dlg->BtnVoid->click();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'\n')));
        QVERIFY(m_asked.isEmpty());
        QCOMPARE(m_dbs.Value(engine, QStringLiteral("select ClientPayStatus_LinkCode from BOOKING where BookingNo=1500"))
                     .toString(),
                 QStringLiteral("V"));
    }

    // The checks before the invoice window opens for a refund, copy or adjustment.
    void derived_data()
    {
        QTest::addColumn<qint64>("invoice");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("opened");
        QTest::newRow("refund of a sale") << qint64(1001) << "BtnRefund" << "" << "new R 1001";
        QTest::newRow("refund of a refund") << qint64(1007) << "BtnRefund"
                                            << "You Can Only Create Refund On Sales Invoice." << "";
        // Invoice 1005 is a sale, so it passes the type check and is refused for being voided.
        QTest::newRow("refund of a voided sale") << qint64(1005) << "BtnRefund"
                                                 << "Invoice Has Been Voided -- Cannot Refund." << "";
        QTest::newRow("adjustment of a sale") << qint64(1002) << "BtnAdjustment" << "" << "new A 1002";
        QTest::newRow("adjustment of a refund") << qint64(1007) << "BtnAdjustment"
                                                << "You Can Only Create Adjustment On Sales Invoice." << "";
        // No type is passed for a copy, which the recorder shows as two blanks. A refund can be
        // copied although it can be neither refunded nor adjusted.
        QTest::newRow("copy keeps the type") << qint64(1007) << "BtnCopy" << "" << "new  1007";
    }
    void derived()
    {
        QFETCH(qint64, invoice);
        QFETCH(QString, button);
        QFETCH(QString, shown);
        QFETCH(QString, opened);
        TScreen s = Screen(TestDatabases::Engines().first());
        s.Dlg->DoQueryClick(false);
        SelectInvoice(*s.Dlg, invoice);
        auto *b = s.Dlg->findChild<QPushButton *>(button);
        // The buttons are enabled for these invoices whatever their type; the refusals come from
        // the click.
        QVERIFY(b && b->isEnabled());
        b->click();
        QCOMPARE(m_shown.join(u'|'), shown);
        QCOMPARE(m_opened.join(u'|'), opened);
    }

    // The buttons by the user's invoice permission level.
    void buttons_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("enabled");
        // The levels are not ordered by strength: 3 gives nothing, while 4 gives more than 0. A
        // test such as "level > 0" would therefore grant rights to a user without them.
        QTest::newRow("read only") << 0 << "View Print";
        QTest::newRow("read/write") << 1 << "New View Refund Copy Adjustment Print";
        QTest::newRow("read/write/delete") << 2 << "New View Void Refund Copy Adjustment Print";
        QTest::newRow("none") << 3 << "";
        QTest::newRow("create") << 4 << "New View Refund Copy Adjustment Print";
    }
    void buttons()
    {
        QFETCH(int, level);
        QFETCH(QString, enabled);
        TScreen s = Screen(TestDatabases::Engines().first(), level);
        // Without any invoice right the search itself is refused.
        if (level != 3) {
            s.Dlg->DoQueryClick(false);
            // The buttons that act on a row need one selected, so without this step their state
            // would not show the effect of the level.
            SelectInvoice(*s.Dlg, 1001);
        }
        // Needed for level 3, where no query ran and no row was selected to bring the buttons up
        // to date.
        s.Dlg->UpdateButtons();
        QStringList on;
        const QList<std::pair<QAbstractButton *, const char *>> buttons{
            {s.Dlg->BtnNew, "New"},       {s.Dlg->BtnView, "View"}, {s.Dlg->BtnVoid, "Void"},
            {s.Dlg->BtnRefund, "Refund"}, {s.Dlg->BtnCopy, "Copy"}, {s.Dlg->BtnAdjustment, "Adjustment"},
            {s.Dlg->BtnPrintInvoice, "Print"}};
        for (auto [b, name] : buttons)
            if (b->isEnabled())
                on << QString::fromLatin1(name);
        QCOMPARE(on.join(u' '), enabled);
    }
};

// The dialogs are widgets and need a QApplication, which this macro creates.
QTEST_MAIN(tst_InvoiceQueryDlg)
#include "tst_InvoiceQueryDlg.moc"
