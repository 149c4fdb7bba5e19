// Byte, record and text files.
#include <QtTest>

#include "foundation/files/TextFile.h"
#include "foundation/files/TypedFile.h"

namespace
{
// A file that cannot be opened gives an empty array, just like an empty file, so a comparison with
// expected content fails instead of crashing.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// QVERIFY returns from this helper only, so the calling test carries on after a failed open. The
// QFile is closed on return, which puts the bytes on disk before the caller opens the same path.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}
} // namespace

class TestFileWrappers : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Builds a name inside the temporary directory without creating anything. The directory is
    // shared by the test methods, hence the different file names.
    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void textOpen_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("CR LF lines") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"};
        QTest::newRow("last line without end") << QByteArray("a\r\nb") << QStringList{"a", "b"};
        QTest::newRow("CR and LF alone") << QByteArray("a\rb\nc") << QStringList{"a", "b", "c"};
        // The length 7 is needed because a plain literal would end at the first NUL.
        QTest::newRow("NUL bytes dropped") << QByteArray("a\0b\r\nc\0", 7) << QStringList{"ab", "c"};
        QTest::newRow("empty line kept") << QByteArray("a\r\n\r\nb\r\n") << QStringList{"a", "", "b"};
        // Byte E9 is é and byte 80 is the euro sign in this code page.
        QTest::newRow("windows-1252") << QByteArray("caf\xe9 \x80") << QStringList{QString::fromUtf8("café €")};
        QTest::newRow("empty file") << QByteArray() << QStringList{};
    }
    void textOpen()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        writeAll(path(QStringLiteral("in.txt")), bytes);
        auto f = TTextFile::Open(path(QStringLiteral("in.txt")));
        QStringList got;
        QString line;
        // At the end ReadStr returns false and empties its argument, which the check after the
        // loop relies on.
        while (f->ReadStr(line))
            got << line;
        QCOMPARE(got, lines);
        QVERIFY(line.isEmpty());
        QVERIFY(f->Eof());
        // Size counts lines here, not bytes: a, CR, LF, b gives 2.
        QCOMPARE(f->Size(), qint64(lines.size()));
        QVERIFY(!f->Text().contains('\0'));
    }

    void textWriteBack()
    {
        const QString p = path(QStringLiteral("out.txt"));
        {
            auto f = TTextFile::Create(p);
            f->Write(QStringLiteral("one"));
            // Write extends the last line, while WriteStr begins a new one. The plus therefore
            // joins one, and the exclamation mark ends up behind the euro sign.
            f->Write(QStringLiteral("+"));
            f->WriteStr(QString::fromUtf8("two €"));
            f->WriteChar(u'!');
            QVERIFY(f->Modified());
            QVERIFY(!QFileInfo::exists(p)); // nothing on disk before Close
            f->Close();
        }
        // On writing, the last line gets a CR LF too, and the euro sign goes back to the single
        // byte 80.
        QCOMPARE(readAll(p), QByteArray("one+\r\ntwo \x80!\r\n"));

        writeAll(p, "x\r\ny"); // no final line end
        {
            auto f = TTextFile::Open(p);
            // The new line goes after the existing ones. The whole file is then written out, so y
            // gains the line end it lacked.
            f->WriteStr(QStringLiteral("z"));
        } // destruction closes and writes
        QCOMPARE(readAll(p), QByteArray("x\r\ny\r\nz\r\n"));
    }

    void unchangedFileNotRewritten()
    {
        const QString p = path(QStringLiteral("keep.txt"));
        // A lone LF and a missing final line end would both change in a rewrite, so the bytes
        // reveal one as well as the time stamp.
        writeAll(p, "a\nb");
        const QDateTime before = QFileInfo(p).lastModified();
        // Leaves a gap so that a rewrite would get a later modification time.
        QTest::qSleep(20);
        auto f = TTextFile::Open(p);
        QString s;
        f->ReadStr(s);
        f->Close();
        QCOMPARE(readAll(p), QByteArray("a\nb"));
        QCOMPARE(QFileInfo(p).lastModified(), before);
    }

    void readHelpers()
    {
        // The lines come from the byte array; no file of that name has been written.
        auto f = TTextFile::OpenText(path(QStringLiteral("mem.txt")), QByteArray("l1\r\nl2\r\n"));
        QString s;
        // Asking for three lines when there are two still returns 0, and the missing one is added
        // as an empty line with its own CR LF.
        QCOMPARE(f->ReadLines(s, 3), 0);
        QCOMPARE(s, QStringLiteral("l1\r\nl2\r\n\r\n"));
        // Seek takes a line index counted from zero, so 1 is l2.
        f->Seek(1);
        QVERIFY(f->ReadStr(s));
        QCOMPARE(s, QStringLiteral("l2"));
        char ch = 0;
        // Still succeeds after the last line was read; the false result below comes from a file
        // with no lines at all.
        QVERIFY(f->ReadChar(ch));
        QCOMPARE(ch, 'l');
        QVERIFY_THROWS_EXCEPTION(Exception, f->Trunc());
        auto empty = TTextFile::Create(path(QStringLiteral("new.txt")));
        QVERIFY(!empty->ReadChar(ch));
    }

    void deleteDiscardsPendingLines()
    {
        const QString p = path(QStringLiteral("del.txt"));
        writeAll(p, "a");
        auto f = TTextFile::Open(p);
        f->WriteStr(QStringLiteral("b"));
        // The object is still alive at the check below, so it is Delete itself that removes the
        // file, not the destructor.
        f->Delete();
        QVERIFY(!QFileInfo::exists(p));
    }

    void missingFileRaises()
    {
        QVERIFY_THROWS_EXCEPTION(EFileError, TTextFile::Open(path(QStringLiteral("none.txt"))));
        QVERIFY_THROWS_EXCEPTION(EFileError, TByteFile::Open(path(QStringLiteral("none.bin"))));
        // Create does not make missing directories.
        QVERIFY_THROWS_EXCEPTION(EFileError, TByteFile::Create(path(QStringLiteral("no/such/dir/x.bin"))));
    }

    void typedRecords()
    {
        const QString p = path(QStringLiteral("rec.bin"));
        {
            auto f = TTypedFile::Create(p, 10);
            for (char c : {'a', 'b', 'c'}) {
                // Write gets only a pointer, so the buffer must hold a full record of 10 bytes.
                const QByteArray rec(10, c);
                f->Write(rec.constData());
            }
            // Size is in bytes here, three records of 10, unlike the line count of a text file.
            QCOMPARE(f->Size(), qint64(30));
        }
        auto f = TTypedFile::Open(p, 10);
        char buf[10];
        QVERIFY(f->Read(buf));
        QVERIFY(f->Read(buf));
        QCOMPARE(buf[0], 'b');
        QVERIFY(!f->Read(buf)); // the last record reads but reports the end
        QCOMPARE(buf[0], 'c');
    }

    void byteFile()
    {
        const QString p = path(QStringLiteral("b.bin"));
        auto f = TByteFile::Create(p);
        f->Write("hello", 5);
        f->Seek(1);
        f->Trunc();
        QCOMPARE(f->Size(), qint64(5)); // keeps its length
        char buf[8] = {};
        // Trunc also leaves the position at 1, so a request for 8 bytes returns the 4 that remain.
        QCOMPARE(f->Read(buf, 8), qint64(4));
        QCOMPARE(QByteArray(buf, 4), QByteArray("ello"));
        QVERIFY(f->Eof());
    }
};

QTEST_GUILESS_MAIN(TestFileWrappers)
#include "tst_FileWrappers.moc"
