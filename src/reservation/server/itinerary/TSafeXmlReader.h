#pragma once

#include <QDomDocument>
#include <QString>
#include <QStringList>

#include <memory>

// Loads outside XML into a DOM without trusting it: a document type
// declaration (and so any entity of its own or from outside) is refused, as
// are nesting deeper than MaxDepth and texts longer than MaxLength. Name
// prefixes listed in DropPrefixes are taken off element and attribute names
// (never off text), so paths can be written without them.
class TSafeXmlReader
{
public:
    static constexpr int MaxDepth = 200;
    static constexpr qsizetype MaxLength = 16 * 1024 * 1024;

    // Raises Exception with the reason and position when the text is refused
    // or not well-formed.
    static std::unique_ptr<QDomDocument> Load(const QString &Xml, const QStringList &DropPrefixes = {});
};
