#include "platform/dataset/ClientDataSet.h"

#include <QtTest>

namespace {

// Key (largeint), Name (string 20), Amt (currency)
std::unique_ptr<TClientDataSet> MakeBooks(int rows)
{
    auto ds = std::make_unique<TClientDataSet>();
    ds->FieldDefs().Add(QStringLiteral("Key"), ftLargeint);
    ds->FieldDefs().Add(QStringLiteral("Name"), ftString, 20);
    ds->FieldDefs().Add(QStringLiteral("Amt"), ftCurrency);
    ds->CreateDataSet();
    ds->SetLogChanges(false);
    for (int i = 1; i <= rows; ++i)
        ds->AppendRecord({qint64(i), QStringLiteral("N%1").arg(i), qint64(i * 100)});
    ds->SetLogChanges(true);
    return ds;
}

QString Cell(const QVariant &v)
{
    if (VarIsUnassigned(v))
        return QStringLiteral("~");
    if (!v.isValid())
        return QStringLiteral("null");
    return v.toString();
}

// "U:1,N1 M:1,~" - status, Key, Name of each delta record.
QString RenderDelta(TClientDataSet &delta)
{
    static const char status[] = {'U', 'M', 'I', 'D'};
    QStringList out;
    for (delta.First(); !delta.Eof(); delta.Next())
        out << QStringLiteral("%1:%2").arg(QLatin1Char(status[delta.UpdateStatus()])).arg(Cell(delta.GetFieldData(0)))
                + (delta.Fields(1)->DataType() == ftDataSet ? QString() : QLatin1Char(',') + Cell(delta.GetFieldData(1)));
    return out.join(QLatin1Char(' '));
}

QString RenderKeys(TClientDataSet &ds, const QString &field = QStringLiteral("Key"))
{
    QStringList out;
    for (ds.First(); !ds.Eof(); ds.Next())
        out << (ds.FieldByName(field)->IsNull() ? QStringLiteral("null") : ds.FieldByName(field)->AsString());
    return out.join(QLatin1Char(','));
}

// Runs "ins 7 X; edit 2 Y; del 3; null 2" against the Key/Name dataset.
void RunOps(TClientDataSet &ds, const QString &ops)
{
    for (const QString &op : ops.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList p = op.trimmed().split(QLatin1Char(' '));
        if (p[0] == QLatin1String("ins")) {
            ds.Append();
            ds.FieldByName(QStringLiteral("Key"))->SetAsLargeInt(p[1].toLongLong());
            ds.FieldByName(QStringLiteral("Name"))->SetAsString(p[2]);
            ds.Post();
            continue;
        }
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
        QTest::newRow("insert then modify then delete of the same row leaves nothing")
            << "ins 9 A; edit 9 B; del 9" << QString() << 0;
        QTest::newRow("modify twice keeps the first old value") << "edit 2 X; edit 2 Y" << "U:2,N2 M:~,Y" << 1;
        QTest::newRow("modify back to the old value still a modified row") << "edit 2 X; edit 2 N2" << "U:2,N2 M:~,~" << 1;
        QTest::newRow("insert then modify stays one insert") << "ins 9 A; edit 9 B" << "I:9,B" << 1;
        QTest::newRow("modify then delete sends the original values") << "edit 3 X; del 3" << "D:3,N3" << 1;
        QTest::newRow("setting a value to null is a change") << "null 1" << "U:1,N1 M:~,null" << 1;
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
        QCOMPARE(ds->ChangeCount(), changeCount);
        auto d = ds->Delta();
        QCOMPARE(RenderDelta(*d), delta);
    }

    void deltaOldAndNewValues()
    {
        auto ds = MakeBooks(2);
        RunOps(*ds, QStringLiteral("edit 2 X"));
        auto d = ds->Delta();
        d->First();
        QCOMPARE(d->UpdateStatus(), usUnmodified);
        d->Next();
        QCOMPARE(d->UpdateStatus(), usModified);
        TField *name = d->FieldByName(QStringLiteral("Name"));
        QCOMPARE(name->OldValue().toString(), QStringLiteral("N2"));
        QCOMPARE(name->NewValue().toString(), QStringLiteral("X"));
        QVERIFY(VarIsUnassigned(d->FieldByName(QStringLiteral("Amt"))->NewValue()));
        QCOMPARE(d->FieldByName(QStringLiteral("Amt"))->OldValue().toLongLong(), 200);
    }

    void mergeAndCancel()
    {
        auto ds = MakeBooks(3);
        RunOps(*ds, QStringLiteral("edit 1 A; del 2; ins 4 D"));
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
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("names");
        QTest::addColumn<QString>("delta");
        QTest::newRow("rollback removes a new row") << "edit 1 A" << "ins 9 X" << "A,N2,N3" << "U:1,N1 M:~,A";
        QTest::newRow("rollback restores a deleted row in its place") << QString() << "del 2" << "N1,N2,N3" << QString();
        QTest::newRow("rollback keeps the first old value of an earlier edit")
            << "edit 2 B" << "edit 2 C; edit 2 D" << "N1,B,N3" << "U:2,N2 M:~,B";
        QTest::newRow("rollback of insert-modify-delete") << QString() << "ins 9 X; edit 9 Y; del 9" << "N1,N2,N3" << QString();
    }
    void savePoint()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, names);
        QFETCH(QString, delta);
        auto ds = MakeBooks(3);
        RunOps(*ds, before);
        const int sp = ds->SavePoint();
        RunOps(*ds, after);
        ds->SetSavePoint(sp);
        QCOMPARE(RenderKeys(*ds, QStringLiteral("Name")), names);
        auto d = ds->Delta();
        QCOMPARE(RenderDelta(*d), delta);
    }

    void cloneSeesPostsOfAnotherClone()
    {
        auto ds = MakeBooks(3);
        TClientDataSet a, b;
        a.CloneCursor(ds.get(), true);
        b.CloneCursor(ds.get(), true);
        a.SetIndexFieldNames(QStringLiteral("Name"));
        b.SetFilter(QStringLiteral("Key > 1"));
        b.SetFiltered(true);
        RunOps(a, QStringLiteral("ins 4 A; edit 3 Z"));
        QCOMPARE(RenderKeys(b), QStringLiteral("2,3,4"));
        QCOMPARE(RenderKeys(b, QStringLiteral("Name")), QStringLiteral("N2,Z,A"));
        RunOps(b, QStringLiteral("del 2"));
        QCOMPARE(RenderKeys(a, QStringLiteral("Name")), QStringLiteral("A,N1,Z"));
        QCOMPARE(RenderKeys(*ds), QStringLiteral("1,3,4"));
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
        QTest::newRow("nulls last descending") << "Name" << int(ixDescending) << "" << "" << "1,4,5,3,2";
        QTest::newRow("case-insensitive keeps ties in natural order") << "Name" << int(ixCaseInsensitive) << "" << "" << "2,3,4,1,5";
        QTest::newRow("two fields, second descending") << "Cat;Key" << 0 << "Key" << "" << "4,5,2,3,1";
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

    void postedRowMovesToItsIndexPlace()
    {
        auto ds = MakeBooks(3);
        ds->SetIndexFieldNames(QStringLiteral("Name"));
        RunOps(*ds, QStringLiteral("edit 1 Z"));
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
        QTest::newRow("partial key finds the first") << "" << "Name" << QVariant("N1") << int(loPartialKey) << 1;
        QTest::newRow("two fields") << "" << "Name;Amt" << QVariant(QVariantList{"N5", qint64(500)}) << 0 << 5;
        QTest::newRow("two fields, no match") << "" << "Name;Amt" << QVariant(QVariantList{"N5", qint64(501)}) << 0 << 0;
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
        ds->Last();
        const bool found = ds->Locate(fields, values, TLocateOptions(options));
        QCOMPARE(found, key != 0);
        QCOMPARE(ds->FieldByName(QStringLiteral("Key"))->AsInteger(), key ? key : 20);
    }

    void findKeyAndGotoKey()
    {
        auto ds = MakeBooks(10);
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds->FindKey({qint64(3)}));
        ds->SetIndexFieldNames(QStringLiteral("Amt;Key"));
        QVERIFY(ds->FindKey({QStringLiteral("4.00")}));
        QCOMPARE(ds->FieldByName(QStringLiteral("Key"))->AsInteger(), 4);
        QVERIFY(!ds->FindKey({qint64(450)}));
        ds->FindNearest({qint64(450)});
        QCOMPARE(ds->FieldByName(QStringLiteral("Key"))->AsInteger(), 5);
        ds->SetKey();
        ds->FieldByName(QStringLiteral("Amt"))->SetAsCurrency(700);
        QVERIFY(ds->GotoKey());
        QCOMPARE(ds->FieldByName(QStringLiteral("Key"))->AsInteger(), 7);
        QCOMPARE(ds->State(), dsBrowse);
    }

    void nestedDeltas()
    {
        TClientDataSet inv;
        inv.FieldDefs().Add(QStringLiteral("InvoiceNo"), ftLargeint);
        TFieldDef &b = inv.FieldDefs().Add(QStringLiteral("BookingQuery"), ftDataSet);
        b.ChildDefs().Add(QStringLiteral("BookingNo"), ftLargeint);
        b.ChildDefs().Add(QStringLiteral("Fare"), ftCurrency);
        inv.CreateDataSet();
        TClientDataSet *bk = static_cast<TDataSetField *>(inv.FieldByName(QStringLiteral("BookingQuery")))->NestedDataSet();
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
        const int sp = inv.SavePoint();
        inv.Append();
        inv.FieldByName(QStringLiteral("InvoiceNo"))->SetAsLargeInt(-2);
        bk->AppendRecord({qint64(-3), qint64(100)});
        inv.Post();
        QCOMPARE(inv.ChangeCount(), 3);

        auto d = inv.Delta();
        QCOMPARE(RenderDelta(*d), QStringLiteral("U:2 I:-2"));
        d->First();
        TClientDataSet *nd = static_cast<TDataSetField *>(d->FieldByName(QStringLiteral("BookingQuery")))->NestedDataSet();
        QCOMPARE(RenderDelta(*nd), QStringLiteral("U:22,2000 M:~,2500"));
        d->Next();
        QCOMPARE(RenderDelta(*nd), QStringLiteral("I:-3,100"));

        // The save point covers the nested insert too.
        inv.SetSavePoint(sp);
        QCOMPARE(inv.RecordCount(), 2);
        QCOMPARE(inv.ChangeCount(), 1);
        inv.CancelUpdates();
        inv.Last();
        QCOMPARE(RenderKeys(*bk, QStringLiteral("Fare")), QStringLiteral("10.00,20.00"));
    }

    void detailWithoutMasterRefusesInsert()
    {
        TClientDataSet m;
        m.FieldDefs().Add(QStringLiteral("Id"), ftInteger);
        m.FieldDefs().Add(QStringLiteral("Lines"), ftDataSet).ChildDefs().Add(QStringLiteral("X"), ftInteger);
        m.CreateDataSet();
        TClientDataSet detail;
        detail.SetDataSetField(static_cast<TDataSetField *>(m.FieldByName(QStringLiteral("Lines"))));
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
        QCOMPARE(detail.DataSetField(), nullptr);
        detail.SetDataSetField(static_cast<TDataSetField *>(m->FieldByName(QStringLiteral("Lines"))));
        m.reset();
        QVERIFY(!detail.Active());
    }

    void fieldErrors_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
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
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("x")));
    }

    void currencyIsExactCents_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("cents");
        QTest::newRow("two decimals") << "12.34" << qint64(1234);
        QTest::newRow("negative") << "-0.05" << qint64(-5);
        QTest::newRow("third decimal rounds half up") << "0.125" << qint64(13);
        QTest::newRow("large amount beyond double precision") << "92233720368547.75" << qint64(9223372036854775);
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

    void copyAppendEmpty()
    {
        auto ds = MakeBooks(3);
        RunOps(*ds, QStringLiteral("edit 1 A"));
        TClientDataSet copy;
        copy.CopyDataFrom(*ds);
        QCOMPARE(copy.ChangeCount(), 0);
        QCOMPARE(RenderKeys(copy, QStringLiteral("Name")), QStringLiteral("A,N2,N3"));
        copy.AppendDataFrom(*ds);
        QCOMPARE(copy.RecordCount(), 6);
        QCOMPARE(copy.ChangeCount(), 0);
        TClientDataSet shape;
        shape.CopyStructure(*ds);
        shape.CreateDataSet();
        QCOMPARE(shape.FieldCount(), 3);
        QVERIFY(shape.IsEmpty());
        copy.EmptyDataSet();
        QVERIFY(copy.IsEmpty());
        QCOMPARE(copy.ChangeCount(), 0);
        QCOMPARE(ds->RecordCount(), 3);
    }

    void navigationFlags()
    {
        auto ds = MakeBooks(2);
        ds->First();
        QVERIFY(ds->Bof());
        QVERIFY(!ds->Eof());
        ds->Next();
        QVERIFY(!ds->Eof());
        ds->Next();
        QVERIFY(ds->Eof());
        QCOMPARE(ds->RecNo(), 2);
        int n = 0;
        for (ds->First(); !ds->Eof(); ds->Next())
            if (ds->FieldByName(QStringLiteral("Key"))->AsInteger() == 1)
                ds->Delete(), ++n;
        QCOMPARE(n, 1);
        QCOMPARE(RenderKeys(*ds), QStringLiteral("2"));
    }
};

QTEST_GUILESS_MAIN(TestClientDataSet)
#include "tst_ClientDataSet.moc"
