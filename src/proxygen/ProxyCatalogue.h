#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <stdexcept>

// The server-method catalogue: the inherited method families and the server
// classes with their own methods, read from the catalogue files. Both the
// client classes and the server-side dispatch are written from it, so the
// two sides agree on every name, position and type.

// A fault in the catalogue, with file and line.
class ECatalogueError : public std::runtime_error
{
public:
    explicit ECatalogueError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

struct TCatalogueType
{
    enum EWord { Text, Int16, Int32, Int64, Boolean, Double, DateTime, Variant, ParamList, Dataset, Object };
    EWord word = Text;
    QString objectClass; // for Object: the catalogue's class name ("TCustomClientDataSet")

    static TCatalogueType Parse(const QString &text); // raises ECatalogueError
    QString Spelling() const;
};

struct TCatalogueParam
{
    QString name;
    TCatalogueType type;
    bool inOut = false;
};

struct TCatalogueMethod
{
    QString name;
    QList<TCatalogueParam> params;
    bool hasResult = false;
    TCatalogueType result;
    bool preLogin = false;
    // A life-cycle or internal method: the client class keeps its stub (the
    // family stays complete), the server refuses the remote call.
    bool internal = false;
    QString where; // "file:line", for messages

    QList<int> InOutPositions() const;
};

struct TCatalogueObjectType
{
    QString name;      // TCustomClientDataSet
    QString cppClass;  // TClientDataSet
    QString header;    // "platform/dataset/ClientDataSet.h" or <QObject>
};

struct TCatalogueFamily
{
    QString name;
    QString base;      // family whose methods follow; empty for the root
    QString sameAs;    // a base that adds no methods names the family it equals
    int statedOwn = -1;
    int statedCommands = -1;
    // "provider": modules of the family also answer the provider calls.
    QString calls;
    QList<TCatalogueMethod> methods;
    QString where;
};

struct TCatalogueClass
{
    QString name;      // server class, "TVeskoAppServerMethods"
    QString family;
    QString serverHeader;
    int statedOwn = -1;
    int statedCommands = -1;
    QList<TCatalogueMethod> methods; // own methods only
    QString where;

    QString ClientName() const { return name + QStringLiteral("Client"); }
};

class TProxyCatalogue
{
public:
    // Reads one catalogue file; raises ECatalogueError on a malformed line.
    void ParseFile(const QString &path);
    void ParseText(const QString &text, const QString &fileName);

    // Checks names, types and the stated counts; returns every fault found
    // (empty when the catalogue is sound).
    QStringList Check() const;

    // Every stub of a class: its own methods, then the families from the
    // nearest base down to the root, each in its own order.
    QList<TCatalogueMethod> AllMethods(const TCatalogueClass &cls) const;
    QList<TCatalogueMethod> FamilyMethods(const QString &family) const;
    int CommandCount(const TCatalogueClass &cls) const { return int(AllMethods(cls).size()); }
    // Whether a family of the class's chain answers the provider calls.
    bool AnswersProviderCalls(const TCatalogueClass &cls) const;

    const QList<TCatalogueClass> &Classes() const { return m_classes; }
    const QList<TCatalogueFamily> &Families() const { return m_families; }
    const TCatalogueFamily *Family(const QString &name) const;
    const TCatalogueObjectType *ObjectType(const QString &name) const;

private:
    TCatalogueMethod ParseMethod(const QString &line, const QString &where) const;
    const TCatalogueFamily *Resolve(const QString &name) const;

    QList<TCatalogueFamily> m_families;
    QList<TCatalogueClass> m_classes;
    QList<TCatalogueObjectType> m_objectTypes;
};
