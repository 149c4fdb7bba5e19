#pragma once

#include "framework/server/TdmBaseDSProvider.h"
#include "platform/Exception.h"

#include <QDateTime>

// A statement line that cannot be read; the request ends naming the line.
VESKO_EXCEPTION(ECCFileLineError, Exception);
// A strict statement date with a character other than a digit.
VESKO_EXCEPTION(ECCFileDateError, ECCFileLineError);
// An amount beyond what a charge can hold.
VESKO_EXCEPTION(ECCFileAmountError, ECCFileLineError);

// A card company's statement file (nine layouts) against the card-paid
// bookings: one row per charge, with a message when the charge does not
// agree with its booking. Statement numbers leave the server masked; the
// bookings' numbers are deciphered here only to compare their digits.
class TdmServerCCFileReconciliation : public TdmBaseDSProvider
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerCCFileReconciliation"); }
    void CreateFieldDefs(TFieldDefs &FieldDefs) override;
    void CreateParams(TParams &Params) override;
    void GetData(TClientDataSet &DataSet, TDataSet *SourceQuery) override;

    // False when the layout does not read the line. TransDate is invalid
    // when the line gives no date. Raises ECCFileDateError for a strict date
    // (layouts 3, 6 and 8) that is not all digits, ECCFileAmountError for an
    // amount out of range.
    static bool ParseCCFileLine(int CCType, const QString &Line, QString &TicketNo, QString &CardNo,
                                QString &PassengerName, QString &AirlineNo, qint64 &Amount, QDateTime &TransDate);
    // Day, month and year texts; a two-character year gets "20" in front.
    // Anything that is no date gives an invalid value.
    static void EncodeCCFileDate(const QString &Year, const QString &Month, const QString &Day, QDateTime &Date);
};
