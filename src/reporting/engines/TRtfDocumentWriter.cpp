#include "reporting/engines/TRtfDocumentWriter.h"

#include <QStringList>

#include <cmath>

namespace
{
int Twips(double inches)
{
    return int(std::lround(inches * 1440));
}

QString Escape(const QString &s)
{
    QString out;
    for (QChar c : s) {
        if (c == u'\\' || c == u'{' || c == u'}')
            out += u'\\', out += c;
        else if (c.unicode() < 128)
            out += c;
        else
            out += QStringLiteral("\\u%1?").arg(qint16(c.unicode()));
    }
    return out;
}
} // namespace

void TRtfDocumentWriter::WriteFile(const std::vector<TPage> &pages)
{
    QStringList fonts;
    for (const TPage &page : pages)
        for (const TText &t : page.texts)
            if (!fonts.contains(t.font.Name))
                fonts << t.font.Name;
    QString r = QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl");
    for (int i = 0; i < fonts.size(); ++i)
        r += QStringLiteral("{\\f%1 %2;}").arg(i).arg(Escape(fonts[i]));
    r += QStringLiteral("}\n\\paperw%1\\paperh%2\\margl0\\margr0\\margt0\\margb0\n")
             .arg(Twips(PageWidth()))
             .arg(Twips(PageHeight()));
    bool first = true;
    for (const TPage &page : pages) {
        if (!first)
            r += QStringLiteral("\\page\n");
        first = false;
        for (const TText &t : Sorted(page)) {
            r += QStringLiteral("{\\pard\\pvpg\\phpg\\posx%1\\posy%2\\absw%3\\f%4\\fs%5")
                     .arg(Twips(t.x))
                     .arg(Twips(t.y))
                     .arg(Twips(t.width) + 20)
                     .arg(fonts.indexOf(t.font.Name))
                     .arg(t.font.Size * 2);
            if (t.font.Style.testFlag(TFontStyle::fsBold))
                r += QStringLiteral("\\b");
            if (t.font.Style.testFlag(TFontStyle::fsItalic))
                r += QStringLiteral("\\i");
            r += u' ' + Escape(t.text) + QStringLiteral("\\par}\n");
        }
    }
    r += QStringLiteral("}\n");
    SaveBytes(r.toLatin1());
}
