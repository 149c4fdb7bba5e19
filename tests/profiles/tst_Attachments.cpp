/*
 * Tests two layers: zip routines that work on byte arrays, files and dataset fields, and the
 * client modules that store attachments in the Attachment table. The zip tests need no session.
 * The module tests create a client module on a TSetupSession, fill its main dataset and call
 * ApplyUpdates(), which is the step that reaches the database, then read the table back. The small
 * client classes defined here must be registered in initTestCase() before Create() is used on
 * them. Rows stay in the shared databases from one test to the next, so a test looks for its own
 * key or file name or compares with a count taken before.
 */
#include "setup/SetupFixture.h"

#include "foundation/zip/ZipProcs.h"
#include "framework/client/ClientModuleRegistration.h"
#include "framework/client/TDMBaseLocalDSEditProvider.h"
#include "framework/client/TDMLocalBaseUpdateDataset.h"
#include "platform/dataset/ClientDataSet.h"
#include "profiles/client/TDMLocalAttachmentData.h"
#include "profiles/server/AttachmentLimits.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <zip.h>

namespace
{
// The first-generation attachment module as an owner uses it.
class TTestAttachmentClient : public TDMBaseLocalDSEditProvider
{
    // The first name must equal the one given to RegisterDM() in initTestCase(); the second names
    // the server module that does the work.
    VESKO_CLIENT_DM("TTestAttachmentClient", "TdmServerAttachment")
public:
    using TDMBaseLocalDSEditProvider::TDMBaseLocalDSEditProvider;
};

// The newer module spells its key and fields recNo, filename, isCompressed and data, where the
// first one has RecNo, Filename, IsCompressed and Data. serverLimit() runs both against the same
// limit.
class TTestNewAttachmentClient : public TDMLocalBaseUpdateDataset
{
    VESKO_CLIENT_DM("TTestNewAttachmentClient", "TdmServerNewAttachment")
public:
    using TDMLocalBaseUpdateDataset::TDMLocalBaseUpdateDataset;
};

// Gives bytes that deflate can't shrink. The fixed seed produces the same bytes on each run, so a
// failure can be repeated.
QByteArray RandomBytes(int Size)
{
    QByteArray b(Size, Qt::Uninitialized);
    QRandomGenerator gen(42);
    for (int i = 0; i < Size; ++i)
        b[i] = char(gen.bounded(256));
    return b;
}

// An archive whose entries carry the given names, made beside the routines
// under test, as another program would.
QByteArray ArchiveWithNames(const QStringList &Names)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *target = zip_source_buffer_create(nullptr, 0, 0, &error);
    // zip_close() gives up the archive's hold on this source. The extra reference taken here keeps
    // the finished bytes readable afterwards, and zip_source_free() at the end returns it.
    zip_source_keep(target);
    zip_t *za = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    static const char text[] = "payload";
    for (const QString &n : Names) {
        // The last argument 0 leaves the buffer with the caller, and libzip reads it only in
        // zip_close(), so the text has to live until then; being static, it does. The size leaves
        // out the closing zero, which gives 7 bytes.
        zip_source_t *s = zip_source_buffer(za, text, sizeof text - 1, 0);
        // The name is stored as given, even with ".." or a leading slash, which is what extract()
        // needs for its refused archives.
        zip_file_add(za, n.toUtf8().constData(), s, ZIP_FL_ENC_UTF_8);
    }
    zip_close(za);
    zip_source_open(target);
    // Seeking to the end and asking for the position gives the archive's size; the second seek
    // goes back to the start, without which the read would return nothing.
    zip_source_seek(target, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(target);
    zip_source_seek(target, 0, SEEK_SET);
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    zip_source_read(target, out.data(), zip_uint64_t(size));
    zip_source_close(target);
    zip_source_free(target);
    zip_error_fini(&error);
    return out;
}
} // namespace

// Zip routines in memory, and the attachment modules: data stored and read
// back, the size limit, deletes of rows already gone, other agencies' data.
class tst_Attachments : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;

    // Adds one row to the first module's dataset. A key of -1 marks a new row; the real key is
    // known after ApplyUpdates().
    void StoreRow(TClientDataSet &Ds, qint64 Key, const QByteArray &Data, const QString &Compressed)
    {
        Ds.Append();
        Ds.FieldByName(QStringLiteral("AttachNo"))->SetAsLargeInt(Key);
        Ds.FieldByName(QStringLiteral("Filename"))->SetAsString(QStringLiteral("ticket.pdf"));
        Ds.FieldByName(QStringLiteral("OriginalSize"))->SetAsInteger(int(Data.size()));
        Ds.FieldByName(QStringLiteral("IsCompressed"))->SetAsString(Compressed);
        Ds.FieldByName(QStringLiteral("Data"))->SetAsBytes(Data);
        Ds.Post();
    }

private slots:
    void initTestCase()
    {
        TDMBaseLocalDatasnap::RegisterDM<TTestAttachmentClient>(QStringLiteral("TTestAttachmentClient"));
        TDMBaseLocalDatasnap::RegisterDM<TTestNewAttachmentClient>(QStringLiteral("TTestNewAttachmentClient"));
        m_dbs.Create(QStringLiteral("attach"));
    }
    void cleanupTestCase() { m_dbs.Clear(); }

    void roundTrip_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Even a file of no bytes has to come back as an entry of no bytes and not as an error.
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("text compresses") << QByteArray(200000, 'a');
        QTest::newRow("random bytes do not") << RandomBytes(300000);
    }
    void roundTrip()
    {
        QFETCH(QByteArray, bytes);
        const QByteArray archive = ZipProcs::ZipStreamToArchive(bytes, QStringLiteral("Passport scan.jpg"));
        // These four bytes open the header of a zip entry. An archive without entries starts
        // differently, so this also shows that the empty file got one.
        QVERIFY(archive.startsWith("PK\x03\x04"));
        QCOMPARE(ZipProcs::UnzipEntryToStream(archive, QStringLiteral("Passport scan.jpg")), bytes);
    }

    // With a single entry the asked name does not matter, so "new.txt" opens "old.txt". With two
    // entries the name has to match: "b.txt" is found, while "c.txt" is an error because nothing
    // tells which entry was meant.
    void entryLookup_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<bool>("found");
        QTest::newRow("renamed row of a one-entry archive still opens")
            << QStringList{QStringLiteral("old.txt")} << QStringLiteral("new.txt") << true;
        QTest::newRow("named entry among several") << QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")}
                                                   << QStringLiteral("b.txt") << true;
        QTest::newRow("missing entry among several is an error")
            << QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")} << QStringLiteral("c.txt") << false;
    }
    void entryLookup()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, asked);
        QFETCH(bool, found);
        const QByteArray archive = ArchiveWithNames(entries);
        QString error;
        QByteArray got;
        try {
            got = ZipProcs::UnzipEntryToStream(archive, asked);
        } catch (const EZipError &e) {
            // Only EZipError is caught, so an exception of another type still fails the test.
            error = e.Message();
        }
        QCOMPARE(error.isEmpty(), found);
        if (found)
            QCOMPARE(got, QByteArray("payload"));
    }

    // The limit counts unpacked bytes and includes its own value: 100,000 bytes pass with a limit
    // of 100,000 and fail with 99,999. The archive itself is far smaller than either, so checking
    // its size would not catch this.
    void unzipStopsAtTheLimit()
    {
        const QByteArray archive = ZipProcs::ZipStreamToArchive(QByteArray(100000, 'z'), QStringLiteral("big.txt"));
        QCOMPARE(ZipProcs::UnzipEntryToStream(archive, QStringLiteral("big.txt"), 100000).size(), 100000);
        QVERIFY(RaisedText([&] { ZipProcs::UnzipEntryToStream(archive, QStringLiteral("big.txt"), 99999); })
                    .contains(QLatin1String("larger than 99999")));
    }

    void extract_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<bool>("refused");
        QTest::newRow("plain entries") << QStringList{QStringLiteral("a.txt"), QStringLiteral("sub/b.txt")} << false;
        // The harmless entry comes first on purpose: code that checks and writes one entry at a
        // time would leave ok.txt behind, and the empty-folder comparison in extract() would fail.
        QTest::newRow("parent folder") << QStringList{QStringLiteral("ok.txt"), QStringLiteral("../evil.txt")} << true;
        // The path goes down one folder and up two, so it ends one level above the target although
        // it does not begin with "..".
        QTest::newRow("hidden climb") << QStringList{QStringLiteral("sub/../../evil.txt")} << true;
        QTest::newRow("absolute path") << QStringList{QStringLiteral("/tmp/evil.txt")} << true;
        QTest::newRow("drive letter") << QStringList{QStringLiteral("C:/evil.txt")} << true;
    }
    void extract()
    {
        QFETCH(QStringList, entries);
        QFETCH(bool, refused);
        QTemporaryDir dir;
        const QString zipFile = dir.filePath(QStringLiteral("in.zip"));
        QFile f(zipFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(ArchiveWithNames(entries));
        // Closing writes out the buffered bytes, so ExtractZipFile() finds a complete file when it
        // opens the path.
        f.close();
        // The target lies inside the temporary folder, so "../evil.txt" would land beside it in a
        // place the test can look at and that is removed afterwards. The closing slash is needed
        // because entry names are simply appended below.
        const QString target = dir.filePath(QStringLiteral("out")) + QLatin1Char('/');
        QDir().mkpath(target);
        QString result;
        const QString error = RaisedText([&] { result = ZipProcs::ExtractZipFile(zipFile, target); });
        QCOMPARE(!error.isEmpty(), refused);
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("evil.txt"))));
        if (refused) {
            // Nothing at all is written when one name is refused.
            QCOMPARE(QDir(target).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
            return;
        }
        // The routine returns the full path of the first entry, even when there are several.
        QCOMPARE(result, target + entries.first());
        for (const QString &e : entries)
            QVERIFY2(QFile::exists(target + e), qPrintable(e));
    }

    void zippedText()
    {
        TClientDataSet ds;
        ds.FieldDefs().Add(QStringLiteral("Notes"), ftBlob);
        ds.CreateDataSet();
        ds.Append();
        // A field that was never filled reads as empty text and raises nothing.
        QCOMPARE(ZipProcs::ReadZippedBlobText(ds, QStringLiteral("Notes")), QByteArray());
        // The byte E9 followed by a space is not valid UTF-8, so the text survives only if it is
        // handled as plain bytes, without conversion.
        ZipProcs::WriteZippedBlobText(ds, QStringLiteral("Notes"), QByteArray("Caf\xe9 au lait"));
        ds.Post();
        // The entry inside the blob carries the field's name; reading it with the general routine
        // shows that the blob is an ordinary archive.
        QCOMPARE(ZipProcs::UnzipEntryToStream(ds.FieldByName(QStringLiteral("Notes"))->AsBytes(), QStringLiteral("Notes")),
                 QByteArray("Caf\xe9 au lait"));
        QCOMPARE(ZipProcs::ReadZippedBlobText(ds, QStringLiteral("Notes")), QByteArray("Caf\xe9 au lait"));
    }

    void tooLargeMessage()
    {
        // The limit is 8 x 1024 x 1024 = 8,388,608 bytes, so this is the smallest size refused.
        // Both numbers are shown with thousands separators.
        QCOMPARE(AttachmentLimits::TooLargeMessage(8388609),
                 QStringLiteral("The attachment you are trying to save is too large: 8,388,609 bytes.  Maximum size "
                                "of an attachment is 8,388,608 bytes."));
    }

    void serverLimit_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("newer");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("accepted");
        for (TSqlEngine e : TestDatabases::Engines())
            for (bool newer : {false, true}) {
                const QString name = TestDatabases::EngineName(e) + (newer ? QStringLiteral(" newer") : QString());
                QTest::newRow(qPrintable(name + QStringLiteral(": at the limit"))) << e << newer << 8388608 << true;
                QTest::newRow(qPrintable(name + QStringLiteral(": one byte more"))) << e << newer << 8388609 << false;
            }
    }
    void serverLimit()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, newer);
        QFETCH(int, size);
        QFETCH(bool, accepted);
        TSetupSession session(m_dbs(engine), 1);
        const QByteArray data(size, 'x');
        // Held as the common base class, so that saving and checking below are the same for both
        // modules.
        std::unique_ptr<TDMBaseLocalDatasnap> dm;
        if (newer) {
            auto n = TDMBaseLocalDatasnap::Create<TTestNewAttachmentClient>(session.Connection.get());
            // After loading key -1 the newer module has a row ready, so the fields are set without
            // an Append().
            n->LoadRecord(-1, QStringLiteral("recNo"), false);
            TClientDataSet &ds = *n->MainQueryDataset();
            ds.FieldByName(QStringLiteral("filename"))->SetAsString(QStringLiteral("big.bin"));
            ds.FieldByName(QStringLiteral("isCompressed"))->SetAsString(QStringLiteral("N"));
            ds.FieldByName(QStringLiteral("data"))->SetAsBytes(data);
            ds.Post();
            dm = std::move(n);
        } else {
            auto o = TDMBaseLocalDatasnap::Create<TTestAttachmentClient>(session.Connection.get());
            o->LoadRecord(-1, QStringLiteral("RecNo"), false);
            TClientDataSet &ds = *o->MainQueryDataset();
            // Gives up whatever row LoadRecord(-1) left in edit, because StoreRow() appends one of
            // its own.
            ds.Cancel();
            StoreRow(ds, -1, data, QStringLiteral("N"));
            dm = std::move(o);
        }
        // Other rows of this test may have stored attachments already, so a refusal is judged by
        // an unchanged count and not by zero.
        const QString before = m_dbs.Texts(engine, QStringLiteral("select count(*) from Attachment"));
        const QString error = RaisedText([&] { dm->ApplyUpdates(QStringLiteral("Attachment")); });
        if (accepted) {
            QCOMPARE(error, QString());
            // The test never fills AppType_Owner, so the 1 must have been set while saving.
            QCOMPARE(m_dbs.Value(engine, QStringLiteral("select max(AppType_Owner) from Attachment")).toInt(), 1);
        } else {
            QVERIFY2(error.contains(AttachmentLimits::TooLargeMessage(size)), qPrintable(error));
            QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select count(*) from Attachment")), before);
        }
    }

    void compressedReadsBackIdentical_data() { EngineRows(); }
    void compressedReadsBackIdentical()
    {
        QFETCH(TSqlEngine, engine);
        // Half random bytes and half blanks, 140,000 in all, so the archive holds a part that does
        // not compress and one that does.
        const QByteArray file = RandomBytes(70000) + QByteArray(70000, ' ');
        const QByteArray archive = ZipProcs::ZipStreamToArchive(file, QStringLiteral("ticket.pdf"));
        TSetupSession session(m_dbs(engine), 1);
        auto dm = TDMBaseLocalDatasnap::Create<TTestAttachmentClient>(session.Connection.get());
        dm->LoadRecord(-1, QStringLiteral("RecNo"), false);
        TClientDataSet &ds = *dm->MainQueryDataset();
        ds.Cancel();
        StoreRow(ds, -1, archive, QStringLiteral("Y"));
        dm->ApplyUpdates(QStringLiteral("Attachment"));
        // The row was posted with key -1; after the save the module gives the key the database row
        // really has, and the reads below depend on it.
        const qint64 key = dm->RecNo();
        QVERIFY(key > 0);
        QCOMPARE(m_dbs.Value(engine, QStringLiteral("select AttachType from Attachment where AttachNo=:K"),
                             {{QStringLiteral("K"), key}})
                     .toInt(),
                 1);

        // A fresh session reads the list without data and the data on demand.
        TSetupSession reader(m_dbs(engine), 1);
        // Uses a second session so that nothing can come from the dataset that did the saving.
        auto list = TDMBaseLocalDatasnap::Create<TTestAttachmentClient>(reader.Connection.get());
        list->LoadRecord(key, QStringLiteral("RecNo"), false);
        QCOMPARE(list->MainQueryDataset()->RecordCount(), 1);
        QVERIFY(list->MainQueryDataset()->FieldByName(QStringLiteral("Data"))->IsNull());
        auto data = TDMBaseLocalDatasnap::Create<TDMLocalAttachmentData>(reader.Connection.get());
        QCOMPARE(ZipProcs::UnzipEntryToStream(data->GetAttachmentData(key), QStringLiteral("ticket.pdf")), file);

        // Another agency never sees it.
        TSetupSession other(m_dbs(engine), 2);
        auto foreign = TDMBaseLocalDatasnap::Create<TDMLocalAttachmentData>(other.Connection.get());
        // The key exists, but for agency 2 the answer is the same as for a key that does not.
        QCOMPARE(RaisedText([&] { foreign->GetAttachmentData(key); }), QStringLiteral("Record Not Found."));
    }

    void deleteOfAGoneRowIsIgnored_data() { EngineRows(); }
    void deleteOfAGoneRowIsIgnored()
    {
        QFETCH(TSqlEngine, engine);
        m_dbs.Exec(engine, QStringLiteral("insert into Attachment (AttachNo, Agency_LinkNo, Filename) values (900, 1, "
                                          "'gone.txt')"));
        TSetupSession session(m_dbs(engine), 1);
        auto dm = TDMBaseLocalDatasnap::Create<TTestNewAttachmentClient>(session.Connection.get());
        dm->LoadRecord(900, QStringLiteral("recNo"), false);
        TClientDataSet &ds = *dm->MainQueryDataset();
        QCOMPARE(ds.RecordCount(), 1);
        // Removes the row after the module has loaded it, as another user might, so the delete
        // sent with the save finds nothing.
        m_dbs.Exec(engine, QStringLiteral("delete from Attachment where AttachNo=900"));
        // This only marks the row in the local dataset; nothing is sent before ApplyUpdates().
        ds.Delete();
        // A row added in the same save is still written.
        ds.Append();
        ds.FieldByName(QStringLiteral("filename"))->SetAsString(QStringLiteral("new.txt"));
        ds.FieldByName(QStringLiteral("data"))->SetAsBytes(QByteArray("abc"));
        ds.Post();
        // Delete and insert go out in one save. The delete that finds no row must neither raise
        // nor undo the insert, which the count after it confirms.
        QCOMPARE(RaisedText([&] { dm->ApplyUpdates(QStringLiteral("Attachment")); }), QString());
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select count(*) from Attachment where Filename='new.txt' and "
                                                    "Data is not null")),
                 QStringLiteral("1"));
    }
};

QTEST_GUILESS_MAIN(tst_Attachments)
#include "tst_Attachments.moc"
