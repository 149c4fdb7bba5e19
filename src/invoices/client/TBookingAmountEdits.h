#pragma once

#include <QString>

#include <array>
#include <optional>

// What the booking dialog's amount edits hold: amounts in cents as shown
// (a refund's positive), rates in hundredths of a percent (QST in
// thousandths), the conversion rate times 10000. An empty optional is a
// blank edit.
struct TBookingAmountEdits
{
    qint64 TotalFare = 0, Commission = 0, FaceValue = 0, High = 0, Low = 0, FinalPayAmt = 0, FinalPayCommAmt = 0;
    std::array<qint64, 4> TaxAmt{};
    std::array<qint32, 4> TaxRate{};
    // GST and QST on the commission; GST charged to the client.
    qint64 GSTAmt = 0, QSTAmt = 0, ClientGSTAmt = 0;
    qint32 GSTRate = 0, QSTRate = 0, ClientGSTRate = 0;
    // Blank: a typed commission that no recalculation touches.
    std::optional<qint32> CommissionRate = 0;

    // The foreign currency.
    qint64 ConvTotalFare = 0, ConvCommission = 0, ConvFaceValue = 0, ConvBaseFare = 0;
    std::array<qint64, 4> ConvTaxAmt{};
    qint64 ConvGSTAmt = 0, ConvQSTAmt = 0;
    std::optional<qint64> ConvRate;
    QString ConvCurrCode;

    // Shown, never stored.
    qint64 TotalTaxAmt = 0;
    qint32 SingleTaxRate = 0; // one rate for tax 1
    qint64 BaseFare = 0;
    qint64 Discount = 0; // "Markup +/Discount -"
    qint32 DiscountRate = 0; // one-shot, cleared after use
    qint64 NetRemit = 0;
    std::optional<qint64> OrigComm;
    // The commission the agent frame shares out.
    qint64 BookingCommission = 0;
};
