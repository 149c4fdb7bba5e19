/*
 * Prints list views through PrintCDSListView as text files and searches the text for rows, their
 * order and totals. One dataset of ten clients and one view sorted by name are built at the start
 * and shared by the tests. The OpenFile hook of the report dialogs is replaced by one that notes
 * the path of each finished file, and PrintedText reads the file back from that path. The column
 * tests skip the printing: they let a report define its tables and look at the headings.
 */
#include "controls/TCDSListView.h"
#include "framework/client/TSessionValues.h"
#include "platform/RegistryStore.h"
#include "platform/dataset/ClientDataSet.h"
#include "reporting/dialogs/TfmBaseReportDlg.h"
#include "reporting/reports/PrintCDSListView.h"
#include "reporting/reports/TrmBaseCDS.h"

#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
// Ten clients whose names sort in another order than they were added.
const QStringList kNames{"Jones", "Adams", "Irwin", "Baker", "Hale", "Cole", "Green", "Evans", "Fox", "Dunn"};

// Jones, added first, gets 1,234.56 with a thousands separator; the others get their position as
// the amount, so Adams has 1.00, Cole 5.00, Fox 8.00 and Dunn 9.00. The amounts are strings, which
// the report has to parse before it can add them up.
void FillClients(TClientDataSet &Ds)
{
    Ds.FieldDefs().Add("Name", ftString, 40);
    Ds.FieldDefs().Add("Amount", ftString, 20);
    Ds.FieldDefs().Add("Note", ftString, 40);
    Ds.CreateDataSet();
    for (int i = 0; i < kNames.size(); ++i)
        Ds.AppendRecord({kNames[i], i == 0 ? QStringLiteral("1,234.56") : QStringLiteral("%1.00").arg(i), "hidden"});
    // Makes the appended rows part of the base data, so that they no longer count as pending
    // changes.
    Ds.MergeChangeLog();
    Ds.First();
}

// Prints the bottom line of the amounts' sub-total under the list.
class TrmClientsWithTotal : public TrmBaseCDS
{
public:
    using TrmBaseCDS::TrmBaseCDS;
    // The value is in cents, so 987654 prints as 9,876.54. The amounts of all ten rows come to
    // 1,279.56, so the figure found in the text can only be from this line.
    void PrintSummary() override { PrintSummaryLine(QStringLiteral("Total Of Amounts"), 987654, 3); }
};
} // namespace

// A list view printed as a report: its rows in the list's order, the
// selected ones only when asked, its texts, and currency texts as cents.
class tst_ListViewReport : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Declared before the view, which holds a pointer to it; members are destroyed in reverse
    // order, so the view goes first.
    TClientDataSet m_ds;
    std::unique_ptr<TCDSListView> m_view;
    // Paths handed to the OpenFile hook since the list was last cleared.
    QStringList m_opened;

    // Returns an empty string unless the run opened exactly one file and that file can be read, so
    // the callers' searches then fail.
    QString PrintedText(bool OnlySelected, TrmBaseCDS *Report = nullptr)
    {
        m_opened.clear();
        PrintCDSListView(m_view.get(), QStringLiteral("Clients"), QString(), {}, {}, OnlySelected, nullptr, Report,
                         nullptr, TReportOutputFormat::ofText);
        if (m_opened.size() != 1)
            return QString();
        QFile f(m_opened[0]);
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, m_dir.filePath(QStringLiteral("user.ini")));
        // Stands in for opening the finished file, so that no viewer starts and the test learns
        // the path.
        TfmBaseReportDlg::OpenFile = [this](const QString &F) { m_opened << F; };
        FillClients(m_ds);
        m_view = std::make_unique<TCDSListView>();
        auto &defs = m_view->QueryColFields();
        defs.Add("Name", "Name").Width = 120;
        defs.Add("Amount", "Amount", ftCurrency).Alignment = Qt::AlignRight;
        defs.Add("Note", "Note");
        m_view->resize(500, 400);
        m_view->SetDataset(&m_ds);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        // The tests below rely on this order by name: row 0 is Adams and row 9 is Jones.
        m_view->SortBy = {1, 0, 0, 0, 0};
        m_view->SortCDS();
    }

    void selectedRowsInListOrder()
    {
        m_view->clearSelection();
        // Rows count in the sorted view: 9 is Jones, 2 is Cole and 5 is Fox. They are selected out
        // of order, so a report that followed the order of selection would print Jones first.
        for (int row : {9, 2, 5})
            m_view->selectionModel()->select(m_view->model()->index(row, 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
        const QString text = PrintedText(true);
        // Sorted: Adams Baker Cole Dunn Evans Fox Green Hale Irwin Jones.
        const qsizetype cole = text.indexOf(QStringLiteral("Cole")), fox = text.indexOf(QStringLiteral("Fox")),
                        jones = text.indexOf(QStringLiteral("Jones"));
        // indexOf gives -1 for a missing name. With cole at 0 or more and the others rising from
        // it, all three names must be present.
        QVERIFY2(cole >= 0 && cole < fox && fox < jones, qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("Adams")));
        QVERIFY(!text.contains(QStringLiteral("Green")));
        // Jones's 1,234.56 and Cole's 5.00 and Fox's 8.00 add up in cents.
        QVERIFY2(text.contains(QStringLiteral("1,247.56")), qPrintable(text));
    }

    void everyRowAndSummaryLine()
    {
        TrmClientsWithTotal report(false);
        const QString text = PrintedText(false, &report);
        // Starts at -1 so that a first name at position 0 still passes. A missing name gives -1
        // and fails the same check as one out of order.
        qsizetype at = -1;
        for (const char *n : {"Adams", "Baker", "Cole", "Dunn", "Evans", "Fox", "Green", "Hale", "Irwin", "Jones"}) {
            const qsizetype next = text.indexOf(QLatin1String(n));
            QVERIFY2(next > at, n);
            at = next;
        }
        QVERIFY2(text.contains(QStringLiteral("Total Of Amounts:")) && text.contains(QStringLiteral("9,876.54")),
                 qPrintable(text));
    }

    // A column narrower on screen than its texts is sized from the texts the list shows:
    // each ticket is whole on its line of the printed list.
    void narrowColumnSizedFromTexts()
    {
        TClientDataSet ds;
        ds.FieldDefs().Add("Name", ftString, 40);
        ds.FieldDefs().Add("Ticket", ftString, 20);
        ds.CreateDataSet();
        QStringList tickets;
        for (int i = 0; i < 8; ++i) {
            // Thirteen digits each, from 0011234567890 for the first to 0011234567967 for the
            // last. The tickets differ only at the end, so a cut one could not be told from its
            // neighbours.
            tickets << QStringLiteral("00112345%1").arg(67890 + i * 11);
            ds.AppendRecord({kNames[i], tickets.last()});
        }
        ds.MergeChangeLog();
        ds.First();
        TCDSListView view;
        auto &defs = view.QueryColFields();
        defs.Add("Name", "Name").Width = 100;
        // Far too narrow for thirteen digits, so a printed column that simply followed the screen
        // width would cut the ticket.
        defs.Add("Ticket", "Ticket").Width = 40;
        view.resize(300, 300);
        view.SetDataset(&ds);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        m_opened.clear();
        PrintCDSListView(&view, QStringLiteral("Tickets"), QString(), {}, {}, false, nullptr, nullptr, nullptr,
                         TReportOutputFormat::ofText);
        QCOMPARE(m_opened.size(), 1);
        QFile f(m_opened[0]);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromLatin1(f.readAll());
        for (int i = 0; i < tickets.size(); ++i) {
            // Only white space may stand between the name and its ticket, and the closing word
            // boundary demands all thirteen digits.
            const QRegularExpression line(QStringLiteral("\\b%1\\s+%2\\b").arg(kNames[i], tickets[i]));
            QVERIFY2(line.match(text).hasMatch(), qPrintable(tickets[i] + u'\n' + text));
        }
    }

    void columnChoice_data()
    {
        QTest::addColumn<bool>("withList");
        QTest::addColumn<QVector<int>>("tags");
        QTest::addColumn<QStringList>("headings");
        // Without a list every column is printed, even one hidden on screen. With a list, hidden
        // columns are left out; an empty list keeps all the visible ones, while one with entries
        // keeps only the visible columns it names. So {0, 2} gives Name alone, and {2} gives
        // nothing.
        QTest::addRow("no column list") << false << QVector<int>{} << QStringList{"Name", "Amount", "Note"};
        QTest::addRow("empty column list") << true << QVector<int>{} << QStringList{"Name", "Amount"};
        QTest::addRow("only the hidden one") << true << QVector<int>{2} << QStringList{};
        QTest::addRow("name and note") << true << QVector<int>{0, 2} << QStringList{"Name"};
    }
    void columnChoice()
    {
        QFETCH(bool, withList);
        QFETCH(QVector<int>, tags);
        QFETCH(QStringList, headings);
        // A width of zero hides the Note column, which is the state all the rows start from.
        m_view->header()->resizeSection(2, 0);
        QCOMPARE(m_view->VisibleColumnWidth(2), 0);
        TrmBaseCDS report(false);
        report.GlobalLV = m_view.get();
        report.SelectedColumns = withList ? &tags : nullptr;
        // Called directly, since the columns are settled here and nothing has to be printed to see
        // them.
        report.DefineTables();
        QStringList printed;
        for (const auto &c : report.FindTable(QStringLiteral("CDSReport"))->Columns)
            printed << c->Heading;
        QCOMPARE(printed, headings);
        // The view is shared by all tests, so the column is made visible again.
        m_view->header()->resizeSection(2, 80);
    }
};

QTEST_MAIN(tst_ListViewReport)
#include "tst_ListViewReport.moc"
