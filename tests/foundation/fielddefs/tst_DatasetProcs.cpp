/*
 * Checks the copying of records between in-memory datasets, the filling in of keys for inserted
 * rows and the reading of change deltas. The tests build their own datasets and share no state, so
 * the order of calls matters only inside a test. Two helpers keep the expectations short: one
 * makes a one-row source whose values reveal which field they came from, the other turns a tree of
 * nested rows into a single string. The nested tests rely on cursors: a nested dataset shows, and
 * appends to, the rows of its parent's current row, so moving the parent changes what the nested
 * one sees.
 */
#include "foundation/datasetjson/DatasetJSONConverter.h"
#include "foundation/dataset/DatasetProcs.h"

#include <QtTest>

namespace {

// Builds a posted one-row dataset of string fields in which a field's value is its own name in
// lower case: Source({"A", "B"}) holds "a" and "b". A value found in a target thus tells which
// source field was picked. Fields are 10 wide, which "Inv_Amount" just fills, so longer names need
// a larger size here.
std::unique_ptr<TClientDataSet> Source(const QStringList &names)
{
    auto ds = std::make_unique<TClientDataSet>();
    for (const QString &n : names)
        ds->FieldDefs().Add(n, ftString, 10);
    ds->CreateDataSet();
    ds->Append();
    for (int i = 0; i < names.size(); ++i)
        ds->Fields(i)->SetAsString(names[i].toLower());
    ds->Post();
    return ds;
}

// "link[nested rows]" per row, nested tables walked through their cursors.
QString Links(TClientDataSet &Ds)
{
    // The walk moves the cursor of Ds and of the nested datasets below it and leaves them on a
    // first row, so a test must check a cursor position before calling this. A row without nested
    // rows gives empty brackets, as in "5[]".
    QStringList rows;
    for (Ds.First(); !Ds.Eof(); Ds.Next()) {
        // The nested tables spell this field "LINK" and "link" as well, so the recursion depends
        // on a lookup that ignores case.
        QString row = Ds.FieldByName(QStringLiteral("Link"))->AsString();
        for (int i = 0; i < Ds.FieldCount(); ++i)
            if (Ds.Fields(i)->DataType() == ftDataSet)
                row += QLatin1Char('[') + Links(*static_cast<TDataSetField *>(Ds.Fields(i))->NestedDataSet()) +
                       QLatin1Char(']');
        rows << row;
    }
    Ds.First();
    return rows.join(QLatin1Char(' '));
}

} // namespace

// A slot ending in _data supplies the rows for the slot of the same name, which then runs once per
// row. There are no member fields, so nothing carries over from one run to the next.
class TestDatasetProcs : public QObject
{
    Q_OBJECT
private slots:
    // With the prefix "Inv" and the target field "Amount", the source names are tried in the order
    // Inv_Amount, In_Amount, I_Amount, Amount. The rows drop the leading candidates one after
    // another, so the next one has to win. In the last row X_Amount is there to be ignored, as "X"
    // is no shortened form of "Inv".
    void prefixFallback_data()
    {
        QTest::addColumn<QStringList>("sourceFields");
        QTest::addColumn<QString>("copied");
        QTest::newRow("whole prefix") << QStringList{"Inv_Amount", "In_Amount", "Amount"} << "inv_amount";
        QTest::newRow("prefix cut by one") << QStringList{"In_Amount", "I_Amount", "Amount"} << "in_amount";
        QTest::newRow("first character") << QStringList{"I_Amount", "Amount"} << "i_amount";
        QTest::newRow("plain name last") << QStringList{"Amount", "X_Amount"} << "amount";
    }
    void prefixFallback()
    {
        QFETCH(QStringList, sourceFields);
        QFETCH(QString, copied);
        auto src = Source(sourceFields);
        TClientDataSet target;
        target.FieldDefs().Add(QStringLiteral("Amount"), ftString, 10);
        target.CreateDataSet();
        // Starts out empty and is filled by the call with the field mapping it worked out.
        DatasetProcs::IntArray map;
        QVERIFY(DatasetProcs::CopyDatasetRecord(*src, target, {}, QString(), QStringLiteral("Inv"), false, false, map));
        QCOMPARE(target.FieldByName(QStringLiteral("Amount"))->AsString(), copied);
    }

    // The steps build on each other: they share the source row, the target and the map, so the
    // expected record counts include what earlier calls appended.
    void copyRules()
    {
        auto src = Source({"A", "B"});
        TClientDataSet target;
        target.FieldDefs().Add(QStringLiteral("A"), ftString, 10);
        target.FieldDefs().Add(QStringLiteral("B"), ftFloat);
        target.FieldDefs().Add(QStringLiteral("C"), ftString, 10);
        target.CreateDataSet();
        DatasetProcs::IntArray map;
        try {
            // Field C has no counterpart in the source and is not excluded, which is an error
            // rather than a field left null. The later count of 1 also shows that this failed call
            // left no row behind.
            DatasetProcs::CopyDatasetRecord(*src, target, {}, QString(), QString(), false, false, map);
            QFAIL("no error");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), QStringLiteral("CopyDatasetRecord: Field Not Found:  C"));
        }
        // Emptied so that the next call works out the mapping anew, this time with the exclusions,
        // instead of going on from whatever the failed call left.
        map.clear();
        Misc::ParseStr exclude;
        // The blanks and the lower case must not matter: " c " still excludes C. The entry "x"
        // names no field of the target and does no harm.
        exclude.Parse(QStringLiteral(" c ,x"), QStringLiteral(","));
        DatasetProcs::CopyDatasetRecord(*src, target, exclude, QString(), QString(), false, false, map);
        // The map has an entry for each target field, the excluded C among them.
        QCOMPARE(int(map.size()), 3);
        QCOMPARE(target.FieldByName(QStringLiteral("B"))->AsFloat(), 0.0);  // "b" is no number
        // A row whose mapped fields are all null is skipped unless asked for.
        src->Edit();
        // Both mapped fields have to be null for the row to count as empty; C has no source and
        // plays no part in that.
        src->Fields(0)->Clear();
        src->Fields(1)->Clear();
        src->Post();
        // The exclusion list is empty here, yet C raises no error, because the map filled by the
        // call before is used again. With an empty map this call would fail like the first one.
        DatasetProcs::CopyDatasetRecord(*src, target, {}, QString(), QString(), false, false, map);
        QCOMPARE(target.RecordCount(), 1);
        DatasetProcs::CopyDatasetRecord(*src, target, {}, QString(), QString(), true, true, map);
        QCOMPARE(target.RecordCount(), 2);
        // The current row is the one just appended from a null A, so with both flags set the null
        // does not arrive as a null.
        QCOMPARE(target.FieldByName(QStringLiteral("A"))->IsNull(), false);
        // Two entries cannot describe a target of three fields, and a map that doesn't fit is
        // refused rather than used in part.
        DatasetProcs::IntArray wrong{0, 1};
        QVERIFY_THROWS_EXCEPTION(Exception, DatasetProcs::CopyDatasetRecord(*src, target, {}, {}, {}, true, true, wrong));
    }

    // Rows read for a bulk append land exactly as rows copied one by one.
    void bulkAppendMatchesCopy_data()
    {
        // The rows give no expected result: the record-by-record copy provides it, so a new type
        // pair needs only its source type, value and target type. Types travel as int and are cast
        // back where the fields are defined.
        QTest::addColumn<int>("sourceType");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("targetType");
        QTest::newRow("string") << int(ftString) << QVariant(QStringLiteral("abc")) << int(ftString);
        QTest::newRow("empty string") << int(ftString) << QVariant(QString(QLatin1String(""))) << int(ftString);
        QTest::newRow("null string") << int(ftString) << QVariant() << int(ftString);
        QTest::newRow("number as text") << int(ftLargeint) << QVariant(qint64(42)) << int(ftString);
        QTest::newRow("float as text") << int(ftFloat) << QVariant(2.5) << int(ftString);
        QTest::newRow("date as text") << int(ftDate) << QVariant(QDate(2026, 3, 1)) << int(ftString);
        // 2 to the power of 40 is 1099511627776, too large for 32 bits, so a detour through a
        // plain integer would show.
        QTest::newRow("largeint") << int(ftLargeint) << QVariant(qint64(1) << 40) << int(ftLargeint);
        QTest::newRow("text to largeint") << int(ftString) << QVariant(QStringLiteral("17")) << int(ftLargeint);
        QTest::newRow("null largeint") << int(ftLargeint) << QVariant() << int(ftLargeint);
        QTest::newRow("float") << int(ftFloat) << QVariant(1.25) << int(ftFloat);
        QTest::newRow("no number as float") << int(ftString) << QVariant(QStringLiteral("x")) << int(ftFloat);
        QTest::newRow("currency") << int(ftCurrency) << QVariant(qint64(12345)) << int(ftCurrency);
        QTest::newRow("text to currency") << int(ftString) << QVariant(QStringLiteral("12.34")) << int(ftCurrency);
        QTest::newRow("integer") << int(ftInteger) << QVariant(7) << int(ftInteger);
        QTest::newRow("boolean") << int(ftBoolean) << QVariant(true) << int(ftBoolean);
        QTest::newRow("date") << int(ftDate) << QVariant(QDate(2026, 3, 1)) << int(ftDate);
        QTest::newRow("memo") << int(ftMemo) << QVariant(QStringLiteral("long text")) << int(ftMemo);
    }
    // Fills one target with CopyDatasetRecord and another through AppendStoredRows with
    // ReadDatasetRecord, then compares the maps, positions, change counts and stored cells of the
    // two.
    void bulkAppendMatchesCopy()
    {
        QFETCH(int, sourceType);
        QFETCH(QVariant, value);
        QFETCH(int, targetType);
        TClientDataSet src;
        src.FieldDefs().Add(QStringLiteral("K"), ftInteger);
        src.FieldDefs().Add(QStringLiteral("V"), TFieldType(sourceType), sourceType == ftString ? 20 : 0);
        src.FieldDefs().Add(QStringLiteral("Skip"), ftString, 5);
        src.CreateDataSet();
        for (int k = 1; k <= 3; ++k) {
            src.Append();
            src.Fields(0)->SetAsInteger(k);
            // An invalid QVariant, as in the "null string" and "null largeint" rows, leaves the
            // field null. K still has a value, so the row as a whole is not an empty one.
            src.Fields(1)->SetValue(value);
            src.Fields(2)->SetAsString(QStringLiteral("s"));
            src.Post();
        }
        // V and K stand in the opposite order to the source, so copying by position would put the
        // number K into V. The Nested field has no source counterpart and, unlike the plain field
        // C in copyRules, causes no error.
        auto makeTarget = [&](TClientDataSet &t) {
            t.FieldDefs().Add(QStringLiteral("V"), TFieldType(targetType), targetType == ftString ? 20 : 0);
            t.FieldDefs().Add(QStringLiteral("K"), ftInteger);
            t.FieldDefs().Add(QStringLiteral("Skip"), ftString, 5);
            t.FieldDefs().Add(QStringLiteral("Nested"), ftDataSet);
            t.CreateDataSet();
            // Turned off before any row arrives, so that appended rows are stored as unchanged
            // ones. The change counts of 0 further down depend on it.
            t.SetLogChanges(false);
        };
        Misc::ParseStr exclude;
        exclude.Parse(QStringLiteral("SKIP"), QStringLiteral(","));
        TClientDataSet copied, bulk;
        makeTarget(copied);
        makeTarget(bulk);
        DatasetProcs::IntArray copyMap, bulkMap;
        // The first pass fills copyMap and the later ones reuse it.
        for (src.First(); !src.Eof(); src.Next())
            DatasetProcs::CopyDatasetRecord(src, copied, exclude, QString(), QString(), true, false, copyMap);
        // The loop above left the source at its end; without the rewind the callback would return
        // false at once and bulk would stay empty.
        src.First();
        QVERIFY(bulk.BulkAppendable());
        // The callback delivers one row per call by filling values and returning true, and ends
        // the append by returning false. It has to move the source on itself, or it would deliver
        // the first row forever.
        bulk.AppendStoredRows([&](std::vector<QVariant> &values) {
            if (src.Eof())
                return false;
            DatasetProcs::ReadDatasetRecord(src, bulk, exclude, QString(), bulkMap, values);
            src.Next();
            return true;
        });
        QCOMPARE(bulkMap, copyMap);
        QCOMPARE(bulk.RecordCount(), copied.RecordCount());
        QCOMPARE(bulk.RecNo(), copied.RecNo());
        QCOMPARE(bulk.ChangeCount(), 0);
        QCOMPARE(copied.ChangeCount(), 0);
        // Compares the stores directly, as reading through fields could convert values and hide a
        // difference.
        for (int row = 0; row < copied.Store()->RowCount(); ++row) {
            QCOMPARE(bulk.Store()->Meta[size_t(row)].Status, copied.Store()->Meta[size_t(row)].Status);
            for (int f = 0; f < copied.FieldCount(); ++f) {
                const QVariant a = bulk.Store()->Cell(row, f), b = copied.Store()->Cell(row, f);
                // The type is checked separately because QVariant may find numbers of different
                // types equal, such as an int 42 and a qint64 42.
                QCOMPARE(a.metaType(), b.metaType());
                QCOMPARE(a, b);
            }
        }
    }

    // Zero and negative keys stand for rows that have no key yet. Only inserted rows among them
    // get one, and they all get the same value.
    void assignInsertedRowKeys()
    {
        TClientDataSet ds;
        ds.FieldDefs().Add(QStringLiteral("Key"), ftLargeint);
        TFieldDef &n = ds.FieldDefs().Add(QStringLiteral("Lines"), ftDataSet);
        n.ChildDefs().Add(QStringLiteral("Key"), ftLargeint);
        n.ChildDefs().Add(QStringLiteral("Parent_LinkNo"), ftLargeint);
        ds.CreateDataSet();
        ds.SetLogChanges(false);
        ds.AppendRecord({qint64(0)});  // unchanged row: untouched
        ds.SetLogChanges(true);
        // Sorting by the very field being assigned makes rows move during the walk. The order is
        // -3, -2, 0, 7; once -3 becomes 100 it jumps behind 7, and a walk that simply stepped on
        // from there would miss -2.
        ds.SetIndexFieldNames(QStringLiteral("Key"));
        ds.AppendRecord({qint64(-2)});
        ds.AppendRecord({qint64(-3)});
        ds.AppendRecord({qint64(7)});
        // Makes the row with key -2 current, so that the lines appended below become its children
        // and AssignInsertedChildKeys works on them.
        ds.Locate(QStringLiteral("Key"), qint64(-2));
        TClientDataSet *lines = static_cast<TDataSetField *>(ds.FieldByName(QStringLiteral("Lines")))->NestedDataSet();
        lines->AppendRecord({qint64(-4), qint64(-2)});
        lines->AppendRecord({qint64(-5), qint64(-2)});
        lines->First();
        // Writes 500 into the link field of both inserted lines of the current row, replacing the
        // -2 they were given.
        DatasetProcs::AssignInsertedChildKeys(ds, QStringLiteral("Lines"), QStringLiteral("Parent_LinkNo"), 500);
        QCOMPARE(lines->FieldByName(QStringLiteral("Parent_LinkNo"))->AsLargeInt(), 500);
        lines->Last();
        QCOMPARE(lines->FieldByName(QStringLiteral("Parent_LinkNo"))->AsLargeInt(), 500);
        DatasetProcs::AssignInsertedRowKeys(ds, QStringLiteral("Key"), true, 100);
        QStringList keys;
        // Without the index the rows come in the order they were appended, which the expected list
        // follows: the unchanged 0 stays, -2 and -3 become 100, and 7 already was a key.
        for (ds.SetIndexFieldNames(QString()), ds.First(); !ds.Eof(); ds.Next())
            keys << ds.FieldByName(QStringLiteral("Key"))->AsString();
        QCOMPARE(keys.join(QLatin1Char(',')), QStringLiteral("0,100,100,7"));
    }

    void insertedRowKeysInNestedTables_data()
    {
        QTest::addColumn<bool>("inDelta");
        QTest::addColumn<bool>("recursive");
        QTest::addColumn<bool>("noteRequired");
        QTest::addColumn<QString>("links");
        QTest::newRow("delta, every level") << true << true << false << "7[100[100]] 100[100[100 3] 5[]]";
        // Only the top row turns from 0 to 100; the placeholders 0, -1 and -2 below it remain.
        QTest::newRow("delta, first level only") << true << false << false << "7[0[-1]] 100[-2[0 3] 5[]]";
        QTest::newRow("dataset, every level") << false << true << false << "7[7[] 100[100]] 100[100[100 3] 5[]]";
        // The links stay unused in this case, as the test returns after checking the error.
        QTest::newRow("delta, a required value missing") << true << true << true << "";
    }
    // Rows of a delta get their keys as through a cursor: inserted rows with
    // no key yet, at every level when asked, and a post's checks first.
    void insertedRowKeysInNestedTables()
    {
        QFETCH(bool, inDelta);
        QFETCH(bool, recursive);
        QFETCH(bool, noteRequired);
        QFETCH(QString, links);
        TClientDataSet ds;
        ds.FieldDefs().Add(QStringLiteral("Link"), ftLargeint);
        TFieldDefs &lineDefs = ds.FieldDefs().Add(QStringLiteral("Lines"), ftDataSet).ChildDefs();
        // The key field is spelt differently at the three levels, while the call names it "Link":
        // it has to be found regardless of case.
        lineDefs.Add(QStringLiteral("LINK"), ftLargeint);
        TFieldDefs &partDefs = lineDefs.Add(QStringLiteral("Parts"), ftDataSet).ChildDefs();
        partDefs.Add(QStringLiteral("link"), ftInteger);
        partDefs.Add(QStringLiteral("Note"), ftString, 10);
        ds.CreateDataSet();
        TClientDataSet *lines = static_cast<TDataSetField *>(ds.FieldByName(QStringLiteral("Lines")))->NestedDataSet();
        TClientDataSet *parts = static_cast<TDataSetField *>(lines->FieldByName(QStringLiteral("Parts")))->NestedDataSet();
        ds.SetLogChanges(false);
        ds.AppendRecord({qint64(7)});
        lines->AppendRecord({qint64(7)});
        ds.SetLogChanges(true);
        // The cursor of ds is still on row 7, so this logged line goes under an unchanged parent.
        lines->AppendRecord({qint64(0)});
        // Leaves Note null, the one part to do so; the case with a required value depends on it.
        parts->AppendRecord({-1});
        ds.AppendRecord({qint64(0)});
        lines->AppendRecord({qint64(-2)});
        parts->AppendRecord({0, QStringLiteral("x")});
        parts->AppendRecord({3, QStringLiteral("y")});
        lines->AppendRecord({qint64(5)});
        // Index 1 leads from Lines to Parts to Note. The flag is set only after the rows are in,
        // since posting the part without a note would fail otherwise, and before the delta is
        // taken, so that the delta knows of it.
        if (noteRequired)
            ds.FieldDefs().Items(1).ChildDefs().Items(1).ChildDefs().Items(1).Required = true;
        std::unique_ptr<TClientDataSet> delta = ds.Delta();
        TClientDataSet &target = inDelta ? *delta : ds;
        if (noteRequired) {
            try {
                // The error names Note, a field two levels below the top one, so the checks of a
                // post reach the nested rows whose keys are assigned.
                DatasetProcs::AssignInsertedRowKeys(target, QStringLiteral("Link"), true, 100);
                QFAIL("no error");
            } catch (const EDatabaseError &e) {
                QCOMPARE(e.Message(), QStringLiteral("Field 'Note' must have a value"));
            }
            return;
        }
        DatasetProcs::AssignInsertedRowKeys(target, QStringLiteral("Link"), recursive, 100);
        // Has to come before Links, which itself goes back to the first row. The walk that assigns
        // keys must leave the cursor at the start.
        QCOMPARE(target.RecNo(), 1);
        QCOMPARE(Links(target), links);
        // The parts' key column is an integer one: the key is stored as one.
        if (recursive) {
            // Goes to the inserted top row, its first line and its first part, whose key went from
            // 0 to 100. Without recursion the parts are not touched, so there would be nothing to
            // check.
            target.Last();
            TClientDataSet *l = static_cast<TDataSetField *>(target.FieldByName(QStringLiteral("Lines")))->NestedDataSet();
            l->First();
            TClientDataSet *p = static_cast<TDataSetField *>(l->FieldByName(QStringLiteral("Parts")))->NestedDataSet();
            p->First();
            QCOMPARE(p->FieldByName(QStringLiteral("LINK"))->Value().typeId(), QMetaType::Int);
        }
    }

    // Reads a delta made of one edited and one inserted row. The edited row takes two records,
    // first the old state and then the modified one, so the delta has three to step through.
    void deltaFieldReading()
    {
        TClientDataSet ds;
        ds.FieldDefs().Add(QStringLiteral("A"), ftString, 10);
        ds.FieldDefs().Add(QStringLiteral("N"), ftInteger);
        ds.FieldDefs().Add(QStringLiteral("B"), ftBlob);
        ds.CreateDataSet();
        ds.SetLogChanges(false);
        ds.AppendRecord({QStringLiteral("x"), 5});
        ds.SetLogChanges(true);
        ds.Edit();
        ds.FieldByName(QStringLiteral("N"))->SetAsInteger(6);
        ds.Post();
        ds.AppendRecord({QString(), 9});
        auto d = ds.Delta();
        d->First();
        d->Next();  // the modified record
        // A was not edited, yet its value can be read from the modified record, and two lines
        // below it does not count as modified. N went from 5 to 6 and does.
        QCOMPARE(DatasetProcs::GetDeltaFieldValueAsString(*d, QStringLiteral("A")), QStringLiteral("x"));
        QCOMPARE(DatasetProcs::GetDeltaFieldValueAsInteger(*d, QStringLiteral("N")), 6);
        QVERIFY(!DatasetProcs::DeltaFieldModified(*d, QStringLiteral("A")));
        QVERIFY(DatasetProcs::DeltaFieldModified(*d, QStringLiteral("N")));
        QVERIFY(TDatasetJSONConverter::DatasetFieldsModified(*d));
        d->Next();  // the inserted record: an empty text is no change
        QCOMPARE(d->UpdateStatus(), usInserted);
        QVERIFY(!DatasetProcs::DeltaFieldModified(*d, QStringLiteral("A")));
        QVERIFY(DatasetProcs::DeltaFieldModified(*d, QStringLiteral("N")));
    }

    void copyToClientDataset()
    {
        auto src = Source({"A", "B"});
        // Has no field definitions of its own, so CopyToClientDataset has to create the structure
        // as well as the row.
        TClientDataSet target;
        DatasetProcs::CopyToClientDataset(*src, target);
        QCOMPARE(target.RecordCount(), 1);
        QCOMPARE(target.ChangeCount(), 0);
        QCOMPARE(target.FieldByName(QStringLiteral("B"))->AsString(), QStringLiteral("b"));
    }

    // Rows come in the source's order, nested ones under their own row, nulls
    // stay null, and nothing is logged as a change.
    void copyToClientDatasetKeepsOrderAndNestedRows()
    {
        TClientDataSet src;
        src.FieldDefs().Add(QStringLiteral("Name"), ftString, 20);
        TFieldDefs &child = src.FieldDefs().Add(QStringLiteral("level2"), ftDataSet).ChildDefs();
        child.Add(QStringLiteral("Fare"), ftLargeint);
        child.Add(QStringLiteral("Code"), ftString, 3);
        src.CreateDataSet();
        TClientDataSet &nested = *static_cast<TDataSetField *>(src.FieldByName(QStringLiteral("level2")))->NestedDataSet();
        const QList<std::pair<QString, QList<QVariantList>>> rows = {
            {QStringLiteral("Adams"), {{100, QStringLiteral("JFK")}, {200, QVariant()}}},
            {QStringLiteral("Brown"), {}},
            {QStringLiteral("Cole"), {{300, QStringLiteral("LAX")}}}};
        for (const auto &[name, fares] : rows) {
            src.Append();
            src.FieldByName(QStringLiteral("Name"))->SetAsString(name);
            // The parent row is posted before its nested rows are appended, so that they have a
            // row to belong to. Brown gets none, which covers an empty nested table.
            src.Post();
            for (const QVariantList &fare : fares)
                nested.AppendRecord(fare);
        }
        // Name is also passed as the descending field, so the source runs Cole, Brown, Adams, the
        // reverse of the order of entry. A copy made in order of entry would start with Adams and
        // fail.
        src.AddIndex(QStringLiteral("ByName"), QStringLiteral("Name"), {}, QStringLiteral("Name"));
        src.SetIndexName(QStringLiteral("ByName"));

        TClientDataSet target;
        DatasetProcs::CopyToClientDataset(src, target);
        QCOMPARE(target.ChangeCount(), 0);
        // Fetched once and valid for the whole loop: it shows the nested rows of whichever row
        // target is on.
        TClientDataSet &copied = *static_cast<TDataSetField *>(target.FieldByName(QStringLiteral("level2")))->NestedDataSet();
        QStringList seen;
        for (target.First(); !target.Eof(); target.Next()) {
            QStringList fares;
            for (copied.First(); !copied.Eof(); copied.Next())
                fares << copied.FieldByName(QStringLiteral("Fare"))->AsString() + u'/'
                             + (copied.FieldByName(QStringLiteral("Code"))->IsNull() ? QStringLiteral("null")
                                                                                      : copied.FieldByName(QStringLiteral("Code"))->AsString());
            seen << target.FieldByName(QStringLiteral("Name"))->AsString() + u'[' + fares.join(u';') + u']';
        }
        QCOMPARE(seen, (QStringList{QStringLiteral("Cole[300/LAX]"), QStringLiteral("Brown[]"),
                                    QStringLiteral("Adams[100/JFK;200/null]")}));
    }

    // The copy must come out the same whether or not the target has a handler for new records.
    void copiedNestedRowsBelongToTheCopy_data()
    {
        QTest::addColumn<bool>("withEvents");
        QTest::newRow("plain target") << false;
        QTest::newRow("target with record events") << true;
    }
    // Nested rows copied at every level are the copy's own, unchanged ones:
    // a later change of a nested row is logged in the copy, counted, undone
    // and shown in its delta like any other, and the source is left alone.
    void copiedNestedRowsBelongToTheCopy()
    {
        QFETCH(bool, withEvents);
        TClientDataSet src;
        src.FieldDefs().Add(QStringLiteral("Link"), ftLargeint);
        TFieldDefs &lineDefs = src.FieldDefs().Add(QStringLiteral("Lines"), ftDataSet).ChildDefs();
        lineDefs.Add(QStringLiteral("Link"), ftLargeint);
        lineDefs.Add(QStringLiteral("Parts"), ftDataSet).ChildDefs().Add(QStringLiteral("Link"), ftInteger);
        src.CreateDataSet();
        TClientDataSet *lines = static_cast<TDataSetField *>(src.FieldByName(QStringLiteral("Lines")))->NestedDataSet();
        TClientDataSet *parts = static_cast<TDataSetField *>(lines->FieldByName(QStringLiteral("Parts")))->NestedDataSet();
        src.AppendRecord({qint64(1)});
        lines->AppendRecord({qint64(10)});
        parts->AppendRecord({100});
        parts->AppendRecord({101});
        lines->AppendRecord({qint64(11)});
        src.AppendRecord({qint64(2)});
        // Row 2 is left without lines, and the line appended next belongs to row 3, which is
        // current by then.
        src.AppendRecord({qint64(3)});
        lines->AppendRecord({qint64(30)});
        const QString links = QStringLiteral("1[10[100 101] 11[]] 2[] 3[30[]]");

        TClientDataSet target;
        int newRecords = 0;
        if (withEvents)
            target.OnNewRecord = [&newRecords](TClientDataSet &) { ++newRecords; };
        DatasetProcs::CopyToClientDataset(src, target);
        // The handler runs once for each of the three top rows; the nested rows do not add to the
        // count.
        QCOMPARE(newRecords, withEvents ? 3 : 0);
        QCOMPARE(Links(target), links);
        QCOMPARE(target.ChangeCount(), 0);
        QCOMPARE(target.SavePoint(), 0);

        TClientDataSet *copiedLines = static_cast<TDataSetField *>(target.FieldByName(QStringLiteral("Lines")))->NestedDataSet();
        TClientDataSet *copiedParts =
            static_cast<TDataSetField *>(copiedLines->FieldByName(QStringLiteral("Parts")))->NestedDataSet();
        target.First();
        copiedLines->First();
        copiedParts->Last();
        QCOMPARE(copiedParts->UpdateStatus(), usUnmodified);
        copiedParts->Edit();
        copiedParts->FieldByName(QStringLiteral("Link"))->SetAsInteger(102);
        copiedParts->Post();
        // The edit was made two levels down, yet it counts as a change of the top dataset.
        QCOMPARE(target.ChangeCount(), 1);
        std::unique_ptr<TClientDataSet> delta = target.Delta();
        QCOMPARE(Links(*delta), QStringLiteral("1[10[101 102]]"));
        // Cancelling at the top must also undo the nested edit, turning 102 back into 101.
        target.CancelUpdates();
        QCOMPARE(target.ChangeCount(), 0);
        QCOMPARE(Links(target), links);
        // Checked last, after the edit and the undo, so that a nested row still shared with the
        // source would show up.
        QCOMPARE(Links(src), links);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc include below it is
// required because the Q_OBJECT class is defined in a .cpp file, and its name has to follow the
// name of this file.
QTEST_GUILESS_MAIN(TestDatasetProcs)
#include "tst_DatasetProcs.moc"
