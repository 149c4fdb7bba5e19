#pragma once

#include "reconciliation/client/gateways/TCCChargeGateway.h"

// A gateway reached by a plain web request of name/value pairs. The derived
// class writes the request text and reads the answer (both without any
// network, so they can be checked on their own); the base sends the request
// and hands over the answer as a browser would show it.
class TBaseCCMerchHTTPCharge : public TCCChargeGateway
{
public:
    using TCCChargeGateway::TCCChargeGateway;

    // Reads the approval or the error out of the answer text; ErrorCode comes
    // in as "Timeout".
    virtual bool GetResponse(const QString &Body, QString &ErrorCode) = 0;

    // Sends NavPost as a form post (a GET of NavURL when empty) and reads the
    // answer; false with "Timeout" when none came in time.
    bool ProcessCharge(const QString &NavURL, const QString &NavPost, int TimeOut, QString &ErrorCode);

    // The text of an answer as a browser shows it: an HTML page's body as
    // text, anything else (XML, plain pairs) as it came.
    static QString RenderedText(const QByteArray &body, const QByteArray &contentType);
    // Each line without its leading blanks and a leading "- " (the tree marker
    // of a rendered XML answer).
    static QString CleanRenderedLines(const QString &text);
    // Cut to width, or filled with pad to width (on the right for "L"); the
    // value is encoded by the caller afterwards.
    static QString PadField(const QString &text, int width, QChar justify, QChar pad = QLatin1Char(' '));
    static QString StripAddressPunctuation(const QString &text);
    // The text between the first open tag and the first close tag after it;
    // empty when either is missing.
    static QString TextBetween(const QString &text, const QString &open, const QString &close);
};
