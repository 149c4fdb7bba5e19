/*
 * Turns XML text into a DOM in stages: a length check, a streaming scan, the DOM parse and, when
 * asked for, the removal of name prefixes. The scan has to come before the DOM parse, because it
 * refuses declarations, entities and deep nesting before a tree is built from them. A failure at
 * any of the checks raises Exception, so a caller gets a whole document or none. The prefixes are
 * removed in place by walking the finished tree with TXmlNodePath.
 */
#include "reservation/server/itinerary/TSafeXmlReader.h"

#include "platform/Exception.h"
#include "reservation/server/itinerary/TXmlNodePath.h"

#include <QDomElement>
#include <QDomNamedNodeMap>
#include <QXmlStreamReader>

namespace
{
// The first prefix in list order that matches is removed, and only that one. The length test keeps
// a name equal to a prefix as it is, since removing it would leave an empty name.
QString Dropped(const QString &Name, const QStringList &Prefixes)
{
    for (const QString &p : Prefixes)
        if (Name.startsWith(p) && Name.size() > p.size())
            return Name.mid(p.size());
    return Name;
}

void DropNamePrefixes(QDomElement &Element, const QStringList &Prefixes)
{
    const QString tag = Dropped(Element.tagName(), Prefixes);
    if (tag != Element.tagName())
        Element.setTagName(tag);
    // The map is live, so renaming inside the loop would shift the entries being counted. The
    // changes are collected first and made afterwards.
    const QDomNamedNodeMap atts = Element.attributes();
    QList<QPair<QString, QString>> renamed;
    for (int i = 0; i < atts.count(); ++i) {
        const QDomAttr a = atts.item(i).toAttr();
        const QString name = Dropped(a.name(), Prefixes);
        if (name != a.name())
            renamed.append({a.name(), name});
    }
    // When an attribute with the shortened name already exists, setAttribute replaces its value.
    for (const auto &[from, to] : renamed) {
        const QString value = Element.attribute(from);
        Element.removeAttribute(from);
        Element.setAttribute(to, value);
    }
}
} // namespace

std::unique_ptr<QDomDocument> TSafeXmlReader::Load(const QString &Xml, const QStringList &DropPrefixes)
{
    if (Xml.size() > MaxLength)
        throw Exception(QStringLiteral("The XML document is too large (%1 characters, at most %2)")
                            .arg(Xml.size())
                            .arg(MaxLength));

    // A first pass that stops at anything the DOM should never see: the
    // document type declaration is where entities (internal expansion bombs
    // or external files) would come from.
    QXmlStreamReader scan(Xml);
    // Names stay as written and an undeclared prefix is no error. The DOM parse below passes false
    // for the same setting, so both passes read names alike and DropPrefixes still finds the
    // prefixes.
    scan.setNamespaceProcessing(false);
    int depth = 0;
    while (!scan.atEnd()) {
        switch (scan.readNext()) {
        case QXmlStreamReader::DTD:
            throw Exception(QStringLiteral("The XML document has a document type declaration (line %1)")
                                .arg(scan.lineNumber()));
        case QXmlStreamReader::EntityReference:
            throw Exception(QStringLiteral("The XML document refers to an undeclared entity (line %1)")
                                .arg(scan.lineNumber()));
        case QXmlStreamReader::StartElement:
            // The root element has depth 1, so with MaxDepth 200 the 200th level passes and the
            // 201st is refused.
            if (++depth > MaxDepth)
                throw Exception(QStringLiteral("The XML document is nested deeper than %1 elements (line %2)")
                                    .arg(MaxDepth)
                                    .arg(scan.lineNumber()));
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    // atEnd is also true after a parse error, so the loop ends the same way for good and broken
    // text; only this check tells them apart.
    if (scan.hasError())
        throw Exception(QStringLiteral("The XML document is not well-formed: %1 (line %2, column %3)")
                            .arg(scan.errorString())
                            .arg(scan.lineNumber())
                            .arg(scan.columnNumber()));

    auto doc = std::make_unique<QDomDocument>();
    QString error;
    int line = 0;
    int column = 0;
    // The DOM builder gives its own verdict, and its error is raised in the same form as the
    // scan's.
    if (!doc->setContent(Xml, false, &error, &line, &column))
        throw Exception(QStringLiteral("The XML document is not well-formed: %1 (line %2, column %3)")
                            .arg(error)
                            .arg(line)
                            .arg(column));

    if (!DropPrefixes.isEmpty()) {
        // setTagName changes the element in place, so its links to children and siblings hold and
        // the walk can go on from it.
        for (QDomNode n = doc->documentElement(); !n.isNull(); n = TXmlNodePath::NextInDocumentOrder(n, *doc)) {
            if (n.isElement()) {
                QDomElement e = n.toElement();
                DropNamePrefixes(e, DropPrefixes);
            }
        }
    }
    return doc;
}
