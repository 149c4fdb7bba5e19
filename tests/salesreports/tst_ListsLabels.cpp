/*
 * Exercises the lists, labels and mail merge feature from the query parameters up to the printed
 * or exported text. The databases are created and filled once, and the tests then read those rows
 * through a session of their own; stateByCountry adds two rows and deletes them again. Some tests
 * drive the data module directly through Run, others build the dialog through Dialog and let its
 * controls supply the parameters. Dialog windows are replaced by static hooks and the connection
 * is process-wide, so these must be put back before the locals they refer to are gone. Apart from
 * the name splitting, the tests repeat for every engine and expect the same result from each.
 */
#include "AgencyReportRows.h"
#include "support/GoldenFile.h"

#include "controls/TDateEdit.h"
#include "controls/TVKComboCheckList.h"
#include "database/pools/TAgencySettingsPool.h"
#include "foundation/text/FormatSettings.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TSessionValues.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "salesreports/reports/TDMLocalListsLabels.h"
#include "salesreports/reports/TFormLabelSettings.h"
#include "salesreports/reports/TLabelInfo.h"
#include "salesreports/reports/TfmListsLabelsDlg.h"
#include "salesreports/reports/TrmListsLabels.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <tuple>

// The profiles of the lists, labels and mail merge on each engine. Agency
// 831: SMITH TRAVEL in Boston with a primary phone and the travelers
// "SMITH/JOHN" and "JANE DOE", Smithers Inc without an address, Blank City
// Co whose main address has no city, Sea Vendor in Miami, the inactive Smith
// Old and profile 2 (never listed). Agency 832: Smith Far.
class tst_ListsLabels : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    // The second agency holds a profile that would match many filters here, such as the name
    // "smith" or the state MA, so a query that forgets the agency shows up as an extra "Smith Far"
    // in the result.
    static constexpr int Agency = 831;
    static constexpr int OtherAgency = 832;

    // Expected names, counts and golden texts across the tests depend on these rows. A new active
    // profile in Agency, for example, would lengthen the unfiltered list and could change the
    // label counts.
    void Fill(TSqlEngine E)
    {
        // Binds the engine once so that the statements below differ in SQL and parameters alone.
        auto exec = [&](const QString &Sql, const QVariantMap &P = {}) { m_dbs.Exec(E, Sql, P); };
        // The last field is the profile type code, C or V here. Profile 2 is named, typed and
        // addressed like a normal match, so nothing but its number explains its absence from the
        // results.
        AgencyReportRows::AddAgencies(m_dbs, E, {Agency, OtherAgency},
                                      {{2, Agency, "Smith Hidden", "C"}, {8301, Agency, "SMITH TRAVEL", "C"},
                                       {8302, Agency, "Smithers Inc", "C"}, {8303, Agency, "Blank City Co", "C"},
                                       {8304, Agency, "Sea Vendor", "V"}, {8305, Agency, "Smith Old", "C"},
                                       {8310, OtherAgency, "Smith Far", "C"}});
        // Activates the profiles of both agencies first; the next statement then switches off
        // 8305. In the reverse order Smith Old would become active again and appear in the lists
        // that expect it to be missing.
        exec(QStringLiteral("update Profile set IsActive='Y'"));
        exec(QStringLiteral("update Profile set IsActive='N' where ProfileNo=8305"));
        const struct
        {
            // No serves as the key of the address and also of the row that links it to its
            // profile.
            int No, Agency, Profile;
            const char *City, *State, *Zip;
        } addresses[] = {{1, Agency, 8301, "Boston", "MA", "02101"},
                         {2, Agency, 8303, nullptr, "NY", "10001"},
                         {3, Agency, 8304, "Miami", "FL", "33101"},
                         {4, Agency, 2, "Boston", "MA", "02101"},
                         {5, OtherAgency, 8310, "Boston", "MA", "02101"}};
        // Each round writes the address and then the link row that refers to it. 8302 has no
        // entry, which makes it the profile without any address.
        for (const auto &a : addresses) {
            // A null City pointer is bound as a null of string type, not as an empty string, so
            // the column of address 2 really is null while the parameter still has a type.
            exec(QStringLiteral("insert into Address (AddressNo, Agency_LinkNo, Address1, City, State, Zip) values (:N, :A, "
                                "'1 Main St', :C, :S, :Z)"),
                 {{"N", a.No}, {"A", a.Agency},
                  {"C", a.City ? QVariant(QString::fromLatin1(a.City)) : QVariant(QMetaType(QMetaType::QString))},
                  {"S", QString::fromLatin1(a.State)}, {"Z", QString::fromLatin1(a.Zip)}});
            // The parameter N appears twice, as the link's own number and as the address number.
            // Address type 1 is the one the city, state and zip conditions look at.
            exec(QStringLiteral("insert into AddrInstance (AddrInstanceNo, Agency_LinkNo, Profile_LinkNo, Address_LinkNo, "
                                "AddrType_LinkNo) values (:N, :A, :P, :N, 1)"),
                 {{"N", a.No}, {"A", a.Agency}, {"P", a.Profile}});
        }
        // The number 555-1000 is what the phone condition of select and the summary report look
        // for.
        exec(QStringLiteral("insert into Communication (CommunicationNo, Agency_LinkNo, Profile_LinkNo, CommType_LinkNo, "
                            "CommValue, IsPrimary) values (1, :A, 8301, 2, '555-1000', 'Y')"),
             {{"A", Agency}});
        // Both travelers belong to profile 8301, so a list with travelers shows two for SMITH
        // TRAVEL and none for the others. One name has a slash and the other a space, which gives
        // the mail merge both forms to split.
        for (const auto &[no, name] : {std::pair{1, "SMITH/JOHN"}, std::pair{2, "JANE DOE"}}) {
            exec(QStringLiteral("insert into Passenger (PassengerNo, Agency_LinkNo, Name) values (:N, :A, :NAME)"),
                 {{"N", no}, {"A", Agency}, {"NAME", QString::fromLatin1(name)}});
            // The link row reuses the passenger number as its own key, the same scheme as for the
            // addresses.
            exec(QStringLiteral("insert into ProfilePassenger (ProfilePassengerNo, Agency_LinkNo, Profile_LinkNo, "
                                "Passenger_LinkNo) values (:N, :A, 8301, :N)"),
                 {{"N", no}, {"A", Agency}});
        }
        // SMITH TRAVEL is in group GOLD; Blank City Co has a marketing value of another type only.
        for (const auto &[no, profile, type, value] :
             {std::tuple{1, 8301, 1, "GOLD"}, std::tuple{2, 8303, 2, "NEWSLETTER"}})
            exec(QStringLiteral("insert into Marketing (MarketingNo, Agency_LinkNo, Profile_LinkNo, MarketingType_LinkNo, "
                                "MarketingValue) values (:N, :A, :P, :T, :V)"),
                 {{"N", no}, {"A", Agency}, {"P", profile}, {"T", type}, {"V", QString::fromLatin1(value)}});
        // Invoices of SMITH TRAVEL on 10 May and Smithers Inc on 31 May; Sea Vendor's of July.
        for (const auto &[no, client, issued] : {std::tuple{1, 8301, QDate(2026, 5, 10)},
                                                 std::tuple{2, 8302, QDate(2026, 5, 31)},
                                                 std::tuple{3, 8304, QDate(2026, 7, 1)}})
            exec(QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, Client_LinkNo, InvoiceNumber, IssueDate, "
                                "InvoiceType_LinkCode) values (:N, :A, :C, :N, :D, 'S')"),
                 {{"N", no}, {"A", Agency}, {"C", client}, {"D", issued}});
        // The clerk's cross-reference of this agency, another clerk's, and the clerk's of the other agency.
        const struct
        {
            // The three rows differ in login or agency, so a cross-reference filter has to test
            // both to end up with 8301 alone.
            int Profile, Agency;
            const char *Login;
        } refs[] = {{8301, Agency, "CLERK"}, {8302, Agency, "OTHERCLERK"}, {8310, OtherAgency, "CLERK"}};
        // The logins are stored in capitals while the sessions sign on as "clerk", so the
        // cross-reference rows of the tests also need the two to match regardless of case.
        for (const auto &r : refs)
            exec(QStringLiteral("insert into ProfileCrossRef (Profile_LinkNo, ProfileType_LinkCode, LoginName, "
                                "Agency_LinkNo) values (:P, 'C', :L, :A)"),
                 {{"P", r.Profile}, {"L", QString::fromLatin1(r.Login)}, {"A", r.Agency}});
    }

    // Turns the result into one comparable string, for example "SMITH TRAVEL:2" for a profile with
    // two travelers. An empty result gives an empty string. Row order is part of the string, so a
    // wrong sort fails the comparison as well.
    static QString Names(TDMLocalListsLabels &Dm)
    {
        QStringList out;
        // The dataset belongs to the data module; the loop moves its cursor, and the traveler
        // count is read while the cursor stands on the profile being written. A traveler dataset
        // that was not opened counts as 0.
        TClientDataSet *rows = Dm.GetMainQueryDataset();
        for (rows->First(); !rows->Eof(); rows->Next())
            out << rows->FieldByName(QStringLiteral("Name"))->AsString() + u':' +
                       QString::number(Dm.TravelerCDS().Active() ? Dm.TravelerCDS().RecordCount() : 0);
        // Leaves the cursor on the first row again, so reading the names does not leave the
        // dataset at its end for whoever uses it next.
        rows->First();
        return out.join(u',');
    }

    // Runs the query without a dialog. The parameters exist after PrepareQuery, so the values are
    // set between it and RunQuery; a parameter that the map does not name keeps what PrepareQuery
    // gave it. The module works on the session's connection, so the session must outlive the
    // returned pointer.
    std::unique_ptr<TDMLocalListsLabels> Run(TSetupSession &S, const QVariantMap &Params)
    {
        // The user name is set before the module is created, since the cross-reference condition
        // depends on who is signed on.
        S.Database->SetAppUserName(QStringLiteral("clerk"));
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalListsLabels>(S.Connection.get());
        dm->PrepareQuery();
        for (auto it = Params.cbegin(); it != Params.cend(); ++it)
            dm->GetParams().ParamByName(it.key()).SetValue(it.value());
        dm->RunQuery();
        return dm;
    }

    // The dialog of the report id as the main window makes it, with its arguments.
    static std::unique_ptr<TfmListsLabelsDlg> Dialog(TSetupSession &S, int ReportId = 110, const QVariantMap &Args = {})
    {
        // The same user as in Run, so that the cross-reference check box and the CrossRef
        // parameter select the same profile.
        S.Database->SetAppUserName(QStringLiteral("clerk"));
        // The dialog finds its connection through this process-wide pointer instead of an
        // argument. It refers to the caller's session, and cleanup clears it after the test.
        TDMAppServerClient::SetProcessConnection(S.Connection.get());
        std::unique_ptr<TfmBaseReportDlg> created = TReportDialogs::Create(ReportId, nullptr, false, Args);
        // A report id that leads to another dialog class gives a null result, which is why the
        // callers check the pointer first. In that case the created dialog stays with its first
        // owner and is destroyed here.
        auto *dlg = dynamic_cast<TfmListsLabelsDlg *>(created.get());
        // Gives up the first ownership once the cast has succeeded; otherwise two smart pointers
        // would delete the same dialog.
        if (dlg)
            created.release();
        return std::unique_ptr<TfmListsLabelsDlg>(dlg);
    }

    // The dialog's whole run written as text to File; the raised text, if any.
    static QString RunToText(TfmListsLabelsDlg &Dlg, const QString &File)
    {
        // The hook is static and shared by all report dialogs, so the former one is kept and put
        // back below.
        const auto saved = TfmBaseReportDlg::ReportSaveDialog;
        TfmBaseReportDlg::ReportSaveDialog = [&](QWidget *, const QString &, int &Index) {
            // The file type index counts from 1, as the filters of a save dialog do, while the
            // enumeration value is used as it is, hence the added one.
            Index = int(TReportOutputFormat::ofText) + 1;
            return File;
        };
        Dlg.OutputAction = TOutputAction::oaExportToFile;
        // An exception comes back as text rather than leaving the function, so the next line still
        // restores the hook. Without that the hook would keep a reference to File after the call.
        const QString raised = RaisedText([&] { Dlg.GenerateReport(false); });
        TfmBaseReportDlg::ReportSaveDialog = saved;
        return raised;
    }

    // Copies the controls into the parameters and opens the data, but prints nothing. This lets a
    // test look at the rows the dialog would print.
    static void Query(TfmListsLabelsDlg &Dlg)
    {
        Dlg.PrepareQuery();
        Dlg.ListsLabelsDM().RunQuery();
    }

private slots:
    // Runs once before the first test.
    void initTestCase()
    {
        // Copies the current settings, changes the short date alone and installs the copy, so
        // dates in edits and golden texts do not vary with the machine's regional settings.
        TFormatSettings us = TFormatSettings::Current();
        us.ShortDateFormat = QStringLiteral("MM/dd/yyyy");
        TFormatSettings::SetCurrent(us);
        m_dbs.Create(QStringLiteral("listslabels"));
        for (TSqlEngine e : TestDatabases::Engines())
            Fill(e);
    }
    void cleanupTestCase()
    {
        // The connection pointer goes first, before the databases behind it are removed.
        TDMAppServerClient::SetProcessConnection(nullptr);
        m_dbs.Clear();
    }
    // Qt Test calls this after every data row, even when a check has failed and left the test
    // early. The session is a local of the test, so the process-wide pointer would otherwise refer
    // to a destroyed connection in the next row.
    void cleanup() { TDMAppServerClient::SetProcessConnection(nullptr); }

    // Conditions are given by number: 1 is equal to, 3 is blank and 5 is starting with. The
    // expected names are sorted without regard to case, which puts "SMITH TRAVEL" before "Smithers
    // Inc" because the space sorts before the "e".
    void select_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QString>("names");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " every active profile but the first three")
                << e << QVariantMap{} << "Blank City Co:0,Sea Vendor:0,SMITH TRAVEL:0,Smithers Inc:0";
            // Both names match "smith" although one is in capitals. Smith Old, Smith Hidden and
            // Smith Far would match as well and are held back by activity, number and agency.
            QTest::newRow(n + " a lower-case name starting with")
                << e << QVariantMap{{"Name", "smith"}, {"NameCond", 5}} << "SMITH TRAVEL:0,Smithers Inc:0";
            QTest::newRow(n + " an empty edit starting with adds nothing")
                << e << QVariantMap{{"Name", ""}, {"NameCond", 5}}
                << "Blank City Co:0,Sea Vendor:0,SMITH TRAVEL:0,Smithers Inc:0";
            // Blank City Co has an address with a null city and is found. Smithers Inc has no
            // address at all and is not, so a blank city is something other than a missing
            // address.
            QTest::newRow(n + " an empty edit equal to selects blanks")
                << e << QVariantMap{{"City", ""}, {"CityCond", 1}} << "Blank City Co:0";
            QTest::newRow(n + " a city drops profiles without a main address")
                << e << QVariantMap{{"City", "bos"}, {"CityCond", 5}} << "SMITH TRAVEL:0";
            QTest::newRow(n + " inactive ones too")
                << e << QVariantMap{{"Name", "SMITH"}, {"NameCond", 5}, {"ShowInactive", true}}
                << "Smith Old:0,SMITH TRAVEL:0,Smithers Inc:0";
            // The type is a parameter value here, whereas the dialog tests reach the same result
            // by checking an item.
            QTest::newRow(n + " vendors by their bound type code") << e << QVariantMap{{"ProfileType", "V"}} << "Sea Vendor:0";
            QTest::newRow(n + " the user's cross-reference of this agency")
                << e << QVariantMap{{"CrossRef", true}} << "SMITH TRAVEL:0";
            QTest::newRow(n + " the group GOLD") << e << QVariantMap{{"Group", "gold"}, {"GroupCond", 1}} << "SMITH TRAVEL:0";
            // Having no group means having no marketing row of the group type. The NEWSLETTER row
            // of Blank City Co is of type 2, so that profile stays in the list and SMITH TRAVEL
            // alone drops out.
            QTest::newRow(n + " no group: a marketing value of another type is none")
                << e << QVariantMap{{"Group", ""}, {"GroupCond", 3}} << "Blank City Co:0,Sea Vendor:0,Smithers Inc:0";
            // The cross-reference leaves 8301, and 8301 has the group GOLD, so the two conditions
            // together select nothing. A query that joined them with "or" would return all four
            // profiles.
            QTest::newRow(n + " no group among the cross-reference")
                << e << QVariantMap{{"Group", ""}, {"GroupCond", 3}, {"CrossRef", true}} << "";
            QTest::newRow(n + " the group among the cross-reference")
                << e << QVariantMap{{"Group", "GOLD"}, {"GroupCond", 1}, {"CrossRef", true}} << "SMITH TRAVEL:0";
            // Builds the May parameters for choice 1, with invoices, or 2, without. Both limits
            // are passed as midnight.
            auto may = [](int IncInvoices) {
                return QVariantMap{{"IncInvoices", IncInvoices},
                                   {"IncInvFromDate", QDateTime(QDate(2026, 5, 1), QTime(0, 0))},
                                   {"IncInvToDate", QDateTime(QDate(2026, 5, 31), QTime(0, 0))}};
            };
            // The invoice of Smithers Inc is dated 31 May, exactly on the upper limit, and must
            // still count.
            QTest::newRow(n + " with invoices in May, the last day whole")
                << e << may(1)
                << "SMITH TRAVEL:0,Smithers Inc:0";
            // Sea Vendor does have an invoice, but of 1 July, so within May it counts as a profile
            // without one. Blank City Co has none whatever the dates.
            QTest::newRow(n + " without invoices in May")
                << e << may(2) << "Blank City Co:0,Sea Vendor:0";
            // The one row here that asks for travelers, and so the one with a count other than 0.
            // The phone condition must not multiply or hide the two travelers.
            QTest::newRow(n + " travelers with a phone condition")
                << e << QVariantMap{{"Phone", "555-1000"}, {"PhoneCond", 1}, {"PrintPassengers", 1}} << "SMITH TRAVEL:2";
        }
    }
    // Session before module: locals are destroyed in reverse order, so the module goes while its
    // connection still exists.
    void select()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariantMap, params);
        QFETCH(QString, names);
        TSetupSession session(m_dbs(engine), Agency);
        auto dm = Run(session, params);
        QCOMPARE(Names(*dm), names);
    }

    // States are compared in upper case, except in the country whose state
    // codes are mixed case.
    void stateByCountry_data()
    {
        // An empty country version stands for 1 in the test below.
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("countryVersion");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("names");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " upper-case state typed in lower case") << e << "" << "ma" << "SMITH TRAVEL:0";
            // "Bw" is raised to "BW" for the comparison, and that does not equal the stored "Bw",
            // so the list is empty.
            QTest::newRow(n + " a mixed-case state is no upper-case one") << e << "" << "Bw" << "";
            // Under version 4 the case of neither side matters: "bw" finds the stored "Bw", and in
            // the next row "ma" still finds "MA".
            QTest::newRow(n + " mixed case: any case finds it") << e << "4" << "bw" << "Smithers Inc:0";
            QTest::newRow(n + " mixed case: an upper-case state still found") << e << "4" << "ma" << "SMITH TRAVEL:0";
        }
    }
    void stateByCountry()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, countryVersion);
        QFETCH(QString, state);
        // Address 6 is the next number after those of Fill. It gives Smithers Inc an address it
        // otherwise lacks, so the two rows must be gone before other tests count on its absence.
        QFETCH(QString, names);
        // Smithers Inc moves to a state written in mixed case, for this test only.
        m_dbs.Exec(engine, QStringLiteral("insert into Address (AddressNo, Agency_LinkNo, Address1, City, State, Zip) "
                                          "values (6, :A, '1 Koenigstrasse', 'Stuttgart', 'Bw', '70173')"),
                   {{QStringLiteral("A"), Agency}});
        m_dbs.Exec(engine, QStringLiteral("insert into AddrInstance (AddrInstanceNo, Agency_LinkNo, Profile_LinkNo, "
                                          "Address_LinkNo, AddrType_LinkNo) values (6, :A, 8302, 6, 1)"),
                   {{QStringLiteral("A"), Agency}});
        QString found;
        // The work runs inside RaisedText so that an exception becomes text and the deletes below
        // are still reached. For the same reason the names are stored in a variable and compared
        // afterwards.
        const QString raised = RaisedText([&] {
            TSetupSession session(m_dbs(engine), Agency);
            // The agency's country version as its session's settings hold it.
            const TAgencySettingsRec kept = session.Database->AgencySettings();
            // Changes a copy, leaving the kept record as it was for putting back.
            TAgencySettingsRec settings = kept;
            settings.CountryVersionNo = countryVersion.isEmpty() ? 1 : countryVersion.toInt();
            // The new version goes into the pool under the session's settings tag, and the session
            // then loads it from there. Without the reload the session would go on with the
            // settings it already holds.
            AgencySettingsPool().UpdateAgencySettings(session.Database->AgencySettingsTag(), settings);
            session.Database->LoadAgencySettings();
            auto dm = Run(session, {{"State", state}, {"StateCond", 1}});
            found = Names(*dm);
            // The pool is shared beyond this session, so the original settings return to it for
            // the tests that follow.
            AgencySettingsPool().UpdateAgencySettings(session.Database->AgencySettingsTag(), kept);
        });
        // The link row is deleted before the address it refers to, the reverse of the inserts.
        // Both go before the checks, since a failing check returns from the function at once.
        m_dbs.Exec(engine, QStringLiteral("delete from AddrInstance where AddrInstanceNo=6"));
        m_dbs.Exec(engine, QStringLiteral("delete from Address where AddressNo=6"));
        QVERIFY2(raised.isEmpty(), qPrintable(raised));
        QCOMPARE(found, names);
    }

    // With a slash, the part before it is the last name. Without one, the first word is the first
    // name and the rest the last, so " JOHN VAN DYKE " gives "JOHN" and "VAN DYKE" with the outer
    // spaces removed. A single word counts as the last name.
    void splitNames_data()
    {
        QTest::addColumn<QString>("pass");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::newRow("last/first") << "SMITH/JOHN" << "JOHN" << "SMITH";
        QTest::newRow("first last") << "JOHN SMITH" << "JOHN" << "SMITH";
        QTest::newRow("first and a two-word last") << " JOHN VAN DYKE " << "JOHN" << "VAN DYKE";
        QTest::newRow("one word") << "CHER" << "" << "CHER";
        QTest::newRow("empty") << "" << "" << "";
    }
    void splitNames()
    {
        QFETCH(QString, pass);
        QFETCH(QString, first);
        QFETCH(QString, last);
        QString f, l;
        TDMLocalListsLabels::SplitPassName(pass, f, l);
        QCOMPARE(f, first);
        QCOMPARE(l, last);
    }

    // One line per traveler, the names split.
    void mailmerge_data() { EngineRows(); }
    // "SMITH T" with starting with picks SMITH TRAVEL and leaves out Smithers Inc, so the file
    // holds its two travelers.
    void mailmerge()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_dbs(engine), Agency);
        auto dm = Run(session, {{"Name", "SMITH T"}, {"NameCond", 5}, {"PrintPassengers", 2}});
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("lists.txt"));
        // The delimiter is a static setting, so it is set here rather than relied on from an
        // earlier test; the golden text is separated by tabs.
        TDMLocalListsLabels::MailmergeDelimiter = QStringLiteral("\t");
        dm->GenerateMailmerge(file);
        // dialogMailmerge compares with the same golden file, so the direct call and the dialog
        // must write identical text.
        const QString diff =
            GoldenFile::Compare(QStringLiteral("salesreports"), QStringLiteral("ListsLabels.mailmerge.txt"), GoldenFile::Read(file));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    // The client lists check leisure and corporate, the vendor lists vendors,
    // the profile lists nothing; a reset checks them again.
    void profileTypes_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("reportId");
        QTest::addColumn<QString>("values");
        QTest::addColumn<int>("checked");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " client lists") << e << 73 << "I,C" << 0b00011;
            QTest::newRow(n + " vendor lists") << e << 78 << "V" << 0b00100;
            QTest::newRow(n + " profile lists") << e << 110 << "" << 0;
        }
    }
    void profileTypes()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, reportId);
        QFETCH(QString, values);
        QFETCH(int, checked);
        TSetupSession session(m_dbs(engine), Agency);
        QVariantMap args;
        // The profile lists are opened without the argument rather than with an empty one.
        if (!values.isEmpty())
            args.insert(QStringLiteral("ProfileTypeValues"), values);
        auto dlg = Dialog(session, reportId, args);
        QVERIFY(dlg);
        QCOMPARE(dlg->ComboBoxProfileType->CheckedValueBitMap(), checked);
        // Checks every item first, so that the comparison after the reset fails if Reset leaves
        // the list untouched.
        dlg->ComboBoxProfileType->SetAllChecked(true);
        dlg->Reset(false);
        QCOMPARE(dlg->ComboBoxProfileType->CheckedValueBitMap(), checked);
        QCOMPARE(dlg->ComboBoxReportType->currentText(), QStringLiteral("Report"));
        QCOMPARE(dlg->ComboBoxFormat->currentText(), QStringLiteral("Detail"));
        QCOMPARE(dlg->ComboName->currentText(), QStringLiteral("Starting With"));
    }

    // The invoice dates go with the invoice choice; travelers only with the detail.
    void enabling_data() { EngineRows(); }
    // Walks one dialog through a fixed sequence; each step builds on the state the step before has
    // left.
    void enabling()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_dbs(engine), Agency);
        auto dlg = Dialog(session);
        QVERIFY(dlg);
        QVERIFY(!dlg->IncInvFrom->isEnabled() && !dlg->IncInvTo->isEnabled() && !dlg->LabelIncInvFrom->isEnabled());
        dlg->IncInvoiceComboBox->setCurrentIndex(2);
        QVERIFY(dlg->IncInvFrom->isEnabled() && dlg->IncInvTo->isEnabled() && dlg->LabelIncInvTo->isEnabled());
        QVERIFY(dlg->ComboBoxPrintPassengers->isEnabled());
        // Chooses travelers before switching to the summary, so the later comparison with 0 shows
        // that disabling the box also clears its choice.
        dlg->ComboBoxPrintPassengers->setCurrentIndex(2);
        dlg->ComboBoxFormat->setCurrentIndex(0);
        QVERIFY(!dlg->ComboBoxPrintPassengers->isEnabled());
        QCOMPARE(dlg->ComboBoxPrintPassengers->currentIndex(), 0);
        // The reset returns the format to Detail, which is what makes the traveler box available
        // again.
        dlg->Reset(false);
        QVERIFY(!dlg->IncInvFrom->isEnabled());
        QVERIFY(dlg->ComboBoxPrintPassengers->isEnabled());
    }

    // An invoice choice needs both dates.
    void validate_data()
    {
        // Invoice choice 0 means no invoice condition, 1 with and 2 without. An invalid QDate
        // stands for an edit left empty, and an empty message means that validation passes.
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("invoices");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("message");
        const QString missing = QStringLiteral("From/To Dates Must Be Specified");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " all profiles need no dates") << e << 0 << QDate() << QDate() << "";
            QTest::newRow(n + " with invoices, no dates") << e << 1 << QDate() << QDate() << missing;
            QTest::newRow(n + " without invoices, no to date") << e << 2 << QDate(2026, 5, 1) << QDate() << missing;
            QTest::newRow(n + " with invoices, no from date") << e << 1 << QDate() << QDate(2026, 5, 31) << missing;
            QTest::newRow(n + " with invoices and both dates") << e << 1 << QDate(2026, 5, 1) << QDate(2026, 5, 31) << "";
        }
    }
    void validate()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, invoices);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, message);
        TSetupSession session(m_dbs(engine), Agency);
        auto dlg = Dialog(session);
        QVERIFY(dlg);
        dlg->IncInvoiceComboBox->setCurrentIndex(invoices);
        // Sets both edits explicitly, so the outcome does not depend on dates the dialog may have
        // filled in by itself.
        for (auto [edit, date] : {std::pair{dlg->IncInvFrom, from}, std::pair{dlg->IncInvTo, to}}) {
            if (date.isValid())
                edit->SetValue(date);
            else
                edit->setText(QString());
        }
        QCOMPARE(RaisedText([&] { dlg->Validate(); }), message);
    }

    // What the controls select, through the query.
    void dialogQuery_data()
    {
        // The controls map names just what a row changes. Text, sort and check boxes fall back to
        // empty, 0 and false when absent, while the other controls are then not touched.
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariantMap>("controls");
        QTest::addColumn<QString>("names");
        const QString all = QStringLiteral("Blank City Co:0,Sea Vendor:0,SMITH TRAVEL:0,Smithers Inc:0");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " nothing chosen") << e << QVariantMap{} << all;
            // Checking every kind must select the same profiles as checking none.
            QTest::newRow(n + " every kind checked") << e << QVariantMap{{"types", "*"}} << all;
            QTest::newRow(n + " clients") << e << QVariantMap{{"types", "I,C"}}
                                          << "Blank City Co:0,SMITH TRAVEL:0,Smithers Inc:0";
            QTest::newRow(n + " vendors") << e << QVariantMap{{"types", "V"}} << "Sea Vendor:0";
            QTest::newRow(n + " a name starting with") << e << QVariantMap{{"name", "smith"}}
                                                       << "SMITH TRAVEL:0,Smithers Inc:0";
            QTest::newRow(n + " a state typed in lower case") << e << QVariantMap{{"state", "ma"}, {"stateCond", 1}}
                                                              << "SMITH TRAVEL:0";
            QTest::newRow(n + " no group") << e << QVariantMap{{"groupCond", 3}}
                                           << "Blank City Co:0,Sea Vendor:0,Smithers Inc:0";
            QTest::newRow(n + " with invoices in May") << e << QVariantMap{{"invoices", 1}}
                                                       << "SMITH TRAVEL:0,Smithers Inc:0";
            QTest::newRow(n + " without invoices in May") << e << QVariantMap{{"invoices", 2}}
                                                          << "Blank City Co:0,Sea Vendor:0";
            // Smithers Inc has no zip and comes first, followed by 02101 of SMITH TRAVEL, 10001 of
            // Blank City Co and 33101 of Sea Vendor. The expected order is the same on every
            // engine.
            QTest::newRow(n + " by zip") << e << QVariantMap{{"sortBy", 1}}
                                         << "Smithers Inc:0,SMITH TRAVEL:0,Blank City Co:0,Sea Vendor:0";
            QTest::newRow(n + " the cross-reference") << e << QVariantMap{{"crossRef", true}} << "SMITH TRAVEL:0";
            QTest::newRow(n + " inactive ones") << e << QVariantMap{{"name", "smith"}, {"inactive", true}}
                                                << "Smith Old:0,SMITH TRAVEL:0,Smithers Inc:0";
            QTest::newRow(n + " created this century") << e << QVariantMap{{"createdFrom", QDate(2000, 1, 1)}} << "";
        }
    }
    void dialogQuery()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariantMap, controls);
        QFETCH(QString, names);
        TSetupSession session(m_dbs(engine), Agency);
        auto dlg = Dialog(session);
        QVERIFY(dlg);
        if (controls.contains("types"))
            dlg->ComboBoxProfileType->SetInitValues(controls.value("types").toString());
        dlg->EditName->setText(controls.value("name").toString());
        if (controls.contains("state")) {
            // Typed key by key instead of set as text, so the edit's own handling of input takes
            // part, such as the change to capitals.
            QTest::keyClicks(dlg->EditState, controls.value("state").toString());
            dlg->ComboState->setCurrentIndex(controls.value("stateCond").toInt());
        }
        if (controls.contains("groupCond"))
            dlg->ComboGroupBatch->setCurrentIndex(controls.value("groupCond").toInt());
        if (controls.contains("invoices")) {
            // The choice comes before the dates because the date edits are disabled until an
            // invoice choice is made.
            dlg->IncInvoiceComboBox->setCurrentIndex(controls.value("invoices").toInt());
            dlg->IncInvFrom->SetValue(QDate(2026, 5, 1));
            dlg->IncInvTo->SetValue(QDate(2026, 5, 31));
        }
        if (controls.contains("createdFrom"))
            dlg->DateEditCreatedFrom->SetValue(controls.value("createdFrom").toDate());
        dlg->ComboBoxSortBy->setCurrentIndex(controls.value("sortBy").toInt());
        dlg->CrossRefCheckBox->setChecked(controls.value("crossRef").toBool());
        dlg->ShowInactiveCheckBox->setChecked(controls.value("inactive").toBool());
        // Follows the order of a real run, validation first and then the query, without printing.
        QVERIFY(dlg->Validate());
        Query(*dlg);
        QCOMPARE(Names(dlg->ListsLabelsDM()), names);
    }

    // The state keeps the typed case in country version 4, whose labels are A4.
    void countryVersion_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("country");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("stock");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " letter") << e << 1 << "MA" << "5160";
            QTest::newRow(n + " A4") << e << 4 << "ma" << "7160";
        }
    }
    void countryVersion()
    {
        // The state and stock expected here belong to the country version in force while the
        // dialog was created.
        QFETCH(TSqlEngine, engine);
        QFETCH(int, country);
        QFETCH(QString, state);
        QFETCH(QString, stock);
        TSetupSession session(m_dbs(engine), Agency);
        // The version is a process-wide value, so it is set just around the creation and returned
        // to 1 before any check can leave the function. The checks below therefore see what the
        // dialog fixed when it was made.
        TSessionValues::Current().CountryVersionNo = country;
        auto dlg = Dialog(session);
        TSessionValues::Current().CountryVersionNo = 1;
        QVERIFY(dlg);
        // In version 1 the typed "ma" turns into "MA"; in version 4 it stays as typed.
        QTest::keyClicks(dlg->EditState, QStringLiteral("ma"));
        QCOMPARE(dlg->EditState->text(), state);
        QCOMPARE(TLabelInfo::LabelArray()[0].Name, stock);
    }

    // The count asked about: a label per profile, with travelers one more
    // for each; No or a cancelled label dialog prints nothing, OK on both
    // prints the labels (here in capitals).
    void labelConfirmation_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("travelers");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("labelOk");
        QTest::addColumn<QString>("question");
        QTest::addColumn<int>("labelDialogs");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // "smith" matches SMITH TRAVEL and Smithers Inc, hence 2 labels. "smith t" with
            // travelers gives 1 + 2 = 3, and "smith" with travelers 2 + 2 = 4, since Smithers Inc
            // has no travelers.
            QTest::newRow(n + " a label per profile, No")
                << e << "smith" << 0 << false << false << "2 Labels Will Be Printed. Continue?" << 0;
            QTest::newRow(n + " a profile and its two travelers, No")
                << e << "smith t" << 1 << false << false << "3 Labels Will Be Printed. Continue?" << 0;
            QTest::newRow(n + " two profiles, two travelers, OK then Cancel")
                << e << "smith" << 2 << true << false << "4 Labels Will Be Printed. Continue?" << 1;
            QTest::newRow(n + " a profile and its two travelers, OK twice")
                << e << "smith t" << 1 << true << true << "3 Labels Will Be Printed. Continue?" << 1;
        }
    }
    void labelConfirmation()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, name);
        QFETCH(int, travelers);
        QFETCH(bool, answer);
        QFETCH(bool, labelOk);
        QFETCH(QString, question);
        QFETCH(int, labelDialogs);
        TSetupSession session(m_dbs(engine), Agency);
        auto dlg = Dialog(session);
        QVERIFY(dlg);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("labels.txt"));
        // Collects every question, so the later comparison with a one-item list also catches a
        // question asked twice.
        QStringList asked;
        int shown = 0;
        // This hook belongs to the dialog object and goes away with it. It answers at once, so no
        // message box waits for a user.
        dlg->AskContinue = [&](const QString &Q) {
            asked << Q;
            return answer;
        };
        // This one is static and holds references to locals of the test. It chooses the first
        // label type and presses the real button handlers, so what OK does to the settings is
        // covered too.
        TFormLabelSettings::RunModal = [&](TFormLabelSettings &F) {
            ++shown;
            F.ListBoxLabelType->setCurrentRow(0);
            if (labelOk)
                F.OKBtnClick();
            else
                F.CancelBtnClick();
            return labelOk;
        };
        dlg->EditName->setText(name);
        dlg->ComboBoxPrintPassengers->setCurrentIndex(travelers);
        dlg->CheckBoxPrintCap->setChecked(true);
        dlg->ComboBoxReportType->setCurrentText(QStringLiteral("Label"));
        const QString raised = RunToText(*dlg, file);
        // Removed directly after the run and before the first check, because a failing check would
        // return and leave the hook pointing at dead locals.
        TFormLabelSettings::RunModal = nullptr;
        // Answering No or cancelling the label dialog ends the run quietly, without an exception.
        QCOMPARE(raised, QString());
        QCOMPARE(asked, QStringList{question});
        QCOMPARE(shown, labelDialogs);
        // The file exists exactly when the label dialog was accepted; a No earlier on never gets
        // that far, as labelOk is false in those rows.
        QCOMPARE(QFile::exists(file), labelOk);
        if (labelOk) {
            const QString text = QString::fromLatin1(GoldenFile::Read(file));
            // The name is already in capitals in the data, so the address is the real proof: "1
            // Main St" must appear as "1 MAIN ST" and no "Main" may remain.
            QVERIFY2(text.contains(QStringLiteral("SMITH TRAVEL")) && text.contains(QStringLiteral("1 MAIN ST")) &&
                         !text.contains(QStringLiteral("Main")),
                     qPrintable(text));
        } else {
            QVERIFY(!dlg->ReportForm);
        }
    }

    // The profile list in summary and in detail with travelers.
    void report_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("travelers");
        QTest::addColumn<QString>("golden");
        QTest::addColumn<QStringList>("inPdf");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // Format 0 is the summary and 1 the detail. The last column lists texts that must
            // appear both in the report built here and in the dialog's own output.
            QTest::newRow(n + " summary") << e << 0 << 0 << "ListsLabelsSummary.txt"
                                          << QStringList{"Account", "8301 C", "8304 V", "555-1000"};
            QTest::newRow(n + " detail with travelers") << e << 1 << 2 << "ListsLabelsDetail.txt"
                                                        << QStringList{"Boston", "SMITH/JOHN", "JANE DOE", "Miami"};
        }
    }
    void report()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, format);
        QFETCH(int, travelers);
        QFETCH(QString, golden);
        QFETCH(QStringList, inPdf);
        TSetupSession session(m_dbs(engine), Agency);
        auto dlg = Dialog(session);
        QVERIFY(dlg);
        dlg->ComboBoxFormat->setCurrentIndex(format);
        dlg->ComboBoxPrintPassengers->setCurrentIndex(travelers);
        // Fills the dialog's data module, which the report below then reads.
        Query(*dlg);
        const QString failed = GoldenFile::CheckReport(
            QStringLiteral("salesreports"), golden,
            [&] {
                // Builds the report by hand with the flags matching the chosen format and
                // travelers, which separates the layout from the dialog's printing path.
                auto r = std::make_unique<TrmListsLabels>();
                // The report borrows the module through a plain pointer, so the dialog has to live
                // as long as the report does.
                r->DMLocalListsLabels = &dlg->ListsLabelsDM();
                r->IsSummary = format == 0;
                r->PrintByPass = travelers > 0;
                r->ReportTitle = QStringLiteral("Profile List");
                return r;
            },
            inPdf);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));

        // The dialog's own run prints the same rows (on the printer's paper).
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("list.txt"));
        // Runs the complete path again on the same dialog, including its query, after the module
        // has already been opened once.
        QCOMPARE(RunToText(*dlg, file), QString());
        const QString text = QString::fromLatin1(GoldenFile::Read(file));
        // The texts are searched for one by one rather than compared with the golden file, because
        // the paper may differ and with it the layout.
        for (const QString &t : inPdf)
            QVERIFY2(text.contains(t), qPrintable(t + QStringLiteral(" not in:\n") + text));
    }

    // The mail merge from the window: a line per traveler.
    void dialogMailmerge_data() { EngineRows(); }
    void dialogMailmerge()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_dbs(engine), Agency);
        auto dlg = Dialog(session);
        QVERIFY(dlg);
        dlg->EditName->setText(QStringLiteral("SMITH T"));
        dlg->ComboBoxPrintPassengers->setCurrentIndex(2);
        dlg->ComboBoxReportType->setCurrentText(QStringLiteral("Mail Merge"));
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("lists.txt"));
        const auto saved = TfmBaseReportDlg::MailmergeSaveDialog;
        // Returns the temporary file in place of the save window; the former hook comes back
        // before the checks.
        TfmBaseReportDlg::MailmergeSaveDialog = [&](QWidget *, const QString &, const QString &) { return file; };
        TDMLocalListsLabels::MailmergeDelimiter = QStringLiteral("\t");
        const QString raised = RaisedText([&] { dlg->GenerateReport(false); });
        TfmBaseReportDlg::MailmergeSaveDialog = saved;
        QCOMPARE(raised, QString());
        // The same selection as in mailmerge, this time coming from the controls, must give the
        // same text.
        const QString diff = GoldenFile::Compare(QStringLiteral("salesreports"), QStringLiteral("ListsLabels.mailmerge.txt"),
                                                 GoldenFile::Read(file));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    // Nothing selected ends in the framework's message.
    void emptySelection_data() { EngineRows(); }
    void emptySelection()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_dbs(engine), Agency);
        auto dlg = Dialog(session);
        QVERIFY(dlg);
        // No profile name begins with "nobody", so the query succeeds with no rows and the run
        // must stop with the message instead of producing an empty report.
        dlg->EditName->setText(QStringLiteral("nobody"));
        QCOMPARE(RaisedText([&] { dlg->GenerateReport(true); }), QStringLiteral("Record Not Found."));
    }
};

// Supplies main, which creates the application object the widgets need and runs the private slots
// as tests. The moc output is included after it because the Q_OBJECT class is declared in a source
// file and not in a header.
QTEST_MAIN(tst_ListsLabels)
#include "tst_ListsLabels.moc"
