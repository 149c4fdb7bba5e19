/*
 * Reads and writes records of one fixed size on top of TByteFile. No length is passed with a
 * buffer, so each buffer must hold at least RecordSize() bytes.
 */
#include "foundation/files/TypedFile.h"

std::unique_ptr<TTypedFile> TTypedFile::Create(const QString &fileName, quint32 recordSize)
{
    return std::unique_ptr<TTypedFile>(new TTypedFile(fileName, recordSize, QIODevice::ReadWrite | QIODevice::Truncate));
}

std::unique_ptr<TTypedFile> TTypedFile::Open(const QString &fileName, quint32 recordSize, QIODevice::OpenMode mode)
{
    return std::unique_ptr<TTypedFile>(new TTypedFile(fileName, recordSize, mode));
}

bool TTypedFile::Read(char *buf)
{
    TByteFile::Read(buf, m_size);
    return !Eof();
}

void TTypedFile::Write(const char *buf)
{
    TByteFile::Write(buf, m_size);
}
