#pragma once

#include "foundation/files/ByteFile.h"

// A file of fixed-size records.
class TTypedFile : public TByteFile
{
public:
    static std::unique_ptr<TTypedFile> Create(const QString &fileName, quint32 recordSize);
    static std::unique_ptr<TTypedFile> Open(const QString &fileName, quint32 recordSize,
                                            QIODevice::OpenMode mode = QIODevice::ReadOnly);

    // Reads one record; true while the position after it is before the end,
    // so the last record read returns false.
    bool Read(char *buf);
    void Write(const char *buf);
    quint32 RecordSize() const { return m_size; }

private:
    TTypedFile(const QString &fileName, quint32 recordSize, QIODevice::OpenMode mode)
        : TByteFile(fileName, mode), m_size(recordSize)
    {
    }
    quint32 m_size;
};
