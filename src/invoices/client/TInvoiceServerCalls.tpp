#pragma once

// The definitions of TInvoiceServerCalls, included only by the two client
// modules' sources, which instantiate it: they alone see the server modules.

#include "foundation/datasetjson/TransportValues.h"
#include "invoices/client/TInvoiceServerCalls.h"

template <class TDerived, class TBase>
qint64 TInvoiceServerCalls<TDerived, TBase>::GetNextInvoiceNumber(const QString &InvoiceType, qint32 Branch)
{
    // Drawing a number is a write: a repeat answers with the first draw.
    return this->CallServerOnce(QStringLiteral("TDMLocalInvoice.GetNextInvoiceNumber"),
                                [&](const QString &onceKey) -> qint64 {
                                    if (auto *server = Self().Server())
                                        return server->GetNextInvoiceNumber(InvoiceType, Branch);
                                    return TransportValues::ToInt64(this->Channel().Call(
                                        QStringLiteral("GetNextInvoiceNumber"),
                                        TTransportValues{TransportValues::FromText(InvoiceType),
                                                         TransportValues::FromInt32(Branch)},
                                        onceKey));
                                });
}

template <class TDerived, class TBase>
void TInvoiceServerCalls<TDerived, TBase>::SetNextInvoiceNumber(const QString &InvoiceType, qint32 Branch, qint64 InvoiceNumber)
{
    this->CallServerOnce(QStringLiteral("TDMLocalInvoice.SetNextInvoiceNumber"), [&](const QString &onceKey) {
        if (auto *server = Self().Server())
            return server->SetNextInvoiceNumber(InvoiceType, Branch, InvoiceNumber);
        this->Channel().Call(QStringLiteral("SetNextInvoiceNumber"),
                             TTransportValues{TransportValues::FromText(InvoiceType), TransportValues::FromInt32(Branch),
                                              TransportValues::FromInt64(InvoiceNumber)},
                             onceKey);
    });
}

template <class TDerived, class TBase>
qint64 TInvoiceServerCalls<TDerived, TBase>::GetNextTicketNo(qint32 Branch)
{
    return this->CallServer(QStringLiteral("TDMLocalInvoice.GetNextTicketNo"), [&]() -> qint64 {
        if (auto *server = Self().Server())
            return server->GetNextTicketNo(Branch);
        return TransportValues::ToInt64(this->Channel().Call(QStringLiteral("GetNextTicketNo"),
                                                             TTransportValues{TransportValues::FromInt32(Branch)}));
    });
}

template <class TDerived, class TBase>
void TInvoiceServerCalls<TDerived, TBase>::SetNextTicketNo(qint32 Branch, qint64 TicketNo)
{
    this->CallServerOnce(QStringLiteral("TDMLocalInvoice.SetNextTicketNo"), [&](const QString &onceKey) {
        if (auto *server = Self().Server())
            return server->SetNextTicketNo(Branch, TicketNo);
        this->Channel().Call(QStringLiteral("SetNextTicketNo"),
                             TTransportValues{TransportValues::FromInt32(Branch), TransportValues::FromInt64(TicketNo)},
                             onceKey);
    });
}

template <class TDerived, class TBase>
bool TInvoiceServerCalls<TDerived, TBase>::CheckDupeInvoice(const QString &InvoiceType, qint64 Branch, qint64 InvoiceNumber)
{
    const qint32 branch = qint32(Branch);
    if (branch != Branch)
        throw Exception(QStringLiteral("Branch %1 Is Out Of Range").arg(Branch));
    return this->CallServer(QStringLiteral("TdmLocalInvoice.CheckDupeInvoice"), [&] {
        if (auto *server = Self().Server())
            return server->CheckDupeInvoice(InvoiceType, branch, InvoiceNumber);
        return TransportValues::ToBoolean(this->Channel().Call(
            QStringLiteral("CheckDupeInvoice"),
            TTransportValues{TransportValues::FromText(InvoiceType), TransportValues::FromInt32(branch),
                             TransportValues::FromInt64(InvoiceNumber)}));
    });
}

template <class TDerived, class TBase>
bool TInvoiceServerCalls<TDerived, TBase>::CheckDupeTicket(const QString &TicketNo, const QString &InvoiceType, qint64 InvoiceNo, qint64 BookingNo)
{
    return this->CallServer(QStringLiteral("TDMLocalInvoice.CheckDupeTicket"), [&] {
        if (auto *server = Self().Server())
            return server->CheckDupeTicket(TicketNo, InvoiceType, InvoiceNo, BookingNo);
        return TransportValues::ToBoolean(this->Channel().Call(
            QStringLiteral("CheckDupeTicket"),
            TTransportValues{TransportValues::FromText(TicketNo), TransportValues::FromText(InvoiceType),
                             TransportValues::FromInt64(InvoiceNo), TransportValues::FromInt64(BookingNo)}));
    });
}

template <class TDerived, class TBase>
bool TInvoiceServerCalls<TDerived, TBase>::CheckDupeConfirmNo(const QString &ConfirmNo, qint64 VendorNo, const QString &SubmitToCode, qint64 InvoiceNo, qint64 BookingNo)
{
    // The code travels as one character.
    const QString code = SubmitToCode.left(1);
    return this->CallServer(QStringLiteral("TDMLocalInvoice.CheckDupeConfirmNo"), [&] {
        if (auto *server = Self().Server())
            return server->CheckDupeConfirmNo(ConfirmNo, VendorNo, code, InvoiceNo, BookingNo);
        return TransportValues::ToBoolean(this->Channel().Call(
            QStringLiteral("CheckDupeConfirmNo"),
            TTransportValues{TransportValues::FromText(ConfirmNo), TransportValues::FromInt64(VendorNo),
                             TransportValues::FromText(code), TransportValues::FromInt64(InvoiceNo),
                             TransportValues::FromInt64(BookingNo)}));
    });
}

template <class TDerived, class TBase>
bool TInvoiceServerCalls<TDerived, TBase>::CheckRenameClientPayments(qint64 InvoiceNo, qint64 ClientNo)
{
    return this->CallServer(QStringLiteral("TDMLocalInvoice.CheckRenameClientPayments"), [&] {
        if (auto *server = Self().Server())
            return server->CheckRenameClientPayments(InvoiceNo, ClientNo);
        return TransportValues::ToBoolean(this->Channel().Call(
            QStringLiteral("CheckRenameClientPayments"),
            TTransportValues{TransportValues::FromInt64(InvoiceNo), TransportValues::FromInt64(ClientNo)}));
    });
}

template <class TDerived, class TBase>
void TInvoiceServerCalls<TDerived, TBase>::RenameClientPayments(qint64 InvoiceNo, qint64 ClientNo)
{
    if (!CheckRenameClientPayments(InvoiceNo, ClientNo))
        return;
    if (!Prompt.Ask(TClientPrompt::pkInformationYesNo,
                    QStringLiteral("Warning: Payments For This Invoice Exist Under A Different Name Than The One "
                                   "Specified.  Do You Wish To Change The Names On The Payments As Well?")))
        return;
    this->CallServerOnce(QStringLiteral("TDMLocalInvoice.RenameClientPayments"), [&](const QString &onceKey) {
        if (auto *server = Self().Server())
            return server->RenameClientPayments(InvoiceNo, ClientNo);
        this->Channel().Call(
            QStringLiteral("RenameClientPayments"),
            TTransportValues{TransportValues::FromInt64(InvoiceNo), TransportValues::FromInt64(ClientNo)}, onceKey);
    });
}

template <class TDerived, class TBase>
bool TInvoiceServerCalls<TDerived, TBase>::FindOriginalBooking(const QString &OrigTicketNo, qint64 &InvoiceNo, qint64 &BookingNo)
{
    this->CallServer(QStringLiteral("TDMLocalInvoice.FindOriginalBooking"), [&] {
        if (auto *server = Self().Server())
            return server->FindOriginalBooking(OrigTicketNo, InvoiceNo, BookingNo);
        TTransportValues args{TransportValues::FromText(OrigTicketNo), TransportValues::FromInt64(InvoiceNo),
                              TransportValues::FromInt64(BookingNo)};
        this->Channel().Call(QStringLiteral("FindOriginalBooking"), args);
        InvoiceNo = TransportValues::ToInt64(args[1]);
        BookingNo = TransportValues::ToInt64(args[2]);
    });
    return InvoiceNo != -1;
}

template <class TDerived, class TBase>
void TInvoiceServerCalls<TDerived, TBase>::Check_VoidInvoice(qint64 InvoiceNo)
{
    this->CallServer(QStringLiteral("TDMLocalInvoice.Check_VoidInvoice"), [&] {
        if (auto *server = Self().Server())
            return server->Check_VoidInvoice(InvoiceNo);
        this->Channel().Call(QStringLiteral("Check_VoidInvoice"),
                             TTransportValues{TransportValues::FromInt64(InvoiceNo)});
    });
}

template <class TDerived, class TBase>
void TInvoiceServerCalls<TDerived, TBase>::VoidInvoice(qint64 InvoiceNo, qint32 TrackVoid)
{
    this->CallServerOnce(QStringLiteral("TDMLocalInvoice.VoidInvoice"), [&](const QString &onceKey) {
        if (auto *server = Self().Server())
            return server->VoidInvoice(InvoiceNo, TrackVoid, false);
        this->Channel().Call(QStringLiteral("VoidInvoice"),
                             TTransportValues{TransportValues::FromInt64(InvoiceNo),
                                              TransportValues::FromInt32(TrackVoid),
                                              TransportValues::FromBoolean(false)},
                             onceKey);
    });
}

template <class TDerived, class TBase>
void TInvoiceServerCalls<TDerived, TBase>::UnvoidInvoice(qint64 InvoiceNo, const QString &InvoiceType)
{
    this->CallServerOnce(QStringLiteral("TDMLocalInvoice.UnvoidInvoice"), [&](const QString &onceKey) {
        if (auto *server = Self().Server())
            return server->UnvoidInvoice(InvoiceNo, InvoiceType);
        this->Channel().Call(
            QStringLiteral("UnvoidInvoice"),
            TTransportValues{TransportValues::FromInt64(InvoiceNo), TransportValues::FromText(InvoiceType)},
            onceKey);
    });
}

template <class TDerived, class TBase>
void TInvoiceServerCalls<TDerived, TBase>::VoidBooking(qint64 BookingNo)
{
    // A second run would restore the booking: sent once.
    this->CallServerOnce(QStringLiteral("TDMLocalInvoice.VoidBooking"), [&](const QString &onceKey) {
        if (auto *server = Self().Server())
            return server->VoidBooking(BookingNo);
        this->Channel().Call(QStringLiteral("VoidBooking"), TTransportValues{TransportValues::FromInt64(BookingNo)},
                             onceKey);
    });
}
