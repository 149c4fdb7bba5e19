/*
 * Drives report batches, printer settings and report session values through a main window, with
 * two small report dialogs registered under ids 53 and 54. Printing goes to a PDF whose text is
 * read back, mail goes to a test SMTP server, and settings go to ini files in a temporary
 * directory. Much of the state is program-wide: session variables, dialog registry, current
 * printer, batch window and static hooks. init therefore logs in afresh and cleanup resets hooks,
 * mail settings and window. Answers to modal dialogs have to be set up before the call that opens
 * them.
 */
#include "reporting/dialogs/ReportDialogTestSupport.h"
#include "support/SqlEngineMetaType.h"
#include "reporting/layout/ModalDriver.h"
#include "support/SmtpTestServer.h"

#include "app/BatchReportRuns.h"
#include "app/ReportSessionSetup.h"
#include "app/TMainForm.h"
#include "app/TSessionVariables.h"
#include "app/UnattendedModes.h"
#include "controls/ControlErrors.h"
#include "controls/TReportPermission.h"
#include "database/ciphers/CredentialCipher.h"
#include "foundation/system/GlobalConsts.h"
#include "foundation/translation/TranslationManager.h"
#include "framework/client/TGlobalDefaults.h"
#include "platform/RegistryStore.h"
#include "reporting/dialogs/TPrinterDefDlg.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "reporting/dialogs/TReportSessionValues.h"
#include "reporting/dialogs/TfmBatchRep.h"
#include "reporting/dialogs/TfmPromptBatchDesc.h"
#include "reporting/engines/TPrintRenderEngine.h"
#include "reporting/preview/TfmBaseRPPPreviewMulti.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QRadioButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <poppler-qt6.h>

namespace
{
// The client list with one criterion, the name to start from.
class TNamedClientsDlg : public TTestReportDlg
{
public:
    TNamedClientsDlg(TDMBaseLocalDatasnap *DM, bool Modal) : TTestReportDlg(DM, Modal)
    {
        edStartName = new QLineEdit(pnMain);
        // A batch entry stores the value of this field under the object name, and
        // editEntryOnDoubleClick feeds a stored value back under the same name.
        edStartName->setObjectName(QStringLiteral("edStartName"));
    }
    QLineEdit *edStartName = nullptr;
};

// A report whose output never comes.
class TJammedReportDlg : public TTestReportDlg
{
public:
    using TTestReportDlg::TTestReportDlg;
    // Throwing here makes a batch entry fail while it runs. The unattended tests use it to show
    // that the entries after it are still handled and that the exit code becomes 2.
    void ExecuteReport(bool) override { throw Exception(QStringLiteral("Paper Jam")); }
};

// entriesKeepTheMenusPermissions_data repeats 53 and 54 as text for the disabled menu tags, so a
// change of these ids has to be made there too.
const int kClients = 53;
const int kJammed = 54;

// Gives the text of the first page only. A document that cannot be loaded or has no pages gives an
// empty string, so a contains() check on the result fails instead of crashing. The null rectangle
// asks for the text of the whole page.
QString PdfText(const QString &File)
{
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(File);
    if (!doc || doc->numPages() == 0)
        return QString();
    return doc->page(0)->text(QRectF());
}
} // namespace

// The shell's side of report batches: the Reports menu's batch window collecting the
// entries of the report dialogs, the entries' dialogs made by the main window with its
// permission checks, editing an entry, the unattended print and e-mail runs with their
// exit codes, and the session values the report dialogs read.
class tst_BatchReportWiring : public QObject
{
    Q_OBJECT

    TClientReportFixture m_fx;
    QTemporaryDir m_dir;
    // Messages caught by the ControlErrors handler; init empties the list before each test.
    QStringList m_errors;

    void Open(TSqlEngine Engine)
    {
        m_fx.Open(Engine, false, QStringLiteral("Name:STRING\\Client"), true);
    }
    // Fills the program-wide session variables from a cleared state, so nothing carries over from
    // the test before. A test that disables menu tags has to call this before NewForm, because
    // NewForm applies the menu permissions.
    static void LogIn(const QString &DisabledTags = {})
    {
        TSessionVariables &v = TSessionVariables::Current();
        v.Clear();
        v.LoginName = QStringLiteral("JANE");
        v.AliasName = QStringLiteral("VESKO");
        v.DisabledMenuTags = DisabledTags;
        v.InvoicePermissionLevel = v.PaymentPermissionLevel = v.ProfilePermissionLevel = v.GLPermissionLevel = 2;
        v.CountryVersionNo = 1;
    }
    static std::unique_ptr<TMainForm> NewForm()
    {
        auto f = std::make_unique<TMainForm>();
        // The authorization hook is set before ApplyMenuPermissions, so it is already in place
        // when the menu's permissions are worked out.
        f->UserAuthorization = [] { return 0; };
        f->ApplyMenuPermissions();
        return f;
    }
    QString PrintToFile(const QString &Name)
    {
        const QString file = m_dir.filePath(Name);
        // An old file of this name is removed first, so that a file found later must come from the
        // run under test.
        QFile::remove(file);
        // This is the printer the whole program shares. Format and file name stay set after the
        // test until something else changes them.
        QPrinter &printer = TPrintRenderEngine::CurrentPrinter();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        return file;
    }
    // A stored batch of the given entries (report id, description); its number.
    qint64 StoreBatch(const QString &Name, const QList<QPair<int, QString>> &Entries)
    {
        // The window exists only to store the batch and is gone on return; callers work with the
        // stored number. That number is read after BtnSaveClick. The entries get empty field
        // lists, so their dialogs run with the values they start with.
        TfmBatchRep w(m_fx.Connection.get());
        w.Building = true;
        for (const auto &e : Entries)
            w.AddReport(QStringLiteral("Client List"), e.second, e.first, std::make_unique<TBatchRepFieldList>());
        w.BatchName->setText(Name);
        w.BtnSaveClick();
        return w.BatchNo;
    }
    static void SetSmtp(quint16 Port)
    {
        auto reg = RegistryStore::Open(RegistryStore::TRoot::LocalMachine);
        const QString key = RegistryStore::KeyPath(QStringLiteral("\\Software\\vesko\\appserver\\SMTP"));
        // The old settings are removed in every case. Port 0 therefore means that no mail server
        // is configured at all, not a server on port 0.
        reg->remove(key);
        if (Port != 0) {
            reg->setValue(key + QStringLiteral("/Host"), QStringLiteral("127.0.0.1"));
            reg->setValue(key + QStringLiteral("/Port"), Port);
            reg->setValue(key + QStringLiteral("/UserName"), QStringLiteral("relay"));
            // The password is stored encrypted under PasswordEncrypt. User name and password have
            // to match those that unattendedRuns gives to its TSmtpTestServer.
            reg->setValue(key + QStringLiteral("/PasswordEncrypt"), CredentialCipher::Encrypt(QStringLiteral("relay-pw")));
            reg->setValue(key + QStringLiteral("/AuthType"), 1);
            reg->setValue(key + QStringLiteral("/Sender"), QStringLiteral("office@agency.test"));
        }
        // Writes the changes out at once, so that code opening the store for itself sees them.
        reg->sync();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        Translate::TranslationManager();
        GlobalConsts::InitTranslatedConstants();
        RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, m_dir.filePath(QStringLiteral("user.ini")));
        RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine, m_dir.filePath(QStringLiteral("machine.ini")));
        m_fx.CreateDatabases(QStringLiteral("bw"));
        // These hooks replace the machine's side of a report: a printer counts as present even
        // where there is none, and a finished file is not opened in a viewer.
        TfmBaseReportDlg::PrinterAvailable = [] { return true; };
        TfmBaseReportDlg::OpenFile = [](const QString &) {};
        TfmBaseRPPPreviewMulti::EmailSenderFactory = nullptr;
        ControlErrors::SetHandler([this](QWidget *, const QString &Message) { m_errors << Message; });
        // The factory reads m_fx.DM when a dialog is made, not when it is registered. Each dialog
        // thus gets the data module of the database the current test has opened, and a test that
        // runs these reports has to call Open first.
        TReportDialogs::Register(kClients, [this](QWidget *, bool Modal) -> std::unique_ptr<TfmBaseReportDlg> {
            return std::make_unique<TNamedClientsDlg>(m_fx.DM.get(), Modal);
        });
        TReportDialogs::Register(kJammed, [this](QWidget *, bool Modal) -> std::unique_ptr<TfmBaseReportDlg> {
            return std::make_unique<TJammedReportDlg>(m_fx.DM.get(), Modal);
        });
    }
    void init()
    {
        m_errors.clear();
        LogIn();
    }
    // Runs after each data row, also after a failed one, which is why the shared hooks are reset
    // here and not at the end of the tests.
    void cleanup()
    {
        TfmPromptBatchDesc::OnPrompt = nullptr;
        // The menu's batch window is freed while the fixture is still open.
        BatchReportRuns::FreeBatchReportWindow();
        TReportPermission::Clear();
        TfmBatchRep::UnattendedEmailFactory = nullptr;
        SetSmtp(0);
        // Several tests do not call Open, so Close also has to work on a fixture that was not
        // opened.
        m_fx.Close();
    }
    void cleanupTestCase()
    {
        // The two factories and the error handler capture this and must not outlive the test
        // object.
        TReportDialogs::Unregister(kClients);
        TReportDialogs::Unregister(kJammed);
        ControlErrors::SetHandler({});
        m_fx.DropDatabases();
    }

    // Fills the engine column for tests that need nothing else. QtTest does not run a slot whose
    // name ends in _data as a test of its own.
    void engines_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::addRow("%s", qPrintable(TestDatabases::EngineName(e))) << e;
    }

    void menuWindowCollectsTheDialogsEntries_data() { engines_data(); }
    void menuWindowCollectsTheDialogsEntries()
    {
        QFETCH(TSqlEngine, engine);
        Open(engine);
        auto f = NewForm();
        QVERIFY(f->IsShown(QStringLiteral("BatchReports1")));
        QVERIFY(f->IsShown(QStringLiteral("ClientBalance1")));

        // Before the batch window is open a report dialog has no Batch button.
        QVERIFY(f->CreateReportDialog(f.get(), kClients, false));
        // CreateReportDialog only reports success here, so the dialog has to be looked up among
        // the visible top-level windows.
        QPointer<TfmBaseReportDlg> before;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<TfmBaseReportDlg *>(w); d && d->isVisible())
                before = d;
        QVERIFY(before);
        QVERIFY(before->BtnBatch->isHidden());
        QCOMPARE(before->BatchId, kClients);
        before->close();
        // Closing a dialog may only post its deletion. Sending the deferred deletes by hand
        // removes it now, before the search for the second dialog begins.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        f->RunItem(QStringLiteral("BatchReports1"));
        TfmBatchRep *window = BatchReportRuns::BatchReportWindow();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QVERIFY(window->BuildingBatch());
        // The open window is the target that the report dialogs' Batch button works on. The cast
        // gives both sides the same pointer type, which QCOMPARE needs.
        QCOMPARE(TBatchTarget::Current(), static_cast<TBatchTarget *>(window));
        // The menu reuses its window, also after it was hidden.
        window->BtnHideWindow->click();
        f->RunItem(QStringLiteral("BatchReports1"));
        QCOMPARE(BatchReportRuns::BatchReportWindow(), window);
        QVERIFY(window->isVisible());

        QVERIFY(f->CreateReportDialog(f.get(), kClients, false));
        TNamedClientsDlg *dlg = nullptr;
        // A dynamic_cast is needed because TNamedClientsDlg has no Q_OBJECT macro of its own, so
        // qobject_cast cannot tell it from its base class.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = dynamic_cast<TNamedClientsDlg *>(w); d && d->isVisible())
                dlg = d;
        QVERIFY(dlg);
        QVERIFY(!dlg->BtnBatch->isHidden());
        dlg->edStartName->setText(QStringLiteral("Smith"));
        // The hook answers the prompt for the description and has to be set before the click that
        // raises the prompt.
        TfmPromptBatchDesc::OnPrompt = [](TfmPromptBatchDesc &P) { P.Edit1->setText(QStringLiteral("Month end")); };
        dlg->BtnBatch->click();
        dlg->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        QCOMPARE(window->BatchReport->ReportList.Count(), 1);
        // The entry combines three sources: the title belongs to the report, the description comes
        // from the prompt, and the field list holds what was typed in the dialog.
        const TBatchRepReport &entry = window->BatchReport->ReportList.Items(0);
        QCOMPARE(entry.ReportTag, kClients);
        QCOMPARE(entry.Title, QStringLiteral("Client List"));
        QCOMPARE(entry.Description, QStringLiteral("Month end"));
        QCOMPARE(window->ListView1->topLevelItem(0)->text(1), QStringLiteral("Month end"));
        bool found = false;
        for (const TBatchRepField &field : *entry.FieldList)
            found = found || (field.FieldName == QLatin1String("edStartName") && field.TxtVal == QLatin1String("Smith"));
        QVERIFY(found);

        // The batch runs its entries through the main window's dialogs.
        const QString file = PrintToFile(QStringLiteral("menu.pdf"));
        // PrintReports returns a list of strings, and an empty one means that no entry failed.
        QCOMPARE(window->PrintReports(), QStringList());
        QVERIFY(PdfText(file).contains(QStringLiteral("Smith")));

        // Closing every window forgets the batch window.
        f->CloseAllWindows(false);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!BatchReportRuns::BatchReportWindow());
        QVERIFY(!TBatchTarget::Current());
    }

    void entriesKeepTheMenusPermissions_data()
    {
        QTest::addColumn<QString>("disabledTags");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("all reports allowed") << QString() << true;
        // 53 is the id of the entry's own report, 51 the menu above it. Disabling either one
        // blocks the entry, while disabling 54 leaves it alone.
        QTest::newRow("the report's own item") << QStringLiteral("53") << false;
        QTest::newRow("the whole Reports menu") << QStringLiteral("51") << false;
        QTest::newRow("another report") << QStringLiteral("54") << true;
    }
    void entriesKeepTheMenusPermissions()
    {
        QFETCH(QString, disabledTags);
        QFETCH(bool, allowed);
        Open(TestDatabases::Engines().front());
        // Replaces the login made by init. It has to come before NewForm, which applies the tags.
        LogIn(disabledTags);
        // The variable is not used again but has to stay alive, because the batch gets its dialogs
        // and their permission checks through the main window.
        auto f = NewForm();
        TfmBatchRep w(m_fx.Connection.get());
        w.Building = true;
        w.AddReport(QStringLiteral("Client List"), QStringLiteral("c1"), kClients, std::make_unique<TBatchRepFieldList>());
        const QString file = PrintToFile(QStringLiteral("permission.pdf"));
        if (!allowed) {
            // A refused permission leaves PrintReports as an exception instead of an item in the
            // returned list, and it comes before any output file has been made.
            QVERIFY_THROWS_EXCEPTION(EReportPermission, w.PrintReports());
            QVERIFY(!QFile::exists(file));
            return;
        }
        QCOMPARE(w.PrintReports(), QStringList());
        QVERIFY(PdfText(file).contains(QStringLiteral("Smith")));
    }

    void editEntryOnDoubleClick_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("closeWithOk");
        QTest::addColumn<bool>("answerYes");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            QTest::addRow("%s updated", qPrintable(n)) << e << true << true;
            QTest::addRow("%s not confirmed", qPrintable(n)) << e << true << false;
        }
        // Cancelling the dialog raises no question, so answerYes has no effect in this row.
        QTest::addRow("dialog cancelled") << TestDatabases::Engines().front() << false << true;
    }
    void editEntryOnDoubleClick()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, closeWithOk);
        QFETCH(bool, answerYes);
        Open(engine);
        auto f = NewForm();
        TfmBatchRep w(m_fx.Connection.get());
        w.Building = true;
        auto fields = std::make_unique<TBatchRepFieldList>();
        fields->AddField(QStringLiteral("edStartName"), 0, 0, QStringLiteral("Smith"));
        w.AddReport(QStringLiteral("Old Title"), QStringLiteral("Old description"), kClients, std::move(fields));
        w.show();

        QString shownValue;
        // The flags start out as the opposite of what is expected, so the test fails if the dialog
        // does not come up and the callback is not run.
        bool batchShown = true, defaultShown = true, modal = false;
        // The callback and the two answers below are all prepared before the double click, because
        // the dialogs they answer open and close within that one call.
        WhenModal<TfmBaseReportDlg>([&](TfmBaseReportDlg *D) {
            auto *d = dynamic_cast<TNamedClientsDlg *>(D);
            shownValue = d->edStartName->text();
            batchShown = !d->BtnBatch->isHidden();
            defaultShown = !d->BtnDefault->isHidden();
            modal = d->IsModal();
            // The value is changed before a cancel as well, so the cancelled row shows that the
            // edit is thrown away and Smith stays stored.
            d->edStartName->setText(QStringLiteral("Lee"));
            if (closeWithOk)
                d->btnClose->click();
            else
                d->reject();
        });
        QString question;
        WhenModal<QMessageBox>([&](QMessageBox *B) {
            question = B->windowTitle() + QLatin1Char('|') + B->text();
            B->button(answerYes ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        QString offered;
        TfmPromptBatchDesc::OnPrompt = [&](TfmPromptBatchDesc &P) {
            offered = P.Edit1->text();
            P.Edit1->setText(QStringLiteral("New description"));
        };
        QTreeWidgetItem *row = w.ListView1->topLevelItem(0);
        // The signal is emitted by hand in place of a mouse double click. The call returns after
        // the report dialog, the question and the prompt have been dealt with, so the checks can
        // follow directly.
        emit w.ListView1->itemDoubleClicked(row, 0);

        QVERIFY(m_errors.isEmpty());
        QCOMPARE(shownValue, QStringLiteral("Smith"));
        QVERIFY(modal);
        QVERIFY(!batchShown);
        QVERIFY(!defaultShown);
        const TBatchRepReport &entry = w.BatchReport->ReportList.Items(0);
        // The entry changes only if the dialog was closed with its button and the question was
        // answered with Yes. Any other combination must leave title, description and fields as
        // they were.
        const bool updated = closeWithOk && answerYes;
        if (closeWithOk)
            QCOMPARE(question, QStringLiteral("Update Batch Report|Update Report In Batch?"));
        else
            QVERIFY(question.isEmpty());
        // An update also replaces the title: "Old Title" gives way to the report's own "Client
        // List".
        QCOMPARE(entry.Title, updated ? QStringLiteral("Client List") : QStringLiteral("Old Title"));
        QCOMPARE(entry.Description, updated ? QStringLiteral("New description") : QStringLiteral("Old description"));
        QCOMPARE(w.ListView1->topLevelItem(0)->text(0), entry.Title);
        QCOMPARE(w.ListView1->topLevelItem(0)->text(1), entry.Description);
        // The prompt starts with the old description, so the user edits it and does not have to
        // type it again.
        if (updated)
            QCOMPARE(offered, QStringLiteral("Old description"));
        QString stored;
        for (const TBatchRepField &field : *entry.FieldList)
            if (field.FieldName == QLatin1String("edStartName"))
                stored = field.TxtVal;
        QCOMPARE(stored, updated ? QStringLiteral("Lee") : QStringLiteral("Smith"));
        // Closing the dialog with the questions was not taken for a new entry.
        QCOMPARE(w.BatchReport->ReportList.Count(), 1);
    }

    void unattendedRuns_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QList<int>>("entries");
        QTest::addColumn<bool>("email");
        QTest::addColumn<bool>("mailServer");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<int>("mails");
        QTest::addColumn<QString>("addresses");
        const QString two = QStringLiteral("a@x,b@y");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            QTest::addRow("%s printed", qPrintable(n)) << e << QList<int>{kClients} << false << false << 0 << 0 << two;
            // Two entries are expected to leave in one message, not one message each.
            QTest::addRow("%s e-mailed", qPrintable(n)) << e << QList<int>{kClients, kClients} << true << true << 0 << 1
                                                        << two;
        }
        const TSqlEngine e = TestDatabases::Engines().front();
        // The failing entry comes first, so the printed file proves that the run went on after the
        // error. The exit code is 2 all the same.
        QTest::addRow("failed entry, later ones still printed") << e << QList<int>{kJammed, kClients} << false << false << 2 << 0 << two;
        QTest::addRow("failed entry, the others still e-mailed") << e << QList<int>{kJammed, kClients} << true << true << 2 << 1 << two;
        QTest::addRow("no mail server") << e << QList<int>{kClients} << true << false << 2 << 0 << two;
        // An empty list makes the test store no batch and ask for the number 987654 instead.
        QTest::addRow("unknown batch") << e << QList<int>{} << false << false << 2 << 0 << two;
        // A line break would smuggle a recipient of its own into the conversation.
        QTest::addRow("line break in the address list")
            << e << QList<int>{kClients} << true << true << 2 << 0
            << QStringLiteral("a@x\r\nRCPT TO:<spy@evil.test>,b@y");
    }
    void unattendedRuns()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QList<int>, entries);
        QFETCH(bool, email);
        QFETCH(bool, mailServer);
        QFETCH(int, exitCode);
        QFETCH(int, mails);
        QFETCH(QString, addresses);
        Open(engine);
        auto f = NewForm();
        // The accepted login is the one SetSmtp writes to the settings.
        TSmtpTestServer server("relay", "relay-pw");
        SetSmtp(mailServer ? server.Port() : 0);
        QList<QPair<int, QString>> list;
        // The descriptions count from 1. The attachment names checked below are built from them.
        for (int i = 0; i < entries.size(); ++i)
            list << qMakePair(entries.at(i), QStringLiteral("Entry %1").arg(i + 1));
        const qint64 no = entries.isEmpty() ? 0 : StoreBatch(QStringLiteral("Nightly"), list);
        // Sets TfmBatchRep::UnattendedEmailFactory among other things. cleanup clears that factory
        // after each test, so it has to be filled again before an e-mail run.
        ReportSessionSetup::Fill();
        // The file is set up for the e-mail rows too. That it is absent afterwards shows that an
        // e-mail run prints nothing.
        const QString file = PrintToFile(QStringLiteral("unattended.pdf"));

        TSessionVariables &v = TSessionVariables::Current();
        v.BatchMode = true;
        v.BatchReportList = entries.isEmpty() ? QStringLiteral("987654") : QString::number(no);
        // The address decides the kind of run: with one the batch is mailed, without one it is
        // printed.
        v.BatchEmailAddress = email ? addresses : QString();
        QCOMPARE(UnattendedModes::Run(v, f.get()), exitCode);
        // The menu's batch window is not involved.
        QVERIFY(!BatchReportRuns::BatchReportWindow());

        QCOMPARE(server.Mails().size(), mails);
        // Looks through everything the server was sent, so an injected recipient is noticed even
        // if no mail was completed.
        for (const QByteArray &command : server.Commands())
            QVERIFY2(!command.contains("spy@evil.test"), command.constData());
        if (mails > 0) {
            const TSmtpTestServer::TMail mail = server.Mails().first();
            // The address list is split at the comma into two recipients of the same mail.
            QCOMPARE(mail.rcptTo, (QList<QByteArray>{"<a@x>", "<b@y>"}));
            QVERIFY(mail.data.contains("Subject: Nightly"));
            // The number of entries names the last attachment. For the jammed and the client
            // report it is "Entry 2.pdf", the one that must still be sent after the first entry
            // failed.
            QVERIFY(mail.data.contains(QStringLiteral("Entry %1.pdf").arg(entries.size()).toUtf8()));
        }
        // A file is expected as soon as a client report is among the printed entries, also when
        // another entry failed and the exit code is 2.
        const bool printed = !email && entries.contains(kClients);
        QCOMPARE(QFile::exists(file), printed);
        if (printed)
            QVERIFY(PdfText(file).contains(QStringLiteral("Smith")));
    }

    void sessionValuesAfterLogin()
    {
        TSessionVariables &v = TSessionVariables::Current();
        v.LoginName = QStringLiteral("JANE");
        v.AliasName = QStringLiteral("BRANCH2");
        TGlobalDefaults &d = TGlobalDefaults::Instance();
        d.Title1 = QStringLiteral("Sunny Travel");
        d.Title5 = QStringLiteral("Fax 555-0100");
        d.ReportPrinterName = QStringLiteral("Front Desk");
        d.ReportPrinterIndex = 2;
        d.CheckPrinterIndex = -1;
        // The target is cleared right before Fill, so the values compared below can only come from
        // this call.
        TReportSessionValues::Current().Clear();
        ReportSessionSetup::Fill();
        const TReportSessionValues &s = TReportSessionValues::Current();
        QCOMPARE(s.LoginName, QStringLiteral("JANE"));
        QCOMPARE(s.AliasName, QStringLiteral("BRANCH2"));
        QCOMPARE(s.RepTitles[0], QStringLiteral("Sunny Travel"));
        // The titles are numbered from 1 in the defaults and from 0 in the array, so Title5
        // arrives in RepTitles[4].
        QCOMPARE(s.RepTitles[4], QStringLiteral("Fax 555-0100"));
        QCOMPARE(s.ReportPrinterName, QStringLiteral("Front Desk"));
        QCOMPARE(s.ReportPrinterIndex, 2);
        QCOMPARE(s.CheckPrinterIndex, -1);
        QVERIFY(bool(s.LoadHeaderFooter));
        QVERIFY(bool(TfmBatchRep::UnattendedEmailFactory));
        // Both objects are shared by the whole program and are emptied so that later tests do not
        // see these printers and titles.
        d.Clear();
        TReportSessionValues::Current().Clear();
    }

    void unattendedMailNeedsAHost_data()
    {
        QTest::addColumn<bool>("configured");
        QTest::newRow("no SMTP settings") << false;
        QTest::newRow("SMTP settings") << true;
    }
    void unattendedMailNeedsAHost()
    {
        QFETCH(bool, configured);
        SetSmtp(configured ? 2525 : 0);
        // No mail server is started in this test. The settings alone decide whether a sender is
        // created or a null pointer comes back.
        QCOMPARE(ReportSessionSetup::CreateUnattendedEmail() != nullptr, configured);
    }

    // Printer Defaults from the menu: what the user picks reaches the report dialogs and
    // the program-wide printer settings at once; Cancel changes nothing.
    void printerDefaultsFromTheMenu_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("OK") << true;
        QTest::newRow("Cancel") << false;
    }
    void printerDefaultsFromTheMenu()
    {
        QFETCH(bool, ok);
        // The original function is kept and put back at the end. The replacement makes the list
        // independent of the printers installed on the machine.
        const auto names = TPrinterDefDlg::PrinterNames;
        TPrinterDefDlg::PrinterNames = [] { return QStringList{QStringLiteral("Front Desk"), QStringLiteral("Back Office")}; };
        TGlobalDefaults &d = TGlobalDefaults::Instance();
        // Starting from empty defaults gives Cancel a known state to keep: index -1 and no name.
        d.Clear();
        TReportSessionValues::Current().Clear();
        auto f = NewForm();
        QVERIFY(f->IsShown(QStringLiteral("PrinterDefaults1")));
        QVERIFY(f->IsShown(QStringLiteral("PrinterSetup1")));
        WhenModal<TPrinterDefDlg>([ok](TPrinterDefDlg *D) {
            // The boxes have one entry ahead of the printers, so box index 2 is printer 1, "Back
            // Office", and box index 1 is printer 0, "Front Desk". The label printer is not
            // touched and stays at -1.
            D->cbReportPtr->setCurrentIndex(2);
            D->cbCheckPtr->setCurrentIndex(1);
            (ok ? D->btnOk : D->btnCancel)->click();
        });
        f->RunItem(QStringLiteral("PrinterDefaults1"));
        const TReportSessionValues &s = TReportSessionValues::Current();
        QCOMPARE(s.ReportPrinterIndex, ok ? 1 : -1);
        QCOMPARE(d.ReportPrinterIndex, ok ? 1 : -1);
        QCOMPARE(d.ReportPrinterName, ok ? QStringLiteral("Back Office") : QString());
        QCOMPARE(d.CheckPrinterIndex, ok ? 0 : -1);
        QCOMPARE(d.CheckPrinterName, ok ? QStringLiteral("Front Desk") : QString());
        QCOMPARE(d.LabelPrinterIndex, -1);
        d.Clear();
        TReportSessionValues::Current().Clear();
        TPrinterDefDlg::PrinterNames = names;
    }

    // File > Printer Setup: the system's print dialog as a setup, asking no pages and
    // printing nothing; the orientation picked under its Properties stays with the
    // session's printer for the reports that follow; Cancel changes nothing.
    void printerSetupFromTheMenu_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("OK") << true;
        QTest::newRow("Cancel") << false;
    }
    void printerSetupFromTheMenu()
    {
        QFETCH(bool, ok);
        QPrinter &printer = TPrintRenderEngine::CurrentPrinter();
        // Starts from Portrait so that Landscape afterwards can only come from the dialog.
        printer.setPageOrientation(QPageLayout::Portrait);
        QTemporaryDir files;
        // Without a printer on this machine the dialog offers a PDF file.
        printer.setOutputFileName(files.filePath(QStringLiteral("setup.pdf")));
        auto f = NewForm();
        QString title, accept;
        // Both flags begin with the value that would fail, so a dialog that does not appear cannot
        // pass unnoticed.
        bool asksPages = true;
        bool propertiesDone = false;
        WhenModal<QPrintDialog>([&](QPrintDialog *D) {
            title = D->windowTitle();
            auto *buttons = D->findChild<QDialogButtonBox *>();
            QVERIFY(buttons && buttons->button(QDialogButtonBox::Ok));
            // The button text may contain an ampersand marking its shortcut key, which is removed
            // for the comparison.
            accept = buttons->button(QDialogButtonBox::Ok)->text().remove(QLatin1Char('&'));
            asksPages = D->testOption(QAbstractPrintDialog::PrintPageRange);
            // The paper's orientation, in the printer's properties.
            auto *poll = new QTimer(D);
            // Clicking Properties opens a second modal dialog and does not return until that is
            // closed. Its answer therefore has to come from a timer that is started beforehand and
            // fires inside the nested event loop.
            connect(poll, &QTimer::timeout, D, [&, poll] {
                QWidget *w = QApplication::activeModalWidget();
                // Keeps polling until a visible modal window other than the print dialog itself is
                // active.
                if (!w || w == D || !w->isVisible())
                    return;
                // Stops before the clicks, so the properties are answered once.
                poll->stop();
                if (auto *landscape = w->findChild<QRadioButton *>(QStringLiteral("landscape")))
                    landscape->click();
                if (auto *b = w->findChild<QDialogButtonBox *>())
                    b->button(QDialogButtonBox::Ok)->click();
                propertiesDone = true;
            });
            poll->start(5);
            auto *properties = D->findChild<QPushButton *>(QStringLiteral("properties"));
            QVERIFY(properties && properties->isEnabled());
            // Returns after the timer has confirmed the properties. The OK or Cancel that follows
            // decides whether the orientation picked there reaches the session's printer.
            properties->click();
            (ok ? buttons->button(QDialogButtonBox::Ok) : buttons->button(QDialogButtonBox::Cancel))->click();
        });
        f->RunItem(QStringLiteral("PrinterSetup1"));
        QCOMPARE(title, QStringLiteral("Printer Setup"));
        QCOMPARE(accept, QStringLiteral("OK"));
        QVERIFY(!asksPages);
        QVERIFY(propertiesDone);
        QCOMPARE(printer.pageLayout().orientation(), ok ? QPageLayout::Landscape : QPageLayout::Portrait);
        // Nothing was printed.
        QVERIFY(!QFileInfo::exists(files.filePath(QStringLiteral("setup.pdf"))));
        // The printer is shared, so orientation and file name are put back for whatever runs next.
        printer.setPageOrientation(QPageLayout::Portrait);
        printer.setOutputFileName(QString());
    }

    // The menu's extra settings of a report reach the dialog made for a batch entry.
    void entryDialogsGetTheMenusSettings_data()
    {
        QTest::addColumn<int>("reportId");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QVariant>("value");
        // Receipts and disbursements set the same property and differ only in its value, 1 and 2,
        // so mixing up the two ids would show.
        QTest::newRow("receipts") << 84 << "Receipts Report" << "ReportCode" << QVariant(1);
        QTest::newRow("disbursements") << 85 << "Disbursements Report" << "ReportCode" << QVariant(2);
        QTest::newRow("client lists") << 73 << "Client List" << "ProfileTypeValues" << QVariant(QStringLiteral("I,C"));
    }
    void entryDialogsGetTheMenusSettings()
    {
        QFETCH(int, reportId);
        QFETCH(QString, caption);
        QFETCH(QString, property);
        QFETCH(QVariant, value);
        // A plain test dialog without a data module stands under the id, so whatever caption and
        // property the test finds were set from outside the dialog.
        TReportDialogs::Register(reportId, [](QWidget *, bool Modal) -> std::unique_ptr<TfmBaseReportDlg> {
            return std::make_unique<TTestReportDlg>(nullptr, Modal);
        });
        // The main window is made first because the entry dialogs get the menu's settings through
        // it.
        auto f = NewForm();
        std::unique_ptr<TfmBaseReportDlg> d = TfmBatchRep::CreateReportDialog(nullptr, reportId, false);
        // Taken out again before the first check, since a failing check returns at once and would
        // leave the id registered.
        TReportDialogs::Unregister(reportId);
        QVERIFY(d);
        QCOMPARE(d->BatchId, reportId);
        QCOMPARE(d->windowTitle(), caption);
        // Compared as text, so the number 1 and the string "1" count as equal.
        QCOMPARE(d->property(property.toLatin1().constData()).toString(), value.toString());
        QVERIFY(!d->IsModal());
        // Reports without a dialog of their own give none.
        QVERIFY(!TfmBatchRep::CreateReportDialog(nullptr, 87, false));
        QVERIFY(!TfmBatchRep::CreateReportDialog(nullptr, 999, false));
    }
};

QTEST_MAIN(tst_BatchReportWiring)
#include "tst_BatchReportWiring.moc"
