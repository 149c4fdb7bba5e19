/*
 * Tests an archive that keeps passwords as encrypted files on a drive: the exact bytes, reading
 * back, broken files, scans by date and by hash, the installation's key and the choice of a drive.
 * Archive writes through TPasswordArchive at a time the test sets; TPasswordFile1 then reads a
 * single file, and TPasswordArchiveLogs scans the folder. The files live under "drive" in a
 * temporary folder, which cleanup removes after each data row. The registry file and the clock are
 * shared by the whole run. VESKO_SOURCE_DIR has to be set for the golden file to be found.
 */
#include "database/passwordarchive/PasswordArchiveFiles.h"
#include "database/passwordarchive/PasswordArchiveKey.h"
#include "database/passwordarchive/RemovableDrives.h"
#include "database/passwordarchive/TPasswordArchive.h"
#include "database/passwordarchive/TPasswordArchiveLogs.h"
#include "database/passwordarchive/TPasswordFile1.h"
#include "database/passwordarchive/TRijndaelCryptor.h"
#include "foundation/files/TTypedValueWriter.h"
#include "platform/RegistryStore.h"
#include "platform/TClock.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
// Stored in each archive file and so part of the golden bytes: another text here breaks
// fileMatchesGolden.
const QString kServer = QStringLiteral("WI-V3.0.11.33703 Firebird 3.0");

// The key is sixteen bytes counting up from First: 0 to 15 by default, 100 to 115 for 100.
// Cryptors made with the same First can read each other's files.
std::shared_ptr<TBaseEncryptorDecryptor> Cryptor(std::uint8_t First = 0)
{
    RijndaelCipher::TKeyBlock key{};
    for (int i = 0; i < 16; ++i)
        key[size_t(i)] = std::uint8_t(First + i);
    return std::make_shared<TRijndaelCryptor>(key);
}

// The bytes of a commented hex file of the test's golden folder.
QByteArray Golden(const QString &Name)
{
    QFile f(qEnvironmentVariable("VESKO_SOURCE_DIR") + QStringLiteral("/tests/database/passwordarchive/golden/") + Name);
    // Ends the whole run, because QVERIFY returns without a value and cannot be used in a function
    // that returns one.
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing golden file %s", qPrintable(f.fileName()));
    QString text = QString::fromLatin1(f.readAll());
    // Has to come before the white space goes. Without line breaks the first comment would swallow
    // everything after it, and hex digits left over from a comment would be read as data.
    text.remove(QRegularExpression(QStringLiteral("#[^\n]*")));
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return QByteArray::fromHex(text.toLatin1());
}

QByteArray Bytes(const QString &Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The file has to be open for its time to be set, and ReadWrite keeps the content. A failed
// QVERIFY leaves only this function; the caller goes on.
void SetTime(const QString &Path, const QDateTime &T)
{
    QFile f(Path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(T, QFileDevice::FileModificationTime));
}

// A file made value by value, for the ways a file can be broken.
struct TValues
{
    // The defaults make a file that loads. Each case in brokenFiles changes one of them, so the
    // error can have only that cause.
    QString Start = TBasePasswordFile::StartMarker();
    int Version = 1;
    int EncryptType = 0;
    QString End = TBasePasswordFile::EndMarker();
    // Writes a number where the start marker belongs, to test a value of the wrong type rather
    // than a wrong text.
    bool IntegerFirst = false;
};
}

// The password archive: files byte for byte, reading back, the errors of a
// broken file, scans by date and by hash, the installation's key and the
// drive a prompt selects.
class tst_PasswordArchive : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void fileMatchesGolden();
    void passwordsSurvive_data();
    void passwordsSurvive();
    void brokenFiles_data();
    void brokenFiles();
    void dateScanNewestFirst();
    void dateScanOfEmptyPlaces_data();
    void dateScanOfEmptyPlaces();
    void otherKeysAndAlteredFilesAreSkipped();
    void hashScan_data();
    void hashScan();
    void keyIsMadeOnceAndKept();
    void defaultDrive_data();
    void defaultDrive();
    void drivesCanBeGiven();

private:
    QString WriteValues(const TValues &V);
    QString Archive(const QString &Password, const QDateTime &When, std::uint8_t KeyFirst = 0);

    QTemporaryDir m_dir;
    TTestClock m_clock;
};

void tst_PasswordArchive::initTestCase()
{
    RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine, m_dir.filePath("machine.ini"));
}

void tst_PasswordArchive::cleanup()
{
    // Only this folder goes. The registry file lies beside it and keeps the archive key for the
    // rest of the run.
    QDir(m_dir.filePath("drive")).removeRecursively();
    // Done after every test, so a given list of drives is dropped even when the test that set it
    // stopped halfway.
    RemovableDrives::SetSource({});
}

QString tst_PasswordArchive::Archive(const QString &Password, const QDateTime &When, std::uint8_t KeyFirst)
{
    // The archive takes the date in the file name and the stored date from this clock, so it has
    // to be set before Execute.
    m_clock.Set(When);
    TPasswordArchive a(Cryptor(KeyFirst), &m_clock);
    a.Execute(m_dir.filePath("drive"), Password, 12, kServer);
    // On disk the file carries the real time of the test run. It is set to the same moment as the
    // stored date, so the two agree.
    SetTime(a.FileName(), When);
    return a.FileName();
}

// The order of the writes is the file format, value by value, and has to stay in step with the
// reader.
QString tst_PasswordArchive::WriteValues(const TValues &V)
{
    // The name holds no real hash, since these tests are about the content. The ending has to be
    // right, or a scan would pass the file over.
    const QString path = PasswordArchiveFiles::ArchiveFolder(m_dir.filePath("drive")) + "20260101{X}1.pwd";
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    TTypedValueWriter w(f);
    if (V.IntegerFirst)
        w.WriteInteger(14);
    else
        w.WriteString(V.Start);
    w.WriteInteger(V.Version);
    w.WriteInteger(12);
    w.WriteString(kServer);
    // Hash, length and encrypted text all belong to "abc", so none of them is the cause when
    // loading fails.
    w.WriteString(RijndaelCipher::MD5Hex("abc"));
    w.WriteInteger(0);
    w.WriteInteger(3);
    w.WriteString(Cryptor()->Encrypt("abc"));
    w.WriteInteger(V.EncryptType);
    w.WriteDate(46000.5);
    w.WriteString(V.End);
    return path;
}

void tst_PasswordArchive::fileMatchesGolden()
{
    // The 250 milliseconds are there to show that the stored date keeps them; it is compared whole
    // further down.
    const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7, 250));
    const QString path = Archive("Secret#Pass1", when);
    // The day is written as 20260304, and the braces hold the MD5 of the password, the same value
    // PasswordHash returns below.
    QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("20260304{A0275F8A09365BA0251A8651296321A1}1.pwd"));
    QCOMPARE(QFileInfo(path).path() + "/", PasswordArchiveFiles::ArchiveFolder(m_dir.filePath("drive")));
    // Compared as hex text, so a failure shows readable bytes.
    QCOMPARE(Bytes(path).toHex(' '), Golden("archive_v1.hex").toHex(' '));

    TPasswordFile1 f(Cryptor());
    QCOMPARE(f.GetFileVer(path), 1);
    f.LoadFromFile(path);
    QCOMPARE(f.Password(), QStringLiteral("Secret#Pass1"));
    QCOMPARE(f.PasswordHash(), QStringLiteral("A0275F8A09365BA0251A8651296321A1"));
    QCOMPARE(f.FileV1().DB_ODSVersion, 12);
    QCOMPARE(f.FileV1().IBServerVersion, kServer);
    // "Secret#Pass1" has 12 characters. That it equals the 12 of the database version above is
    // chance.
    QCOMPARE(f.FileV1().PasswordLength, quint16(12));
    QCOMPARE(f.FileV1().DateStored, when);
    QVERIFY(f.PasswordMatchesHash());
}

void tst_PasswordArchive::passwordsSurvive_data()
{
    QTest::addColumn<QString>("password");
    // The ciphers' block is 16 bytes: 20 bytes are padded to 32, and exactly 16 also become 32,
    // because padding is added even to a full block.
    QTest::newRow("20 characters, a block and a piece") << "Abcdefghij#123456789";
    QTest::newRow("exactly one block takes a whole padding block") << "Sixteen#Chars123";
    QTest::newRow("one character") << "x";
    QTest::newRow("accented letters of the Windows code page") << QString::fromUtf8("Pässwörd€8");
    // A length of 300 does not fit into one byte, so this row needs the long form of a stored
    // text.
    QTest::newRow("300 characters: long text form") << QString(300, QLatin1Char('k'));
}

void tst_PasswordArchive::passwordsSurvive()
{
    QFETCH(QString, password);
    const QString path = Archive(password, QDateTime(QDate(2026, 5, 6), QTime(7, 8)));
    TPasswordFile1 f(Cryptor());
    f.LoadFromFile(path);
    QCOMPARE(f.Password(), password);
    QVERIFY(QFileInfo(path).fileName().contains("{" + f.PasswordHash() + "}"));
    QCOMPARE(f.PasswordHash(), RijndaelCipher::MD5Hex(password));
}

void tst_PasswordArchive::brokenFiles_data()
{
    // Says which value brokenFiles spoils. The numbers have meaning only together with the
    // conditions there, so both have to change together.
    QTest::addColumn<int>("broken");
    QTest::addColumn<QString>("message");
    QTest::newRow("another start marker") << 0 << "Invalid pwd file";
    QTest::newRow("a number where the marker belongs") << 1 << "Invalid pwd file";
    QTest::newRow("data version 2") << 2 << "Cannot recognize %1 (version 2)";
    QTest::newRow("another end marker") << 3 << "Invalid pwd file";
    QTest::newRow("unknown cipher") << 4 << "Cannot recognize encryption type in %1 (value 1)";
    QTest::newRow("empty file") << 5 << "Invalid pwd file";
}

void tst_PasswordArchive::brokenFiles()
{
    QFETCH(int, broken);
    QFETCH(QString, message);
    TValues v;
    if (broken == 0)
        v.Start = "STARTOFPWD";
    v.IntegerFirst = broken == 1;
    if (broken == 2)
        v.Version = 2;
    if (broken == 3)
        v.End = "END";
    if (broken == 4)
        v.EncryptType = 1;
    const QString path = WriteValues(v);
    // The file is cut to nothing after it was written whole, so the reader meets the end before
    // the first value.
    if (broken == 5)
        QFile(path).resize(0);
    // Puts the path in for %1. A message without a place for it stays as it is; Qt only prints a
    // warning.
    message = message.arg(path);
    TPasswordFile1 f(Cryptor());
    try {
        f.LoadFromFile(path);
        QFAIL("a broken file loaded");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), message);
    }
    // A scan stops at the file with the same message.
    TPasswordArchiveLogs logs(Cryptor());
    try {
        logs.ScanLocationByDateTimeOnly(m_dir.filePath("drive"));
        QFAIL("a scan passed a broken file");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), message);
    }
    // GetFileVer needs only the marker and the version, so it fails for cases 0, 1 and 5. Case 2
    // gives 2, and cases 3 and 4 give 1, because their fault comes later in the file.
    if (broken <= 1 || broken == 5)
        QVERIFY_THROWS_EXCEPTION(EPasswordFileError, f.GetFileVer(path));
    else
        QCOMPARE(f.GetFileVer(path), v.Version);
}

void tst_PasswordArchive::dateScanNewestFirst()
{
    const QDate day(2026, 2, 1);
    // The files are written out of order, so a list in the order of writing would not pass.
    Archive("Oldest#1", QDateTime(day, QTime(8, 0)));
    Archive("Newest#3", QDateTime(day.addDays(2), QTime(8, 0, 0, 40)));
    Archive("Middle#2", QDateTime(day.addDays(1), QTime(23, 59, 59)));
    // The same password again the same day: the file is replaced.
    Archive("Oldest#1", QDateTime(day, QTime(9, 0)));
    const QString folder = PasswordArchiveFiles::ArchiveFolder(m_dir.filePath("drive"));
    // Four writes left three files, because the name is made of the day and the hash, and both
    // were the same for "Oldest#1".
    QCOMPARE(PasswordArchiveFiles::ListArchiveFiles(folder).size(), 3);
    // Not an archive file, whatever it holds.
    QFile::copy(folder + PasswordArchiveFiles::ListArchiveFiles(folder).first(), folder + "copy.txt");
    TPasswordArchiveLogs logs(Cryptor());
    logs.ScanLocationByDateTimeOnly(m_dir.filePath("drive"));
    QCOMPARE(logs.PasswordListByDateTime(), (QStringList{"Newest#3", "Middle#2", "Oldest#1"}));
    QCOMPARE(logs.TargetLocation(), folder);
    QVERIFY(logs.PasswordListByHash().isEmpty());
    // Written on the next day, the same password has a file of its own.
    Archive("Oldest#1", QDateTime(day.addDays(3), QTime(6, 0)));
    logs.ScanLocationByDateTimeOnly(m_dir.filePath("drive"));
    // The list has one entry per file and not per password, so "Oldest#1" stands at both ends.
    QCOMPARE(logs.PasswordListByDateTime(), (QStringList{"Oldest#1", "Newest#3", "Middle#2", "Oldest#1"}));
}

void tst_PasswordArchive::dateScanOfEmptyPlaces_data()
{
    QTest::addColumn<bool>("makeFolder");
    QTest::addColumn<bool>("otherFile");
    QTest::newRow("no archive folder") << false << false;
    QTest::newRow("an empty folder") << true << false;
    QTest::newRow("only other files") << true << true;
}

void tst_PasswordArchive::dateScanOfEmptyPlaces()
{
    QFETCH(bool, makeFolder);
    QFETCH(bool, otherFile);
    const QString folder = PasswordArchiveFiles::ArchiveFolder(m_dir.filePath("drive"));
    if (makeFolder)
        QVERIFY(QDir().mkpath(folder));
    if (otherFile) {
        QFile f(folder + "notes.txt");
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The text looks like the beginning of an archive file, but the name has another ending,
        // and the scan goes by that.
        f.write("STARTOFPWDFILE");
    }
    TPasswordArchiveLogs logs(Cryptor());
    // A missing folder is no error: the scan ends with an empty list, as it does for a folder
    // without archive files.
    logs.ScanLocationByDateTimeOnly(m_dir.filePath("drive"));
    QVERIFY(logs.PasswordListByDateTime().isEmpty());
    logs.ScanLocationByHashOnly(m_dir.filePath("drive"), RijndaelCipher::MD5Hex("x"));
    QVERIFY(logs.PasswordListByHash().isEmpty());
}

void tst_PasswordArchive::otherKeysAndAlteredFilesAreSkipped()
{
    const QDate day(2026, 4, 1);
    Archive("Ours#1", QDateTime(day, QTime(8, 0)));
    // Encrypted with the key starting at 100, so the cryptor of the first scan cannot read the
    // password.
    Archive("Theirs#2", QDateTime(day.addDays(1), QTime(8, 0)), 100);
    // A file whose stored hash was changed no longer fits its password.
    const QString altered = Archive("Altered#3", QDateTime(day.addDays(2), QTime(8, 0)));
    QByteArray bytes = Bytes(altered);
    const QByteArray hash = RijndaelCipher::MD5Hex("Altered#3").toLatin1();
    // Both hashes are 32 hex digits, so the file keeps its structure and still loads. Only the
    // comparison of hash and password can reject it; the file name keeps the old hash.
    bytes.replace(hash, RijndaelCipher::MD5Hex("Other").toLatin1());
    QFile f(altered);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    // Writing the bytes back gave the file the present time, so the old one is set again.
    SetTime(altered, QDateTime(day.addDays(2), QTime(8, 0)));

    TPasswordArchiveLogs logs(Cryptor());
    logs.ScanLocationByDateTimeOnly(m_dir.filePath("drive"));
    // Both other files are passed over without an error, unlike the files of brokenFiles, which
    // stop a scan.
    QCOMPARE(logs.PasswordListByDateTime(), QStringList{"Ours#1"});
    // Asks for the hash that now stands inside the altered file, and it must not be found by that
    // either.
    logs.ScanLocationByHashOnly(m_dir.filePath("drive"), RijndaelCipher::MD5Hex("Other"));
    QVERIFY(logs.PasswordListByHash().isEmpty());
    TPasswordArchiveLogs theirs(Cryptor(100));
    theirs.ScanLocationByDateTimeOnly(m_dir.filePath("drive"));
    QCOMPARE(theirs.PasswordListByDateTime(), QStringList{"Theirs#2"});
}

void tst_PasswordArchive::hashScan_data()
{
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("three files of one password") << RijndaelCipher::MD5Hex("Same#Pass1")
                                                 << QStringList{"Same#Pass1", "Same#Pass1", "Same#Pass1"};
    // File names carry the hash in capitals, so this row shows that the search ignores case.
    QTest::newRow("the hash in small letters") << RijndaelCipher::MD5Hex("Lone#Pass2").toLower()
                                               << QStringList{"Lone#Pass2"};
    QTest::newRow("no file of that hash") << RijndaelCipher::MD5Hex("Missing#3") << QStringList{};
}

void tst_PasswordArchive::hashScan()
{
    QFETCH(QString, asked);
    QFETCH(QStringList, expected);
    const QDate day(2026, 6, 1);
    // A day for each file, since on one day the same password would replace its own file.
    for (int i = 0; i < 3; ++i)
        Archive("Same#Pass1", QDateTime(day.addDays(i), QTime(9, 0)));
    Archive("Lone#Pass2", QDateTime(day, QTime(10, 0)));
    TPasswordArchiveLogs logs(Cryptor());
    logs.ScanLocationByHashOnly(m_dir.filePath("drive"), asked);
    QCOMPARE(logs.PasswordListByHash(), expected);
    // The hash is kept as it was asked for, small letters included.
    QCOMPARE(logs.TargetHash(), asked);
    QVERIFY(logs.PasswordListByDateTime().isEmpty());
}

void tst_PasswordArchive::keyIsMadeOnceAndKept()
{
    auto reg = RegistryStore::Open(RegistryStore::TRoot::LocalMachine);
    // Holds only while no test before this one has made a key in the shared registry file. The
    // earlier ones all pass a cryptor of their own and so never need it.
    QVERIFY(reg->value("Software/vesko/security/PasswordArchiveKey").toString().isEmpty());
    // The settings are let go before the key is made and opened again after it, so the check below
    // reads what was stored.
    reg.reset();
    const auto first = PasswordArchiveKey::Key();
    QCOMPARE(PasswordArchiveKey::Key(), first);
    reg = RegistryStore::Open(RegistryStore::TRoot::LocalMachine);
    const QString kept = reg->value("Software/vesko/security/PasswordArchiveKey").toString();
    QCOMPARE(kept, RijndaelCipher::KeyBlockToHex(first));
    reg.reset();

    // The default cryptor uses it: a file written without a given key reads back.
    m_clock.Set(QDateTime(QDate(2026, 7, 1), QTime(8, 0)));
    TPasswordArchive a({}, &m_clock);
    a.Execute(m_dir.filePath("drive"), "Installed#1", 12, kServer);
    TPasswordArchiveLogs logs;
    logs.ScanLocationByDateTimeOnly(m_dir.filePath("drive"));
    QCOMPARE(logs.PasswordListByDateTime(), QStringList{"Installed#1"});

    // Another installation makes another key and cannot read the file.
    RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine, m_dir.filePath("other-machine.ini"));
    // Key has to look into the registry again at each call. A key remembered from the first call
    // would come back here unchanged.
    QVERIFY(PasswordArchiveKey::Key() != first);
    TPasswordArchiveLogs elsewhere;
    elsewhere.ScanLocationByDateTimeOnly(m_dir.filePath("drive"));
    // A file of another key is skipped, so the list is empty and nothing is thrown.
    QVERIFY(elsewhere.PasswordListByDateTime().isEmpty());
    // Goes back to the first registry file, so that whatever runs later finds the first key.
    RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine, m_dir.filePath("machine.ini"));
}

void tst_PasswordArchive::defaultDrive_data()
{
    QTest::addColumn<QStringList>("drives");
    QTest::addColumn<QStringList>("withArchive");
    // The expected value is an index into the drives as given, or -1 when none can be used.
    QTest::addColumn<int>("expected");
    QTest::newRow("no drive") << QStringList{} << QStringList{} << -1;
    // The floppies keep their places in the count: A is 0, B is 1, so E is 2.
    QTest::newRow("floppies skipped, the last one taken") << QStringList{"A:\\", "B:\\", "E"} << QStringList{} << 2;
    QTest::newRow("only a floppy") << QStringList{"A:\\"} << QStringList{} << -1;
    QTest::newRow("a drive holding the archive first") << QStringList{"E", "F", "G"} << QStringList{"F"} << 1;
    QTest::newRow("none holds the archive: the last") << QStringList{"E", "F"} << QStringList{} << 1;
    // E and F both hold the archive, and the search from the front stops at E, index 0. Without an
    // archive the choice would be G, the last.
    QTest::newRow("the first of two holding it") << QStringList{"E", "F", "G"} << QStringList{"E", "F"} << 0;
}

void tst_PasswordArchive::defaultDrive()
{
    QFETCH(QStringList, drives);
    QFETCH(QStringList, withArchive);
    QFETCH(int, expected);
    // Drive letters other than floppies stand for folders of the test.
    for (QString &d : drives)
        if (!RemovableDrives::IsFloppy(d)) {
            // The letter is kept because d is about to become a path, while withArchive still
            // lists letters. Replacing in place keeps the positions that expected counts by.
            const QString name = d;
            d = PasswordArchiveFiles::EnsureTrailingBackslash(m_dir.filePath("drive/" + name));
            QVERIFY(QDir().mkpath(d));
            if (withArchive.contains(name))
                QVERIFY(QDir().mkpath(PasswordArchiveFiles::ArchiveFolder(d)));
        }
    QCOMPARE(RemovableDrives::DefaultIndex(drives), expected);
}

void tst_PasswordArchive::drivesCanBeGiven()
{
    const QStringList given{m_dir.filePath("drive/stick/")};
    // The function holds a copy of the list, so it does not depend on the variable of the test.
    RemovableDrives::SetSource([given] { return given; });
    QCOMPARE(RemovableDrives::List(), given);
    // An empty source brings back the system's own list. On a machine without a removable drive
    // that may be empty, and then the loop below checks nothing.
    RemovableDrives::SetSource({});
    // The system's list holds roots only.
    for (const QString &d : RemovableDrives::List())
        QVERIFY2(d.endsWith('/') && QFileInfo(d).isDir(), qPrintable(d));
}

QTEST_GUILESS_MAIN(tst_PasswordArchive)
#include "tst_PasswordArchive.moc"
