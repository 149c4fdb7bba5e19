#include "ProxyWriter.h"

#include <QSet>

namespace
{
const char *kBanner = "// Written by vesko_proxygen from the server-method catalogue; do not edit.\n";

QString Quoted(const QString &s)
{
    return QStringLiteral("QStringLiteral(\"%1\")").arg(s);
}

// The word used in the TransportValues routines: FromText, ToInt32, ...
QString ConvName(const TCatalogueType &t)
{
    switch (t.word) {
    case TCatalogueType::Text: return QStringLiteral("Text");
    case TCatalogueType::Int16: return QStringLiteral("Int16");
    case TCatalogueType::Int32: return QStringLiteral("Int32");
    case TCatalogueType::Int64: return QStringLiteral("Int64");
    case TCatalogueType::Boolean: return QStringLiteral("Boolean");
    case TCatalogueType::Double: return QStringLiteral("Double");
    case TCatalogueType::DateTime: return QStringLiteral("DateTime");
    case TCatalogueType::Variant: return QStringLiteral("Variant");
    case TCatalogueType::ParamList: return QStringLiteral("Params");
    case TCatalogueType::Dataset: return QStringLiteral("Dataset");
    case TCatalogueType::Object: return QStringLiteral("Object");
    }
    return {};
}

QString ValueType(const TCatalogueType &t)
{
    switch (t.word) {
    case TCatalogueType::Text: return QStringLiteral("QString");
    case TCatalogueType::Int16: return QStringLiteral("qint16");
    case TCatalogueType::Int32: return QStringLiteral("qint32");
    case TCatalogueType::Int64: return QStringLiteral("qint64");
    case TCatalogueType::Boolean: return QStringLiteral("bool");
    case TCatalogueType::Double: return QStringLiteral("double");
    case TCatalogueType::DateTime: return QStringLiteral("QDateTime");
    case TCatalogueType::Variant: return QStringLiteral("QVariant");
    default: return {};
    }
}

QString CppObjectClass(const TProxyCatalogue &cat, const TCatalogueType &t)
{
    if (t.word == TCatalogueType::ParamList)
        return QStringLiteral("TParams");
    if (t.word == TCatalogueType::Dataset)
        return QStringLiteral("TDataSet");
    const auto *o = cat.ObjectType(t.objectClass);
    return o ? o->cppClass : t.objectClass;
}

// The class an arriving list, dataset or object is read into.
QString HeldClass(const TProxyCatalogue &cat, const TCatalogueType &t)
{
    return t.word == TCatalogueType::Dataset ? QStringLiteral("TClientDataSet") : CppObjectClass(cat, t);
}

bool IsByValue(const TCatalogueType &t)
{
    return t.word == TCatalogueType::Int16 || t.word == TCatalogueType::Int32 || t.word == TCatalogueType::Int64
           || t.word == TCatalogueType::Boolean || t.word == TCatalogueType::Double;
}

bool IsHeld(const TCatalogueType &t)
{
    return t.word == TCatalogueType::ParamList || t.word == TCatalogueType::Dataset || t.word == TCatalogueType::Object;
}

QString ParamDecl(const TProxyCatalogue &cat, const TCatalogueParam &p)
{
    if (IsHeld(p.type)) {
        const QString cls = CppObjectClass(cat, p.type);
        if (p.inOut)
            return QStringLiteral("std::unique_ptr<%1> &%2").arg(cls, p.name);
        if (p.type.word == TCatalogueType::ParamList)
            return QStringLiteral("const TParams *%1").arg(p.name);
        return QStringLiteral("%1 *%2").arg(cls, p.name);
    }
    const QString vt = ValueType(p.type);
    if (p.inOut)
        return QStringLiteral("%1 &%2").arg(vt, p.name);
    if (IsByValue(p.type))
        return QStringLiteral("%1 %2").arg(vt, p.name);
    return QStringLiteral("const %1 &%2").arg(vt, p.name);
}

QString ResultType(const TCatalogueMethod &m)
{
    if (!m.hasResult)
        return QStringLiteral("void");
    if (m.result.word == TCatalogueType::ParamList)
        return QStringLiteral("std::unique_ptr<TParams>");
    if (m.result.word == TCatalogueType::Dataset)
        return QStringLiteral("std::unique_ptr<TClientDataSet>");
    return ValueType(m.result);
}

QSet<QString> ObjectHeaders(const TProxyCatalogue &cat, const QList<TCatalogueMethod> &methods)
{
    QSet<QString> headers;
    for (const auto &m : methods)
        for (const auto &p : m.params)
            if (p.type.word == TCatalogueType::Object)
                if (const auto *o = cat.ObjectType(p.type.objectClass))
                    headers.insert(o->header);
    return headers;
}

QString IncludeLines(QSet<QString> headers)
{
    QStringList sorted(headers.begin(), headers.end());
    sorted.sort();
    QString out;
    for (const auto &h : sorted)
        out += QStringLiteral("#include %1\n").arg(h);
    return out;
}

QString ClientHeader(const TProxyCatalogue &cat, const TCatalogueClass &c)
{
    const auto methods = cat.AllMethods(c);
    QString h = QString::fromLatin1(kBanner);
    h += QStringLiteral("#pragma once\n\n#include \"proxy/TDSAdminClient.h\"\n");
    h += IncludeLines(ObjectHeaders(cat, methods));
    h += QStringLiteral("\n#include <QDateTime>\n#include <QVariant>\n\n#include <memory>\n\n");
    h += QStringLiteral("class TClientDataSet;\nclass TDataSet;\nclass TParams;\n\n");
    h += QStringLiteral("// Client of the server module %1: one stub per server method, calling\n"
                        "// \"%1.<Method>\" with the arguments by position.\n").arg(c.name);
    h += QStringLiteral("class %1 : public TDSAdminClient\n{\npublic:\n").arg(c.ClientName());
    h += QStringLiteral("    explicit %1(TTransportClient *ADBXConnection);\n").arg(c.ClientName());
    h += QStringLiteral("    %1(TTransportClient *ADBXConnection, bool AInstanceOwner);\n\n").arg(c.ClientName());
    h += QStringLiteral("    static QString ServerClassName() { return %1; }\n").arg(Quoted(c.name));
    h += QStringLiteral("    // Stubs in command order; the by-name table holds the same methods.\n");
    h += QStringLiteral("    static const QStringList &CommandNames();\n");
    h += QStringLiteral("    static const TProxyMethodTable &ClassMethodTable();\n");
    h += QStringLiteral("    const TProxyMethodTable &MethodTable() const override { return ClassMethodTable(); }\n\n");
    QString currentFamily;
    int ownLeft = int(c.methods.size());
    for (const auto &m : methods) {
        if (ownLeft-- == 0)
            h += QStringLiteral("\n    // Inherited from the %1 family.\n").arg(c.family);
        h += QStringLiteral("    %1;\n").arg(ProxyWriter::StubSignature(cat, m));
    }
    h += QStringLiteral("};\n");
    return h;
}

QString StubBody(const TProxyCatalogue &cat, const TCatalogueClass &c, const TCatalogueMethod &m)
{
    QString b = ProxyWriter::StubSignature(cat, m, c.ClientName()) + QStringLiteral("\n{\n");
    b += QStringLiteral("    TTransportValues args;\n");
    if (!m.params.isEmpty())
        b += QStringLiteral("    args.reserve(%1);\n").arg(m.params.size());
    for (const auto &p : m.params) {
        QString expr = p.name;
        if (p.type.word == TCatalogueType::Object && p.inOut)
            expr = p.name + QStringLiteral(".get()");
        b += QStringLiteral("    args.append(TransportValues::From%1(%2));\n").arg(ConvName(p.type), expr);
    }
    b += QStringLiteral("    %1Execute(%2, args);\n")
             .arg(m.hasResult ? QStringLiteral("const TTransportValue result = ") : QString(),
                  Quoted(c.name + QLatin1Char('.') + m.name));
    for (int i = 0; i < m.params.size(); ++i) {
        const auto &p = m.params.at(i);
        if (!p.inOut)
            continue;
        if (p.type.word == TCatalogueType::Object)
            b += QStringLiteral("    TransportValues::ToObject(args.at(%1), %2);\n").arg(i).arg(p.name);
        else
            b += QStringLiteral("    %1 = TransportValues::To%2(args.at(%3));\n").arg(p.name, ConvName(p.type)).arg(i);
    }
    if (m.hasResult)
        b += QStringLiteral("    return TransportValues::To%1(result);\n").arg(ConvName(m.result));
    b += QStringLiteral("}\n\n");
    return b;
}

// The by-name invoker: generic values in declaration order, a generic result.
QString Invoker(const TProxyCatalogue &cat, const TCatalogueClass &c, const TCatalogueMethod &m)
{
    QString b = QStringLiteral("        {%1, [](TDSAdminClient &client, TTransportValues &args) -> TTransportValue {\n")
                    .arg(Quoted(m.name));
    b += QStringLiteral("             auto &self = static_cast<%1 &>(client);\n").arg(c.ClientName());
    b += QStringLiteral("             TransportValues::CheckArgCount(args, %1, %2);\n")
             .arg(m.params.size())
             .arg(Quoted(c.name + QLatin1Char('.') + m.name));
    QStringList call;
    for (int i = 0; i < m.params.size(); ++i) {
        const auto &p = m.params.at(i);
        const QString v = QStringLiteral("a%1").arg(i);
        if (IsHeld(p.type)) {
            const QString cls = HeldClass(cat, p.type);
            b += QStringLiteral("             std::unique_ptr<%1> %2;\n").arg(cls, v);
            if (p.type.word == TCatalogueType::Object)
                b += QStringLiteral("             TransportValues::ToObject(args.at(%1), %2);\n").arg(i).arg(v);
            else
                b += QStringLiteral("             %1 = TransportValues::To%2(args.at(%3));\n").arg(v, ConvName(p.type)).arg(i);
            call << (p.inOut ? v : v + QStringLiteral(".get()"));
        } else {
            b += QStringLiteral("             %1 %2 = TransportValues::To%3(args.at(%4));\n")
                     .arg(ValueType(p.type), v, ConvName(p.type)).arg(i);
            call << v;
        }
    }
    const QString invocation = QStringLiteral("self.%1(%2)").arg(m.name, call.join(QStringLiteral(", ")));
    if (m.hasResult)
        b += QStringLiteral("             const auto result = %1;\n").arg(invocation);
    else
        b += QStringLiteral("             %1;\n").arg(invocation);
    for (int i = 0; i < m.params.size(); ++i) {
        const auto &p = m.params.at(i);
        if (!p.inOut)
            continue;
        const QString v = QStringLiteral("a%1").arg(i);
        b += QStringLiteral("             args[%1] = TransportValues::From%2(%3);\n")
                 .arg(i)
                 .arg(ConvName(p.type), p.type.word == TCatalogueType::Object ? v + QStringLiteral(".get()") : v);
    }
    if (m.hasResult)
        b += QStringLiteral("             return TransportValues::From%1(result);\n").arg(ConvName(m.result));
    else
        b += QStringLiteral("             return TTransportValue();\n");
    b += QStringLiteral("         }},\n");
    return b;
}

QString ClientSource(const TProxyCatalogue &cat, const TCatalogueClass &c)
{
    const auto methods = cat.AllMethods(c);
    QString s = QString::fromLatin1(kBanner);
    s += QStringLiteral("#include \"%1.h\"\n\n").arg(c.ClientName());
    s += QStringLiteral("#include \"foundation/datasetjson/TransportValues.h\"\n#include \"platform/dataset/ClientDataSet.h\"\n"
                        "#include \"platform/dataset/Params.h\"\n\n");
    s += QStringLiteral("%1::%1(TTransportClient *ADBXConnection) : TDSAdminClient(ADBXConnection)\n{\n}\n\n")
             .arg(c.ClientName());
    s += QStringLiteral("%1::%1(TTransportClient *ADBXConnection, bool AInstanceOwner)\n"
                        "    : TDSAdminClient(ADBXConnection, AInstanceOwner)\n{\n}\n\n")
             .arg(c.ClientName());
    s += QStringLiteral("const QStringList &%1::CommandNames()\n{\n    static const QStringList names{\n")
             .arg(c.ClientName());
    for (const auto &m : methods)
        s += QStringLiteral("        %1,\n").arg(Quoted(m.name));
    s += QStringLiteral("    };\n    return names;\n}\n\n");
    s += QStringLiteral("const TProxyMethodTable &%1::ClassMethodTable()\n{\n    static const TProxyMethodTable table{{\n")
             .arg(c.ClientName());
    for (const auto &m : methods)
        s += Invoker(cat, c, m);
    s += QStringLiteral("    }};\n    return table;\n}\n\n");
    for (const auto &m : methods)
        s += StubBody(cat, c, m);
    return s;
}

QString DispatchFunctionName(const TCatalogueClass &c)
{
    return QStringLiteral("Register%1Dispatch").arg(c.name);
}

// The file-local function that answers one server method; named with class
// and method, since several dispatch files share one unit.
QString DispatchMethodName(const TCatalogueClass &c, const TCatalogueMethod &m)
{
    return QStringLiteral("%1_%2").arg(c.name, m.name);
}

QString DispatchMethod(const TProxyCatalogue &cat, const TCatalogueClass &c, const TCatalogueMethod &m)
{
    const QString full = c.name + QLatin1Char('.') + m.name;
    QString b = QStringLiteral("TTransportValue %1(TServerModuleStore &store, TTransportCallContext &context, TTransportValues &args)\n{\n")
                    .arg(DispatchMethodName(c, m));
    if (m.internal) {
        b += QStringLiteral("    TServerModuleStore::RefuseInternal(%1);\n}\n\n").arg(Quoted(full));
        return b;
    }
    b += QStringLiteral("    TransportValues::CheckArgCount(args, %1, %2);\n").arg(m.params.size()).arg(Quoted(full));
    QStringList call;
    for (int i = 0; i < m.params.size(); ++i) {
        const auto &p = m.params.at(i);
        const QString v = QStringLiteral("p%1").arg(i);
        if (IsHeld(p.type)) {
            const QString cls = HeldClass(cat, p.type);
            b += QStringLiteral("    TServerArg<%1> %2;\n").arg(cls, v);
            if (p.type.word == TCatalogueType::Object)
                b += QStringLiteral("    TransportValues::ToObject(args.at(%1), %2.held);\n").arg(i).arg(v);
            else
                b += QStringLiteral("    %1.held = TransportValues::To%2(args.at(%3));\n").arg(v, ConvName(p.type)).arg(i);
        } else {
            b += QStringLiteral("    %1 %2 = TransportValues::To%3(args.at(%4));\n")
                     .arg(ValueType(p.type), v, ConvName(p.type)).arg(i);
        }
        call << v;
    }
    b += QStringLiteral("    return store.Run<%1>(context, %2, %3, args, [&](%1 &module) -> TTransportValue {\n")
             .arg(c.name, Quoted(c.name), Quoted(m.name));
    const QString invocation = QStringLiteral("module.%1(%2)").arg(m.name, call.join(QStringLiteral(", ")));
    if (m.hasResult) {
        if (IsHeld(m.result))
            b += QStringLiteral("        TTransportValue result = TransportValues::From%1(%2);\n")
                     .arg(ConvName(m.result), invocation);
        else
            b += QStringLiteral("        TTransportValue result = TransportValues::From%1(static_cast<%2>(%3));\n")
                     .arg(ConvName(m.result), ValueType(m.result), invocation);
    } else {
        b += QStringLiteral("        %1;\n        TTransportValue result;\n").arg(invocation);
    }
    for (int i = 0; i < m.params.size(); ++i) {
        const auto &p = m.params.at(i);
        if (!p.inOut)
            continue;
        const QString v = QStringLiteral("p%1").arg(i);
        b += QStringLiteral("        args[%1] = TransportValues::From%2(%3);\n")
                 .arg(i)
                 .arg(ConvName(p.type), IsHeld(p.type) ? v + QStringLiteral(".held.get()") : v);
    }
    b += QStringLiteral("        return result;\n    });\n}\n\n");
    return b;
}

QString DispatchRegistration(const TCatalogueClass &c, const TCatalogueMethod &m)
{
    QString b = QStringLiteral("    dispatcher.Register(%1, store.HandlerOf(&%2)")
                    .arg(Quoted(c.name + QLatin1Char('.') + m.name), DispatchMethodName(c, m));
    const QList<int> inOut = m.InOutPositions();
    if (!inOut.isEmpty()) {
        QStringList pos;
        for (int i : inOut)
            pos << QString::number(i);
        b += QStringLiteral(", {%1}").arg(pos.join(QStringLiteral(", ")));
    }
    b += QStringLiteral(");\n");
    return b;
}

QString DispatchSource(const TProxyCatalogue &cat, const TCatalogueClass &c, const QString &unit)
{
    const auto methods = cat.AllMethods(c);
    QString s = QString::fromLatin1(kBanner);
    s += QStringLiteral("#include \"%1.h\"\n\n").arg(unit);
    s += QStringLiteral("#include \"%1\"\n").arg(c.serverHeader);
    if (cat.AnswersProviderCalls(c))
        s += QStringLiteral("#include \"appserver/core/ProviderDispatch.h\"\n");
    s += QStringLiteral("#include \"appserver/core/TServerModuleStore.h\"\n#include \"foundation/datasetjson/TransportValues.h\"\n");
    s += QStringLiteral("#include \"platform/dataset/ClientDataSet.h\"\n#include \"platform/dataset/Params.h\"\n");
    s += QStringLiteral("#include \"platform/transport/TTransportCallContext.h\"\n#include \"platform/transport/TTransportDispatcher.h\"\n");
    s += IncludeLines(ObjectHeaders(cat, methods));
    s += QStringLiteral("\nnamespace\n{\n");
    for (const auto &m : methods)
        s += DispatchMethod(cat, c, m);
    s += QStringLiteral("} // namespace\n");
    s += QStringLiteral("\nvoid %1(TTransportDispatcher &dispatcher, TServerModuleStore &store)\n{\n").arg(DispatchFunctionName(c));
    for (const auto &m : methods)
        s += DispatchRegistration(c, m);
    if (cat.AnswersProviderCalls(c))
        s += QStringLiteral("    ProviderDispatch::Register<%1>(dispatcher, store, %2);\n").arg(c.name, Quoted(c.name));
    s += QStringLiteral("}\n");
    return s;
}
} // namespace

QString ProxyWriter::StubSignature(const TProxyCatalogue &catalogue, const TCatalogueMethod &method, const QString &scope)
{
    QStringList params;
    for (const auto &p : method.params)
        params << ParamDecl(catalogue, p);
    return QStringLiteral("%1 %2%3(%4)")
        .arg(ResultType(method), scope.isEmpty() ? QString() : scope + QStringLiteral("::"), method.name,
             params.join(QStringLiteral(", ")));
}

QMap<QString, QString> ProxyWriter::ClientFiles(const TProxyCatalogue &catalogue, const QString &unit)
{
    QMap<QString, QString> files;
    QString all = QString::fromLatin1(kBanner);
    all += QStringLiteral("#pragma once\n\n// Every server-method client class.\n");
    for (const auto &c : catalogue.Classes()) {
        files.insert(c.ClientName() + QStringLiteral(".h"), ClientHeader(catalogue, c));
        files.insert(c.ClientName() + QStringLiteral(".cpp"), ClientSource(catalogue, c));
        all += QStringLiteral("#include \"%1.h\"\n").arg(c.ClientName());
    }
    files.insert(unit + QStringLiteral(".h"), all);
    return files;
}

QMap<QString, QString> ProxyWriter::DispatchFiles(const TProxyCatalogue &catalogue, const QString &unit,
                                                  const std::optional<QStringList> &available)
{
    QMap<QString, QString> files;
    QString h = QString::fromLatin1(kBanner);
    h += QStringLiteral("#pragma once\n\n#include <QStringList>\n\nclass TServerModuleStore;\nclass TTransportDispatcher;\n\n");
    h += QStringLiteral("namespace %1\n{\n").arg(unit);
    h += QStringLiteral(
                        "// Registers the server methods of every server class built into this\n"
                        "// program; each call runs on the session's instance of its class.\n"
                        "void RegisterAll(TTransportDispatcher &dispatcher, TServerModuleStore &store);\n"
                        "// The classes registered by RegisterAll.\n"
                        "QStringList RegisteredClasses();\n"
                        "// \"<ServerClass>.<Method>\" of the methods a client may call before login.\n"
                        "const QStringList &PreLoginMethods();\n}\n\n");
    QString s = QString::fromLatin1(kBanner);
    s += QStringLiteral("#include \"%1.h\"\n\n").arg(unit);
    QString registerAll, classes;
    QStringList preLogin;
    for (const auto &c : catalogue.Classes()) {
        // A class whose server module is not built yet has its client side only.
        if (available && !available->contains(c.name)) {
            files.insert(c.name + QStringLiteral("Dispatch.cpp"),
                         QString::fromLatin1(kBanner) + QStringLiteral("// %1 is not in this build.\n").arg(c.name));
        } else {
            files.insert(c.name + QStringLiteral("Dispatch.cpp"), DispatchSource(catalogue, c, unit));
            h += QStringLiteral("void %1(TTransportDispatcher &dispatcher, TServerModuleStore &store);\n")
                     .arg(DispatchFunctionName(c));
            registerAll += QStringLiteral("    %1(dispatcher, store);\n").arg(DispatchFunctionName(c));
            classes += QStringLiteral("    classes << %1;\n").arg(Quoted(c.name));
        }
        for (const auto &m : catalogue.AllMethods(c))
            if (m.preLogin)
                preLogin << c.name + QLatin1Char('.') + m.name;
    }
    s += QStringLiteral("void %1::RegisterAll(TTransportDispatcher &dispatcher, TServerModuleStore &store)\n{\n").arg(unit);
    s += registerAll + QStringLiteral("    (void)dispatcher;\n    (void)store;\n}\n\n");
    s += QStringLiteral("QStringList %1::RegisteredClasses()\n{\n    QStringList classes;\n").arg(unit);
    s += classes + QStringLiteral("    return classes;\n}\n\n");
    s += QStringLiteral("const QStringList &%1::PreLoginMethods()\n{\n    static const QStringList methods{\n").arg(unit);
    for (const auto &m : preLogin)
        s += QStringLiteral("        %1,\n").arg(Quoted(m));
    s += QStringLiteral("    };\n    return methods;\n}\n");
    files.insert(unit + QStringLiteral(".h"), h);
    files.insert(unit + QStringLiteral(".cpp"), s);
    return files;
}
