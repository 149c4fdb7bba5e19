#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QStringList>

#include <memory>

#include "foundation/files/BaseFile.h"

// A text file held in memory as lines. Opening reads the whole file
// (Windows-1252, NUL bytes dropped, lines split at CR LF, CR or LF); Close()
// writes it anew, each line ended by CR LF, only when something was written.
class TTextFile : public TBaseFile
{
public:
    // A new, empty file; nothing touches the disk before Close().
    static std::unique_ptr<TTextFile> Create(const QString &fileName);
    static std::unique_ptr<TTextFile> Open(const QString &fileName, QIODevice::OpenMode mode = QIODevice::ReadOnly);
    // The same from 8-bit text in memory.
    static std::unique_ptr<TTextFile> OpenText(const QString &fileName, const QByteArray &text);
    ~TTextFile() override;

    qint64 Size() const override { return m_lines.size(); } // lines
    bool Eof() const override { return m_index >= m_lines.size(); }
    void Close() override;

    // The next line and true; an empty text and false after the last.
    virtual bool ReadStr(QString &s);
    bool ReadLongPStr(QString &s) { return ReadStr(s); }
    // The next n lines, each followed by CR LF (just CR LF past the end).
    int ReadLines(QString &s, int n);
    // The next byte of the text as read, line ends included.
    bool ReadChar(char &ch);
    void Seek(int line) { m_index = line; }
    void WriteStr(const QString &s);  // a new line
    void Write(const QString &s);     // appended to the last line
    void WriteChar(QChar ch) { Write(QString(ch)); }
    [[noreturn]] void Trunc();
    void Flush() {}

    int Pos() const { return m_index; }
    bool Modified() const { return m_modified; }
    const QByteArray &Text() const { return m_text; }

protected:
    void Release() override;

private:
    explicit TTextFile(const QString &fileName) : TBaseFile(fileName) {}
    void load(const QByteArray &bytes);

    QStringList m_lines;
    int m_index = 0;
    int m_charIndex = 0;
    bool m_modified = false;
    QByteArray m_text;
};
