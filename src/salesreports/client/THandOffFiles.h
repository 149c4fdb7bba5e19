#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

// The files of one hand-off run, built in memory and put into the
// destination folder only once the whole set is complete. Text is
// Windows-1252 with CR LF line ends. A file of the set that got no line is
// removed from the folder, so the outside system never imports a stale file
// of an earlier run again. Either every file of the set is in place or, on
// a failure, the folder is left as it was.
class THandOffFiles
{
public:
    // Folder: the destination; FileNames: every file the export can write.
    THandOffFiles(const QString &Folder, const QStringList &FileNames);

    // One line (CR LF appended) to the named file of the set.
    void WriteLine(const QString &FileName, const QString &Line);
    // Text as it is, no line end added.
    void WriteText(const QString &FileName, const QString &Text);
    int LineCount(const QString &FileName) const;
    bool HasLines() const;
    QByteArray Bytes(const QString &FileName) const;

    // What the lines written next belong to ("Invoice 1001") with its text
    // fields by name, so that a letter the files cannot hold is named.
    void SetRecord(const QString &Record, const QList<std::pair<QString, QString>> &Fields);
    // "Invoice 1001: Booking 7301 Passenger Name" for every record and field
    // that held a letter Windows-1252 has not (written as "?"), each once,
    // in the order met; the record alone when no field holds the letter.
    QStringList Unwritable() const { return m_unwritable; }

    // Files holding full card numbers are readable by their owner only.
    void SetOwnerOnly(bool On) { m_ownerOnly = On; }

    // Writes every file with lines under a temporary name, then renames the
    // whole set into place and removes the set's files that got no line.
    // Failures raise an Exception naming the file; the temporary files are
    // removed and nothing in the folder is replaced.
    void Commit();

    // The folder with a separator appended when missing.
    static QString CompleteFolder(const QString &Folder);

private:
    struct TFile
    {
        QString Name;
        QByteArray Bytes;
        int Lines = 0;
    };
    TFile &file(const QString &FileName);
    void noteUnwritable(const QString &Text);
    const TFile *find(const QString &FileName) const;

    QString m_folder;
    QList<TFile> m_files;
    bool m_ownerOnly = false;
    QString m_record;
    QList<std::pair<QString, QString>> m_fields;
    QStringList m_unwritable;
};
