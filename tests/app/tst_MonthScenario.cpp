// A new agency's first month, as its accountant works it: the first start on an empty home
// folder, the set-up, then reservation files imported and processed, a sale entered by hand,
// the client's payment received and deposited, the airline paid by a check designed and
// printed by the program, the bank reconciled, the clients' statements e-mailed, the month
// closed, and the trial balance's receivables checked against the client balances. Only the
// main window's menus and the windows' own fields and buttons are used; each step builds on
// the ones before it, in order.
// With VESKO_SCENARIO_THREE_TIER set, the same month runs through the application server on a
// PostgreSQL database (VESKO_TEST_PG).

#include "app/TVeskoApplication.h"
#include "controls/TDecimalEdit.h"
#include "framework/client/TSessionValues.h"
#include "reporting/preview/TfmRPPPreviewMultiPDF.h"
#include "support/NewAgencySteps.h"
#include "support/ScenarioRun.h"
#include "support/SmtpTestServer.h"

#include <QAction>
#include <QGridLayout>
#include <QMenu>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <poppler-qt6.h>

using namespace ShellDriver;
using namespace ScenarioRun;
using NewAgencySteps::Lookup;

namespace
{
// The fields are used far apart: Name is typed into the profile and later searched for in the
// printed reports, Id goes into the reservation file and must match the profile's InterfaceID, and
// Email is compared with the recipient the mail server saw.
struct TClient
{
    const char *Name, *Id, *Email;
};
// Other steps count on exactly two entries in this order: reservationsImported picks a client by
// index 0 or 1, statementsEmailed gets the other client as 1 - own, and the pattern in
// receivablesEqualClientBalances spells out both names. Adding a client means changing all three.
const TClient kClients[] = {{"Acme Widgets", "ACME", "acme@example.test"}, {"Bell Tours", "BELL", "bell@example.test"}};

// One sale as the reservation system writes it: the invoice line and one air ticket of the
// airline, submitted to the ticketing clearing house, for today.
QByteArray ReservationFile(const QString &InvoiceNo, const QString &ClientName, const QString &ClientId,
                           const QString &Locator, const QString &Ticket, qint64 FareCents, qint64 CommissionCents)
{
    // The two records have fixed numbers of fields, 20 and 60, separated by tabs. A field not set
    // below stays an empty string but keeps its tab, so the positions of the filled ones hold.
    QStringList head(20), booking(60);
    head[0] = QStringLiteral("0");
    head[1] = InvoiceNo;
    // Six digits with a two-digit year: 5 March 2026 would be written 030526.
    head[3] = QDate::currentDate().toString(QStringLiteral("MMddyy"));
    head[4] = ClientName;
    head[5] = ClientId;
    head[7] = Locator;
    head[10] = QStringLiteral("1");
    head[11] = QStringLiteral("0");
    booking[0] = QStringLiteral("1");
    booking[1] = booking[2] = booking[43] = QStringLiteral("0");
    booking[3] = QStringLiteral("JONES/MARY");
    // Amounts are whole cents without a decimal point, so 45000 stands for 450.00; the imported
    // booking's TotalFare is compared with the same number.
    booking[8] = QString::number(FareCents);
    booking[15] = QString::number(CommissionCents);
    booking[24] = Ticket;
    booking[31] = QStringLiteral("Sky Airways");
    booking[32] = QStringLiteral("SK");
    // Each record ends in CR LF, the last one too. The text is reduced to Latin-1, so names used
    // here must stay within that character set.
    return (head.join(QLatin1Char('\t')) + QStringLiteral("\r\n") + booking.join(QLatin1Char('\t')) + QStringLiteral("\r\n"))
        .toLatin1();
}

// The edit placed to the right of the label Caption in a grid of W.
template <class T>
T *EditBeside(QWidget *W, const QString &Caption)
{
    // For edits reached by the caption a user sees instead of an object name. The search goes down
    // through nested widgets, and the first label with this exact text that has a T directly to
    // its right wins. T cannot be deduced from the arguments, so the caller names it.
    for (QGridLayout *grid : W->findChildren<QGridLayout *>())
        for (int i = 0; i < grid->count(); ++i) {
            // A nested layout or a spacer has no widget; qobject_cast passes the null on and the
            // test below skips the item.
            auto *l = qobject_cast<QLabel *>(grid->itemAt(i)->widget());
            if (!l || l->text() != Caption)
                continue;
            // getItemPosition fills in the spans as well, but only row and column are used. A
            // label spanning two columns would find itself at column + 1, fail the cast to T, and
            // the search would go on.
            int row = 0, column = 0, rows = 0, columns = 0;
            grid->getItemPosition(i, &row, &column, &rows, &columns);
            if (QLayoutItem *next = grid->itemAtPosition(row, column + 1))
                if (auto *e = qobject_cast<T *>(next->widget()))
                    return e;
        }
    // Null is never returned: a missing caption, or one without a T beside it, ends here, so
    // callers use the result without a check.
    throw EDriveFailure(("no edit beside \"" + Caption + "\" in " + Describe(W)).toStdString());
}

// A list's headings and rows, to tell what it showed.
QString ListText(QWidget *W, const QString &Name)
{
    auto *list = Find<QAbstractItemView>(W, Name);
    QAbstractItemModel *m = list->model();
    QStringList lines;
    // Row -1 stands for the headings, so even an empty list gives one line, and a failure message
    // shows which columns were there.
    for (int r = -1; r < m->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m->columnCount(); ++c)
            cells << (r < 0 ? m->headerData(c, Qt::Horizontal).toString() : m->index(r, c).data().toString());
        lines << cells.join(QLatin1Char('|'));
    }
    return lines.join(QStringLiteral(" // "));
}

// All pages' text as one string with each run of white space reduced to a single space, so a name
// is found even where the layout breaks it over two lines. Data that Poppler cannot load gives an
// empty string, which then fails the caller's search for a name.
QString PdfText(const QByteArray &Pdf)
{
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::loadFromData(Pdf);
    if (!doc)
        return QString();
    QString text;
    // The empty rectangle asks Poppler for the text of the whole page.
    for (int i = 0; i < doc->numPages(); ++i)
        text += doc->page(i)->text(QRectF());
    return text.simplified();
}
} // namespace

// One object serves the whole month. The slots hand their results on through the program held in
// m_run, its database and its home folder, and Qt Test runs them in the order of declaration.
// Moving a slot, or running one alone, breaks those that follow: checkPrinted, for example, needs
// the design from checkDesigned, the payment from airlinePaid and the login from adminLogsIn.
class tst_MonthScenario : public QObject
{
    Q_OBJECT

    TScenarioProgram m_run{QStringLiteral("monthscenario")};
    TMainForm &Main() { return m_run.Main(); }

    // Run is used here when the triggered menu item opens a window whose steps are all queued in
    // the script; Drive is used when the steps themselves wait for a window and then work in it.
    void Run(TModalScript &Script, const std::function<void()> &Action) { TScenarioProgram::Run(Script, Action); }
    void Drive(TModalScript &Script, const std::function<void()> &Steps) { TScenarioProgram::Drive(Script, Steps); }
    QList<QVariantList> Stored(const QString &Sql, const QVariantMap &Params = {}) { return m_run.Stored(Sql, Params); }
    // The first column of the first row; further rows are ignored. No row gives an invalid
    // QVariant, which reads as an empty string or 0, so a record that was not stored shows up as a
    // failed comparison in the caller.
    QVariant StoredValue(const QString &Sql, const QVariantMap &Params = {})
    {
        const QList<QVariantList> rows = Stored(Sql, Params);
        return rows.isEmpty() || rows.first().isEmpty() ? QVariant() : rows.first().first();
    }

    // Payments > Received or Made: the profile's open items queried and the booking of
    // invoice Invoice closed with the whole amount.
    void Payment(const QString &Item, const QString &ProfileType, const QString &Name, const QString &Amount,
                 const QString &CheckNo, const QString &Invoice)
    {
        // Shared by paymentReceived and airlinePaid, which differ only in the arguments. Amount
        // must equal what is open on the invoice, because any remainder is treated as a failure
        // before OK is clicked.
        TModalScript script;
        script.AnswerMessagesWith({QStringLiteral("No"), QStringLiteral("OK")});
        Drive(script, [&] {
            TriggerMenu(Main(), Item);
            QWidget *pay = WaitForWindow(QStringLiteral("fmPaymentDlg"));
            Choose(pay, QStringLiteral("ProfileType"), ProfileType);
            // Lookup gets the first four characters beside the full name: "Acme" for Acme Widgets,
            // and "Sky " with its space for Sky Airways.
            Lookup(pay, QStringLiteral("ProfileName"), Name.left(4), Name);
            Type(pay, QStringLiteral("EditAmount"), Amount);
            Choose(pay, QStringLiteral("PayMethod"), QStringLiteral("Check"));
            // An empty CheckNo leaves the field untouched, which airlinePaid relies on: its check
            // gets a number only when checkPrinted prints it.
            if (!CheckNo.isEmpty()) {
                auto *number = Find<QComboBox>(pay, QStringLiteral("CheckNo"));
                number->setFocus();
                QTest::keyClicks(number, CheckNo);
            }
            Click(pay, QStringLiteral("BtnQuery"));
            // The column is found by its heading, so the invoice number is not mistaken for the
            // same digits in another column, and the columns may change places.
            SelectRow(pay, QStringLiteral("BookingListView"), Invoice,
                      ColumnOf(pay, QStringLiteral("BookingListView"), QStringLiteral("Invoice #")));
            Click(pay, QStringLiteral("BtnToggleClosed"));
            // Closing the item has to use up the whole amount: 500.00 received on a booking of
            // 500.00 leaves 0.00. Anything else means the booking's balance is not what the
            // earlier steps should have produced, so the step stops before the payment is saved
            // and lists the items to show why.
            const QString unapplied = Find<QLabel>(pay, QStringLiteral("TextUnapplied"))->text();
            if (unapplied != QLatin1String("0.00"))
                throw EDriveFailure(("invoice " + Invoice + " closed leaves " + unapplied + " unapplied; the items: " +
                                     ListText(pay, QStringLiteral("BookingListView")))
                                        .toStdString());
            // Closing may delete the window. A QPointer then becomes null, where a plain pointer
            // would dangle while WaitClosed looks at it.
            QPointer<QWidget> window(pay);
            Click(pay, QStringLiteral("BtnOK"));
            WaitClosed(window, QStringLiteral("the payment"));
        });
    }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase skips every step of the month, not just this function.
        if (ThreeTier() && qEnvironmentVariableIsEmpty("VESKO_TEST_PG"))
            QSKIP("The three-tier run needs a PostgreSQL server (VESKO_TEST_PG).");
        QVERIFY(Home().isValid());
        // firstRun is meant to meet a program without a database, so one already standing at the
        // default path would turn this into some other scenario.
        QVERIFY(!QFile::exists(EmbeddedDatabase::DefaultPath()));
    }
    void cleanupTestCase() { m_run.Stop(); }
    // Qt Test calls this after every slot and every data row, so a window left open by a failed
    // step does not stand in the way of the next one.
    void cleanup() { m_run.CloseWindows(); }

    void firstRun() { m_run.FirstRun(); }
    // No later slot logs in again, so this session carries the rest of the month.
    // statementsEmailed enters its mail settings on this same ADMIN user.
    void adminLogsIn() { m_run.LogIn(QStringLiteral("ADMIN"), NewAgencySteps::kAdminPassword); }

    // The set-up the new-agency scenario walks: defaults, branch, bank, accounts, G/L set-up.
    // Tickets the reservation system sends are settled through the clearing house: its own
    // account, set as the clearing house's balances.
    void agencySetUp()
    {
        // The order counts: account 2100 has to be in the chart of accounts before the G/L set-up
        // can look it up as the clearing house's balances.
        TScenarioProgram::Step([&](QStringList *) {
            NewAgencySteps::GlobalDefaults(Main());
            NewAgencySteps::BranchAndGLBranch(Main());
            NewAgencySteps::BankAccount(Main());
            NewAgencySteps::ChartOfAccounts(Main(), {{QStringLiteral("2100"), QStringLiteral("Clearing House Balances")}});
            NewAgencySteps::GLSetup(Main(), [](QWidget *D) { Lookup(D, QStringLiteral("ARCBalances"), QStringLiteral("2100")); });
        });
    }

    // Two corporate clients, each with the ID the reservation system knows them by and an
    // e-mail address, and the airline.
    void profiles_data()
    {
        // An empty e-mail or airline number tells profiles() to leave that field alone: the
        // clients have no airline number, and the airline has no e-mail address.
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("interfaceId");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("airlineNo");
        // QTest turns each const char * into the QString its column declares. The row is named
        // after the client's ID, so a failure reads as ACME or BELL.
        for (const TClient &c : kClients)
            QTest::newRow(c.Id) << "Commercial1" << c.Name << c.Id << c.Email << QString();
        // SK is also the code ReservationFile writes beside the airline's name, so the two have to
        // be changed together.
        QTest::newRow("airline") << "Vendor1" << "Sky Airways" << "SK" << QString() << "125";
    }
    void profiles()
    {
        QFETCH(QString, item);
        QFETCH(QString, name);
        QFETCH(QString, interfaceId);
        QFETCH(QString, email);
        QFETCH(QString, airlineNo);
        TModalScript script;
        script.AnswerMessagesWith({QStringLiteral("OK")});
        Drive(script, [&] {
            TriggerMenu(Main(), item);
            QWidget *profile = WaitForWindow(QStringLiteral("ProfileForm1"));
            Type(profile, QStringLiteral("EditName"), name);
            Type(profile, QStringLiteral("EditAddress1"), QStringLiteral("10 Market Square"));
            Type(profile, QStringLiteral("EditCity"), QStringLiteral("Springfield"));
            Type(profile, QStringLiteral("EditInterfaceID"), interfaceId);
            if (!airlineNo.isEmpty())
                Type(profile, QStringLiteral("EditAirlineNo"), airlineNo);
            if (!email.isEmpty()) {
                // The address is entered on a page of its own, which is brought to the front
                // first. AddButton takes the typed address; BtnOK further down then finishes the
                // profile as a whole.
                auto *pages = Find<QTabWidget>(profile, QStringLiteral("PageControl1"));
                pages->setCurrentWidget(Find(profile, QStringLiteral("Communication")));
                QWidget *comm = Find(profile, QStringLiteral("fmProfileCommInfoFrame1"));
                Choose(comm, QStringLiteral("ComboBoxType"), QStringLiteral("E-MAIL"));
                Type(comm, QStringLiteral("EditCommValue"), email);
                Click(comm, QStringLiteral("AddButton"));
            }
            QPointer<QWidget> window(profile);
            Click(profile, QStringLiteral("BtnOK"));
            WaitClosed(window, QStringLiteral("the profile"));
        });
        // Drive can return with the test already marked as failed. Going on would only add a
        // comparison that fails as a consequence and hides the first cause.
        if (QTest::currentTestFailed())
            return;
        // Read back from the database, not from the window, because the later steps depend on what
        // was stored: the reservation files name their client by this ID.
        QCOMPARE(StoredValue(QStringLiteral("select InterfaceID from Profile where Name=:N"), {{"N", name}}).toString(),
                 interfaceId);
        if (!email.isEmpty())
            QCOMPARE(StoredValue(QStringLiteral("select C.CommValue from Communication C join Profile P on "
                                                "P.ProfileNo=C.Profile_LinkNo where P.Name=:N"),
                                 {{"N", name}})
                         .toString(),
                     email);
    }

    // Interface > Process: two files from the reservation system, each imported with the
    // window's Import From File, then processed into invoices.
    void reservationsImported()
    {
        // Client is an index into kClients. Fare and Commission are in cents, the commission being
        // a tenth of the fare: 450.00 with 45.00, and 725.50 with 72.55. The last step adds up the
        // same two fares, so a changed figure has to be changed there as well.
        const struct
        {
            const char *Invoice, *Locator, *Ticket;
            qint64 Fare, Commission;
            int Client;
        } files[] = {{"7001", "ACMPNR", "0011234567", 45000, 4500, 0}, {"7002", "BELPNR", "0011234568", 72550, 7255, 1}};
        QStringList paths;
        for (const auto &f : files) {
            const QString path = Home().filePath(QStringLiteral("res-%1.txt").arg(QLatin1String(f.Invoice)));
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            // The file carries the client's name in capitals, ACME WIDGETS, while the profile says
            // Acme Widgets. The invoices checked at the end must still belong to the existing
            // profile.
            out.write(ReservationFile(QLatin1String(f.Invoice), QString::fromLatin1(kClients[f.Client].Name).toUpper(),
                                      QLatin1String(kClients[f.Client].Id), QLatin1String(f.Locator),
                                      QLatin1String(f.Ticket), f.Fare, f.Commission));
            // Closing writes out what is still buffered, so the file is complete when the program
            // opens it.
            out.close();
            paths << path;
        }
        TModalScript script;
        QStringList said;
        script.AnswerMessagesWith({QStringLiteral("OK")});
        TScenarioProgram::Drive(
            script,
            [&] {
                TriggerMenu(Main(), QStringLiteral("Process1"));
                QWidget *window = WaitForWindow(QStringLiteral("IntfMain"));
                for (const QString &path : std::as_const(paths)) {
                    // The click on Button5 raises the file dialog and then a message, so the
                    // reactions to both are queued before it. Capturing path by reference holds
                    // because the loop waits for script.Done() before moving to the next file.
                    script.Then(QStringLiteral("QFileDialog"), [&path](QWidget *D) {
                        // This is the name of the line edit in Qt's own file dialog, so the step
                        // depends on that dialog being shown and not the desktop's native one.
                        Type(D, QStringLiteral("fileNameEdit"), path);
                        Click(D, QStringLiteral("Open"));
                    });
                    script.ThenMessage(QStringLiteral("OK"));
                    Click(window, QStringLiteral("Button5"));
                    if (!WaitUntil([&] { return script.Done(); }))
                        throw EDriveFailure(("the file was not imported; on screen: " + OnScreen()).toStdString());
                }
                // Each file adds one pending record. Counting them before processing separates a
                // failed import from a failed processing.
                if (RowTexts(window, QStringLiteral("CDSListView1"), 1).size() != 2)
                    throw EDriveFailure("the pending list does not hold the two records");
                script.ThenMessage(QStringLiteral("OK"));
                Click(window, QStringLiteral("BtnProcess"));
                if (!WaitUntil([&] { return script.Done(); }))
                    throw EDriveFailure(("processing did not finish; on screen: " + OnScreen()).toStdString());
                const QString log = Find<QPlainTextEdit>(window, QStringLiteral("Memo1"))->toPlainText();
                qInfo("processing log: %s", qPrintable(log));
                // Processed records leave the pending list, so an empty list means both went
                // through. The log is read beforehand so that it can explain a record that stayed.
                if (!RowTexts(window, QStringLiteral("CDSListView1"), 1).isEmpty())
                    throw EDriveFailure(("records stayed pending: " + log).toStdString());
                Click(window, QStringLiteral("BtnCancel"));
            },
            &said);
        // The messages are compared as a whole and in order: one per imported file, then one for
        // processing. An additional or missing message fails here too.
        QCOMPARE(said, QStringList({QStringLiteral("Number of Records Imported: 1"),
                                    QStringLiteral("Number of Records Imported: 1"),
                                    QStringLiteral("Processing Completed.")}));
        const QList<QVariantList> invoices =
            Stored(QStringLiteral("select I.InvoiceNumber, P.Name, B.TotalFare from Invoice I join Profile P on "
                                  "P.ProfileNo=I.Client_LinkNo join Booking B on B.Invoice_LinkNo=I.InvoiceNo "
                                  "order by I.InvoiceNumber"));
        // Exactly two rows are possible because this runs before saleByHand adds an invoice. The
        // joins drop an invoice that has no client or no booking, so such a defect also shows as a
        // wrong count. Sorting by number puts 7001, Acme's, first.
        QCOMPARE(invoices.size(), 2);
        QCOMPARE(invoices[0].value(1).toString(), QStringLiteral("Acme Widgets"));
        QCOMPARE(invoices[0].value(2).toLongLong(), qint64(45000));
        QCOMPARE(invoices[1].value(1).toString(), QStringLiteral("Bell Tours"));
        QCOMPARE(invoices[1].value(2).toLongLong(), qint64(72550));
    }

    // Invoices > Sale: Acme's air booking entered by hand (fare 500.00, commission 40.00).
    void saleByHand()
    {
        TScenarioProgram::Step([&](QStringList *Said) { NewAgencySteps::SaleInvoice(Main(), Said); });
        // paymentReceived and airlinePaid both pick their booking by invoice number 1000, so the
        // sale must have been given that number.
        QCOMPARE(StoredValue(QStringLiteral("select count(*) from Invoice where InvoiceNumber=1000")).toInt(), 1);
    }

    // Payments > Received: Acme's check for the hand-entered sale, applied to it.
    void paymentReceived()
    {
        // 500.00 is the full fare of the sale, so Payment finds nothing left unapplied. The check
        // number is entered here because the check is the client's own and not one the program
        // prints.
        Payment(QStringLiteral("Received1"), QStringLiteral("Client"), QStringLiteral("Acme Widgets"),
                QStringLiteral("500.00"), QStringLiteral("2041"), QStringLiteral("1000"));
    }

    // Payments > Deposit: the receipt into the bank.
    void deposit()
    {
        // Filled inside the step and compared after it. Acme's payment is the one receipt so far,
        // so the deposit must come to exactly its 500.00.
        QString included;
        TScenarioProgram::Step([&](QStringList *Said) { included = NewAgencySteps::Deposit(Main(), Said); });
        QCOMPARE(included, QStringLiteral("500.00"));
    }

    // Utilities > Setup > Checks: the agency's check design.
    void checkDesigned()
    {
        TModalScript script;
        // The design window opens from within the set-up window, so its handler is queued here,
        // just before AddButton raises it.
        script.Then(QStringLiteral("fmAddModifyCheckWriterSetupDlg"), [&script](QWidget *D) {
            script.Then(QStringLiteral("fmEditCheckWriterDlg"), [](QWidget *E) {
                Type(E, QStringLiteral("EditCWName"), QStringLiteral("Operating"));
                Type(E, QStringLiteral("EditLength"), QStringLiteral("3.50"));
                Type(E, QStringLiteral("EditWidth"), QStringLiteral("8.50"));
                // A new design starts empty: the payee's name goes on it from Insert Field.
                QAction *payee = nullptr;
                // Only the beginning of the text is compared, which leaves open what the brackets
                // contain. Should several entries match, the last one is taken.
                for (QAction *a : Find<QPushButton>(E, QStringLiteral("ButtonInsertField"))->menu()->actions())
                    if (a->text().startsWith(QLatin1String("Payee Name [")))
                        payee = a;
                if (!payee)
                    throw EDriveFailure("Insert Field offers no payee name");
                payee->trigger();
                Click(E, QStringLiteral("Button6"));
            });
            Click(D, QStringLiteral("AddButton"));
            Click(D, QStringLiteral("Button1"));
        });
        Run(script, [&] { TriggerMenu(Main(), QStringLiteral("Checks1")); });
        QCOMPARE(StoredValue(QStringLiteral("select CWName from CheckWriterSetup")).toString(), QStringLiteral("Operating"));
    }

    // Payments > Made: the airline's share of the hand-entered sale, by a check the program
    // is to print.
    void airlinePaid()
    {
        // The airline's share is the fare less the agency's commission: 500.00 - 40.00 = 460.00.
        Payment(QStringLiteral("Made1"), QStringLiteral("Vendor"), QStringLiteral("Sky Airways"), QStringLiteral("460.00"),
                QString(), QStringLiteral("1000"));
        const QList<QVariantList> made =
            Stored(QStringLiteral("select Amount, CheckNo from Payment where PayType_LinkNo=2"));
        QCOMPARE(made.size(), 1);
        // Money paid out is stored as a negative amount.
        QCOMPARE(made[0].value(0).toLongLong(), qint64(-46000));
        // Null and 0 both count as not yet numbered; checkPrinted expects this same payment to
        // carry 7001 afterwards.
        QVERIFY(made[0].value(1).isNull() || made[0].value(1).toLongLong() == 0);
    }

    // Reports > Payment > Check Writer: the check previewed, then printed to a file printer
    // (continuous feed to a path) with the payee on it, which numbers it.
    void checkPrinted()
    {
        const QString printerFile = Home().filePath(QStringLiteral("checks.prn"));
        TModalScript script;
        QStringList said;
        script.AnswerMessagesWith({QStringLiteral("OK")});
        TScenarioProgram::Drive(
            script,
            [&] {
                TriggerMenu(Main(), QStringLiteral("CheckWriter1"));
                QWidget *dlg = WaitForWindow(QStringLiteral("TfmCheckWriterDlg"));
                Choose(dlg, QStringLiteral("ComboBoxCW"), QStringLiteral("Operating"));
                Choose(dlg, QStringLiteral("ComboBoxPrint"), QStringLiteral("No"));
                Type(dlg, QStringLiteral("EditStartCheckNo"), QStringLiteral("7001"));
                Click(dlg, QStringLiteral("btnPreview"));
                auto *preview = qobject_cast<TfmRPPPreviewMultiPDF *>(WaitForWindow(QStringLiteral("TfmRPPPreviewMultiPDF")));
                if (!preview)
                    throw EDriveFailure("no preview window");
                // One payment is waiting for a check, so the preview must hold one report.
                if (preview->ReportComboBox->count() != 1)
                    throw EDriveFailure("the preview does not show one check");
                // Field 7 of the first report is where the check number is expected. Printing
                // afterwards must still give 7001, so the preview may not use the number up.
                const QString previewed = preview->ReportField(0, 7);
                if (previewed != QLatin1String("7001"))
                    throw EDriveFailure(("the previewed check is numbered " + previewed).toStdString());
                preview->close();
                Check(dlg, QStringLiteral("PrintContFeedCheckBox"), true);
                auto *printer = Find<QComboBox>(dlg, QStringLiteral("cbCheckPrinter"));
                printer->setFocus();
                // With the old text selected, the keystrokes replace it; otherwise the path would
                // be mixed with the name already in the box.
                printer->lineEdit()->selectAll();
                QTest::keyClicks(printer, printerFile);
                Click(dlg, QStringLiteral("btnPrint"));
                if (!WaitUntil([&] { return QFile::exists(printerFile); }))
                    throw EDriveFailure(("nothing printed; on screen: " + OnScreen()).toStdString());
                dlg->close();
            },
            &said);
        QVERIFY2(said.contains(QStringLiteral("1 Check(s) Printed")), qPrintable(said.join(QLatin1Char('|'))));
        QFile printed(printerFile);
        QVERIFY(printed.open(QIODevice::ReadOnly));
        // Latin-1 turns every byte into one character, so printer control codes in the output
        // cannot upset the search. The failure message shows the bytes in hexadecimal for the same
        // reason. The 11 letters and spaces of "Sky Airways" are cut to ten, hence "Sky Airway".
        const QString text = QString::fromLatin1(printed.readAll());
        // One inch of the design: ten characters of the name.
        QVERIFY2(text.contains(QLatin1String("Sky Airway")), qPrintable(text.toLatin1().toHex(' ')));
        // Printing has to write the number back to the payment, which had none after airlinePaid.
        QCOMPARE(StoredValue(QStringLiteral("select CheckNo from Payment where PayType_LinkNo=2")).toLongLong(), qint64(7001));
    }

    // Payments > Reconciliation > Bank Reconciliation: the statement shows the deposit and
    // the check; both cleared, the variance is 0.00 and OK finishes it.
    void bankReconciled()
    {
        TModalScript script;
        QStringList said;
        script.AnswerMessagesWith({QStringLiteral("Yes"), QStringLiteral("OK")});
        TScenarioProgram::Drive(
            script,
            [&] {
                TriggerMenu(Main(), QStringLiteral("BankReconciliation1"));
                QWidget *rec = WaitForWindow(QStringLiteral("TfmBankRecDlg"));
                Choose(rec, QStringLiteral("ComboBankNo"), QStringLiteral("Operating account"));
                Type(rec, QStringLiteral("EditDateFrom"), SessionRoutines::DateToText(QDate::currentDate().addDays(-31)));
                Type(rec, QStringLiteral("EditDateTo"), SessionRoutines::DateToText(QDate::currentDate()));
                Click(rec, QStringLiteral("Query"));
                // Acme's receipt is not expected as a row of its own, since it reaches the bank as
                // part of the deposit. That leaves two rows, in either order.
                const QStringList codes = RowTexts(rec, QStringLiteral("ListView"), 0);
                if (codes.size() != 2 || !codes.contains(QStringLiteral("Deposit")) || !codes.contains(QStringLiteral("Check")))
                    throw EDriveFailure(("the reconciliation lists " + codes.join(QStringLiteral(", "))).toStdString());
                for (const char *code : {"Deposit", "Check"}) {
                    SelectRow(rec, QStringLiteral("ListView"), QString::fromLatin1(code));
                    Click(rec, QStringLiteral("Toggle"));
                }
                auto *beginning = EditBeside<TDecimalEdit>(rec, QStringLiteral("Beginning Balance"));
                auto *statement = EditBeside<TDecimalEdit>(rec, QStringLiteral("Stmt. Ending Balance"));
                // Type looks for its field by object name, while this edit was found by its
                // caption, so it is given a name for the next call to use.
                statement->setObjectName(QStringLiteral("StatementEndingBalance"));
                // The ending balance that makes the variance zero is worked out from the beginning
                // balance shown, in cents: from 0 it is 0 + 50000 - 46000 = 4000, typed as 40.00.
                Type(rec, QStringLiteral("StatementEndingBalance"),
                     QString::number(double(beginning->Value() + 50000 - 46000) / 100.0, 'f', 2));
                const QString variance = EditBeside<TDecimalEdit>(rec, QStringLiteral("Variance"))->text();
                if (variance != QLatin1String("0.00"))
                    throw EDriveFailure(("the variance is " + variance).toStdString());
                QPointer<QWidget> window(rec);
                Click(rec, QStringLiteral("OK"));
                WaitClosed(window, QStringLiteral("the reconciliation"));
            },
            &said);
        QCOMPARE(said, QStringList{"2 Payment(s) Will Be Marked Cleared and 0 Will Be Marked Uncleared. Continue?"});
        // The database has to bear out the message: the check and the deposit, two rows, now carry
        // a cleared date.
        QCOMPARE(StoredValue(QStringLiteral("select count(*) from Payment where PayType_LinkNo in (2, 3) and "
                                            "DateCleared is not null"))
                     .toInt(),
                 2);
    }

    // The mail server on the E-mail page of the user's own profile, then Reports > Client >
    // Statement, Export > To Email: one message per client with an open balance, each to the
    // client's own address with that client's statement attached.
    void statementsEmailed()
    {
        // The server has to live through the whole slot: its port is typed into the user's
        // profile, the statements are sent to it, and its record of logins and mails is checked at
        // the end. The login typed below must match the one given here.
        TSmtpTestServer smtp("agency-mail", "Smtp#Login4");
        TModalScript script;
        script.Then(QStringLiteral("fmAddModifyUserDlg"), [&smtp](QWidget *D) {
            SelectRow(D, QStringLiteral("AddModifyListView"), QStringLiteral("ADMIN"));
            auto *pages = Find<QTabWidget>(D, QStringLiteral("PageControl1"));
            pages->setCurrentWidget(Find(D, QStringLiteral("TabEmail")));
            Type(D, QStringLiteral("EditUserProfEmail"), QStringLiteral("office@agency.test"));
            Type(D, QStringLiteral("EditSMTPHost"), QStringLiteral("127.0.0.1"));
            Type(D, QStringLiteral("EditSMTPPort"), QString::number(smtp.Port()));
            Choose(D, QStringLiteral("ComboSMTPSecConn"), QStringLiteral("None"));
            Check(D, QStringLiteral("CheckSMTPLogin"), true);
            Type(D, QStringLiteral("EditSMTPLogin"), QStringLiteral("agency-mail"));
            Type(D, QStringLiteral("EditSMTPPassword"), QStringLiteral("Smtp#Login4"));
            Click(D, QStringLiteral("UpdateButton"));
            Click(D, QStringLiteral("Button1"));
        });
        script.AnswerMessagesWith({QStringLiteral("OK")});
        Run(script, [&] { TriggerMenu(Main(), QStringLiteral("UserProfile1")); });
        // Without stored mail settings the statements cannot reach the test server, so the second
        // half would fail for the wrong reason.
        if (QTest::currentTestFailed())
            return;

        TModalScript mail;
        mail.AnswerMessagesWith({QStringLiteral("OK")});
        Drive(mail, [&] {
            TriggerMenu(Main(), QStringLiteral("Statement1"));
            QWidget *dlg = WaitForWindow(QStringLiteral("TfmClientStmtDlg"));
            Choose(dlg, QStringLiteral("ComboBoxFormat"), QStringLiteral("Batch"));
            auto *toEmail = dlg->findChild<QAction *>(QStringLiteral("EmailAsPDF"));
            if (!toEmail)
                throw EDriveFailure("no Export > To Email > As PDF");
            toEmail->trigger();
            dlg->close();
        });
        if (QTest::currentTestFailed())
            return;
        const QList<TSmtpTestServer::TMail> mails = smtp.Mails();
        // Acme has paid invoice 1000 but still owes the imported 7001, and Bell owes 7002, so both
        // have an open balance and each gets one message.
        QCOMPARE(mails.size(), 2);
        for (const TSmtpTestServer::TLogin &l : smtp.Logins())
            QVERIFY(l.accepted && l.user == "agency-mail");
        for (const TSmtpTestServer::TMail &m : mails) {
            QCOMPARE(m.mailFrom, QByteArray("<office@agency.test>"));
            QCOMPARE(m.rcptTo.size(), 1);
            // The recipient is compared in angle brackets, the form it has in the SMTP command.
            // own stays -1 for an address of neither client, and the check after the loop then
            // stops before it is used as an index.
            int own = -1;
            for (int n = 0; n < 2; ++n)
                if (m.rcptTo.first() == "<" + QByteArray(kClients[n].Email) + ">")
                    own = n;
            QVERIFY2(own >= 0, m.rcptTo.first().constData());
            const TMimeMessage mime = TMimeMessage::Parse(m.data);
            QByteArray pdf;
            // The part with a file name is taken as the attached statement. Without one, pdf stays
            // empty, its text is empty too, and the search for the client's name fails.
            for (const TMimeMessage::TPart &p : mime.parts)
                if (!p.fileName.isEmpty())
                    pdf = p.body;
            const QString text = PdfText(pdf);
            QVERIFY2(text.contains(QLatin1String(kClients[own].Name)), qPrintable(text));
            // 1 - own is the other client, 0 for 1 and 1 for 0. Finding that name would mean one
            // client received another's figures.
            QVERIFY2(!text.contains(QLatin1String(kClients[1 - own].Name)), qPrintable(text));
        }
    }

    // General-Ledger > End of Period: the month, its journal entry saved.
    void endOfPeriod()
    {
        TScenarioProgram::Step([&](QStringList *Said) { NewAgencySteps::EndOfPeriod(Main(), Said); });
        // The session values can be read directly because the test and the program's windows share
        // one process.
        QCOMPARE(TSessionValues::Current().GetEOPDate(), QDate::currentDate());
    }

    // The trial balance and the client balances as the program writes them: balanced, the
    // receivables account equal to what the clients owe (the two imported sales), the bank
    // holding the deposit less the check.
    void receivablesEqualClientBalances()
    {
        const QString trial = m_run.PrintedAsText(QStringLiteral("TrialBalance1"), QStringLiteral("TfmTrialBalanceDlg"));
        const TPrintedTrialBalance printed = ReadTrialBalance(trial);
        // Two totals of zero would also be equal, so an empty or unreadable report has to be ruled
        // out before debit is compared with credit.
        QVERIFY2(printed.Totals.Debit != 0, qPrintable(trial));
        QCOMPARE(printed.Totals.Debit, printed.Totals.Credit);

        QString title, balances;
        m_run.PrintedAsPdf(QStringLiteral("ClientBalance1"), QStringLiteral("TfmClientBalanceQuery"), false, title, balances);
        if (QTest::currentTestFailed())
            return;
        // The pattern captures the name and the last of the three amounts, skipping the ID and the
        // first two. A line ending in 450.00 therefore adds 45000 to owed; thousands separators
        // and a minus sign are allowed.
        qint64 owed = 0;
        // Name, ID, invoice total, unapplied, balance due.
        static const QRegularExpression line(QStringLiteral(
            "(Acme Widgets|Bell Tours) [A-Z]+ -?[0-9][0-9,]*\\.[0-9]{2} -?[0-9][0-9,]*\\.[0-9]{2} (-?[0-9][0-9,]*\\.[0-9]{2})"));
        // A client's line can match more than once in the text. Only the first match counts, or
        // the balance would be added twice.
        QStringList seen;
        for (auto it = line.globalMatch(balances); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            if (seen.contains(m.captured(1)))
                continue;
            seen << m.captured(1);
            owed += PrintedCents(m.captured(2));
        }
        QVERIFY2(seen.size() == 2, qPrintable(balances));
        // 45000 + 72550 = 117550, or 1,175.50. The sale entered by hand adds nothing, because its
        // payment was applied in full.
        QCOMPARE(owed, qint64(45000 + 72550));
        const TSides receivable = printed.Accounts.value(QStringLiteral("1200"));
        // Debit less credit gives the balance whichever column the report prints it in.
        QCOMPARE(receivable.Debit - receivable.Credit, owed);
        const TSides bank = printed.Accounts.value(QStringLiteral("1000"));
        // 500.00 deposited less the 460.00 check leaves 40.00, the same movement the bank
        // reconciliation worked with.
        QCOMPARE(bank.Debit - bank.Credit, qint64(50000 - 46000));
    }
};

// Written out in place of QTEST_MAIN because the order matters: the empty home has to be set
// before the application object exists, and the program has to be started in it before the first
// slot runs.
int main(int argc, char *argv[])
{
    // An empty home: the program finds no settings, aliases or database of anyone's.
    NewAgencySteps::UseEmptyHome(Home().path());
    const QString home = Home().path();
    TVeskoApplication app(argc, argv);
    NewAgencySteps::StartProgram(home);
    // Locals are destroyed in reverse order, so declaring t after app lets m_run go while the
    // application object is still alive.
    tst_MonthScenario t;
    // qExec returns 0 only when no step failed, which makes it the exit code a test runner needs.
    return QTest::qExec(&t, argc, argv);
}

#include "tst_MonthScenario.moc"
