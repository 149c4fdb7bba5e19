/*
 * Collects the output of an export in memory, one buffer per file name, and puts it on disk in a
 * single Commit. Each write also checks its text for letters Windows-1252 lacks and notes them
 * against the record set by SetRecord, so that call must come before the lines it describes.
 * Commit writes temporary files, checks the targets, renames, and last deletes the targets of
 * buffers that got no line.
 */
#include "salesreports/client/THandOffFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>

#include "foundation/text/AnsiCodec.h"
#include "platform/Exception.h"

THandOffFiles::THandOffFiles(const QString &Folder, const QStringList &FileNames) : m_folder(CompleteFolder(Folder))
{
    // Names are registered up front so that Commit also knows the files that never get a line and
    // can remove their old copies.
    for (const QString &n : FileNames)
        m_files.append(TFile{n, {}, 0});
}

QString THandOffFiles::CompleteFolder(const QString &Folder)
{
    // An empty folder stays empty, because adding a slash would turn it into the root folder.
    if (Folder.isEmpty() || Folder.endsWith(u'/') || Folder.endsWith(u'\\'))
        return Folder;
    return Folder + u'/';
}

// Adds an unknown name to the set. The reference is good only until the next name is added, since
// the list may move its elements.
THandOffFiles::TFile &THandOffFiles::file(const QString &FileName)
{
    for (TFile &f : m_files)
        if (f.Name == FileName)
            return f;
    m_files.append(TFile{FileName, {}, 0});
    return m_files.last();
}

const THandOffFiles::TFile *THandOffFiles::find(const QString &FileName) const
{
    for (const TFile &f : m_files)
        if (f.Name == FileName)
            return &f;
    return nullptr;
}

void THandOffFiles::SetRecord(const QString &Record, const QList<std::pair<QString, QString>> &Fields)
{
    m_record = Record;
    m_fields = Fields;
}

void THandOffFiles::noteUnwritable(const QString &Text)
{
    auto note = [this](const QString &What) {
        if (!m_unwritable.contains(What))
            m_unwritable << What;
    };
    // Nearly every line is plain Latin-1.
    const bool plain = std::all_of(Text.cbegin(), Text.cend(),
                                   [](QChar ch) { return ch.unicode() < 0x80 || (ch.unicode() >= 0xA0 && ch.unicode() <= 0xFF); });
    // Values 0x80 to 0x9F miss this shortcut because Windows-1252 uses those bytes for other
    // characters, such as the euro sign at 0x80.
    if (plain)
        return;
    // Going through UCS-4 joins surrogate pairs, so a character above 0xFFFF is checked and
    // reported as one letter. None of those exist in Windows-1252.
    for (const char32_t c : Text.toUcs4()) {
        if (c < 0x10000 && AnsiCodec::ToAnsiChar(QChar(char16_t(c))) != '?')
            continue;
        // A question mark in the text encodes to itself, so it is not a loss.
        if (c == U'?')
            continue;
        const QString letter = QString::fromUcs4(&c, 1);
        // Writers may upper-case a field: its letter is met either way.
        bool named = false;
        // If a writer turned "ł" into "Ł", the field holds only the small letter and is found
        // through its upper-case form. Every field that matches is noted, as the line does not
        // tell which one it came from.
        for (const auto &[name, value] : std::as_const(m_fields))
            if (value.contains(letter) || value.toUpper().contains(letter)) {
                note(m_record.isEmpty() ? name : m_record + QStringLiteral(": ") + name);
                named = true;
            }
        if (!named)
            note(m_record.isEmpty() ? QStringLiteral("Text \"%1\"").arg(Text.trimmed()) : m_record);
    }
}

void THandOffFiles::WriteLine(const QString &FileName, const QString &Line)
{
    noteUnwritable(Line);
    TFile &f = file(FileName);
    f.Bytes += AnsiCodec::ToAnsi(Line);
    f.Bytes += "\r\n";
    ++f.Lines;
}

void THandOffFiles::WriteText(const QString &FileName, const QString &Text)
{
    noteUnwritable(Text);
    TFile &f = file(FileName);
    f.Bytes += AnsiCodec::ToAnsi(Text);
    // Counts calls, not line ends, so text without a line break still marks the file as one to be
    // written.
    ++f.Lines;
}

int THandOffFiles::LineCount(const QString &FileName) const
{
    const TFile *f = find(FileName);
    return f ? f->Lines : 0;
}

bool THandOffFiles::HasLines() const
{
    for (const TFile &f : m_files)
        if (f.Lines > 0)
            return true;
    return false;
}

QByteArray THandOffFiles::Bytes(const QString &FileName) const
{
    const TFile *f = find(FileName);
    return f ? f->Bytes : QByteArray();
}

void THandOffFiles::Commit()
{
    const QString folder = QDir::fromNativeSeparators(m_folder);
    if (!QFileInfo(folder).isDir())
        throw Exception(QStringLiteral("Cannot write to folder: %1").arg(m_folder));
    // The temporary names share the folder, so the final rename never
    // crosses a file system.
    const QString tag = QStringLiteral(".%1.tmp").arg(QCoreApplication::applicationPid());
    QStringList written;
    auto dropTemps = [&] {
        for (const QString &t : std::as_const(written))
            QFile::remove(t);
    };
    for (const TFile &f : std::as_const(m_files)) {
        if (f.Lines == 0)
            continue;
        const QString temp = folder + f.Name + tag;
        QFile out(temp);
        // A leftover with this name would make the NewOnly open below fail.
        QFile::remove(temp);
        if (m_ownerOnly) {
            // Created owner-only from the start: no moment where others can read.
            if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
                dropTemps();
                throw Exception(QStringLiteral("Cannot create file: %1").arg(folder + f.Name));
            }
        } else if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            dropTemps();
            throw Exception(QStringLiteral("Cannot create file: %1").arg(folder + f.Name));
        }
        // Listed before the write, so a half-written file is removed too when the write fails.
        written << temp;
        // Writes are buffered, so a full disk may show up only at the flush.
        if (out.write(f.Bytes) != f.Bytes.size() || !out.flush()) {
            out.close();
            dropTemps();
            throw Exception(QStringLiteral("Cannot write file: %1").arg(folder + f.Name));
        }
        out.close();
    }
    // Every target must be replaceable before the first one is replaced.
    for (const TFile &f : std::as_const(m_files)) {
        const QFileInfo target(folder + f.Name);
        // A folder with the target's name cannot be replaced by a file. Names without lines are
        // checked as well, since they are to be deleted later.
        if (target.exists() && !target.isFile()) {
            dropTemps();
            throw Exception(QStringLiteral("Cannot write file: %1").arg(target.filePath()));
        }
    }
    // A rename replaces the old file in one step.
    for (const TFile &f : std::as_const(m_files)) {
        if (f.Lines == 0)
            continue;
        const QString target = folder + f.Name;
        const QString temp = target + tag;
        // QFile::rename refuses a target that already exists, so the C function is used.
        if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0) {
            dropTemps();
            throw Exception(QStringLiteral("Cannot write file: %1").arg(target));
        }
        // A renamed file leaves the list, so cleanup after a later failure deals only with
        // temporaries still waiting.
        written.removeOne(temp);
    }
    for (const TFile &f : std::as_const(m_files)) {
        const QString target = folder + f.Name;
        // Old files go last, after every rename has succeeded.
        if (f.Lines == 0 && QFileInfo::exists(target) && !QFile::remove(target))
            throw Exception(QStringLiteral("Cannot remove file: %1").arg(target));
    }
}
