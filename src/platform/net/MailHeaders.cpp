/*
 * Builds the header text of an outgoing mail. Text and AddressList cut a value into tokens and
 * give them to Fold, which joins them into lines; Text falls back on base-64 encoded words, made
 * from Pieces, when plain words would not survive. AttachmentDisposition breaks its own lines.
 * AddressList copies addresses unchanged apart from trimming, so LineBreakRefusal has to be asked
 * first. No state is kept between calls.
 */
#include "platform/net/MailHeaders.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRandomGenerator>

namespace MailHeaders
{
namespace
{
// Encoded words of 12 + 56 characters fit behind "Subject: " and every
// continuation; 56 base-64 characters carry 42 bytes.
constexpr int kWordBytes = 42;

bool PrintableAscii(const QString &Value)
{
    for (QChar c : Value)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    return true;
}

// Pieces of UTF-8 of at most kWordBytes, never splitting a character.
QList<QByteArray> Pieces(const QString &Value)
{
    QList<QByteArray> pieces;
    QByteArray current;
    for (qsizetype i = 0; i < Value.size(); ++i) {
        qsizetype n = 1;
        if (Value.at(i).isHighSurrogate() && i + 1 < Value.size() && Value.at(i + 1).isLowSurrogate())
            n = 2;
        const QByteArray bytes = Value.mid(i, n).toUtf8();
        i += n - 1;
        // Each piece must decode on its own: with 41 bytes held, a two-byte character would make
        // 43, so the piece closes at 41 and the character starts the next.
        if (current.size() + bytes.size() > kWordBytes) {
            pieces << current;
            current.clear();
        }
        current += bytes;
    }
    if (!current.isEmpty())
        pieces << current;
    return pieces;
}

// Name and the tokens, one space apart, Suffix behind every token but the
// last; a line that would pass the limit is folded before its token.
QByteArray Fold(const QByteArray &Name, const QList<QByteArray> &Tokens, const QByteArray &Suffix)
{
    QByteArray out = Name + ':';
    qsizetype lineLength = out.size();
    for (qsizetype i = 0; i < Tokens.size(); ++i) {
        const QByteArray token = Tokens.at(i) + (i + 1 < Tokens.size() ? Suffix : QByteArray());
        // The 1 is the space before the token. After "To:" and a 40-character token the line is 44
        // long; a 33-character token makes 78 and stays, one of 34 makes 79 and moves to a new
        // line. The first token never folds, and a token longer than the limit is written whole.
        if (i > 0 && lineLength + 1 + token.size() > kMaxLine) {
            out += "\r\n";
            lineLength = 0;
        }
        out += ' ' + token;
        lineLength += 1 + token.size();
    }
    return out;
}

QByteArray PercentEncoded(const QByteArray &Utf8)
{
    // RFC 2231 attribute characters stay; everything else is %XX.
    return Utf8.toPercentEncoding(QByteArray("!#$&+-.^_`|~"), QByteArray(), '%');
}
} // namespace

// NUL counts too, because it would cut short the C string passed to libcurl.
bool HasLineBreak(const QString &Value)
{
    return Value.contains(QLatin1Char('\r')) || Value.contains(QLatin1Char('\n')) || Value.contains(QChar(0));
}

QString LineBreakRefusal(const QStringList &Addresses, const QString &Subject, const QStringList &AttachmentPaths)
{
    for (const QString &a : Addresses)
        if (HasLineBreak(a))
            return QStringLiteral("E-mail Address Contains A Line Break");
    if (HasLineBreak(Subject))
        return QStringLiteral("E-mail Subject Contains A Line Break");
    // Just the file name goes into a header, so a line break in the folder part does not matter.
    for (const QString &path : AttachmentPaths)
        if (HasLineBreak(QFileInfo(path).fileName()))
            return QStringLiteral("Attachment Name Contains A Line Break");
    return QString();
}

QByteArray Text(const QByteArray &Name, const QString &Value)
{
    if (PrintableAscii(Value)) {
        const QList<QByteArray> words = Value.toLatin1().split(' ');
        bool fits = true;
        // For "Subject" the limit is 78 - 7 - 2 = 69, so a word may have 68 characters. A word
        // holding "=?" could be taken for an encoded word by the reader, so such text is encoded.
        for (const QByteArray &w : words)
            fits = fits && w.size() + 1 <= kMaxLine - Name.size() - 2 && !w.contains("=?");
        // Folding would lose runs of spaces: only single ones are folded.
        if (fits && !Value.contains(QLatin1String("  ")) && !Value.startsWith(u' ') && !Value.endsWith(u' '))
            return Fold(Name, words, QByteArray());
    }
    QList<QByteArray> words;
    // Readers drop the white space between adjacent encoded words, so the folds put no gap into
    // the decoded text.
    for (const QByteArray &piece : Pieces(Value))
        words << "=?UTF-8?B?" + piece.toBase64() + "?=";
    if (words.isEmpty())
        return Name + ':';
    return Fold(Name, words, QByteArray());
}

QByteArray AddressList(const QByteArray &Name, const QStringList &Addresses)
{
    QList<QByteArray> tokens;
    for (const QString &a : Addresses)
        tokens << a.trimmed().toUtf8();
    return Fold(Name, tokens, ",");
}

QByteArray AttachmentDisposition(const QString &FileName)
{
    const bool quotable = PrintableAscii(FileName) && !FileName.contains(u'"') && !FileName.contains(u'\\');
    if (quotable && FileName.size() <= 50)
        return "attachment;\r\n filename=\"" + FileName.toLatin1() + '"';
    // filename*0*=UTF-8''...; filename*1*=...; one segment a line.
    QByteArray out = "attachment";
    const QByteArray encoded = PercentEncoded(FileName.toUtf8());
    const int segment = 48;
    int n = 0;
    for (qsizetype at = 0; at < encoded.size(); ++n) {
        qsizetype length = qMin<qsizetype>(segment, encoded.size() - at);
        // An escape stays whole.
        if (at + length < encoded.size()) {
            // For a cut through "%C3": ending in "%" shortens 48 to 47, ending in "%C" to 46, and
            // the escape opens the next segment. The last segment needs no such check.
            if (encoded.at(at + length - 1) == '%')
                length -= 1;
            else if (length >= 2 && encoded.at(at + length - 2) == '%')
                length -= 2;
        }
        out += ";\r\n filename*" + QByteArray::number(n) + "*=" + (n == 0 ? "UTF-8''" : "") + encoded.mid(at, length);
        at += length;
    }
    return out;
}

QByteArray MessageId(const QString &Sender)
{
    QString domain = Sender.section(QLatin1Char('@'), -1).trimmed();
    if (domain.endsWith(u'>'))
        domain.chop(1);
    QByteArray host;
    for (QChar c : domain)
        if (c.isLetterOrNumber() && c.unicode() < 0x80)
            host += char(c.unicode());
        else if (c == u'.' || c == u'-')
            host += char(c.unicode());
    // Without an @, section returns the whole Sender, which is no domain.
    if (!Sender.contains(u'@') || host.isEmpty())
        host = "localhost";
    quint32 random[4];
    QRandomGenerator::system()->fillRange(random);
    const QByteArray unique = QByteArray::number(QDateTime::currentMSecsSinceEpoch(), 36) + '.' +
                              QByteArray(reinterpret_cast<const char *>(random), sizeof random).toHex();
    return '<' + unique + '@' + host + '>';
}
} // namespace MailHeaders
