#pragma once

#include "interface/client/TIntfPrompter.h"

// The answers of automatic and unattended processing: nobody is asked, so
// every check that would ask leaves its record pending with its message.
class TIntfUnattendedPrompter : public TIntfPrompter
{
public:
    bool Automatic() const override { return true; }
    TErrPromptAnswer ErrPrompt(const QString &, bool) override { return epAbort; }
    bool ConfirmInactive(const QString &) override { return false; }
    bool SelBranch(qint32 &, qint32 &) override { return false; }
    bool SelInvNumber(qint64 &, qint32 &, TranTypes) override { return false; }
    bool SelClient(const TClientChoice &, qint64 &, InfoTypes &) override { return false; }
    bool SelDate(quint16 &) override { return false; }
    bool SelVendor(const TVendorChoice &, qint64 &, qint32 &) override { return false; }
    bool SelAgent(const QString &, qint64 &) override { return false; }
    bool SelTicketNo(qint64 &) override { return false; }
    bool ConfirmVoidInvoice(qint64, qint64) override { return false; }
    void ShowInvoice(qint64) override {}
    bool ShowRefundInvoice(qint64, qint64, const TBookingRec &) override { return false; }
};
