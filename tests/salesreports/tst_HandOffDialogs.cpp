/*
 * Drives the Prism, Maritz and CWT export dialogs as a user would, by filling in their fields and
 * calling OkClick, and checks the messages and the files that come out. The databases and the
 * global lists are set up once for all tests. Messages reach the test by two ways: refusals and
 * errors go through the ControlErrors handler into m_told, and closing messages go through each
 * dialog's Inform callback into m_informed. Both lists are emptied before each test row, so a test
 * can compare them whole. Files are written to a temporary folder that disappears with the test.
 */
#include "../setup/SetupFixture.h"
#include "HandOffBooks.h"

#include "controls/ControlErrors.h"
#include "controls/TDateEdit.h"
#include "controls/TVKComboCheckList.h"
#include "controls/TVKProfileEdit.h"
#include "database/permissions/KDVUserPermissions.h"
#include "framework/client/TGlobalDefaults.h"
#include "framework/client/TGlobalLookupLists.h"
#include "salesreports/ui/TfmCwtExport.h"
#include "salesreports/ui/TfmMaritzExpDlg.h"
#include "salesreports/ui/TfmPrismExpDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

// The three hand-off dialogs driven offscreen over the report books and
// their April sales on each engine: what they refuse before anything runs,
// the criteria they pass, the closing message, and no file when nothing
// qualifies.
class tst_HandOffDialogs : public QObject
{
    Q_OBJECT

    TReportFixture m_books;
    // Texts of refusals and of runs without results, in the order they were shown.
    QStringList m_told;
    // Closing messages of completed runs. A dialog adds to this list only after Record was called
    // for it.
    QStringList m_informed;

    // Sends the dialog's closing message to m_informed in place of showing it. It is a template
    // because it needs nothing of a dialog but an Inform member.
    template <class D> void Record(D &Dlg)
    {
        Dlg.Inform = [this](const QString &Text) { m_informed << Text; };
    }
    // A file that cannot be opened reads as empty, so tests that expect content also check for it
    // or compare with a golden copy.
    static QByteArray Read(const QString &Path)
    {
        QFile f(Path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QString Golden(const QString &Name)
    {
        // VESKO_SOURCE_DIR has to name the root of the source tree, or the golden copies are not
        // found.
        return qEnvironmentVariable("VESKO_SOURCE_DIR") + QStringLiteral("/tests/salesreports/golden/handoff/") + Name;
    }
    static void April(TDateEdit *From, TDateEdit *To)
    {
        From->SetValue(QDate(2024, 4, 1));
        To->SetValue(QDate(2024, 4, 30));
    }

private slots:
    void initTestCase()
    {
        m_books.Create(QStringLiteral("handoffdlg"));
        for (TSqlEngine e : TestDatabases::Engines()) {
            TSetupSession session(m_books.Dbs(e), TReportFixture::Agency);
            // The fixture rows are written through two callbacks: one runs SQL on this engine, the
            // other encrypts a text with the session's database. That is why a session is opened
            // although nothing is exported yet.
            THandOffBooks::Fill([&](const QString &Sql, const QVariantMap &P) { m_books.Dbs.Exec(e, Sql, P); },
                                [&](const QString &Plain) { return session.Database->EncryptParam(Plain); });
        }
        TGlobalDefaults &defaults = TGlobalDefaults::Instance();
        defaults.Title1 = QStringLiteral("Vesko Travel");
        defaults.DefaultCurrencyCode = QString();
        // Listed by description, so a field's position is not its number.
        defaults.ActiveUDIDDescNoList = {{QStringLiteral("Department"), 3}, {QStringLiteral("Project"), 1}};
        // Each branch is one line of tab-separated fields that starts with its number. The order
        // matters to cwtRun, which ticks by position: position 0 is branch 1 and position 1 is
        // branch 2.
        TGlobalLookupLists &lists = TGlobalLookupLists::Instance();
        lists.BranchList = {QStringLiteral("1\tMAIN\tMain Office\t\tY"), QStringLiteral("2\tDT\tDowntown\t\tY")};
        lists.AllowedBranchList = QStringLiteral("*");
        ControlErrors::SetHandler([this](QWidget *, const QString &M) { m_told << M; });
    }
    void cleanupTestCase()
    {
        // The handler captures this test object, so it is taken out before the object goes.
        ControlErrors::SetHandler({});
        m_books.Dbs.Clear();
    }
    void init()
    {
        // Qt Test calls init before each data row as well as each test, so the counts and lists
        // below always start from nothing.
        m_told.clear();
        m_informed.clear();
    }

    // What each dialog refuses before anything runs.
    void refusals_data()
    {
        // The columns client, folder and group say which fields are filled in. A dialog without
        // such a field ignores the column: Prism uses only folder here, and CWT does not look at
        // client.
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<bool>("client");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("message");
        QTest::newRow("Prism without folder") << "prism" << false << false << QString()
                                               << "Destination File Path Must Be Specified";
        QTest::newRow("Maritz without client") << "maritz" << false << true << QString() << "Client Must Be Specified";
        // A group does not stand in for the client in Maritz, so the same refusal is expected as
        // with both left empty.
        QTest::newRow("Maritz with a group only") << "maritz" << false << true << "HANDOFF" << "Client Must Be Specified";
        QTest::newRow("Maritz without folder") << "maritz" << true << false << QString()
                                                << "Destination File Path Must Be Specified";
        // The CWT texts end with a full stop and those of the other two do not. The comparison is
        // exact, so the difference has to be kept.
        QTest::newRow("CWT without file") << "cwt" << false << false << "HANDOFF"
                                           << "Destination File Path Must Be Specified.";
        QTest::newRow("CWT without group") << "cwt" << false << true << QString() << "Client Group Must Be Specified.";
    }
    void refusals()
    {
        QFETCH(QString, dialog);
        QFETCH(bool, client);
        QFETCH(bool, folder);
        QFETCH(QString, group);
        QFETCH(QString, message);
        // One engine is enough, because each case is refused before a query runs.
        TSetupSession session(m_books.Dbs(TestDatabases::Engines().first()), TReportFixture::Agency);
        QTemporaryDir dir;
        const QString target = folder ? dir.path() : QString();
        // Starts as true, so that only a refusal returned by OkClick can make the check below
        // pass.
        bool ran = true;
        if (dialog == u"prism") {
            TfmPrismExpDlg dlg(nullptr, session.Connection.get());
            Record(dlg);
            dlg.DirSpec->setText(target);
            ran = dlg.OkClick();
        } else if (dialog == u"maritz") {
            TfmMaritzExpDlg dlg(nullptr, session.Connection.get());
            Record(dlg);
            if (client)
                dlg.EditClient->SetProfileNameAndNo(QStringLiteral("Globe Corp"), 501);
            dlg.ComboGroup->setEditText(group);
            dlg.DirSpec->setText(target);
            ran = dlg.OkClick();
        } else {
            TfmCwtExport dlg(nullptr, session.Connection.get());
            Record(dlg);
            dlg.ClientGroupCombo->setEditText(group);
            // CWT wants the full name of one file, whereas the other two dialogs take a folder.
            dlg.DirSpec->setText(folder ? dir.filePath(QStringLiteral("cwt.txt")) : QString());
            ran = dlg.OkClick();
        }
        // A refusal has four signs: OkClick returns false, exactly one message was told, no
        // closing message came, and the folder is still empty.
        QVERIFY(!ran);
        QCOMPARE(m_told, QStringList{message});
        QVERIFY(m_informed.isEmpty());
        QVERIFY(QDir(dir.path()).isEmpty());
    }

    // Prism: the UDID chosen by description goes as its own number, the
    // mask box is on by default, and the dialog stays usable.
    void prismRun_data() { EngineRows(); }
    void prismRun()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_books.Dbs(engine), TReportFixture::Agency);
        QTemporaryDir dir;
        TfmPrismExpDlg dlg(nullptr, session.Connection.get());
        Record(dlg);
        QVERIFY(dlg.CheckBoxMaskCC->isChecked());
        // "None" takes position 0 in the box, so the described fields start at position 1.
        QCOMPARE(dlg.UdidSel->itemText(0), QStringLiteral("None"));
        April(dlg.DateEdit1, dlg.DateEdit2);
        dlg.UdidSel->setCurrentIndex(1); // "Department", field 3
        // Field 3 holds "Dept X" on a single booking, the air booking of invoice 6101. That leaves
        // one line in invoice.inp and no hotel file, and shows that letter case does not matter.
        // Had the position 1 been passed as the field number, field 1 would have been searched
        // instead.
        dlg.UDIDVal->setText(QStringLiteral("dept x"));
        dlg.DirSpec->setText(dir.path());
        QVERIFY(dlg.OkClick());
        QCOMPARE(m_told, QStringList());
        QCOMPARE(m_informed, QStringList{QStringLiteral("Processing Complete")});
        // Both buttons have to be usable again once the run is over.
        QVERIFY(dlg.Ok->isEnabled() && dlg.Cancel->isEnabled());
        const QByteArray invoice = Read(dir.filePath(QStringLiteral("invoice.inp")));
        QCOMPARE(invoice.count('\n'), 1);
        QVERIFY(invoice.contains("\tVI\tVI 41-XXXX-1111\t"));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("htlbook.inp"))));
    }

    // Choosing a client empties and locks the group; typing a group clears
    // the client.
    void prismClientOrGroup()
    {
        TSetupSession session(m_books.Dbs(TestDatabases::Engines().first()), TReportFixture::Agency);
        TfmPrismExpDlg dlg(nullptr, session.Connection.get());
        // The typed group turns into capitals at once and disables the client field; emptying the
        // group enables it again.
        dlg.ComboClientGroup->setEditText(QStringLiteral("handoff"));
        QCOMPARE(dlg.ComboClientGroup->currentText(), QStringLiteral("HANDOFF"));
        QVERIFY(!dlg.EditClient->isEnabled());
        dlg.ComboClientGroup->setEditText(QString());
        QVERIFY(dlg.EditClient->isEnabled());
        dlg.EditClient->SetProfileNameAndNo(QStringLiteral("Globe Corp"), 501);
        // The test calls the handler of the client field itself after setting the value, and the
        // group box is then expected to be empty and disabled.
        dlg.EditClientValueChanged();
        QVERIFY(!dlg.ComboClientGroup->isEnabled());
        QCOMPARE(dlg.ComboClientGroup->currentText(), QString());
    }

    // Maritz: one client's twelve files, the agency title from the settings.
    void maritzRun_data() { EngineRows(); }
    void maritzRun()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_books.Dbs(engine), TReportFixture::Agency);
        QTemporaryDir dir;
        TfmMaritzExpDlg dlg(nullptr, session.Connection.get());
        Record(dlg);
        // Only the To date is set, since the Maritz export runs without a From date.
        dlg.DateEdit2->SetValue(QDate(2024, 4, 30));
        dlg.EditClient->SetProfileNameAndNo(QStringLiteral("Globe Corp"), 501);
        dlg.DirSpec->setText(dir.path());
        QVERIFY(dlg.OkClick());
        QCOMPARE(m_informed, QStringList{QStringLiteral("Processing Complete")});
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 12);
        // Three of the twelve files are compared here, enough to show that client, date and title
        // got through the dialog. The export tests compare the complete set.
        for (const char *name : {"agency.txt", "invoice.txt", "flight.txt"})
            QCOMPARE(Read(dir.filePath(QString::fromLatin1(name))),
                     Read(Golden(QStringLiteral("maritz/") + QString::fromLatin1(name))));
        // The module serves a second run.
        QVERIFY(dlg.OkClick());
        // The second run goes to the same folder with the same fields and must end with its own
        // closing message.
        QCOMPARE(m_informed.size(), 2);
    }

    // CWT: the air file of the group, byte for byte; leaving branch 1 out
    // leaves nothing, which is said and writes no file.
    void cwtRun_data() { EngineRows(); }
    void cwtRun()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_books.Dbs(engine), TReportFixture::Agency);
        // CWT writes full card numbers, which takes both of these rights; without them the run
        // ends in an access error.
        session.Database->KDVUserPermissions().EnableViewFullCCNo = true;
        session.Database->KDVUserPermissions().EnableCCReportGenerator = true;
        QTemporaryDir dir;
        TfmCwtExport dlg(nullptr, session.Connection.get());
        Record(dlg);
        dlg.show();
        QCOMPARE(dlg.FileTypeCombo->currentText(), QStringLiteral("Air"));
        QVERIFY(dlg.BranchList->AllChecked());
        April(dlg.FromDate, dlg.ToDate);
        dlg.ClientGroupCombo->setEditText(QStringLiteral("handoff"));
        dlg.DirSpec->setText(dir.filePath(QStringLiteral("cwtair.txt")));
        // Unticks branch 2, which has none of these sales. Branch 1 stays ticked, so the file
        // still has to equal the golden copy of the whole group.
        dlg.BranchList->SetChecked(1, false);
        QVERIFY(dlg.OkClick());
        QCOMPARE(m_informed, QStringList{QStringLiteral("Processing Completed")});
        QCOMPARE(Read(dir.filePath(QStringLiteral("cwtair.txt"))), Read(Golden(QStringLiteral("cwt/cwtair.txt"))));

        // Forgets the first closing message, so that the check after the second run sees only what
        // that run said.
        m_informed.clear();
        // Now only branch 2 is ticked. The run ends without results: the text arrives in m_told
        // like a refusal, OkClick returns false and the new file name is not created.
        dlg.BranchList->SetChecked(0, false);
        dlg.BranchList->SetChecked(1, true);
        dlg.DirSpec->setText(dir.filePath(QStringLiteral("none.txt")));
        QVERIFY(!dlg.OkClick());
        QCOMPARE(m_told, QStringList{QStringLiteral("Processing Completed -- No Results")});
        QVERIFY(m_informed.isEmpty());
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("none.txt"))));
        QVERIFY(dlg.Ok->isEnabled());
        dlg.hide();
    }

    // A passenger name with a letter Windows-1252 has not: each export still
    // writes its files in their format, the letter as "?", and its closing
    // message names the invoice, booking and field.
    void letterOutsideCodePage_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("exportName");
        // Each engine runs all three exports, because each has its own file format and its own
        // closing text.
        for (TSqlEngine e : TestDatabases::Engines())
            for (const char *x : {"Prism", "Maritz", "CWT"})
                QTest::addRow("%s, %s", qPrintable(TestDatabases::EngineName(e)), x) << e << QString::fromLatin1(x);
    }
    void letterOutsideCodePage()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, exportName);
        TSetupSession session(m_books.Dbs(engine), TReportFixture::Agency);
        session.Database->KDVUserPermissions().EnableViewFullCCNo = true;
        session.Database->KDVUserPermissions().EnableCCReportGenerator = true;
        // Changes the name on all bookings of invoice 6101, so the message may list several
        // bookings of that invoice.
        m_books.Dbs.Exec(engine, QStringLiteral("update Booking set PassengerName=:P where Invoice_LinkNo=6101"),
                         {{"P", QStringLiteral("Doe/王")}});
        QTemporaryDir dir;
        QString done, file;
        // The branches below differ in their fields, closing text and file; they leave the outcome
        // in these variables, so the checks after them are written once.
        bool ok = false;
        if (exportName == QLatin1String("Prism")) {
            TfmPrismExpDlg dlg(nullptr, session.Connection.get());
            Record(dlg);
            April(dlg.DateEdit1, dlg.DateEdit2);
            dlg.DirSpec->setText(dir.path());
            ok = dlg.OkClick();
            done = QStringLiteral("Processing Complete");
            file = dir.filePath(QStringLiteral("ticket.inp"));
        } else if (exportName == QLatin1String("Maritz")) {
            TfmMaritzExpDlg dlg(nullptr, session.Connection.get());
            Record(dlg);
            dlg.DateEdit2->SetValue(QDate(2024, 4, 30));
            dlg.EditClient->SetProfileNameAndNo(QStringLiteral("Globe Corp"), 501);
            dlg.DirSpec->setText(dir.path());
            ok = dlg.OkClick();
            done = QStringLiteral("Processing Complete");
            file = dir.filePath(QStringLiteral("passenger.txt"));
        } else {
            TfmCwtExport dlg(nullptr, session.Connection.get());
            Record(dlg);
            April(dlg.FromDate, dlg.ToDate);
            dlg.ClientGroupCombo->setEditText(QStringLiteral("handoff"));
            dlg.DirSpec->setText(dir.filePath(QStringLiteral("cwtair.txt")));
            ok = dlg.OkClick();
            done = QStringLiteral("Processing Completed");
            file = dir.filePath(QStringLiteral("cwtair.txt"));
        }
        // The name is put back before the first check, because a failed check leaves the function
        // at once and the database is shared with the other rows and tests.
        m_books.Dbs.Exec(engine, QStringLiteral("update Booking set PassengerName='Doe/Jane' where Invoice_LinkNo=6101"));
        QVERIFY(ok);
        QCOMPARE(m_told, QStringList());
        QCOMPARE(m_informed.size(), 1);
        const QString told = m_informed.first();
        // The message shows invoice number 7101, while the update used the key 6101. "Booking 610"
        // is only the start of a key and fits 61011, 61012 and 61013.
        QVERIFY2(told.startsWith(done + QStringLiteral("\n\nSome Letters Cannot Be Written In These Files And Were "
                                                       "Written As \"?\":\nInvoice 7101: Booking 610")),
                 qPrintable(told));
        // The closing text, an empty line and the heading are the first three lines of the
        // message, so the entries start at index 3. Each of them has to be about the passenger
        // name of this invoice.
        QVERIFY2(told.contains(QStringLiteral(" Passenger Name")), qPrintable(told));
        // Nothing but the passenger's name is named.
        for (const QString &line : told.split(u'\n').mid(3))
            QVERIFY2(line.startsWith(QStringLiteral("Invoice 7101: Booking 610")) && line.endsWith(QStringLiteral(" Passenger Name")),
                     qPrintable(line));
        const QByteArray bytes = Read(file);
        // The question mark must be there and the letter's UTF-8 bytes must not, which rules out a
        // file that was written as UTF-8.
        QVERIFY2(bytes.contains('?') && !bytes.contains(QStringLiteral("王").toUtf8()), bytes.constData());
        // Every line of the file keeps its field count.
        QList<QByteArray> lines = bytes.split('\n');
        // The line break at the end of the file leaves an empty piece after the split, which would
        // spoil the count.
        lines.removeAll(QByteArray());
        QVERIFY(!lines.isEmpty());
        for (const QByteArray &l : lines) {
            // Tabs and commas are both counted, so one loop serves the different formats; a
            // separator a format does not use simply counts zero on each line. A letter replaced
            // by more or fewer separators would show up as a different count.
            QCOMPARE(l.count('\t'), lines.first().count('\t'));
            QCOMPARE(l.count(','), lines.first().count(','));
        }
    }
};

// The dialogs are widgets and need the application object that this macro creates.
QTEST_MAIN(tst_HandOffDialogs)
#include "tst_HandOffDialogs.moc"
