/*
 * Writes SOAP request envelopes and parses answers into a tree of nodes. A request is streamed
 * straight into a byte array from a list of parameters. An answer is checked for its envelope,
 * size, body and fault before the caller gets the body; a failed check raises ECCGatewayException.
 * The lookup helpers then walk that body and return pointers into it, so the body must outlive
 * them.
 */
#include "reconciliation/client/gateways/soap/TSOAPEnvelope.h"

#include "reconciliation/client/gateways/TCCChargeGateway.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace
{
const QString Soap11 = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
const QString Soap12 = QStringLiteral("http://www.w3.org/2003/05/soap-envelope");
const QString SoapEnc = QStringLiteral("http://schemas.xmlsoap.org/soap/encoding/");
const QString Xsd = QStringLiteral("http://www.w3.org/2001/XMLSchema");
const QString Xsi = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");

// Deep or endless answers are refused rather than followed.
constexpr int MaxDepth = 32;
constexpr int MaxNodes = 20000;

// Builds the node tree by recursion over one stream reader; the node count is shared by all
// levels, while the depth belongs to the current branch.
struct TReader
{
    QXmlStreamReader xml;
    int nodes = 0;

    explicit TReader(const QByteArray &data) : xml(data) {}

    // Reads the element the reader stands on (its start already read).
    bool ReadElement(TSOAPNode &node, int depth)
    {
        // The root has depth 0, so depth 32 is still read and 33 is refused; likewise node 20000
        // passes and node 20001 does not.
        if (depth > MaxDepth || ++nodes > MaxNodes)
            return false;
        node.Name = xml.name().toString();
        const QXmlStreamAttributes attrs = xml.attributes();
        node.Id = attrs.value(QStringLiteral("id")).toString();
        node.Href = attrs.value(QStringLiteral("href")).toString();
        node.Nil = attrs.value(Xsi, QStringLiteral("nil")) == QLatin1String("true");
        while (!xml.atEnd()) {
            switch (xml.readNext()) {
            case QXmlStreamReader::StartElement: {
                node.Children.append(TSOAPNode());
                // The reference to the new child holds because this list does not grow again until
                // the child has been read completely.
                if (!ReadElement(node.Children.last(), depth + 1))
                    return false;
                break;
            }
            case QXmlStreamReader::Characters:
                // Text can arrive in several pieces, split by child elements for instance, so it
                // is appended. Blanks between child elements are collected as well.
                node.Text += xml.text();
                break;
            case QXmlStreamReader::EndElement:
                return true;
            default:
                break;
            }
        }
        // The input ended or broke before this element was closed; the caller tells the two
        // refusals apart by the reader's error state.
        return false;
    }
};

[[noreturn]] void Refuse(const QString &detail)
{
    throw ECCGatewayException(QStringLiteral("Invalid Card Gateway Answer: ") + detail);
}

// Looks for a readable text in order: the SOAP 1.1 fault string, the SOAP 1.2 reason, then the
// fault code, and last a fixed text, so the exception never has an empty message.
QString FaultMessage(const TSOAPNode &fault)
{
    QString text = fault.ChildText(QStringLiteral("faultstring")).trimmed();
    if (text.isEmpty())
        if (const TSOAPNode *reason = fault.Child(QStringLiteral("Reason")))
            text = reason->ChildText(QStringLiteral("Text")).trimmed();
    // ColdFusion names its exception class in front of the message
    static const QString Cfc = QStringLiteral("coldfusion.xml.rpc.CFCInvocationException:");
    if (text.startsWith(Cfc))
        text = text.mid(Cfc.size()).trimmed();
    if (text.isEmpty()) {
        text = fault.ChildText(QStringLiteral("faultcode")).trimmed();
        // When a SOAP 1.2 Code element is present, its Value replaces the SOAP 1.1 fault code read
        // above.
        if (const TSOAPNode *code = fault.Child(QStringLiteral("Code")))
            text = code->ChildText(QStringLiteral("Value")).trimmed();
    }
    return text.isEmpty() ? QStringLiteral("Card Gateway Fault") : text;
}
} // namespace

QByteArray TSOAPEnvelope::RPCRequest(const QString &ns, const QString &operation, const TParams &params)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument();
    // Namespaces declared before the first start element are written on that element, the
    // Envelope, and their prefixes hold for everything inside it.
    w.writeNamespace(Soap11, QStringLiteral("SOAP-ENV"));
    w.writeNamespace(Xsd, QStringLiteral("xsd"));
    w.writeNamespace(Xsi, QStringLiteral("xsi"));
    w.writeNamespace(SoapEnc, QStringLiteral("SOAP-ENC"));
    w.writeStartElement(Soap11, QStringLiteral("Envelope"));
    w.writeStartElement(Soap11, QStringLiteral("Body"));
    w.writeAttribute(Soap11, QStringLiteral("encodingStyle"), SoapEnc);
    // The Body start tag is still open here, so NS1 is declared on Body. The operation uses that
    // prefix, while the parameters below have no namespace.
    w.writeNamespace(ns, QStringLiteral("NS1"));
    w.writeStartElement(ns, operation);
    for (const TParam &p : params) {
        w.writeStartElement(p.Name);
        w.writeAttribute(Xsi, QStringLiteral("type"), QStringLiteral("xsd:") + p.Type);
        w.writeCharacters(p.Value);
        w.writeEndElement();
    }
    // Closes every element still open: operation, Body and Envelope.
    w.writeEndDocument();
    return out;
}

QByteArray TSOAPEnvelope::DocumentRequest(const QString &ns, const QString &operation, const TParams &params,
                                          bool soap12)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    const QString env = soap12 ? Soap12 : Soap11;
    w.writeStartDocument();
    w.writeNamespace(env, soap12 ? QStringLiteral("soap12") : QStringLiteral("soap"));
    w.writeStartElement(env, QStringLiteral("Envelope"));
    w.writeStartElement(env, QStringLiteral("Body"));
    // Making this the default namespace lets the operation and its parameters be written without a
    // prefix while still belonging to it.
    w.writeDefaultNamespace(ns);
    w.writeStartElement(ns, operation);
    for (const TParam &p : params)
        w.writeTextElement(ns, p.Name, p.Value);
    w.writeEndDocument();
    return out;
}

TSOAPNode TSOAPEnvelope::ReadBody(const QByteArray &xml)
{
    TReader r(xml);
    // Skips the XML declaration, comments and anything else before the root element.
    while (!r.xml.atEnd() && r.xml.readNext() != QXmlStreamReader::StartElement) {
    }
    if (r.xml.tokenType() != QXmlStreamReader::StartElement || r.xml.name() != QLatin1String("Envelope"))
        Refuse(r.xml.hasError() ? r.xml.errorString() : QStringLiteral("no envelope"));
    TSOAPNode envelope;
    if (!r.ReadElement(envelope, 0))
        Refuse(r.xml.hasError() ? r.xml.errorString() : QStringLiteral("too deep or too large"));
    const TSOAPNode *body = envelope.Child(QStringLiteral("Body"));
    if (!body)
        Refuse(QStringLiteral("no body"));
    // A fault is raised before the body is handed out, so callers have no fault to look for.
    if (const TSOAPNode *fault = body->Child(QStringLiteral("Fault")))
        throw ECCGatewayException(FaultMessage(*fault));
    return *body;
}

// An href of #id1 leads to the element with the id id1. An unknown id gives null, and after four
// steps the node reached is returned as it is, which also ends a circle of references.
const TSOAPNode *TSOAPEnvelope::Resolve(const TSOAPNode &body, const TSOAPNode *node)
{
    // a reference to a reference is followed a few steps only
    for (int hops = 0; node && node->Href.size() > 1 && node->Href.startsWith(QLatin1Char('#')) && hops < 4; ++hops)
        node = body.FindId(node->Href.mid(1));
    return node;
}

// Null when the body is empty, when the response element has no child, or when its reference leads
// nowhere; callers have to test for it.
const TSOAPNode *TSOAPEnvelope::ReturnValue(const TSOAPNode &body)
{
    const TSOAPNode *response = body.FirstChild();
    return response ? Resolve(body, response->FirstChild()) : nullptr;
}
