/*
 * Sends a name/value request, turns the answer into plain text and lets the derived class judge
 * it. ErrorCode carries the outcome through all steps: it starts as "Timeout" and keeps that value
 * unless a later step has something better. The remaining functions are text helpers without
 * state, for writing request fields and picking answers apart.
 */
#include "reconciliation/client/gateways/valuepair/TBaseCCMerchHTTPCharge.h"

#include "foundation/log/DebugLog.h"

#include <QRegularExpression>

bool TBaseCCMerchHTTPCharge::ProcessCharge(const QString &NavURL, const QString &NavPost, int TimeOut,
                                           QString &ErrorCode)
{
    // Set before sending, so that every path without a readable answer reports a timeout.
    ErrorCode = QStringLiteral("Timeout");
    // a GET carries the card in its query: only scheme and host are logged
    DebugLog().Add(QStringLiteral("TBaseCCMerchHTTPCharge.ProcessCharge: URL=")
                   + (NavPost.isEmpty() ? SchemeAndHost(NavURL) : NavURL));
    QList<QByteArray> headers;
    if (!NavPost.isEmpty())
        headers << QByteArrayLiteral("Content-Type: application/x-www-form-urlencoded");
    bool result = false;
    // The text must arrive already encoded, since characters outside Latin-1 do not survive this
    // conversion.
    const THttpAnswer answer = SendRequest(NavURL, NavPost.toLatin1(), headers, TimeOut);
    if (!answer.Arrived) {
        // Over plain http the transport error becomes the item's message; over https it is just
        // logged and the item stays "Timeout".
        if (!IsHttps(NavURL))
            ErrorCode = answer.Error;
        else
            DebugLog().Add(QStringLiteral("TBaseCCMerchHTTPCharge.ProcessCharge: ") + answer.Error);
    } else {
        const QString text = RenderedText(answer.Body, answer.ContentType);
        DebugLog().Add(QStringLiteral("TBaseCCMerchHTTPCharge.ProcessCharge: Response=") + Scrub(text));
        // a page without text is no answer: the item stays "Timeout"
        if (!text.trimmed().isEmpty())
            result = GetResponse(text, ErrorCode);
    }
    if (!result && !ErrorCode.isEmpty())
        DebugLog().Add(QStringLiteral("TBaseCCMerchHTTPCharge.ProcessCharge: Error=") + Scrub(ErrorCode));
    return result;
}

QString TBaseCCMerchHTTPCharge::RenderedText(const QByteArray &body, const QByteArray &contentType)
{
    QString text = QString::fromUtf8(body);
    // The content type alone does not decide: a page sent under another type is recognised by its
    // html or body tag.
    const bool html = contentType.toLower().contains("html")
                      || text.contains(QLatin1String("<html"), Qt::CaseInsensitive)
                      || text.contains(QLatin1String("<body"), Qt::CaseInsensitive);
    if (!html)
        return text;
    static const QRegularExpression bodyStart(QStringLiteral("<body[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = bodyStart.match(text);
    if (m.hasMatch())
        text = text.mid(m.capturedEnd());
    const qsizetype end = text.indexOf(QLatin1String("</body"), 0, Qt::CaseInsensitive);
    if (end >= 0)
        text.truncate(end);
    // The back reference makes a script end at a script tag and a style at a style tag, and the
    // shortest match keeps the text between two blocks.
    static const QRegularExpression hidden(QStringLiteral("<(script|style)[^>]*>.*?</\\1\\s*>"),
                                           QRegularExpression::CaseInsensitiveOption
                                               | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression lineBreak(QStringLiteral("<(br|/p|/div|/tr|/h[1-6]|/li)\\b[^>]*>"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    static const QRegularExpression rawBreak(QStringLiteral("[\\r\\n]+"));
    // The order matters. Scripts go first with their content, then raw line breaks become blanks,
    // so that line-ending tags alone make new lines; these are converted before the remaining tags
    // are removed.
    text.remove(hidden);
    text.replace(rawBreak, QStringLiteral(" "));
    text.replace(lineBreak, QStringLiteral("\r\n"));
    text.remove(tag);
    text.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    text.replace(QLatin1String("&#39;"), QLatin1String("'"));
    // The ampersand comes last: decoded earlier, it could form a new entity with the letters
    // behind it and be decoded twice.
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text.trimmed();
}

// Turns "  - AUTH=1" into "AUTH=1". Blanks are removed before the marker is tested, so an indented
// marker is found too.
QString TBaseCCMerchHTTPCharge::CleanRenderedLines(const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        qsizetype i = 0;
        while (i < line.size() && (line.at(i) == QLatin1Char(' ') || line.at(i) == QLatin1Char('\t')))
            ++i;
        line.remove(0, i);
        if (line.startsWith(QLatin1String("- ")))
            line.remove(0, 2);
    }
    return lines.join(QLatin1Char('\n'));
}

// For "AB", width 4 and pad "0", justify "L" gives "AB00" and any other value gives "00AB". Longer
// text loses its right end.
QString TBaseCCMerchHTTPCharge::PadField(const QString &text, int width, QChar justify, QChar pad)
{
    if (text.size() >= width)
        return text.left(width);
    return justify == QLatin1Char('L') ? text.leftJustified(width, pad) : text.rightJustified(width, pad);
}

// Blanks stay: "12 Main St., #4" becomes "12 Main St 4".
QString TBaseCCMerchHTTPCharge::StripAddressPunctuation(const QString &text)
{
    QString s = text;
    s.remove(QLatin1Char('.'));
    s.remove(QLatin1Char('#'));
    s.remove(QLatin1Char(','));
    return s;
}

QString TBaseCCMerchHTTPCharge::TextBetween(const QString &text, const QString &open, const QString &close)
{
    const qsizetype start = text.indexOf(open);
    const qsizetype end = text.indexOf(close);
    if (start < 0 || end < 0 || end < start + open.size())
        return {};
    // For "x[ab]" with the brackets as markers, start is 1 and end is 4, so two characters from
    // position 2 are returned: "ab".
    return text.mid(start + open.size(), end - start - open.size());
}
