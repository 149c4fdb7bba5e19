/*
 * Checks mailing labels from the stock table up to the finished sheet. Most tests fill small
 * in-memory datasets, hand them to a TrmLabels, print a PDF and look up where single words landed,
 * while others call the line and text calculations directly or drive the settings dialog. Only the
 * traveler run goes through a database, seeded once per engine. Label numbers count from 1
 * throughout, both in the dialog's choice and in the report, whereas the stock array counts from
 * 0. The label table used by the dialog and its RunModal hook are shared by the whole process, so
 * tests that change them put them back.
 */
#include "AgencyReportRows.h"
#include "support/GoldenFile.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "salesreports/reports/TDMLocalListsLabels.h"
#include "salesreports/reports/TFormLabelSettings.h"
#include "salesreports/reports/TrmLabels.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

#include <poppler-qt6.h>

// Mailing labels: the stock table, where each label lands on the sheet (read
// back from the PDF), the label lines, the "Label" dialog, and a label run of
// profiles with travelers from each engine. Agency 841: SEA TRAVEL in Boston
// (Mr. Carl Sea, travelers "SMITH/JOHN" and "JANE DOE") and Harbor Vendor in
// Miami, Canada.
class tst_Labels : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    static constexpr int Agency = 841;

    // The order is the record layout: MakeProfiles creates the fields in this sequence and the
    // AppendRecord calls and the labelText data give values by position. Moving a name here means
    // moving the values in all of them.
    static constexpr const char *kFields[] = {"ProfileType_LinkCode", "Name", "CourtesyTitle", "FirstName",
                                              "LastName", "Address1", "Address2", "AptSuite", "City", "State",
                                              "Zip", "Country"};

    // The field definitions must be complete before CreateDataSet builds the empty dataset from
    // them.
    static void MakeProfiles(TClientDataSet &Rows)
    {
        for (const char *f : kFields)
            Rows.FieldDefs().Add(QString::fromLatin1(f), ftString, 80);
        Rows.CreateDataSet();
    }

    // Count company profiles P01, P02, ..., each in its town.
    static void FillNumbered(TClientDataSet &Rows, int Count)
    {
        MakeProfiles(Rows);
        // The number is padded to two digits, so 1 gives P01 and 31 gives P31. Each name is a
        // single word that occurs once in the dataset, so a label can be found in the PDF by that
        // word alone.
        for (int i = 1; i <= Count; ++i)
            Rows.AppendRecord({"C", QStringLiteral("P%1").arg(i, 2, 10, QLatin1Char('0')), "", "", "", "", "", "",
                               "Town", "", "", ""});
        // Appending leaves the cursor on the last record, so it goes back to the first.
        Rows.First();
    }

    // The file is left on disk for the caller. Words deletes it after reading.
    static QString PrintPdf(TrmLabels &R)
    {
        R.SetOutputFormat(TReportOutputFormat::ofPDF);
        R.GenerateReport();
        return R.ReportFileName();
    }

    struct TWord
    {
        // Pages count from 1; -1 stands for no page.
        int Page = -1;
        QRectF Box; // inches
    };
    // Where each word of the PDF stands, and the page sizes in inches.
    static QMultiMap<QString, TWord> Words(const QString &FileName, QList<QSizeF> *Pages = nullptr)
    {
        // A multimap, because the same word can stand on many labels, as in a full-page run.
        QMultiMap<QString, TWord> words;
        std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(FileName);
        // A PDF that cannot be loaded gives a null document, so the loop is skipped and the result
        // is empty. The tests then fail on the missing words or page count instead of crashing
        // here.
        for (int i = 0; doc && i < doc->numPages(); ++i) {
            std::unique_ptr<Poppler::Page> page = doc->page(i);
            // PDF sizes are in points, 72 to the inch: a Letter page 612 points wide gives 8.5.
            // The list is appended to, not cleared, so callers pass an empty one.
            if (Pages)
                *Pages << page->pageSizeF() / 72.0;
            for (const auto &box : page->textList()) {
                const QRectF b = box->boundingBox();
                words.insert(box->text(), {i + 1, QRectF(b.topLeft() / 72.0, b.size() / 72.0)});
            }
        }
        // Each call prints its own file, so it is removed once the words are held in memory. A
        // second call with the same name would find nothing.
        QFile::remove(FileName);
        return words;
    }

private slots:
    void initTestCase()
    {
        m_dbs.Create(QStringLiteral("labels"));
        for (TSqlEngine e : TestDatabases::Engines())
            Fill(e);
    }
    void cleanupTestCase() { m_dbs.Clear(); }
    void cleanup() { TFormLabelSettings::RunModal = nullptr; }

    // The two stocks of each country version, and their sizes in inches.
    void stock_data()
    {
        // Country versions 1 and 2 both lead to the Letter stocks and 4 to the A4 ones. Labels per
        // page is across times down: three by ten for 5160, two by ten for 5161, three by seven
        // for 7160 and two by seven for 7163.
        QTest::addColumn<int>("countryVersion");
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("pageType");
        QTest::addColumn<int>("perPage");
        QTest::addColumn<QList<double>>("inches"); // left, top, width, height, pitch across, pitch down, page w, h
        QTest::newRow("5160") << 1 << 1 << "5160 Address" << "Letter" << 30
                              << QList<double>{0.25, 0.5, 2.625, 1.0, 2.75, 1.0, 8.5, 11};
        QTest::newRow("5161") << 2 << 2 << "5161 Address" << "Letter" << 20
                              << QList<double>{0.25, 0.5, 4.0, 1.0, 4.125, 1.0, 8.5, 11};
        // The A4 sizes are millimetres divided by 25.4: a height of 38.1 gives 1.5, and the page
        // of 210 by 297 gives 8.267717 by 11.692913.
        QTest::newRow("7160 in millimetres") << 4 << 1 << "7160 Address" << "A4" << 21
                                             << QList<double>{0.283465, 0.625984, 2.5, 1.5, 2.598425, 1.5, 8.267717,
                                                              11.692913};
        QTest::newRow("7163 in millimetres") << 4 << 2 << "7163 Address" << "A4" << 14
                                             << QList<double>{0.185039, 0.625984, 3.897638, 1.5, 4.0, 1.5, 8.267717,
                                                              11.692913};
    }
    void stock()
    {
        QFETCH(int, countryVersion);
        QFETCH(int, entry);
        QFETCH(QString, caption);
        QFETCH(QString, pageType);
        QFETCH(int, perPage);
        QFETCH(QList<double>, inches);
        // The entry counts from 1 and the array from 0, hence the minus one.
        const TLabelInfo s = TLabelInfo::StockFor(countryVersion)[size_t(entry - 1)];
        QCOMPARE(s.Caption(), caption);
        QCOMPARE(s.PageType, pageType);
        QCOMPARE(TrmLabels::LabelsPerPage(s), perPage);
        const TLabelInfo in = s.InInches();
        QCOMPARE(in.PrintUnits, TPrintUnits::unInch);
        const QList<double> got{in.LeftMargin, in.TopMargin, in.LabelWidth, in.LabelHeight, in.HorizontalPitch,
                                in.VerticalPitch, in.PageWidth, in.PageHeight};
        // The expected inches are written to six decimals, so the comparison allows for their
        // rounding.
        for (qsizetype i = 0; i < got.size(); ++i)
            QVERIFY2(qAbs(got[i] - inches[i]) < 1e-5, qPrintable(QStringLiteral("size %1: %2").arg(i).arg(got[i])));
    }

    // A line stays only while its bottom is on the label.
    void linesPerLabel_data()
    {
        QTest::addColumn<double>("labelHeight");
        QTest::addColumn<double>("lineHeight");
        QTest::addColumn<int>("lines");
        // The bottom of the fifth line falls exactly on the label's edge and still counts.
        // Rounding in the division must not turn this into four.
        QTest::newRow("1.0 by 0.2") << 1.0 << 0.2 << 5;
        // Three lines end at 0.9 and a fourth would end at 1.2, past the edge.
        QTest::newRow("1.0 by 0.3") << 1.0 << 0.3 << 3;
        // Nine lines end at 1.44 and a tenth would end at 1.6.
        QTest::newRow("1.5 by 0.16") << 1.5 << 0.16 << 9;
        QTest::newRow("a line taller than the label") << 1.0 << 1.2 << 0;
    }
    void linesPerLabel()
    {
        QFETCH(double, labelHeight);
        QFETCH(double, lineHeight);
        QFETCH(int, lines);
        TLabelInfo s;
        s.LabelHeight = labelHeight;
        QCOMPARE(TrmLabels::LinesPerLabel(s, lineHeight), lines);
    }

    // Labels printed in a run of count, the n-th read back from the PDF: its
    // page and its top left in inches from the sheet's edges (the left margin
    // counted once).
    void placement_data()
    {
        QTest::addColumn<int>("countryVersion");
        QTest::addColumn<int>("entry");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("label");
        QTest::addColumn<int>("page");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<int>("pages");
        // Slots fill across and then down. With three across, slot n stands in column (n - 1) % 3
        // and row (n - 1) / 3, both from 0. Slot 5 is column 1, row 1: 0.25 + 2.75 gives 3.0 and
        // 0.5 + 1.0 gives 1.5.
        QTest::newRow("5160 five: slot 1") << 1 << 1 << 5 << 1 << 1 << 0.25 << 0.5 << 1;
        QTest::newRow("5160 five: slot 3 ends the first row") << 1 << 1 << 5 << 3 << 1 << 5.75 << 0.5 << 1;
        QTest::newRow("5160 five: slot 4 starts the second") << 1 << 1 << 5 << 4 << 1 << 0.25 << 1.5 << 1;
        QTest::newRow("5160 five: slot 5") << 1 << 1 << 5 << 5 << 1 << 3.0 << 1.5 << 1;
        // Slot 30 is column 2, row 9: 0.25 + 2 * 2.75 gives 5.75 and 0.5 + 9 * 1.0 gives 9.5. The
        // run has 31 labels, so there are two pages.
        QTest::newRow("5160 thirtieth in the last slot") << 1 << 1 << 31 << 30 << 1 << 5.75 << 9.5 << 2;
        QTest::newRow("5160 31st on a new page in slot 1") << 1 << 1 << 31 << 31 << 2 << 0.25 << 0.5 << 2;
        QTest::newRow("5161 third starts the second row") << 1 << 2 << 3 << 3 << 1 << 0.25 << 1.5 << 1;
        // A row of 7160 also holds three labels, so the fourth is one vertical pitch down:
        // 0.625984 + 1.5 gives 2.125984. The sheet holds 21, which sends the 22nd to page 2.
        QTest::newRow("7160 A4 fourth") << 4 << 1 << 22 << 4 << 1 << 0.283465 << 2.125984 << 2;
        QTest::newRow("7160 A4 22nd on a new page") << 4 << 1 << 22 << 22 << 2 << 0.283465 << 0.625984 << 2;
        // One horizontal pitch to the right: 0.185039 + 4.0 gives 4.185039.
        QTest::newRow("7163 A4 second") << 4 << 2 << 2 << 2 << 1 << 4.185039 << 0.625984 << 1;
    }
    void placement()
    {
        QFETCH(int, countryVersion);
        QFETCH(int, entry);
        QFETCH(int, count);
        QFETCH(int, label);
        QFETCH(int, page);
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(int, pages);
        // The report only points at this dataset, so it is declared first and destroyed last.
        TClientDataSet rows;
        FillNumbered(rows, count);
        TrmLabels r;
        r.ProfileRows = &rows;
        r.LabelArray = TLabelInfo::StockFor(countryVersion);
        r.PrintLabelNo = entry;
        QList<QSizeF> sizes;
        const auto words = Words(PrintPdf(r), &sizes);
        // Checked before sizes[0] is read below, as an unreadable PDF leaves the list empty.
        QCOMPARE(sizes.size(), pages);
        const QSizeF sheet = countryVersion == 4 ? QSizeF(8.267717, 11.692913) : QSizeF(8.5, 11);
        // The tolerance leaves room for page sizes in whole points: an A4 page of 595 by 842
        // points is 8.264 by 11.694 inches.
        QVERIFY(qAbs(sizes[0].width() - sheet.width()) < 0.01 && qAbs(sizes[0].height() - sheet.height()) < 0.01);
        const QList<TWord> found = words.values(QStringLiteral("P%1").arg(label, 2, 10, QLatin1Char('0')));
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].Page, page);
        // The left edge of the word is the left edge of the label, so an extra left margin of 0.25
        // would show up at once against the allowed 0.03.
        QVERIFY2(qAbs(found[0].Box.left() - x) < 0.03, qPrintable(QString::number(found[0].Box.left())));
        // The text's box starts a little below the line's top.
        QVERIFY2(found[0].Box.top() >= y - 0.01 && found[0].Box.top() < y + 0.1,
                 qPrintable(QString::number(found[0].Box.top())));
    }

    // Full-page printing fills every slot of a sheet with one address, a sheet per address.
    void fullPage()
    {
        TClientDataSet rows;
        FillNumbered(rows, 2);
        TrmLabels r;
        r.ProfileRows = &rows;
        r.LabelArray = TLabelInfo::StockFor(1);
        // Entry 2 is the 5161 stock with 20 labels to a sheet.
        r.PrintLabelNo = 2;
        r.PrintFullPage = true;
        QList<QSizeF> sizes;
        const auto words = Words(PrintPdf(r), &sizes);
        QCOMPARE(sizes.size(), 2);
        // The number serves as both address and page: P01 must fill page 1 with its 20 copies and
        // P02 page 2, with none straying to the other sheet.
        for (int p : {1, 2}) {
            const QList<TWord> found = words.values(QStringLiteral("P0%1").arg(p));
            QCOMPARE(found.size(), 20);
            for (const TWord &w : found)
                QCOMPARE(w.Page, p);
        }
    }

    // A label number outside the table prints nothing rather than reading past it.
    void labelNumberOutsideTable_data()
    {
        QTest::addColumn<int>("labelNo");
        // The table has two entries, so 0 and 3 are the nearest numbers outside it on either side.
        QTest::newRow("0") << 0;
        QTest::newRow("3") << 3;
    }
    void labelNumberOutsideTable()
    {
        QFETCH(int, labelNo);
        TClientDataSet rows;
        FillNumbered(rows, 1);
        TrmLabels r;
        r.ProfileRows = &rows;
        r.PrintLabelNo = labelNo;
        r.SetOutputFormat(TReportOutputFormat::ofPDF);
        QCOMPARE(RaisedText([&] { r.GenerateReport(); }), QStringLiteral("Invalid Label Type."));
        // Either no file name was set or no file stands under it; a leftover empty PDF would fail
        // here.
        QVERIFY(r.ReportFileName().isEmpty() || !QFile::exists(r.ReportFileName()));
    }

    // Lines past the label's bottom are dropped: seven lines fit a 1.5 inch
    // A4 label but not a 1 inch one.
    void tallLabel_data()
    {
        QTest::addColumn<int>("countryVersion");
        QTest::addColumn<bool>("countryPrinted");
        QTest::newRow("5160, 1 inch") << 1 << false;
        QTest::newRow("7160, 1.5 inches") << 4 << true;
    }
    void tallLabel()
    {
        QFETCH(int, countryVersion);
        QFETCH(bool, countryPrinted);
        TClientDataSet rows;
        MakeProfiles(rows);
        // Every field but the title is filled, which gives seven lines: company, person, two
        // address lines, suite, town line and country. Town is the sixth line and must print on
        // both stocks, so only the seventh, Farland, tells the two heights apart.
        rows.AppendRecord({"C", "Acme", "", "Ann", "Lee", "Line1", "Line2", "Suite9", "Town", "ST", "12345", "Farland"});
        TrmLabels r;
        r.ProfileRows = &rows;
        r.LabelArray = TLabelInfo::StockFor(countryVersion);
        const auto words = Words(PrintPdf(r));
        QVERIFY(words.contains(QStringLiteral("Acme")));
        QVERIFY(words.contains(QStringLiteral("Town")));
        QCOMPARE(words.contains(QStringLiteral("Farland")), countryPrinted);
    }

    // The lines of one label.
    void labelText_data()
    {
        QTest::addColumn<QStringList>("profile"); // the values of kFields
        QTest::addColumn<bool>("caps");
        QTest::addColumn<QString>("passName"); // a traveler's label when not null
        QTest::addColumn<QString>("lines");
        const QStringList acme{"C", "Acme Tours", "Mr.", "Carl", "Sea", "1 Main St", "", "Suite 4", "Boston", "MA",
                               "02101", ""};
        // The town line is city, state and zip joined by two blanks each, so with all three empty
        // four blanks remain. The line is still there, while empty name and address lines are left
        // out.
        QTest::newRow("leisure without name or address: four blanks")
            << QStringList{"I", "Doe", "", "", "", "", "", "", "", "", "", ""} << false << QString() << "    ";
        QTest::newRow("company with its person, titled") << acme << false << QString()
                                                         << "Acme Tours|Mr. Carl Sea|1 Main St|Suite 4|Boston  MA  02101";
        QTest::newRow("in caps") << acme << true << QString()
                                 << "ACME TOURS|MR. CARL SEA|1 MAIN ST|SUITE 4|BOSTON  MA  02101";
        // With no state the two separators meet, giving four blanks between Leeds and LS1.
        QTest::newRow("leisure: no profile name")
            << QStringList{"I", "Lee, Ann", "", "Ann", "Lee", "2 Elm", "Flat 1", "", "Leeds", "", "LS1", "UK"} << false
            << QString() << "Ann Lee|2 Elm|Flat 1|Leeds    LS1|UK";
        QTest::newRow("vendor without a person")
            << QStringList{"V", "Harbor Vendor", "", "", "", "9 Bay Rd", "", "", "Miami", "FL", "33101", "Canada"}
            << false << QString() << "Harbor Vendor|9 Bay Rd|Miami  FL  33101|Canada";
        // First and last name are joined by a blank, which stays behind when the last name is
        // empty, as in "Al ".
        QTest::newRow("agent: no profile name") << QStringList{"A", "Agent", "", "Al", "", "", "", "", "", "", "", ""}
                                                << false << QString() << "Al |    ";
        // The part after the slash comes first, so SMITH/JOHN prints as JOHN SMITH. The title Mr.
        // belongs to the profile's person and is not put before a traveler.
        QTest::newRow("traveler last/first, not the profile's title")
            << acme << false << "SMITH/JOHN" << "Acme Tours|JOHN SMITH|1 Main St|Suite 4|Boston  MA  02101";
        QTest::newRow("traveler first last") << acme << false << "JANE DOE"
                                             << "Acme Tours|JANE DOE|1 Main St|Suite 4|Boston  MA  02101";
        // The empty string is not null, so this still asks for a traveler's label and reaches the
        // fallback to the profile's person.
        QTest::newRow("traveler without a name: the profile's person")
            << acme << false << "" << "Acme Tours|Mr. Carl Sea|1 Main St|Suite 4|Boston  MA  02101";
        QTest::newRow("traveler in caps") << acme << true << "Smith/John"
                                          << "ACME TOURS|JOHN SMITH|1 MAIN ST|SUITE 4|BOSTON  MA  02101";
    }
    void labelText()
    {
        QFETCH(QStringList, profile);
        QFETCH(bool, caps);
        QFETCH(QString, passName);
        QFETCH(QString, lines);
        TClientDataSet rows, travelers;
        MakeProfiles(rows);
        QVariantList values;
        for (const QString &v : profile)
            values << v;
        rows.AppendRecord(values);
        rows.First();
        // The traveler dataset holds one row in every case, even when passName is null. The
        // argument of BuildLabelText alone decides whether that row is used.
        travelers.FieldDefs().Add(QStringLiteral("PassName"), ftString, 150);
        travelers.CreateDataSet();
        travelers.AppendRecord({passName});
        travelers.First();
        TrmLabels r;
        r.ProfileRows = &rows;
        r.TravelerRows = &travelers;
        r.PrintCap = caps;
        QCOMPARE(r.BuildLabelText(!passName.isNull()).join(u'|'), lines);
    }

    // The dialog lists both stocks with the first chosen and shows the chosen one's sizes.
    void dialog_data()
    {
        QTest::addColumn<int>("countryVersion");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("fullPage");
        QTest::addColumn<QString>("action"); // "ok", "double click", "cancel"
        QTest::addColumn<QStringList>("shown"); // list, type, height, width, paper size
        QTest::addColumn<int>("choice");
        // Sizes are shown in the stock's own unit with two decimals, so 2.625 inches reads 2.63
        // and the A4 stocks read in millimetres. The choice is the list row plus one, or -1 after
        // a cancel. The paper size text ends in a blank.
        QTest::newRow("5160 by OK") << 1 << 0 << false << "ok"
                                    << QStringList{"5160 Address,5161 Address", "Address", "1.00", "2.63",
                                                   "Letter (8.50 X 11.00 Inches) "}
                                    << 1;
        QTest::newRow("5161 full page by OK") << 1 << 1 << true << "ok"
                                              << QStringList{"5160 Address,5161 Address", "Address", "1.00", "4.00",
                                                             "Letter (8.50 X 11.00 Inches) "}
                                              << 2;
        QTest::newRow("7163 by a double click") << 4 << 1 << true << "double click"
                                                << QStringList{"7160 Address,7163 Address", "Address", "38.10", "99.00",
                                                               "A4 (210.00 X 297.00 MM) "}
                                                << 2;
        QTest::newRow("cancel") << 1 << 1 << true << "cancel"
                                << QStringList{"5160 Address,5161 Address", "Address", "1.00", "4.00",
                                               "Letter (8.50 X 11.00 Inches) "}
                                << -1;
    }
    void dialog()
    {
        QFETCH(int, countryVersion);
        QFETCH(int, row);
        QFETCH(bool, fullPage);
        QFETCH(QString, action);
        QFETCH(QStringList, shown);
        QFETCH(int, choice);
        // The shared label table is switched before the form is built, because the form lists the
        // stocks of the current table.
        TLabelInfo::ResetLabelArray(countryVersion);
        TFormLabelSettings f;
        f.show();
        // The window must be on screen before the clicks, which are aimed at the visible
        // rectangles of the list items.
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QCOMPARE(f.windowTitle(), QStringLiteral("Label"));
        QStringList items;
        for (int i = 0; i < f.ListBoxLabelType->count(); ++i)
            items << f.ListBoxLabelType->item(i)->text();
        QCOMPARE(f.ListBoxLabelType->currentRow(), 0);
        QTest::mouseClick(f.ListBoxLabelType->viewport(), Qt::LeftButton, {},
                          f.ListBoxLabelType->visualItemRect(f.ListBoxLabelType->item(row)).center());
        QCOMPARE(f.ListBoxLabelType->currentRow(), row);
        QCOMPARE((QStringList{items.join(u','), f.LabelTypeValue->text(), f.LabelHeightValue->text(),
                              f.LabelWidthValue->text(), f.PaperSizeValue->text()}),
                 shown);
        f.CheckBoxFullPage->setChecked(fullPage);
        // A double click on the list must both choose the row and close the dialog without the OK
        // button.
        if (action == QLatin1String("ok"))
            QTest::mouseClick(f.OKBtn, Qt::LeftButton);
        else if (action == QLatin1String("cancel"))
            QTest::mouseClick(f.CancelBtn, Qt::LeftButton);
        else
            QTest::mouseDClick(f.ListBoxLabelType->viewport(), Qt::LeftButton, {},
                               f.ListBoxLabelType->visualItemRect(f.ListBoxLabelType->item(row)).center());
        QCOMPARE(f.LabelChoice, choice);
        // After a cancel the full-page flag has no meaning to the caller, so it is not compared.
        if (choice > 0)
            QCOMPARE(f.PrintFullPage, fullPage);
        QCOMPARE(f.result(), choice > 0 ? int(QDialog::Accepted) : int(QDialog::Rejected));
        // Puts the shared table back to country version 1 for the tests that follow.
        TLabelInfo::ResetLabelArray(1);
    }

    // The caller's way in: the choice comes back on OK, nothing on Cancel.
    void selectLabelType()
    {
        int choice = 0;
        bool full = false;
        // The hook takes the place of the modal loop, which would otherwise wait for a user. It
        // works the form directly and reports whether it was accepted.
        TFormLabelSettings::RunModal = [](TFormLabelSettings &f) {
            f.ListBoxLabelType->setCurrentRow(1);
            f.CheckBoxFullPage->setChecked(true);
            f.OKBtnClick();
            return f.result() == QDialog::Accepted;
        };
        QVERIFY(TFormLabelSettings::SelectLabelType(nullptr, choice, full));
        QCOMPARE(choice, 2);
        QVERIFY(full);
        TFormLabelSettings::RunModal = [](TFormLabelSettings &f) {
            f.CancelBtnClick();
            return false;
        };
        // Cleared because the first call left 2 in it; a cancel that wrote to the caller's
        // variable would now be seen.
        choice = 0;
        QVERIFY(!TFormLabelSettings::SelectLabelType(nullptr, choice, full));
        QCOMPARE(choice, 0);
    }

    // The profiles of the lists query in name order with their travelers:
    // the vendor's label, the company's, then one per traveler of it, in
    // slots 1 to 4.
    void travelerRun_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("caps");
        QTest::addColumn<QString>("golden");
        QTest::addColumn<QStringList>("inPdf");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // The golden name does not depend on the engine, so every engine has to print the same
            // text.
            QTest::newRow(n + " travelers") << e << false << "Labels.travelers.txt"
                                            << QStringList{"Mr. Carl Sea", "JOHN SMITH", "JANE DOE", "Harbor Vendor",
                                                           "Boston", "02101", "Canada"};
            QTest::newRow(n + " caps") << e << true << "Labels.caps.txt"
                                       << QStringList{"MR. CARL SEA", "HARBOR VENDOR", "MIAMI", "33101", "CANADA"};
        }
    }
    void travelerRun()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, caps);
        QFETCH(QString, golden);
        QFETCH(QStringList, inPdf);
        TSetupSession session(m_dbs(engine), Agency);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalListsLabels>(session.Connection.get());
        dm->PrepareQuery();
        // Set after PrepareQuery and before RunQuery, so that the query runs with the travelers
        // switched on.
        dm->GetParams().ParamByName(QStringLiteral("PrintPassengers")).SetValue(1);
        dm->RunQuery();
        // The main dataset holds one row per profile. The two travelers do not add rows to it,
        // though the run prints four labels.
        QCOMPARE(dm->GetMainQueryDataset()->RecordCount(), 2);
        const QString failed = GoldenFile::CheckReport(
            QStringLiteral("salesreports"), golden,
            [&] {
                // A new report on each call over the same fetched data; the data module outlives
                // them all.
                auto r = std::make_unique<TrmLabels>();
                r->DMLocalListsLabels = dm.get();
                r->ReportTitle = QStringLiteral("Profile Labels");
                r->LabelArray = TLabelInfo::StockFor(1);
                r->PrintByPass = true;
                r->PrintCap = caps;
                return r;
            },
            inPdf);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        // The second traveler's label opens the second row.
        auto r = std::make_unique<TrmLabels>();
        r->DMLocalListsLabels = dm.get();
        r->LabelArray = TLabelInfo::StockFor(1);
        r->PrintByPass = true;
        const auto words = Words(PrintPdf(*r));
        const QList<TWord> jane = words.values(QStringLiteral("JANE"));
        QCOMPARE(jane.size(), 1);
        // JANE DOE is the fourth label, and with three across it begins the second row at 0.25 by
        // 1.5 inches. Her name is the label's second line, under SEA TRAVEL, so its top lies one
        // line below 1.5, between 1.6 and 1.8.
        QVERIFY2(qAbs(jane[0].Box.left() - 0.25) < 0.03 && jane[0].Box.top() > 1.6 && jane[0].Box.top() < 1.8,
                 qPrintable(QStringLiteral("%1,%2").arg(jane[0].Box.left()).arg(jane[0].Box.top())));
    }

private:
    void Fill(TSqlEngine E)
    {
        auto exec = [&](const QString &Sql, const QVariantMap &P = {}) { m_dbs.Exec(E, Sql, P); };
        AgencyReportRows::AddAgencies(m_dbs, E, {Agency},
                                      {{8401, Agency, "SEA TRAVEL", "C"}, {8402, Agency, "Harbor Vendor", "V"}});
        exec(QStringLiteral("update Profile set IsActive='Y'"));
        // Only the company gets a person. The vendor has none, so its label goes straight from the
        // name to the address.
        exec(QStringLiteral("update Profile set CourtesyTitle='Mr.', FirstName='Carl', LastName='Sea' "
                            "where ProfileNo=8401"));
        const struct
        {
            int No, Profile;
            const char *City, *State, *Zip, *Country;
        } addresses[] = {{1, 8401, "Boston", "MA", "02101", ""}, {2, 8402, "Miami", "FL", "33101", "Canada"}};
        for (const auto &a : addresses) {
            exec(QStringLiteral("insert into Address (AddressNo, Agency_LinkNo, Address1, City, State, Zip, Country) "
                                "values (:N, :A, '1 Main St', :C, :S, :Z, :CO)"),
                 {{"N", a.No}, {"A", Agency}, {"C", QString::fromLatin1(a.City)}, {"S", QString::fromLatin1(a.State)},
                  {"Z", QString::fromLatin1(a.Zip)}, {"CO", QString::fromLatin1(a.Country)}});
            // The number :N is bound once and used twice, as the link's own key and as the address
            // it points to, so link 1 leads to address 1.
            exec(QStringLiteral("insert into AddrInstance (AddrInstanceNo, Agency_LinkNo, Profile_LinkNo, Address_LinkNo, "
                                "AddrType_LinkNo) values (:N, :A, :P, :N, 1)"),
                 {{"N", a.No}, {"A", Agency}, {"P", a.Profile}});
        }
        // One name in last/first form and one in plain order, so that the run covers both. Both
        // travelers hang on profile 8401, which leaves the vendor with a single label.
        for (const auto &[no, name] : {std::pair{1, "SMITH/JOHN"}, std::pair{2, "JANE DOE"}}) {
            exec(QStringLiteral("insert into Passenger (PassengerNo, Agency_LinkNo, Name) values (:N, :A, :NAME)"),
                 {{"N", no}, {"A", Agency}, {"NAME", QString::fromLatin1(name)}});
            exec(QStringLiteral("insert into ProfilePassenger (ProfilePassengerNo, Agency_LinkNo, Profile_LinkNo, "
                                "Passenger_LinkNo) values (:N, :A, 8401, :N)"),
                 {{"N", no}, {"A", Agency}});
        }
    }
};

QTEST_MAIN(tst_Labels)
#include "tst_Labels.moc"
