/*
 * Builds report definitions, passes them through the report module's save and load, and checks the
 * bytes, the columns and the modified flag that result. AddColumns fills a report and Columns
 * reads it back as rows of FieldNo, Level, IndexNo, RecNo and Calculation, the order used in the
 * expected tables. Binary lays out a file of 6717, 6120 or 1215 bytes, and that size settles where
 * its parts lie. The files share one temporary directory, where a later data row overwrites the
 * file of the row before.
 */
#include "foundation/files/BaseFile.h"
#include "platform/dataset/Field.h"
#include "salesreports/server/TDMReportGeneratorReport.h"

#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

// Report definitions: the JSON file byte for byte, the reading rules, the
// three binary layouts of earlier versions and normalisation.
class tst_ReportDefinition : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Filled by position: {186, 0, {}, 2} is field 186 at level 0 with no caption and Sort 2.
    struct TCol {
        int Field;
        int Level;
        QString Caption = {};
        int Sort = 0;
        int Calc = 0;
    };

    // Appends to the report's column dataset, so NewReport must have run first. Size and Gap are
    // fixed at 10 and 1, and Total is true only for Calc 1.
    static void AddColumns(TDMReportGeneratorReport &R, const QList<TCol> &Cols)
    {
        TClientDataSet &c = R.ReportColumnsCDS();
        int index = 0;
        for (const TCol &col : Cols) {
            c.Append();
            c.FieldByName(QStringLiteral("FieldNo"))->SetAsInteger(col.Field);
            c.FieldByName(QStringLiteral("Size"))->SetAsInteger(10);
            c.FieldByName(QStringLiteral("Gap"))->SetAsInteger(1);
            c.FieldByName(QStringLiteral("Caption"))->SetAsString(col.Caption);
            c.FieldByName(QStringLiteral("SubTotal"))->SetAsBoolean(false);
            c.FieldByName(QStringLiteral("Total"))->SetAsBoolean(col.Calc == 1);
            c.FieldByName(QStringLiteral("Level"))->SetAsInteger(col.Level);
            c.FieldByName(QStringLiteral("Sort"))->SetAsInteger(col.Sort);
            // Gaps in the positions, as the builder leaves them after a delete.
            c.FieldByName(QStringLiteral("IndexNo"))->SetAsInteger(10 * ++index);
            c.FieldByName(QStringLiteral("Calculation"))->SetAsInteger(col.Calc);
            c.Post();
        }
    }

    // Walks the dataset itself and leaves its cursor past the last row.
    static QList<QList<int>> Columns(TDMReportGeneratorReport &R)
    {
        QList<QList<int>> out;
        TClientDataSet &c = R.ReportColumnsCDS();
        for (c.First(); !c.Eof(); c.Next())
            out.append({c.FieldByName(QStringLiteral("FieldNo"))->AsInteger(),
                        c.FieldByName(QStringLiteral("Level"))->AsInteger(),
                        c.FieldByName(QStringLiteral("IndexNo"))->AsInteger(),
                        c.FieldByName(QStringLiteral("RecNo"))->AsInteger(),
                        c.FieldByName(QStringLiteral("Calculation"))->AsInteger()});
        return out;
    }

    // Only joins the names and creates no folders, which is why "no/such/folder/x.rpt" makes a
    // save fail.
    QString Path(const QString &Name) const { return m_dir.filePath(Name); }

    static QByteArray ReadAll(const QString &FileName)
    {
        QFile f(FileName);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

    static void WriteAll(const QString &FileName, const QByteArray &Data)
    {
        QFile f(FileName);
        // Old content must go completely, because the length of a binary file is what identifies
        // its layout.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(Data);
    }

    // Writes one length byte and then the text, with no terminator. The text must be shorter than
    // its field: a 21-byte header field holds 20 characters.
    static void PutString(QByteArray &B, int At, const QByteArray &Text)
    {
        B[At] = char(Text.size());
        for (int i = 0; i < Text.size(); ++i)
            B[At + 1 + i] = Text.at(i);
    }

    // Little-endian whatever the host is; the buffer must already reach past the last byte
    // written.
    static void PutInt16(QByteArray &B, int At, qint16 V) { qToLittleEndian(V, B.data() + At); }
    static void PutInt32(QByteArray &B, int At, qint32 V) { qToLittleEndian(V, B.data() + At); }

    // Field comes first, so {5, "Client"} names a header and {1} leaves it empty. Field 0 stands
    // for an empty entry.
    struct TBinCol {
        int Field;
        QByteArray Header = {};
        int Width = 12;
        int Sort = 0;
    };

    // A binary definition as the earlier versions wrote it.
    static QByteArray Binary(int Size, const QByteArray &Title, bool Detail, qint16 Count1, qint16 Count2,
                             const QList<TBinCol> &Level1, const QList<TBinCol> &Level2)
    {
        // The zero fill gives unused strings length 0 and unused entries field 0, so only what a
        // case needs has to be written.
        QByteArray b(Size, '\0');
        const bool current = Size == 6717;
        // The sizes add up exactly. For 6717: 3 * 256 + 4 + 1 + 4 = 777 bytes of head, then 2 * 99
        // * 30 = 5940. For 6120: 774 and 2 * 99 * 27 = 5346. For 1215: 3 * 133 + 1 + 1 + 4 = 405
        // and 2 * 15 * 27 = 810.
        const int strWidth = Size == 1215 ? 133 : 256;
        const int lines = Size == 1215 ? 15 : 99;
        // An entry is a 21-byte header, the field number in 4 bytes or 1, and 5 more bytes, hence
        // 30 or 27.
        const int entry = current ? 30 : 27;
        PutString(b, 0, Title);
        PutString(b, strWidth, "Header line");
        // Skips three strings although only two are written; the third stays empty.
        int at = 3 * strWidth;
        if (current) {
            PutInt32(b, at, 132);
            at += 4;
        } else {
            b[at++] = char(132);
        }
        b[at++] = Detail ? 1 : 0;
        // The counts are taken as given and not from the lists, so a case can claim more columns
        // than it supplies.
        PutInt16(b, at, Count1);
        PutInt16(b, at + 2, Count2);
        const int form = at + 4;
        const QList<TBinCol> *levels[] = {&Level1, &Level2};
        for (int level = 0; level < 2; ++level) {
            for (int i = 0; i < levels[level]->size(); ++i) {
                const TBinCol &col = levels[level]->at(i);
                // Level 2 starts after all the room of level 1, however few entries level 1 uses.
                const int e = form + (level * lines + i) * entry;
                PutString(b, e, col.Header);
                int p = e + 21;
                // The older layouts keep the field number in one byte, so cases for them must stay
                // at 255 or below.
                if (current) {
                    PutInt32(b, p, col.Field);
                    p += 4;
                } else {
                    b[p++] = char(col.Field);
                }
                b[p] = char(col.Width);
                b[p + 1] = 2;
                b[p + 2] = char(col.Sort);
                b[p + 3] = 0;
                b[p + 4] = 1;
            }
        }
        return b;
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // SaveReportAsJSON gives the member without the outer braces, whereas the saved file has them,
    // as savedBytes shows.
    void newReportIsEmpty()
    {
        TDMReportGeneratorReport r;
        r.NewReport();
        // A title never set is null and left out.
        QCOMPARE(r.SaveReportAsJSON(), QStringLiteral("\"ReportCDS\":[{\"Version\":\"1.0\"}]"));
        QVERIFY(!r.ReportModified());
        QVERIFY(!r.HasFullCCData() && !r.HasCalcFields() && !r.HasSortFields());
    }

    // A save whose file cannot be written leaves the changes unsaved; the
    // next good save clears them.
    void failedSaveStaysModified()
    {
        TDMReportGeneratorReport r;
        r.NewReport();
        AddColumns(r, {{2, 0}});
        QVERIFY(r.ReportModified());
        QVERIFY_THROWS_EXCEPTION(std::exception, r.SaveReportToFile(Path(QStringLiteral("no/such/folder/x.rpt"))));
        // The flag may be cleared only once the file has been written, or a failed save would lose
        // track of the user's changes.
        QVERIFY(r.ReportModified());
        r.SaveReportToFile(Path(QStringLiteral("good.rpt")));
        QVERIFY(!r.ReportModified());
    }

    void savedBytes()
    {
        TDMReportGeneratorReport r;
        r.NewReport();
        r.ReportCDS().Edit();
        // The title covers the escapes: a non-ASCII letter, quotes, a slash, a tab and a
        // backslash.
        r.ReportCDS().FieldByName(QStringLiteral("Title"))->SetAsString(QStringLiteral("Caf\u00e9 \"A/B\"\t\\"));
        r.ReportCDS().Post();
        // Field 198 at level 1 is saved as field 1133 with Calculation 6, so the expected text
        // does not repeat what was put in.
        AddColumns(r, {{2, 0, QStringLiteral(">Amount")}, {198, 1}});
        QVERIFY(r.ReportModified());
        r.SaveReportToFile(Path(QStringLiteral("bytes.rpt")));
        QVERIFY(!r.ReportModified());
        // IndexNo starts again at 0 on level 1, while RecNo runs on from 1 to 2 across the levels.
        const QByteArray expected =
            "{\"ReportCDS\":[{\"Version\":\"1.0\",\"Title\":\"Caf\\u00E9 \\\"A\\/B\\\"\\t\\\\\",\"ReportColumns\":["
            "{\"FieldNo\":2,\"Size\":10,\"Gap\":1,\"Caption\":\">Amount\",\"SubTotal\":false,\"Total\":false,"
            "\"Level\":0,\"Sort\":0,\"IndexNo\":0,\"Calculation\":0,\"RecNo\":1,\"Row\":1},"
            "{\"FieldNo\":1133,\"Size\":10,\"Gap\":1,\"Caption\":\"\",\"SubTotal\":false,\"Total\":false,"
            "\"Level\":1,\"Sort\":0,\"IndexNo\":0,\"Calculation\":6,\"RecNo\":2,\"Row\":1}]}]}";
        QCOMPARE(ReadAll(Path(QStringLiteral("bytes.rpt"))), expected);
    }

    void saveLoadSaveSameBytes()
    {
        TDMReportGeneratorReport r;
        r.NewReport();
        r.ReportCDS().Edit();
        r.ReportCDS().FieldByName(QStringLiteral("Title"))->SetAsString(QStringLiteral("Ol\u00e9 / \u20ac\u0001"));
        r.ReportCDS().Post();
        // Chosen to raise all three flags checked below: field 186 for full card data, its Sort 2,
        // and Calculation 7 on field 14.
        AddColumns(r, {{186, 0, {}, 2}, {14, 1, QStringLiteral("Fare"), 0, 7}, {39, 1}});
        r.SaveReportToFile(Path(QStringLiteral("a.rpt")));
        QVERIFY(r.HasFullCCData() && r.HasCalcFields() && r.HasSortFields());

        TDMReportGeneratorReport again;
        again.LoadReportFromFile(Path(QStringLiteral("a.rpt")));
        QVERIFY(!again.ReportModified());
        QCOMPARE(again.ReportCDS().FieldByName(QStringLiteral("Title"))->AsString(),
                 QStringLiteral("Ol\u00e9 / \u20ac\u0001"));
        QVERIFY(again.HasFullCCData() && again.HasCalcFields() && again.HasSortFields());
        again.SaveReportToFile(Path(QStringLiteral("b.rpt")));
        QCOMPARE(ReadAll(Path(QStringLiteral("b.rpt"))), ReadAll(Path(QStringLiteral("a.rpt"))));
        // The euro sign and the accented letter must have been written as escapes, leaving plain
        // ASCII in the file.
        for (const char c : ReadAll(Path(QStringLiteral("a.rpt"))))
            QVERIFY(uchar(c) < 128);
        // What the client sends loads the same.
        TDMReportGeneratorReport sent;
        // The text has no outer braces here, so the loader has to accept that form as well as the
        // file's.
        sent.LoadReportFromJSON(again.SaveReportAsJSON());
        QCOMPARE(sent.SaveReportAsJSON(), again.SaveReportAsJSON());
        // Field 39 was added without a calculation and comes back with 6.
        QCOMPARE(Columns(sent), (QList<QList<int>>{{186, 0, 0, 1, 0}, {14, 1, 0, 2, 7}, {39, 1, 1, 3, 6}}));
    }

    void readsJSONHeads_data()
    {
        QTest::addColumn<QByteArray>("text");
        // Member names match their fields whatever the case, at both levels.
        QTest::newRow("lower case name") << QByteArray("{\"reportcds\":[{\"Title\":\"T\",\"reportcolumns\":[{\"fieldno\":5,\"Level\":0}]}]}");
        QTest::newRow("dataset name") << QByteArray("{\"JsonDataSet1\":[{\"Title\":\"T\",\"ReportColumns\":[{\"FieldNo\":5,\"Level\":0,\"Caption\":null}]}]}");
        // The number given as the string "5" is converted, and a null Version is accepted.
        QTest::newRow("any first member name") << QByteArray("{\"jsondatasetX\":[{\"Version\":null,\"Title\":\"T\",\"ReportColumns\":[{\"FieldNo\":\"5\",\"Level\":0}]}]}");
    }

    void readsJSONHeads()
    {
        QFETCH(QByteArray, text);
        WriteAll(Path(QStringLiteral("head.rpt")), text);
        TDMReportGeneratorReport r;
        r.LoadReportFromFile(Path(QStringLiteral("head.rpt")));
        QCOMPARE(r.ReportCDS().FieldByName(QStringLiteral("Title"))->AsString(), QStringLiteral("T"));
        // None of the rows supplies a version: it is missing or null, and 1.0 is filled in.
        QCOMPARE(r.ReportCDS().FieldByName(QStringLiteral("Version"))->AsString(), QStringLiteral("1.0"));
        QCOMPARE(Columns(r), (QList<QList<int>>{{5, 0, 0, 1, 0}}));
        QVERIFY(!r.ReportModified());
    }

    void refusesBadText_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("not JSON, not a binary size") << QByteArray(1000, 'x') << QStringLiteral("Unable to read Report file");
        // JSON is recognised by its very first byte, so one blank ahead of the brace is enough for
        // a refusal.
        QTest::newRow("blank before the brace") << QByteArray(" {\"ReportCDS\":[]}") << QStringLiteral("Unable to read Report file");
        QTest::newRow("empty file") << QByteArray() << QStringLiteral("Unable to read Report file");
        QTest::newRow("broken JSON") << QByteArray("{\"ReportCDS\":[{\"Title\":}")
                                     << QStringLiteral("DatasetProcs.JSONToDataset: Error Parsing JSON: {\"ReportCDS\":[{\"Title\":}");
        QTest::newRow("member naming no field") << QByteArray("{\"ReportCDS\":[{\"Colour\":\"red\"}]}")
                                                << QStringLiteral("Field 'Colour' not found");
        // The first column is good and the second is not; the load must fail as a whole, with the
        // offending value in the message.
        QTest::newRow("column value of the wrong type")
            << QByteArray("{\"ReportCDS\":[{\"Title\":\"x\",\"ReportColumns\":[{\"FieldNo\":5},{\"FieldNo\":\"five\"}]}]}")
            << QStringLiteral("five");
    }

    void refusesBadText()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, message);
        WriteAll(Path(QStringLiteral("bad.rpt")), text);
        TDMReportGeneratorReport r;
        // A report with a known title is open before the load, so its loss or survival can be
        // seen.
        r.NewReport();
        r.ReportCDS().Edit();
        r.ReportCDS().FieldByName(QStringLiteral("Title"))->SetAsString(QStringLiteral("Kept"));
        r.ReportCDS().Post();
        try {
            r.LoadReportFromFile(Path(QStringLiteral("bad.rpt")));
            QFAIL("loaded");
        } catch (const Exception &e) {
            QVERIFY2(e.Message().contains(message), qPrintable(e.Message()));
        }
        // Data that is neither JSON nor a known size is refused before the open report is touched.
        // The title is not checked for the other failures, which come later in the reading.
        if (message == QStringLiteral("Unable to read Report file"))
            QCOMPARE(r.ReportCDS().FieldByName(QStringLiteral("Title"))->AsString(), QStringLiteral("Kept"));
        // The module stays usable.
        r.NewReport();
        QCOMPARE(r.SaveReportAsJSON(), QStringLiteral("\"ReportCDS\":[{\"Version\":\"1.0\"}]"));
    }

    void fileErrors()
    {
        TDMReportGeneratorReport r;
        r.NewReport();
        QVERIFY_THROWS_EXCEPTION(EFileError, r.LoadReportFromFile(Path(QStringLiteral("missing.rpt"))));
        QVERIFY_THROWS_EXCEPTION(EFileError, r.SaveReportToFile(Path(QStringLiteral("no/such/folder/x.rpt"))));
    }

    void binaryLayouts_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QList<QList<int>>>("columns");
        // FieldNo, Level, IndexNo, RecNo, Calculation after normalisation.
        QTest::newRow("6717, two levels") << Binary(6717, "Sales \xe9", true, 2, 1, {{5, "Client"}, {1}}, {{14}})
                                          << QStringLiteral("Sales \u00e9")
                                          << QList<QList<int>>{{5, 0, 0, 1, 0}, {1, 0, 1, 2, 0}, {14, 1, 0, 3, 0}};
        // Counts 0 and 3: with nothing on level 1 the three columns move up and are numbered 0 to
        // 2 there.
        QTest::newRow("6717, level 1 empty: level 2 becomes level 0")
            << Binary(6717, "T", true, 0, 3, {}, {{5}, {1}, {14}}) << QStringLiteral("T")
            << QList<QList<int>>{{5, 0, 0, 1, 0}, {1, 0, 1, 2, 0}, {14, 0, 2, 3, 0}};
        // Of three counted entries only field 5 stays. This layout's four-byte field number is
        // signed, so -4 can be stored at all.
        QTest::newRow("6717, field outside the catalogue skipped")
            << Binary(6717, "T", true, 3, 0, {{5}, {1160}, {-4}}, {}) << QStringLiteral("T")
            << QList<QList<int>>{{5, 0, 0, 1, 0}};
        // With Detail set, fields 198, 199 and 39 on level 2 all turn into field 1135 with
        // Calculation 0.
        QTest::newRow("6717, detail counts become Constant 1")
            << Binary(6717, "T", true, 1, 3, {{5}}, {{198}, {199}, {39}}) << QStringLiteral("T")
            << QList<QList<int>>{{5, 0, 0, 1, 0}, {1135, 1, 0, 2, 0}, {1135, 1, 1, 3, 0}, {1135, 1, 2, 4, 0}};
        // With Detail off, 14 and 48 on level 2 get Calculation 1, 199 turns into 1134 with
        // Calculation 6, and 5 stays as it is.
        QTest::newRow("6120, summary with a booking count")
            << Binary(6120, "Old", false, 1, 4, {{2}}, {{14}, {199}, {48}, {5}}) << QStringLiteral("Old")
            << QList<QList<int>>{{2, 0, 0, 1, 0}, {14, 1, 0, 2, 1}, {1134, 1, 1, 3, 6}, {48, 1, 2, 4, 1}, {5, 1, 3, 5, 0}};
        // The count says 3, but field 0 in the second entry ends the level, so field 1 behind it
        // is not read.
        QTest::newRow("6120, a level ends at its first empty entry")
            << Binary(6120, "Old", true, 3, 0, {{5}, {0}, {1}}, {}) << QStringLiteral("Old")
            << QList<QList<int>>{{5, 0, 0, 1, 0}};
        // With no level 2 the sums fall on level 1: 219 and 14 get Calculation 1, while 5 keeps 0.
        QTest::newRow("1215, summary sums level 1 when level 2 is empty")
            << Binary(1215, "Oldest", false, 3, 0, {{5}, {219}, {14}}, {}) << QStringLiteral("Oldest")
            << QList<QList<int>>{{5, 0, 0, 1, 0}, {219, 0, 1, 2, 1}, {14, 0, 2, 3, 1}};
    }

    void binaryLayouts()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, title);
        QFETCH(QList<QList<int>>, columns);
        WriteAll(Path(QStringLiteral("bin.rpt")), data);
        TDMReportGeneratorReport r;
        r.LoadReportFromFile(Path(QStringLiteral("bin.rpt")));
        // The single byte E9 in the file must come back as the accented letter.
        QCOMPARE(r.ReportCDS().FieldByName(QStringLiteral("Title"))->AsString(), title);
        QCOMPARE(Columns(r), columns);
        // Normalising the columns during a load must not count as a change by the user.
        QVERIFY(!r.ReportModified());
    }

    void binaryCountAboveRoom()
    {
        QList<TBinCol> many;
        for (int i = 0; i < 99; ++i)
            many.append(TBinCol{1 + i});
        QByteArray data = Binary(6717, "Many", true, 150, 0, many, {});
        // What lies past the level's 99 entries is level 2's first entry.
        PutInt32(data, 777 + 99 * 30 + 21, 7);
        TDMReportGeneratorReport r;
        r.LoadReportFromData(data);
        const QList<QList<int>> cols = Columns(r);
        QCOMPARE(cols.size(), 99);
        // The last column kept is field 99, at IndexNo 98 because positions count from 0 and RecNo
        // from 1.
        QCOMPARE(cols.last(), (QList<int>{99, 0, 98, 99, 0}));
    }
};

QTEST_GUILESS_MAIN(tst_ReportDefinition)
#include "tst_ReportDefinition.moc"
