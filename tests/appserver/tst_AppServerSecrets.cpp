#include "appserver/core/TAppServerSettings.h"
#include "database/aliases/AppServerAlias.h"
#include "database/aliases/DatabaseAliases.h"
#include "database/ciphers/CredentialCipher.h"
#include "platform/RegistryStore.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

// The server's start keeps its secrets to its own user: its settings file
// owner-only, what older set-ups kept in the shared machine settings moved
// into it, the clear pass phrase taken out of there.
class tst_AppServerSecrets : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    QString Shared() const { return m_dir->filePath(QStringLiteral("xdg/VESKO/registry.ini")); }
    QString Own() const { return m_dir->filePath(QStringLiteral("etc/vesko/appserver.ini")); }
    static bool OthersMayRead(const QString &File)
    {
        return QFileInfo(File).permissions() & (QFile::ReadGroup | QFile::ReadOther);
    }
    QByteArray Raw(const QString &File)
    {
        QFile f(File);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // An older installation: its aliases and the pass phrase of their
    // credentials, both in the shared machine settings, readable by all.
    void OlderInstallation()
    {
        QSettings shared(Shared(), QSettings::IniFormat);
        shared.setValue(QStringLiteral("Software/vesko/security/CredentialPassPhrase"), QStringLiteral("OlderPhraseXyz"));
        shared.sync();
        CredentialCipher::SetPassPhraseFile(m_dir->filePath(QStringLiteral("older-phrase")));
        CredentialCipher::SetPassPhrase(QStringLiteral("OlderPhraseXyz"));
        shared.setValue(QStringLiteral("Software/vesko/appserver/aliases/AGENCY/DBPath"), QStringLiteral("/db/agency.fdb"));
        shared.setValue(QStringLiteral("Software/vesko/appserver/aliases/AGENCY/PasswordEncrypt"),
                        CredentialCipher::Encrypt(QStringLiteral("S3cret-pw")));
        shared.setValue(QStringLiteral("Software/vesko/appserver/MaxWorkers"), 20);
        shared.setValue(QStringLiteral("Software/vesko/client/AppServerCertificates"), QStringLiteral("/etc/ca.pem"));
        shared.sync();
        QFile::setPermissions(Shared(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        // The server's user has no pass phrase file of its own yet.
        CredentialCipher::SetPassPhraseFile(m_dir->filePath(QStringLiteral("home/VESKO/credential-pass-phrase")));
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QDir().mkpath(QFileInfo(Shared()).path());
        RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine, Shared());
        RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, m_dir->filePath(QStringLiteral("home/VESKO/registry.ini")));
        CredentialCipher::SetPassPhraseFile(QString());
    }

    void cleanup()
    {
        CredentialCipher::SetPassPhraseFile(QString());
        m_dir.reset();
    }

    void movedToOwnFile()
    {
        OlderInstallation();
        const QStringList notes = TAppServerSettings::SecureStore(Own());
        QVERIFY2(notes.size() == 1 && notes[0].contains(QLatin1String("moved")), qPrintable(notes.join('\n')));
        // The server's settings are its own file now, readable by it only.
        QCOMPARE(RegistryStore::RootFile(RegistryStore::TRoot::LocalMachine), Own());
        QVERIFY(!OthersMayRead(Own()));
        QVERIFY(!OthersMayRead(QFileInfo(Own()).path()));
        auto key = DatabaseAliases::OpenAppServerRegKey(QStringLiteral("aliases\\AGENCY"));
        QVERIFY(key);
        const TAppServerAlias alias = TAppServerAlias::Read(*key, QStringLiteral("AGENCY"));
        QCOMPARE(alias.DatabasePath, QStringLiteral("/db/agency.fdb"));
        QCOMPARE(alias.DBPassword, QStringLiteral("S3cret-pw"));
        QCOMPARE(TAppServerSettings::Read().MaxWorkers, 20);
        // The shared file keeps what desktops read, nothing of the server's, no pass phrase.
        const QByteArray shared = Raw(Shared());
        QVERIFY2(!shared.contains("appserver") && !shared.contains("CredentialPassPhrase") && !shared.contains("Encrypt"),
                 shared.constData());
        QVERIFY(shared.contains("AppServerCertificates"));
        const QString phrase = CredentialCipher::PassPhraseFile();
        QCOMPARE(Raw(phrase).trimmed(), QByteArray("OlderPhraseXyz"));
        QVERIFY(!OthersMayRead(phrase));
        QVERIFY(!Raw(Own()).contains("OlderPhraseXyz"));

        // The next start finds its own file and leaves the shared one alone.
        RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine, Shared());
        QVERIFY(TAppServerSettings::SecureStore(Own()).isEmpty());
        QCOMPARE(TAppServerAlias::Read(*DatabaseAliases::OpenAppServerRegKey(QStringLiteral("aliases\\AGENCY")),
                                       QStringLiteral("AGENCY"))
                     .DBPassword,
                 QStringLiteral("S3cret-pw"));
    }

    // A settings file written by hand with the usual umask is closed to others.
    void ownFileClosed()
    {
        QDir().mkpath(QFileInfo(Own()).path());
        {
            QSettings own(Own(), QSettings::IniFormat);
            own.setValue(QStringLiteral("Software/vesko/appserver/aliases/AGENCY/DBPath"), QStringLiteral("/db/a.fdb"));
            own.setValue(QStringLiteral("Software/vesko/appserver/aliases/AGENCY/Password"), QStringLiteral("Clear-pw"));
        }
        QFile::setPermissions(Own(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        QVERIFY(TAppServerSettings::SecureStore(Own()).isEmpty());
        QVERIFY(!OthersMayRead(Own()));
        // Enciphered where it is, and still closed to others.
        auto key = DatabaseAliases::OpenAppServerRegKey(QStringLiteral("aliases\\AGENCY"));
        QCOMPARE(TAppServerAlias::Read(*key, QStringLiteral("AGENCY")).DBPassword, QStringLiteral("Clear-pw"));
        key.reset();
        QVERIFY(!Raw(Own()).contains("Clear-pw"));
        QVERIFY(!OthersMayRead(Own()));
    }

    // Without a file of its own the server keeps working from the shared
    // file, takes the pass phrase out of it and says what to do about the rest.
    void sharedFileTold()
    {
        OlderInstallation();
        const QStringList notes = TAppServerSettings::SecureStore(QString());
        QVERIFY2(notes.size() == 1 && notes[0].contains(QLatin1String("--settings FILE")), qPrintable(notes.join('\n')));
        QCOMPARE(RegistryStore::RootFile(RegistryStore::TRoot::LocalMachine), Shared());
        QVERIFY(!Raw(Shared()).contains("CredentialPassPhrase"));
        auto key = DatabaseAliases::OpenAppServerRegKey(QStringLiteral("aliases\\AGENCY"));
        QCOMPARE(TAppServerAlias::Read(*key, QStringLiteral("AGENCY")).DBPassword, QStringLiteral("S3cret-pw"));
    }
};

QTEST_GUILESS_MAIN(tst_AppServerSecrets)
#include "tst_AppServerSecrets.moc"
