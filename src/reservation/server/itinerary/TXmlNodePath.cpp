/*
 * Evaluates short element paths on a DOM tree. Split breaks a path into steps and an optional
 * attribute name, and SelectNodes applies the steps one after another, each to the elements the
 * step before found. SelectSingleNode and Value build on that result. The search at any depth and
 * the collecting of text both rest on NextInDocumentOrder, which moves through a subtree by parent
 * and sibling links and needs no stack.
 */
#include "reservation/server/itinerary/TXmlNodePath.h"

#include "platform/Exception.h"

#include <QStringList>

namespace
{
// The whole tag name is compared, case and any prefix included.
bool NameMatches(const QDomElement &Element, const QString &Name)
{
    return Name == QLatin1String("*") || Element.tagName() == Name;
}

// Elements below Node in document order, at any depth.
void AddDescendants(const QDomNode &Node, const QString &Name, QList<QDomElement> &Out)
{
    // The walk starts at Node's first child, so Node itself is never among the matches.
    for (QDomNode n = TXmlNodePath::NextInDocumentOrder(Node, Node); !n.isNull();
         n = TXmlNodePath::NextInDocumentOrder(n, Node))
        if (n.isElement() && NameMatches(n.toElement(), Name))
            Out.append(n.toElement());
}

struct TSplitPath
{
    QStringList Steps; // an empty step stands for "//"
    QString Attribute;
};

TSplitPath Split(const QString &Path)
{
    TSplitPath r;
    QString p = Path;
    const qsizetype at = p.lastIndexOf(u'@');
    if (at >= 0) {
        r.Attribute = p.mid(at + 1);
        p.truncate(at);
        // The slash before "@" is only a separator, so "A/B/@Id" leaves "A/B". A closing "//" is
        // kept because it is a step: "A//@Id" looks at any element below A.
        while (p.endsWith(u'/') && !p.endsWith(QLatin1String("//")))
            p.chop(1);
    }
    int descendantSteps = 0;
    qsizetype i = 0;
    while (i < p.size()) {
        // Tested before the single slash, which would otherwise use up half of it. "A//B" becomes
        // the steps "A", "" and "B". A single slash adds no step, so a leading one does not make
        // the path start at the root.
        if (p.mid(i, 2) == QLatin1String("//")) {
            r.Steps.append(QString());
            ++descendantSteps;
            i += 2;
            continue;
        }
        if (p.at(i) == u'/') {
            ++i;
            continue;
        }
        qsizetype j = p.indexOf(u'/', i);
        if (j < 0)
            j = p.size();
        r.Steps.append(p.mid(i, j - i));
        i = j;
    }
    // With one "//" the elements it starts from all have the same depth, so their subtrees do not
    // overlap and no element is found twice. A second one could start from nested elements and
    // find duplicates.
    if (descendantSteps > 1)
        throw Exception(QStringLiteral("Unsupported path: %1").arg(Path));
    return r;
}
} // namespace

QList<QDomElement> TXmlNodePath::SelectNodes(const QDomNode &Context, const QString &Path)
{
    const TSplitPath split = Split(Path);
    // With no steps, as for "" or "@Id", the context node itself is what gets tested.
    QList<QDomNode> current{Context};
    for (qsizetype s = 0; s < split.Steps.size(); ++s) {
        const QString &step = split.Steps.at(s);
        QList<QDomElement> next;
        if (step.isEmpty()) {
            // "//Name": the name is the step that follows.
            const QString name = s + 1 < split.Steps.size() ? split.Steps.at(++s) : QStringLiteral("*");
            for (const QDomNode &c : current)
                AddDescendants(c, name, next);
        } else {
            for (const QDomNode &c : current)
                for (QDomElement e = c.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
                    if (NameMatches(e, step))
                        next.append(e);
        }
        current.clear();
        for (const QDomElement &e : next)
            current.append(e);
    }
    QList<QDomElement> result;
    for (const QDomNode &n : current) {
        if (!n.isElement())
            continue;
        const QDomElement e = n.toElement();
        // Elements without the attribute are dropped here, so Value reads the first element that
        // carries it, even when earlier matches lack it.
        if (split.Attribute.isEmpty() || e.hasAttribute(split.Attribute))
            result.append(e);
    }
    return result;
}

QDomElement TXmlNodePath::SelectSingleNode(const QDomNode &Context, const QString &Path)
{
    const QList<QDomElement> all = SelectNodes(Context, Path);
    return all.isEmpty() ? QDomElement() : all.first();
}

QString TXmlNodePath::Value(const QDomNode &Context, const QString &Path)
{
    const QDomElement e = SelectSingleNode(Context, Path);
    if (e.isNull())
        return {};
    // The same last "@" that Split uses, so the attribute read is the one the element was selected
    // by.
    const qsizetype at = Path.lastIndexOf(u'@');
    return at >= 0 ? e.attribute(Path.mid(at + 1)) : Text(e);
}

QString TXmlNodePath::Text(const QDomNode &Node)
{
    if (Node.isNull())
        return {};
    // A text node has no children to walk, so its own value is returned.
    if (Node.isText() || Node.isCDATASection())
        return Node.nodeValue();
    QString r;
    for (QDomNode n = NextInDocumentOrder(Node, Node); !n.isNull(); n = NextInDocumentOrder(n, Node))
        if (n.isText() || n.isCDATASection())
            r += n.nodeValue();
    return r;
}

QDomNode TXmlNodePath::NextInDocumentOrder(const QDomNode &Node, const QDomNode &Root)
{
    if (Node.hasChildNodes())
        return Node.firstChild();
    QDomNode n = Node;
    // From a node without children the walk climbs until some ancestor has a next sibling. It
    // stops at Root before looking at Root's own siblings, so it never leaves the subtree, and a
    // Root without children gives a null node at once.
    while (!n.isNull() && n != Root) {
        if (!n.nextSibling().isNull())
            return n.nextSibling();
        n = n.parentNode();
    }
    return {};
}
