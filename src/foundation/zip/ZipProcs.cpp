/*
 * Packs bytes into a one-entry zip archive in memory, reads entries back under a size limit, and
 * unpacks zip files into a folder, using libzip. Reading goes through OpenArchive and ReadEntry,
 * whether the result stays in memory or is written to disk. ExtractEntries checks the names of the
 * entries it will unpack before it creates any of them. The blob functions are thin wrappers that
 * use the field's name as the entry name. Failures reported by libzip surface as EZipError.
 */
#include "foundation/zip/ZipProcs.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <memory>

namespace
{
// The text belongs to the error object, so it must be copied into a QString before zip_error_fini.
QString ErrorText(zip_error_t *Error)
{
    return QString::fromLocal8Bit(zip_error_strerror(Error));
}

QString ArchiveError(zip_t *Archive)
{
    return QString::fromLocal8Bit(zip_strerror(Archive));
}

// Discarding closes the archive without writing anything back, which suits archives opened for
// reading.
struct TArchiveCloser
{
    void operator()(zip_t *Archive) const { zip_discard(Archive); }
};
using TArchive = std::unique_ptr<zip_t, TArchiveCloser>;

// ReadEntry holds its file through this, so the entry is closed on a throw too, and before the
// archive it came from.
struct TFileCloser
{
    void operator()(zip_file_t *File) const { zip_fclose(File); }
};

// Opens an archive over bytes the caller keeps alive while it is open.
TArchive OpenArchive(const QByteArray &Bytes)
{
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer. It makes no copy either, so Bytes must outlive
    // the returned archive.
    zip_source_t *source = zip_source_buffer_create(Bytes.constData(), zip_uint64_t(Bytes.size()), 0, &error);
    if (!source) {
        const QString text = ErrorText(&error);
        zip_error_fini(&error);
        throw EZipError(QStringLiteral("Error opening zip archive: %1").arg(text));
    }
    zip_t *archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!archive) {
        // A failed open leaves the source with the caller; after a successful one the archive owns
        // it and frees it.
        zip_source_free(source);
        const QString text = ErrorText(&error);
        zip_error_fini(&error);
        throw EZipError(QStringLiteral("Error opening zip archive: %1").arg(text));
    }
    zip_error_fini(&error);
    return TArchive(archive);
}

QByteArray ReadEntry(zip_t *Archive, zip_uint64_t Index, qint64 MaxSize)
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(Archive, Index, 0, &stat) != 0)
        throw EZipError(ArchiveError(Archive));
    // A caller can lower the limit but not raise it: 1000 stays 1000, while 300 MiB becomes 256
    // MiB.
    const qint64 limit = qMin(MaxSize, ZipProcs::MaxEntrySize);
    // The size field means something only when its flag is set. A stated size over the limit is
    // refused before any data is unpacked.
    if ((stat.valid & ZIP_STAT_SIZE) && stat.size > zip_uint64_t(limit))
        throw EZipError(QStringLiteral("Zip entry %1 is larger than %2 bytes").arg(QString::fromUtf8(stat.name)).arg(limit));
    std::unique_ptr<zip_file_t, TFileCloser> file(zip_fopen_index(Archive, Index, 0));
    if (!file)
        throw EZipError(ArchiveError(Archive));
    // The stated size is not trusted: reading stops one byte past the limit.
    QByteArray out;
    char buffer[65536];
    for (;;) {
        const zip_int64_t n = zip_fread(file.get(), buffer, sizeof buffer);
        if (n < 0)
            throw EZipError(QStringLiteral("Error reading zip entry: %1")
                                .arg(QString::fromLocal8Bit(zip_error_strerror(zip_file_get_error(file.get())))));
        if (n == 0)
            break;
        // Checked before the append, so the result never grows beyond the limit, whatever size the
        // entry stated.
        if (out.size() + n > limit)
            throw EZipError(QStringLiteral("Zip entry %1 is larger than %2 bytes").arg(QString::fromUtf8(stat.name)).arg(limit));
        out.append(buffer, qsizetype(n));
    }
    return out;
}

// The folder-relative path of an entry, or empty when the name would leave
// the folder (absolute, a drive, or climbing with "..").
QString SafeRelativePath(const QString &EntryName)
{
    QString name = EntryName;
    // Backslashes count as separators, so "..\x" is judged like "../x" on platforms where a
    // backslash is an ordinary character.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || (name.size() > 1 && name.at(1) == QLatin1Char(':')))
        return QString();
    const QString clean = QDir::cleanPath(name);
    if (clean == QLatin1String("..") || clean.startsWith(QLatin1String("../")) || clean.startsWith(QLatin1Char('/')))
        return QString();
    // The uncleaned name is checked as well: "a/../b" cleans to "b" and passes the test above, yet
    // it is refused here for its ".." part.
    for (const QString &part : name.split(QLatin1Char('/')))
        if (part == QLatin1String(".."))
            return QString();
    return clean;
}

// Unpacks the first Count entries (every entry when Count is negative) of
// the zip file into Path; Path followed by the first entry's name.
QString ExtractEntries(const QString &ZipFileName, const QString &Path, zip_int64_t Count)
{
    QFile file(ZipFileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EZipError(QStringLiteral("Cannot open %1: %2").arg(ZipFileName, file.errorString()));
    // Declared before the archive, and so destroyed after it, because the archive reads straight
    // from these bytes.
    const QByteArray bytes = file.readAll();
    file.close();
    TArchive archive = OpenArchive(bytes);
    zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    // A negative Count leaves the full number; a Count above the number of entries has no effect.
    if (Count >= 0 && count > Count)
        count = Count;
    // Every name is checked before anything is written.
    QStringList names, relative;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *raw = zip_get_name(archive.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        const QString name = raw ? QString::fromUtf8(raw) : QString();
        const QString safe = SafeRelativePath(name);
        if (safe.isEmpty())
            throw EZipError(QStringLiteral("Zip entry %1 would be written outside %2").arg(name, Path));
        // The original name is kept beside the cleaned one because cleaning drops the trailing
        // slash that marks a folder entry.
        names << name;
        relative << safe;
    }
    const QDir target(Path);
    for (zip_int64_t i = 0; i < count; ++i) {
        const QString full = target.filePath(relative.at(int(i)));
        if (names.at(int(i)).endsWith(QLatin1Char('/'))) {
            QDir().mkpath(full);
            continue;
        }
        // An archive may hold "a/b.txt" without an entry for "a/", so the parent folder is made
        // for each file.
        QDir().mkpath(QFileInfo(full).absolutePath());
        // Unpacked completely before the target is opened, so an entry that cannot be read does
        // not truncate an existing file.
        const QByteArray data = ReadEntry(archive.get(), zip_uint64_t(i), ZipProcs::MaxEntrySize);
        QFile out(full);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(data) != data.size())
            throw EZipError(QStringLiteral("Cannot write %1: %2").arg(full, out.errorString()));
    }
    const QString first = names.isEmpty() ? QString() : names.first();
    // Plain joining, with no separator added: Path has to end in one for the result to name the
    // file. An archive without entries gives Path itself.
    return Path + first;
}
} // namespace

namespace ZipProcs
{
QByteArray ZipStreamToArchive(const QByteArray &Source, const QString &EntryName)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *target = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!target) {
        const QString text = ErrorText(&error);
        zip_error_fini(&error);
        throw EZipError(QStringLiteral("Error creating zip archive: %1").arg(text));
    }
    // Closing the archive releases its own reference to the source. This extra one keeps the
    // source alive so the finished bytes can be read from it.
    zip_source_keep(target);
    zip_t *archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    if (!archive) {
        zip_source_free(target);
        const QString text = ErrorText(&error);
        zip_error_fini(&error);
        throw EZipError(QStringLiteral("Error creating zip archive: %1").arg(text));
    }
    zip_error_fini(&error);
    // For failures while the archive is still open: discards it, then drops the kept reference.
    // The message is an argument, so it is copied before the archive it came from is gone.
    auto fail = [&](const QString &Text) {
        zip_discard(archive);
        zip_source_free(target);
        throw EZipError(QStringLiteral("Error creating zip archive: %1").arg(Text));
    };
    // The bytes are not copied, and they are compressed only in zip_close, so Source must stay
    // unchanged until then.
    zip_source_t *data = zip_source_buffer(archive, Source.constData(), zip_uint64_t(Source.size()), 0);
    if (!data)
        fail(ArchiveError(archive));
    const QByteArray name = EntryName.toUtf8();
    const zip_int64_t index = zip_file_add(archive, name.constData(), data, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
        // A failed add leaves the data source with the caller; after a successful one the archive
        // owns it.
        zip_source_free(data);
        fail(ArchiveError(archive));
    }
    // The last 0 selects the default compression level.
    if (zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 0) != 0)
        fail(ArchiveError(archive));
    // The archive is written here. Success frees it, while a failure leaves it open, which is why
    // fail can still discard it.
    if (zip_close(archive) != 0)
        fail(ArchiveError(archive));

    QByteArray out;
    // From here on the archive no longer exists, so errors release the source directly and do not
    // go through fail.
    if (zip_source_open(target) != 0) {
        zip_source_free(target);
        throw EZipError(QStringLiteral("Error creating zip archive"));
    }
    char buffer[65536];
    for (;;) {
        const zip_int64_t n = zip_source_read(target, buffer, sizeof buffer);
        if (n < 0) {
            zip_source_close(target);
            zip_source_free(target);
            throw EZipError(QStringLiteral("Error creating zip archive"));
        }
        if (n == 0)
            break;
        out.append(buffer, qsizetype(n));
    }
    zip_source_close(target);
    zip_source_free(target);
    return out;
}

QByteArray UnzipEntryToStream(const QByteArray &Archive, const QString &EntryName, qint64 MaxSize)
{
    TArchive archive = OpenArchive(Archive);
    const QByteArray name = EntryName.toUtf8();
    zip_int64_t index = zip_name_locate(archive.get(), name.constData(), ZIP_FL_ENC_GUESS);
    if (index < 0) {
        // The entry keeps the file name it was stored under; a one-entry
        // archive is that file even after the row's name was changed.
        if (zip_get_num_entries(archive.get(), 0) == 1)
            index = 0;
        else
            throw EZipError(QStringLiteral("Zip entry not found: %1").arg(EntryName));
    }
    return ReadEntry(archive.get(), zip_uint64_t(index), MaxSize);
}

QString ExtractZipFile(const QString &ZipFileName, const QString &Path)
{
    return ExtractEntries(ZipFileName, Path, -1);
}

QString ExtractFirstZipEntry(const QString &ZipFileName, const QString &Path)
{
    return ExtractEntries(ZipFileName, Path, 1);
}

QByteArray ReadZippedBlobText(TDataSet &DataSet, const QString &FieldName)
{
    TField *field = DataSet.FieldByName(FieldName);
    // A null field gives empty bytes without being opened as an archive.
    if (field->IsNull())
        return QByteArray();
    return UnzipEntryToStream(field->AsBytes(), FieldName);
}

void WriteZippedBlobText(TDataSet &DataSet, const QString &FieldName, const QByteArray &Value)
{
    DataSet.FieldByName(FieldName)->SetAsBytes(ZipStreamToArchive(Value, FieldName));
}
} // namespace ZipProcs
