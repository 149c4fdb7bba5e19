/*
 * Reads and writes a file through a QFile that is opened in the constructor and dropped on
 * release. After closing the file pointer is null: queries and reads then answer as for an empty
 * file, while writing raises.
 */
#include "foundation/files/ByteFile.h"

TByteFile::TByteFile(const QString &fileName, QIODevice::OpenMode mode)
    : TBaseFile(fileName), m_file(std::make_unique<QFile>(fileName))
{
    if (!m_file->open(mode))
        throw EFileError(QStringLiteral("%1 file \"%2\". %3")
                             .arg((mode & QIODevice::Truncate) ? QStringLiteral("Cannot create") : QStringLiteral("Cannot open"),
                                  fileName, m_file->errorString()));
}

std::unique_ptr<TByteFile> TByteFile::Create(const QString &fileName)
{
    return std::unique_ptr<TByteFile>(new TByteFile(fileName, QIODevice::ReadWrite | QIODevice::Truncate));
}

std::unique_ptr<TByteFile> TByteFile::Open(const QString &fileName, QIODevice::OpenMode mode)
{
    return std::unique_ptr<TByteFile>(new TByteFile(fileName, mode));
}

TByteFile::~TByteFile()
{
    // Closing must happen here: in the base destructor the virtual Release would no longer reach
    // this class.
    Close();
}

void TByteFile::Release()
{
    // Destroying the QFile flushes and closes it.
    m_file.reset();
}

qint64 TByteFile::Size() const
{
    return m_file ? m_file->size() : 0;
}

bool TByteFile::Eof() const
{
    return !m_file || m_file->pos() >= m_file->size();
}

qint64 TByteFile::Read(char *buf, qint64 n)
{
    const qint64 got = m_file ? m_file->read(buf, n) : -1;
    // A read error and a closed file both count as zero bytes read.
    return got < 0 ? 0 : got;
}

void TByteFile::Write(const char *buf, qint64 n)
{
    if (!m_file || m_file->write(buf, n) != n)
        throw EFileError(QStringLiteral("Cannot write to file \"%1\". %2").arg(FileName(), m_file ? m_file->errorString() : QString()));
}

void TByteFile::Seek(qint64 p)
{
    if (m_file)
        m_file->seek(p);
}

void TByteFile::Trunc()
{
    Write("", 0);
}
