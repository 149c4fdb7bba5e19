/*
 * Drives report dialogs through their buttons and menu actions and checks what comes out: preview
 * windows, opened files, exports and e-mail attachments. Static hooks stand in for the printer
 * check, the file opener, the mail sender and the save dialogs, so the tests need no user. What is
 * opened or sent lands in m_opened and TRecordingEmail::Sent, which init() empties before each
 * data row. A typical test opens the client list through the shared fixture, builds a dialog on
 * it, triggers one output and reads the result back from the file. cleanup() closes the fixture
 * after each row.
 */
#include "ReportDialogTestSupport.h"
#include "reporting/engines/TableReadBack.h"
#include "support/SqlEngineMetaType.h"

#include "database/pools/TDatabaseConnectionPool.h"
#include "framework/client/TDMAppServerClient.h"
#include "platform/RegistryStore.h"
#include "controls/TDateEdit.h"
#include "framework/client/SessionRoutines.h"
#include "reporting/dialogs/TBatchTarget.h"
#include "reporting/dialogs/TfmPromptBatchDesc.h"
#include "controls/TfmReportProcessingDlg.h"
#include "reporting/preview/TfmRPPPreviewMultiPDF.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <poppler-qt6.h>

namespace
{
// Joins the text of all pages, so a search does not depend on where the report breaks. A file that
// cannot be loaded, or has no pages, gives an empty string: a contains() check then fails, but a
// negated one passes, so pair a negated check with a positive one on the same file, as
// onePerRecipient() does.
QString PdfText(const QString &File)
{
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(File);
    if (!doc || doc->numPages() == 0)
        return QString();
    QString text;
    // An empty rectangle asks Poppler for the text of the whole page.
    for (int i = 0; i < doc->numPages(); ++i)
        text += doc->page(i)->text(QRectF());
    return text;
}

// The preview window a run made (a business window of its own).
TfmRPPPreviewMultiPDF *MadePreview()
{
    // Gives the first match, or null when the run made no window, which emptyResult() relies on.
    // Callers delete the window they get, because one left alive would be found again by a later
    // test.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *p = qobject_cast<TfmRPPPreviewMultiPDF *>(w))
            return p;
    return nullptr;
}

// Reads at most N bytes. A file that cannot be opened gives an empty array, so a comparison with
// an expected signature fails instead of passing.
QByteArray Head(const QString &File, int N)
{
    QFile f(File);
    return f.open(QIODevice::ReadOnly) ? f.read(N) : QByteArray();
}

// A batch target whose building state a test can switch. Each report is kept as title, bar and
// description, such as "Client List|Monthly"; the field list arrives by unique_ptr and is freed
// when AddReport() returns.
class TBuildingBatch : public TBatchTarget
{
public:
    bool Building = true;
    QStringList Added;
    bool BuildingBatch() const override { return Building; }
    void AddReport(const QString &Title, const QString &Description, int, std::unique_ptr<TBatchRepFieldList>) override
    {
        Added << Title + QLatin1Char('|') + Description;
    }
};
} // namespace

// A report dialog over a client list read on the query thread from the
// database: the button row, the output menus, the files each output makes
// and one report per client.
namespace
{
// Criteria laid out in rows, as the long report dialogs have them.
class TLaidOutReportDlg : public TfmBaseReportDlg
{
public:
    TLaidOutReportDlg() : TfmBaseReportDlg(nullptr, false)
    {
        setWindowTitle(QStringLiteral("Lists"));
        auto *grid = new QGridLayout(pnMain);
        for (int row = 0; row < 25; ++row) {
            grid->addWidget(new QLabel(QStringLiteral("Condition %1").arg(row), pnMain), row, 0);
            grid->addWidget(new QLineEdit(pnMain), row, 1);
        }
        // Comes after the 25 rows are in the grid, so that a size taken from the layout here can
        // count them all.
        Created();
    }
    void ExecuteReport(bool) override {}
    int GetHelpContext() override { return 0; }
};
} // namespace

class tst_ReportDialog : public QObject
{
    Q_OBJECT

    TClientReportFixture m_fx;
    // Holds the settings file and the exported files, and is deleted with the test object. E-mail
    // attachments go to QDir::tempPath() instead, so the tests that make them remove files there
    // by name.
    QTemporaryDir m_dir;
    QStringList m_opened;

    // Opens the client list on the given engine, with no records when Empty is true. Use the
    // result only within the same test row, since cleanup() closes the fixture.
    TDMBaseLocalDatasnap &Open(TSqlEngine Engine, bool Empty)
    {
        return m_fx.Open(Engine, Empty, QStringLiteral("Name:STRING\\Client,EMail:STRING\\EMail"), false);
    }

    // Adds the column that carries the engine. It must be called before the first row is added,
    // and the engine comes first in each row, ahead of columns added later such as "batch" in
    // emptyResult_data().
    static void AddEngines()
    {
        QTest::addColumn<TSqlEngine>("engine");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Settings go to a file in the temporary directory, so that the dialogs neither read nor
        // change those of the user running the tests.
        RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, m_dir.filePath(QStringLiteral("user.ini")));
        m_fx.CreateDatabases(QStringLiteral("rd"));
        // These hooks are static and stay in force for all tests: printing is unavailable, opened
        // files are only noted, and mail is recorded rather than sent.
        TfmBaseReportDlg::PrinterAvailable = [] { return false; };
        TfmBaseReportDlg::OpenFile = [this](const QString &F) { m_opened << F; };
        TfmBaseRPPPreviewMulti::EmailSenderFactory = [] { return std::make_unique<TRecordingEmail>(); };
    }
    void init()
    {
        m_opened.clear();
        TRecordingEmail::Sent.clear();
    }
    void cleanup() { m_fx.Close(); }
    void cleanupTestCase() { m_fx.DropDatabases(); }

    // Criteria in a layout get the room their rows ask for: none squeezed into the panel's
    // first size, and the form follows the panel.
    void laidOutCriteriaGetTheirRoom()
    {
        TLaidOutReportDlg dlg;
        QVERIFY(dlg.pnMain->height() >= dlg.pnMain->sizeHint().height());
        QVERIFY(dlg.pnMain->width() >= dlg.pnMain->sizeHint().width());
        // The form ends 30 pixels below the panel and repeats the panel's left margin on its right
        // side, so both sizes must change whenever the panel grows.
        QCOMPARE(dlg.height(), dlg.pnMain->y() + dlg.pnMain->height() + 30);
        QCOMPARE(dlg.width(), 2 * dlg.pnMain->x() + dlg.pnMain->width());
    }

    // The left edges are in the order of the button list in buttonRow(), and -1 stands for a
    // hidden button. While a batch is being built the row gains the batch button at 538 and widens
    // by 70 pixels, from 528 to 598.
    void buttonRow_data()
    {
        QTest::addColumn<bool>("batch");
        QTest::addColumn<QList<int>>("lefts");
        QTest::addColumn<int>("rowWidth");
        QTest::addRow("default set") << false << QList<int>{0, 85, 168, 235, 334, 401, 471, -1} << 528;
        QTest::addRow("building a batch") << true << QList<int>{0, 85, 168, 235, 334, 401, 471, 538} << 598;
    }
    void buttonRow()
    {
        QFETCH(bool, batch);
        QFETCH(QList<int>, lefts);
        QFETCH(int, rowWidth);
        TBuildingBatch target;
        TBatchTarget::SetCurrent(batch ? &target : nullptr);
        TTestReportDlg dlg(nullptr);
        // Cleared as soon as the dialog exists, so the visibility and positions checked below are
        // those settled during construction, and no pointer to the local target stays behind if a
        // check fails.
        TBatchTarget::SetCurrent(nullptr);
        const QList<QWidget *> buttons{dlg.btnPreview, dlg.BtnExport, dlg.btnPrint, dlg.btnPrinterSetup,
                                       dlg.btnReset,   dlg.BtnDefault, dlg.btnClose, dlg.BtnBatch};
        for (int i = 0; i < buttons.size(); ++i) {
            QCOMPARE(!buttons[i]->isHidden(), lefts[i] >= 0);
            if (lefts[i] >= 0)
                QCOMPARE(buttons[i]->x(), lefts[i]);
        }
        QVERIFY(dlg.btnHelp->isHidden());
        QCOMPARE(dlg.pnButtons->width(), rowWidth);
        // The row starts at 10 and leaves 10 on the right, so the default form is 528 + 20 = 548
        // wide.
        QCOMPARE(dlg.width(), rowWidth + 20);
        QCOMPARE(dlg.pnMain->width(), rowWidth);
        QCOMPARE(dlg.pnButtons->x(), 10);
    }

    // Clicks the batch button in three states: a batch being built, a target that has stopped
    // building, and no target at all. Only the first click may add a report, hence the single
    // entry expected at the end. The description comes from the OnPrompt hook, which fills in the
    // prompt in place of a user.
    void batchButtonWithoutBatchDoesNothing()
    {
        TBuildingBatch target;
        TBatchTarget::SetCurrent(&target);
        TTestReportDlg dlg(nullptr);
        TfmPromptBatchDesc::OnPrompt = [](TfmPromptBatchDesc &P) { P.Edit1->setText(QStringLiteral("Monthly")); };
        dlg.BtnBatchClick();
        target.Building = false;
        dlg.BtnBatchClick();
        TBatchTarget::SetCurrent(nullptr);
        dlg.BtnBatchClick();
        TfmPromptBatchDesc::OnPrompt = nullptr;
        QCOMPARE(target.Added, QStringList{QStringLiteral("Client List|Monthly")});
    }

    void previewShowsPdf_data()
    {
        AddEngines();
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::addRow("%s", qPrintable(TestDatabases::EngineName(e))) << e;
    }
    void previewShowsPdf()
    {
        QFETCH(TSqlEngine, engine);
        TTestReportDlg dlg(&Open(engine, false));
        QWidget owner;
        dlg.PreviewOwner = &owner;
        // The PrinterAvailable hook answers false, so the button is disabled. Qt ignores click()
        // on a disabled button, which is why the exception expected at the end of this test has to
        // come from the PrintDefault action.
        QVERIFY(!dlg.btnPrint->isEnabled());
        dlg.btnPreview->click();
        auto *preview = MadePreview();
        QVERIFY(preview);
        QCOMPARE(preview->ReportComboBox->count(), 1);
        const QString text = PdfText(preview->ReportField(0, 1));
        QVERIFY2(text.contains(QStringLiteral("Smith")) && text.contains(QStringLiteral("Lee")), qPrintable(text));
        delete preview;
        // Printing alone needs a printer.
        QVERIFY_THROWS_EXCEPTION(Exception, dlg.btnPrint->click(), dlg.PrintDefault->trigger());
    }

    // The last column names the menu item left checked after it was triggered. It is empty for
    // HTML, which is a one-time choice that does not become the button's format.
    void formatChoice_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("checkedAfter");
        QTest::addRow("as doc") << "PreviewAsDoc" << "rtf" << "PreviewAsDoc";
        QTest::addRow("as html") << "PreviewAsHTML" << "htm" << "";
        QTest::addRow("as text") << "PreviewAsText" << "txt" << "PreviewAsText";
        QTest::addRow("as excel") << "PreviewAsExcel" << "xlsx" << "PreviewAsExcel";
    }
    void formatChoice()
    {
        QFETCH(QString, item);
        QFETCH(QString, suffix);
        QFETCH(QString, checkedAfter);
        TTestReportDlg dlg(&Open(TestDatabases::Engines().front(), false));
        QWidget owner;
        dlg.PreviewOwner = &owner;
        dlg.findChild<QAction *>(item)->trigger();
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(QFileInfo(m_opened[0]).suffix(), suffix);
        // Collects all checked items rather than testing one, so a second item left checked would
        // show up as a longer list.
        QStringList checked;
        for (QAction *a : dlg.DropdownMenuPreview->actions())
            if (a->isChecked())
                checked << a->objectName();
        QCOMPARE(checked.join(QLatin1Char(',')), checkedAfter);
        // The button then gives the checked format, PDF when none is.
        m_opened.clear();
        dlg.btnPreview->click();
        if (checkedAfter.isEmpty()) {
            // With nothing checked the button makes a PDF, which is shown in a preview window and
            // not handed to OpenFile. That is why m_opened must stay empty in this branch.
            QVERIFY(m_opened.isEmpty());
            QVERIFY(MadePreview());
            delete MadePreview();
        } else {
            QCOMPARE(QFileInfo(m_opened.value(0)).suffix(), suffix);
        }
    }

    // The dialog's "as Excel" and "as HTML" previews give the list as a table: its
    // heading once, over the names, a row each.
    void previewAsTable_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addRow("as excel") << "PreviewAsExcel";
        QTest::addRow("as html") << "PreviewAsHTML";
    }
    void previewAsTable()
    {
        using namespace TableReadBack;
        QFETCH(QString, item);
        TTestReportDlg dlg(&Open(TestDatabases::Engines().front(), false));
        QWidget owner;
        dlg.PreviewOwner = &owner;
        dlg.findChild<QAction *>(item)->trigger();
        QCOMPARE(m_opened.size(), 1);
        const QString file = m_opened[0];
        QStringList names;
        if (file.endsWith(QLatin1String(".xlsx"))) {
            const TSheet sheet = ReadSheet(file);
            QMap<QString, int> col;
            const QList<int> headings = HeadingRows(sheet, {QStringLiteral("Name")}, col);
            QCOMPARE(headings.size(), 1);
            QVERIFY(sheet.value(headings.first()).value(col[QStringLiteral("Name")]).Bold);
            // Rows start below the heading. The sheet is keyed by row number, so value() gives an
            // empty row for a number that is not there, and the gap adds an empty name rather than
            // ending the loop.
            for (int row = headings.first() + 1; row <= sheet.lastKey(); ++row)
                names << sheet.value(row).value(col[QStringLiteral("Name")]).Text;
        } else {
            const QList<THtmlTable> tables = ReadHtmlTables(file);
            QCOMPARE(tables.size(), 1);
            QCOMPARE(tables.first().first().Cells, QStringList{QStringLiteral("Name")});
            QVERIFY(tables.first().first().Heading);
            for (qsizetype k = 1; k < tables.first().size(); ++k)
                names << tables.first()[k].Cells.join(u'|');
        }
        // Removed before the checks, because a failing check returns from the test at once and
        // would leave the file behind.
        QFile::remove(file);
        QVERIFY2(names.contains(QStringLiteral("Smith")) && names.contains(QStringLiteral("Lee \"Ace\"")), qPrintable(names.join(u',')));
        // The heading was skipped above, so finding "Name" here would mean that it was printed
        // again among the records.
        QVERIFY(!names.contains(QStringLiteral("Name")));
    }

    // One column is the filter index the dialog proposes, the other the index the save dialog
    // hands back. The content is recognised by its first bytes: "{\rtf" for rich text, "PK" for
    // the zip container of an xlsx file and "%PDF" for PDF. In the "doc, excel chosen" row, index
    // 1 is proposed, 5 comes back and the file must start with "PK".
    void exportTakesSaveDialogsFormat_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("proposedIndex");
        QTest::addColumn<int>("chosenIndex");
        QTest::addColumn<QByteArray>("magic");
        QTest::addRow("doc kept") << "FileAsDoc" << 1 << 1 << QByteArray("{\\rtf");
        QTest::addRow("doc, excel chosen") << "FileAsDoc" << 1 << 5 << QByteArray("PK");
        QTest::addRow("pdf, text chosen") << "FileAsPDF" << 3 << 3 << QByteArray("%PDF");
    }
    void exportTakesSaveDialogsFormat()
    {
        QFETCH(QString, item);
        QFETCH(int, proposedIndex);
        QFETCH(int, chosenIndex);
        QFETCH(QByteArray, magic);
        // The name has no extension, so the format can only follow from the index. The file is
        // filled with other content first, which proves that the export replaces it.
        const QString target = m_dir.filePath(QStringLiteral("export-%1").arg(QTest::currentDataTag()));
        QFile::remove(target);
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old content");
        old.close();
        QString proposedName;
        int proposed = 0;
        // Stands in for the save dialog: it notes what was proposed, then changes Index through
        // the reference, which is how the chosen format gets back to the dialog.
        TfmBaseReportDlg::ReportSaveDialog = [&](QWidget *, const QString &Name, int &Index) {
            proposedName = Name;
            proposed = Index;
            Index = chosenIndex;
            return target;
        };
        TTestReportDlg dlg(&Open(TestDatabases::Engines().front(), false));
        dlg.findChild<QAction *>(item)->trigger();
        QCOMPARE(proposed, proposedIndex);
        QCOMPARE(proposedName, QStringLiteral("Client List- All-Active"));
        QCOMPARE(Head(target, magic.size()), magic);
        QVERIFY(m_opened.isEmpty());
    }

    void emailAttachmentName()
    {
        TTestReportDlg dlg(&Open(TestDatabases::Engines().front(), false));
        const QString expected = QDir::tempPath() + QStringLiteral("/Client List- All-Active.pdf");
        const QString taken = QDir::tempPath() + QStringLiteral("/Client List- All-Active.pdf");
        // Leftovers from an earlier run would push the first attachment on to the ".0" name, so
        // both names are freed first.
        QFile::remove(taken);
        QFile::remove(QDir::tempPath() + QStringLiteral("/Client List- All-Active.0.pdf"));
        dlg.EmailAsPDF->trigger();
        QCOMPARE(TRecordingEmail::Sent.size(), 1);
        QCOMPARE(TRecordingEmail::Sent[0].Attachments, QStringList{expected});
        QVERIFY(TRecordingEmail::Sent[0].Review);
        QVERIFY(TRecordingEmail::Sent[0].Contents[0].startsWith("%PDF"));
        // A file of that name exists: ".0" goes before the extension.
        QFile keep(taken);
        QVERIFY(keep.open(QIODevice::WriteOnly));
        keep.write("someone else's");
        keep.close();
        dlg.EmailAsPDF->trigger();
        QCOMPARE(TRecordingEmail::Sent.size(), 2);
        QCOMPARE(TRecordingEmail::Sent[1].Attachments,
                 QStringList{QDir::tempPath() + QStringLiteral("/Client List- All-Active.0.pdf")});
        // The file that was already there must keep its content; the new report goes to the ".0"
        // name beside it.
        QCOMPARE(Head(taken, 100), QByteArray("someone else's"));
        QFile::remove(taken);
    }

    void emptyResult_data()
    {
        AddEngines();
        QTest::addColumn<bool>("batch");
        for (TSqlEngine e : TestDatabases::Engines()) {
            QTest::addRow("%s interactive", qPrintable(TestDatabases::EngineName(e))) << e << false;
            QTest::addRow("%s batch", qPrintable(TestDatabases::EngineName(e))) << e << true;
        }
    }
    // An empty result raises "Record Not Found." for a user but stays silent in a batch run, where
    // nobody is there to answer. In both cases no preview may appear, and the button and criteria
    // panel must be enabled again, even after the exception.
    void emptyResult()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, batch);
        TTestReportDlg dlg(&Open(engine, true));
        QWidget owner;
        dlg.PreviewOwner = &owner;
        dlg.BatchPrint = batch;
        QString raised;
        try {
            dlg.btnPreview->click();
        } catch (const Exception &E) {
            raised = E.Message();
        }
        QCOMPARE(raised, batch ? QString() : QStringLiteral("Record Not Found."));
        QVERIFY(!MadePreview());
        QVERIFY(dlg.btnPreview->isEnabled() && dlg.pnMain->isEnabled());
    }

    void onePerRecipient_data()
    {
        AddEngines();
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::addRow("%s", qPrintable(TestDatabases::EngineName(e))) << e;
    }
    void onePerRecipient()
    {
        QFETCH(TSqlEngine, engine);
        TTestReportDlg dlg(&Open(engine, false));
        dlg.Multi = true;
        TfmRPPPreviewMultiPDF preview(nullptr, false);
        dlg.PreviewDlg = &preview;
        dlg.btnPreview->click();
        // One report for each of the three clients, all in the one preview window. The first file
        // must hold Smith and not Lee, which shows that the records were split and not just
        // printed three times.
        QCOMPARE(preview.ReportComboBox->count(), 3);
        QVERIFY(PdfText(preview.ReportField(0, 1)).contains(QStringLiteral("Smith")));
        QVERIFY(!PdfText(preview.ReportField(0, 1)).contains(QStringLiteral("Lee")));
        QVERIFY(PdfText(preview.ReportField(2, 1)).contains(QStringLiteral("Lee")));
        QCOMPARE(preview.ReportField(0, 7), QStringLiteral("Smith"));
    }

    void onePerRecipientEmailSameName()
    {
        Open(TestDatabases::Engines().front(), false);
        // Two clients of one report name: the second file gets ".0".
        const QString dir = QDir::tempPath() + QLatin1Char('/');
        for (const QString &f : {QStringLiteral("Same.pdf"), QStringLiteral("Same.0.pdf"), QStringLiteral("Same.1.pdf")})
            QFile::remove(dir + f);
        // Handed out in order, one for each GetReportRecipient() call. There are three names for
        // three clients, so a further call would read past the array.
        QString names[] = {QStringLiteral("Same"), QStringLiteral("Same"), QStringLiteral("Other")};
        int row = 0;
        class TNamed : public TTestReportDlg
        {
        public:
            using TTestReportDlg::TTestReportDlg;
            QString *Names = nullptr;
            int *Row = nullptr;
            void GetReportRecipient(QString &R, QString &P, QString &E, QString &F) override
            {
                TTestReportDlg::GetReportRecipient(R, P, E, F);
                R = Names[(*Row)++];
            }
        } named(m_fx.DM.get());
        named.Multi = true;
        named.Names = names;
        named.Row = &row;
        named.EmailAsPDF->trigger();
        // One message per recipient, each with its own file only.
        const QStringList files{dir + QStringLiteral("Same.pdf"), dir + QStringLiteral("Same.0.pdf"),
                                dir + QStringLiteral("Other.pdf")};
        // Expected in client order: "Same.pdf", then "Same.0.pdf" because the first name is taken
        // by then, then "Other.pdf".
        QCOMPARE(TRecordingEmail::Sent.size(), files.size());
        for (int i = 0; i < files.size(); ++i) {
            QCOMPARE(TRecordingEmail::Sent[i].Attachments, QStringList{files[i]});
            QVERIFY(TRecordingEmail::Sent[i].Contents[0].startsWith("%PDF"));
            QVERIFY(TRecordingEmail::Sent[i].Review);
        }
        for (const QString &f : files)
            QFile::remove(f);
    }

    void onePerRecipientExportKeepsExistingFile()
    {
        const QString folder = m_dir.filePath(QStringLiteral("statements"));
        QVERIFY(QDir().mkpath(folder));
        QFile taken(folder + QStringLiteral("/Smith.pdf"));
        QVERIFY(taken.open(QIODevice::WriteOnly));
        taken.write("kept");
        taken.close();
        // Answers for the folder dialog: PDF, the prepared folder, and no opening of the results
        // afterwards. Returning true means that the user accepted.
        TfmBaseReportDlg::SaveReportsDialog = [&](QWidget *, TReportOutputFormat &Format, QString &Folder, bool &Open) {
            Format = TReportOutputFormat::ofPDF;
            Folder = folder;
            Open = false;
            return true;
        };
        TTestReportDlg dlg(&Open(TestDatabases::Engines().front(), false));
        dlg.Multi = true;
        dlg.BtnExport->click();
        QCOMPARE(Head(folder + QStringLiteral("/Smith.pdf"), 10), QByteArray("kept"));
        QVERIFY(PdfText(folder + QStringLiteral("/Smith (2).pdf")).contains(QStringLiteral("Smith")));
        // The kept "Smith.pdf" plus one new file for each of the three clients, with Smith's going
        // to "Smith (2).pdf".
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 4);
    }

    void progressOnlyWhenNotModal_data()
    {
        QTest::addColumn<bool>("modal");
        QTest::addRow("modal") << true;
        QTest::addRow("modeless") << false;
    }
    // Counts visible progress windows from inside report generation, the only time one can be
    // seen: none for a modal dialog, exactly one for a modeless one.
    void progressOnlyWhenNotModal()
    {
        QFETCH(bool, modal);
        TTestReportDlg dlg(&Open(TestDatabases::Engines().front(), false), modal);
        TfmRPPPreviewMultiPDF preview(nullptr, false);
        dlg.PreviewDlg = &preview;
        // Starts at -1, which matches neither expected value, so the test also fails when the hook
        // never runs.
        int shown = -1;
        TrmTestClients::DuringGenerate = [&] {
            shown = 0;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (qobject_cast<TfmReportProcessingDlg *>(w) && w->isVisible())
                    ++shown;
        };
        dlg.btnPreview->click();
        TrmTestClients::DuringGenerate = nullptr;
        QCOMPARE(shown, modal ? 0 : 1);
        QCOMPARE(dlg.PreviewModal, modal);
        QCOMPARE(preview.ReportComboBox->count(), 1);
    }

    void cancelBetweenRecipients_data()
    {
        QTest::addColumn<bool>("saveAttachments");
        QTest::addRow("files deleted") << false;
        QTest::addRow("files kept") << true;
    }
    // Cancels an e-mail run while the second client is being handled, when the first client's file
    // already exists. No mail may go out, and SaveAttachments decides whether that file survives.
    void cancelBetweenRecipients()
    {
        QFETCH(bool, saveAttachments);
        const QString first = QDir::tempPath() + QStringLiteral("/Smith.pdf");
        QFile::remove(first);
        Open(TestDatabases::Engines().front(), false);
        // The run has to see the same connection on which the override below sets CancelQuery.
        TDMAppServerClient::SetProcessConnection(m_fx.Connection.get());
        class TCancelling : public TTestReportDlg
        {
        public:
            using TTestReportDlg::TTestReportDlg;
            TDMAppServerClient *Connection = nullptr;
            int Rows = 0;
            void GetReportRecipient(QString &R, QString &P, QString &E, QString &F) override
            {
                TTestReportDlg::GetReportRecipient(R, P, E, F);
                // The user presses Cancel once the first client's report is made.
                if (++Rows == 2)
                    Connection->CancelQuery = true;
            }
        } dlg(m_fx.DM.get());
        dlg.Connection = m_fx.Connection.get();
        dlg.Multi = true;
        dlg.SaveAttachments = saveAttachments;
        QString raised;
        try {
            dlg.EmailAsPDF->trigger();
        } catch (const Exception &E) {
            raised = E.Message();
        }
        // Both are reset ahead of the checks, because a failing check returns at once and would
        // leave the cancel flag and the connection set for later tests.
        m_fx.Connection->CancelQuery = false;
        TDMAppServerClient::SetProcessConnection(nullptr);
        // The cancel may end the run quietly or with its message; any other exception text is a
        // failure.
        QVERIFY(raised.isEmpty() || raised == QStringLiteral("Report Processing Cancelled"));
        QVERIFY(TRecordingEmail::Sent.isEmpty());
        // The file and its entry in AttachmentList go together: both remain when attachments are
        // saved, and both are gone when they are not.
        QCOMPARE(QFile::exists(first), saveAttachments);
        QCOMPARE(dlg.AttachmentList.contains(first), saveAttachments);
        QFile::remove(first);
    }

    // The selection-criteria text of a date: a formula is followed by the day it gives.
    void formatDateParam_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("formula");
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("expected");
        const QDate today = QDate::currentDate();
        // Builds the expected day with the same routine and relative to today, so the rows hold on
        // any date and in any date format. If today is 10 March, "=-7" must give "=-7 (" followed
        // by the text of 3 March and ")".
        auto day = [&](int Days) { return SessionRoutines::DateToText(today.addDays(Days)); };
        QTest::newRow("a week back") << "=-7" << true << -7 << "=-7 (" + day(-7) + ")";
        QTest::newRow("blanks before the formula") << "  =+3" << true << 3 << "  =+3 (" + day(3) + ")";
        QTest::newRow("a typed date") << day(5) << false << 5 << day(5);
        QTest::newRow("no date") << "" << false << 0 << "";
    }
    void formatDateParam()
    {
        QFETCH(QString, typed);
        QFETCH(bool, formula);
        QFETCH(QString, expected);
        TDateEdit edit;
        // Blank must be allowed for the "no date" row, and expressions must stay unresolved so
        // that the typed formula is still there to be printed in front of its day.
        edit.SetAllowBlank(true);
        edit.SetResolveDateExpr(false);
        if (formula)
            edit.setText(typed);
        else
            edit.SetEditText(typed);
        QCOMPARE(TfmBaseReportDlg::FormatDateParam(&edit), expected);
    }
};

QTEST_MAIN(tst_ReportDialog)
#include "tst_ReportDialog.moc"
