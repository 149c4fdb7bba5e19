/*
 * Follows a mailing label or envelope from a profile row to the text of a printed PDF. The early
 * cases take the stages one by one: LabelLines() turns a row into lines, PrintText() fits them
 * into one bounded string, and the form sets margins by type. The later cases press the form's
 * buttons, with AskPrint answering the question and OutputFileName sending the page to a file that
 * PdfText() reads back. The engine case relies on the names and addresses that initTestCase()
 * writes for profiles 10 and 11. Printing must leave the shared current printer as it was.
 */
#include "profiles/ProfileScreenFixture.h"

#include "controls/TCDSListView.h"
#include "controls/TDecimalEdit.h"
#include "platform/dataset/ClientDataSet.h"
#include "profiles/ui/TPrintLabelForm.h"
#include "profiles/ui/TfmProfileQueryDlg.h"
#include "reporting/engines/TPrintRenderEngine.h"

#include <QComboBox>
#include <QItemSelectionModel>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QtTest>

#include <poppler-qt6.h>

namespace
{
// One query row of the label's fields.
std::unique_ptr<TClientDataSet> Row(const QStringList &Values)
{
    // Values are matched to the field names by position, so each data row has to follow this
    // order, from the type code to the country.
    auto ds = std::make_unique<TClientDataSet>();
    const QStringList names = {"ProfileType_LinkCode", "Name", "FirstName", "LastName", "Address1", "Address2",
                               "AptSuite", "City", "State", "Zip", "Country"};
    for (const QString &n : names)
        ds->FieldDefs().Add(n, ftString, 300);
    ds->CreateDataSet();
    ds->Append();
    // QStringList::value() gives an empty string past the end, so a short list leaves the
    // remaining fields blank.
    for (int i = 0; i < names.size(); ++i)
        ds->FieldByName(names.at(i))->SetAsString(Values.value(i));
    ds->Post();
    return ds;
}

QString PdfText(const QString &File)
{
    // A missing, unreadable or empty file gives an empty string, so the caller's comparison fails
    // instead of the test crashing. Only the first page is read.
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(File);
    if (!doc || doc->numPages() < 1)
        return QString();
    std::unique_ptr<Poppler::Page> page = doc->page(0);
    // A null rectangle asks Poppler for the text of the whole page.
    return page->text(QRectF()).trimmed();
}
} // namespace

// Single labels and envelopes offscreen: the lines of a profile, the room of one print
// run, the margins of each type, and the printed text read back from a PDF file.
class tst_ProfileLabels : public QObject
{
    Q_OBJECT

    TProfileScreenFixture m_fx;

private slots:
    void initTestCase()
    {
        m_fx.Create(QStringLiteral("profilelabels"));
        for (TSqlEngine e : TestDatabases::Engines()) {
            m_fx.Dbs.Exec(e, QStringLiteral("update Profile set FirstName='John', LastName='Adams' where ProfileNo=10"));
            // The last name differs from the profile's name, Baker Corp, so the printed label
            // shows which field each line came from.
            m_fx.Dbs.Exec(e, QStringLiteral("update Profile set FirstName='Mary', LastName='Baker & Sons' where ProfileNo=11"));
            m_fx.Dbs.Exec(e, QStringLiteral("update Address set Zip='10001', Country='USA' where AddressNo=1"));
            m_fx.Dbs.Exec(e, QStringLiteral("update Address set State='MA', Zip='02101', AptSuite='Suite 5' where AddressNo=2"));
        }
    }
    void cleanup()
    {
        TSessionValues::Current().CountryVersionNo = 1;
        m_fx.End();
    }
    void cleanupTestCase() { m_fx.Clear(); }

    void labelLines_data()
    {
        QTest::addColumn<QStringList>("row");
        QTest::addColumn<int>("country");
        QTest::addColumn<QStringList>("lines");
        // Type "I" is the one that drops the name: "Adams Family" appears nowhere in the expected
        // lines, while the other types below keep theirs.
        QTest::newRow("leisure: the person, no name line")
            << QStringList{"I", "Adams Family", "John", "Adams", "1 Main St", "", "", "New York", "NY", "10001", "USA"} << 1
            << QStringList{"John Adams", "1 Main St", "New York NY 10001", "USA"};
        QTest::newRow("corporate: the contact, then the name")
            << QStringList{"C", "Baker Corp", "Mary", "Baker", "1 Main St", "Floor 2", "Suite 5", "Boston", "MA", "02101", ""}
            << 1 << QStringList{"Mary Baker", "Baker Corp", "1 Main St", "Floor 2", "Suite 5", "Boston MA 02101"};
        QTest::newRow("no contact: no first line")
            << QStringList{"V", "Carter Air", "", "", "9 Dock Rd", "", "", "Dallas", "TX", "75201", ""} << 1
            << QStringList{"Carter Air", "9 Dock Rd", "Dallas TX 75201"};
        // The second address line, a blank and a carriage return, disappears, and so does the city
        // line, whose three parts are all empty. The leading blanks of "  7 Elm" stay, so
        // blankness is tested without trimming what is printed.
        QTest::newRow("blank lines left out, blanks of a line kept")
            << QStringList{"O", "Fox", "", "", "  7 Elm", " \r", "", "", "", "", ""} << 1 << QStringList{"Fox", "  7 Elm"};
        // The empty state still keeps its separator, hence two blanks between "LONDON" and "W1".
        QTest::newRow("country version 4 prints the city in capitals")
            << QStringList{"I", "Jones", "Ann", "Jones", "3 High St", "", "", "London", "", "W1", "UK"} << 4
            << QStringList{"Ann Jones", "3 High St", "LONDON  W1", "UK"};
    }
    void labelLines()
    {
        QFETCH(QStringList, row);
        QFETCH(int, country);
        QFETCH(QStringList, lines);
        auto ds = Row(row);
        QCOMPARE(TPrintLabelForm::LabelLines(*ds, country), lines);
    }

    void aPrintRunHasItsRoom_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("text");
        const QString a223(223, u'a'), b300(300, u'b');
        QTest::newRow("short lines joined by CR LF") << QStringList{"one", "two"} << "one\r\ntwo";
        // The limit of 225 includes the CR LF: the line has 226 characters, 223 are kept, and the
        // two for the line break fill the room, so "xyz" is lost.
        QTest::newRow("a line with its CR LF fits in 225") << QStringList{a223 + "xyz", "end"} << a223 + "\r\nend";
        // No CR LF follows the last line, so it may use all 225 characters; 75 of the 300 are cut.
        QTest::newRow("the last line keeps 225") << QStringList{"x", b300} << "x\r\n" + b300.left(225);
        QStringList many;
        for (int i = 0; i < 8; ++i)
            many << QString(200, QChar(u'0' + i));
        QString all;
        for (int i = 0; i < 8; ++i)
            all += many.at(i) + (i < 7 ? QStringLiteral("\r\n") : QString());
        // Eight lines of 200 and seven line breaks make 1614 characters. Five lines with their
        // breaks take 1010, so the cut at 1125 falls 115 characters into the sixth line.
        QTest::newRow("the whole text stops at 1125") << many << all.left(1125);
    }
    void aPrintRunHasItsRoom()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, text);
        const QString printed = TPrintLabelForm::PrintText(lines);
        QCOMPARE(printed, text);
        QVERIFY(printed.size() <= TPrintLabelForm::MaxTextLength);
        // Checks the line limit on the finished text, after both cuts.
        for (const QString &line : printed.split(QStringLiteral("\r\n")))
            QVERIFY(line.size() <= TPrintLabelForm::MaxLineLength);
    }

    void marginsOfEachType()
    {
        TPrintLabelForm form;
        form.show();
        // Margins are held as whole hundredths: 50 is shown as "0.50" and 400 as "4.00".
        QCOMPARE(form.LeftMar->Value(), qint64(50));
        QCOMPARE(form.TopMar->Value(), qint64(50));
        // This edit is not kept: after a change to envelope and back, the label margin is 50
        // again, not 125.
        form.LeftMar->SetValue(125);
        form.ComboType->setFocus();
        // A key press also makes the combo box emit activated(), which setCurrentIndex() does not,
        // so this takes the user's path.
        QTest::keyClick(form.ComboType, Qt::Key_Down);
        QCOMPARE(form.ComboType->currentText(), QStringLiteral("Envelope"));
        QCOMPARE(form.LeftMar->Value(), qint64(400));
        QCOMPARE(form.TopMar->Value(), qint64(200));
        QCOMPARE(form.LeftMar->text(), QStringLiteral("4.00"));
        QCOMPARE(form.TopMar->text(), QStringLiteral("2.00"));
        QTest::keyClick(form.ComboType, Qt::Key_Up);
        QCOMPARE(form.LeftMar->Value(), qint64(50));
        QCOMPARE(form.TopMar->Value(), qint64(50));
        QCOMPARE(form.LeftMar->text(), QStringLiteral("0.50"));
    }

    void labelsOfSelectedProfilesPrint_data() { EngineRows(); }
    void labelsOfSelectedProfilesPrint()
    {
        QFETCH(TSqlEngine, engine);
        m_fx.Begin(engine);
        TfmProfileQueryDlg dlg(nullptr, true);
        dlg.Reset(false);
        dlg.DoQueryClick(false);
        // The callback takes the profile number of each window from this list, in order, since it
        // does not read it from the form. A window too many would get number 0 and be caught by
        // the count of shown windows.
        const QList<qint64> order = TProfileScreenFixture::SelectProfiles(dlg, {10, 11});
        QVERIFY(dlg.BtnPrintLabel->isEnabled());
        QMap<qint64, QString> printed;
        QStringList questions;
        TPrintLabelForm *used = nullptr;
        bool sameWindow = true;
        int shown = 0;
        dlg.ExecDialog = [&](QDialog &D) {
            auto *form = qobject_cast<TPrintLabelForm *>(&D);
            if (!form)
                return 0;
            // One window serves every row.
            sameWindow = sameWindow && (!used || used == form);
            used = form;
            form->show();
            const qint64 no = order.value(shown++);
            // Set before the click, because the print happens inside it; a file per profile keeps
            // the second label from overwriting the first.
            form->OutputFileName = m_fx.Dir.filePath(QStringLiteral("label%1.pdf").arg(no));
            form->AskPrint = [&](const QString &Q) {
                questions << Q;
                return true;
            };
            form->BtnPrint->click();
            // The file is read as soon as click() returns, so printing has to be complete by then.
            printed[no] = PdfText(form->OutputFileName);
            form->BtnClose->click();
            return form->result();
        };
        dlg.BtnPrintLabel->click();
        QVERIFY2(m_fx.Shown.isEmpty(), qPrintable(m_fx.Shown.join(u'\n')));
        QCOMPARE(shown, 2);
        QVERIFY(sameWindow);
        // Blanks around line breaks depend on how the PDF text is extracted, so they are dropped
        // along with the break. An empty line between two others would go unnoticed here.
        QCOMPARE(printed.value(10).split(QRegularExpression(QStringLiteral("\\s*\\n\\s*"))),
                 QStringList({"John Adams", "1 Main St", "New York NY 10001", "USA"}));
        // "&" prints as it is.
        QCOMPARE(printed.value(11).split(QRegularExpression(QStringLiteral("\\s*\\n\\s*"))),
                 QStringList({"Mary Baker & Sons", "Baker Corp", "1 Main St", "Suite 5", "Boston MA 02101"}));
        // The question names the profile, "Adams Leisure", although that name is not printed on a
        // leisure label.
        QVERIFY(questions.contains(QStringLiteral("Print Label for Adams Leisure?")));
        QVERIFY(questions.contains(QStringLiteral("Print Label for Baker Corp?")));
        // The program's printer is back as it was.
        QCOMPARE(TPrintRenderEngine::CurrentPrinter().outputFileName(), QString());
        QCOMPARE(TPrintRenderEngine::CurrentPrinter().pageLayout().orientation(), QPageLayout::Portrait);
    }

    void noPrintsNothing()
    {
        // The form is given a bare pointer to this dataset, so the dataset is declared first and
        // outlives the form.
        auto ds = Row({"I", "Adams", "John", "Adams", "1 Main St", "", "", "New York", "NY", "10001", ""});
        TPrintLabelForm form;
        form.ProfileQuery = ds.get();
        form.PrintSetting(0);
        form.show();
        form.ComboType->setCurrentIndex(1);
        form.ComboOrientation->setCurrentIndex(1);
        form.OutputFileName = m_fx.Dir.filePath(QStringLiteral("never.pdf"));
        QString asked;
        form.AskPrint = [&](const QString &Q) {
            asked = Q;
            return false;
        };
        form.BtnPrint->click();
        QCOMPARE(asked, QStringLiteral("Print Envelope for Adams?"));
        // The same form and file name are used again below, so the answer to the question is all
        // that decides whether the file appears.
        QVERIFY(!QFile::exists(form.OutputFileName));
        // A landscape envelope prints and leaves the program's printer in portrait.
        form.AskPrint = [](const QString &) { return true; };
        form.BtnPrint->click();
        QVERIFY(QFile::exists(form.OutputFileName));
        // The country is empty in this row, so the envelope ends with the city line.
        QCOMPARE(PdfText(form.OutputFileName).split(QRegularExpression(QStringLiteral("\\s*\\n\\s*"))),
                 QStringList({"John Adams", "1 Main St", "New York NY 10001"}));
        QCOMPARE(TPrintRenderEngine::CurrentPrinter().pageLayout().orientation(), QPageLayout::Portrait);
    }
};

QTEST_MAIN(tst_ProfileLabels)
#include "tst_ProfileLabels.moc"
