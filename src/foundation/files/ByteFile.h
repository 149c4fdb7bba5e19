#pragma once

#include <QFile>
#include <QIODevice>

#include <memory>

#include "foundation/files/BaseFile.h"

// A file read and written as bytes at a current position.
class TByteFile : public TBaseFile
{
public:
    // Makes a new file (an existing one is replaced) and keeps it open.
    static std::unique_ptr<TByteFile> Create(const QString &fileName);
    static std::unique_ptr<TByteFile> Open(const QString &fileName, QIODevice::OpenMode mode = QIODevice::ReadOnly);
    ~TByteFile() override;

    qint64 Size() const override;
    bool Eof() const override;
    // Up to n bytes; the count read.
    qint64 Read(char *buf, qint64 n);
    void Write(const char *buf, qint64 n);
    void Seek(qint64 p);
    // Writes zero bytes at the position: the file keeps its length.
    void Trunc();

protected:
    TByteFile(const QString &fileName, QIODevice::OpenMode mode);
    void Release() override;
    std::unique_ptr<QFile> m_file;
};
