/*
 * Drives TfmAddModifyAttachmentsFrame over an in-memory TClientDataSet and checks both the dataset
 * rows and the files on disk. A test builds the rows with MakeAttachments, takes a frame from
 * NewFrame, and works it through its buttons or direct calls. Dialogs and outside programs are
 * replaced by callbacks, whose results collect in m_shown, m_opened or local variables. Only the
 * last test passes a connection and reads a database. All tests share one temporary folder, so
 * what one leaves there the next can see.
 */
#include "setup/SetupFixture.h"

#include "controls/ControlErrors.h"
#include "controls/TCDSListView.h"
#include "foundation/zip/ZipProcs.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "profiles/server/AttachmentLimits.h"
#include "profiles/ui/TfmAddModifyAttachmentsFrame.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
// The attachment rows an owner's record carries.
void MakeAttachments(TClientDataSet &Ds)
{
    // The order of these eleven columns matters: savedRowReadFromTheDatabase fills a row by
    // position with AppendRecord, where the fourth value is OriginalSize and the tenth is
    // IsCompressed.
    Ds.FieldDefs().Add(QStringLiteral("AttachNo"), ftLargeint);
    Ds.FieldDefs().Add(QStringLiteral("Filename"), ftString, 128);
    Ds.FieldDefs().Add(QStringLiteral("DirectoryName"), ftString, 255);
    Ds.FieldDefs().Add(QStringLiteral("OriginalSize"), ftInteger);
    Ds.FieldDefs().Add(QStringLiteral("CompressedSize"), ftInteger);
    Ds.FieldDefs().Add(QStringLiteral("FileDateTime"), ftDateTime);
    Ds.FieldDefs().Add(QStringLiteral("ModifiedDateTime"), ftDateTime);
    Ds.FieldDefs().Add(QStringLiteral("ModifiedBy"), ftString, 20);
    Ds.FieldDefs().Add(QStringLiteral("Data"), ftBlob);
    Ds.FieldDefs().Add(QStringLiteral("IsCompressed"), ftString, 1);
    Ds.FieldDefs().Add(QStringLiteral("Description"), ftString, 255);
    Ds.CreateDataSet();
}

void WriteFile(const QString &Path, const QByteArray &Bytes)
{
    QFile f(Path);
    // QVERIFY returns from this helper only. A failed open is recorded as a test failure, yet the
    // calling test runs on.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(Bytes);
}

QByteArray ReadFile(const QString &Path)
{
    QFile f(Path);
    // A missing or unreadable file gives empty bytes, so a compare with non-empty expected content
    // fails there.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The stored file of the current row.
QByteArray StoredFile(TClientDataSet &Ds)
{
    const QByteArray data = Ds.FieldByName(QStringLiteral("Data"))->AsBytes();
    // The flag of the row decides how Data is read: "Y" means an archive whose entry is asked for
    // by the row's Filename, anything else means the plain bytes.
    return Ds.FieldByName(QStringLiteral("IsCompressed"))->AsString() == QLatin1String("Y")
               ? ZipProcs::UnzipEntryToStream(data, Ds.FieldByName(QStringLiteral("Filename"))->AsString())
               : data;
}
} // namespace

// The attachments frame offscreen: files chosen, stored zipped or as they
// are, the size limit, temporary copies shared by views, and edited copies
// stored or dropped as the user answers.
class tst_AttachmentsFrame : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QStringList m_shown;
    QStringList m_opened;
    TSetupDatabases m_dbs;

    // The frame gets the address of the dataset, so each caller declares the dataset first and the
    // frame is destroyed before it. Without a connection the tests depend on Data being in the
    // row.
    std::unique_ptr<TfmAddModifyAttachmentsFrame> NewFrame(TClientDataSet &Ds, TDMAppServerClient *Connection = nullptr)
    {
        auto frame = std::make_unique<TfmAddModifyAttachmentsFrame>(nullptr, Connection);
        // twoViewsShareOneCopy expects exactly one file in this folder, so a copy left behind by
        // an earlier test would break its count.
        frame->TempFolder = m_dir.filePath(QStringLiteral("copies"));
        QDir().mkpath(frame->TempFolder);
        frame->LoginName = QStringLiteral("CLERK");
        // Records the path and reports success without starting a program.
        frame->OpenFile = [this](const QString &Path) {
            m_opened << Path;
            return true;
        };
        frame->SetDataset(&Ds);
        frame->Initialize(nullptr);
        return frame;
    }
    // Browse to a new file and Add it.
    void AddFile(TfmAddModifyAttachmentsFrame &Frame, const QString &Name, const QByteArray &Bytes, bool Compressed)
    {
        const QString path = m_dir.filePath(Name);
        WriteFile(path, Bytes);
        Frame.FileChosen(path);
        // This must follow FileChosen, which sets the box from the file's extension and would
        // overwrite the value the test wants.
        Frame.CheckBoxCompressed->setChecked(Compressed);
        Frame.AddButton->click();
    }

private slots:
    void initTestCase()
    {
        ControlErrors::SetHandler([this](QWidget *, const QString &Message) { m_shown << Message; });
        m_dbs.Create(QStringLiteral("attachframe"));
    }
    void cleanupTestCase()
    {
        // The handler captures this test object, so it is removed before the object goes away.
        ControlErrors::SetHandler({});
        m_dbs.Clear();
    }
    void init()
    {
        // Runs before each data row as well, so the tests can compare these lists whole.
        m_shown.clear();
        m_opened.clear();
    }

    void compressedBoxByExtension_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("checked");
        QTest::newRow("zip in capitals is stored as it is") << QStringLiteral("TICKETS.ZIP") << false;
        QTest::newRow("zip in small letters") << QStringLiteral("tickets.zip") << false;
        QTest::newRow("any other file is zipped") << QStringLiteral("ticket.pdf") << true;
        QTest::newRow("zip only inside the name") << QStringLiteral("zip.txt") << true;
    }
    void compressedBoxByExtension()
    {
        QFETCH(QString, name);
        QFETCH(bool, checked);
        TClientDataSet ds;
        MakeAttachments(ds);
        auto frame = NewFrame(ds);
        // Starts the box at the opposite of the expected value, so the check passes only if
        // FileChosen really sets it. For tickets.zip it starts checked and must end unchecked.
        frame->CheckBoxCompressed->setChecked(!checked);
        const QString path = m_dir.filePath(name);
        WriteFile(path, "x");
        frame->FileChosen(path);
        QCOMPARE(frame->CheckBoxCompressed->isChecked(), checked);
        QVERIFY(frame->CheckBoxCompressed->isEnabled());
        QCOMPARE(frame->EditFileName->text(), name);
        QVERIFY(frame->AddButton->isEnabled());
    }

    void storedBytesReadBack_data()
    {
        QTest::addColumn<bool>("compressed");
        QTest::newRow("zipped") << true;
        QTest::newRow("as it is") << false;
    }
    void storedBytesReadBack()
    {
        QFETCH(bool, compressed);
        QByteArray bytes;
        // As 7 is odd, each run of 256 bytes holds every byte value once, zero included: i = 37
        // gives 259 % 256 = 3. A text conversion or a stop at a zero byte would show up.
        for (int i = 0; i < 100000; ++i)
            bytes.append(char((i * 7) % 256));
        TClientDataSet ds;
        MakeAttachments(ds);
        auto frame = NewFrame(ds);
        AddFile(*frame, QStringLiteral("Itinerary.doc"), bytes, compressed);
        QCOMPARE(m_shown, QStringList());
        QCOMPARE(ds.RecordCount(), 1);
        ds.First();
        // The first row added here carries the provisional number -1; editedCopy looks up its copy
        // under the same key.
        QCOMPARE(ds.FieldByName(QStringLiteral("AttachNo"))->AsLargeInt(), qint64(-1));
        QCOMPARE(ds.FieldByName(QStringLiteral("IsCompressed"))->AsString(),
                 compressed ? QStringLiteral("Y") : QStringLiteral("N"));
        QCOMPARE(ds.FieldByName(QStringLiteral("OriginalSize"))->AsInteger(), 100000);
        // CompressedSize is the length of Data in both cases, so for the row stored as it is it
        // equals OriginalSize, 100000.
        QCOMPARE(ds.FieldByName(QStringLiteral("CompressedSize"))->AsInteger(),
                 int(ds.FieldByName(QStringLiteral("Data"))->AsBytes().size()));
        QCOMPARE(ds.FieldByName(QStringLiteral("ModifiedBy"))->AsString(), QStringLiteral("CLERK"));
        QCOMPARE(StoredFile(ds), bytes);
    }

    void sizeLimit_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("accepted");
        // 8 * 1024 * 1024 = 8388608, and the limit itself is still accepted.
        QTest::newRow("exactly the limit") << 8388608 << true;
        QTest::newRow("one byte more") << 8388609 << false;
    }
    void sizeLimit()
    {
        QFETCH(int, size);
        QFETCH(bool, accepted);
        TClientDataSet ds;
        MakeAttachments(ds);
        auto frame = NewFrame(ds);
        // Stored unzipped so that Data would be exactly this size; a run of one letter would
        // shrink to far below the limit in an archive.
        AddFile(*frame, QStringLiteral("scan.tif"), QByteArray(size, 'a'), false);
        if (accepted) {
            QCOMPARE(m_shown, QStringList());
            QCOMPARE(ds.RecordCount(), 1);
        } else {
            QCOMPARE(m_shown, QStringList{QStringLiteral("The attachment you are trying to save is too large: "
                                                         "8,388,609 bytes.  Maximum size of an attachment is "
                                                         "8,388,608 bytes.")});
            QCOMPARE(ds.RecordCount(), 0);
            // A refused add must not leave the dataset in the middle of an insert or edit.
            QCOMPARE(ds.State(), dsBrowse);
        }
    }

    void twoViewsShareOneCopy()
    {
        TClientDataSet ds;
        MakeAttachments(ds);
        auto frame = NewFrame(ds);
        AddFile(*frame, QStringLiteral("letter.txt"), "Dear client", true);
        frame->AddModifyListView->SelectRow(0);
        QVERIFY(frame->ViewButton->isEnabled());
        frame->ViewButton->click();
        frame->ViewButton->click();
        QCOMPARE(m_opened.size(), 2);
        QCOMPARE(m_opened.at(0), m_opened.at(1));
        QVERIFY(m_opened.at(0).endsWith(QLatin1String(".txt")));
        // The row was stored zipped, so this also shows that the copy holds the unpacked content.
        QCOMPARE(ReadFile(m_opened.at(0)), QByteArray("Dear client"));
        QCOMPARE(QDir(frame->TempFolder).entryList(QDir::Files).size(), 1);
        // The copy goes when the page closes.
        frame->Finalize();
        QVERIFY(!QFile::exists(m_opened.at(0)));
    }

    void editedCopy_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("compressed");
        QTest::addColumn<QByteArray>("edit");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("OK stores the edit") << true << true << QByteArray("second draft, longer")
                                            << QByteArray("second draft, longer") << QStringList();
        QTest::newRow("Cancel keeps the old bytes") << false << true << QByteArray("second draft, longer")
                                                    << QByteArray("first draft") << QStringList();
        // The user hears why and keeps the edited file to shorten it. Bytes
        // that do not compress stay too large in the archive too.
        QByteArray noise(8388609, '\0');
        // The fixed seed gives the same noise in each run. 8388609 / 4 = 2097152 whole words cover
        // 8388608 bytes, and the last byte stays zero.
        QRandomGenerator(96).fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
        QTest::newRow("an edit too large to store is refused and kept")
            << true << false << noise << QByteArray("first draft")
            << QStringList{QStringLiteral("The attachment you are trying to save is too large")};
    }
    void editedCopy()
    {
        QFETCH(bool, answer);
        QFETCH(bool, compressed);
        QFETCH(QByteArray, edit);
        TClientDataSet ds;
        MakeAttachments(ds);
        auto frame = NewFrame(ds);
        QStringList asked;
        frame->ConfirmSaveChanges = [&](const QString &Question) {
            asked << Question;
            return answer;
        };
        AddFile(*frame, QStringLiteral("notes.txt"), "first draft", compressed);
        frame->AddModifyListView->SelectRow(0);
        const QString copy = frame->ViewAttachment();
        // Unchanged: nothing is asked.
        frame->CopyChanged(copy);
        QCOMPARE(asked, QStringList());
        // Gives the clock time to move, so the write below can carry a later file time than the
        // untouched copy.
        QTest::qWait(20);
        WriteFile(copy, edit);
        frame->CopyChanged(copy);
        // Two CopyChanged calls but one question: the first found nothing changed.
        QCOMPARE(asked, QStringList{QStringLiteral("Attachment \"notes.txt\" has been modified. Save changes?")});
        QFETCH(QStringList, shown);
        // Comparing the counts first keeps the index below in range. The expected texts are only
        // beginnings, because the full message goes on with the sizes.
        QCOMPARE(m_shown.size(), shown.size());
        for (int i = 0; i < shown.size(); ++i)
            QVERIFY2(m_shown.at(i).startsWith(shown.at(i)), qPrintable(m_shown.at(i)));
        ds.First();
        QFETCH(QByteArray, stored);
        QCOMPARE(StoredFile(ds), stored);
        QCOMPARE(ds.State(), dsBrowse);
        // With no message the edit was either stored or declined; both ways the file is deleted
        // and its entry forgotten, so CopyOf gives an empty string. After a refusal both remain.
        if (shown.isEmpty()) {
            QVERIFY(!QFile::exists(copy));
            QCOMPARE(frame->CopyOf(-1), QString());
        } else {
            QCOMPARE(ReadFile(copy), edit);
            QCOMPARE(frame->CopyOf(ds.FieldByName(QStringLiteral("AttachNo"))->AsLargeInt()), copy);
        }
    }

    void savedRowReadFromTheDatabase_data() { EngineRows(); }
    void savedRowReadFromTheDatabase()
    {
        QFETCH(TSqlEngine, engine);
        const QByteArray bytes("stored on the server");
        // The archive entry keeps the name the file had when stored, while the dataset row below
        // says "new name.txt". Reading must work although the two differ.
        m_dbs.Exec(engine,
                   QStringLiteral("insert into Attachment (AttachNo, Agency_LinkNo, Filename, IsCompressed, Data) "
                                  "values (55, 1, 'old name.txt', 'Y', :D)"),
                   {{QStringLiteral("D"), ZipProcs::ZipStreamToArchive(bytes, QStringLiteral("old name.txt"))}});
        TSetupSession session(m_dbs(engine), 1);
        TClientDataSet ds;
        MakeAttachments(ds);
        // Rows of a loaded record carry no data; the row was renamed since.
        ds.AppendRecord({55, QStringLiteral("new name.txt"), QVariant(), 20, QVariant(), QVariant(), QVariant(),
                         QVariant(), QVariant(), QStringLiteral("Y"), QVariant()});
        // Makes the appended row count as loaded from the server and not as a pending insert.
        ds.MergeChangeLog();
        auto frame = NewFrame(ds, session.Connection.get());
        frame->AddModifyListView->SelectRow(0);
        QVERIFY(!frame->CheckBoxCompressed->isEnabled());
        QString copy;
        // Data is null in the row, so the content has to come through the connection.
        QCOMPARE(RaisedText([&] { copy = frame->ViewAttachment(); }), QString());
        QCOMPARE(ReadFile(copy), bytes);
        const QString saved = m_dir.filePath(QStringLiteral("extracted.txt"));
        QString suggested;
        frame->ChooseSaveFile = [&](const QString &Suggested) -> QString {
            suggested = Suggested;
            return saved;
        };
        // The return value is the path of the temporary copy, not the file the user chose; the
        // chosen file is checked separately below.
        QCOMPARE(frame->ExtractAttachment(), copy);
        QCOMPARE(suggested, QStringLiteral("new name.txt"));
        QCOMPARE(ReadFile(saved), bytes);
        // Empties the table so that number 55 is free again in this database.
        m_dbs.Exec(engine, QStringLiteral("delete from Attachment"));
    }
};

// The frame is made of widgets and needs the QApplication this macro creates; the moc include
// below is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(tst_AttachmentsFrame)
#include "tst_AttachmentsFrame.moc"
