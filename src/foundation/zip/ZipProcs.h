#pragma once

#include "platform/Exception.h"

#include <QByteArray>
#include <QString>

class TDataSet;

// A zip archive the routines cannot read or write, or an entry that is
// missing, too large or would land outside its folder.
VESKO_EXCEPTION(EZipError, Exception);

// Zip archives in memory, as the program stores them in blobs: one entry,
// deflated, named by the file (attachments) or by the dataset field (zipped
// text fields).
namespace ZipProcs
{
// What an entry may unpack to when the caller knows no smaller bound: a
// damaged or hostile archive cannot make a reader allocate more.
constexpr qint64 MaxEntrySize = 256 * 1024 * 1024;

// A new archive holding Source as its one entry EntryName, deflated.
QByteArray ZipStreamToArchive(const QByteArray &Source, const QString &EntryName);

// The unpacked bytes of entry EntryName of Archive. An archive of exactly
// one entry answers that entry whatever its name (a renamed attachment still
// opens); otherwise a missing name raises. An entry larger than MaxSize
// (bounded by MaxEntrySize) raises before more than MaxSize bytes are read.
QByteArray UnzipEntryToStream(const QByteArray &Archive, const QString &EntryName, qint64 MaxSize = MaxEntrySize);

// Unpacks every entry of the zip file into the folder Path and returns Path
// followed by the first entry's name. An entry whose name is absolute or
// climbs out of Path with ".." is refused before anything is written.
QString ExtractZipFile(const QString &ZipFileName, const QString &Path);
// Unpacks only the first entry of the zip file into the folder Path and
// returns Path followed by its name: the archives of payment and sales files
// carry the file as their first entry, and nothing after it is written. A
// first entry that would land outside Path is refused.
QString ExtractFirstZipEntry(const QString &ZipFileName, const QString &Path);

// Zipped text fields: the 8-bit text held in the blob FieldName as an
// archive whose entry is named after the field; empty for a null field.
QByteArray ReadZippedBlobText(TDataSet &DataSet, const QString &FieldName);
// Replaces the blob with an archive of one entry FieldName holding Value.
// The dataset must be in edit or insert state.
void WriteZippedBlobText(TDataSet &DataSet, const QString &FieldName, const QByteArray &Value);
} // namespace ZipProcs
