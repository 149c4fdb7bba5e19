#pragma once
#include <QByteArray>
#include <QString>

#include <array>

// A column of an old binary report definition.
struct ReportLine {
    QString Header;
    qint32 DFld = 0;
    quint8 Width = 0;
    quint8 Spcg = 0;
    quint8 Sort = 0;
    bool SubTotal = false;
    bool Total = false;
};

// The binary report definition of earlier versions (6717 bytes), and the
// reading of it and of the two older layouts (6120 and 1215 bytes) into it.
// Header lines and report width are read but nothing uses them any more.
struct ReportRec {
    static constexpr int MaxLines = 99;
    static constexpr int Size6717 = 6717;
    static constexpr int Size6120 = 6120;
    static constexpr int Size1215 = 1215;

    QString Title;
    std::array<QString, 2> Hdr;
    qint32 RepWidth = 0;
    bool Detail = false;
    // Column counts per level as stored; Count() is what may be used.
    std::array<qint16, 2> NumOfFlds{};
    std::array<std::array<ReportLine, MaxLines>, 2> Form;

    // Columns of a level that the definition holds: the stored count, never
    // below 0 nor above the 99 entries a level has room for.
    int Count(int Level) const;

    // False when the data is none of the three sizes.
    static bool Read(const QByteArray &Data, ReportRec &Rec);
};
