/*
 * Exercises a list view that shows records of a client dataset, from fetching packets and laying
 * out columns to sorting, searching, exporting and selecting. The test class keeps one seven-row
 * dataset for the whole run and a table of 10050 rows per SQL engine, which feeds the packet tests
 * through a callback. A case either opens a shown view with the common column definitions or
 * builds its own, then drives it by calls, mouse and keys, and compares row text, counts and
 * header sizes. Column layouts go through a settings store redirected to a temporary directory.
 * That store and the dataset's sort order are reset before each case, so cases don't depend on one
 * another.
 */
#include "controls/FormTranslation.h"
#include "controls/TCDSListHeader.h"
#include "controls/TCDSListView.h"
#include "foundation/dataset/VESKOClientDataSet.h"
#include "foundation/datasetjson/DatasetJSONConverter.h"
#include "foundation/translation/TranslationManager.h"
#include "platform/RegistryStore.h"
#include "platform/json/JSONValue.h"
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlTransaction.h"
#include "support/TestDatabases.h"

#include <QHeaderView>
#include <QTemporaryDir>
#include <QtTest/QtTest>

#include <map>

namespace {

using TSavedColumns = QList<QPair<int, int>>;

// Name first, so that an unsorted search looks at the names.
const QStringList kNames{"SMITH", "ADAMS", "SNOW", "BAKER", "SMALL", "TURNER", "SMYTHE"};
// SNOW's city holds a bare carriage return. The export cases expect just "Line one" from it, so a
// record cannot break into two lines of the file.
const QStringList kCities{"Oslo", "Bergen", "Line one\rLine two", "Oslo", "Tromso", "Bergen", "Molde"};
// Passed as it stands to the view's load and save calls. Tests that write the store directly turn
// it into a store path with KeyPath first, so both reach the same entries.
const char *kRegKey = "\\SOFTWARE\\VESKO\\VESKOWIN\\PerUser\\TESTER\\QueryList";

// Row i gets RecNo 101 + i and Code 1 + i % 3, so SMALL at row 4 has RecNo 105 and Code 2.
// Expected values in the cases below are worked out from these formulas and from the row order.
void FillPassengers(TClientDataSet &ds)
{
    ds.FieldDefs().Add("Name", ftString, 40);
    ds.FieldDefs().Add("RecNo", ftInteger);
    ds.FieldDefs().Add("City", ftString, 40);
    ds.FieldDefs().Add("Code", ftInteger);
    ds.CreateDataSet();
    for (int i = 0; i < kNames.size(); ++i)
        ds.AppendRecord({kNames[i], 101 + i, kCities[i], 1 + i % 3});
    // Folds the appended rows into the base data, so they count as stored records and not as
    // pending inserts.
    ds.MergeChangeLog();
    ds.First();
}

// The order of the Add calls fixes the numbers used throughout: Name is 0, Rec No 1, City 2, Code
// 3 and Agent 4. Inserting a definition in between would shift the expected tags, sort levels and
// saved layouts.
void DefineColumns(TCDSListView &view)
{
    auto &defs = view.QueryColFields();
    defs.Add("Name", "Name").Width = 90;
    defs.Add("Rec No", "RecNo").Alignment = Qt::AlignRight;
    defs.Add("City", "City").Width = 70;
    defs.Add("", "Code");               // caption from the field name, width from the header
    auto &agent = defs.Add("Agent", "");  // filled by its own handler, not sortable
    agent.OnGetText = [](TCDSListView &, TCDSListColumn &, QString &text, int) { text = "desk"; };
}

// A column's tag is the index of its definition, so the list tells which definition stands at each
// place, whatever has been moved, left out or added.
QStringList Tags(const TCDSListView &view)
{
    QStringList tags;
    for (int i = 0; i < view.VisibleColumnCount(); ++i)
        tags << QString::number(view.ColumnTag(i));
    return tags;
}

// The caption of a row is the text of the first shown column. This yields names as long as Name
// stands first; after City is moved to the front, the caption is a city.
QStringList Captions(TCDSListView &view)
{
    QStringList names;
    for (int row = 0; row < view.ItemCount(); ++row)
        names << view.RowItem(row).Caption;
    return names;
}

// Six pixels inside the left edge keeps the press off the section border, where a header would
// take it for the start of a resize.
QPoint SectionPoint(QHeaderView *header, int column)
{
    return {header->sectionViewportPosition(column) + 6, header->height() / 2};
}

// The click goes to the viewport because a header view is a scroll area and gets its mouse events
// there.
void ClickHeader(TCDSListView &view, int column)
{
    QTest::mouseClick(view.header()->viewport(), Qt::LeftButton, {}, SectionPoint(view.header(), column));
}

// A '\b' in the string is sent as the Backspace key, so one data column can describe typing and
// erasing together: "S\b" types S and then removes it.
void Type(TCDSListView &view, const QString &keys)
{
    for (QChar c : keys) {
        if (c == QLatin1Char('\b'))
            QTest::keyClick(&view, Qt::Key_Backspace);
        else
            QTest::keyClicks(&view, QString(c));
    }
}

// Text ending in "\r\n" gives a last empty element, which is why the expected line lists end with
// "". A lone "\r" would stay inside its line.
QStringList SplitLines(const QByteArray &text)
{
    return QString::fromLatin1(text).split("\r\n");
}

} // namespace

class tst_CDSListView : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::map<TSqlEngine, std::unique_ptr<TTestDatabase>> m_db;
    // Shared by the tests that don't change its rows. Sorting and moving its cursor are allowed,
    // since init() resets the order and cellText() sets the record it needs.
    TClientDataSet m_ds;
    // Declared after the dataset, so that it is destroyed first and doesn't outlive the records it
    // shows.
    std::unique_ptr<TCDSListView> m_view;

    // The reference is valid until m_view is reset, which cleanup() does after each case. Waiting
    // for the window to be exposed matters because the callers click at positions taken from the
    // laid-out header and rows.
    TCDSListView &OpenView()
    {
        m_view = std::make_unique<TCDSListView>();
        DefineColumns(*m_view);
        m_view->resize(600, 300);
        m_view->SetDataset(&m_ds);
        m_view->show();
        QTest::qWaitForWindowExposed(m_view.get());
        return *m_view;
    }

    // Packets of a real table, as a provider hands them out: each call reads
    // the next Count rows after those already sent.
    void ServePackets(TVESKOClientDataSet &ds, TTestDatabase &db, int lastId, int &sent)
    {
        // db and sent are captured by reference, so both must be alive whenever the dataset
        // fetches. lastId is copied and limits the table to its first lastId rows.
        ds.AS_GetRecords = [&db, lastId, &sent](const QString &, int count, int &recsOut, int, const QString &,
                                                TParams &, QVariant &) -> QVariant {
            auto connection = db.Connect();
            auto t = connection->StartTransaction();
            const auto rows = t->SelectRows(
                "select ID, NAME from PASSENGER where ID <= :LAST order by ID offset :SKIP rows fetch next :TAKE rows only",
                {{"LAST", lastId}, {"SKIP", sent}, {"TAKE", count}});
            t->Commit();
            TClientDataSet packet;
            packet.FieldDefs().Add("ID", ftInteger);
            packet.FieldDefs().Add("NAME", ftString, 40);
            packet.CreateDataSet();
            for (const QVariantList &row : rows)
                packet.AppendRecord(row);
            packet.MergeChangeLog();
            // Moves the offset for the next call and reports how many rows came. With 250 rows and
            // packets of 100, sent goes 100, 200, 250 and recsOut is 100, 100, 50.
            sent += int(rows.size());
            recsOut = int(rows.size());
            return QString::fromUtf8(TJSONValue(TDatasetJSONConverter::DatasetToJSON(packet)).ToJSON());
        };
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Has to come before anything reads or writes settings, so that the run works on a file in
        // the temporary directory and leaves the user's own settings alone.
        RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, m_dir.filePath("hkcu.ini"));
        for (TSqlEngine engine : TestDatabases::Engines()) {
            auto db = TestDatabases::CreateEmpty(engine, QStringLiteral("cdslistview"));
            auto connection = db->Connect();
            auto t = connection->StartTransaction();
            t->ExecuteDirect("create table PASSENGER (ID integer not null primary key, NAME varchar(40))");
            // The new table is committed before the insert is prepared, as not every SQL engine
            // lets a transaction use a table it has just created.
            t->Commit();
            t->Start();
            auto insert = t->Prepare("insert into PASSENGER (ID, NAME) values (:ID, :NAME)");
            // Fifty rows more than the 10000 the view shows at first, so that one case can load
            // 10000 records and still have rows left to fetch.
            for (int id = 1; id <= 10050; ++id) {
                insert->SetParam("ID", id);
                // Pads the number to five digits, so ID 150 becomes "Passenger 00150". The packet
                // tests build their expected captions with the same format.
                insert->SetParam("NAME", QStringLiteral("Passenger %1").arg(id, 5, 10, QLatin1Char('0')));
                insert->Execute();
            }
            t->Commit();
            m_db[engine] = std::move(db);
        }
        FillPassengers(m_ds);
    }

    void cleanupTestCase()
    {
        m_view.reset();
        m_db.clear();
        RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, QString());
    }

    // Runs before each data row as well as each plain test. A sort order left on the shared
    // dataset would change which name comes first, and a ColCount left by savedLayout would meet
    // the older entries that olderLayout writes.
    void init()
    {
        m_ds.SetIndexName(QString());
        m_ds.SetIndexFieldNames(QString());
        RegistryStore::Open(RegistryStore::TRoot::CurrentUser)->clear();
    }

    // Runs even when a failed comparison has left the test early, so the view is gone before the
    // next case touches the dataset.
    void cleanup() { m_view.reset(); }

    // A packet of -1 stands for fetching everything at once, and a touchRow of -1 for reading no
    // extra row. records is the expected number of loaded records, items the number of rows the
    // view claims to have.
    void packets_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("packet");
        QTest::addColumn<int>("itemsAtOpen");
        QTest::addColumn<bool>("pressEnd");
        QTest::addColumn<int>("touchRow");
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("items");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toUtf8();
            // 100 records fill the packet of 100, so the end is not yet known and the view assumes
            // 10000 rows while holding 100.
            QTest::newRow(n + ": a full first packet shows 10000 rows") << e << 250 << 100 << 10000 << false << -1 << 100 << 10000;
            // Row 150 counts from zero and lies in the second packet, so one more fetch brings the
            // records to 200. The end is still unknown and the 10000 rows stay.
            QTest::newRow(n + ": a row past the packet fetches the next") << e << 250 << 100 << 10000 << false << 150 << 200 << 10000;
            // End jumps to row 9999, which keeps fetching: 100, 200, then 250 records. The last
            // packet is short, so the row count drops to the 250 that exist.
            QTest::newRow(n + ": no further packet shrinks to the records") << e << 250 << 100 << 10000 << true << -1 << 250 << 250;
            QTest::newRow(n + ": a short first packet opens with its count") << e << 40 << 100 << 40 << false << -1 << 40 << 40;
            QTest::newRow(n + ": every row at once opens with the count") << e << 250 << -1 << 250 << true << -1 << 250 << 250;
            // Row 9999 needs ten packets of 1000. The records then equal the 10000 rows shown
            // while the last packet was still full, so the view adds another 10000 rows.
            QTest::newRow(n + ": records reaching the count add 10000 rows") << e << 10050 << 1000 << 10000 << true << -1 << 10000 << 20000;
        }
    }
    void packets()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, rows);
        QFETCH(int, packet);
        QFETCH(int, itemsAtOpen);
        QFETCH(bool, pressEnd);
        QFETCH(int, touchRow);
        QFETCH(int, records);
        QFETCH(int, items);
        // Declared before the view, so it is destroyed after it.
        TVESKOClientDataSet ds;
        int sent = 0;
        ServePackets(ds, *m_db[engine], rows, sent);
        ds.FieldDefs().Add("ID", ftInteger);
        ds.FieldDefs().Add("NAME", ftString, 40);
        ds.CreateDataSet();
        // A dataset that gets all rows at once has them when it opens.
        ds.PacketRecords = packet > 0 ? packet : rows;
        ds.GetNextPacket();
        // Puts back -1 for the case that fetches everything at once, so the view meets a dataset
        // that expects no further packets.
        ds.PacketRecords = packet;

        TCDSListView view;
        view.QueryColFields().Add("Name", "NAME");
        view.QueryColFields().Add("Id", "ID");
        view.resize(400, 300);
        view.SetDataset(&ds);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Whole rows only: a row shown in part below the last one would
        // fetch the next packet, and how much of it shows depends on the
        // machine's font.
        const int rowHeight = view.visualRect(view.model()->index(0, 0)).height();
        QVERIFY(rowHeight > 0);
        // Takes the part of a row off the window height: with a viewport of 270 and rows of 17
        // pixels, 270 % 17 = 15 pixels go and 15 whole rows remain.
        view.resize(view.width(), view.height() - view.viewport()->height() % rowHeight);
        QTRY_COMPARE(view.viewport()->height() % rowHeight, 0);
        QCOMPARE(view.ItemCount(), itemsAtOpen);

        if (touchRow >= 0) {
            const TCDSListItem item = view.RowItem(touchRow);
            // The first sub-item is the second column, here the ID. IDs start at 1 and rows at 0,
            // so row 150 must show 151.
            QCOMPARE(item.SubItems.value(0), QString::number(touchRow + 1));
        }
        if (pressEnd) {
            view.setFocus();
            QTest::keyClick(&view, Qt::Key_End);
        }
        QTRY_COMPARE(view.ItemCount(), items);
        QCOMPARE(ds.RecordCount(), records);
        // Row records - 1 is the last one already loaded, so reading it needs no fetch and does
        // not disturb the counts just compared.
        QCOMPARE(view.RowItem(records - 1).Caption, QStringLiteral("Passenger %1").arg(records, 5, 10, QLatin1Char('0')));
    }

    // The view is never shown, so the fetch under test comes from the RowItem call alone and its
    // exception arrives here, not in an event handler.
    void packetFailure()
    {
        TSqlEngine engine = TestDatabases::Engines().first();
        TVESKOClientDataSet ds;
        int sent = 0;
        ServePackets(ds, *m_db[engine], 10050, sent);
        ds.FieldDefs().Add("ID", ftInteger);
        ds.FieldDefs().Add("NAME", ftString, 40);
        ds.CreateDataSet();
        ds.PacketRecords = 100;
        ds.GetNextPacket();
        TCDSListView view;
        view.QueryColFields().Add("Name", "NAME");
        view.SetDataset(&ds);
        QCOMPARE(view.ItemCount(), 10000);
        // Replaces the callback after the first packet has been loaded, so that the second fetch
        // fails.
        ds.AS_GetRecords = [](const QString &, int, int &, int, const QString &, TParams &, QVariant &) -> QVariant {
            throw Exception("Connection lost");
        };
        QVERIFY_THROWS_EXCEPTION(Exception, view.RowItem(150));
        // After the failure the view falls back from the assumed 10000 rows to the 100 records it
        // holds, and those stay readable up to row 99.
        QCOMPARE(view.ItemCount(), 100);
        QCOMPARE(view.RowItem(99).Caption, QStringLiteral("Passenger 00100"));
    }

    void savedLayout_data()
    {
        QTest::addColumn<TSavedColumns>("saved"); // (tag, width); tag -1: subkey left out
        QTest::addColumn<int>("colCount");
        QTest::addColumn<bool>("addMissing");
        QTest::addColumn<QList<int>>("excluded");
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<QList<int>>("widths");
        // Definitions run from 0 to 4, so tag 7 matches none. It is passed over without ending the
        // layout, and the column saved after it still shows.
        QTest::newRow("saved column 7 of 5 definitions is skipped")
            << TSavedColumns{{2, 60}, {7, 80}, {0, 110}} << 3 << false << QList<int>{} << QStringList{"2", "0"}
            << QList<int>{60, 110};
        // Definitions 1, 3 and 4 follow the saved ones in definition order. A width of -1 means
        // that none was saved; savedLayout() then takes the definition's width or checks that the
        // heading fits.
        QTest::newRow("definitions not saved are appended when asked")
            << TSavedColumns{{2, 60}, {7, 80}, {0, 110}} << 3 << true << QList<int>{} << QStringList{"2", "0", "1", "3", "4"}
            << QList<int>{60, 110, -1, -1, -1};
        // The first entry wins: the width is 40, and the second entry with 90 adds nothing.
        QTest::newRow("a column saved twice shows once")
            << TSavedColumns{{1, 40}, {1, 90}} << 2 << false << QList<int>{} << QStringList{"1"} << QList<int>{40};
        // Col1 is not written, so reading stops there and Col2, although present, is not used.
        // Contrast this with an unknown tag, which is just skipped.
        QTest::newRow("a missing subkey ends the layout")
            << TSavedColumns{{3, 40}, {-1, 0}, {0, 90}} << 3 << false << QList<int>{} << QStringList{"3"} << QList<int>{40};
        // Exclusion wins over both the saved entry and the adding of missing columns. The 90
        // expected for column 0 is its own defined width, which equals the width saved for the
        // excluded column.
        QTest::newRow("an excluded definition never shows")
            << TSavedColumns{{1, 40}, {2, 90}} << 2 << true << QList<int>{2} << QStringList{"1", "0", "3", "4"}
            << QList<int>{40, 90, -1, -1};
        QTest::newRow("a count past the subkeys reads those there")
            << TSavedColumns{{4, 30}} << 9 << false << QList<int>{} << QStringList{"4"} << QList<int>{30};
        // With no columns counted, the saved entry for tag 4 is not read, and all five definitions
        // show even though adding missing columns is off.
        QTest::newRow("a zero count gives the defined layout")
            << TSavedColumns{{4, 30}} << 0 << false << QList<int>{} << QStringList{"0", "1", "2", "3", "4"}
            << QList<int>{90, -1, 70, -1, -1};
    }
    void savedLayout()
    {
        QFETCH(TSavedColumns, saved);
        QFETCH(int, colCount);
        QFETCH(bool, addMissing);
        QFETCH(QList<int>, excluded);
        QFETCH(QStringList, tags);
        QFETCH(QList<int>, widths);
        {
            auto store = RegistryStore::Open(RegistryStore::TRoot::CurrentUser);
            const QString key = RegistryStore::KeyPath(kRegKey);
            // Writes the count from the data row, not the number of entries, because several cases
            // depend on the two differing.
            store->setValue(key + "/ColCount", colCount);
            for (int i = 0; i < saved.size(); ++i) {
                // Leaves a gap in the numbering: the next entry keeps its own index, so Col2
                // exists while Col1 does not.
                if (saved[i].first < 0)
                    continue;
                store->setValue(key + QStringLiteral("/Col%1/Tag").arg(i), saved[i].first);
                store->setValue(key + QStringLiteral("/Col%1/Width").arg(i), saved[i].second);
            }
        }
        TCDSListView view;
        DefineColumns(view);
        view.SetAddMissingColumns(addMissing);
        TCDSListView::TExcludedColumns ex;
        for (int d : excluded)
            ex.set(size_t(d));
        // The exclusions and the switch for missing columns are set before loading, because
        // loading is what lays the columns out.
        view.SetExcludedColumns(ex);
        view.LoadColumnSettings(kRegKey);
        QCOMPARE(Tags(view), tags);
        for (int i = 0; i < widths.size(); ++i) {
            // For -1 the width is looked up through the tag, since a column's place need not match
            // its definition index. If the definition has no positive width either, the section
            // must be wider than its caption.
            const int expected = widths[i] >= 0 ? widths[i] : view.QueryColFields().Items(view.ColumnTag(i)).Width;
            if (expected > 0)
                QCOMPARE(view.header()->sectionSize(i), expected);
            else  // sized to show its header
                QVERIFY(view.header()->sectionSize(i) > view.fontMetrics().horizontalAdvance(view.ColumnCaption(i)));
        }
    }

    // A column defined narrower than its heading starts wide enough to show the heading.
    void defaultWidthShowsTheHeading()
    {
        TCDSListView view;
        auto &defs = view.QueryColFields();
        defs.Add("Travel Type", "Name").Width = 20;
        defs.Add("City", "City").Width = 70;
        // Nothing is stored under this key, since init() clears the store, so the defined widths
        // apply. Travel Type's 20 pixels have to grow, while the 70 of City must stay exactly as
        // defined.
        view.LoadColumnSettings(QStringLiteral("\\SOFTWARE\\VESKO\\VESKOWIN\\PerUser\\TESTER\\NarrowHeadings"));
        QVERIFY(view.header()->sectionSize(0) >= view.fontMetrics().horizontalAdvance(QStringLiteral("Travel Type")));
        QCOMPARE(view.header()->sectionSize(1), 70);
    }

    // A heading with the agency's word for a check shows the word, and its column has room for it.
    void headingPlaceholderResolved()
    {
        TCDSListView view;
        view.QueryColFields().Add("%STRCHECK% No", "CheckNo").Width = 10;
        view.LoadColumnSettings(QStringLiteral("\\SOFTWARE\\VESKO\\VESKOWIN\\PerUser\\TESTER\\CheckHeading"));
        const QString shown = view.model()->headerData(0, Qt::Horizontal).toString();
        // " No" is three characters long, so a size above 3 proves that some word has taken the
        // placeholder's place and that it wasn't merely removed.
        QVERIFY2(!shown.contains(QLatin1Char('%')) && shown.endsWith(QLatin1String(" No")) && shown.size() > 3, qPrintable(shown));
        QVERIFY(view.header()->sectionSize(0) >= view.fontMetrics().horizontalAdvance(shown));
    }

    // This layout keeps names and widths in two parallel lists, each entry closed by a semicolon.
    // The named columns share out the places they already hold, in the order named, and the others
    // don't move.
    void olderLayout_data()
    {
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QString>("widths");
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<QList<int>>("sizes");
        // City and Name hold places 2 and 0, so City, named first, takes 0 and Name takes 2. City
        // gets its 80, but the 2 for Name is too small and its defined 90 stays.
        QTest::newRow("named columns trade places, a width of 3 or less is not taken")
            << "CITY;NAME;" << "80;2;" << QStringList{"2", "1", "0", "3", "4"} << QList<int>{80, -1, 90, -1, -1};
        // Rec No and Code hold places 1 and 3. Code is named first and takes place 1 with width
        // 44, leaving place 3 and width 55 to Rec No.
        QTest::newRow("lower-case names match, unnamed columns stay")
            << "code;recno;" << "44;55;" << QStringList{"0", "3", "2", "1", "4"} << QList<int>{90, 44, 70, 55, -1};
        QTest::newRow("unknown names are ignored") << "NOPE;" << "10;" << QStringList{"0", "1", "2", "3", "4"}
                                                   << QList<int>{90, -1, 70, -1, -1};
    }
    void olderLayout()
    {
        QFETCH(QString, fields);
        QFETCH(QString, widths);
        QFETCH(QStringList, tags);
        QFETCH(QList<int>, sizes);
        {
            auto store = RegistryStore::Open(RegistryStore::TRoot::CurrentUser);
            const QString key = RegistryStore::KeyPath(kRegKey);
            // No ColCount is written beside these two entries, so the view has just the older form
            // to read.
            store->setValue(key + "/FIELDS", fields);
            store->setValue(key + "/WIDTHS", widths);
        }
        TCDSListView view;
        DefineColumns(view);
        view.LoadColumnSettings(kRegKey);
        QCOMPARE(Tags(view), tags);
        for (int i = 0; i < sizes.size(); ++i) {
            if (sizes[i] > 0)
                QCOMPARE(view.header()->sectionSize(i), sizes[i]);
            else  // sized to show its header
                QVERIFY(view.header()->sectionSize(i) > view.fontMetrics().horizontalAdvance(view.ColumnCaption(i)));
        }
    }

    void layoutComesBack()
    {
        TCDSListView &view = OpenView();
        QCOMPARE(Tags(view), (QStringList{"0", "1", "2", "3", "4"}));
        // The user drags City to the front and widens Name.
        view.header()->moveSection(2, 0);
        // Section 0 is still Name here, because moving a section changes its visual place and not
        // its logical index. Once the view has taken over the new order, Name is section 1, which
        // is where the 123 is looked for.
        view.header()->resizeSection(0, 123);
        QTRY_COMPARE(Tags(view), (QStringList{"2", "0", "1", "3", "4"}));
        QCOMPARE(view.header()->sectionSize(1), 123);
        QCOMPARE(view.RowItem(0).Caption, kCities[0]);
        view.SaveColumnSettings(kRegKey);
        // The first view is gone before the second loads, so the layout can come back only through
        // the store.
        m_view.reset();

        TCDSListView again;
        DefineColumns(again);
        again.LoadColumnSettings(kRegKey);
        again.SetDataset(&m_ds);
        QCOMPARE(Tags(again), (QStringList{"2", "0", "1", "3", "4"}));
        QCOMPARE(again.header()->sectionSize(1), 123);
        // City leads now, so the name is the first sub-item and no longer the caption.
        QCOMPARE(again.RowItem(3).SubItems.value(0), QStringLiteral("BAKER"));
    }

    // level1 is the expected first sort level: the definition index plus one, negative for
    // descending, 0 for no sort. City, index 2, therefore gives 3.
    void headerClicks_data()
    {
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<bool>("allowSort");
        QTest::addColumn<int>("level1");
        QTest::addColumn<QString>("firstName");
        QTest::newRow("one click sorts ascending") << QList<int>{0} << true << 1 << "ADAMS";
        QTest::newRow("two clicks sort descending") << QList<int>{0, 0} << true << -1 << "TURNER";
        QTest::newRow("three clicks ascending again") << QList<int>{0, 0, 0} << true << 1 << "ADAMS";
        QTest::newRow("another header takes over") << QList<int>{0, 2} << true << 3 << "ADAMS";
        QTest::newRow("a column without a field does not sort") << QList<int>{4} << true << 0 << "SMITH";
        QTest::newRow("sorting switched off") << QList<int>{0} << false << 0 << "SMITH";
    }
    void headerClicks()
    {
        QFETCH(QList<int>, clicks);
        QFETCH(bool, allowSort);
        QFETCH(int, level1);
        QFETCH(QString, firstName);
        TCDSListView &view = OpenView();
        view.SetAllowSort(allowSort);
        // A second level and a search key are planted so that the test can see a sorting click
        // clear them. A click that doesn't sort is checked only for its level and the row order.
        view.SortBy[1] = 2;
        view.SearchKey = "X";
        for (int column : clicks)
            ClickHeader(view, column);
        QCOMPARE(view.SortBy[0], level1);
        if (level1 != 0) {
            QCOMPARE(view.SortBy[1], 0);
            QCOMPARE(view.SearchKey, QString());
        }
        QCOMPARE(view.RowItem(0).Caption, firstName);
    }

    void sortLevels()
    {
        TCDSListView &view = OpenView();
        // City ascending, then Name descending. Bergen gives TURNER before ADAMS, then come SNOW
        // and SMYTHE with cities of their own, Oslo gives SMITH before BAKER, and Tromso puts
        // SMALL last.
        view.SortBy = {3, -1, 0, 0, 0};
        view.SortCDS();
        QCOMPARE(Captions(view), (QStringList{"TURNER", "ADAMS", "SNOW", "SMYTHE", "SMITH", "BAKER", "SMALL"}));
        // With no level set, sorting must bring back the order in which the records were added.
        view.SortBy = {0, 0, 0, 0, 0};
        view.SortCDS();
        QCOMPARE(Captions(view), kNames);
    }

    void sortKeepsSelectedRecord()
    {
        TCDSListView &view = OpenView();
        view.SelectRow(4);  // SMALL
        view.RowItem(6);    // a later row filled after the selection moves the cursor
        ClickHeader(view, 0);
        // Ascending order begins ADAMS, BAKER, SMALL, so the selected record moves from row 4 to
        // row 2. Had the view followed the dataset's cursor instead of the selection, it would
        // have landed on another record.
        QCOMPARE(view.ItemIndex(), 2);
        QCOMPARE(view.RowItem(view.ItemIndex()).Caption, QStringLiteral("SMALL"));
    }

    // Compares pictures of the Name heading merely for being different, so the test doesn't depend
    // on how a style or font draws the marks.
    void sortMarks()
    {
        TCDSListView &view = OpenView();
        auto *header = view.header();
        const QRect name(header->sectionViewportPosition(0), 0, header->sectionSize(0), header->height());
        const QImage plain = header->grab(name).toImage();
        ClickHeader(view, 0);
        const QImage up = header->grab(name).toImage();
        ClickHeader(view, 0);
        const QImage down = header->grab(name).toImage();
        // Adds City as a second level without sorting. The mark on Name must change, as it now has
        // to show its rank among several levels.
        view.SortBy[1] = 3;
        header->viewport()->update();
        const QImage numbered = header->grab(name).toImage();
        QVERIFY(up != plain);
        QVERIFY(down != up);
        QVERIFY(numbered != down);
    }

    void incrementalSearch_data()
    {
        QTest::addColumn<int>("headerClicks");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("found");
        QTest::addColumn<QString>("searchKey");
        QTest::newRow("sorted: SM finds the first name at or after SM") << 1 << -1 << "SM" << "SMALL" << "SM";
        // In sorted order SO falls between SNOW and TURNER, so the selection stops at TURNER. That
        // name doesn't start with SO, and the key is cleared.
        QTest::newRow("sorted: a key between names stops at the next") << 1 << -1 << "SO" << "TURNER" << "";
        // Row 5 is SNOW after sorting, yet BAKER at row 1 is found, so a sorted search doesn't go
        // on from the selection.
        QTest::newRow("sorted: the search starts at the top") << 1 << 5 << "B" << "BAKER" << "B";
        // Descending order runs TURNER, SNOW, SMYTHE, so the first name that starts with SM is
        // SMYTHE and not SMALL.
        QTest::newRow("descending: the first name starting with SM") << 2 << -1 << "SM" << "SMYTHE" << "SM";
        QTest::newRow("unsorted: with nothing selected the first row counts") << 0 << -1 << "S" << "SMITH" << "S";
        // SMITH at row 0 is selected and therefore passed over. The next name starting with SM is
        // SMALL at row 4.
        QTest::newRow("unsorted: the search starts after the selection") << 0 << 0 << "SM" << "SMALL" << "SM";
        QTest::newRow("unsorted: nothing found keeps the selection") << 0 << 3 << "Q" << "BAKER" << "";
        // S selects SMALL. Backspace empties the key but leaves the selection where it is.
        QTest::newRow("backspace clears the key") << 1 << -1 << "S\b" << "SMALL" << "";
        QTest::newRow("other keys are ignored") << 1 << -1 << "*SM" << "SMALL" << "SM";
    }
    void incrementalSearch()
    {
        QFETCH(int, headerClicks);
        QFETCH(int, selected);
        QFETCH(QString, keys);
        QFETCH(QString, found);
        QFETCH(QString, searchKey);
        TCDSListView &view = OpenView();
        for (int i = 0; i < headerClicks; ++i)
            ClickHeader(view, 0);
        // Selecting comes after the header clicks, so the number means a row in the sorted list.
        if (selected >= 0)
            view.SelectRow(selected);
        view.setFocus();
        Type(view, keys);
        QCOMPARE(view.SelCount(), 1);
        QCOMPARE(view.RowItem(view.ItemIndex()).Caption, found);
        QCOMPARE(view.SearchKey, searchKey);
    }

    void searchKeyClearedByClick()
    {
        TCDSListView &view = OpenView();
        ClickHeader(view, 0);
        view.setFocus();
        Type(view, "SM");
        QCOMPARE(view.SearchKey, QStringLiteral("SM"));
        // Typing SM has selected SMALL at row 2, so this click on row 0 both moves the selection
        // and ends the search.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(view.model()->index(0, 0)).center());
        QCOMPARE(view.SearchKey, QString());
        QCOMPARE(view.ItemIndex(), 0);
    }

    void exportFile_data()
    {
        QTest::addColumn<bool>("onlySelected");
        QTest::addColumn<bool>("includeHeader");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<QStringList>("lines");
        // With a comma each value is quoted, numbers and headings included. The Code heading comes
        // from the field name because its definition has no caption.
        QTest::newRow("all rows with header, comma quoted")
            << false << true << ","
            << QStringList{R"("Name","Rec No","City","Code","Agent")", R"("SMITH","101","Oslo","1","desk")",
                           R"("ADAMS","102","Bergen","2","desk")", R"("SNOW","103","Line one","3","desk")",
                           R"("BAKER","104","Oslo","1","desk")", R"("SMALL","105","Tromso","2","desk")",
                           R"("TURNER","106","Bergen","3","desk")", R"("SMYTHE","107","Molde","1","desk")", ""};
        // With a tab the values are not quoted. ADAMS comes before SNOW although SNOW was selected
        // first, as rows go out in list order.
        QTest::newRow("selected rows without header start with the first row")
            << true << false << "\t" << QStringList{"ADAMS\t102\tBergen\t2\tdesk", "SNOW\t103\tLine one\t3\tdesk", ""};
    }
    void exportFile()
    {
        QFETCH(bool, onlySelected);
        QFETCH(bool, includeHeader);
        QFETCH(QString, delimiter);
        QFETCH(QStringList, lines);
        TCDSListView &view = OpenView();
        view.SelectRow(2);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ControlModifier, view.visualRect(view.model()->index(1, 0)).center());
        QCOMPARE(view.SelCount(), 2);
        const QString file = m_dir.filePath("export.txt");
        view.ExportToFile(file, onlySelected, delimiter, includeHeader);
        QFile f(file);
        // Opened without text mode, so the "\r\n" line ends reach SplitLines() unconverted on
        // every platform.
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(SplitLines(f.readAll()), lines);
        QVERIFY(view.isEnabled());
    }

    void recNoList_data()
    {
        QTest::addColumn<bool>("onlySelected");
        QTest::addColumn<QList<qint64>>("numbers");
        QTest::newRow("selected rows in list order") << true << QList<qint64>{102, 104, 107};
        QTest::newRow("every row") << false << QList<qint64>{101, 102, 103, 104, 105, 106, 107};
    }
    void recNoList()
    {
        QFETCH(bool, onlySelected);
        QFETCH(QList<qint64>, numbers);
        TCDSListView &view = OpenView();
        // Rows are picked in the order 6, 1, 3, but the numbers must come in list order: 101 + 1,
        // 101 + 3 and 101 + 6 give 102, 104 and 107.
        view.SelectRow(6);
        for (int row : {1, 3})
            QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ControlModifier,
                              view.visualRect(view.model()->index(row, 0)).center());
        // Starts with a stray value to prove that building the list replaces what it held.
        QVector<qint64> list{999};
        view.BuildRecNoList(onlySelected, "RecNo", list);
        QCOMPARE(QList<qint64>(list.begin(), list.end()), numbers);
    }

    void deleteAndAppend()
    {
        // Uses a dataset of its own because rows are deleted, which would spoil the shared one for
        // the other tests.
        TClientDataSet ds;
        FillPassengers(ds);
        TCDSListView view;
        DefineColumns(view);
        view.SetDataset(&ds);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.SelectRow(6);
        view.DeleteFromDataset(6);
        QCOMPARE(view.ItemCount(), 6);
        QCOMPARE(view.ItemIndex(), 5);  // the last row is selected again
        view.SelectRow(1);
        view.DeleteFromDataset(1);
        QCOMPARE(view.ItemCount(), 5);
        QCOMPARE(Captions(view), (QStringList{"SMITH", "SNOW", "BAKER", "SMALL", "TURNER"}));
        // The record is added to the dataset directly. AppendToDataset() then makes the view take
        // in the row, raising its count from 5 to 6.
        ds.AppendRecord({"WALKER", 120, "Oslo", 2});
        view.AppendToDataset();
        QCOMPARE(view.ItemCount(), 6);
        QCOMPARE(view.RowItem(5).Caption, QStringLiteral("WALKER"));
        // Closing empties and disables the view without any call to it, and reopening brings back
        // the six remaining records.
        ds.Close();
        QCOMPARE(view.ItemCount(), 0);
        QVERIFY(!view.isEnabled());
        ds.Open();
        QCOMPARE(view.ItemCount(), 6);
        QVERIFY(view.isEnabled());
    }

    void selectNextPrev()
    {
        TCDSListView &view = OpenView();
        // With nothing selected there is no previous row, while the next one is row 0.
        QVERIFY(!view.SelectPrev());
        QVERIFY(view.SelectNext());
        QCOMPARE(view.ItemIndex(), 0);
        view.SelectRow(6);
        QVERIFY(!view.SelectNext());
        // Reaching row 5 from here also shows that the refused step past the last row left the
        // selection on row 6.
        QVERIFY(view.SelectPrev());
        QCOMPARE(view.ItemIndex(), 5);
    }

    void disabledRowsStayEmpty()
    {
        TCDSListView &view = OpenView();
        view.DisableControls();
        // While controls are disabled a row reads as empty. That empty text must not be kept, as
        // the same row has to show SMITH once they are enabled again.
        QCOMPARE(view.RowItem(0).Caption, QString());
        view.EnableControls();
        QCOMPARE(view.RowItem(0).Caption, QStringLiteral("SMITH"));
    }

    void cellText_data()
    {
        QTest::addColumn<QString>("fieldName");
        QTest::addColumn<QString>("lookupLines");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("errorStart");
        QTest::addColumn<QString>("errorEnd");
        // Lookup lines count from 1: row 1 has Code 2, which picks "Two". In the next case RecNo
        // 102 has no line and gives empty text.
        QTest::newRow("lookup lines by value") << "Code" << "One\nTwo\nThree\n" << 1 << "Two" << "" << "";
        QTest::newRow("lookup value without a line shows nothing") << "RecNo" << "One\nTwo" << 1 << "" << "" << "";
        // A lookup needs a whole number to pick a line, so a text field such as City raises an
        // error that names the field.
        QTest::newRow("lookup lines of a text value") << "City" << "One\nTwo" << 0 << ""
                                                      << "Invalid Integer Field: City" << "";
        QTest::newRow("a field the dataset lacks names the column")
            << "Missing" << "" << 0 << "" << "TCDSListView.GetFieldText Error "
            << ", Column.FieldName = Missing, Column.Tag = 0, Column Index = 0, QueryColFields.FieldName = Missing";
        QTest::newRow("plain field text") << "City" << "" << 3 << "Oslo" << "" << "";
    }
    void cellText()
    {
        QFETCH(QString, fieldName);
        QFETCH(QString, lookupLines);
        QFETCH(int, row);
        QFETCH(QString, text);
        QFETCH(QString, errorStart);
        QFETCH(QString, errorEnd);
        TCDSListView view;
        auto &column = view.QueryColFields().Add("Cell", fieldName);
        if (!lookupLines.isEmpty())
            column.SetLookupString(lookupLines);
        view.SetDataset(&m_ds);
        // GetFieldText() reads the dataset's current record, so the cursor is placed first. Record
        // numbers start at 1, hence row + 1; the argument 0 is the column.
        m_ds.SetRecNo(row + 1);
        if (errorStart.isEmpty()) {
            QCOMPARE(view.GetFieldText(0), text);
            return;
        }
        try {
            view.GetFieldText(0);
            QFAIL("no error");
        } catch (const Exception &e) {
            // Checks just the two ends of the message, leaving the underlying error text between
            // them free.
            QVERIFY2(e.Message().startsWith(errorStart) && e.Message().endsWith(errorEnd), qPrintable(e.Message()));
        }
    }

    void translatedCaption()
    {
        TCDSListView view;
        view.setObjectName("lvQuery");
        view.QueryColFields().Add("%STRARC% No", "Code");
        // Lays out the columns from the definitions, so that there is a heading for the
        // substitution to work on.
        view.LoadColumnSettings();
        FormTranslation::SubstitutePlaceholders(&view, Translate::TranslationManager());
        QVERIFY(!view.ColumnCaption(0).contains('%'));
        // The definition and the shown heading must both carry the translated text, or they would
        // disagree about the column's name.
        QCOMPARE(view.QueryColFields().Items(0).Caption(), view.ColumnCaption(0));
        QVERIFY(view.ColumnCaption(0).endsWith(" No"));
    }

    void doubleClickNeedsSelection()
    {
        TCDSListView &view = OpenView();
        QSignalSpy spy(&view, &TCDSListView::DblClick);
        // Five pixels above the bottom edge lies below the seven rows, so this double click hits
        // no row and leaves nothing selected.
        const QPoint below(10, view.viewport()->height() - 5);
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, below);
        QCOMPARE(spy.count(), 0);
        const QPoint row = view.visualRect(view.model()->index(2, 0)).center();
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, row);
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, row);
        QCOMPARE(spy.count(), 1);
    }
};

// Supplies main() with an application object and runs the private slots, each fed by its _data
// function where there is one. The moc output is included after it because the Q_OBJECT class is
// defined in a source file and not in a header.
QTEST_MAIN(tst_CDSListView)
#include "tst_CDSListView.moc"
