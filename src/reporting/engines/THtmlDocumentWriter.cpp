#include "reporting/engines/THtmlDocumentWriter.h"

#include "reporting/layout/LayoutColor.h"

namespace
{
QString In(double v)
{
    return QString::number(v, 'f', 3) + QStringLiteral("in");
}
} // namespace

void THtmlDocumentWriter::WriteFile(const std::vector<TPage> &pages)
{
    QString h = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title>\n")
                    .arg(Title.toHtmlEscaped());
    if (!Author.isEmpty())
        h += QStringLiteral("<meta name=\"author\" content=\"%1\">\n").arg(Author.toHtmlEscaped());
    h += QStringLiteral("<style>.p{position:relative;overflow:hidden;margin:0 auto 0.2in auto;"
                               "border:1px solid #ccc;}\n.p div{position:absolute;white-space:pre;}</style>"
                               "</head><body>\n");
    for (const TPage &page : pages) {
        h += QStringLiteral("<div class=\"p\" style=\"width:%1;height:%2\">\n").arg(In(PageWidth()), In(PageHeight()));
        for (const TBox &b : page.boxes) {
            QString style = QStringLiteral("left:%1;top:%2;width:%3;height:%4;")
                                .arg(In(b.rect.left()), In(b.rect.top()), In(b.rect.width()), In(b.rect.height()));
            if (b.filled)
                style += QStringLiteral("background:%1;").arg(b.fill.name());
            if (b.border)
                style += b.rect.height() == 0 ? QStringLiteral("border-top:1px solid #000;")
                                              : QStringLiteral("border:1px solid #000;");
            h += QStringLiteral("<div style=\"%1\"></div>\n").arg(style);
        }
        for (const TText &t : Sorted(page)) {
            QString style = QStringLiteral("left:%1;top:%2;font-family:'%3';font-size:%4pt;color:%5;")
                                .arg(In(t.x), In(t.y), t.font.Name.toHtmlEscaped())
                                .arg(t.font.Size)
                                .arg(LayoutColor::ToQColor(t.font.Color).name());
            if (t.font.Style.testFlag(TFontStyle::fsBold))
                style += QStringLiteral("font-weight:bold;");
            if (t.font.Style.testFlag(TFontStyle::fsItalic))
                style += QStringLiteral("font-style:italic;");
            if (t.font.Style.testFlag(TFontStyle::fsStrikeOut))
                style += QStringLiteral("text-decoration:line-through;");
            h += QStringLiteral("<div style=\"%1\">%2</div>\n").arg(style, t.text.toHtmlEscaped());
        }
        h += QStringLiteral("</div>\n");
    }
    h += QStringLiteral("</body></html>\n");
    SaveBytes(h.toUtf8());
}
