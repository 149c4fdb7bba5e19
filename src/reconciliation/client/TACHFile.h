#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

class TClock;
class TDataSet;

// An ACH credit file in the NACHA layout from the rows of the ACH export
// (ProfileType, PaymentNo, Amount, ProfileNo, Name, CKCCNo "account/routing"):
// one batch per run of rows of the same payee kind (PPD for individuals, CCD
// for the rest), records of 94 characters ended by CR LF, the entry hash
// computed, trace numbers made of the originating bank and a number rising
// through the file, and the file filled with "9" records to whole blocks of
// ten. Payments with a negative amount are never sent as credits: they are
// left out and listed in LeftOut.
//
// Nothing is built while a payee's routing number, account or amount would
// make the bank refuse the file or send the money astray, or while the bank
// setup lacks what the headers need: Build raises then, naming every payee
// to fix.
class TACHFile
{
public:
    // The originator's number in the file header, zero-padded to 10; also the
    // company identification when CompanyID is blank.
    QString ClientNumber;
    // From the bank account's setup: the company name (16), identification
    // (10) and entry description (10) of every batch header.
    QString CompanyName, CompanyID, EntryDescription;
    // Only for a bank that asks for it: FileDescriptor, upper-cased, as a line
    // before the file header.
    bool DescriptorLine = false;
    QString FileDescriptor;
    // The bank's routing number from the bank setup: immediate destination,
    // originating bank and the first eight digits of every trace number.
    QString BankRoutingNo;
    // The time of writing; null: the system clock.
    TClock *Clock = nullptr;
    // Tells the file from the day's other files of the same origin for the
    // same bank: one of A-Z or 0-9, a different one for each file.
    QString FileIDModifier = QStringLiteral("A");
    // The day the payees are to be paid, in every batch header; null: the
    // next business day after the day of writing. Never before that day.
    QDate EffectiveDate;

    // The immediate destination and origin of the file header, which the
    // File ID modifier counts files for.
    QString FileKey() const;

    // The file's bytes (ASCII); empty when no row can be sent.
    QByteArray Build(TDataSet &Rows);
    // Payment numbers left out by the last Build, in row order.
    QList<qint64> LeftOut;

    // "account/routing": the part before the first "/" and the part after;
    // without "/" the whole text is the account.
    static void SplitAccount(const QString &CKCCNo, QString &Account, QString &Routing);
    // Nine digits whose weighted sum (3, 7, 1 repeated) ends in 0, starting
    // with a district number a bank can have.
    static bool ValidRoutingNo(const QString &Routing);
    // The first Monday to Friday after Day (bank holidays are not known).
    static QDate NextBusinessDay(const QDate &Day);
};
