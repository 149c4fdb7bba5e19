/*
 * Checks how a database path is split into host, port and file, how aliases are stored, looked up
 * and moved among the local, global and network INI files and the registry store, and how
 * application server credentials and their pass phrase are kept. Before each test, init makes a
 * new temporary directory and points the folders, both registry roots and the pass phrase file
 * into it, so nothing written by one test is seen by the next. Most tests write through one object
 * and read through a fresh one, which proves that the data reached the store and not just memory.
 */
#include "database/aliases/DatabaseAliases.h"
#include "database/connection/DatabasePaths.h"
#include "database/aliases/AliasLocations.h"
#include "database/aliases/AppServerAlias.h"
#include "database/ciphers/CredentialCipher.h"
#include "database/aliases/TAliasFile.h"
#include "database/aliases/TAliasList.h"
#include "database/aliases/TAliasRegistry.h"
#include "database/connection/TDatabaseInfo.h"
#include "platform/RegistryStore.h"

#include <QTemporaryDir>
#include <QtTest>

class tst_Aliases : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void firebirdPaths_data();
    void firebirdPaths();
    void postgresPaths_data();
    void postgresPaths();
    void emptyPathRefused_data();
    void emptyPathRefused();

    void mergesThreeLocations();
    void findAliasPath();
    void defaultsWhenSettingsMissing();
    void networkPathSeparator_data();
    void networkPathSeparator();
    void unknownLocationRefused();
    void addingMovesBetweenLocations();
    void fileMoveKeepsDefinition();
    void registryImportedOnce();
    void registryNameWithBackslash();
    void registryMoves();
    void registryListRefusesNetworkEntries();
    void oracleFileIsSeparate();
    void appServerKey();
    void appServerCredentialsNeverInClear();
    void appServerAliasRefusals();
    void passPhraseMadeOnceAndKept();
    void passPhraseOwnFile();
    void olderPassPhraseMoved();

private:
    // Creates the missing folders and replaces the whole file, so a second call for the same file
    // keeps nothing of the first.
    void WriteIni(const QString &File, const QString &Text);
    // Held by pointer because a QTemporaryDir deletes its folder when destroyed, and each test
    // needs a new one.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// The directory has to exist first, as the other paths are built from it. The local and global
// folders are only named here, so a test that writes into them directly must create them.
void tst_Aliases::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    AliasLocations::SetLocalFolder(m_dir->filePath("local/Vesko"));
    AliasLocations::SetGlobalFolder(m_dir->filePath("global/Vesko"));
    RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, m_dir->filePath("hkcu.ini"));
    RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine, m_dir->filePath("hklm.ini"));
    // Each test's own pass phrase, beside its user settings.
    CredentialCipher::SetPassPhraseFile(QString());
}

// Deleting the directory removes every file of the test. The static path settings still name it
// until the next init.
void tst_Aliases::cleanup()
{
    m_dir.reset();
}

void tst_Aliases::WriteIni(const QString &File, const QString &Text)
{
    QDir().mkpath(QFileInfo(File).path());
    QFile f(File);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(Text.toUtf8());
}

void tst_Aliases::firebirdPaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("file");
    // The default port 3050 is filled in even for a local file, where no connection uses a host.
    QTest::newRow("embedded file") << "/data/agency.fdb" << "Local" << "" << "3050" << "/data/" << "agency.fdb";
    QTest::newRow("bare file name") << "agency.fdb" << "Local" << "" << "3050" << "" << "agency.fdb";
    // A single letter before the colon is a drive, so the path is local. In the next row the text
    // before the first colon is longer and is taken as the host, and the drive stays in the
    // folder.
    QTest::newRow("drive letter is not a host")
        << "C:\\DATA\\AGENCY.GDB" << "Local" << "" << "3050" << "C:\\DATA\\" << "AGENCY.GDB";
    QTest::newRow("host before a drive path")
        << "SRV1:C:\\DATA\\AGENCY.GDB" << "TCP" << "SRV1" << "3050" << "C:\\DATA\\" << "AGENCY.GDB";
    QTest::newRow("host and unix path") << "SRV1:/data/agency.fdb" << "TCP" << "SRV1" << "3050" << "/data/"
                                        << "agency.fdb";
    // A port follows the host after a slash and ends at the colon: db.example.com/3051: gives that
    // host and 3051 in place of 3050.
    QTest::newRow("host, port and path") << "db.example.com/3051:/data/agency.fdb" << "TCP" << "db.example.com"
                                         << "3051" << "/data/" << "agency.fdb";
    // Without a slash after the host there is no folder, and the whole rest becomes the file name.
    QTest::newRow("host and server alias") << "SRV1:AGENCY" << "TCP" << "SRV1" << "3050" << "" << "AGENCY";
    // The two leading backslashes are dropped and the host runs to the next one, after which the
    // drive path is read as usual.
    QTest::newRow("unc form") << "\\\\SRV1\\C:\\DATA\\AGENCY.GDB" << "TCP" << "SRV1" << "3050" << "C:\\DATA\\"
                              << "AGENCY.GDB";
    // A colon that comes after a slash belongs to the file name and does not mark a host.
    QTest::newRow("colon inside a local path") << "/tmp/a:b.fdb" << "Local" << "" << "3050" << "/tmp/"
                                               << "a:b.fdb";
}

void tst_Aliases::firebirdPaths()
{
    QFETCH(QString, path);
    TDatabaseInfo info;
    DatabasePaths::SetIBItemInfo(info, "alias1", path, "U", "P", "A", "AP");
    // QTEST compares with the named column of the current row, so these columns need no QFETCH.
    QTEST(info.Protocol, "protocol");
    QTEST(info.HostName, "host");
    // HostIP is a copy of the host as written; no name lookup takes place.
    QCOMPARE(info.HostIP, info.HostName);
    QTEST(info.DBPort, "port");
    QTEST(info.Path, "folder");
    QTEST(info.Filename, "file");
    // Type 0 marks a Firebird entry and 1 a PostgreSQL one. The alias name is stored in upper case
    // whatever was passed in.
    QCOMPARE(info.DBType, 0);
    QCOMPARE(info.AliasName, QStringLiteral("ALIAS1"));
    QCOMPARE(info.Username, QStringLiteral("U"));
    QCOMPARE(info.AdminPassword, QStringLiteral("AP"));
}

void tst_Aliases::postgresPaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("database");
    // SetOraItemInfo handles the PostgreSQL paths, so the default port is 5432.
    QTest::newRow("host and database, default port") << "ORAHOST:AGENCYDB" << "ORAHOST" << "5432" << "AGENCYDB";
    QTest::newRow("host, port and database") << "ORAHOST/1526:AGENCYDB" << "ORAHOST" << "1526" << "AGENCYDB";
    QTest::newRow("address") << "127.0.0.1/5433:vesko" << "127.0.0.1" << "5433" << "vesko";
    // Text without a colon is all host. The missing database name is left empty and not refused,
    // whereas an empty path is.
    QTest::newRow("no database") << "ORAHOST" << "ORAHOST" << "5432" << "";
}

void tst_Aliases::postgresPaths()
{
    QFETCH(QString, path);
    TDatabaseInfo info;
    DatabasePaths::SetOraItemInfo(info, "pg", path, "U", "P", "", "");
    QTEST(info.HostName, "host");
    QCOMPARE(info.HostIP, info.HostName);
    QTEST(info.DBPort, "port");
    // The database name goes into Path; Filename and Protocol, which the Firebird split fills,
    // stay empty.
    QTEST(info.Path, "database");
    QVERIFY(info.Filename.isEmpty());
    QVERIFY(info.Protocol.isEmpty());
    QCOMPARE(info.DBType, 1);
    QCOMPARE(info.AliasName, QStringLiteral("PG"));
}

void tst_Aliases::emptyPathRefused_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("firebird") << 0;
    QTest::newRow("postgres") << 1;
}

void tst_Aliases::emptyPathRefused()
{
    QFETCH(int, type);
    TDatabaseInfo info;
    try {
        if (type == 0)
            DatabasePaths::SetIBItemInfo(info, "A", "", "", "", "", "");
        else
            DatabasePaths::SetOraItemInfo(info, "A", "  ", "", "", "", "");
        QFAIL("accepted");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("Database Path Not Specified"));
    }
}

void tst_Aliases::mergesThreeLocations()
{
    const QString share = m_dir->filePath("share");
    WriteIni(TAliasFile::GetGlobalAliasFileName(adtIB), "[ALIASES]\nALIAS1=/global/one.fdb\nZULU=/global/z.fdb\n");
    // The network location is known only through NETWORKPATH in the local file, so this file is
    // what makes the aliases on the share visible.
    WriteIni(TAliasFile::GetLocalAliasFileName(adtIB),
             "[ALIASES]\nalias1=/local/one.fdb\nALIAS2=/local/two.fdb\n"
             "[ALIASES OTHER SETTINGS]\nNETWORKPATH=" + share + "\n");
    WriteIni(share + "/VESKOALIAS.INI", "[ALIASES]\nALIAS1=srv:/net/one.fdb\nALIAS3=srv:/net/three.fdb\n");

    TAliasList list(true, adtIB);
    QStringList names;
    QList<const TExtAlias *> entries;
    list.GetAliasDisplayNames(names, &entries);
    // Names are sorted without regard to case, and equal names come in the order global, local,
    // network. The location is added only where a name occurs more than once, so ALIAS2 stands
    // alone.
    QCOMPARE(names, QStringList({"ALIAS1 (global)", "alias1 (local)", "ALIAS1 (network)", "ALIAS2", "ALIAS3",
                                 "ZULU"}));
    QCOMPARE(entries.size(), 6);
    // The entries run parallel to the names: index 1 is the local alias1 and index 2 the network
    // one.
    QCOMPARE(entries[1]->Path, QStringLiteral("/local/one.fdb"));
    QCOMPARE(entries[2]->AliasLocType, altNetwork);
    QCOMPARE(list.GetPathForAliasNameGlobal("Alias1", altNetwork), QStringLiteral("srv:/net/one.fdb"));
    QCOMPARE(list.IndexOfAliasName("zulu"), 5);
    // ALIAS2 exists only in the local file, so looking for it as a global alias gives -1.
    QCOMPARE(list.IndexOfAliasNameGlobal("ALIAS2", true), -1);
}

void tst_Aliases::findAliasPath()
{
    const QString share = m_dir->filePath("share");
    WriteIni(TAliasFile::GetGlobalAliasFileName(adtIB), "[ALIASES]\nALIAS1=/global/one.fdb\nALIAS4=/global/four.fdb\n");
    WriteIni(TAliasFile::GetLocalAliasFileName(adtIB),
             "[ALIASES]\nALIAS1=/local/one.fdb\n[ALIASES OTHER SETTINGS]\nNETWORKPATH=" + share + "/\n");
    WriteIni(share + "/VESKOALIAS.INI", "[ALIASES]\nALIAS3=srv:/net/three.fdb\n");
    // The local file wins over the global one, and ALIAS4 shows the fall back to global. Network
    // aliases are not searched, although NETWORKPATH leads to a file that holds ALIAS3.
    QCOMPARE(DatabaseAliases::FindAliasPath("alias1"), QStringLiteral("/local/one.fdb"));
    QCOMPARE(DatabaseAliases::FindAliasPath("ALIAS4"), QStringLiteral("/global/four.fdb"));
    try {
        DatabaseAliases::FindAliasPath("ALIAS3");
        QFAIL("network alias found");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("Alias Not Found: ALIAS3"));
    }
}

void tst_Aliases::defaultsWhenSettingsMissing()
{
    WriteIni(TAliasFile::GetLocalAliasFileName(adtIB), "[ALIASES]\nA=/a.fdb\nB=/b.fdb\n[B]\nPort=9000\nIBEventsEnabled=0\n");
    TAliasFile f(false, adtIB);
    // A has no section of its own, so it gets port 8090 with events on. B has both settings and
    // keeps them, even when asked for as "b".
    QCOMPARE(f.GetAliasPort("A"), 8090);
    QCOMPARE(f.GetAliasIBEventsEnabled("A"), true);
    QCOMPARE(f.GetAliasPort("b"), 9000);
    QCOMPARE(f.GetAliasIBEventsEnabled("b"), false);
    TExtAlias e;
    QVERIFY(!f.GetAliasInfo("C", e));
    // Renaming takes the alias's settings section along; otherwise the port would fall back from
    // 9000 to 8090.
    QVERIFY(f.RenameAlias("B", "BEE"));
    QVERIFY(!f.AliasExists("B"));
    QCOMPARE(f.GetAliasPort("BEE"), 9000);
    QCOMPARE(f.GetAliasPath("bee"), QStringLiteral("/b.fdb"));
}

void tst_Aliases::networkPathSeparator_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("expected");
    QTest::newRow("separator appended") << "/mnt/share" << "/mnt/share/";
    QTest::newRow("slash kept") << "/mnt/share/" << "/mnt/share/";
    // A trailing backslash also counts as a separator, so no slash is added after a Windows style
    // path.
    QTest::newRow("backslash kept") << "\\\\srv\\share\\" << "\\\\srv\\share\\";
    QTest::newRow("none named") << "" << "";
}

void tst_Aliases::networkPathSeparator()
{
    QFETCH(QString, setting);
    {
        // The settings object does not create this folder for the test, and WriteIni is not used
        // here, so it is made by hand. The inner block ends the QSettings object, which writes the
        // value to disk before it is read.
        QDir().mkpath(AliasLocations::LocalFolder());
        QSettings local(TAliasFile::GetLocalAliasFileName(adtIB), QSettings::IniFormat);
        local.setValue("ALIASES OTHER SETTINGS/NETWORKPATH", setting);
    }
    QTEST(TAliasFile::GetNetworkAliasFilePath(adtIB), "expected");
    if (setting.isEmpty()) {
        // With no network path the file object is built but stays closed: it counts 0 aliases and
        // refuses an addition by returning false, without an exception.
        TAliasFile net(altNetwork, adtIB);
        QVERIFY(!net.IsOpen());
        QCOMPARE(net.GetCount(), 0);
        QVERIFY(!net.AddAlias("X", "/x", 8090, true));
    }
}

void tst_Aliases::unknownLocationRefused()
{
    try {
        // A location that is not known at all is refused in the constructor, unlike a network
        // location that is merely not set.
        TAliasFile f(altUnknown, adtIB);
        QFAIL("accepted");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("Unknown FAliasLocType"));
    }
}

void tst_Aliases::addingMovesBetweenLocations()
{
    TAliasList list(true, adtIB);
    list.RefreshList();
    QCOMPARE(list.AddAlias(false, "SALES", "/local/sales.fdb"), 0);
    // Adding the name to the global file takes it out of the local one. "Sales" and "SALES" are
    // the same alias, so the old entry is found despite the different case.
    QCOMPARE(list.AddAlias(true, "Sales", "/global/sales.fdb", 9001, false), 0);
    QVERIFY(!TAliasFile(false, adtIB).AliasExists("SALES"));
    TAliasFile global(true, adtIB);
    QCOMPARE(global.GetAliasPath("SALES"), QStringLiteral("/global/sales.fdb"));
    QCOMPARE(global.GetAliasPort("SALES"), 9001);
    // Rereads the files, so the count of 1 shows what is stored and not what the list remembered.
    list.RefreshList();
    QCOMPARE(list.Count(), 1);
    QVERIFY(list.GetAliasIsGlobal(0));
    QVERIFY(list.RemoveGlobal("sales"));
    list.RefreshList();
    QCOMPARE(list.Count(), 0);

    // A list built on the registry does not take additions or deletions: it answers -1 and false
    // and throws nothing.
    TAliasList registryList(false, adtIB);
    QCOMPARE(registryList.AddAlias(false, "X", "/x.fdb"), -1);
    QVERIFY(!registryList.DeleteAlias("X", false));
}

void tst_Aliases::fileMoveKeepsDefinition()
{
    TAliasList list(true, adtIB);
    list.RefreshList();
    list.AddAlias(false, "MOVER", "/m.fdb", 9100, false);
    list.RefreshList();
    // The move carries path, port and the events setting into the global file. The list stays
    // usable without another refresh, and index 0 still names the same alias.
    list.SetAliasIsGlobal(0, true);
    QCOMPARE(list.Count(), 1);
    QVERIFY(list.GetAliasIsGlobal(0));
    QCOMPARE(list.GetAliasPath(0), QStringLiteral("/m.fdb"));
    QCOMPARE(list.GetAliasPort(0), 9100);
    QCOMPARE(list.GetAliasIBEventsEnabled(0), false);
    list.SetAliasPort(0, 9200);
    // A new file object sees 9200, so SetAliasPort writes at once to the file that holds the alias
    // after the move.
    QCOMPARE(TAliasFile(true, adtIB).GetAliasPort("MOVER"), 9200);
}

void tst_Aliases::registryImportedOnce()
{
    {
        // One alias goes to the user's root and, after SetGlobalAliases(true), one to the
        // machine's root. The block ends both objects before the list looks for them.
        TAliasRegistry user(adtIB);
        user.AddAlias("OLDLOCAL", "/old/local.fdb", 9000, false);
        TAliasRegistry machine(adtIB);
        machine.SetGlobalAliases(true);
        machine.AddAlias("OLDGLOBAL", "/old/global.fdb");
    }
    TAliasList list(true, adtIB);
    QStringList names;
    // No INI file exists yet, so this first listing imports the registry aliases: the user's into
    // the local file and the machine's into the global one, with their settings.
    list.GetAliasDisplayNames(names);
    QCOMPARE(names, QStringList({"OLDGLOBAL", "OLDLOCAL"}));
    TAliasFile local(false, adtIB);
    QCOMPARE(local.GetAliasPath("OLDLOCAL"), QStringLiteral("/old/local.fdb"));
    QCOMPARE(local.GetAliasPort("OLDLOCAL"), 9000);
    QCOMPARE(local.GetAliasIBEventsEnabled("OLDLOCAL"), false);
    QVERIFY(TAliasRegistry(adtIB).AliasExists("OLDLOCAL")); // the registry keeps its aliases

    // A user who deletes the imported file does not get the old aliases back.
    QVERIFY(QFile::remove(TAliasFile::GetLocalAliasFileName(adtIB)));
    // Only the local file was deleted, so the global alias remains. The registry still holds
    // OLDLOCAL, which proves that the import is not simply repeated when a file is missing.
    list.GetAliasDisplayNames(names);
    QCOMPARE(names, QStringList({"OLDGLOBAL"}));
}

void tst_Aliases::registryNameWithBackslash()
{
    TAliasRegistry reg(adtIB);
    // In a registry path the backslash separates keys, so the alias's settings lie in a key SALES
    // nested under DEPT. The store read below shows that nesting.
    QVERIFY(reg.AddAlias("DEPT\\SALES", "/d.fdb", 9300, false));
    QCOMPARE(reg.GetAliasPort("dept\\sales"), 9300);
    QCOMPARE(reg.GetAliasPath("dept\\sales"), QStringLiteral("/d.fdb"));
    {
        auto s = RegistryStore::Open(RegistryStore::TRoot::CurrentUser);
        QCOMPARE(s->value("Software/VESKO/ALIASES/INTERBASE/DEPT/SALES/Port").toInt(), 9300);
    }
    QVERIFY(reg.DeleteAlias("DEPT\\SALES"));
    QVERIFY(!reg.AliasExists("DEPT\\SALES"));
    // The store is opened again to see the state after the deletion. The nested port must be gone
    // too, or a later alias of that name would inherit 9300 in place of the default 8090.
    auto s = RegistryStore::Open(RegistryStore::TRoot::CurrentUser);
    QVERIFY(!s->contains("Software/VESKO/ALIASES/INTERBASE/DEPT/SALES/Port"));
    QCOMPARE(reg.GetAliasPort("DEPT\\SALES"), 8090);
}

void tst_Aliases::registryMoves()
{
    TAliasRegistry reg(adtIB);
    reg.AddAlias("R1", "/r1.fdb", 9400, false);
    try {
        // A new TAliasRegistry works on local aliases, so R1 is local already and moving it there
        // is an error, not a silent no-op.
        reg.MoveAliasLocal("R1");
        QFAIL("moved");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("R1 is already a local alias."));
    }
    reg.MoveAliasGlobal("R1");
    // The object still looks at the local side after the move, so R1 seems gone until
    // SetGlobalAliases(true) switches sides.
    QVERIFY(!reg.AliasExists("R1"));
    reg.SetGlobalAliases(true);
    QCOMPARE(reg.GetAliasPath("R1"), QStringLiteral("/r1.fdb"));
    QCOMPARE(reg.GetAliasPort("R1"), 9400);
    try {
        reg.MoveAliasGlobal("R1");
        QFAIL("moved");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("R1 is already a global alias."));
    }
}

void tst_Aliases::registryListRefusesNetworkEntries()
{
    TAliasRegistry(adtIB).AddAlias("N1", "/n1.fdb");
    TAliasList list(false, adtIB);
    list.RefreshList();
    QCOMPARE(list.Count(), 1);
    // The type is set by hand to reach the refusals. Both calls must throw for a network entry in
    // a registry list, and each message names the operation that was refused.
    list.SetAliasLocType(0, altNetwork);
    try {
        list.GetAliasIBEventsEnabled(0);
        QFAIL("read");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("Invalid call to GetAliasIBEventsEnabledFromReg for Alias NETWORK type"));
    }
    try {
        list.SetAliasIsGlobal(0, true);
        QFAIL("moved");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("Invalid call to SetAliasIsGlobal for Alias NETWORK type"));
    }
}

void tst_Aliases::oracleFileIsSeparate()
{
    TAliasList ora(true, adtORACLE);
    ora.RefreshList();
    // Aliases of this type go into an INI file of their own. The other list therefore stays empty,
    // and FindAliasPath does not find PG1 either.
    ora.AddAlias(false, "PG1", "127.0.0.1/5433:vesko");
    QVERIFY(QFileInfo::exists(AliasLocations::LocalFolder() + "/VESKOORACLEALIAS.INI"));
    TAliasList ib(true, adtIB);
    ib.RefreshList();
    QCOMPARE(ib.Count(), 0);
    QVERIFY_THROWS_EXCEPTION(Exception, DatabaseAliases::FindAliasPath("PG1"));
}

void tst_Aliases::appServerKey()
{
    // A key that does not exist gives a null pointer, so callers have to test the result before
    // they read from it.
    QVERIFY(DatabaseAliases::OpenAppServerRegKey() == nullptr);
    {
        auto s = RegistryStore::Open(RegistryStore::TRoot::LocalMachine);
        // Only the 32-bit branch of the registry is filled at first, and the key is found there,
        // with the sub key name passed as an argument.
        s->setValue("Software/Wow6432Node/vesko/appserver/MaxRetries", 4);
        s->setValue("Software/Wow6432Node/vesko/appserver/SMTP/Host", "mail");
    }
    auto key = DatabaseAliases::OpenAppServerRegKey();
    QVERIFY(key);
    QCOMPARE(key->value("MaxRetries").toInt(), 4);
    auto smtp = DatabaseAliases::OpenAppServerRegKey("SMTP");
    QVERIFY(smtp);
    QCOMPARE(smtp->value("Host").toString(), QStringLiteral("mail"));
    {
        auto s = RegistryStore::Open(RegistryStore::TRoot::LocalMachine);
        s->setValue("Software/vesko/appserver/MaxRetries", 2);
    }
    // Once both branches have the value, the direct one wins: 2 is returned and not the 4 from the
    // 32-bit branch.
    QCOMPARE(DatabaseAliases::OpenAppServerRegKey()->value("MaxRetries").toInt(), 2);
}

void tst_Aliases::appServerCredentialsNeverInClear()
{
    // The phrase is set before any credential is handled, because Read and Write below must
    // encipher and decipher under the same one.
    CredentialCipher::SetPassPhrase("TestPassPhrase");
    {
        auto s = RegistryStore::Open(RegistryStore::TRoot::LocalMachine);
        // An entry as older set-ups left it, with name and password in clear. Read has to accept
        // it and also replace the clear password, which the look at the raw file proves.
        s->setValue("Software/vesko/appserver/aliases/OLD/DBPath", "/old.fdb");
        s->setValue("Software/vesko/appserver/aliases/OLD/Username", "clerk");
        s->setValue("Software/vesko/appserver/aliases/OLD/Password", "S3cret-pw");
    }
    auto key = DatabaseAliases::OpenAppServerRegKey("aliases\\OLD");
    QVERIFY(key);
    const TAppServerAlias old = TAppServerAlias::Read(*key, "OLD");
    QCOMPARE(old.DatabasePath, QStringLiteral("/old.fdb"));
    QCOMPARE(old.DBUsername, QStringLiteral("clerk"));
    QCOMPARE(old.DBPassword, QStringLiteral("S3cret-pw"));
    // Releases the key so that what Read changed is on disk before the file is examined.
    key.reset();

    TAppServerAlias fresh{"/new.fdb", "SYSDBA", "An0ther-pw"};
    {
        auto k = RegistryStore::Open(RegistryStore::TRoot::LocalMachine);
        k->beginGroup("Software/vesko/appserver/aliases/NEW");
        fresh.Write(*k);
    }
    // Reads the bytes of the file and not the settings, so a clear password is noticed under
    // whatever key it might be stored.
    QFile f(m_dir->filePath("hklm.ini"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray raw = f.readAll();
    QVERIFY2(!raw.contains("S3cret-pw") && !raw.contains("An0ther-pw"), raw.constData());
    QVERIFY(raw.contains("PasswordEncrypt"));

    auto k2 = DatabaseAliases::OpenAppServerRegKey("aliases\\NEW");
    const TAppServerAlias back = TAppServerAlias::Read(*k2, "NEW");
    QCOMPARE(back.DBUsername, QStringLiteral("SYSDBA"));
    QCOMPARE(back.DBPassword, QStringLiteral("An0ther-pw"));
    QCOMPARE(CredentialCipher::Decrypt(CredentialCipher::Encrypt("x")), QStringLiteral("x"));
}

void tst_Aliases::appServerAliasRefusals()
{
    {
        auto s = RegistryStore::Open(RegistryStore::TRoot::LocalMachine);
        // ORA is refused for its type alone. NOPATH has a user name but no database path, so its
        // path has to come from an alias file.
        s->setValue("Software/vesko/appserver/aliases/ORA/DBType", "oracle");
        s->setValue("Software/vesko/appserver/aliases/NOPATH/Username", "u");
    }
    try {
        TAppServerAlias::Read(*DatabaseAliases::OpenAppServerRegKey("aliases\\ORA"), "ORA");
        QFAIL("accepted");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("Oracle database aliases not supported"));
    }
    try {
        TAppServerAlias::Read(*DatabaseAliases::OpenAppServerRegKey("aliases\\NOPATH"), "NOPATH");
        QFAIL("accepted");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("Alias Not Found: NOPATH"));
    }
    TAliasList list(true, adtIB);
    list.RefreshList();
    // Once the alias is in the local file, the same server key that was refused above is accepted
    // and takes its path from there.
    list.AddAlias(false, "NOPATH", "/from/files.fdb");
    QCOMPARE(TAppServerAlias::Read(*DatabaseAliases::OpenAppServerRegKey("aliases\\NOPATH"), "NOPATH").DatabasePath,
             QStringLiteral("/from/files.fdb"));
}

void tst_Aliases::passPhraseMadeOnceAndKept()
{
    // The first call makes a phrase of 14 characters, and the second must return the same one, or
    // values enciphered in between could not be read.
    const QString first = CredentialCipher::PassPhrase();
    QCOMPARE(first.size(), 14);
    QCOMPARE(CredentialCipher::PassPhrase(), first);
    const QString hex = CredentialCipher::Encrypt("pw");
    QVERIFY(!hex.isEmpty() && hex != "pw");
    QCOMPARE(CredentialCipher::Decrypt(hex), QStringLiteral("pw"));
    // A pass phrase that cannot be kept is refused, not worked around.
    RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, "/proc/vesko-no-such/hkcu.ini");
    // Drops the phrase held in memory and returns to the default place beside the user settings,
    // which now lies in a folder that cannot be created.
    CredentialCipher::SetPassPhraseFile(QString());
    QVERIFY_THROWS_EXCEPTION(Exception, CredentialCipher::PassPhrase());
}

// Kept in a file of its own beside the user's settings, that only the user
// may read, and never in the settings it protects.
void tst_Aliases::passPhraseOwnFile()
{
    const QString file = m_dir->filePath("credential-pass-phrase");
    // With no file set, the path is derived from the folder of the user's registry file.
    QCOMPARE(CredentialCipher::PassPhraseFile(), file);
    const QString hex = CredentialCipher::Encrypt("S3cret-pw");
    // Qt reports the current user's rights in addition to the owner's, so those two bits are
    // masked out before the exact comparison. What is left must be owner read and write and
    // nothing else.
    QCOMPARE(QFileInfo(file).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
             QFile::ReadOwner | QFile::WriteOwner);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(f.readAll()).trimmed(), CredentialCipher::PassPhrase());
    f.close();
    for (const char *ini : {"hkcu.ini", "hklm.ini"}) {
        QFile settings(m_dir->filePath(ini));
        // A settings file that was never written cannot be opened and is skipped, as it cannot
        // hold the phrase.
        if (settings.open(QIODevice::ReadOnly))
            QVERIFY2(!settings.readAll().contains("CredentialPassPhrase"), ini);
    }
    // Opened to others by hand: closed again when it is next read (the next start).
    QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::ReadGroup));
    // Naming the same file again makes the cipher forget the phrase in memory, as a restart would.
    // Decrypt then has to read the file, and that read is what narrows the permissions.
    CredentialCipher::SetPassPhraseFile(file);
    QCOMPARE(CredentialCipher::Decrypt(hex), QStringLiteral("S3cret-pw"));
    CredentialCipher::SetPassPhraseFile(QString());
    QVERIFY(!(QFileInfo(file).permissions() & (QFile::ReadOther | QFile::ReadGroup)));
}

// Older set-ups kept the phrase in clear in the machine settings: a program
// that reads them copies it (values enciphered under it stay readable) and
// leaves that file alone; the server's move takes it out of there.
void tst_Aliases::olderPassPhraseMoved()
{
    {
        // The block closes the store, so the older phrase is on disk before the cipher first looks
        // for one.
        auto m = RegistryStore::Open(RegistryStore::TRoot::LocalMachine);
        m->setValue("Software/vesko/security/CredentialPassPhrase", "OlderPhraseAbc");
    }
    // This first use picks up the older phrase instead of making a new one. The result is kept to
    // show after each move that it can still be deciphered.
    const QString older = CredentialCipher::Encrypt("kept");
    QCOMPARE(CredentialCipher::PassPhrase(), QStringLiteral("OlderPhraseAbc"));
    auto machine = RegistryStore::Open(RegistryStore::TRoot::LocalMachine);
    QCOMPARE(machine->value("Software/vesko/security/CredentialPassPhrase").toString(), QStringLiteral("OlderPhraseAbc"));

    QVERIFY(CredentialCipher::MoveFromSettings(*machine));
    // Opened again so that the check sees the stored state and not what the earlier object held.
    machine = RegistryStore::Open(RegistryStore::TRoot::LocalMachine);
    QVERIFY(!machine->contains("Software/vesko/security/CredentialPassPhrase"));
    QCOMPARE(CredentialCipher::Decrypt(older), QStringLiteral("kept"));
    // Moved before anything made a phrase: the file takes the older one.
    QFile::remove(CredentialCipher::PassPhraseFile());
    // The phrase file has just been deleted and the older phrase goes back into the settings, so
    // the move itself has to create the file.
    machine->setValue("Software/vesko/security/CredentialPassPhrase", "OlderPhraseAbc");
    QVERIFY(CredentialCipher::MoveFromSettings(*machine));
    QCOMPARE(CredentialCipher::Decrypt(older), QStringLiteral("kept"));
    // A file that keeps another phrase: the settings keep theirs, whose values it would not read.
    CredentialCipher::SetPassPhrase("AnotherPhrase");
    machine->setValue("Software/vesko/security/CredentialPassPhrase", "OlderPhraseAbc");
    // The two phrases differ, so the move answers false and removes nothing. Taking the older
    // phrase out here would lose the only key to the values enciphered under it.
    QVERIFY(!CredentialCipher::MoveFromSettings(*machine));
    QVERIFY(machine->contains("Software/vesko/security/CredentialPassPhrase"));
}

// No widget is used, so a QCoreApplication is enough and the tests run without a display.
QTEST_GUILESS_MAIN(tst_Aliases)
#include "tst_Aliases.moc"
