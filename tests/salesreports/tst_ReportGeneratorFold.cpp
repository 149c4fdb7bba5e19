/*
 * Checks how report rows are folded into groups, using small in-memory datasets and comparing the
 * outcome as one line of text. A test fills a source dataset, defines the columns of a result
 * dataset together with the matching fold layout, runs the fold from source into result and reads
 * the result back through Dump. The data-driven cases share Source, Layout and Dump; the card and
 * decimal tests build their datasets by hand because they need other columns or types. The
 * result's fields must exist before the fold is run, and the source is rewound before each run.
 */
#include "platform/Exception.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/FieldDefs.h"
#include "salesreports/server/TReportGeneratorFold.h"

#include <QtTest>

// Folding a user-defined report's ordered rows into groups on one or two
// levels with their calculations, then ordering and cutting level one.
//
// The rows have a client name (L1C1, with the client number L1C1_4 as its
// alternate key), an amount in cents (L1C2), a text (L1C3), a level-two
// amount (L2C1) and a level-two text (L2C2).
class tst_ReportGeneratorFold : public QObject
{
    Q_OBJECT

    using TCol = TReportGeneratorFold::TColumn;

    // Only the three text aliases are strings. Any other name falls through to a 64-bit integer,
    // including the client number L1C1_4.
    static TFieldType TypeOf(const QString &Alias)
    {
        return Alias == QLatin1String("L1C1") || Alias == QLatin1String("L1C3") || Alias == QLatin1String("L2C2")
            ? ftString
            : ftLargeint;
    }

    static void Source(TClientDataSet &Ds, const QList<QVariantList> &Rows)
    {
        // The order of these names is the order of the values in each test row, so {"Smith", 1,
        // 100, "a", 1, "x"} puts 100 into L1C2. Moving a name here shifts the meaning of the rows
        // in the tests that use Source.
        for (const char *name : {"L1C1", "L1C1_4", "L1C2", "L1C3", "L2C1", "L2C2"})
            Ds.FieldDefs().Add(QLatin1String(name), TypeOf(QLatin1String(name)), 30);
        Ds.CreateDataSet();
        for (const QVariantList &row : Rows)
            Ds.AppendRecord(row);
        // Appending moves the cursor, so it is put back on the first row before the fold reads.
        Ds.First();
    }

    // "L1C1,L1C2=4|L2C1=1": each level's columns, "=" and the calculation;
    // "6r" counts rows (Summary Count).
    static std::vector<std::vector<TCol>> Layout(const QString &Text, TClientDataSet &Result)
    {
        std::vector<std::vector<TCol>> levels;
        TFieldDefs *defs = &Result.FieldDefs();
        int level = 0;
        for (const QString &part : Text.split(QLatin1Char('|'))) {
            // From the second part on, columns go into the child definitions of a dataset field.
            // That field is added after the level-one columns, once the whole first part has been
            // handled.
            if (level == 1)
                defs = &defs->Add(QStringLiteral("level2"), ftDataSet).ChildDefs();
            std::vector<TCol> cols;
            for (const QString &item : part.split(QLatin1Char(','))) {
                const QStringList bits = item.split(QLatin1Char('='));
                TCol col;
                col.Alias = bits[0];
                col.FieldNo = col.Alias == QLatin1String("L1C1") ? 5 : 14;
                // One digit is read, so "6r" gives 6 and the "r" is picked up separately below. A
                // column without "=" gets 0, which makes it a grouping column or, where nothing is
                // calculated, a plain one.
                col.Calculation = bits.size() > 1 ? bits[1].left(1).toInt() : 0;
                col.CountsRows = bits.size() > 1 && bits[1].endsWith(QLatin1Char('r'));
                // A percentage is a fraction such as 0.25 and needs a float field. Other
                // calculations keep the type of their column, so a count of L1C1 lands in a string
                // field.
                defs->Add(col.Alias, col.Calculation == 7 ? ftFloat : TypeOf(col.Alias), 30);
                // An uncalculated client name brings its number along as an extra result field
                // right behind it. That is why the layout "L1C1,L1C2" dumps three values, as in
                // "Smith,1,100". A counted name gets no such field.
                if (col.Alias == QLatin1String("L1C1") && col.Calculation == 0) {
                    col.KeyAlias = QStringLiteral("L1C1_4");
                    defs->Add(col.KeyAlias, ftLargeint);
                }
                cols.push_back(col);
            }
            levels.push_back(cols);
            ++level;
        }
        // The definitions have to be complete here, nested ones included. As Layout is called in
        // the argument list of the fold's constructor, the result dataset is already created when
        // the constructor body starts.
        Result.CreateDataSet();
        return levels;
    }

    // Gives the nested rows belonging to the current level-one row, so the outer cursor must be
    // positioned first. The cast is unchecked and relies on "level2" having been defined as a
    // dataset field.
    static TClientDataSet &Level2(TClientDataSet &Ds)
    {
        return *static_cast<TDataSetField *>(Ds.FieldByName(QStringLiteral("level2")))->NestedDataSet();
    }

    // Level-one rows joined by "|", fields by ",", level-two rows in brackets.
    static QString Dump(TClientDataSet &Ds)
    {
        QStringList rows;
        for (Ds.First(); !Ds.Eof(); Ds.Next()) {
            QStringList values;
            QString nested;
            for (int i = 0; i < Ds.FieldCount(); ++i) {
                if (Ds.Fields(i)->DataType() == ftDataSet) {
                    // The recursive call joins nested rows with "|", which is then turned into ";"
                    // to keep the levels apart. Test texts therefore must not contain "|"
                    // themselves.
                    const QString inner = Dump(Level2(Ds));
                    nested = QLatin1Char('[') + inner.split(QLatin1Char('|')).join(QLatin1Char(';')) + QLatin1Char(']');
                } else {
                    // A null has an empty text, so it shows as nothing between the commas: "A,1,"
                    // ends in a null median.
                    values << Ds.Fields(i)->AsString();
                }
            }
            rows << values.join(QLatin1Char(',')) + nested;
        }
        // Dumping moves the cursor and leaves it on the first row, not where the caller had it.
        Ds.First();
        return rows.join(QLatin1Char('|'));
    }

private slots:
    void fold_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QList<QVariantList>>("rows");
        QTest::addColumn<QString>("expected");

        const QList<QVariantList> smiths = {{"Smith", 1, 100, "a", 1, "x"}, {"Smith", 1, 100, "b", 2, "y"},
                                            {"Smith", 1, 101, "c", 3, "z"}};
        QTest::newRow("no calculation: every row its own row")
            << QStringLiteral("L1C1,L1C2") << smiths << QStringLiteral("Smith,1,100|Smith,1,100|Smith,1,101");
        // The sum is 301 over 3 rows, 100.33, which is stored as 100.
        QTest::newRow("average truncates toward zero") << QStringLiteral("L1C1,L1C2=4") << smiths
                                                       << QStringLiteral("Smith,1,100");
        QTest::newRow("average of one row is the row")
            << QStringLiteral("L1C1,L1C2=4") << QList<QVariantList>{{"Jones", 2, -7, "a", 0, ""}}
            << QStringLiteral("Jones,2,-7");
        // Sorted, the amounts are 1, 3, 4, 10. The middle two average 3.5, cut to 3; the rows are
        // given unsorted so that the fold has to order them.
        QTest::newRow("median of an even count is the truncated mean of the middle two")
            << QStringLiteral("L1C1,L1C2=5")
            << QList<QVariantList>{{"A", 1, 10, "", 0, ""}, {"A", 1, 1, "", 0, ""}, {"A", 1, 4, "", 0, ""}, {"A", 1, 3, "", 0, ""}}
            << QStringLiteral("A,1,3");
        QTest::newRow("median without values is null")
            << QStringLiteral("L1C1,L1C2=5") << QList<QVariantList>{{"A", 1, QVariant(), "", 0, ""}}
            << QStringLiteral("A,1,");
        // "Smith" occurs twice and counts once, "smith" counts separately: 2. Grouping by name
        // ignores case, counting names does not.
        QTest::newRow("count of names is distinct and case sensitive")
            << QStringLiteral("L1C3,L1C1=6")
            << QList<QVariantList>{{"Smith", 1, 0, "x", 0, ""}, {"smith", 2, 0, "x", 0, ""}, {"Smith", 1, 0, "x", 0, ""}}
            << QStringLiteral("x,2");
        // Both amounts are 5, so a distinct count would give 1; the "r" makes it count rows.
        QTest::newRow("count of rows") << QStringLiteral("L1C3,L1C2=6r")
                                       << QList<QVariantList>{{"A", 1, 5, "x", 0, ""}, {"A", 1, 5, "x", 0, ""}}
                                       << QStringLiteral("x,2");
        // "SMITH  " joins the group opened by "Smith", 100 + 50 = 150, and the group keeps the
        // spelling of its first row.
        QTest::newRow("sum per client, names compared without case and trailing blanks")
            << QStringLiteral("L1C1,L1C2=1")
            << QList<QVariantList>{{"Smith", 1, 100, "", 0, ""}, {"SMITH  ", 1, 50, "", 0, ""}, {"Jones", 2, 7, "", 0, ""}}
            << QStringLiteral("Smith,1,150|Jones,2,7");
        QTest::newRow("same name, other client number: other group")
            << QStringLiteral("L1C1,L1C2=1")
            << QList<QVariantList>{{"Smith", 1, 100, "", 0, ""}, {"Smith", 3, 50, "", 0, ""}}
            << QStringLiteral("Smith,1,100|Smith,3,50");
        QTest::newRow("min and max") << QStringLiteral("L1C3,L1C2=2,L2C1=3")
                                     << QList<QVariantList>{{"", 0, 5, "x", 1, ""}, {"", 0, -2, "x", 9, ""}, {"", 0, 8, "x", 4, ""}}
                                     << QStringLiteral("x,-2,9");
        // The null text in the middle is passed over; it neither wins as the smallest nor resets
        // the minimum.
        QTest::newRow("minimum of texts by their order")
            << QStringLiteral("L1C2,L1C3=2")
            << QList<QVariantList>{{"", 0, 1, "pear", 0, ""}, {"", 0, 1, QVariant(), 0, ""}, {"", 0, 1, "apple", 0, ""}}
            << QStringLiteral("1,apple");
        QTest::newRow("percent of total") << QStringLiteral("L1C3,L1C2=7")
                                          << QList<QVariantList>{{"", 0, 1, "a", 0, ""}, {"", 0, 1, "b", 0, ""}, {"", 0, 2, "c", 0, ""}}
                                          << QStringLiteral("a,0.25|b,0.25|c,0.5");
        QTest::newRow("percent of a zero total is 0")
            << QStringLiteral("L1C3,L1C2=7") << QList<QVariantList>{{"", 0, 0, "a", 0, ""}, {"", 0, 0, "b", 0, ""}}
            << QStringLiteral("a,0|b,0");
        // The shares are 1/2000 = 0.0005 and 1999/2000 = 0.9995. At three decimals both are exact
        // halves and go to the even neighbour, 0.000 and 1.000; rounding halves up would give
        // 0.001 for the first.
        QTest::newRow("percent rounds a half to even")
            << QStringLiteral("L1C3,L1C2=7")
            << QList<QVariantList>{{"", 0, 1, "a", 0, ""}, {"", 0, 1999, "b", 0, ""}}
            << QStringLiteral("a,0|b,1");
        // Level two has a calculation but no grouping column, so Smith's 10 and 20 stay two rows
        // instead of becoming 30.
        QTest::newRow("level two under each client, one row per query row")
            << QStringLiteral("L1C1|L2C1=1")
            << QList<QVariantList>{{"Smith", 1, 0, "", 10, ""}, {"Smith", 1, 0, "", 20, ""}, {"Jones", 2, 0, "", 5, ""}}
            << QStringLiteral("Smith,1[10;20]|Jones,2[5]");
        QTest::newRow("level two without calculations, every row under its client")
            << QStringLiteral("L1C1|L2C1,L2C2")
            << QList<QVariantList>{{"Smith", 1, 0, "", 10, "x"}, {"Smith", 1, 0, "", 20, "y"}, {"Jones", 2, 0, "", 5, "x"},
                                   {"Smith", 3, 0, "", 7, "z"}}
            << QStringLiteral("Smith,1[10,x;20,y]|Jones,2[5,x]|Smith,3[7,z]");
        QTest::newRow("level two without calculations under client sums")
            << QStringLiteral("L1C1,L1C2=1|L2C1,L2C2")
            << QList<QVariantList>{{"Smith", 1, 1, "", 10, "x"}, {"SMITH ", 1, 2, "", 20, "y"}, {"Jones", 2, 4, "", 5, "x"}}
            << QStringLiteral("Smith,1,3[10,x;20,y]|Jones,2,4[5,x]");
        // The total is taken per client: Smith has x = 20 and y = 20 out of 40, so 0.5 each, and
        // Jones has 5 out of 5. Against the grand total of 45 Jones would not reach 1.
        QTest::newRow("level two groups and percent within each client")
            << QStringLiteral("L1C1,L1C2=1|L2C2,L2C1=7")
            << QList<QVariantList>{{"Smith", 1, 1, "", 10, "x"}, {"Smith", 1, 2, "", 10, "x"}, {"Smith", 1, 3, "", 20, "y"},
                                   {"Jones", 2, 4, "", 5, "x"}}
            << QStringLiteral("Smith,1,6[x,0.5;y,0.5]|Jones,2,4[x,1]");
    }

    void fold()
    {
        QFETCH(QString, layout);
        QFETCH(QList<QVariantList>, rows);
        QFETCH(QString, expected);
        TClientDataSet source;
        Source(source, rows);
        TClientDataSet result;
        TReportGeneratorFold fold(result, Layout(layout, result));
        int level1 = 0;
        // Keeps the count from the latest call, which after a full run must equal the number of
        // level-one rows. It has to be set before Run.
        fold.CancelCheck = [&](int Rows) { level1 = Rows; };
        const int folded = fold.Run(source);
        QCOMPARE(folded, result.RecordCount());
        QCOMPARE(level1, result.RecordCount());
        QCOMPARE(Dump(result), expected);
    }

    // A sum over no rows must not produce a row holding zero: the result stays empty and Run
    // returns 0.
    void noRows()
    {
        TClientDataSet source;
        Source(source, {});
        TClientDataSet result;
        TReportGeneratorFold fold(result, Layout(QStringLiteral("L1C1,L1C2=1|L2C1"), result));
        QCOMPARE(fold.Run(source), 0);
        QVERIFY(result.IsEmpty());
    }

    void sortAndTopX()
    {
        QList<QVariantList> rows;
        for (int i = 1; i <= 8; ++i)
            rows.append({QStringLiteral("Client %1").arg(i), i, i * (i % 2 ? 10 : -10), "", 0, ""});
        TClientDataSet source;
        Source(source, rows);
        TClientDataSet result;
        TReportGeneratorFold fold(result, Layout(QStringLiteral("L1C1,L1C2=1"), result));
        fold.Run(source);
        // With L1C2 named in both arguments the largest amount comes first.
        fold.ApplySort({QStringLiteral("L1C2;")}, {QStringLiteral("L1C2;")});
        // Cutting follows the sort order, so it has to come after ApplySort. It keeps 70, 50, 30,
        // 10 and -20 and drops the three lowest.
        fold.KeepTop(5);
        QCOMPARE(result.IndexName(), QStringLiteral("Level1Index"));
        QCOMPARE(Dump(result), QStringLiteral("Client 7,7,70|Client 5,5,50|Client 3,3,30|Client 1,1,10|Client 2,2,-20"));
    }

    void fullCardNumbers()
    {
        // The masked column (L1C1) and the companion cipher (L1C1_4) of a card.
        TClientDataSet source;
        source.FieldDefs().Add(QStringLiteral("L1C1"), ftString, 20);
        source.FieldDefs().Add(QStringLiteral("L1C1_1156"), ftString, 40);
        source.FieldDefs().Add(QStringLiteral("L1C2"), ftLargeint);
        source.CreateDataSet();
        // The first two ciphers differ in prefix case and in separators but hold the same digits,
        // so they must end up in one group.
        source.AppendRecord({"41XXXXXX1111", "c:4111-1111-1111-1111", 5});
        source.AppendRecord({"41XXXXXX1111", "C:4111 1111 1111 1111", 7});
        source.AppendRecord({"55XXXXXX4444", "c:5500000000004444", 1});
        source.First();
        TClientDataSet result;
        result.FieldDefs().Add(QStringLiteral("L1C1"), ftString, 80);
        result.FieldDefs().Add(QStringLiteral("L1C2"), ftLargeint);
        result.CreateDataSet();
        TCol card;
        card.Alias = QStringLiteral("L1C1");
        card.FieldNo = 186;
        card.FullCard = true;
        card.DigitsOnly = true;
        card.CipherColumn = QStringLiteral("L1C1_1156");
        TCol fare;
        fare.Alias = QStringLiteral("L1C2");
        fare.FieldNo = 14;
        fare.Calculation = TReportGeneratorFold::calcSum;

        // Without a Decipher function the masked text is the group key and is written as it
        // stands, X's included, although FullCard and DigitsOnly are set: 5 + 7 = 12.
        TReportGeneratorFold masked(result, {{card, fare}});
        masked.Run(source);
        QCOMPARE(Dump(result), QStringLiteral("41XXXXXX1111,12|55XXXXXX4444,1"));

        // The second run reuses both datasets, so the old groups are removed and the source is
        // rewound first.
        result.EmptyDataSet();
        source.First();
        TReportGeneratorFold deciphered(result, {{card, fare}});
        // Stands in for real deciphering by dropping the two-character prefix. Hyphens and blanks
        // are still in the text it returns; DigitsOnly takes them out, which lets the first two
        // rows match.
        deciphered.Decipher = [](const QVariant &Cipher) { return Cipher.toString().mid(2); };
        deciphered.Run(source);
        QCOMPARE(Dump(result), QStringLiteral("4111111111111111,12|5500000000004444,1"));
    }

    // With 1.5 and 2.25 the sum is 3.75 and half of it 1.875. The integer columns in fold_data
    // would lose the fraction for average and median.
    void decimalUDIDs_data()
    {
        QTest::addColumn<int>("calc");
        QTest::addColumn<QString>("expected");
        QTest::newRow("sum in floating point") << 1 << QStringLiteral("3.75");
        QTest::newRow("average not truncated") << 4 << QStringLiteral("1.875");
        QTest::newRow("median of two is their mean") << 5 << QStringLiteral("1.875");
        QTest::newRow("maximum") << 3 << QStringLiteral("2.25");
    }

    // UDID values are decimal texts; a totalled UDID column is floating point.
    void decimalUDIDs()
    {
        QFETCH(int, calc);
        QFETCH(QString, expected);
        TClientDataSet source;
        source.FieldDefs().Add(QStringLiteral("L1C1"), ftString, 10);
        source.FieldDefs().Add(QStringLiteral("L1C2"), ftString, 20);
        source.CreateDataSet();
        source.AppendRecord({"x", "1.5"});
        source.AppendRecord({"x", "2.25"});
        source.First();
        TClientDataSet result;
        result.FieldDefs().Add(QStringLiteral("L1C1"), ftString, 10);
        result.FieldDefs().Add(QStringLiteral("L1C2"), ftFloat);
        result.CreateDataSet();
        TCol key;
        key.Alias = QStringLiteral("L1C1");
        key.FieldNo = 2;
        TCol udid;
        udid.Alias = QStringLiteral("L1C2");
        udid.FieldNo = 65;
        udid.Calculation = calc;
        // Marks the text column as holding decimal numbers, to go with the float field defined for
        // it in the result.
        udid.Decimal = true;
        TReportGeneratorFold fold(result, {{key, udid}});
        fold.Run(source);
        QCOMPARE(Dump(result), QStringLiteral("x,") + expected);
    }

    void cancelStopsTheFold()
    {
        QList<QVariantList> rows;
        for (int i = 0; i < 10; ++i)
            rows.append({QStringLiteral("C%1").arg(i), i, 1, "", 0, ""});
        TClientDataSet source;
        Source(source, rows);
        TClientDataSet result;
        TReportGeneratorFold fold(result, Layout(QStringLiteral("L1C1,L1C2=1"), result));
        // Ten different clients give ten groups, and the check throws as soon as the third exists.
        // The exception leaves Run, and the three rows written so far are not rolled back.
        fold.CancelCheck = [](int Rows) {
            if (Rows == 3)
                throw Exception(QStringLiteral("Cancelled"));
        };
        QVERIFY_THROWS_EXCEPTION(Exception, fold.Run(source));
        QCOMPARE(result.RecordCount(), 3);
    }

    // The check runs after every query row, level-two rows too: what came
    // before the cancel stays, nothing after it is read.
    void cancelStopsTheFoldAmongLevelTwoRows()
    {
        QList<QVariantList> rows;
        // Integer division puts rows 0 to 4 under C0 and rows 5 to 9 under C1.
        for (int i = 0; i < 10; ++i)
            rows.append({QStringLiteral("C%1").arg(i / 5), i / 5, 0, "", i, "x"});
        TClientDataSet source;
        Source(source, rows);
        TClientDataSet result;
        TReportGeneratorFold fold(result, Layout(QStringLiteral("L1C1|L2C1,L2C2"), result));
        QList<int> seen;
        fold.CancelCheck = [&](int Rows) {
            seen << Rows;
            // Rows counts level-one rows and stands still while nested rows are added, so the
            // calls themselves are counted to stop after the seventh source row.
            if (seen.size() == 7)
                throw Exception(QStringLiteral("Cancelled"));
        };
        QVERIFY_THROWS_EXCEPTION(Exception, fold.Run(source));
        // Five calls while C0 is the only client, then two with C1 present. The extra parentheses
        // keep the commas of the list from splitting the macro's arguments.
        QCOMPARE(seen, (QList<int>{1, 1, 1, 1, 1, 2, 2}));
        QCOMPARE(result.RecordCount(), 2);
        QCOMPARE(Dump(result), QStringLiteral("C0,0[0,x;1,x;2,x;3,x;4,x]|C1,1[5,x;6,x]"));
    }
};

// Runs the tests with a core application only, so no display is needed.
QTEST_GUILESS_MAIN(tst_ReportGeneratorFold)
#include "tst_ReportGeneratorFold.moc"
