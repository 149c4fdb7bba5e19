/*
 * Keeps a whole 8-bit text in memory and serves it through two independent cursors: m_index walks
 * the decoded lines, m_charIndex the bytes of m_text. Writing changes only the lines and sets
 * m_modified; m_text stays as loaded. Close() turns the lines back into bytes, and the destructor
 * calls it for owners that did not.
 */
#include "foundation/files/TextFile.h"

#include "foundation/text/AnsiCodec.h"
#include "foundation/log/DebugLog.h"

#include <QFile>
#include <QRegularExpression>

std::unique_ptr<TTextFile> TTextFile::Create(const QString &fileName)
{
    return std::unique_ptr<TTextFile>(new TTextFile(fileName));
}

std::unique_ptr<TTextFile> TTextFile::Open(const QString &fileName, QIODevice::OpenMode mode)
{
    QFile f(fileName);
    // ReadOnly is added because the content is always loaded; the file is closed again on return.
    if (!f.open(mode | QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, f.errorString()));
    std::unique_ptr<TTextFile> file(new TTextFile(fileName));
    file->load(f.readAll());
    return file;
}

std::unique_ptr<TTextFile> TTextFile::OpenText(const QString &fileName, const QByteArray &text)
{
    std::unique_ptr<TTextFile> file(new TTextFile(fileName));
    file->load(text);
    return file;
}

void TTextFile::load(const QByteArray &bytes)
{
    m_text = bytes;
    m_text.replace('\0', QByteArray());
    QString all = AnsiCodec::FromAnsi(m_text);
    // CR LF must come first in the pattern, or "a\r\nb" would give an empty line between a and b.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    m_lines = all.split(lineEnd);
    // "a\r\n" splits into "a" and an empty part, leaving one line; an empty text leaves none.
    if (!m_lines.isEmpty() && m_lines.last().isEmpty()) // a final line end starts no line
        m_lines.removeLast();
    m_index = 0;
    m_charIndex = 0;
    m_modified = false;
}

TTextFile::~TTextFile()
{
    // Close() can throw, and an exception leaving a destructor would end the program.
    try {
        Close();
    } catch (const Exception &e) {
        DebugLog().AddPriority(QStringLiteral("TTextFile.Close Error: ") + e.Message(), 2);
    }
}

bool TTextFile::ReadStr(QString &s)
{
    if (m_index >= m_lines.size()) {
        s.clear();
        return false;
    }
    s = m_lines.at(m_index++);
    return true;
}

int TTextFile::ReadLines(QString &s, int n)
{
    s.clear();
    QString line;
    for (int i = 0; i < n; ++i) {
        ReadStr(line);
        s += line + QStringLiteral("\r\n");
    }
    return 0;
}

bool TTextFile::ReadChar(char &ch)
{
    if (m_charIndex >= m_text.size())
        return false;
    ch = m_text.at(m_charIndex++);
    return true;
}

void TTextFile::WriteStr(const QString &s)
{
    m_lines.append(s);
    m_modified = true;
}

void TTextFile::Write(const QString &s)
{
    // Without this, last() would be called on an empty list in a new file.
    if (m_lines.isEmpty())
        m_lines.append(QString());
    m_lines.last() += s;
    m_modified = true;
}

void TTextFile::Trunc()
{
    throw Exception(QStringLiteral("Not Implemented"));
}

void TTextFile::Close()
{
    if (m_closed)
        return;
    if (m_modified) {
        QFile f(FileName());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw EFileError(QStringLiteral("Cannot create file \"%1\". %2").arg(FileName(), f.errorString()));
        QString all;
        for (const QString &line : std::as_const(m_lines))
            all += line + QStringLiteral("\r\n");
        const QByteArray bytes = AnsiCodec::ToAnsi(all);
        if (f.write(bytes) != bytes.size() || !f.flush())
            throw EFileError(QStringLiteral("Cannot write to file \"%1\". %2").arg(FileName(), f.errorString()));
        // Cleared only after a successful write, so a failed Close() leaves the lines marked and a
        // later call tries again.
        m_modified = false;
    }
    TBaseFile::Close();
}

void TTextFile::Release()
{
    m_lines.clear();
}
