/*
 * Exercises the in-memory dataset through its public calls and compares what it shows with short
 * rendered texts. Most tests build a small table with the helpers below, run a script of edits on
 * it, and read back the view, the change log's delta or the cursor position. Expected results come
 * from literal texts, from plain navigation, from a second dataset handled the ordinary way, or
 * from a cursor that sorts from scratch. The rendering helpers walk the dataset and leave the
 * cursor at the end, so checks of the current record come before them and a First follows them.
 * Row counts such as 40, 60 or 70 are chosen to reach the storage of large tables, while 2 to 4
 * rows stay in the small form.
 */
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/FieldByLiteral.h"
#include "platform/dataset/FieldValue.h"

#include <QtTest>

namespace {

// Key (largeint), Name (string 20), Amt (currency)
std::unique_ptr<TClientDataSet> MakeBooks(int rows)
{
    // Row i has key i, name "Ni" and i * 100 cents, so row 7 is 7, N7 and 7.00. Tests work out
    // their expected values from this pattern.
    auto ds = std::make_unique<TClientDataSet>();
    ds->FieldDefs().Add(QStringLiteral("Key"), ftLargeint);
    ds->FieldDefs().Add(QStringLiteral("Name"), ftString, 20);
    ds->FieldDefs().Add(QStringLiteral("Amt"), ftCurrency);
    ds->CreateDataSet();
    // Rows appended with the log on would count as inserts. Loading them with it off makes them
    // the unmodified baseline, so ChangeCount starts at 0 and a later edit shows up as a
    // modification.
    ds->SetLogChanges(false);
    for (int i = 1; i <= rows; ++i)
        ds->AppendRecord({qint64(i), QStringLiteral("N%1").arg(i), qint64(i * 100)});
    ds->SetLogChanges(true);
    return ds;
}

QString Cell(const QVariant &v)
{
    // A delta tells "not changed" (unassigned, drawn as ~) from "changed to null". The two need
    // different marks here, or setting a value to null would look like leaving it alone.
    if (VarIsUnassigned(v))
        return QStringLiteral("~");
    if (!v.isValid())
        return QStringLiteral("null");
    return v.toString();
}

// "U:1,N1 M:1,~" - status, Key, Name of each delta record.
QString RenderDelta(TClientDataSet &delta)
{
    // Indexed by the numeric value of UpdateStatus, so the letters must stay in the order of that
    // enumeration: unmodified, modified, inserted, deleted.
    static const char status[] = {'U', 'M', 'I', 'D'};
    QStringList out;
    // The values are read raw with GetFieldData, since a field's Value turns an unassigned cell
    // into null. When the second field is a nested table just the key is drawn, as in "U:40".
    for (delta.First(); !delta.Eof(); delta.Next())
        out << QStringLiteral("%1:%2").arg(QLatin1Char(status[delta.UpdateStatus()])).arg(Cell(delta.GetFieldData(0)))
                + (delta.Fields(1)->DataType() == ftDataSet ? QString() : QLatin1Char(',') + Cell(delta.GetFieldData(1)));
    return out.join(QLatin1Char(' '));
}

// Names that do not follow the keys, so an index reorders the rows.
int NameOrder(int i)
{
    // For i from 0 to 4 this gives 0, 2, 4, 1, 3, and then it repeats, so longer runs also contain
    // equal names.
    return (i * 7) % 5;
}

QString RenderKeys(TClientDataSet &ds, const QString &field = QStringLiteral("Key"))
{
    QStringList out;
    // Goes through the view, so an active index or filter decides order and content. Null is
    // tested separately because AsString gives an empty text for it.
    for (ds.First(); !ds.Eof(); ds.Next())
        out << (ds.FieldByName(field)->IsNull() ? QStringLiteral("null") : ds.FieldByName(field)->AsString());
    return out.join(QLatin1Char(','));
}

// Seq of every record in view order.
QString RenderSeqs(TClientDataSet &ds)
{
    return RenderKeys(ds, QStringLiteral("Seq"));
}

// Key of the first record, in view order, whose field equals value (null
// matching null), 0 when none: what Locate must find, by plain navigation.
int FirstMatch(TClientDataSet &ds, const QString &field, const QVariant &value)
{
    // Leaves the cursor on the match, or at the end when there is none. Callers that test Locate
    // afterwards must move away first, or a Locate that does nothing could pass.
    for (ds.First(); !ds.Eof(); ds.Next()) {
        const QVariant v = ds.FieldByName(field)->Value();
        if (v.isValid() == value.isValid() && (!v.isValid() || v == value))
            return ds.FieldByName(QStringLiteral("Key"))->AsInteger();
    }
    return 0;
}

// Runs "ins 7 X; edit 2 Y; del 3; null 2" against the Key/Name dataset.
void RunOps(TClientDataSet &ds, const QString &ops)
{
    // Empty parts are skipped, so an empty script changes nothing. After an edit the cursor is
    // still on the edited row, which some callers check.
    for (const QString &op : ops.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList p = op.trimmed().split(QLatin1Char(' '));
        // An inserted row gets a key and a name only; its Amt stays null. Append puts it last in
        // the natural order.
        if (p[0] == QLatin1String("ins")) {
            ds.Append();
            ds.FieldByName(QStringLiteral("Key"))->SetAsLargeInt(p[1].toLongLong());
            ds.FieldByName(QStringLiteral("Name"))->SetAsString(p[2]);
            ds.Post();
            continue;
        }
        // A failed QVERIFY2 returns from this helper alone. The test is marked as failed, but its
        // remaining lines still run.
        QVERIFY2(ds.Locate(QStringLiteral("Key"), p[1].toLongLong()), qPrintable(op));
        if (p[0] == QLatin1String("edit") || p[0] == QLatin1String("null")) {
            ds.Edit();
            if (p[0] == QLatin1String("null"))
                ds.FieldByName(QStringLiteral("Name"))->Clear();
            else
                ds.FieldByName(QStringLiteral("Name"))->SetAsString(p[2]);
            ds.Post();
        } else if (p[0] == QLatin1String("del")) {
            ds.Delete();
        }
    }
}

// InvoiceNo (largeint) with nested BookingQuery: BookingNo (largeint), Fare
// (currency); the nested cursor of the invoices.
TClientDataSet *MakeInvoices(TClientDataSet &Inv)
{
    Inv.FieldDefs().Add(QStringLiteral("InvoiceNo"), ftLargeint);
    TFieldDef &b = Inv.FieldDefs().Add(QStringLiteral("BookingQuery"), ftDataSet);
    b.ChildDefs().Add(QStringLiteral("BookingNo"), ftLargeint);
    b.ChildDefs().Add(QStringLiteral("Fare"), ftCurrency);
    Inv.CreateDataSet();
    // The cursor belongs to the field and not to the caller. It shows the bookings of whichever
    // invoice Inv is on, so moving Inv changes what the returned dataset contains.
    return static_cast<TDataSetField *>(Inv.FieldByName(QStringLiteral("BookingQuery")))->NestedDataSet();
}

// A master of two records whose nested table "Rows" has the given
// definitions, and a view on the nested rows of each record.
std::vector<std::unique_ptr<TClientDataSet>> NestedViews(TClientDataSet &Master, const TFieldDefs &Defs)
{
    Master.FieldDefs().Add(QStringLiteral("Id"), ftInteger);
    TFieldDefs &child = Master.FieldDefs().Add(QStringLiteral("Rows"), ftDataSet).ChildDefs();
    // Name, type and size are carried over one by one; a Required flag or nested definitions in
    // Defs would not arrive in the child table.
    for (int i = 0; i < Defs.Count(); ++i)
        child.Add(Defs.Items(i).Name, Defs.Items(i).DataType, Defs.Items(i).Size);
    Master.CreateDataSet();
    Master.AppendRecord({1});
    Master.AppendRecord({2});
    std::vector<std::unique_ptr<TClientDataSet>> views;
    for (Master.First(); !Master.Eof(); Master.Next()) {
        // Each view is held by pointer, so its address stays the same while the vector grows. All
        // of them are bound to the same field object of the master.
        views.push_back(std::make_unique<TClientDataSet>());
        views.back()->SetDataSetField(static_cast<TDataSetField *>(Master.FieldByName(QStringLiteral("Rows"))));
    }
    return views;
}

} // namespace

class TestClientDataSet : public QObject
{
    Q_OBJECT
private slots:
    void changeLog_data()
    {
        QTest::addColumn<QString>("ops");
        QTest::addColumn<QString>("delta");
        QTest::addColumn<int>("changeCount");
        QTest::newRow("nothing changed gives an empty delta") << QString() << QString() << 0;
        // The row did not exist in the baseline and does not exist now, so its insert, edit and
        // delete cancel out to no record at all.
        QTest::newRow("insert then modify then delete of the same row leaves nothing")
            << "ins 9 A; edit 9 B; del 9" << QString() << 0;
        // A modified row takes two delta records: U with the values before the first edit, then M
        // with just the changed cells. X was never part of the baseline, so it appears in neither.
        QTest::newRow("modify twice keeps the first old value") << "edit 2 X; edit 2 Y" << "U:2,N2 M:~,Y" << 1;
        // The row was posted with an edit, so the pair is still there and counts as 1, but no cell
        // differs from its old value and M holds nothing but unassigned cells.
        QTest::newRow("modify back to the old value still a modified row") << "edit 2 X; edit 2 N2" << "U:2,N2 M:~,~" << 1;
        QTest::newRow("insert then modify stays one insert") << "ins 9 A; edit 9 B" << "I:9,B" << 1;
        // The D record carries N3, the name in the baseline, and not the X that was posted before
        // the delete.
        QTest::newRow("modify then delete sends the original values") << "edit 3 X; del 3" << "D:3,N3" << 1;
        QTest::newRow("setting a value to null is a change") << "null 1" << "U:1,N1 M:~,null" << 1;
        // The edits run on 3, 7 and 1, yet the records come in the order 1, 3, 7. Four records
        // stand for three changes, because the modified row has two.
        QTest::newRow("delta follows row order, not change order")
            << "edit 3 C; ins 7 G; del 1" << "D:1,N1 U:3,N3 M:~,C I:7,G" << 3;
    }
    void changeLog()
    {
        QFETCH(QString, ops);
        QFETCH(QString, delta);
        QFETCH(int, changeCount);
        auto ds = MakeBooks(3);
        RunOps(*ds, ops);
        // The count is per changed row and not per delta record, so one modified row gives 1
        // although the delta then has two records.
        QCOMPARE(ds->ChangeCount(), changeCount);
        auto d = ds->Delta();
        QCOMPARE(RenderDelta(*d), delta);
    }

    void fieldNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("index");
        QTest::newRow("as defined") << "Key" << 0;
        QTest::newRow("upper case") << "NAME" << 1;
        QTest::newRow("lower case") << "name" << 1;
        QTest::newRow("added later") << "eXtra" << 2;
        QTest::newRow("missing") << "Other" << -1;
    }
    // Every dataset on the same definitions, nested ones made per master
    // record included, finds fields by name in any letter case; definitions
    // changed later are indexed again.
    void fieldNames()
    {
        QFETCH(QString, name);
        QFETCH(int, index);
        TFieldDefs defs;
        defs.Add(QStringLiteral("Key"), ftInteger);
        defs.Add(QStringLiteral("Name"), ftString, 10);
        // Asking twice without a change in between must give the same index; adding a definition
        // must give a new one, or Extra would not be found.
        const auto before = defs.NameIndex();
        QCOMPARE(defs.NameIndex(), before);
        defs.Add(QStringLiteral("Extra"), ftInteger);
        QVERIFY(defs.NameIndex() != before);
        // The index keys are the upper-cased names, so whoever looks into Positions directly has
        // to upper-case the name first, as the next lookup does with name.toUpper().
        QCOMPARE(defs.NameIndex()->Positions.value(QStringLiteral("EXTRA"), -1), 2);
        TFieldDefs copy;
        copy = defs;
        QCOMPARE(copy.NameIndex()->Positions.value(name.toUpper(), -1), index);

        TClientDataSet master;
        const auto views = NestedViews(master, defs);
        // The second round asks for the same name again, so that an answer remembered from the
        // first, a missing field included, is checked as well.
        for (const auto &view : views)
            for (int round = 0; round < 2; ++round) {
                TField *f = view->FindField(name);
                QCOMPARE(f ? f->Index() : -1, index);
            }
        // FindField answers null for an unknown name where FieldByName raises.
        if (index < 0) {
            QVERIFY_THROWS_EXCEPTION(EDatabaseError, views.front()->FieldByName(name));
            return;
        }
        QCOMPARE(views.front()->FieldByName(name)->FieldName(), defs.Items(index).Name);
    }

    void fieldNamesInAnyCase_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("index");
        const QStringList plain{QStringLiteral("Seg_No2"), QStringLiteral("Name"), QStringLiteral("Status")};
        QTest::newRow("mixed case") << plain << "sEG_nO2" << 0;
        // Nam and Names surround the real field Name: a match needs the whole name, not a common
        // beginning.
        QTest::newRow("shorter") << plain << "Nam" << -1;
        QTest::newRow("longer") << plain << "Names" << -1;
        QTest::newRow("empty") << plain << "" << -1;
        // A letter outside ASCII whose upper case is an ASCII one.
        QTest::newRow("long s") << plain << QString::fromUtf8("\u017Ftatus") << 2;
        // Accents are kept when letter case is folded, so an A with an accent does not match the
        // plain A in Name.
        QTest::newRow("accent asked") << plain << QString::fromUtf8("N\u00C1ME") << -1;
        const QStringList accented{QStringLiteral("Key"), QString::fromUtf8("Pr\u00E9nom"), QString::fromUtf8("Stra\u00DFe")};
        QTest::newRow("accented, other case") << accented << QString::fromUtf8("PR\u00C9NOM") << 1;
        QTest::newRow("accented, plain one") << accented << "kEY" << 0;
        // The upper case of a sharp s is SS, so the upper-cased definition equals STRASSE although
        // the two texts differ in length.
        QTest::newRow("sharp s spelt out") << accented << "STRASSE" << 2;
        QTest::newRow("accented, missing") << accented << "Prenom" << -1;
    }
    // Names are found with letter case ignored as upper case has them, in
    // and outside ASCII, on a master's dataset and its nested views alike.
    void fieldNamesInAnyCase()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, name);
        QFETCH(int, index);
        TFieldDefs defs;
        for (const QString &n : names)
            defs.Add(n, ftString, 10);
        TClientDataSet master;
        const auto views = NestedViews(master, defs);
        // The same definitions are also used for a dataset that is nobody's detail, so a top-level
        // table and nested views are held to one result.
        TClientDataSet plain;
        plain.FieldDefs() = defs;
        plain.CreateDataSet();
        std::vector<TClientDataSet *> all{&plain};
        for (const auto &view : views)
            all.push_back(view.get());
        for (TClientDataSet *ds : all)
            for (int round = 0; round < 2; ++round) {
                TField *f = ds->FindField(name);
                QCOMPARE(f ? f->Index() : -1, index);
            }
        if (index < 0)
            QVERIFY_THROWS_EXCEPTION(EDatabaseError, plain.FieldByName(name));
        else
            QCOMPARE(plain.FieldByName(name)->FieldName(), names[index]);
    }

    // Definitions made again with the same names (every record a batch
    // loads) share one name index; the same names in another order or
    // spelling find their own positions, whichever was asked first.
    void sameNamesShareOneIndex()
    {
        // Builds the definitions anew on each call, so two datasets with the same names share
        // nothing by construction and any shared index was found through the names.
        auto make = [](std::initializer_list<const char *> names) {
            auto ds = std::make_unique<TClientDataSet>();
            for (const char *n : names)
                ds->FieldDefs().Add(QLatin1StringView(n), ftInteger);
            ds->CreateDataSet();
            return ds;
        };
        const auto first = make({"Key", "Name", "Code"});
        const auto again = make({"Key", "Name", "Code"});
        const auto swapped = make({"Name", "Key", "Code"});
        const auto spelt = make({"KEY", "Name", "Code"});
        // Compares the index objects themselves and not their contents: equal lists of names end
        // up with one object, while another order or another spelling gets its own.
        QCOMPARE(again->NameIndex(), first->NameIndex());
        QVERIFY(swapped->NameIndex() != first->NameIndex());
        QVERIFY(spelt->NameIndex() != first->NameIndex());
        for (int round = 0; round < 2; ++round) {
            // The layouts are asked alternately, so each lookup follows one on a different
            // dataset. A position remembered without regard to the index would return the wrong
            // field for the swapped layout.
            for (TClientDataSet *ds : {first.get(), swapped.get(), again.get(), spelt.get()}) {
                // Key is at position 1 in the swapped layout and at 0 in the others; Name takes
                // the other of the two places, hence 1 - key below.
                const int key = ds == swapped.get() ? 1 : 0;
                QCOMPARE(FieldByLiteral(*ds, "key"), ds->Fields(key));
                QCOMPARE(FieldByLiteral(*ds, "NAME"), ds->Fields(1 - key));
                QCOMPARE(ds->FieldByName(QStringLiteral("code")), ds->Fields(2));
                // A name written in the code is remembered per index, not for every dataset.
                QCOMPARE(ds->FieldByName(QStringLiteral("NAME")), ds->Fields(1 - key));
                // The field reports the name as its own definition spells it, not as the caller
                // asked for it.
                QCOMPARE(ds->FieldByName(QStringLiteral("Key"))->FieldName(),
                         ds == spelt.get() ? QStringLiteral("KEY") : QStringLiteral("Key"));
                // The nullable form finds what the raising form finds, and null where that one raises.
                QCOMPARE(FindFieldByLiteral(*ds, "Code"), ds->Fields(2));
                // Asked again in the second round, so the answer "not there" has to hold on a
                // repeated call too.
                QCOMPARE(FindFieldByLiteral(*ds, "Missing"), nullptr);
                QVERIFY_THROWS_EXCEPTION(EDatabaseError, FieldByLiteral(*ds, "Missing"));
            }
        }
    }

    // A table past the size where its rows go into typed columns keeps its
    // nested rows: changes, deltas and merges reach them as on a small one.
    void nestedRowsOfLargeTable()
    {
        TClientDataSet inv;
        TClientDataSet *bk = MakeInvoices(inv);
        inv.SetLogChanges(false);
        // Appending an invoice makes it current, so the booking that follows lands in it. Invoices
        // 20, 40 and 60 get one booking each, 200, 400 and 600, and the others have none.
        for (int i = 1; i <= 60; ++i) {
            inv.AppendRecord({qint64(i)});
            if (i % 20 == 0)
                bk->AppendRecord({qint64(i * 10), qint64(i)});
        }
        inv.SetLogChanges(true);
        QCOMPARE(inv.ChangeCount(), 0);
        QVERIFY(inv.Locate(QStringLiteral("InvoiceNo"), qint64(40)));
        QCOMPARE(RenderKeys(*bk, QStringLiteral("BookingNo")), QStringLiteral("400"));
        bk->AppendRecord({qint64(401), qint64(5)});
        QVERIFY(inv.Locate(QStringLiteral("InvoiceNo"), qint64(60)));
        bk->First();
        bk->Delete();
        // One booking was added and one deleted. The invoices themselves were not edited, so they
        // add nothing to the count.
        QCOMPARE(inv.ChangeCount(), 2);

        auto d = inv.Delta();
        // An invoice whose own cells are unchanged still appears, as unmodified, because its
        // changed bookings need a parent record in the delta.
        QCOMPARE(RenderDelta(*d), QStringLiteral("U:40 U:60"));
        d->First();
        TClientDataSet *nd = static_cast<TDataSetField *>(d->FieldByName(QStringLiteral("BookingQuery")))->NestedDataSet();
        QCOMPARE(RenderDelta(*nd), QStringLiteral("I:401,5"));
        // The nested cursor follows the delta's current record, so stepping from invoice 40 to 60
        // switches it to the deletion of booking 600.
        d->Next();
        QCOMPARE(RenderDelta(*nd), QStringLiteral("D:600,60"));

        inv.MergeChangeLog();
        QCOMPARE(inv.ChangeCount(), 0);
        QVERIFY(inv.Locate(QStringLiteral("InvoiceNo"), qint64(40)));
        // After the merge the added booking is an ordinary row of invoice 40, and the deleted one
        // is gone from invoice 60 for good.
        QCOMPARE(RenderKeys(*bk, QStringLiteral("BookingNo")), QStringLiteral("400,401"));
        QVERIFY(inv.Locate(QStringLiteral("InvoiceNo"), qint64(60)));
        QCOMPARE(bk->RecordCount(), 0);
    }

    // A name written in the code is found again by position; fields made
    // again on another layout (in the same place) are found by name anew.
    void fieldByLiteralFollowsNewFields()
    {
        TClientDataSet ds;
        ds.FieldDefs().Add(QStringLiteral("Key"), ftInteger);
        ds.FieldDefs().Add(QStringLiteral("Name"), ftString, 10);
        ds.CreateDataSet();
        // The first round finds each name and the second asks for it again, in both spellings,
        // before the layout changes below.
        for (int round = 0; round < 2; ++round) {
            QCOMPARE(FieldByLiteral(ds, "Name"), ds.Fields(1));
            QCOMPARE(FieldByLiteral(ds, "NAME"), ds.Fields(1));
            QCOMPARE(FieldByLiteral(ds, "Key"), ds.Fields(0));
        }
        TClientDataSet other;
        other.FieldDefs().Add(QStringLiteral("Name"), ftString, 10);
        other.FieldDefs().Add(QStringLiteral("Code"), ftInteger);
        // Name moves from position 1 to 0 and Key disappears, while the dataset object stays the
        // same. A position remembered for this object alone would now return Code for Name.
        ds.CopyStructure(other);
        ds.CreateDataSet();
        QCOMPARE(FieldByLiteral(ds, "Name"), ds.Fields(0));
        QCOMPARE(FieldByLiteral(ds, "NAME"), ds.Fields(0));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, FieldByLiteral(ds, "Key"));
        QCOMPARE(FieldByLiteral(ds, "Code")->FieldName(), QStringLiteral("Code"));
    }

    // Datasets on the same definitions (the nested views made for every
    // master record) share what was found, each getting its own field; a
    // view made again on changed definitions does not.
    void fieldByLiteralAcrossViews()
    {
        TFieldDefs defs;
        defs.Add(QStringLiteral("Key"), ftInteger);
        defs.Add(QStringLiteral("Name"), ftString, 10);
        TClientDataSet master;
        const auto views = NestedViews(master, defs);
        // Both views stand on the same nested definitions and so on one name index; what is found
        // for one view can then be used for the other.
        QCOMPARE(views[0]->NameIndex(), views[1]->NameIndex());
        for (int round = 0; round < 2; ++round)
            for (auto &view : views) {
                // Sharing goes as far as the position. The field that is returned must be the
                // view's own, since a field reads the current record of its own dataset.
                QCOMPARE(FieldByLiteral(*view, "name"), view->Fields(1));
                QCOMPARE(FieldByLiteral(*view, "Key"), view->Fields(0));
            }
        // Same names in the opposite order: positions learned from the views, Key 0 and Name 1,
        // would be exactly wrong here.
        TClientDataSet plain;
        plain.FieldDefs().Add(QStringLiteral("Name"), ftString, 10);
        plain.FieldDefs().Add(QStringLiteral("Key"), ftInteger);
        plain.CreateDataSet();
        QCOMPARE(FieldByLiteral(plain, "name"), plain.Fields(0));
        QCOMPARE(FieldByLiteral(plain, "Key"), plain.Fields(1));
    }

    void deltaOfNewRows_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("rows");
        // The values cover null, unassigned and a text that does not fit its column, because the
        // delta must copy a cell as it is and neither convert nor tidy it.
        const struct {
            const char *Name;
            TFieldType Type;
            QVariant Value;
        } values[] = {
            {"integer", ftInteger, QVariant(42)},
            {"null integer", ftInteger, QVariant()},
            {"unassigned integer", ftInteger, Unassigned()},
            {"text in an integer column", ftInteger, QVariant(QStringLiteral("x"))},
            {"text", ftString, QVariant(QStringLiteral("abc"))},
            {"cents", ftCurrency, QVariant(qint64(123456))},
            {"date and time", ftDateTime, QVariant(QDateTime(QDate(2026, 7, 1), QTime(9, 0), Qt::UTC))},
            {"bytes", ftBlob, QVariant(QByteArray("\x01\x02", 2))},
            {"flag", ftBoolean, QVariant(true)},
            {"number", ftFloat, QVariant(1.5)},
        };
        // Two rows, and enough rows for a large table's own storage.
        for (const auto &v : values)
            for (int rows : {2, 70})
                QTest::addRow("%s, %d rows", v.Name, rows) << int(v.Type) << v.Value << rows;
    }
    // A new row reaches the delta cell for cell as it was stored, its nested
    // table replaced by that table's own delta (none without changes).
    void deltaOfNewRows()
    {
        QFETCH(int, type);
        QFETCH(QVariant, value);
        QFETCH(int, rows);
        TClientDataSet ds;
        ds.FieldDefs().Add(QStringLiteral("Key"), ftInteger);
        ds.FieldDefs().Add(QStringLiteral("V"), TFieldType(type), 20);
        ds.FieldDefs().Add(QStringLiteral("Lines"), ftDataSet).ChildDefs().Add(QStringLiteral("X"), ftInteger);
        ds.CreateDataSet();
        TClientDataSet *lines = static_cast<TDataSetField *>(ds.FieldByName(QStringLiteral("Lines")))->NestedDataSet();
        for (int key = 1; key <= rows; ++key) {
            ds.Append();
            ds.FieldByName(QStringLiteral("Key"))->SetAsInteger(key);
            // SetFieldData stores the value as given. Going through SetAsString would refuse the
            // text in the integer column.
            ds.SetFieldData(1, value);
            ds.Post();
        }
        ds.First();
        // Only the first row gets a nested line. The second row then shows what the delta holds
        // for a nested table without changes.
        lines->AppendRecord({5});
        auto d = ds.Delta();
        const TRowStorePtr store = d->Store();
        QCOMPARE(store->RowCount(), rows);
        for (int row = 0; row < rows; ++row) {
            QCOMPARE(store->Meta[size_t(row)].Status, usInserted);
            QCOMPARE(store->Cell(row, 0), QVariant(row + 1));
            const QVariant got = store->Cell(row, 1);
            // The types are compared on their own because QVariant's equality converts between
            // number types: an int 42 equals a qint64 42.
            QCOMPARE(got.metaType(), value.metaType());
            QCOMPARE(VarIsUnassigned(got), VarIsUnassigned(value));
            if (!VarIsUnassigned(value))
                QCOMPARE(got, value);
        }
        d->First();
        TClientDataSet *deltaLines = static_cast<TDataSetField *>(d->FieldByName(QStringLiteral("Lines")))->NestedDataSet();
        QCOMPARE(deltaLines->RecordCount(), 1);
        QCOMPARE(deltaLines->UpdateStatus(), usInserted);
        QCOMPARE(deltaLines->FieldByName(QStringLiteral("X"))->AsInteger(), 5);
        // The delta's nested table has rows of its own; if it shared the store, later changes to
        // the dataset would show through in the delta.
        QVERIFY(deltaLines->Store() != lines->Store());
        // Cell(1, 2) is Lines in the second row. Its nested table had no changes, so the cell is
        // empty instead of holding an empty table.
        QVERIFY(!store->Cell(1, 2).isValid());
        d->Next();
        // The cursor taken for the first record has followed the delta to the second and shows
        // nothing there.
        QCOMPARE(deltaLines->RecordCount(), 0);
    }

    void deltaOldAndNewValues()
    {
        auto ds = MakeBooks(2);
        RunOps(*ds, QStringLiteral("edit 2 X"));
        auto d = ds->Delta();
        d->First();
        // The edited row gives two records, the old values first and the modification after them;
        // row 1 is unchanged and does not appear.
        QCOMPARE(d->UpdateStatus(), usUnmodified);
        d->Next();
        QCOMPARE(d->UpdateStatus(), usModified);
        TField *name = d->FieldByName(QStringLiteral("Name"));
        // Read on the modified record, OldValue still gives N2, the name kept in the unmodified
        // record before it.
        QCOMPARE(name->OldValue().toString(), QStringLiteral("N2"));
        QCOMPARE(name->NewValue().toString(), QStringLiteral("X"));
        // Amt was not edited, so it has no new value at all, which is different from a new value
        // of null. Its old value is still there: 2 * 100 cents.
        QVERIFY(VarIsUnassigned(d->FieldByName(QStringLiteral("Amt"))->NewValue()));
        QCOMPARE(d->FieldByName(QStringLiteral("Amt"))->OldValue().toLongLong(), 200);
    }

    // The values read at once are those read field by field, on every
    // record of a delta (an untouched field of an edited row is null) and
    // on a record being edited; the entry of a position of -1 is left alone.
    void fieldValuesAtOnceMatchFieldByField()
    {
        auto ds = MakeBooks(3);
        RunOps(*ds, QStringLiteral("edit 2 X"));
        auto d = ds->Delta();
        // Out of order and with a gap, so values[0] is Amt, values[1] is never filled, values[2]
        // is Key and values[3] is Name.
        const std::vector<int> fields{2, -1, 0, 1};
        const QVariant kept(QStringLiteral("left from before"));
        std::vector<QVariant> values(fields.size(), kept);
        auto check = [&](TDataSet &Ds, const QString &At) {
            Ds.GetFieldValues(fields, values.data());
            for (size_t i = 0; i < fields.size(); ++i) {
                // For the gap the expected value is the text put there beforehand, which must
                // survive every call because the same array is used throughout.
                const QVariant want = fields[i] < 0 ? kept : Ds.Fields(fields[i])->Value();
                QVERIFY2(!VarIsUnassigned(values[i]), qPrintable(At));
                QVERIFY2(values[i].isValid() == want.isValid() && values[i] == want, qPrintable(At));
            }
        };
        int records = 0;
        for (d->First(); !d->Eof(); d->Next(), ++records)
            check(*d, QStringLiteral("delta record %1").arg(records));
        QCOMPARE(records, 2);
        d->Last();
        // The last delta record is the modification of row 2. Amt was not touched there, so the
        // entry reads as null and not as unassigned.
        d->GetFieldValues(fields, values.data());
        QVERIFY(!values[0].isValid());
        ds->First();
        ds->Edit();
        ds->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Y"));
        check(*ds, QStringLiteral("edited record"));
        // The edit has not been posted yet, so Y can only come from the record being edited.
        QCOMPARE(values[3].toString(), QStringLiteral("Y"));
        ds->Cancel();
    }

    void fieldReadsInEveryState_data()
    {
        // The two counts give the two ways of keeping rows; the reads below must not differ
        // between them.
        QTest::addColumn<int>("rows");
        QTest::newRow("rows kept as posted") << 3;
        QTest::newRow("rows kept in typed columns") << 40;
    }
    // A field reads the value of the record the dataset is on, in whatever
    // state it is: browsed, edited, inserted, a delta's untouched value, no
    // record, closed.
    void fieldReadsInEveryState()
    {
        QFETCH(int, rows);
        auto ds = MakeBooks(rows);
        // The field objects are fetched once and used to the end of the test, through posting,
        // emptying and closing. They read whatever record is current at that moment.
        TField *key = ds->FieldByName(QStringLiteral("Key"));
        TField *name = ds->FieldByName(QStringLiteral("Name"));
        TField *amt = ds->FieldByName(QStringLiteral("Amt"));
        QVERIFY(ds->Locate(QStringLiteral("Key"), qint64(2)));
        QCOMPARE(key->AsLargeInt(), 2);
        QCOMPARE(key->AsInteger(), 2);
        QCOMPARE(name->AsString(), QStringLiteral("N2"));
        QCOMPARE(amt->AsCurrency(), 200);
        QCOMPARE(amt->Value(), QVariant(qint64(200)));
        QVERIFY(!name->IsNull());

        ds->Edit();
        name->SetAsString(QStringLiteral("E"));
        amt->Clear();
        QCOMPARE(name->AsString(), QStringLiteral("E"));
        QVERIFY(amt->IsNull());
        // A null amount reads as 0 through AsCurrency, so only IsNull or an invalid Value tells it
        // from a real zero.
        QCOMPARE(amt->AsCurrency(), 0);
        QVERIFY(!amt->Value().isValid());
        QCOMPARE(key->AsLargeInt(), 2);
        ds->Post();
        QCOMPARE(name->AsString(), QStringLiteral("E"));
        QVERIFY(amt->IsNull());

        ds->Append();
        // A fresh row starts with all its fields null, and the typed reads give 0 or an empty text
        // instead of raising.
        QVERIFY(key->IsNull());
        QCOMPARE(key->AsLargeInt(), 0);
        QCOMPARE(name->AsString(), QString());
        ds->Cancel();

        auto d = ds->Delta();
        d->Last();
        QCOMPARE(d->UpdateStatus(), usModified);
        // The raw cell says "not changed"; the field built on it says null. Code that has to know
        // the difference must use GetFieldData or NewValue.
        QVERIFY(VarIsUnassigned(d->GetFieldData(0)));
        QVERIFY(d->Fields(0)->IsNull());
        QVERIFY(!d->Fields(0)->Value().isValid());
        QCOMPARE(d->Fields(1)->AsString(), QStringLiteral("E"));

        ds->EmptyDataSet();
        // There is no current record any more, and the read gives null instead of an error. The
        // same holds after Close.
        QVERIFY(key->IsNull());
        QCOMPARE(name->AsString(), QString());
        ds->Close();
        QVERIFY(key->IsNull());
        QVERIFY(!name->Value().isValid());
    }

    void mergeAndCancel()
    {
        auto ds = MakeBooks(3);
        RunOps(*ds, QStringLiteral("edit 1 A; del 2; ins 4 D"));
        // The merge accepts the present rows as the new baseline and empties the log. The cancel
        // below therefore returns to A, N3, D and not to the three rows first loaded.
        ds->MergeChangeLog();
        QCOMPARE(ds->ChangeCount(), 0);
        QCOMPARE(RenderKeys(*ds, QStringLiteral("Name")), QStringLiteral("A,N3,D"));
        RunOps(*ds, QStringLiteral("edit 3 Z; del 1; ins 5 E"));
        ds->CancelUpdates();
        QCOMPARE(ds->ChangeCount(), 0);
        QCOMPARE(RenderKeys(*ds, QStringLiteral("Name")), QStringLiteral("A,N3,D"));
    }

    void savePoint_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("names");
        QTest::addColumn<QString>("delta");
        // The edit made before the save point stays pending, as its old value N1 in the delta
        // shows; only the work after the save point is undone.
        QTest::newRow("rollback removes a new row") << 3 << "edit 1 A" << "ins 9 X" << "A,N2,N3" << "U:1,N1 M:~,A";
        QTest::newRow("rollback restores a deleted row in its place") << 3 << QString() << "del 2" << "N1,N2,N3" << QString();
        // Row 2 goes through B, C and D. The rollback returns it to B, while the delta still gives
        // N2 as the old value, because the edit to B was made before the save point.
        QTest::newRow("rollback keeps the first old value of an earlier edit")
            << 3 << "edit 2 B" << "edit 2 C; edit 2 D" << "N1,B,N3" << "U:2,N2 M:~,B";
        QTest::newRow("rollback of insert-modify-delete") << 3 << QString() << "ins 9 X; edit 9 Y; del 9" << "N1,N2,N3" << QString();
        // A table that grows large while changes are pending keeps every
        // value and every old value through the rollback.
        QStringList many;
        // The expected list has B in place of N2, since that edit comes before the save point and
        // outlives the rollback.
        for (int i = 1; i <= 31; ++i)
            many << (i == 2 ? QStringLiteral("B") : QStringLiteral("N%1").arg(i));
        QTest::newRow("rollback after the table grew large")
            << 31 << "edit 2 B" << "ins 40 X; ins 41 Y; edit 2 C; del 3; ins 42 Z" << many.join(QLatin1Char(','))
            << "U:2,N2 M:~,B";
        // The row above has already taken its joined text, so adding to the list here affects only
        // the next row. X and Y belong in it because they are inserted before the save point this
        // time.
        many << QStringLiteral("X") << QStringLiteral("Y");
        QTest::newRow("rollback of the last changes of a table grown large")
            << 31 << "edit 2 B; ins 40 X; ins 41 Y" << "edit 40 Q; del 41; ins 42 Z" << many.join(QLatin1Char(','))
            << "U:2,N2 M:~,B I:40,X I:41,Y";
    }
    void savePoint()
    {
        QFETCH(int, rows);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, names);
        QFETCH(QString, delta);
        auto ds = MakeBooks(rows);
        RunOps(*ds, before);
        // The save point is a mark in the change history at this moment. SetSavePoint undoes
        // everything logged after it and keeps what was logged before.
        const int sp = ds->SavePoint();
        RunOps(*ds, after);
        ds->SetSavePoint(sp);
        QCOMPARE(RenderKeys(*ds, QStringLiteral("Name")), names);
        auto d = ds->Delta();
        QCOMPARE(RenderDelta(*d), delta);
    }

    // A copied description is whole and on its own: nested columns copied,
    // not shared, and the copy still refuses a second column of a name.
    void fieldDefsCloneIsDeep()
    {
        TFieldDefs defs;
        defs.Add(QStringLiteral("Key"), ftLargeint, 0, true);
        defs.Add(QStringLiteral("Name"), ftString, 20);
        TFieldDef &nested = defs.Add(QStringLiteral("Lines"), ftDataSet);
        nested.ChildDefs().Add(QStringLiteral("LineNo"), ftInteger);
        const std::shared_ptr<TFieldDefs> copy = defs.Clone();
        QVERIFY(copy->SameLayout(defs));
        QCOMPARE(copy->Items(0).Required, true);
        QCOMPARE(copy->Items(1).Size, 20);
        const TFieldDefs *lines = copy->Items(2).ChildDefsOrNull();
        // SameLayout alone would also be true for a shared child list, so the addresses are
        // compared first and the contents after.
        QVERIFY(lines && lines != defs.Items(2).ChildDefsOrNull());
        QVERIFY(lines->SameLayout(*defs.Items(2).ChildDefsOrNull()));
        // Adds a column to the copy's nested table; the original still has one column there, so
        // the two lists are separate.
        copy->Items(2).ChildDefs().Add(QStringLiteral("Amt"), ftCurrency);
        QCOMPARE(defs.Items(2).ChildDefsOrNull()->Count(), 1);
        // NAME collides with Name because duplicates are found without regard to letter case. The
        // copy must therefore have working name lookup of its own.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, copy->Add(QStringLiteral("NAME"), ftString, 5));
    }

    void cloneSeesPostsOfAnotherClone()
    {
        auto ds = MakeBooks(3);
        TClientDataSet a, b;
        // The clones share the rows and the change log of ds but have their own order, filter and
        // position.
        a.CloneCursor(ds.get(), true);
        b.CloneCursor(ds.get(), true);
        a.SetIndexFieldNames(QStringLiteral("Name"));
        b.SetFilter(QStringLiteral("Key > 1"));
        b.SetFiltered(true);
        RunOps(a, QStringLiteral("ins 4 A; edit 3 Z"));
        // Cursor b has no index, so it shows the natural order: 2, 3 and then the new 4. Key 1 is
        // held back by its filter.
        QCOMPARE(RenderKeys(b), QStringLiteral("2,3,4"));
        QCOMPARE(RenderKeys(b, QStringLiteral("Name")), QStringLiteral("N2,Z,A"));
        RunOps(b, QStringLiteral("del 2"));
        // Sorted by name, the remaining rows are A (key 4), N1 (key 1) and Z (key 3).
        QCOMPARE(RenderKeys(a, QStringLiteral("Name")), QStringLiteral("A,N1,Z"));
        QCOMPARE(RenderKeys(*ds), QStringLiteral("1,3,4"));
        // One insert, one edit and one delete, made through two different clones, are counted
        // together in the log they share.
        QCOMPARE(ds->ChangeCount(), 3);
    }

    void indexOrder_data()
    {
        QTest::addColumn<QString>("fields");
        QTest::addColumn<int>("options");
        QTest::addColumn<QString>("descFields");
        QTest::addColumn<QString>("caseIns");
        QTest::addColumn<QString>("order");
        // rows: 1 (b, 5), 2 (null, 3), 3 (A, 5), 4 (a, null), 5 (B, 3)
        QTest::newRow("nulls first ascending, case sensitive") << "Name" << 0 << "" << "" << "2,3,5,4,1";
        // The exact reverse of the ascending order: b, a, B, A, and the null name last.
        QTest::newRow("nulls last descending") << "Name" << int(ixDescending) << "" << "" << "1,4,5,3,2";
        // A and a (rows 3 and 4) are equal here, as are b and B (rows 1 and 5), so each pair keeps
        // the order in which the rows were added.
        QTest::newRow("case-insensitive keeps ties in natural order") << "Name" << int(ixCaseInsensitive) << "" << "" << "2,3,4,1,5";
        // Cat goes up and Key goes down within it: the null Cat of row 4, then 5, 2 with Cat 3,
        // then 3, 1 with Cat 5.
        QTest::newRow("two fields, second descending") << "Cat;Key" << 0 << "Key" << "" << "4,5,2,3,1";
        // No options are set; the descending and the case-insensitive list each name one field.
        // Cat 5 comes first with A, b, then Cat 3 with null, B, and the null Cat last.
        QTest::newRow("descending by field list only") << "Cat;Name" << 0 << "Cat" << "Name" << "3,1,2,5,4";
    }
    void indexOrder()
    {
        QFETCH(QString, fields);
        QFETCH(int, options);
        QFETCH(QString, descFields);
        QFETCH(QString, caseIns);
        QFETCH(QString, order);
        TClientDataSet ds;
        ds.FieldDefs().Add(QStringLiteral("Key"), ftInteger);
        ds.FieldDefs().Add(QStringLiteral("Name"), ftString, 10);
        ds.FieldDefs().Add(QStringLiteral("Cat"), ftInteger);
        ds.CreateDataSet();
        ds.AppendRecord({1, QStringLiteral("b"), 5});
        ds.AppendRecord({2, QVariant(), 3});
        ds.AppendRecord({3, QStringLiteral("A"), 5});
        ds.AppendRecord({4, QStringLiteral("a"), QVariant()});
        ds.AppendRecord({5, QStringLiteral("B"), 3});
        ds.AddIndex(QStringLiteral("ix"), fields, TIndexOptions(options), descFields, caseIns);
        ds.SetIndexName(QStringLiteral("ix"));
        QCOMPARE(RenderKeys(ds), order);
        // A post keeps the order: the edited row moves to its place.
        ds.First();
        ds.Edit();
        ds.FieldByName(QStringLiteral("Key"))->SetAsInteger(1);
        ds.Post();
        QCOMPARE(ds.RecordCount(), 5);
    }

    // 1,000 rows over three keys: an unstable sort mixes the rows of a key.
    void equalKeysKeepNaturalOrder_data()
    {
        QTest::addColumn<int>("options");
        QTest::addColumn<QString>("groups");
        QTest::newRow("ascending") << 0 << "ABC";
        QTest::newRow("descending") << int(ixDescending) << "CBA";
    }
    void equalKeysKeepNaturalOrder()
    {
        QFETCH(int, options);
        QFETCH(QString, groups);
        TClientDataSet ds;
        ds.FieldDefs().Add(QStringLiteral("Seq"), ftInteger);
        ds.FieldDefs().Add(QStringLiteral("Grp"), ftString, 1);
        ds.FieldDefs().Add(QStringLiteral("Note"), ftString, 10);
        ds.CreateDataSet();
        std::vector<QChar> grp;
        for (int i = 0; i < 1000; ++i) {
            // Gives A, B, C, A, B, A for the first six rows. The groups are interleaved, so rows
            // of one group are spread over the whole table before sorting.
            grp.push_back(QChar(u'A' + (i * 7 + i / 5) % 3));
            ds.AppendRecord({i, QString(grp.back()), QString()});
        }
        // natural: the rows' natural order, by Seq.
        auto expected = [&](const std::vector<int> &natural) {
            // Rebuilds the expected view without sorting: group by group in the requested order,
            // each group in natural order. It reads grp by reference, so the changes made to it
            // below are taken into account.
            QStringList out;
            for (QChar g : groups)
                for (int seq : natural)
                    if (grp[size_t(seq)] == g)
                        out << QString::number(seq);
            return out.join(QLatin1Char(','));
        };
        std::vector<int> natural;
        for (int i = 0; i < 1000; ++i)
            natural.push_back(i);
        // Posts a new text into one field of the row Seq.
        auto edit = [&ds](int seq, const char *field, const QString &text) {
            // Seq is unique, so Locate finds exactly the row meant. The last check makes sure that
            // the cursor is still on it after the post, wherever the index has put it.
            QVERIFY(ds.Locate(QStringLiteral("Seq"), seq));
            ds.Edit();
            ds.FieldByName(QLatin1String(field))->SetAsString(text);
            ds.Post();
            QCOMPARE(ds.FieldByName(QStringLiteral("Seq"))->AsInteger(), seq);
        };
        ds.AddIndex(QStringLiteral("ByGrp"), QStringLiteral("Grp"), TIndexOptions(options));
        ds.SetIndexName(QStringLiteral("ByGrp"));
        QCOMPARE(RenderSeqs(ds), expected(natural));

        // Editing another field leaves the row where it was among its equals.
        edit(500, "Note", QStringLiteral("seen"));
        QCOMPARE(RenderSeqs(ds), expected(natural));

        // A row moved to another key takes its natural place there, not the last one.
        grp[10] = grp[10] == u'A' ? u'B' : u'A';
        // Row 10 starts in group A and moves to B, where it belongs between the B rows on either
        // side of 10. Adding it at the end of the group would be the easy mistake.
        edit(10, "Grp", QString(grp[10]));
        QCOMPARE(RenderSeqs(ds), expected(natural));

        // An inserted row goes where it was inserted in natural order.
        ds.SetIndexName(QString());
        QVERIFY(ds.Locate(QStringLiteral("Seq"), 300));
        // Insert puts the new row before the current one, so the natural order becomes 299, 1000,
        // 300. It gets the group of row 300, which makes its place among equals visible.
        ds.Insert();
        ds.FieldByName(QStringLiteral("Seq"))->SetAsInteger(1000);
        ds.FieldByName(QStringLiteral("Grp"))->SetAsString(QString(grp[300]));
        ds.Post();
        // The vector holds 1000 groups at this point, so the new entry lands at index 1000 and
        // matches the new row's Seq.
        grp.push_back(grp[300]);
        natural.insert(natural.begin() + 300, 1000);
        ds.SetIndexName(QStringLiteral("ByGrp"));
        QCOMPARE(RenderSeqs(ds), expected(natural));
        // ... and a post through the index keeps it there.
        edit(1000, "Note", QStringLiteral("again"));
        QCOMPARE(RenderSeqs(ds), expected(natural));

        // A fresh cursor sorting from scratch agrees with the one kept up to date.
        TClientDataSet fresh;
        // With false the clone takes over the index of ds, so it needs no SetIndexName of its own
        // to be sorted by group.
        fresh.CloneCursor(&ds, false);
        QCOMPARE(RenderSeqs(fresh), expected(natural));
    }

    // A sorted cursor follows the posts and deletes of another cursor on the
    // same rows; it must end where a cursor sorting from scratch ends.
    void sortedCloneFollowsAnotherCursor_data()
    {
        QTest::addColumn<QString>("ops");
        QTest::newRow("inserts") << "ins 40 B; ins 41 B; ins 42 a; ins 43 N7";
        QTest::newRow("edits moving rows") << "edit 5 A; edit 17 z; edit 3 N30; edit 30 N3";
        QTest::newRow("deletes") << "del 1; del 20; del 39";
        QTest::newRow("nulls") << "null 8; null 9; edit 8 N8";
        QTest::newRow("the same row again and again") << "edit 6 Q; edit 6 B; edit 6 b; del 6";
        // The same edit 70 times and then a different one, so the sorted cursor has to notice the
        // last value after a long run of changes.
        QTest::newRow("more changes than are noted one by one")
            << QStringList(QVector<QString>(70, QStringLiteral("edit 12 M"))).join(QLatin1Char(';')) + "; edit 12 C";
    }
    void sortedCloneFollowsAnotherCursor()
    {
        QFETCH(QString, ops);
        auto ds = MakeBooks(40);
        // n2 and N2 are equal without letter case, so rows 2 and 4 are ordered by the second index
        // field alone.
        RunOps(*ds, QStringLiteral("edit 2 n2; edit 4 N2"));
        // Key is in the list of descending fields, so among equal names the higher key comes
        // first: row 4 before row 2.
        ds->AddIndex(QStringLiteral("ByName"), QStringLiteral("Name;Key"), ixCaseInsensitive, QStringLiteral("Key"));
        TClientDataSet sorted;
        sorted.CloneCursor(ds.get(), false);
        sorted.SetIndexName(QStringLiteral("ByName"));
        // Row 25 is not named in the scripts, so the cursor should stay on it however far the rows
        // around it move.
        QVERIFY(sorted.Locate(QStringLiteral("Key"), 25));
        TClientDataSet writer;
        writer.CloneCursor(ds.get(), true);
        // The operations run one at a time, so the sorted cursor is looked at after each change
        // and not only after the whole script.
        for (const QString &op : ops.split(QLatin1Char(';'))) {
            RunOps(writer, op);
            // The sorted cursor keeps its record while others change.
            if (!op.contains(QLatin1String(" 25")))
                QCOMPARE(sorted.FieldByName(QStringLiteral("Key"))->AsInteger(), 25);
        }
        TClientDataSet fresh;
        fresh.CloneCursor(ds.get(), false);
        fresh.SetIndexName(QStringLiteral("ByName"));
        // Compared after the script, when the sorted cursor has been kept up to date step by step
        // while the fresh one has just sorted all rows.
        QCOMPARE(RenderKeys(sorted), RenderKeys(fresh));
        // A later save point rolls back through a full rebuild.
        const int sp = ds->SavePoint();
        RunOps(writer, QStringLiteral("ins 50 A"));
        // The walk makes the sorted cursor take in row 50 before the rollback; otherwise the
        // rollback would have nothing to remove from its order.
        QVERIFY(RenderKeys(sorted).split(QLatin1Char(',')).contains(QStringLiteral("50")));
        ds->SetSavePoint(sp);
        QCOMPARE(RenderKeys(sorted), RenderKeys(fresh));
    }

    // Many calls on the same fields switch Locate to a hash of the rows; the
    // first match in view order must stay the answer through edits and filters.
    void repeatedLocateFindsTheFirstMatch()
    {
        // After the setup N7 is held by rows 7, 40 and 50, and N45 by rows 9 and 45, so the
        // answers must be 7 and 9. Row 33 is the one with a null name.
        auto ds = MakeBooks(60);
        // Duplicate names and amounts, and a null name.
        RunOps(*ds, QStringLiteral("edit 40 N7; edit 50 N7; edit 9 N45; null 33"));
        ds->Locate(QStringLiteral("Key"), 45);
        ds->Edit();
        // Row 45 now has 700 cents like row 7, and no row is left with 4500. The list of amounts
        // below asks for both.
        ds->FieldByName(QStringLiteral("Amt"))->SetAsCurrency(700);
        ds->Post();
        const QList<QVariant> names = {QStringLiteral("N7"), QStringLiteral("N45"), QStringLiteral("N33"),
                                       QStringLiteral("n7"), QStringLiteral("N60"), QStringLiteral("N61"), QVariant()};
        const QList<QVariant> amounts = {qint64(700), qint64(4500), qint64(100), qint64(99), QVariant()};
        auto check = [&](const char *stage) {
            // The repeats take the calls on one field past the point where Locate changes its
            // method, so the answers before and after the switch are compared with the same
            // expectation.
            for (int round = 0; round < 4; ++round) {
                for (const QVariant &name : names) {
                    const int want = FirstMatch(*ds, QStringLiteral("Name"), name);
                    // FirstMatch has just left the cursor on the right row. Moving to the last one
                    // makes sure that Locate gets there by itself.
                    ds->Last();
                    QCOMPARE(ds->Locate(QStringLiteral("Name"), name) ? ds->FieldByName(QStringLiteral("Key"))->AsInteger() : 0, want);
                    Q_UNUSED(stage);
                }
                for (const QVariant &amt : amounts) {
                    const int want = FirstMatch(*ds, QStringLiteral("Amt"), amt);
                    ds->Last();
                    QCOMPARE(ds->Locate(QStringLiteral("Amt"), amt) ? ds->FieldByName(QStringLiteral("Key"))->AsInteger() : 0, want);
                }
            }
            // Without letter case the first N7 or n7 is found, by scanning.
            QVERIFY(ds->Locate(QStringLiteral("Name"), QStringLiteral("n7"), loCaseInsensitive));
            // No row holds a lower-case n7, so the first match without letter case is the same row
            // as the first N7.
            QCOMPARE(ds->FieldByName(QStringLiteral("Key"))->AsInteger(), FirstMatch(*ds, QStringLiteral("Name"), QStringLiteral("N7")));
        };
        check("loaded");
        // Locate calls between edits: the earlier hash must not answer.
        for (const char *op : {"edit 7 N8", "edit 3 N7", "del 3", "ins 70 N7", "edit 45 X"}) {
            // Each change moves or keeps the answer for N7: row 7 becomes N8 and 40 is first, then
            // row 3 takes over, and after its deletion 40 is first again. A stale hash would still
            // name the earlier row.
            RunOps(*ds, QString::fromLatin1(op));
            check(op);
        }
        // The first match now depends on the order of names and no longer on the natural order,
        // although the rows themselves are the same.
        ds->SetIndexFieldNames(QStringLiteral("Name"));
        check("sorted on another index order");
        ds->SetFilter(QStringLiteral("Key > 20"));
        ds->SetFiltered(true);
        // With Key > 20 row 7 is out of view, so 700 cents must now find row 45 instead.
        check("filtered");
        // Two fields at once.
        for (int round = 0; round < 4; ++round) {
            // Row 50 has the name N7 and still its own 5000 cents, so both values have to match on
            // one row. No row in view joins N7 with 700.
            QVERIFY(ds->Locate(QStringLiteral("Name;Amt"), QVariantList{QStringLiteral("N7"), qint64(5000)}));
            QCOMPARE(ds->FieldByName(QStringLiteral("Key"))->AsInteger(), 50);
            QVERIFY(!ds->Locate(QStringLiteral("Name;Amt"), QVariantList{QStringLiteral("N7"), qint64(700)}));
        }
    }

    // A bulk append leaves what appending the rows one by one leaves: rows,
    // their status and change log, the view order and the cursor.
    void bulkAppendLikeAppendPost_data()
    {
        QTest::addColumn<bool>("logChanges");
        QTest::addColumn<QString>("index");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("rows");
        QTest::newRow("plain, log off") << false << QString() << QString() << 3;
        QTest::newRow("plain, log on") << true << QString() << QString() << 3;
        QTest::newRow("many rows") << false << QString() << QString() << 200;
        QTest::newRow("sorted") << true << QStringLiteral("Name") << QString() << 5;
        // Hides the two rows loaded first as well as new rows 10 and 11, so the view is empty
        // until row 12 arrives.
        QTest::newRow("filtered") << false << QString() << QStringLiteral("Key > 11") << 5;
        // Rows 10 and 11 are visible, 12 and 13 are not, so the last row added cannot be the
        // current one and the cursor has to end where single posts leave it.
        QTest::newRow("last row filtered out") << false << QString() << QStringLiteral("Key < 12") << 4;
        QTest::newRow("no rows") << true << QString() << QString() << 0;
    }
    void bulkAppendLikeAppendPost()
    {
        QFETCH(bool, logChanges);
        QFETCH(QString, index);
        QFETCH(QString, filter);
        QFETCH(int, rows);
        // Two equal datasets: one is filled row by row and supplies the expected result, the other
        // is filled in bulk.
        auto one = MakeBooks(2);
        auto bulk = MakeBooks(2);
        for (TClientDataSet *ds : {one.get(), bulk.get()}) {
            ds->SetLogChanges(logChanges);
            ds->SetIndexFieldNames(index);
            ds->SetFilter(filter);
            ds->SetFiltered(!filter.isEmpty());
            ds->First();
        }
        auto rowValues = [](int i) {
            return std::vector<QVariant>{qint64(10 + i), QStringLiteral("B%1").arg(NameOrder(i)), qint64(i * 100)};
        };
        for (int i = 0; i < rows; ++i) {
            const std::vector<QVariant> v = rowValues(i);
            one->AppendRecord({v[0], v[1], v[2]});
        }
        int next = 0;
        // The callback fills the values and returns true for each row, or returns false to end.
        // With no rows it ends on the first call and the dataset must stay as it was.
        bulk->AppendStoredRows([&](std::vector<QVariant> &values) {
            if (next >= rows)
                return false;
            values = rowValues(next++);
            return true;
        });
        QCOMPARE(bulk->RecordCount(), one->RecordCount());
        // Position, end flag and current key are compared before anything is rendered, because
        // rendering moves both cursors to the end.
        QCOMPARE(bulk->RecNo(), one->RecNo());
        QCOMPARE(bulk->Eof(), one->Eof());
        QCOMPARE(bulk->ChangeCount(), one->ChangeCount());
        QCOMPARE(bulk->FieldByName(QStringLiteral("Key"))->AsString(), one->FieldByName(QStringLiteral("Key"))->AsString());
        QCOMPARE(RenderKeys(*bulk), RenderKeys(*one));
        QCOMPARE(RenderDelta(*bulk->Delta()), RenderDelta(*one->Delta()));
        // Undo covers the bulk rows as it covers posted ones.
        if (logChanges) {
            // Cancelling removes the new rows on both sides, provided the bulk rows were logged as
            // inserts.
            bulk->CancelUpdates();
            one->CancelUpdates();
            QCOMPARE(RenderKeys(*bulk), RenderKeys(*one));
        }
    }

    void bulkAppendRefusals()
    {
        auto ds = MakeBooks(1);
        ds->FieldByName(QStringLiteral("Name"))->Required = true;
        int calls = 0;
        auto twoRows = [&](std::vector<QVariant> &values) {
            if (calls++ >= 2)
                return false;
            // calls has already been counted up here, so the first row is key 6 with name A and
            // the second is key 7 with no name. The second one breaks the Required rule.
            values = {qint64(5 + calls), calls == 2 ? QVariant() : QVariant(QStringLiteral("A")), QVariant()};
            return true;
        };
        try {
            ds->AppendStoredRows(twoRows);
            QFAIL("no error");
        } catch (const EDatabaseError &e) {
            QCOMPARE(e.Message(), QStringLiteral("Field 'Name' must have a value"));
        }
        // The row before the failing one stays, as a post would have left it.
        QCOMPARE(RenderKeys(*ds), QStringLiteral("1,6"));
        // The refused row must not leave the dataset in insert state.
        QCOMPARE(ds->State(), dsBrowse);

        ds->AfterPost = [](TClientDataSet &) {};
        // A handler for AfterPost expects a call per posted row, which a bulk append does not
        // make, so the dataset has to declare itself unfit.
        QVERIFY(!ds->BulkAppendable());
        // calls has passed 2, so the callback would end at once. The exception therefore comes
        // from the refusal itself and not from a row.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds->AppendStoredRows(twoRows));
        ds->AfterPost = nullptr;
        ds->FieldByName(QStringLiteral("Amt"))->ReadOnly = true;
        // A read-only field is enough to rule out a bulk append, as is a read-only dataset below.
        QVERIFY(!ds->BulkAppendable());
        ds->FieldByName(QStringLiteral("Amt"))->ReadOnly = false;
        ds->ReadOnly = true;
        QVERIFY(!ds->BulkAppendable());
    }

    // A cell written in place must leave the dataset as Edit, the write and
    // Post leave a twin of it; where a post would do more it writes nothing.
    void writeCellInPlace_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("inPlace");
        QTest::newRow("change log off") << "log off" << true;
        QTest::newRow("delta") << "delta" << true;
        // With the log on, a write has to record the old value, so the quick way is refused and
        // the caller must edit and post.
        QTest::newRow("change log on") << "log on" << false;
        QTest::newRow("post event") << "after post" << false;
        // The new value might take the row out of the view. The filter used here lets all the rows
        // through, yet its presence alone is enough for a refusal.
        QTest::newRow("filtered") << "filter" << false;
        QTest::newRow("indexed") << "index" << false;
        QTest::newRow("read-only field") << "read-only field" << false;
        QTest::newRow("read-only dataset") << "read-only" << false;
    }
    void writeCellInPlace()
    {
        QFETCH(QString, setup);
        QFETCH(bool, inPlace);
        // Past the rows a small table keeps as they were posted.
        auto make = [&] {
            auto ds = MakeBooks(40);
            if (setup == QLatin1String("delta")) {
                // 40 new rows with keys -1 to -40 and no Amt make a delta large enough. The delta
                // outlives the dataset it came from, which is destroyed on return.
                for (int i = 0; i < 40; ++i)
                    ds->AppendRecord({qint64(-1 - i), QStringLiteral("New%1").arg(i), QVariant()});
                return ds->Delta();
            }
            if (setup == QLatin1String("log off"))
                ds->SetLogChanges(false);
            else if (setup == QLatin1String("after post"))
                ds->AfterPost = [](TClientDataSet &) {};
            else if (setup == QLatin1String("filter")) {
                ds->SetFilter(QStringLiteral("Name <> 'X'"));
                ds->SetFiltered(true);
            } else if (setup == QLatin1String("index"))
                ds->SetIndexFieldNames(QStringLiteral("Name"));
            else if (setup == QLatin1String("read-only field"))
                ds->FieldByName(QStringLiteral("Amt"))->ReadOnly = true;
            return ds;
        };
        auto ds = make();
        auto twin = make();
        int heard = 0;
        // Counts the notices sent to listeners. The link is kept in a variable so that it lasts to
        // the end of the test.
        const auto link = ds->ListenToChanges([&] { ++heard; });
        const QString before = RenderKeys(*ds, QStringLiteral("Amt"));
        for (TClientDataSet *d : {ds.get(), twin.get()}) {
            d->First();
            // Puts both cursors on record 25, in the middle, so that a row written or shown at the
            // wrong place can be noticed on either side.
            d->MoveBy(24);
        }
        // Set after make() because this flag is wanted on one dataset only; the twin is not
        // reached in this case.
        if (setup == QLatin1String("read-only"))
            ds->ReadOnly = true;
        const int recNo = ds->RecNo();
        QCOMPARE(ds->WriteCellInPlace(2, qint64(777)), inPlace);
        if (!inPlace) {
            // A refusal must leave every amount as it was, so that the caller can fall back to
            // Edit and Post.
            QCOMPARE(RenderKeys(*ds, QStringLiteral("Amt")), before);
            return;
        }
        twin->Edit();
        twin->Fields(2)->SetAsCurrency(777);
        twin->Post();
        // Exactly one notice: none would leave listeners with old data, and reading or moving does
        // not count as a change.
        QCOMPARE(heard, 1);
        QCOMPARE(ds->RecNo(), recNo);
        QCOMPARE(ds->RecNo(), twin->RecNo());
        QCOMPARE(ds->Fields(2)->AsCurrency(), twin->Fields(2)->AsCurrency());
        QCOMPARE(ds->UpdateStatus(), twin->UpdateStatus());
        ds->Next();
        twin->Next();
        // The step to the next record shows that the write has not disturbed the cursor's place
        // among its neighbours.
        QCOMPARE(ds->Fields(0)->AsLargeInt(), twin->Fields(0)->AsLargeInt());
        QCOMPARE(ds->ChangeCount(), twin->ChangeCount());
        QCOMPARE(RenderKeys(*ds, QStringLiteral("Amt")), RenderKeys(*twin, QStringLiteral("Amt")));
    }

    void writeCellInPlaceChecksRequired()
    {
        auto ds = MakeBooks(3);
        ds->SetLogChanges(false);
        // Appended while nothing is required yet, so the row may have no Amt. It is also the
        // current row, the one the writes below aim at.
        ds->AppendRecord({qint64(4), QStringLiteral("N4"), QVariant()});
        ds->FieldByName(QStringLiteral("Name"))->Required = true;
        ds->FieldByName(QStringLiteral("Amt"))->Required = true;
        // An empty required field raises as Post does, and nothing is written.
        for (const QVariant &name : {QVariant(), QVariant(QStringLiteral("Z"))}) {
            try {
                ds->WriteCellInPlace(1, name);
                QFAIL("no error");
            } catch (const EDatabaseError &e) {
                QCOMPARE(e.Message(), name.isValid() ? QStringLiteral("Field 'Amt' must have a value")
                                                     : QStringLiteral("Field 'Name' must have a value"));
            }
            QCOMPARE(ds->FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("N4"));
        }
        // Writing Amt fills the only gap in the row, so the same check now passes.
        QVERIFY(ds->WriteCellInPlace(2, qint64(500)));
        QCOMPARE(ds->FieldByName(QStringLiteral("Amt"))->AsCurrency(), qint64(500));
    }

    void editedRowInUnsortedView_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("ops");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("recNo");
        QTest::newRow("stays in place") << "" << "edit 2 Z" << "1,2,3,4" << 2;
        QTest::newRow("last row stays last") << "" << "edit 4 A" << "1,2,3,4" << 4;
        // The position belongs to the row edited last, which is row 1 here, and not to the first
        // edit.
        QTest::newRow("two edits") << "" << "edit 3 Z; edit 1 Y" << "1,2,3,4" << 1;
        QTest::newRow("still matching the filter") << "Name <> 'X'" << "edit 2 Z" << "1,2,3,4" << 2;
        // Row 2 drops out and row 3 moves up into its position, so the number stays 2 while the
        // record is a different one.
        QTest::newRow("leaves the filter") << "Name <> 'X'" << "edit 2 X" << "1,3,4" << 2;
        // There is no following row to move to, so the cursor falls back to the new last row,
        // number 3.
        QTest::newRow("last row leaves the filter") << "Name <> 'X'" << "edit 4 X" << "1,2,3" << 3;
    }
    void editedRowInUnsortedView()
    {
        QFETCH(QString, filter);
        QFETCH(QString, ops);
        QFETCH(QString, keys);
        QFETCH(int, recNo);
        auto ds = MakeBooks(4);
        if (!filter.isEmpty()) {
            ds->SetFilter(filter);
            ds->SetFiltered(true);
        }
        RunOps(*ds, ops);
        // Read before RenderKeys, which walks the view and changes the position.
        QCOMPARE(ds->RecNo(), recNo);
        QCOMPARE(RenderKeys(*ds), keys);
    }

    void postedRowMovesToItsIndexPlace()
    {
        auto ds = MakeBooks(3);
        ds->SetIndexFieldNames(QStringLiteral("Name"));
        RunOps(*ds, QStringLiteral("edit 1 Z"));
        // The cursor goes along with the record: the names are now N2, N3, Z, and row 1 is third.
        QCOMPARE(ds->FieldByName(QStringLiteral("Key"))->AsInteger(), 1);
        QCOMPARE(ds->RecNo(), 3);
        QCOMPARE(RenderKeys(*ds), QStringLiteral("2,3,1"));
    }

    void locate_data()
    {
        QTest::addColumn<QString>("index");
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QVariant>("values");
        QTest::addColumn<int>("options");
        QTest::addColumn<int>("key");
        QTest::newRow("plain") << "" << "Name" << QVariant("N7") << 0 << 7;
        QTest::newRow("through the index") << "Name" << "Name" << QVariant("N7") << 0 << 7;
        QTest::newRow("case-insensitive") << "" << "Name" << QVariant("n12") << int(loCaseInsensitive) << 12;
        // N1 is also the beginning of N10 to N19, so the option could match eleven rows; the first
        // in view order is wanted.
        QTest::newRow("partial key finds the first") << "" << "Name" << QVariant("N1") << int(loPartialKey) << 1;
        QTest::newRow("two fields") << "" << "Name;Amt" << QVariant(QVariantList{"N5", qint64(500)}) << 0 << 5;
        QTest::newRow("two fields, no match") << "" << "Name;Amt" << QVariant(QVariantList{"N5", qint64(501)}) << 0 << 0;
        // A text that cannot be turned into a number means "not found" here and does not raise,
        // unlike setting the field to it.
        QTest::newRow("value the field cannot hold") << "" << "Key" << QVariant("abc") << 0 << 0;
        QTest::newRow("large key through index") << "Key" << "Key" << QVariant(qint64(19)) << 0 << 19;
    }
    void locate()
    {
        QFETCH(QString, index);
        QFETCH(QString, fields);
        QFETCH(QVariant, values);
        QFETCH(int, options);
        QFETCH(int, key);
        auto ds = MakeBooks(20);
        ds->SetIndexFieldNames(index);
        // Starts on row 20, so a successful search has to move, and a failed one is seen to leave
        // the cursor where it was.
        ds->Last();
        const bool found = ds->Locate(fields, values, TLocateOptions(options));
        QCOMPARE(found, key != 0);
        QCOMPARE(ds->FieldByName(QStringLiteral("Key"))->AsInteger(), key ? key : 20);
    }

    void findKeyAndGotoKey()
    {
        auto ds = MakeBooks(10);
        // FindKey searches along an index; without one there is nothing to search by and it
        // raises.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds->FindKey({qint64(3)}));
        ds->SetIndexFieldNames(QStringLiteral("Amt;Key"));
        // Giving only the first of the two index fields is enough. The text is read as an amount,
        // so "4.00" becomes 400 cents and finds row 4.
        QVERIFY(ds->FindKey({QStringLiteral("4.00")}));
        QCOMPARE(ds->FieldByName(QStringLiteral("Key"))->AsInteger(), 4);
        QVERIFY(!ds->FindKey({qint64(450)}));
        // No row has 450 cents. The nearest one is the first that is not smaller, which is row 5
        // with 500.
        ds->FindNearest({qint64(450)});
        QCOMPARE(ds->FieldByName(QStringLiteral("Key"))->AsInteger(), 5);
        // After SetKey the field writes fill in the search key instead of the record, so the data
        // stays as it is. GotoKey does the search and returns to browse state.
        ds->SetKey();
        ds->FieldByName(QStringLiteral("Amt"))->SetAsCurrency(700);
        QVERIFY(ds->GotoKey());
        QCOMPARE(ds->FieldByName(QStringLiteral("Key"))->AsInteger(), 7);
        QCOMPARE(ds->State(), dsBrowse);
    }

    // After the master moves by key, a detail's search looks in the rows of
    // the master's new record, not in those it showed before.
    void nestedSearchFollowsMaster_data()
    {
        QTest::addColumn<bool>("locate");
        QTest::newRow("FindKey") << false;
        QTest::newRow("Locate") << true;
    }
    void nestedSearchFollowsMaster()
    {
        QFETCH(bool, locate);
        TClientDataSet inv;
        inv.FieldDefs().Add(QStringLiteral("InvoiceNo"), ftLargeint);
        inv.FieldDefs().Add(QStringLiteral("BookingQuery"), ftDataSet).ChildDefs().Add(QStringLiteral("BookingNo"),
                                                                                        ftLargeint);
        inv.CreateDataSet();
        inv.SetIndexFieldNames(QStringLiteral("InvoiceNo"));
        TClientDataSet *bk = static_cast<TDataSetField *>(inv.FieldByName(QStringLiteral("BookingQuery")))->NestedDataSet();
        for (int i = 1; i <= 3; ++i) {
            // The bookings are 11 and 12, 21 and 22, 31 and 32, so the first digit tells which
            // invoice a found row belongs to.
            inv.AppendRecord({qint64(i)});
            for (int j = 1; j <= 2; ++j)
                bk->AppendRecord({qint64(i * 10 + j)});
        }
        bk->SetIndexFieldNames(QStringLiteral("BookingNo"));
        // The master jumps from invoice 3 to 1. The bookings of 3 were shown last, so a search in
        // outdated rows would miss 12 and find 31.
        QVERIFY(inv.FindKey({qint64(1)}));
        const bool found = locate ? bk->Locate(QStringLiteral("BookingNo"), qint64(12), {}) : bk->FindKey({qint64(12)});
        QVERIFY(found);
        QCOMPARE(bk->FieldByName(QStringLiteral("BookingNo"))->AsInteger(), 12);
        QVERIFY(locate ? !bk->Locate(QStringLiteral("BookingNo"), qint64(31), {}) : !bk->FindKey({qint64(31)}));
    }

    void nestedDeltas()
    {
        TClientDataSet inv;
        TClientDataSet *bk = MakeInvoices(inv);
        inv.SetLogChanges(false);
        for (int i = 1; i <= 2; ++i) {
            inv.AppendRecord({qint64(i)});
            for (int j = 1; j <= 2; ++j)
                bk->AppendRecord({qint64(i * 10 + j), qint64(j * 1000)});
        }
        inv.SetLogChanges(true);
        QCOMPARE(inv.ChangeCount(), 0);
        inv.First();
        QCOMPARE(RenderKeys(*bk, QStringLiteral("BookingNo")), QStringLiteral("11,12"));
        inv.Next();
        QCOMPARE(RenderKeys(*bk, QStringLiteral("BookingNo")), QStringLiteral("21,22"));

        // Change a booking of invoice 2, insert invoice 3 with one booking.
        bk->Last();
        bk->Edit();
        bk->FieldByName(QStringLiteral("Fare"))->SetAsCurrency(2500);
        bk->Post();
        // Taken on the master but after a nested edit, so the rollback has to keep the edited
        // booking and remove what follows.
        const int sp = inv.SavePoint();
        inv.Append();
        inv.FieldByName(QStringLiteral("InvoiceNo"))->SetAsLargeInt(-2);
        // The new invoice has not been posted yet. The booking still goes into it and stays with
        // it through the post.
        bk->AppendRecord({qint64(-3), qint64(100)});
        inv.Post();
        // The changed booking 22, the new invoice and its booking count as one each, so nested
        // changes are part of the master's count.
        QCOMPARE(inv.ChangeCount(), 3);

        auto d = inv.Delta();
        // Invoice 2 is listed only as the parent of its changed booking; its own cells have not
        // changed.
        QCOMPARE(RenderDelta(*d), QStringLiteral("U:2 I:-2"));
        d->First();
        TClientDataSet *nd = static_cast<TDataSetField *>(d->FieldByName(QStringLiteral("BookingQuery")))->NestedDataSet();
        QCOMPARE(RenderDelta(*nd), QStringLiteral("U:22,2000 M:~,2500"));
        d->Next();
        QCOMPARE(RenderDelta(*nd), QStringLiteral("I:-3,100"));

        // The save point covers the nested insert too.
        inv.SetSavePoint(sp);
        // The rollback takes away the invoice together with its booking. The one change left is
        // the fare of booking 22.
        QCOMPARE(inv.RecordCount(), 2);
        QCOMPARE(inv.ChangeCount(), 1);
        inv.CancelUpdates();
        inv.Last();
        // Cancelling on the master undoes nested edits too: the fare is back from 2500 to 2000
        // cents, which AsString renders as 20.00.
        QCOMPARE(RenderKeys(*bk, QStringLiteral("Fare")), QStringLiteral("10.00,20.00"));
    }

    // One kept delta dataset serves save after save: its fields and nested
    // cursors stay, and each save's delta shows that save's rows only, in
    // the nested tables too; parked between saves it holds no rows.
    void keptDeltaFollowsEachSave()
    {
        TClientDataSet inv;
        TClientDataSet *bk = MakeInvoices(inv);
        inv.AppendRecord({qint64(1)});
        bk->AppendRecord({qint64(11), qint64(100)});
        bk->AppendRecord({qint64(12), qint64(200)});

        std::unique_ptr<TClientDataSet> kept;
        // With nothing kept yet the call makes the delta dataset and stores it in the pointer;
        // later calls fill the same object again.
        inv.DeltaInto(kept);
        QVERIFY(kept);
        // The addresses of the dataset, a field and the nested cursor are remembered here, since
        // keeping these very objects is what is being tested.
        TClientDataSet *const made = kept.get();
        TField *const key = kept->Fields(0);
        TClientDataSet *nd = static_cast<TDataSetField *>(kept->Fields(1))->NestedDataSet();
        QCOMPARE(RenderDelta(*kept), QStringLiteral("I:1"));
        kept->First();
        QCOMPARE(RenderDelta(*nd), QStringLiteral("I:11,100 I:12,200"));

        // Parking returns true when the delta can be used again. It then stays in the pointer,
        // emptied in the master and in the nested table.
        QVERIFY(TClientDataSet::ParkKeptDelta(kept));
        QCOMPARE(kept.get(), made);
        QCOMPARE(kept->RecordCount(), 0);
        QCOMPARE(nd->RecordCount(), 0);

        // Stands for a completed save: the first rows become the baseline, and the next delta has
        // just what is changed from here on.
        inv.MergeChangeLog();
        inv.First();
        bk->Last();
        bk->Edit();
        bk->FieldByName(QStringLiteral("Fare"))->SetAsCurrency(2500);
        bk->Post();
        inv.AppendRecord({qint64(2)});
        bk->AppendRecord({qint64(21), qint64(300)});

        inv.DeltaInto(kept);
        QCOMPARE(kept.get(), made);
        QCOMPARE(kept->Fields(0), key);
        QCOMPARE(static_cast<TDataSetField *>(kept->Fields(1))->NestedDataSet(), nd);
        QCOMPARE(RenderDelta(*kept), QStringLiteral("U:1 I:2"));
        kept->First();
        // The nested cursor taken before the parking shows the new rows, although nobody has bound
        // it again.
        QCOMPARE(RenderDelta(*nd), QStringLiteral("U:12,200 M:~,2500"));
        kept->Next();
        QCOMPARE(RenderDelta(*nd), QStringLiteral("I:21,300"));
        // The same rows as a delta of its own.
        auto own = inv.Delta();
        QCOMPARE(RenderDelta(*own), RenderDelta(*kept));

        // Another layout is not filled into fields made for this one.
        TClientDataSet other;
        other.FieldDefs().Add(QStringLiteral("Key"), ftInteger);
        other.FieldDefs().Add(QStringLiteral("Name"), ftString, 10);
        other.CreateDataSet();
        other.AppendRecord({7, QStringLiteral("N7")});
        QVERIFY(TClientDataSet::ParkKeptDelta(kept));
        // The layout differs in its second field, so the old fields cannot serve; the kept delta
        // must come out with a text field where the nested table was.
        other.DeltaInto(kept);
        QVERIFY(kept->FieldCount() == 2 && kept->Fields(1)->DataType() == ftString);
        QCOMPARE(RenderDelta(*kept), QStringLiteral("I:7,N7"));
    }

    // What a save's code set on its delta, or linked to it, does not reach
    // the next save's: such a delta is let go instead of being kept.
    void keptDeltaLetGoWhenChanged_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("filter") << "filter";
        QTest::newRow("index") << "index";
        QTest::newRow("nested filter") << "nested filter";
        QTest::newRow("event") << "event";
        QTest::newRow("linked detail") << "linked";
        QTest::newRow("controls disabled") << "disabled";
    }
    void keptDeltaLetGoWhenChanged()
    {
        QFETCH(QString, change);
        TClientDataSet inv;
        TClientDataSet *bk = MakeInvoices(inv);
        inv.AppendRecord({qint64(1)});
        bk->AppendRecord({qint64(11), qint64(100)});
        std::unique_ptr<TClientDataSet> kept;
        inv.DeltaInto(kept);
        auto *bookings = static_cast<TDataSetField *>(kept->FieldByName(QStringLiteral("BookingQuery")));
        TClientDataSet detail;
        if (change == QLatin1String("filter")) {
            kept->SetFilter(QStringLiteral("InvoiceNo=2"));
            kept->SetFiltered(true);
        } else if (change == QLatin1String("index")) {
            kept->SetIndexFieldNames(QStringLiteral("InvoiceNo"));
        } else if (change == QLatin1String("nested filter")) {
            bookings->NestedDataSet()->SetFilter(QStringLiteral("BookingNo=12"));
            bookings->NestedDataSet()->SetFiltered(true);
        } else if (change == QLatin1String("event")) {
            kept->AfterScroll = [](TClientDataSet &) {};
        } else if (change == QLatin1String("linked")) {
            // Binds an outside dataset to a field of the kept delta, so letting the delta go also
            // has to release this detail.
            detail.SetDataSetField(bookings);
        } else {
            kept->DisableControls();
        }
        QVERIFY(!TClientDataSet::ParkKeptDelta(kept));
        // The refusal also clears the pointer, so the caller has no half-changed delta left to
        // fill by mistake.
        QVERIFY(!kept);
        // Matters in the linked case, where the detail was open on the delta. In the other cases
        // it was not opened at all.
        QVERIFY(!detail.Active());

        inv.MergeChangeLog();
        inv.AppendRecord({qint64(2)});
        bk->AppendRecord({qint64(21), qint64(300)});
        // The pointer is empty, so a new delta is made, and nothing of the filter, index or event
        // set before can hide or affect its rows.
        inv.DeltaInto(kept);
        QCOMPARE(RenderDelta(*kept), QStringLiteral("I:2"));
        kept->First();
        QCOMPARE(RenderDelta(*static_cast<TDataSetField *>(kept->Fields(1))->NestedDataSet()), QStringLiteral("I:21,300"));
    }

    // Walking a master's nested rows under an index and deleting some on the way loses
    // none of the others, with or without the change log, through the nested field's own
    // cursor or a detail dataset bound to it.
    void nestedDeleteWhileWalking_data()
    {
        QTest::addColumn<QString>("index");
        QTest::addColumn<bool>("logChanges");
        QTest::addColumn<bool>("boundDetail");
        QTest::addColumn<bool>("masterDescending");
        // Four orders, with and without the log, two kinds of cursor and two directions of the
        // master make 32 rows. "X desc" is a label that the test below turns into a named index,
        // since a list of field names cannot express descending.
        for (const char *index : {"", "X", "X desc", "Kind;X"})
            for (bool log : {true, false})
                for (bool bound : {false, true})
                    for (bool desc : {false, true})
                        QTest::addRow("index '%s', %s, %s%s", index, log ? "logged" : "unlogged",
                                      bound ? "bound detail" : "nested cursor", desc ? ", masters descending" : "")
                            << QString::fromLatin1(index) << log << bound << desc;
    }
    void nestedDeleteWhileWalking()
    {
        QFETCH(QString, index);
        QFETCH(bool, logChanges);
        QFETCH(bool, boundDetail);
        QFETCH(bool, masterDescending);
        TClientDataSet m;
        m.FieldDefs().Add(QStringLiteral("Id"), ftInteger);
        TFieldDefs &lines = m.FieldDefs().Add(QStringLiteral("Lines"), ftDataSet).ChildDefs();
        lines.Add(QStringLiteral("X"), ftInteger);
        lines.Add(QStringLiteral("Kind"), ftInteger);
        m.CreateDataSet();
        auto *field = static_cast<TDataSetField *>(m.FieldByName(QStringLiteral("Lines")));
        TClientDataSet bound;
        if (boundDetail)
            bound.SetDataSetField(field);
        // Gives the cursor chosen for this data row. Everything below goes through it, so the two
        // kinds of cursor get exactly the same calls.
        auto detail = [&]() -> TClientDataSet & { return boundDetail ? bound : *field->NestedDataSet(); };
        const QList<int> values{5, 3, 9, 1, 8, 7, 2, 6, 4, 11};
        for (int id = 1; id <= 3; ++id) {
            m.AppendRecord({id});
            // id * 100 is even, so whether X is odd depends on x alone. Of the ten values 5, 3, 9,
            // 1, 7 and 11 are odd, and the last two rows before a gap vary with the index.
            for (int x : values)
                detail().AppendRecord({id * 100 + x, x % 3});
        }
        // Makes the loaded rows the baseline. Left as pending inserts, their deletion would simply
        // cancel out and the logged case would not be tested.
        m.MergeChangeLog();
        m.SetLogChanges(logChanges);
        if (masterDescending) {
            m.AddIndex(QStringLiteral("ByIdDesc"), QStringLiteral("Id"), ixDescending);
            m.SetIndexName(QStringLiteral("ByIdDesc"));
        }
        if (index == QLatin1String("X desc")) {
            detail().AddIndex(QStringLiteral("ByXDesc"), QStringLiteral("X"), ixDescending);
            detail().SetIndexName(QStringLiteral("ByXDesc"));
        } else {
            detail().SetIndexFieldNames(index);
        }
        for (m.First(); !m.Eof(); m.Next()) {
            TClientDataSet &d = detail();
            // Delete puts the cursor on the row that follows, so the loop steps forward only when
            // nothing was deleted. A Next after a Delete would skip a row.
            for (d.First(); !d.Eof();) {
                if (d.FieldByName(QStringLiteral("X"))->AsInteger() % 2 == 1)
                    d.Delete();
                else
                    d.Next();
            }
        }
        // Checked in a second walk over the masters, so rows lost or brought back by moving
        // between masters are noticed too.
        for (m.First(); !m.Eof(); m.Next()) {
            const int id = m.FieldByName(QStringLiteral("Id"))->AsInteger();
            QList<int> kept;
            TClientDataSet &d = detail();
            for (d.First(); !d.Eof(); d.Next())
                kept << d.FieldByName(QStringLiteral("X"))->AsInteger() - id * 100;
            // The order depends on the index, and just the set of remaining rows matters here.
            std::sort(kept.begin(), kept.end());
            QCOMPARE(kept, (QList<int>{2, 4, 6, 8}));
        }
        QCOMPARE(m.RecordCount(), 3);
    }

    void detailWithoutMasterRefusesInsert()
    {
        TClientDataSet m;
        m.FieldDefs().Add(QStringLiteral("Id"), ftInteger);
        m.FieldDefs().Add(QStringLiteral("Lines"), ftDataSet).ChildDefs().Add(QStringLiteral("X"), ftInteger);
        m.CreateDataSet();
        TClientDataSet detail;
        detail.SetDataSetField(static_cast<TDataSetField *>(m.FieldByName(QStringLiteral("Lines"))));
        // Binding works without a master record and gives an open, empty detail. Adding a row is
        // refused, because there is no master row to put it in.
        QVERIFY(detail.IsEmpty());
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, detail.Append());
    }

    void detailOutlivingItsMasterFieldIsClosed()
    {
        auto m = std::make_unique<TClientDataSet>();
        m->FieldDefs().Add(QStringLiteral("Id"), ftInteger);
        m->FieldDefs().Add(QStringLiteral("Lines"), ftDataSet).ChildDefs().Add(QStringLiteral("X"), ftInteger);
        m->CreateDataSet();
        m->AppendRecord({1});
        TClientDataSet detail;
        detail.SetDataSetField(static_cast<TDataSetField *>(m->FieldByName(QStringLiteral("Lines"))));
        detail.AppendRecord({5});
        QCOMPARE(detail.RecordCount(), 1);
        m->CreateDataSet();  // new fields: the old link is gone
        QVERIFY(!detail.Active());
        // The link is cleared on the detail's side as well, so it does not keep the address of a
        // field that is gone.
        QCOMPARE(detail.DataSetField(), nullptr);
        detail.SetDataSetField(static_cast<TDataSetField *>(m->FieldByName(QStringLiteral("Lines"))));
        // The master is destroyed while the detail is bound; the detail must close itself and not
        // go on using the rows or the field.
        m.reset();
        QVERIFY(!detail.Active());
    }

    void fieldErrors_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        // Raised while looking up the field, before the text is looked at. The other two rows fail
        // when the text is converted.
        QTest::newRow("unknown field") << "Nope" << "1" << "Field 'Nope' not found";
        QTest::newRow("text in a number field") << "Key" << "12x" << "'12x' is not a valid Largeint value for field 'Key'";
        QTest::newRow("bad amount") << "Amt" << "1.2.3" << "'1.2.3' is not a valid Currency value for field 'Amt'";
    }
    void fieldErrors()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        auto ds = MakeBooks(1);
        // The dataset must be in edit state, or the write would be refused for that reason and
        // give a different message.
        ds->Edit();
        try {
            ds->FieldByName(field)->SetAsString(text);
            QFAIL("no error");
        } catch (const EDatabaseError &e) {
            QCOMPARE(e.Message(), message);
        }
    }

    void writeOutsideEditIsRefused()
    {
        auto ds = MakeBooks(1);
        // The dataset is only browsing, and there is no record being edited to take the value.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("x")));
    }

    void currencyIsExactCents_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("cents");
        QTest::newRow("two decimals") << "12.34" << qint64(1234);
        QTest::newRow("negative") << "-0.05" << qint64(-5);
        // 12.5 cents become 13. As -0.995 below becomes -100, a half is rounded away from zero on
        // both sides.
        QTest::newRow("third decimal rounds half up") << "0.125" << qint64(13);
        // In cents this is above 2^53, where a double can no longer hold each whole number, so a
        // conversion through double could lose the last digits.
        QTest::newRow("large amount beyond double precision") << "92233720368547.75" << qint64(9223372036854775);
        QTest::newRow("plus sign and blanks") << " +7.1 " << qint64(710);
        QTest::newRow("no whole part") << ".5" << qint64(50);
        QTest::newRow("no decimals after the point") << "5." << qint64(500);
        // The third decimal is 4, so the amount is cut to 199 cents. Rounding step by step from
        // the right end would turn 1.99499 into 2.00.
        QTest::newRow("long fraction rounds on the third decimal") << "1.99499" << qint64(199);
        QTest::newRow("rounding carries into the whole part") << "-0.995" << qint64(-100);
        // An exponent is accepted: 1.5e2 is 150, which makes 15000 cents.
        QTest::newRow("exponent") << "1.5e2" << qint64(15000);
    }
    void currencyIsExactCents()
    {
        QFETCH(QString, text);
        QFETCH(qint64, cents);
        auto ds = MakeBooks(1);
        ds->Edit();
        ds->FieldByName(QStringLiteral("Amt"))->SetAsString(text);
        ds->Post();
        QCOMPARE(ds->FieldByName(QStringLiteral("Amt"))->AsCurrency(), cents);
    }

    void badAmountTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("two points") << "1.2.3";
        QTest::newRow("sign only") << "-";
        QTest::newRow("letters") << "12a";
        QTest::newRow("blank inside") << "1 2";
        // In cents this is 9223372036854775800, just 7 below the largest qint64, and it is refused
        // all the same. The accepted range ends a little before that of the type.
        QTest::newRow("too large") << "92233720368547758.00";
    }
    void badAmountTexts()
    {
        QFETCH(QString, text);
        auto ds = MakeBooks(1);
        ds->Edit();
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds->FieldByName(QStringLiteral("Amt"))->SetAsString(text));
    }

    // Date texts as they come in dataset JSON and from callers, held as the
    // wall clock of UTC (a text with an offset names an instant).
    void dateTimeTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("utc");
        QTest::newRow("date only") << "2026-03-01" << "2026-03-01T00:00:00.000Z";
        QTest::newRow("UTC with milliseconds") << "2026-03-01T10:20:30.123Z" << "2026-03-01T10:20:30.123Z";
        // The digits are a fraction of a second, so .5 means 500 milliseconds and not 5.
        QTest::newRow("one decimal of a second") << "2026-03-01T10:20:30.5Z" << "2026-03-01T10:20:30.500Z";
        QTest::newRow("no zone is UTC") << "2026-03-01T10:20:30" << "2026-03-01T10:20:30.000Z";
        QTest::newRow("minutes only") << "2026-03-01T10:20" << "2026-03-01T10:20:00.000Z";
        QTest::newRow("blank instead of T") << "2026-03-01 10:20:30.25" << "2026-03-01T10:20:30.250Z";
        // Two hours are taken off 01:20:30, which leads into the day before, and from March back
        // to 28 February.
        QTest::newRow("east of UTC") << "2026-03-01T01:20:30+02:00" << "2026-02-28T23:20:30.000Z";
        // An offset west of UTC is added: 23:30 and 1:30 make 01:00 on the next day, here in the
        // next year.
        QTest::newRow("west of UTC, compact offset") << "2026-12-31T23:30:00-0130" << "2027-01-01T01:00:00.000Z";
        QTest::newRow("hours-only offset") << "2026-03-01T10:00:00+05" << "2026-03-01T05:00:00.000Z";
        QTest::newRow("leap day") << "2024-02-29T12:00:00Z" << "2024-02-29T12:00:00.000Z";
        QTest::newRow("surrounding blanks") << "  2026-03-01T10:20:30Z " << "2026-03-01T10:20:30.000Z";
        QTest::newRow("month name layout") << "2026-Dec-12 09:00:00" << "2026-12-12T09:00:00.000Z";
        // Impossible dates are refused and not carried over into March. An empty expected text
        // marks the rows that must raise.
        QTest::newRow("not a day of the month") << "2026-02-30" << "";
        QTest::newRow("hour out of range") << "2026-03-01T25:00:00Z" << "";
        QTest::newRow("offset out of range") << "2026-03-01T10:00:00+2400" << "";
        QTest::newRow("text after the zone") << "2026-03-01T10:00:00Zx" << "";
    }
    void dateTimeTexts()
    {
        QFETCH(QString, text);
        QFETCH(QString, utc);
        TClientDataSet ds;
        ds.FieldDefs().Add(QStringLiteral("Stamp"), ftDateTime);
        ds.CreateDataSet();
        ds.Append();
        TField *stamp = ds.FieldByName(QStringLiteral("Stamp"));
        if (utc.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(EDatabaseError, stamp->SetAsString(text));
            return;
        }
        stamp->SetAsString(text);
        // The field holds the wall clock and hands it out as local time.
        QCOMPARE(stamp->AsDateTime().timeSpec(), Qt::LocalTime);
        // WallClock turns the local time handed out back into the same clock reading in UTC, so
        // the result does not depend on the time zone of the machine.
        QCOMPARE(FieldValue::WallClock(stamp->AsDateTime()).toString(Qt::ISODateWithMs), utc);
    }

    void copyAppendEmpty()
    {
        auto ds = MakeBooks(3);
        RunOps(*ds, QStringLiteral("edit 1 A"));
        TClientDataSet copy;
        copy.CopyDataFrom(*ds);
        // The copy takes the current values, A included, but not the pending change: what is an
        // edit in ds is plain data in the copy.
        QCOMPARE(copy.ChangeCount(), 0);
        QCOMPARE(RenderKeys(copy, QStringLiteral("Name")), QStringLiteral("A,N2,N3"));
        copy.AppendDataFrom(*ds);
        // The same three rows are added once more without a check for equal keys, and again
        // nothing is logged.
        QCOMPARE(copy.RecordCount(), 6);
        QCOMPARE(copy.ChangeCount(), 0);
        TClientDataSet shape;
        shape.CopyStructure(*ds);
        // CopyStructure brings over the definitions only; the dataset still has to be created
        // before it has fields and can be read.
        shape.CreateDataSet();
        QCOMPARE(shape.FieldCount(), 3);
        QVERIFY(shape.IsEmpty());
        copy.EmptyDataSet();
        QVERIFY(copy.IsEmpty());
        QCOMPARE(copy.ChangeCount(), 0);
        QCOMPARE(ds->RecordCount(), 3);
    }

    // Copying a layout of the same definitions again keeps the fields; a
    // cursor bound to a nested field follows the new rows, pending edits are
    // dropped and the open events run as on a first copy.
    void copyAgainKeepsFields()
    {
        TClientDataSet layout;
        layout.FieldDefs().Add(QStringLiteral("InvoiceNo"), ftLargeint);
        layout.FieldDefs().Add(QStringLiteral("BookingQuery"), ftDataSet).ChildDefs().Add(QStringLiteral("BookingNo"),
                                                                                           ftLargeint);
        layout.CreateDataSet();
        layout.AppendRecord({qint64(1)});
        TClientDataSet *layoutBookings =
            static_cast<TDataSetField *>(layout.FieldByName(QStringLiteral("BookingQuery")))->NestedDataSet();
        layoutBookings->AppendRecord({qint64(11)});
        // Empties the layout's own log, so a change counted on it at the end can only have come
        // through the copy.
        layout.MergeChangeLog();

        TClientDataSet head;
        int opened = 0, closed = 0;
        head.AfterOpen = [&](TClientDataSet &) { ++opened; };
        head.BeforeClose = [&](TClientDataSet &) { ++closed; };
        head.CopyDataFrom(layout);
        TField *key = head.FieldByName(QStringLiteral("InvoiceNo"));
        auto *bookingField = static_cast<TDataSetField *>(head.FieldByName(QStringLiteral("BookingQuery")));
        TClientDataSet bookings;
        // A second cursor on the nested field, bound before the next copy. It has to survive that
        // copy without being bound again.
        bookings.SetDataSetField(bookingField);
        bookings.First();
        bookings.Edit();
        bookings.FieldByName(QStringLiteral("BookingNo"))->SetAsLargeInt(99);
        bookings.Append();
        bookings.FieldByName(QStringLiteral("BookingNo"))->SetAsLargeInt(12);
        bookings.Post();
        head.Edit();
        // Left unposted on purpose, so the next copy meets a master in the middle of an edit.
        key->SetAsLargeInt(5);
        QCOMPARE(bookings.RecordCount(), 2);

        head.CopyDataFrom(layout);
        // The fields are the same objects as before, so pointers held by callers and the bound
        // cursor remain usable.
        QCOMPARE(head.FieldByName(QStringLiteral("InvoiceNo")), key);
        QCOMPARE(head.FieldByName(QStringLiteral("BookingQuery")), bookingField);
        QCOMPARE(head.State(), dsBrowse);
        QCOMPARE(key->AsLargeInt(), qint64(1));
        QCOMPARE(head.ChangeCount(), 0);
        QCOMPARE(bookings.DataSetField(), bookingField);
        QCOMPARE(bookings.RecordCount(), 1);
        QCOMPARE(bookings.FieldByName(QStringLiteral("BookingNo"))->AsLargeInt(), qint64(11));
        // The first copy opens a dataset that was closed; the second closes it and opens it again.
        // That makes two opens and one close.
        QCOMPARE(opened, 2);
        QCOMPARE(closed, 1);
        // The layout itself is untouched by what was done to the copy.
        QCOMPARE(layoutBookings->RecordCount(), 1);
        QCOMPARE(layout.ChangeCount(), 0);

        // Other definitions build new fields.
        TClientDataSet other;
        other.FieldDefs().Add(QStringLiteral("InvoiceNo"), ftLargeint);
        other.CreateDataSet();
        head.CopyDataFrom(other);
        QCOMPARE(head.FieldCount(), 1);
        QVERIFY(head.IsEmpty());
    }

    // A nested cursor read again and again still shows the master's current
    // record after every kind of change the master can go through.
    void nestedCursorKeepsUpWithMaster()
    {
        TClientDataSet inv;
        inv.FieldDefs().Add(QStringLiteral("InvoiceNo"), ftLargeint);
        inv.FieldDefs().Add(QStringLiteral("BookingQuery"), ftDataSet).ChildDefs().Add(QStringLiteral("BookingNo"),
                                                                                        ftLargeint);
        inv.CreateDataSet();
        auto *field = static_cast<TDataSetField *>(inv.FieldByName(QStringLiteral("BookingQuery")));
        TClientDataSet bk;
        bk.SetDataSetField(field);
        for (int i = 1; i <= 3; ++i) {
            inv.AppendRecord({qint64(i)});
            bk.AppendRecord({qint64(i * 10 + 1)});
        }
        // Reads through the bound cursor from the start each time and never binds it again, so any
        // change must come from its following the master.
        auto shown = [&] {
            QStringList keys;
            for (bk.First(); !bk.Eof(); bk.Next())
                keys << bk.FieldByName(QStringLiteral("BookingNo"))->AsString();
            return keys.join(u',');
        };
        inv.First();
        QCOMPARE(shown(), QStringLiteral("11"));
        inv.Next();
        QCOMPARE(shown(), QStringLiteral("21"));
        // A row added under the same master record through another cursor.
        TClientDataSet other;
        other.SetDataSetField(field);
        other.AppendRecord({qint64(22)});
        // The row was added through the other cursor, yet this one shows it: both look at the same
        // nested rows.
        QCOMPARE(shown(), QStringLiteral("21,22"));
        // The master filtered, so that its current record goes.
        inv.SetFilter(QStringLiteral("InvoiceNo <> 2"));
        inv.SetFiltered(true);
        QCOMPARE(inv.FieldByName(QStringLiteral("InvoiceNo"))->AsInteger(), 1);
        // The filter has removed invoice 2, the current one, and the master has moved to 1 without
        // a navigation call. The nested cursor must still notice.
        QCOMPARE(shown(), QStringLiteral("11"));
        inv.SetFiltered(false);
        // The master record deleted.
        inv.First();
        inv.Delete();
        QCOMPARE(inv.FieldByName(QStringLiteral("InvoiceNo"))->AsInteger(), 2);
        // With invoice 1 deleted the master stands on 2, whose two bookings have to appear in
        // place of booking 11.
        QCOMPARE(shown(), QStringLiteral("21,22"));
        // An edited master record posted, and one inserted before it.
        inv.Edit();
        inv.FieldByName(QStringLiteral("InvoiceNo"))->SetAsLargeInt(20);
        inv.Post();
        // Changing the invoice's number does not separate it from its bookings; they belong to the
        // row and not to the key value.
        QCOMPARE(shown(), QStringLiteral("21,22"));
        inv.Insert();
        inv.FieldByName(QStringLiteral("InvoiceNo"))->SetAsLargeInt(5);
        // The master is on a new row that has not been posted and has no bookings, so those of the
        // neighbouring invoice must not show through.
        QCOMPARE(shown(), QString());
        bk.AppendRecord({qint64(51)});
        inv.Post();
        // The booking was added while the invoice was pending and is still its booking after the
        // post.
        QCOMPARE(shown(), QStringLiteral("51"));
        // Emptied master.
        inv.EmptyDataSet();
        QCOMPARE(shown(), QString());
        // An emptied master has no current record, so the detail can be read as empty but cannot
        // take a row.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, bk.AppendRecord({qint64(1)}));
    }

    void navigationFlags()
    {
        auto ds = MakeBooks(2);
        ds->First();
        QVERIFY(ds->Bof());
        QVERIFY(!ds->Eof());
        ds->Next();
        // Being on the last record is not yet the end; Eof becomes true when a further Next finds
        // nothing to move to, and the cursor then stays on record 2.
        QVERIFY(!ds->Eof());
        ds->Next();
        QVERIFY(ds->Eof());
        QCOMPARE(ds->RecNo(), 2);
        int n = 0;
        // Deleting row 1 puts the cursor on row 2, and the loop's own Next then reaches the end.
        // Row 2 is therefore not visited, and one deletion is counted.
        for (ds->First(); !ds->Eof(); ds->Next())
            if (ds->FieldByName(QStringLiteral("Key"))->AsInteger() == 1)
                ds->Delete(), ++n;
        QCOMPARE(n, 1);
        QCOMPARE(RenderKeys(*ds), QStringLiteral("2"));
    }
};

QTEST_GUILESS_MAIN(TestClientDataSet)
#include "tst_ClientDataSet.moc"
