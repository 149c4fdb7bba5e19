/*
 * Checks that datasets, change logs and parameter lists survive a trip through JSON text, and that
 * the text has exactly the expected form. The tests build an in-memory TClientDataSet or parameter
 * list, write it with the static methods of TDatasetJSONConverter, compare the text, then read it
 * back into fresh objects and compare values, types and change counts. Table-driven slots take
 * their cases from the slot of the same name ending in _data. Failing input is checked through the
 * exception's class and message, and for parse errors also through the last entry of the debug
 * log. The limit on result size is static state shared by the tests, so it is put back after each
 * run.
 */
#include "foundation/datasetjson/DatasetJSONConverter.h"
#include "foundation/log/DebugLog.h"
#include "foundation/datasetjson/JSONUtils.h"

#include <QtTest>

namespace {

// Goes through the UTF-8 writer, so comparisons cover the text as it is serialised, including pair
// order and escaping.
QString Text(const TJSONObject &o)
{
    return QString::fromUtf8(TJSONValue(o).ToJSON());
}

// Fixes the zone to UTC so that expected texts ending in Z do not depend on the time zone of the
// machine running the tests.
QDateTime Utc(int y, int m, int d, int h, int mi, int s, int ms)
{
    return QDateTime(QDate(y, m, d), QTime(h, mi, s, ms), Qt::UTC);
}

// Key, Name(20), Note (memo), Amt, Paid, Stamp, Data, Segments (nested: SegNo, City)
std::unique_ptr<TClientDataSet> Invoices()
{
    // Field order matters to the callers: AppendRecord takes values by position, so {Key, Name,
    // Amt} fills fields 0 to 2, and the nested SegmentsQuery is field 3. Trailing values may be
    // left off, as in AppendRecord({qint64(i)}), and then stay null.
    auto ds = std::make_unique<TClientDataSet>();
    ds->FieldDefs().Add(QStringLiteral("Key"), ftLargeint);
    ds->FieldDefs().Add(QStringLiteral("Name"), ftString, 20);
    ds->FieldDefs().Add(QStringLiteral("Amt"), ftCurrency);
    // The nested layout is filled in through the returned reference before CreateDataSet builds
    // the fields. City's size of 3 turns up again as "size":3 in the expected metadata.
    TFieldDef &seg = ds->FieldDefs().Add(QStringLiteral("SegmentsQuery"), ftDataSet);
    seg.ChildDefs().Add(QStringLiteral("SegNo"), ftInteger);
    seg.ChildDefs().Add(QStringLiteral("City"), ftString, 3);
    ds->CreateDataSet();
    return ds;
}

} // namespace

class TestDatasetJSON : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this after each test function and each data row, also after a failed one.
    // resultCapStopsTheWriter lowers the static limit, and without this reset the tests after it
    // would run under the small value. 268435456 is 256 * 1024 * 1024 and is also the value that
    // test expects to find at its start.
    void cleanup() { TDatasetJSONConverter::SetMaxResultBytes(268435456); }

    void roundTripKeepsValues_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("size");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("json");
        // 2^53 + 1 is the first whole number a double cannot hold. If the writer or the reader
        // went through a double, this would come back as 9007199254740992.
        QTest::newRow("large integer above 2^53") << int(ftLargeint) << 0 << QVariant(qint64(9007199254740993LL)) << "9007199254740993";
        QTest::newRow("largest large integer") << int(ftLargeint) << 0 << QVariant(std::numeric_limits<qint64>::max()) << "9223372036854775807";
        QTest::newRow("smallest large integer") << int(ftLargeint) << 0 << QVariant(std::numeric_limits<qint64>::min()) << "-9223372036854775808";
        QTest::newRow("integer") << int(ftInteger) << 0 << QVariant(-2147483647) << "-2147483647";
        // Currency values are whole cents in a qint64, so -123456789 is written as -1234567.89.
        // The next row shows that trailing zeros are dropped: 500 cents become 5, not 5.00.
        QTest::newRow("currency cents") << int(ftCurrency) << 0 << QVariant(qint64(-123456789)) << "-1234567.89";
        QTest::newRow("currency whole amount") << int(ftCurrency) << 0 << QVariant(qint64(500)) << "5";
        // The text must be the shortest that reads back as the same double, so 0.1 may not turn
        // into 0.1000000000000000055.
        QTest::newRow("float shortest form") << int(ftFloat) << 0 << QVariant(0.1) << "0.1";
        QTest::newRow("float large exponent") << int(ftFloat) << 0 << QVariant(1.5e300) << "1.5e+300";
        QTest::newRow("boolean") << int(ftBoolean) << 0 << QVariant(true) << "true";
        QTest::newRow("date") << int(ftDate) << 0 << QVariant(QDate(2024, 2, 29)) << "\"2024-02-29\"";
        QTest::newRow("date-time with milliseconds")
            << int(ftDateTime) << 0 << QVariant(Utc(2026, 12, 12, 23, 59, 58, 7)) << "\"2026-12-12T23:59:58.007Z\"";
        QTest::newRow("time stamp") << int(ftTimeStamp) << 0 << QVariant(Utc(1999, 1, 1, 0, 0, 0, 999)) << "\"1999-01-01T00:00:00.999Z\"";
        QTest::newRow("time") << int(ftTime) << 0 << QVariant(QTime(7, 5, 3, 21)) << "\"07:05:03.021\"";
        // The length 6 is given explicitly because the data begins with a zero byte, which would
        // otherwise end the literal at once. The bytes 00 FF 10 give AP8Q and 20 61 22 give IGEi.
        QTest::newRow("blob with zero and high bytes")
            << int(ftBlob) << 0 << QVariant(QByteArray("\x00\xff\x10 a\"", 6)) << "\"AP8QIGEi\"";
        // Only the quote, the line feed and the backslash are escaped. The accented letter and the
        // character outside the 16-bit range are written as they are.
        QTest::newRow("string with quotes and unicode")
            << int(ftString) << 30 << QVariant(QStringLiteral("Caf\u00e9 \"x\"\n\\ \U0001F600")) << "\"Caf\u00e9 \\\"x\\\"\\n\\\\ \U0001F600\"";
        QTest::newRow("memo") << int(ftMemo) << 0 << QVariant(QStringLiteral("line1\r\nline2")) << "\"line1\\r\\nline2\"";
        // An empty expected text makes the test look for a row without pairs instead of a key and
        // a value.
        QTest::newRow("null is left out") << int(ftInteger) << 0 << QVariant() << "";
    }
    // Stores one value in a one-field dataset, writes it with both key styles and reads each text
    // into a new dataset. The metadata in the text is what lets the reader rebuild the field, so
    // type and value are both compared.
    void roundTripKeepsValues()
    {
        QFETCH(int, type);
        QFETCH(int, size);
        QFETCH(QVariant, value);
        QFETCH(QString, json);
        TClientDataSet ds;
        ds.FieldDefs().Add(QStringLiteral("V"), TFieldType(type), size);
        ds.CreateDataSet();
        ds.Append();
        ds.Fields(0)->SetValue(value);
        ds.Post();
        // With full set to false the row key is the field's position, "0"; with true it is the
        // field's name, "V". The reader has to accept both.
        for (bool full : {false, true}) {
            const TJSONObject o = TDatasetJSONConverter::DatasetToJSON(ds, QStringLiteral("T"), full);
            const QString text = Text(o);
            const QString key = full ? QStringLiteral("\"V\":") : QStringLiteral("\"0\":");
            if (json.isEmpty())
                QVERIFY2(text.contains(QLatin1String("\"T\":[{}]")), qPrintable(text));
            else
                QVERIFY2(text.contains(key + json), qPrintable(text));
            // This dataset is closed and has no fields, so the reader must create them from the
            // metaData section.
            TClientDataSet back;
            TDatasetJSONConverter::JSONToDataset(text, back);
            QCOMPARE(back.RecordCount(), 1);
            // A time stamp has to come back as a time stamp and not as the closely related
            // date-time type.
            QCOMPARE(back.Fields(0)->DataType(), type == ftTimeStamp ? ftTimeStamp : TFieldType(type));
            QCOMPARE(back.Fields(0)->Value(), ds.Fields(0)->Value());
            // Loaded rows count as original data. If they were logged as changes, a later delta
            // would send them back as inserts.
            QCOMPARE(back.ChangeCount(), 0);
        }
    }

    // Covers the short form written with a definition list: numbered keys, a hidden field, a
    // nested dataset whose name loses its suffix, and the way back from that text.
    void compactNamesNestedAndHidden()
    {
        auto ds = Invoices();
        // The nested dataset follows the current row of its master, so one pointer serves for the
        // whole test. The two segments are appended while row 1 is current and therefore belong to
        // it; appending row 2 first would move them there.
        TClientDataSet *seg = static_cast<TDataSetField *>(ds->FieldByName(QStringLiteral("SegmentsQuery")))->NestedDataSet();
        ds->AppendRecord({qint64(1), QStringLiteral("A"), QVariant()});
        seg->AppendRecord({1, QStringLiteral("YUL")});
        seg->AppendRecord({2, QVariant()});
        ds->AppendRecord({qint64(2), QVariant(), qint64(250)});

        TVeskoFieldDefs defs;
        // No dataset name is passed to DatasetToJSON below, so the name Invoice in the text comes
        // from here.
        defs.TableName = QStringLiteral("Invoice");
        defs.Flags = {tdfInsert, tdfUpdate};
        defs.AddGeneratorField(QStringLiteral("Key"), QStringLiteral("Key_Generator"));
        // A hidden field is left out of both metadata and rows, and the numbering closes up behind
        // it: Amt is field 2 of the dataset but is written as "Amt[1]" and keyed "1" in the rows.
        defs.Add(QStringLiteral("Name"), ftString, TVeskoFieldFlagsSet{tffHidden});
        defs.Add(QStringLiteral("Amt"), ftCurrency);
        defs.AddChild(QStringLiteral("SegmentsQuery"));

        const QString text = Text(TDatasetJSONConverter::DatasetToJSON(*ds, QString(), false, false, {}, {}, &defs));
        // The whole text is compared, so pair order counts too. Row 1 has no "1" because its Amt
        // is null, and row 2 has no Segments because it has no nested rows. The Query ending is
        // cut from the nested name and reported once in childDatasetNameAppend, so that the reader
        // can put it back.
        QCOMPARE(text, QStringLiteral(
            "{\"dataset\":{\"tableName\":\"Invoice\",\"flags\":[\"insert\",\"update\"],"
            "\"metaData\":{\"Invoice\":{\"Key[0]\":{\"type\":\"largeInt\",\"flags\":[\"insertOnly\",\"PKField\",\"autoAssign\"]},"
            "\"Amt[1]\":{\"type\":\"currency\"},\"Segments\":{\"SegNo[0]\":{\"type\":\"integer\"},\"City[1]\":{\"type\":\"string\",\"size\":3}}}},"
            "\"data\":{\"Invoice\":[{\"0\":1,\"Segments\":[{\"0\":1,\"1\":\"YUL\"},{\"0\":2}]},{\"0\":2,\"1\":2.5}]},"
            "\"childDatasetNameAppend\":\"query\"}}"));

        TClientDataSet back;
        TDatasetJSONConverter::JSONToDataset(text, back);
        QCOMPARE(back.FieldCount(), 3);
        // The rebuilt name is "Segments" plus "query". It is found here and under SegmentsQuery
        // below, so the lookup ignores case.
        QVERIFY(back.FindField(QStringLiteral("Segmentsquery")));
        // The reader leaves the dataset on its first row. Amt was not in that row's JSON, and a
        // null currency reads as 0.
        QCOMPARE(back.FieldByName(QStringLiteral("Amt"))->AsCurrency(), 0);
        TClientDataSet *backSeg = static_cast<TDataSetField *>(back.FieldByName(QStringLiteral("SegmentsQuery")))->NestedDataSet();
        QCOMPARE(backSeg->RecordCount(), 2);
        backSeg->Last();
        QVERIFY(backSeg->FieldByName(QStringLiteral("City"))->IsNull());
        // Moving the master to row 2 also switches backSeg, which now shows that row's segments,
        // of which there are none.
        back.Next();
        QCOMPARE(back.FieldByName(QStringLiteral("Amt"))->AsCurrency(), 250);
        QVERIFY(backSeg->IsEmpty());
    }

    void emptyDatasetAndNoMetaData()
    {
        auto ds = Invoices();
        // The last argument suppresses metaData. An empty dataset still gets its data section with
        // an empty array, so the section is present even when there are no rows.
        QCOMPARE(Text(TDatasetJSONConverter::DatasetToJSON(*ds, QStringLiteral("Inv"), true, false, {}, {}, nullptr, nullptr, 0, {}, true)),
                 QStringLiteral("{\"dataset\":{\"name\":\"Inv\",\"tableName\":\"Inv\",\"data\":{\"Inv\":[]}}}"));
        // With metadata on, the fields are described although no row follows, and the row count is
        // 0 rather than an error.
        const TJSONObject full = TDatasetJSONConverter::DatasetToJSON(*ds, QStringLiteral("Inv"), true, true);
        QVERIFY(Text(full).contains(QLatin1String("\"metaData\":{\"Inv\":{\"Key\":{\"type\":\"largeInt\"}")));
        QCOMPARE(TDatasetJSONConverter::DatasetRowCount(&full), 0);
    }

    // Starts from three rows in which only Key is set, so Name is null throughout.
    void includeNullAndTopRowsAndAppend()
    {
        auto ds = Invoices();
        for (int i = 1; i <= 3; ++i)
            ds->AppendRecord({qint64(i)});
        // The field list is matched without regard to case and limits the output to two fields.
        // The fourth argument writes nulls as explicit pairs, and the 2 stops after two of the
        // three rows.
        TJSONObject o = TDatasetJSONConverter::DatasetToJSON(*ds, QStringLiteral("T"), true, true, QStringLiteral("key,name"), {}, nullptr, nullptr, 2);
        QVERIFY(Text(o).contains(QLatin1String("[{\"Key\":1,\"Name\":null},{\"Key\":2,\"Name\":null}]")));
        // Passing &o makes the writer add to the existing object instead of starting a new one. No
        // row limit is given this time, so 2 + 3 rows make 5.
        TDatasetJSONConverter::DatasetToJSON(*ds, QStringLiteral("T"), true, true, QStringLiteral("key,name"), {}, nullptr, &o);
        QCOMPARE(TDatasetJSONConverter::DatasetRowCount(&o), 5);
    }

    // Accepted ways of writing the same structure. The fields column lists name and type in field
    // order; firstRow is the text of field 0 in the first row.
    void readingVariants_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QString>("firstRow");
        QTest::newRow("without outer braces") << "\"dataset\":{\"metaData\":{\"T\":{\"A\":{\"type\":\"integer\"}}},\"data\":{\"T\":[{\"A\":5}]}}"
                                              << "A:Integer" << "5";
        // A metadata entry without a "type" pair is taken as a nested layout, so Lines becomes a
        // dataset field with X inside it. The row may leave Lines out.
        QTest::newRow("entry without type is a nested dataset")
            << "{\"dataset\":{\"metaData\":{\"T\":{\"A\":{\"type\":\"string\",\"size\":4},\"Lines\":{\"X\":{\"type\":\"memo\"}}}},\"data\":{\"T\":[{\"A\":\"ab\"}]}}}"
            << "A:String,Lines:DataSet" << "ab";
        // A string field needs a size; without one the reader falls back to a memo. The case also
        // has an upper-case type name and a row key that is a position instead of a name.
        QTest::newRow("string without size is a memo")
            << "{\"dataset\":{\"metaData\":{\"T\":{\"A\":{\"type\":\"STRING\"}}},\"data\":{\"T\":[{\"0\":\"x\"}]}}}" << "A:Memo" << "x";
        // Section names, type names and row keys are all matched without regard to case: the field
        // is defined as "A" and filled through "a".
        QTest::newRow("pair names in any case")
            << "{\"DATASET\":{\"METADATA\":{\"T\":{\"A\":{\"type\":\"largeint\"}}},\"Data\":{\"T\":[{\"a\":-1}]}}}" << "A:Largeint" << "-1";
        QTest::newRow("row key by name plus query suffix")
            << "{\"dataset\":{\"metaData\":{\"T\":{\"A\":{\"type\":\"integer\"},\"S\":{\"B\":{\"type\":\"integer\"}}}},\"data\":{\"T\":[{\"A\":1,\"S\":[{\"B\":2}]}]}}}"
            << "A:Integer,S:DataSet" << "1";
    }
    void readingVariants()
    {
        QFETCH(QString, json);
        QFETCH(QString, fields);
        QFETCH(QString, firstRow);
        TClientDataSet ds;
        // Only the case whose row holds nested data under S matches this test. It gets a
        // childDatasetNameAppend pair placed just before the data section.
        if (json.contains(QLatin1String("\"S\":[")))
            json.replace(QLatin1String("\"data\""), QLatin1String("\"childDatasetNameAppend\":\"\",\"data\""));
        TDatasetJSONConverter::JSONToDataset(json, ds);
        // Joining names and types into one string checks the number, order and types of the fields
        // in a single comparison.
        QStringList names;
        for (int i = 0; i < ds.FieldCount(); ++i)
            names << ds.Fields(i)->FieldName() + QLatin1Char(':') + FieldTypeName(ds.Fields(i)->DataType());
        QCOMPARE(names.join(QLatin1Char(',')), fields);
        QCOMPARE(ds.Fields(0)->AsString(), firstRow);
    }

    // Each case pairs a broken text with the exact class name and message it must raise. Both are
    // compared letter by letter, so a change of wording or of exception class in the converter has
    // to be repeated here.
    void malformed_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("message");
        QTest::newRow("no dataset object") << "{\"data\":{}}" << "TJSONObjectToDatasetExceptionNoDatasetOjbect"
            << "Dataset Object Not Found";
        QTest::newRow("metadata of the wrong kind") << "{\"dataset\":{\"metaData\":5}}" << "Exception"
            << "JSONObjectToDataset Error: Json Object expected, after metaData tag, found 5";
        // The target dataset has no fields of its own, so without metadata there is nothing to
        // build it from. The data section alone is not enough.
        QTest::newRow("no metadata for a closed dataset") << "{\"dataset\":{\"data\":{\"T\":[]}}}"
            << "TJSONObjectToDatasetExceptionNoMetadata" << "Metadata section not found";
        QTest::newRow("no data") << "{\"dataset\":{\"metaData\":{\"T\":{\"A\":{\"type\":\"integer\"}}}}}"
            << "TJSONObjectToDatasetExceptionNoData" << "Data section not found";
        QTest::newRow("unknown field type") << "{\"dataset\":{\"metaData\":{\"T\":{\"A\":{\"type\":\"money\"}}},\"data\":{\"T\":[]}}}"
            << "Exception" << "TDatasetJSONConverter.StringToFieldType: Field Type money not supported";
        QTest::newRow("unknown field in a row") << "{\"dataset\":{\"metaData\":{\"T\":{\"A\":{\"type\":\"integer\"}}},\"data\":{\"T\":[{\"B\":1}]}}}"
            << "Exception" << "TDatasetJSONConverter.FindField Error: Field B not found";
        QTest::newRow("text in an integer field") << "{\"dataset\":{\"metaData\":{\"T\":{\"A\":{\"type\":\"integer\"}}},\"data\":{\"T\":[{\"A\":\"x1\"}]}}}"
            << "EDatabaseError" << "'x1' is not a valid Integer value for field 'A'";
        // An empty field layout is not what is refused here. The error concerns the rows, which
        // must be an array even when there are none.
        QTest::newRow("data not an array") << "{\"dataset\":{\"metaData\":{\"T\":{}},\"data\":{\"T\":{}}}}"
            << "Exception" << "JSONObjectToDataset Error: Json Array expected, after T";
        QTest::newRow("bad base64") << "{\"dataset\":{\"metaData\":{\"T\":{\"A\":{\"type\":\"BLOB\"}}},\"data\":{\"T\":[{\"A\":\"!!\"}]}}}"
            << "Exception" << "TDatasetJSONConverter: field A does not hold Base64 data";
    }
    // ClassName is read through a base reference and still gives the class actually thrown, so a
    // case expecting plain "Exception" fails if a derived class arrives.
    void malformed()
    {
        QFETCH(QString, json);
        QFETCH(QString, className);
        QFETCH(QString, message);
        TClientDataSet ds;
        try {
            TDatasetJSONConverter::JSONToDataset(json, ds);
            QFAIL("no error");
        } catch (const Exception &e) {
            QCOMPARE(e.ClassName(), className);
            QCOMPARE(e.Message(), message);
        }
    }

    // Numbers keep every digit; pair names read the same however often
    // they come and however they are written.
    void parserNumbersAndNames_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("kinds"); // of the array's items: I integer, N number text, O object
        // -0 is read as the integer 0 and loses its sign. Both ends of the 64-bit range still
        // count as integers.
        QTest::newRow("integers") << "[0,-0,7,-42,123456789012345678,-123456789012345678,9223372036854775807,-9223372036854775808]"
                                  << "[0,0,7,-42,123456789012345678,-123456789012345678,9223372036854775807,-9223372036854775808]"
                                  << "IIIIIIII";
        // 9223372036854775808 is one above the largest 64-bit integer. Such numbers, and those
        // with decimals, are kept as their text, which is why 1.50 keeps its final zero.
        QTest::newRow("beyond 64 bits") << "[9223372036854775808,-92233720368547758080,1.50]"
                                        << "[9223372036854775808,-92233720368547758080,1.50]" << "NNN";
        QTest::newRow("names escaped and repeated") << "[{\"a\\u0062\":1,\"ab\":2},{\"ab\":3,\"a\\\"b\":4},{\"ab\":5}]"
                                                    << "[{\"ab\":1,\"ab\":2},{\"ab\":3,\"a\\\"b\":4},{\"ab\":5}]" << "OOO";
        // Builds 300 objects with different names and then one that repeats the first and the last
        // of them. Names met early and late must both read correctly the second time, and the
        // final object brings the number of items to 301.
        QString many = QStringLiteral("[");
        for (int i = 0; i < 300; ++i)
            many += QStringLiteral("{\"n%1\":%1},").arg(i);
        many += QStringLiteral("{\"n0\":0,\"n299\":1}]");
        QTest::newRow("more distinct names than are shared") << many << many << QString(301, QLatin1Char('O'));
    }
    void parserNumbersAndNames()
    {
        QFETCH(QString, json);
        QFETCH(QString, written);
        QFETCH(QString, kinds);
        const TJSONValue v = TJSONValue::Parse(json);
        QCOMPARE(QString::fromUtf8(v.ToJSON()), written);
        QString seen;
        // N is what remains when an item is neither an integer nor an object, so it stands for
        // number text only because the cases hold nothing else.
        for (const TJSONValue &item : v.AsArray().Values())
            seen += item.IsInteger() ? QLatin1Char('I') : item.IsObject() ? QLatin1Char('O') : QLatin1Char('N');
        QCOMPARE(seen, kinds);
    }

    // The message is the fixed text and the JSON text; where and why goes to the log.
    void parseErrors_data()
    {
        // Chooses the entry point: true parses the text as parameters, false as a dataset. Both
        // must report errors in the same way.
        QTest::addColumn<bool>("params");
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("logged");
        // Columns count from 1 and offsets from 0. The text is 12 characters long, so an error at
        // its end is column 13, offset 12.
        QTest::newRow("object not closed") << false << "{\"dataset\":{" << "object not closed at line 1, column 13 (offset 12)";
        QTest::newRow("missing colon, second line")
            << false << "{\"dataset\"\n 5}" << "':' expected after a pair name at line 2, column 2 (offset 12)";
        QTest::newRow("trailing garbage") << false << "{} x" << "unexpected text after the JSON value at line 1, column 4 (offset 3)";
        QTest::newRow("bad number") << false << "{\"a\":-}" << "digit expected at line 1, column 7 (offset 6)";
        // The 12 characters up to and including the opening quote plus 1500 x's give offset 1512.
        // The position is the end of the text, where the closing quote was missed, not the start
        // of the string.
        QTest::newRow("long text is given whole")
            << false << "{\"dataset\":\"" + QString(1500, u'x') << "string not closed at line 1, column 1513 (offset 1512)";
        // A comma must be followed by another pair, so a trailing comma is refused at the closing
        // brace.
        QTest::newRow("parameter text") << true << "{\"a\":1,}" << "pair name expected at line 1, column 8 (offset 7)";
    }
    void parseErrors()
    {
        QFETCH(bool, params);
        QFETCH(QString, json);
        QFETCH(QString, logged);
        try {
            TClientDataSet ds;
            if (params)
                TDatasetJSONConverter::JSONToParams(json);
            else
                TDatasetJSONConverter::JSONToDataset(json, ds);
            QFAIL("no error");
        } catch (const Exception &e) {
            QCOMPARE(e.ClassName(), QStringLiteral("EJSONParseError"));
            // The caller gets the complete input in the message, even the long one, and no
            // position.
            QCOMPARE(e.Message(), QStringLiteral("Error parsing JSON string: ") + json);
        }
        // The position goes only to the log. Just the end of the entry is compared, from the tab
        // onwards, so whatever the log puts in front of the text does not matter.
        QVERIFY2(DebugLog().GetLastEntry().endsWith(QStringLiteral("\tError parsing JSON string: ") + logged),
                 qPrintable(DebugLog().GetLastEntry()));
    }

    // The same rows are written under two limits, one above and one below their estimated size, to
    // show that the limit itself decides the outcome.
    void resultCapStopsTheWriter()
    {
        QCOMPARE(TDatasetJSONConverter::MaxResultBytes(), qint64(268435456));
        TClientDataSet ds;
        ds.FieldDefs().Add(QStringLiteral("Name"), ftString, 40);
        ds.CreateDataSet();
        // One row more than the 10000 reported in the error below. At about 47 bytes a row, 400000
        // bytes are passed near row 8511, yet the message names row 10000: the size is not tested
        // at each row, so a smaller dataset might never reach the test.
        for (int i = 0; i < 10001; ++i)
            ds.AppendRecord({QStringLiteral("0123456789012345678901234567890123456789")});
        // 10000 rows are about 470 kB in the estimate.
        TDatasetJSONConverter::SetMaxResultBytes(500000);
        const TJSONObject whole = TDatasetJSONConverter::DatasetToJSON(ds, QStringLiteral("T"));
        QCOMPARE(TDatasetJSONConverter::DatasetRowCount(&whole), 10001);
        TDatasetJSONConverter::SetMaxResultBytes(400000);
        try {
            TDatasetJSONConverter::DatasetToJSON(ds, QStringLiteral("T"));
            QFAIL("no error");
        } catch (const Exception &e) {
            // Only the start is compared. The byte count that follows is an estimate and is left
            // open.
            QVERIFY2(e.Message().startsWith(QLatin1String("ChildDatasetToJSONData Error: Result too large. Rows so far=10000, size so far=")),
                     qPrintable(e.Message()));
        }
    }

    // Makes one change of each kind, writes the change log, compares the text, and replays it on a
    // second dataset to see that the same log results.
    void deltaRoundTrip()
    {
        auto ds = Invoices();
        TClientDataSet *seg = static_cast<TDataSetField *>(ds->FieldByName(QStringLiteral("SegmentsQuery")))->NestedDataSet();
        // Logging is off while the base rows are loaded, so they count as original data. Left on,
        // they would appear as inserts, and the check below that an unchanged dataset gives no
        // delta would fail.
        ds->SetLogChanges(false);
        ds->AppendRecord({qint64(1), QStringLiteral("A"), qint64(100)});
        seg->AppendRecord({1, QStringLiteral("YUL")});
        ds->AppendRecord({qint64(2), QStringLiteral("B"), qint64(200)});
        ds->AppendRecord({qint64(3), QStringLiteral("C"), qint64(300)});
        ds->SetLogChanges(true);
        QVERIFY(!TDatasetJSONConverter::DeltaDatasetToJSON(*ds, QStringLiteral("Invoice")));

        // Only the nested row is edited, not its master. Row 1 must still appear in the delta,
        // because the nested change needs a parent to hang from.
        ds->First();
        seg->First();
        seg->Edit();
        seg->FieldByName(QStringLiteral("City"))->SetAsString(QStringLiteral("YYZ"));
        seg->Post();
        ds->Next();
        ds->Edit();
        ds->FieldByName(QStringLiteral("Name"))->Clear();
        // 2^53 + 1 cents, written as 90071992547409.93. It shows that currency amounts in a delta
        // do not lose their last cent through a double.
        ds->FieldByName(QStringLiteral("Amt"))->SetAsCurrency(9007199254740993LL);
        ds->Post();
        ds->Next();
        ds->Delete();
        ds->AppendRecord({qint64(-2), QStringLiteral("N")});

        const auto pair = TDatasetJSONConverter::DeltaDatasetToJSON(*ds, QStringLiteral("Invoice"));
        QVERIFY(pair);
        // The writer returns a name and value pair, not an object, so it is put into an object
        // here to get a complete JSON text.
        TJSONObject envelope;
        envelope.AddPair(pair->Name, pair->Value);
        const QString text = Text(envelope);
        // "none" marks the unchanged master that carries a nested change. In an update the columns
        // have an oldValue, and a newValue only where the column changed; a column set to null has
        // "newValue":null, which differs from no newValue at all. Inserts and deletes list plain
        // values, and the insert leaves out Amt because it was never set.
        QCOMPARE(text, QStringLiteral(
            "{\"deltaDataset\":{\"Invoice\":["
            "{\"none\":{\"Key\":1,\"Name\":\"A\",\"Amt\":1,\"SegmentsQuery\":[{\"update\":{\"SegNo\":{\"oldValue\":1},\"City\":{\"oldValue\":\"YUL\",\"newValue\":\"YYZ\"}}}]}},"
            "{\"update\":{\"Key\":{\"oldValue\":2},\"Name\":{\"oldValue\":\"B\",\"newValue\":null},\"Amt\":{\"oldValue\":2,\"newValue\":90071992547409.93}}},"
            "{\"delete\":{\"Key\":3,\"Name\":\"C\",\"Amt\":3}},"
            "{\"insert\":{\"Key\":-2,\"Name\":\"N\"}}]}}"));

        // The server side rebuilds the same change log from the text.
        auto server = Invoices();
        TVeskoFieldDefs defs;
        defs.TableName = QStringLiteral("Invoice");
        defs.Add(QStringLiteral("Key"), ftLargeint);
        defs.AddString(QStringLiteral("Name"), 20);
        defs.Add(QStringLiteral("Amt"), ftCurrency);
        defs.AddChild(QStringLiteral("SegmentsQuery"))->AddString(QStringLiteral("City"), 3);
        // The object still has its deltaDataset wrapper here, whereas deltaRules passes the table
        // array directly under Invoice. Both forms are read.
        QVERIFY(TDatasetJSONConverter::JSONObjectToDeltaDataset(JSONUtils::ParseJSONObject(text), *server, &defs));
        auto d = server->Delta();
        // An update takes two records in the log, the original followed by the changed one. So the
        // four entries become 1 + 2 + 1 + 1 = 5, and the nested update alone gives the 2 checked
        // below.
        QCOMPARE(d->RecordCount(), 5);
        d->First();
        QCOMPARE(d->UpdateStatus(), usUnmodified);
        TClientDataSet *dseg = static_cast<TDataSetField *>(d->FieldByName(QStringLiteral("SegmentsQuery")))->NestedDataSet();
        QCOMPARE(dseg->RecordCount(), 2);
        dseg->Last();
        QCOMPARE(dseg->FieldByName(QStringLiteral("City"))->NewValue().toString(), QStringLiteral("YYZ"));
        // The first step reaches the original record of the updated row, the second its changed
        // record, which is the one with status usModified.
        d->Next();
        d->Next();
        QCOMPARE(d->UpdateStatus(), usModified);
        QCOMPARE(d->FieldByName(QStringLiteral("Amt"))->AsCurrency(), 9007199254740993LL);
        QVERIFY(d->FieldByName(QStringLiteral("Name"))->IsNull());
        // Null and unassigned must stay apart. Name was cleared, so its new value is null but
        // assigned; Key was not touched, so its new value is unassigned. Mixing them up would
        // either lose the clearing or overwrite unchanged columns.
        QVERIFY(!VarIsUnassigned(d->FieldByName(QStringLiteral("Name"))->NewValue()));
        QVERIFY(VarIsUnassigned(d->FieldByName(QStringLiteral("Key"))->NewValue()));
        d->Next();
        QCOMPARE(d->UpdateStatus(), usDeleted);
        d->Next();
        QCOMPARE(d->UpdateStatus(), usInserted);
        QCOMPARE(d->FieldByName(QStringLiteral("Key"))->AsLargeInt(), -2);
    }

    // In the flags column i, u and d stand for insert, update and delete. An empty message means
    // that the entry must be accepted without an exception, and only then is the number of changes
    // compared.
    void deltaRules_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("flags");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("changes");
        // Name is missing from the update, although it is in the definition list and can be
        // updated. The error names such columns, since an unchanged column still has to send its
        // oldValue.
        QTest::newRow("update must carry every updatable old value")
            << "{\"update\":{\"Key\":{\"oldValue\":1},\"Amt\":{\"oldValue\":1,\"newValue\":2}}}" << "iud"
            << "Error applying updates for Invoice. The following columns oldvalues need to be included even if the values have not changed: Name" << 0;
        // A forbidden insert is dropped silently and leaves no change, while a forbidden update or
        // delete in the cases below raises an error.
        QTest::newRow("insert into a table without insert is skipped") << "{\"insert\":{\"Key\":5}}" << "ud" << "" << 0;
        QTest::newRow("update of a table with insert only")
            << "{\"update\":{\"Key\":{\"oldValue\":1},\"Name\":{\"oldValue\":\"A\"},\"Amt\":{\"oldValue\":1}}}" << "i"
            << "Attempt to update row in non-updateable table; TableName=Invoice" << 0;
        QTest::newRow("delete without delete") << "{\"delete\":{\"Key\":1}}" << "iu"
            << "Attempt to delete row in non-deleteable table; TableName=Invoice" << 0;
        QTest::newRow("unknown change kind") << "{\"upsert\":{\"Key\":1}}" << ""
            << "TDatasetJSONConverter.JSONObjectToDeltaDataset error: Expected none, insert, update or delete; found: upsert" << 0;
        // With no flag set there is no restriction, so the insert goes through and one change is
        // logged. Setting even one flag makes the other operations forbidden.
        QTest::newRow("a list without flags allows everything") << "{\"insert\":{\"Key\":5}}" << "" << "" << 1;
    }
    void deltaRules()
    {
        QFETCH(QString, entry);
        QFETCH(QString, flags);
        QFETCH(QString, message);
        QFETCH(int, changes);
        auto server = Invoices();
        TVeskoFieldDefs defs;
        defs.TableName = QStringLiteral("Invoice");
        defs.AddGeneratorField(QStringLiteral("Key"), QStringLiteral("G"));
        defs.AddString(QStringLiteral("Name"), 20);
        defs.Add(QStringLiteral("Amt"), ftCurrency);
        if (flags.contains(QLatin1Char('i')))
            defs.Flags.Include(tdfInsert);
        if (flags.contains(QLatin1Char('u')))
            defs.Flags.Include(tdfUpdate);
        if (flags.contains(QLatin1Char('d')))
            defs.Flags.Include(tdfDelete);
        const TJSONObject o = JSONUtils::ParseJSONObject(QStringLiteral("{\"Invoice\":[%1]}").arg(entry));
        try {
            TDatasetJSONConverter::JSONObjectToDeltaDataset(o, *server, &defs);
            QVERIFY2(message.isEmpty(), "no error");
            QCOMPARE(server->ChangeCount(), changes);
        } catch (const Exception &e) {
            // This also catches an error in a case that should succeed: its text is compared with
            // the empty expected message and fails.
            QCOMPARE(e.Message(), message);
        }
    }

    void params_data()
    {
        QTest::addColumn<bool>("omitType");
        QTest::addColumn<QString>("json");
        // The typed form keeps a blank parameter as an entry with a type and no value; the plain
        // form below drops it, as nothing would be left to write. A boolean false is a value and
        // not a blank, so it is written in both.
        QTest::newRow("typed") << false
            << "{\"recNo\":{\"type\":\"largeInt\",\"value\":9223372036854775807},\"name\":{\"type\":\"string\",\"value\":\"O'Neil, J\"},"
               "\"from\":{\"type\":\"dateTime\",\"value\":\"2026-01-02T03:04:05.006Z\"},\"flag\":{\"type\":\"boolean\",\"value\":false},"
               "\"blank\":{\"type\":\"string\"}}";
        QTest::newRow("plain values leave blanks out") << true
            << "{\"recNo\":9223372036854775807,\"name\":\"O'Neil, J\",\"from\":\"2026-01-02T03:04:05.006Z\",\"flag\":false}";
    }
    void params()
    {
        QFETCH(bool, omitType);
        QFETCH(QString, json);
        TParams p;
        p.CreateParam(ftLargeint, QStringLiteral("recNo")).SetAsLargeInt(std::numeric_limits<qint64>::max());
        p.CreateParam(ftString, QStringLiteral("name")).SetAsString(QStringLiteral("O'Neil, J"));
        p.CreateParam(ftDateTime, QStringLiteral("from")).SetAsDateTime(Utc(2026, 1, 2, 3, 4, 5, 6));
        p.CreateParam(ftBoolean, QStringLiteral("flag")).SetAsBoolean(false);
        p.CreateParam(ftString, QStringLiteral("blank"));
        const auto o = TDatasetJSONConverter::ParamsToJSON(p, false, omitType);
        QVERIFY(o);
        QCOMPARE(Text(*o), json);
        // Reading starts from the expected text. In the plain form no type is given, yet the
        // largest 64-bit integer must still keep its digits.
        auto back = TDatasetJSONConverter::JSONToParams(json);
        QCOMPARE(back->FindParam(QStringLiteral("recNo"))->Value().toString(), QStringLiteral("9223372036854775807"));
        QCOMPARE(back->FindParam(QStringLiteral("name"))->AsString(), QStringLiteral("O'Neil, J"));
    }

    void paramsAllBlankGivesNothing()
    {
        TParams p;
        p.CreateParam(ftString, QStringLiteral("a")).SetAsString(QString());
        // 1899-12-30 is day zero of the Delphi-style date type and counts as blank, like the empty
        // string above. With only blank parameters the writer returns a null result instead of an
        // empty object, so callers have to test it.
        p.CreateParam(ftDate, QStringLiteral("d")).SetValue(QDate(1899, 12, 30));
        QVERIFY(!TDatasetJSONConverter::ParamsToJSON(p, true));
        QVERIFY(!TDatasetJSONConverter::JSONToParams(QString()));
    }

    void paramDefsAndValueLists()
    {
        TVeskoParamDefs defs;
        defs.AddLargeInt(QStringLiteral("recNo"));
        defs.AddString(QStringLiteral("cities"), true);
        defs.AddStringCompare(QStringLiteral("nameCompare"), QStringLiteral("1"));
        defs.AddChild(QStringLiteral("segmentQuery"))->ChildDefs()->AddInteger(QStringLiteral("segNo"));
        // Creates defs.Params from the definitions added above, which JSONToParamDefs then fills
        // with values.
        defs.CreateParams();
        // The text has no outer braces, and its last pair matches no definition. The first is
        // accepted and the second is passed over without an error.
        TDatasetJSONConverter::JSONToParamDefs(
            QStringLiteral("\"recNo\":{\"value\":9007199254740993},\"cities\":[\"YUL\",\"a,b\",\"it's\"],\"segmentQuery\":{\"segNo\":4},\"unknown\":1"),
            defs);
        QCOMPARE(defs.Params.FindParam(QStringLiteral("recNo"))->AsLargeInt(), 9007199254740993LL);
        // An array for a value list is joined with commas. Only an item that itself contains a
        // comma is put in quotes, so a,b becomes 'a,b' while it's stays bare.
        QCOMPARE(defs.Params.FindParam(QStringLiteral("cities"))->AsString(), QStringLiteral("YUL,'a,b',it's"));
        // segNo is defined only inside segmentQuery, so finding it from the top level shows that
        // the search goes down into child definitions.
        QCOMPARE(defs.ParamDefByName(QStringLiteral("segNo"))->ChildDefs(), nullptr);
        // Items counts from 0, so 3 is segmentQuery. Its value is kept in the child list's own
        // Params and not among those of the parent.
        QCOMPARE(defs.Items(3)->ChildDefs()->Params.FindParam(QStringLiteral("segNo"))->AsInteger(), 4);
        QVERIFY(defs.HasValues());
        // The fourth argument writes the definitions without values: recNo and cities were filled
        // above, but only their types and flags appear. Nested definitions are written as an
        // object without a type of its own.
        const auto o = TDatasetJSONConverter::ParamsToJSON(defs.Params, false, false, true, &defs);
        QCOMPARE(Text(*o), QStringLiteral(
            "{\"recNo\":{\"type\":\"largeInt\"},\"cities\":{\"type\":\"string\",\"flags\":[\"valueList\"]},"
            "\"nameCompare\":{\"type\":\"integer\",\"description\":\"0=Ignore, 1=Equal, 2=Not Equal, 3=Blank, 4=Not Blank, "
            "5=Starting With, 6=Contains, 7=In, 8=Not In, 9=Not Starting With, 10=Not Containing\",\"minValue\":0,\"maxValue\":8},"
            "\"segmentQuery\":{\"segNo\":{\"type\":\"integer\"}}}"));
    }

    // Integer parameters are read leniently: non-digits are skipped and a
    // minus first or last makes the value negative.
    void integerParams_data()
    {
        // The value column is raw JSON pasted into the text, so string cases bring their own
        // quotes. The outcome is either the value as text or the message of the exception.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("thousands separator skipped") << "integer" << "\"1,234\"" << "1234";
        QTest::newRow("trailing minus") << "integer" << "\"5-\"" << "-5";
        QTest::newRow("leading minus") << "largeInt" << "\"-12\"" << "-12";
        QTest::newRow("blanks and letters skipped") << "integer" << "\" 7 kg\"" << "7";
        // The point is skipped like any other non-digit, so the digits 1, 2, 5 and 0 run together
        // to 1250.
        QTest::newRow("decimal point skipped, not rounded") << "largeInt" << "\"12.50\"" << "1250";
        QTest::newRow("largest as a JSON number") << "largeInt" << "9223372036854775807" << "9223372036854775807";
        QTest::newRow("beyond 64 bits raises") << "largeInt" << "\"99999999999999999999\""
                                               << "Numeric Overflow: 99999999999999999999";
    }
    void integerParams()
    {
        QFETCH(QString, type);
        QFETCH(QString, value);
        QFETCH(QString, outcome);
        // Turns a successful read and a raised exception into one string, so a single column can
        // hold either. The call has to run inside the try, which is why it is passed as a function
        // and not as a finished result.
        const auto read = [](const std::function<const TParam *()> &call) {
            try {
                return call()->Value().toString();
            } catch (const Exception &e) {
                return e.Message();
            }
        };
        // Declared outside the lambda because the lambda returns a pointer into this list, which
        // is read only after the lambda has ended. A local list would already be gone by then.
        std::unique_ptr<TParams> params;
        QCOMPARE(read([&] {
                     params = TDatasetJSONConverter::JSONToParams(
                         QStringLiteral("{\"n\":{\"type\":\"%1\",\"value\":%2}}").arg(type, value));
                     return params->FindParam(QStringLiteral("n"));
                 }),
                 outcome);
        // The same values again by the other route, where the type comes from the definition and
        // the JSON carries only the value. Both routes must give the same outcome, error text
        // included.
        TVeskoParamDefs defs;
        if (type == QLatin1String("integer"))
            defs.AddInteger(QStringLiteral("n"));
        else
            defs.AddLargeInt(QStringLiteral("n"));
        defs.CreateParams();
        QCOMPARE(read([&] {
                     TDatasetJSONConverter::JSONToParamDefs(QStringLiteral("{\"n\":{\"value\":%1}}").arg(value), defs);
                     return defs.Params.FindParam(QStringLiteral("n"));
                 }),
                 outcome);
    }

    void paramNameMissing()
    {
        try {
            TDatasetJSONConverter::JSONToParams(QStringLiteral("{\"\":1}"));
            QFAIL("no error");
        } catch (const Exception &e) {
            // The message ends with the pair's value, here 1, because a pair without a name can be
            // recognised only by what it holds.
            QCOMPARE(e.Message(), QStringLiteral("TDatasetJSONConverter.JSONToParams Error: Param Name not specified, 1"));
        }
    }
};

// Runs the tests without a GUI application, so no display is needed. The moc file has to be
// included below because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestDatasetJSON)
#include "tst_DatasetJSON.moc"
