#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class TClock;
class TDataSet;

// An ACH credit file in the NACHA layout from the rows of the ACH export
// (ProfileType, PaymentNo, Amount, ProfileNo, Name, CKCCNo "account/routing"):
// one batch per run of rows of the same payee kind (PPD for individuals, CCD
// for the rest), records of 94 characters ended by CR LF, the entry hash
// computed and the file filled with "9" records to whole blocks of ten.
// Payments with a negative amount are never sent as credits: they are left
// out and listed in LeftOut.
class TACHFile
{
public:
    // The originator's company number, zero-padded to 10 in every header and control.
    QString ClientNumber;
    // Written upper-cased as a line before the file header when not empty.
    QString FileDescriptor;
    // The bank's routing number from the bank setup: immediate destination
    // and originating bank; blanks when empty.
    QString BankRoutingNo;
    // The time of writing; null: the system clock.
    TClock *Clock = nullptr;

    // The file's bytes (Windows-1252); empty when no row can be sent.
    // Raises when an amount does not fit its field.
    QByteArray Build(TDataSet &Rows);
    // Payment numbers left out by the last Build, in row order.
    QList<qint64> LeftOut;

    // "account/routing": the part before the first "/" and the part after;
    // without "/" the whole text is the account.
    static void SplitAccount(const QString &CKCCNo, QString &Account, QString &Routing);
};
