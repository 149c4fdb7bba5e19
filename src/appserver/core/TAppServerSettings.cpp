/*
 * Keeps the server's settings file to its own user and turns what it holds into typed values.
 * SecureStore comes first: on a first start it makes the own file and copies the server's group
 * out of the shared one, then it makes the own file the LocalMachine root. Read, called after
 * that, fills the struct, and ApplyLimits carries the limits into the transport options,
 * converting units on the way. Trouble the server can live with comes back as notes, while an own
 * file that cannot be made or written raises an exception.
 */
#include "appserver/core/TAppServerSettings.h"

#include "database/aliases/DatabaseAliases.h"
#include "database/ciphers/CredentialCipher.h"
#include "platform/RegistryStore.h"
#include "platform/Exception.h"
#include "platform/transport/TTransportServerOptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace
{
// A missing value, text that is no number and a number outside low to high all give fallback;
// nothing is clamped. A Port of 70000 thus yields the default 211, not 65535.
int IntValue(QSettings &key, const char *name, int fallback, int low, int high)
{
    bool ok = false;
    const int v = key.value(QLatin1String(name)).toInt(&ok);
    return ok && v >= low && v <= high ? v : fallback;
}
const QString ServerKey = QStringLiteral("Software/vesko/appserver");
constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

bool OthersMayRead(const QString &File)
{
    return QFileInfo(File).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther);
}

// Made owner-only from its creation: it will hold database credentials.
bool MakeOwnFile(const QString &File)
{
    // Only a folder made here is narrowed to its owner; one that exists keeps its permissions.
    // ExeOwner is added because a folder cannot be entered without it.
    QDir dir = QFileInfo(File).absoluteDir();
    if (!dir.exists() && dir.mkpath(QStringLiteral(".")))
        QFile::setPermissions(dir.absolutePath(), OwnerOnly | QFileDevice::ExeOwner);
    QFile f(File);
    // NewOnly makes the open fail when the file exists, so a file that appeared since the caller's
    // check is not taken over.
    return f.open(QIODevice::WriteOnly | QIODevice::NewOnly, OwnerOnly);
}

// Whether the group holds a credential, enciphered or not.
bool HoldsCredentials(QSettings &S, const QString &Group)
{
    S.beginGroup(Group);
    // allKeys descends into subgroups, so credentials of nested groups are found too.
    const QStringList keys = S.allKeys();
    S.endGroup();
    for (const QString &k : keys) {
        // Just the last part of the path is compared: "Main/Password" counts through "Password",
        // while a group of that name is no hit by itself.
        const QString name = k.section(QLatin1Char('/'), -1);
        if (name.contains(QLatin1String("Password"), Qt::CaseInsensitive) ||
            name.contains(QLatin1String("Username"), Qt::CaseInsensitive))
            return true;
    }
    return false;
}
} // namespace

QStringList TAppServerSettings::SecureStore(const QString &OwnFile)
{
    QStringList notes;
    // The machine settings until now: /etc/xdg/VESKO/registry.ini.
    auto shared = RegistryStore::Open(RegistryStore::TRoot::LocalMachine);
    const QString sharedFile = shared->fileName();
    // Both paths are made absolute first, so a relative name of the shared file is recognised and
    // the file is not moved onto itself.
    if (!OwnFile.isEmpty() && QFileInfo(OwnFile).absoluteFilePath() != QFileInfo(sharedFile).absoluteFilePath()) {
        if (!QFileInfo::exists(OwnFile)) {
            if (!MakeOwnFile(OwnFile))
                throw Exception(QStringLiteral("The settings file %1 cannot be made: check that this server's user "
                                               "may write its folder.").arg(OwnFile));
            if (RegistryStore::KeyExists(*shared, ServerKey)) {
                QSettings own(OwnFile, QSettings::IniFormat);
                shared->beginGroup(ServerKey);
                own.beginGroup(ServerKey);
                // Both stores stand in the same group, so the relative names, subgroups included,
                // land at the same place in the new file.
                for (const QString &k : shared->allKeys())
                    own.setValue(k, shared->value(k));
                own.endGroup();
                shared->endGroup();
                // The copy must be on disk and free of errors before anything is removed from the
                // shared file; otherwise a failed write would lose the settings.
                own.sync();
                if (own.status() != QSettings::NoError)
                    throw Exception(QStringLiteral("The settings file %1 cannot be written.").arg(OwnFile));
                if (shared->isWritable()) {
                    shared->remove(ServerKey);
                    shared->sync();
                }
                // The status is asked after sync because a failed write of the removal shows only
                // then. In that case the settings exist twice and the note names the group to
                // delete by hand.
                if (shared->isWritable() && shared->status() == QSettings::NoError)
                    notes << QStringLiteral("The server's settings were moved from %1 to %2.").arg(sharedFile, OwnFile);
                else
                    notes << QStringLiteral("The server's settings were copied from %1 to %2; remove them from %1 "
                                            "(group %3): they name its databases and their credentials.")
                                 .arg(sharedFile, OwnFile, ServerKey);
            }
        } else if (QFileInfo(OwnFile).permissions() & ~(OwnerOnly | QFileDevice::ReadUser | QFileDevice::WriteUser)) {
            // Reached when an existing file has bits beyond the owner's reading and writing: 0600
            // is left alone, 0640 is narrowed. A failed change is reported only if group or others
            // can read the file.
            if (!QFile::setPermissions(OwnFile, OwnerOnly) && OthersMayRead(OwnFile))
                notes << QStringLiteral("Other users may read %1, which holds database credentials: make it readable "
                                        "by this server's user only (chmod 600).").arg(OwnFile);
        }
        // Set after the copy, and shared stays open on the old file, which the pass phrase step
        // below still works on.
        RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine, OwnFile);
    } else if (QFileInfo::exists(sharedFile) && OthersMayRead(sharedFile) && HoldsCredentials(*shared, ServerKey)) {
        notes << QStringLiteral("%1 holds the server's database credentials and other users may read it: give the "
                                "server a settings file of its own (--settings FILE), which takes them over.")
                     .arg(sharedFile);
    }
    if (!CredentialCipher::MoveFromSettings(*shared))
        notes << QStringLiteral("The credential pass phrase is still in clear in %1 (Software/vesko/security/"
                                "CredentialPassPhrase): remove it there once every program that reads that file has "
                                "started once.").arg(sharedFile);
    return notes;
}

// One processor gives 16, two give 32, four or more give 64.
int TAppServerSettings::DefaultWorkers()
{
    // Counts the processors this process may run on, not the machine's.
    return qBound(16, 16 * QThread::idealThreadCount(), 64);
}

TAppServerSettings TAppServerSettings::Read()
{
    TAppServerSettings s;
    auto key = DatabaseAliases::OpenAppServerRegKey();
    if (!key)
        return s;
    // The range ends at 65535, so the cast to quint16 loses nothing.
    s.Port = quint16(IntValue(*key, "Port", s.Port, 1, 65535));
    s.ListenAddress = key->value(QStringLiteral("ListenAddress")).toString().trimmed();
    s.CertificateFile = key->value(QStringLiteral("CertificateFile")).toString().trimmed();
    s.PrivateKeyFile = key->value(QStringLiteral("PrivateKeyFile")).toString().trimmed();
    s.MaxWorkers = IntValue(*key, "MaxWorkers", s.MaxWorkers, 1, 1024);
    // Only a stored 1 turns this on; 2, "yes" or no value leave it off.
    s.AllowPlainRemote = IntValue(*key, "AllowPlainRemote", 0, 0, 1) == 1;
    // Zero is in range here, as for the login limits below, because it switches the feature off
    // instead of being a bad value.
    s.PoolMaintenanceMinutes = IntValue(*key, "PoolMaintenanceMinutes", s.PoolMaintenanceMinutes, 0, 24 * 60);
    s.PoolMaintenanceIterations = IntValue(*key, "PoolMaintenanceIterations", s.PoolMaintenanceIterations, 1, 1000000);
    s.EngineShutdownSeconds = IntValue(*key, "EngineShutdownSeconds", s.EngineShutdownSeconds, 1, 3600);
    s.MaxConnections = IntValue(*key, "MaxConnections", s.MaxConnections, 1, 100000);
    s.MaxCallsPerSession = IntValue(*key, "MaxCallsPerSession", s.MaxCallsPerSession, 1, 1024);
    s.PreLoginFrameKB = IntValue(*key, "PreLoginFrameKB", s.PreLoginFrameKB, 1, 256 * 1024);
    s.LoginTimeoutSeconds = IntValue(*key, "LoginTimeoutSeconds", s.LoginTimeoutSeconds, 0, 24 * 3600);
    s.MaxLoginCallsPerAddress = IntValue(*key, "MaxLoginCallsPerAddress", s.MaxLoginCallsPerAddress, 0, 1024);
    s.MaxLoginCalls = IntValue(*key, "MaxLoginCalls", s.MaxLoginCalls, 0, 1024);
    return s;
}

void TAppServerSettings::ApplyLimits(TTransportServerOptions &Options) const
{
    Options.maxWorkers = MaxWorkers;
    Options.maxConnections = MaxConnections;
    Options.maxCallsPerSession = MaxCallsPerSession;
    // Kilobytes become bytes: the default 1024 gives 1048576.
    Options.maxFrameSizeBeforeLogin = qint64(PreLoginFrameKB) * 1024;
    // The longest accepted time, 86400 seconds, gives 86400000 ms and still fits an int; 0 stays 0
    // and so keeps meaning no limit.
    Options.loginTimeoutMs = LoginTimeoutSeconds * 1000;
    Options.maxAnonymousCallsPerPeer = MaxLoginCallsPerAddress;
    Options.maxAnonymousCalls = MaxLoginCalls;
}
