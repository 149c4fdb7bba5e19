#pragma once

#include <QList>
#include <QString>

// One element of a SOAP answer, by local name, with its own text and the
// id/href of an RPC multi-reference.
struct TSOAPNode
{
    QString Name;
    QString Text;
    QString Id;
    QString Href;
    bool Nil = false;
    QList<TSOAPNode> Children;

    // The first child of that local name, or null.
    const TSOAPNode *Child(const QString &name) const
    {
        for (const TSOAPNode &c : Children)
            if (c.Name == name)
                return &c;
        return nullptr;
    }
    QString ChildText(const QString &name) const
    {
        const TSOAPNode *c = Child(name);
        return c ? c->Text : QString();
    }
    const TSOAPNode *FirstChild() const { return Children.isEmpty() ? nullptr : &Children.first(); }
    // This node or a descendant with the id.
    const TSOAPNode *FindId(const QString &id) const
    {
        if (Id == id)
            return this;
        for (const TSOAPNode &c : Children)
            if (const TSOAPNode *n = c.FindId(id))
                return n;
        return nullptr;
    }
};
