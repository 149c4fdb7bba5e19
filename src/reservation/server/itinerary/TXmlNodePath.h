#pragma once

#include <QDomElement>
#include <QDomNode>
#include <QList>
#include <QString>

// The few path forms the reservation parsers select with: element names
// separated by "/" ("*" is any element), at most one "//" step (elements at
// any depth below), and a final "@Name" that reads an attribute. Paths are
// relative to the node given; results are in document order.
class TXmlNodePath
{
public:
    // The elements Path selects; a path that reads an attribute selects the
    // elements that carry it. Raises Exception for a second "//" step.
    static QList<QDomElement> SelectNodes(const QDomNode &Context, const QString &Path);
    // The first of SelectNodes, or a null element.
    static QDomElement SelectSingleNode(const QDomNode &Context, const QString &Path);
    // The text of the first node Path selects (an attribute's value for
    // "@Name"), or empty.
    static QString Value(const QDomNode &Context, const QString &Path);
    // All text below Node, joined in document order.
    static QString Text(const QDomNode &Node);
    // The node after Node in document order within Root's subtree (Root
    // itself not counted), or a null node. Walks without recursion, so a
    // deep document cannot exhaust the stack.
    static QDomNode NextInDocumentOrder(const QDomNode &Node, const QDomNode &Root);
};
