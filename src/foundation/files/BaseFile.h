#pragma once

#include <QString>

#include "platform/Exception.h"

VESKO_EXCEPTION(EFileError, Exception);

// The root of the program's data-file classes. Close() ends the work with a
// file (a text file writes its lines then); Delete() closes and removes it.
// A file still open when destroyed is closed, and failures then are logged.
class TBaseFile
{
public:
    virtual ~TBaseFile();
    TBaseFile(const TBaseFile &) = delete;
    TBaseFile &operator=(const TBaseFile &) = delete;

    virtual qint64 Size() const = 0;
    virtual bool Eof() const = 0;
    virtual void Close();
    // Discards pending text lines, closes and deletes the file.
    void Delete();
    const QString &FileName() const { return m_fileName; }

protected:
    explicit TBaseFile(const QString &fileName) : m_fileName(fileName) {}
    // Frees what the file holds; runs once.
    virtual void Release() {}
    bool m_closed = false;

private:
    QString m_fileName;
};
