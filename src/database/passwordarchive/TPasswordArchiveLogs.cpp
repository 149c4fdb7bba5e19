/*
 * Reads archived passwords back into one of two lists, ordered by file time or chosen by stored
 * hash. Both scans start with Begin, which empties both lists, so only the latest scan's result is
 * held. Each file is loaded through TPasswordFile1, and its password is listed only when it is not
 * empty and fits the stored hash.
 */
#include "database/passwordarchive/TPasswordArchiveLogs.h"

#include "database/passwordarchive/PasswordArchiveFiles.h"
#include "database/passwordarchive/TPasswordFile1.h"
#include "database/passwordarchive/TRijndaelCryptor.h"

#include <QDateTime>

#include <algorithm>

// One cryptor serves all files of all scans, so the installation's key is fetched once and not per
// file.
TPasswordArchiveLogs::TPasswordArchiveLogs(std::shared_ptr<TBaseEncryptorDecryptor> Cryptor)
    : m_cryptor(Cryptor ? std::move(Cryptor) : std::make_shared<TRijndaelCryptor>())
{
}

TPasswordArchiveLogs::~TPasswordArchiveLogs() = default;

QString TPasswordArchiveLogs::DateTimeKey(const QDateTime &T)
{
    // Padding gives at least two digits, and the last two are used: 7 ms becomes "07", 123 ms
    // becomes "23".
    const QString ms = QStringLiteral("%1").arg(T.time().msec(), 2, 10, QLatin1Char('0'));
    return T.toString(QStringLiteral("yyyyMMddHHmmss")) + ms.right(2);
}

void TPasswordArchiveLogs::Begin(const QString &Location, const QString &Hash)
{
    m_targetLocation = PasswordArchiveFiles::ArchiveFolder(Location);
    m_targetHash = Hash;
    m_byHash.clear();
    m_byDateTime.clear();
}

void TPasswordArchiveLogs::ScanLocationByDateTimeOnly(const QString &DriveLocation)
{
    Begin(DriveLocation, QString());
    QList<std::pair<QString, QString>> files; // key, path
    for (const QString &name : PasswordArchiveFiles::ListArchiveFiles(m_targetLocation)) {
        const QString path = m_targetLocation + name;
        files.append({DateTimeKey(PasswordArchiveFiles::GetFileDateTime(path)), path});
    }
    // Pairs compare by key and then by path, so files with equal keys still have a fixed order;
    // the backward walk below puts the latest first.
    std::sort(files.begin(), files.end());
    for (auto it = files.crbegin(); it != files.crend(); ++it) {
        TPasswordFile1 file(m_cryptor);
        file.LoadFromFile(it->second);
        // Repeats are kept: a password archived on two days is listed twice.
        if (!file.Password().isEmpty() && file.PasswordMatchesHash())
            m_byDateTime << file.Password();
    }
}

void TPasswordArchiveLogs::ScanLocationByHashOnly(const QString &Location, const QString &Hash)
{
    Begin(Location, Hash);
    struct TFound
    {
        QString Hash;
        QString Password;
        bool Fits;
    };
    QList<TFound> found;
    for (const QString &name : PasswordArchiveFiles::ListArchiveFiles(m_targetLocation)) {
        TPasswordFile1 file(m_cryptor);
        // Each file is loaded before any hash is compared, so an unreadable file ends the scan
        // even when its hash is not the one sought.
        file.LoadFromFile(m_targetLocation + name);
        found.append({file.PasswordHash(), file.Password(), file.PasswordMatchesHash()});
    }
    // Being stable, the sort leaves files with the same hash in the order in which the folder
    // listing gave them.
    std::stable_sort(found.begin(), found.end(), [](const TFound &a, const TFound &b) {
        return a.Hash.compare(b.Hash, Qt::CaseInsensitive) < 0;
    });
    auto it = std::find_if(found.cbegin(), found.cend(),
                           [&](const TFound &f) { return f.Hash.compare(Hash, Qt::CaseInsensitive) == 0; });
    if (it == found.cend())
        return;
    // Sorted without regard to case, the matches stand together.
    for (; it != found.cend() && it->Hash.compare(Hash, Qt::CaseInsensitive) == 0; ++it)
        if (!it->Password.isEmpty() && it->Fits)
            m_byHash << it->Password;
}
