/*
 * Drives the preview window and its save and e-mail dialogs through their real widgets, then
 * checks captions, pages, files, clipboard and mail. Tests make throwaway reports with Pdf() or
 * Txt(), hand them over with AddReport and open the window with ShowReport. Mail ends in g_sent
 * through a recording sender, and user settings go to an ini file in the test's own folder, both
 * set up once in initTestCase. Because modal dialogs block the call that opens them, the code
 * answering a dialog has to be queued before that call. g_sent is emptied before each run, but the
 * ini file, the printer and the environment keep their state from one test to the next.
 */
#include "foundation/net/BaseEmail.h"
#include "framework/client/SessionRoutines.h"
#include "framework/client/TSessionValues.h"
#include "platform/RegistryStore.h"
#include "reporting/engines/TPrintRenderEngine.h"
#include "reporting/preview/TfmEmailReportsDlg.h"
#include "reporting/preview/TfmRPPPreviewMultiPDF.h"
#include "reporting/preview/TfmSaveReportsDlg.h"
#include "reporting/preview/TPdfViewer.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileSystemModel>
#include <QTreeView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <poppler-qt6.h>

namespace
{
// A snapshot by value, so a test can still read the mail after its sender is gone. Send() fills it
// by position, so the order of the fields matters.
struct TSentMail
{
    QStringList To, Attachments;
    QString Subject;
    bool Review = false;
};
// Global because the preview creates its senders itself through the factory, and a test gets no
// pointer to them.
QList<TSentMail> g_sent;

// Records what would go out; the copies are deleted with the sender as usual.
class TRecordingEmail : public TBaseEmail
{
public:
    // Stores the attachment paths, not the contents of the files.
    void Send() override { g_sent << TSentMail{ToRecipients, Attachments, Subject, Review}; }
};

// Runs Action on the modal dialog that the next call opens.
void OnNextModal(std::function<void(QWidget *)> Action)
{
    // A zero timer fires only when an event loop runs, which here is the loop of the dialog opened
    // afterwards. Call this before the blocking call. If no modal widget is active at that moment,
    // Action is dropped without a message, so a test should check something that Action sets.
    QTimer::singleShot(0, [Action] {
        QWidget *w = QApplication::activeModalWidget();
        if (w)
            Action(w);
    });
}

// Runs Run and returns the texts of the message boxes that showed meanwhile, in the order they
// were found. A box blocks its caller but keeps the event loop going, so the timer can read the
// box and accept it from inside.
QStringList MessagesOf(std::function<void()> Run)
{
    auto texts = std::make_shared<QStringList>();
    auto watch = std::make_shared<QTimer>();
    // The list is captured by value as a shared pointer, so the slot and the function fill and
    // read the same list.
    QObject::connect(watch.get(), &QTimer::timeout, [texts] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) {
                *texts << box->text();
                // Accepting hides the box, so the next tick does not record it a second time.
                box->accept();
            }
    });
    // Must start before Run, since Run may not return until a box has been closed.
    watch->start(10);
    Run();
    watch->stop();
    return *texts;
}
} // namespace

// The multi-report preview, offscreen, over real PDF and text files.
class tst_ReportPreview : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Counts up for PDF and text files alike, so no path is used twice. That matters because a
    // preview window deletes the files it was given.
    int m_fileNo = 0;

    // A new report file of Pages pages.
    QString Pdf(int Pages)
    {
        // The number is raised before use: a first call gives r1.pdf, and a Txt() after it gives
        // m2.txt.
        const QString path = m_dir.filePath(QStringLiteral("r%1.pdf").arg(++m_fileNo));
        QPdfWriter w(path);
        QPainter p(&w);
        for (int i = 1; i <= Pages; ++i) {
            // The writer starts with a page already open, so only later pages need newPage().
            // Pdf(3) calls it twice.
            if (i > 1)
                w.newPage();
            // At the writer's default 1200 units to the inch this is less than half an inch inside
            // the margins, so the text lies within the drag made by viewerTools.
            p.drawText(QPointF(500, 500), QStringLiteral("Page %1").arg(i));
        }
        // Ending the painter completes the PDF, so the file can be read as soon as the path is
        // returned.
        p.end();
        return path;
    }
    QString Txt()
    {
        const QString path = m_dir.filePath(QStringLiteral("m%1.txt").arg(++m_fileNo));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        // Windows line ends on purpose: printEnabledBySelection expects the viewer to give back
        // plain \n.
        f.write("NAME\r\nSmith\r\n");
        return path;
    }

private slots:
    void initTestCase()
    {
        // Attachment copies go to the user's temporary folder: a fresh one.
        QDir(m_dir.path()).mkdir(QStringLiteral("tmp"));
        // Qt reads TMPDIR on Unix when asked for the temporary folder, so the folder has to exist
        // and the variable has to be set before the first mail is made.
        qputenv("TMPDIR", QFile::encodeName(m_dir.filePath(QStringLiteral("tmp"))));
        // Keeps the tests away from the real user's settings. The file lasts for the whole run, so
        // a zoom stored by zoomKeptPerUser is still there for the tests after it.
        RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, m_dir.filePath(QStringLiteral("user.ini")));
        TSessionValues::Current().LoginName = QStringLiteral("ANNA");
        // A static hook that stays set for the whole run. Each call hands out a new sender, owned
        // by the caller.
        TfmBaseRPPPreviewMulti::EmailSenderFactory = [] { return std::make_unique<TRecordingEmail>(); };
    }
    // Qt Test calls this before every test function and before every data row, so the mail counts
    // in email() start from zero for each row.
    void init() { g_sent.clear(); }

    void oneReportHidesTheList_data()
    {
        QTest::addColumn<int>("reports");
        QTest::newRow("one") << 1;
        QTest::newRow("two") << 2;
    }
    void oneReportHidesTheList()
    {
        // isVisible() is true only if the window itself is shown, so the row with two reports also
        // proves that ShowReport opens the window. After ShowReport(1) the preview index is 0.
        QFETCH(int, reports);
        TfmRPPPreviewMultiPDF w;
        for (int i = 0; i < reports; ++i)
            w.AddReport(Pdf(1), QString(), QStringLiteral("T"), QString(), QString(), QStringLiteral("R"), QString());
        w.ShowReport(1);
        QCOMPARE(w.ReportComboBox->isVisible(), reports > 1);
        QVERIFY(w.ReportComboBox->item(0)->isSelected());
        QCOMPARE(w.PreviewIndex, 0);
    }

    void listEntry_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("fax");
        QTest::addColumn<QString>("entry");
        // The address wins when a report has both. A fax number appears in brackets only without
        // an address, and with neither the entry still ends in the tab.
        QTest::newRow("e-mail and fax") << "smith@example.com" << "5" << "Statement\tsmith@example.com";
        QTest::newRow("fax only") << "" << "5" << "Statement\t[Fax:5]";
        QTest::newRow("neither") << "" << "" << "Statement\t";
    }
    void listEntry()
    {
        QFETCH(QString, email);
        QFETCH(QString, fax);
        QFETCH(QString, entry);
        TfmRPPPreviewMultiPDF w;
        w.AddReport(Pdf(1), QString(), QStringLiteral("Title"), QStringLiteral("Smith"), email,
            QStringLiteral("Statement"), fax);
        QCOMPARE(w.ReportComboBox->item(0)->text(), entry);
        // An entry in ReportList is one string of seven fields joined by tabs, as many as
        // AddReport has parameters. The fax is the last, at index 6.
        QCOMPARE(w.ReportList.first().split(u'\t').size(), 7);
        QCOMPARE(w.ReportField(0, 6), fax);
    }

    void caption_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("caption");
        // The profile follows the title unless the title already contains it. "Client Statement -
        // Acme Widgets" with profile "Acme Widgets" therefore stays as it is, and an empty profile
        // leaves no trailing space.
        QTest::newRow("title and profile") << "Statement" << "Smith" << "Report Preview: Statement Smith";
        QTest::newRow("title is the profile") << "Smith" << "Smith" << "Report Preview: Smith";
        QTest::newRow("title names the client") << "Client Statement - Acme Widgets" << "Acme Widgets"
                                                << "Report Preview: Client Statement - Acme Widgets";
        QTest::newRow("no profile") << "Trial Balance" << "" << "Report Preview: Trial Balance";
    }
    void caption()
    {
        QFETCH(QString, title);
        QFETCH(QString, profile);
        QFETCH(QString, caption);
        TfmRPPPreviewMultiPDF w;
        w.AddReport(Pdf(1), QString(), title, profile, QString(), QStringLiteral("Statement"), QString());
        w.ShowReport(1);
        QCOMPARE(w.windowTitle(), caption);
    }

    void fixFileName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("fixed");
        // Each forbidden character turns into one dash and none is removed, so the length stays
        // the same: "A/B: C [1]" and "A-B- C -1-" both have ten characters. Spaces, round
        // brackets, # and accented letters pass unchanged.
        QTest::newRow("slash, colon, brackets") << "A/B: C [1]" << "A-B- C -1-";
        QTest::newRow("quotes, star, comma, backslash") << "\"a'b*c,d\\e\"" << "-a-b-c-d-e-";
        QTest::newRow("others stay") << "Stmt \u00e9 #1 (x)" << "Stmt \u00e9 #1 (x)";
    }
    void fixFileName()
    {
        QFETCH(QString, name);
        QFETCH(QString, fixed);
        QCOMPARE(TfmBaseRPPPreviewMulti::FixFileName(name), fixed);
    }

    // Treats two reports of 2 and 3 pages as one run of pages: stepping past either end of a
    // report moves to its neighbour, and the last page of the last report is a stop.
    void pagingAcrossReports()
    {
        TfmRPPPreviewMultiPDF w;
        w.AddReport(Pdf(2), QString(), QStringLiteral("A"), QString(), QString(), QStringLiteral("A"), QString());
        w.AddReport(Pdf(3), QString(), QStringLiteral("B"), QString(), QString(), QStringLiteral("B"), QString());
        w.ShowReport(1);
        QCOMPARE(w.PageLabel->text(), QStringLiteral("Page 1 of 2"));
        w.SBNextPage->click();
        QCOMPARE(w.PageLabel->text(), QStringLiteral("Page 2 of 2"));
        w.SBNextPage->click(); // last page of the first report: the next report
        QCOMPARE(w.PreviewIndex, 1);
        QCOMPARE(w.PageLabel->text(), QStringLiteral("Page 1 of 3"));
        // The selection in the list has to follow the paging, since saving, mailing and printing
        // work on the selected reports.
        QCOMPARE(w.SelectedIndexes(), QList<int>{1});
        w.SBLastPage->click();
        w.SBNextPage->click(); // last page of the last report: nothing
        QCOMPARE(w.PreviewIndex, 1);
        QCOMPARE(w.PageLabel->text(), QStringLiteral("Page 3 of 3"));
        w.SBFirstPage->click();
        w.SBPrevPage->click(); // page 1 of the second: the first's last page
        QCOMPARE(w.PreviewIndex, 0);
        QCOMPARE(w.PageLabel->text(), QStringLiteral("Page 2 of 2"));
    }

    void printEnabledBySelection_data()
    {
        QTest::addColumn<bool>("text");
        QTest::newRow("mail-merge text") << true;
        QTest::newRow("pdf") << false;
    }
    void printEnabledBySelection()
    {
        // The two viewers swap places by kind of file, and Print is enabled for the PDF only.
        QFETCH(bool, text);
        TfmRPPPreviewMultiPDF w;
        w.AddReport(text ? Txt() : Pdf(1), QString(), QStringLiteral("T"), QString(), QString(), QStringLiteral("N"),
            QString());
        w.ShowReport(1);
        w.ReportComboBox->setCurrentRow(0);
        QCOMPARE(w.SBPrint->isEnabled(), !text);
        QCOMPARE(w.mMailMergeViewer->isVisible(), text);
        QCOMPARE(w.gtPDFViewer1->isVisible(), !text);
        if (text)
            QCOMPARE(w.mMailMergeViewer->toPlainText(), QStringLiteral("NAME\nSmith\n"));
    }

    // Two reports of one name saved into one folder.
    void saveTwoOfOneName()
    {
        QTemporaryDir target;
        TfmRPPPreviewMultiPDF w;
        const QString a = Pdf(1), b = Pdf(2);
        w.AddReport(a, QString(), QStringLiteral("T"), QString(), QString(), QStringLiteral("N"), QString());
        w.AddReport(b, QString(), QStringLiteral("T"), QString(), QString(), QStringLiteral("N"), QString());
        w.ShowReport(1);
        // With more than one report selected, saving asks for a folder in TfmSaveReportsDlg. With
        // one it asks for a file name, as in singleSaveCopiesUnderChosenName.
        w.ReportComboBox->selectAll();
        bool fixedToPdf = false;
        // Queued before SaveToFileClick, which does not return until the dialog is closed.
        OnNextModal([&](QWidget *d) {
            auto *dlg = qobject_cast<TfmSaveReportsDlg *>(d);
            QVERIFY(dlg);
            // Read while the dialog is open and kept in a local for the check below. A dialog
            // created on its own offers Rich Text first, so the preview has to switch it to PDF
            // and lock the choice.
            fixedToPdf = dlg->ComboBox1->currentText() == QLatin1String("PDF (*.pdf)") && !dlg->ComboBox1->isEnabled();
            dlg->Edit1->setText(target.path());
            dlg->accept();
        });
        w.SaveToFileClick();
        QVERIFY(fixedToPdf);
        // The names come sorted, and a space sorts before a dot, so "N (2).pdf" is ahead of
        // "N.pdf".
        QCOMPARE(QDir(target.path()).entryList(QDir::Files), (QStringList{"N (2).pdf", "N.pdf"}));
        // The two sources differ in page count, so comparing bytes with b proves that the second
        // report got the number and did not overwrite the first.
        QFile saved(target.filePath(QStringLiteral("N (2).pdf"))), source(b);
        QVERIFY(saved.open(QIODevice::ReadOnly) && source.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), source.readAll());
    }

    void singleSaveCopiesUnderChosenName()
    {
        QTemporaryDir target;
        TfmRPPPreviewMultiPDF w;
        w.AddReport(Pdf(1), QString(), QStringLiteral("T"), QStringLiteral("Smith"), QString(), QString(), QString());
        w.ShowReport(1);
        QString offered, filter;
        // Stands in for the file dialog and records what it was offered. The lambda refers to
        // locals of this test, so it must not outlive it.
        TfmBaseRPPPreviewMulti::SaveFileDialog = [&](QWidget *, const QString &Name, const QString &Filter, const QString &) {
            offered = Name;
            filter = Filter;
            return target.filePath(QStringLiteral("chosen.pdf"));
        };
        w.SaveToFileClick();
        // Reset before the checks, because a failing QCOMPARE returns at once and would leave the
        // static hook pointing at dead locals.
        TfmBaseRPPPreviewMulti::SaveFileDialog = nullptr;
        QCOMPARE(offered, QStringLiteral("Smith")); // no report name: the profile's
        QCOMPARE(filter, QStringLiteral("PDF (*.pdf)"));
        QVERIFY(QFile::exists(target.filePath(QStringLiteral("chosen.pdf"))));
    }

    void email_data()
    {
        QTest::addColumn<bool>("combined");
        QTest::addColumn<bool>("useFax");
        QTest::addColumn<QList<QStringList>>("recipients"); // per message sent
        QTest::addColumn<QList<int>>("attachments");
        // Reports B and D have no address, so only A and C go out. With the fax option B goes too,
        // addressed as [FAX:555], while D is still left out.
        QTest::newRow("separate") << false << false << QList<QStringList>{{"a@example.com"}, {"c@example.com"}}
                                  << QList<int>{1, 1};
        QTest::newRow("separate, fax when no address")
            << false << true << QList<QStringList>{{"a@example.com"}, {"[FAX:555]"}, {"c@example.com"}}
            << QList<int>{1, 1, 1};
        // One message without a recipient carries all four files, including that of D, which has
        // neither address nor fax.
        QTest::newRow("combined") << true << false << QList<QStringList>{{}} << QList<int>{4};
    }
    // Four reports: with an address, with a fax only, with an address, with neither.
    void email()
    {
        QFETCH(bool, combined);
        QFETCH(bool, useFax);
        QFETCH(QList<QStringList>, recipients);
        QFETCH(QList<int>, attachments);
        TfmRPPPreviewMultiPDF w;
        w.AddReport(Pdf(1), QString(), QStringLiteral("T"), QString(), QStringLiteral("a@example.com"), QStringLiteral("A"), QString());
        w.AddReport(Pdf(1), QString(), QStringLiteral("T"), QString(), QString(), QStringLiteral("B"), QStringLiteral("555"));
        w.AddReport(Pdf(1), QString(), QStringLiteral("T"), QString(), QStringLiteral("c@example.com"), QStringLiteral("C"), QString());
        w.AddReport(Pdf(1), QString(), QStringLiteral("T"), QString(), QString(), QStringLiteral("D"), QString());
        w.ShowReport(1);
        w.ReportComboBox->selectAll();
        // Several selected reports bring up the options dialog, so its answers are queued first.
        OnNextModal([&](QWidget *d) {
            auto *dlg = qobject_cast<TfmEmailReportsDlg *>(d);
            QVERIFY(dlg);
            (combined ? dlg->RadioButtonCombined : dlg->RadioButtonSeparate)->click();
            dlg->CheckBoxUseFax->setChecked(useFax);
            // Turning the preview off is what makes Review false in the recorded mail.
            dlg->CheckBoxPreview->setChecked(false);
            dlg->EditSubject->setText(QStringLiteral("Your statement"));
            dlg->accept();
        });
        w.EmailClick();
        // Must come before the loop: it ends the test on a mismatch, so recipients[i] and
        // attachments[i] stay in range.
        QCOMPARE(g_sent.size(), recipients.size());
        for (int i = 0; i < g_sent.size(); ++i) {
            QCOMPARE(g_sent[i].To, recipients[i]);
            QCOMPARE(g_sent[i].Attachments.size(), attachments[i]);
            // The subject typed in the dialog applies to separate messages only. A combined one
            // goes out with an empty subject even though the text was entered.
            QCOMPARE(g_sent[i].Subject, combined ? QString() : QStringLiteral("Your statement"));
            QVERIFY(!g_sent[i].Review);
        }
        // The attachments are copies named after the reports.
        QCOMPARE(QFileInfo(g_sent[0].Attachments[0]).fileName(), QStringLiteral("A.pdf"));
    }

    // A single report skips the options dialog and opens for review, so nothing is queued here.
    // Without a report name the attachment takes the title, Statement.pdf, whereas saving offers
    // the profile in that case.
    void emailOneReportForReview()
    {
        TfmRPPPreviewMultiPDF w;
        w.AddReport(Pdf(1), QString(), QStringLiteral("Statement"), QStringLiteral("Smith"),
            QStringLiteral("smith@example.com"), QString(), QString());
        w.ShowReport(1);
        w.EmailClick();
        QCOMPARE(g_sent.size(), 1);
        QCOMPARE(g_sent[0].To, QStringList{QStringLiteral("smith@example.com")});
        QVERIFY(g_sent[0].Review);
        // value(0) gives an empty string when there is no attachment, so the check fails cleanly
        // where an index would be out of range.
        QCOMPARE(QFileInfo(g_sent[0].Attachments.value(0)).fileName(), QStringLiteral("Statement.pdf"));
        QVERIFY(g_sent[0].Subject.isEmpty());
    }

    // The window owns the files passed to AddReport and deletes them when it is destroyed, text
    // files as well as PDFs. Callers must pass files they can spare.
    void filesGoWithTheWindow()
    {
        const QString a = Pdf(1), b = Txt();
        {
            TfmRPPPreviewMultiPDF w;
            w.AddReport(a, QString(), QStringLiteral("T"), QString(), QString(), QStringLiteral("A"), QString());
            w.AddReport(b, QString(), QStringLiteral("T"), QString(), QString(), QStringLiteral("B"), QString());
            w.ShowReport(1);
            QVERIFY(QFile::exists(a) && QFile::exists(b));
        }
        QVERIFY(!QFile::exists(a));
        QVERIFY(!QFile::exists(b));
    }

    void zoomKeptPerUser()
    {
        {
            // Must be on the heap, since a window that deletes itself on close would be destroyed
            // twice on the stack.
            auto *w = new TfmRPPPreviewMultiPDF; // modeless: frees itself when closed
            w->AddReport(Pdf(1), QString(), QStringLiteral("T"), QString(), QString(), QStringLiteral("A"), QString());
            w->ShowReport(1);
            w->SBZoomIn->click();
            // One click is expected to land on 125, so this relies on no earlier test having
            // stored a different zoom.
            QCOMPARE(w->gtPDFViewer1->Zoom(), 125.0);
            // A QPointer turns null when its object is destroyed, which makes it possible to test
            // for the deletion without touching freed memory.
            QPointer<TfmRPPPreviewMultiPDF> alive(w);
            w->close();
            // Deferred deletion normally waits for the event loop, which does not run here, so the
            // pending delete is carried out by hand.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(!alive);
        }
        // The stored zoom is applied on construction, before a report is added or shown.
        TfmRPPPreviewMultiPDF again;
        QCOMPARE(again.gtPDFViewer1->Zoom(), 125.0);
    }

    // Printing renders every page of the selected PDFs onto the printer.
    void printsEveryPage()
    {
        const QString out = m_dir.filePath(QStringLiteral("printed.pdf"));
        // A reference to the printer that the engine also uses, so the format and file name must
        // be set before Print is clicked. They stay set after this test.
        QPrinter &p = TPrintRenderEngine::CurrentPrinter();
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(out);
        TfmRPPPreviewMultiPDF w;
        w.AddReport(Pdf(3), QString(), QStringLiteral("T"), QString(), QString(), QStringLiteral("A"), QString());
        w.ShowReport(1);
        w.ReportComboBox->setCurrentRow(0);
        w.SBPrint->click();
        std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(out);
        QVERIFY(doc);
        QCOMPARE(doc->numPages(), 3);
        // Pages go to the printer as pictures: the last one is not blank.
        const QImage last = doc->page(2)->renderToImage(30, 30);
        bool ink = false;
        // Both loops stop at the first pixel that is not pure white.
        for (int y = 0; y < last.height() && !ink; ++y)
            for (int x = 0; x < last.width() && !ink; ++x)
                ink = last.pixelColor(x, y) != QColor(Qt::white);
        QVERIFY(ink);
    }

    void saveDialogFolder_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("path");
        const QString sep = QDir::separator();
        // GetPath adds a separator only when one is missing, so a file name can be appended
        // directly. Empty input stays empty and does not turn into the root folder.
        QTest::newRow("no separator") << "/tmp/Reports" << "/tmp/Reports" + sep;
        QTest::newRow("separator") << "/tmp/Reports" + sep << "/tmp/Reports" + sep;
        QTest::newRow("empty") << "" << "";
    }
    void saveDialogFolder()
    {
        QFETCH(QString, typed);
        QFETCH(QString, path);
        TfmSaveReportsDlg d;
        // Both sides are brought to forward slashes, so the comparison does not depend on the
        // platform's separator.
        QCOMPARE(QDir::fromNativeSeparators(d.Edit1->text()), QDir::fromNativeSeparators(SessionRoutines::GetMyDocumentsFolder()));
        QCOMPARE(d.ComboBox1->currentText(), QStringLiteral("Rich Text (*.rtf)"));
        d.Edit1->setText(typed);
        QCOMPARE(d.GetPath(), path);
    }
    // The folder accepted in the first dialog is not remembered: the second starts again at the
    // documents folder.
    void saveDialogAlwaysOpensOnDocuments()
    {
        {
            TfmSaveReportsDlg first;
            first.Edit1->setText(m_dir.path());
            first.accept();
        }
        TfmSaveReportsDlg second;
        QCOMPARE(QDir::fromNativeSeparators(second.Edit1->text()),
            QDir::fromNativeSeparators(SessionRoutines::GetMyDocumentsFolder()));
    }
    void saveDialogNeedsAFolder()
    {
        TfmSaveReportsDlg d;
        d.Edit1->clear();
        // Neither Accepted nor Rejected, so the value checked below must have come from exec().
        int result = -1;
        const QStringList messages = MessagesOf([&] {
            // exec() blocks, so the click is queued to run inside its loop. The timer that rejects
            // the dialog is started only after the click has returned. Had OK closed the dialog,
            // exec() would have returned Accepted.
            QTimer::singleShot(0, &d, [&] { d.OkButton->click(); QTimer::singleShot(100, &d, [&] { d.reject(); }); });
            result = d.exec();
        });
        QCOMPARE(messages, QStringList{QStringLiteral("Please select a folder")});
        QCOMPARE(result, int(QDialog::Rejected)); // still open after OK; closed by the test
        d.ButonNewFolder->click(); // nothing without a folder
    }

    void viewerTools_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("select copies the text") << int(TPdfViewer::TMode::Select);
        QTest::newRow("snapshot copies the picture") << int(TPdfViewer::TMode::Snapshot);
        QTest::newRow("highlight marks the page") << int(TPdfViewer::TMode::Highlight);
        QTest::newRow("hand only scrolls") << int(TPdfViewer::TMode::Hand);
    }
    // A drag over the top left of the page, where its text is.
    void viewerTools()
    {
        QFETCH(int, mode);
        // Each row makes the same drag in another mode, and the three checks at the end hold for
        // every row. A mode must therefore have its own effect and none of the others; for Hand
        // all three must be absent.
        const auto m = TPdfViewer::TMode(mode);
        TPdfViewer v;
        v.resize(600, 800);
        v.show();
        QVERIFY(v.LoadFromFile(Pdf(1)));
        // A fixed zoom keeps the drag, given in widget pixels, over the same part of the page.
        v.SetZoom(100);
        // The clipboard is shared, so text or a picture left by an earlier row would spoil the
        // checks.
        QApplication::clipboard()->clear();
        v.SetMode(m);
        QWidget *page = v.widget();
        QTest::mousePress(page, Qt::LeftButton, {}, QPoint(1, 1));
        // Built by hand so that it reports the left button as held, as in a real drag. The button
        // that caused the event is none, because this is a move.
        QMouseEvent move(QEvent::MouseMove, QPointF(300, 200), page->mapToGlobal(QPointF(300, 200)), Qt::NoButton,
            Qt::LeftButton, {});
        QApplication::sendEvent(page, &move);
        QTest::mouseRelease(page, Qt::LeftButton, {}, QPoint(300, 200));
        const QClipboard *clip = QApplication::clipboard();
        QCOMPARE(clip->text().contains(QStringLiteral("Page 1")), m == TPdfViewer::TMode::Select);
        QCOMPARE(!clip->image().isNull(), m == TPdfViewer::TMode::Snapshot);
        QCOMPARE(v.Highlights().size(), m == TPdfViewer::TMode::Highlight ? 1 : 0);
    }

    void saveDialogNewFolder()
    {
        QTemporaryDir parent;
        TfmSaveReportsDlg d;
        // The cast relies on the tree using a QFileSystemModel, whose index(path) finds the row
        // for a folder.
        const QModelIndex index = static_cast<QFileSystemModel *>(d.RzShellTree1->model())->index(parent.path());
        d.RzShellTree1->setCurrentIndex(index);
        QCOMPARE(QDir::fromNativeSeparators(d.Edit1->text()), parent.path());
        // The folder is created inside the one shown in the edit field, and the field then moves
        // on to the new folder.
        d.ButonNewFolder->click();
        QVERIFY(QDir(parent.path()).exists(QStringLiteral("New Folder")));
        QCOMPARE(QDir::fromNativeSeparators(d.Edit1->text()), parent.path() + QStringLiteral("/New Folder"));
    }

    // Combined mode disables the options that apply to separate messages but does not clear them,
    // so switching back brings back the subject "S" and the ticked fax box.
    void emailDialogChoices()
    {
        TfmEmailReportsDlg d;
        QVERIFY(d.RadioButtonSeparate->isChecked());
        QVERIFY(d.CheckBoxPreview->isChecked());
        QVERIFY(!d.CheckBoxUseFax->isChecked());
        d.EditSubject->setText(QStringLiteral("S"));
        d.CheckBoxUseFax->setChecked(true);
        d.RadioButtonCombined->click();
        QVERIFY(!d.RadioButtonSeparate->isChecked());
        for (QWidget *c : std::initializer_list<QWidget *>{d.EditSubject, d.CheckBoxPreview, d.CheckBoxUseFax, d.Label2})
            QVERIFY(!c->isEnabled());
        d.RadioButtonSeparate->click();
        QVERIFY(!d.RadioButtonCombined->isChecked());
        QVERIFY(d.EditSubject->isEnabled() && d.CheckBoxUseFax->isEnabled());
        QCOMPARE(d.EditSubject->text(), QStringLiteral("S"));
        QVERIFY(d.CheckBoxUseFax->isChecked());
    }
};

// Supplies main() with an application object and runs the private slots. The .moc include after it
// is needed because a class with Q_OBJECT is defined in this .cpp.
QTEST_MAIN(tst_ReportPreview)
#include "tst_ReportPreview.moc"
