/*
 * Fills a test database with card payments and the processor, client and booking rows around them.
 * WriteSetup writes the surrounding tables and WriteItems the payments of Items(); they clear
 * different tables, so WriteItems can be repeated between tests without a new setup. Both reach
 * the database only through Exec, which gets one statement and its named values at a time. The
 * numbers are fixed and tie the two together: the setup's payment details point at payment 501,
 * and the payments name profile 100.
 */
#pragma once
// Card-merchant payments of agency 1 for the card-merchant tests, written
// straight into a test database of either engine. Card texts are stored as
// the program stores them: masked in CkCCNo, enciphered under the agency key
// in CkCCNoEncrypt.

#include <QDateTime>
#include <QStringList>
#include <QVariantMap>

#include <functional>

namespace CCMerchantItems
{
using TExecFn = std::function<void(const QString &, const QVariantMap &)>;
using TCipherFn = std::function<QVariant(const QString &)>;
using TMaskFn = std::function<QString(const QString &)>;

// The year is fixed at 2026 and the time at midnight. A day not in the calendar, such as 30
// February, gives an invalid value, which WriteItems would store as null if used for Cleared.
inline QDateTime Day(int Month, int Day)
{
    return QDateTime(QDate(2026, Month, Day), QTime(0, 0));
}

// Card number, slash and expiry as month and year, here December 2028. The leading digits matter:
// WriteSetup maps prefix 41 to type 4 (VI) and 55 to type 3 (MC).
inline const QString kVisa = QStringLiteral("4111111111111111/1228");
inline const QString kMaster = QStringLiteral("5555555555554444/0527");
// 34 characters: an authorization no longer fits behind it.
inline const QString kLongVisa = QStringLiteral("4111111111111111/1228 SMITH JOHN Q");

// Items() fills this by position, so a new or moved field means changing each row there; two
// swapped integers would still compile.
struct TItem
{
    // Becomes PaymentNo and also the remark, such as "Item 501".
    qint64 No;
    int Agency, Bank, PayType, Method, Branch;
    // Negative for a refund, as in 503.
    qint64 Amount;
    // Clear text; WriteItems derives the masked and the enciphered column from it.
    QString Card;
    // An invalid Cleared, written {} in the rows, means uncleared and is stored as null.
    QDateTime Paid, Cleared;
    // May be a null pointer, which is stored as a database null rather than as "N".
    const char *Voided;
};

// 501 receipt Visa branch 1 uncleared; 502 receipt MasterCard branch 2
// cleared in March; 503 refund Visa branch 1 cleared in February; 504 voided;
// 505 paid by C/C; 506 another agency; 507 bank 2; 508 receipt Visa branch 2
// uncleared; 509 zero amount uncleared; 510 long card text uncleared.
inline QList<TItem> Items()
{
    // Apart from date and amount, 504 to 507 each differ from 501 in one column: voided flag,
    // method, agency or bank. A row that wrongly shows up therefore names the condition that let
    // it through. The other six total 16750: 15500 uncleared (10000 + 4000 + 0 + 1500) and 1250
    // cleared (2500 - 1250). Changing an amount changes these sums.
    return {{501, 1, 1, 1, 5, 1, 10000, kVisa, Day(3, 2), {}, "N"},
            {502, 1, 1, 1, 5, 2, 2500, kMaster, Day(3, 3), Day(3, 10), "N"},
            {503, 1, 1, 2, 5, 1, -1250, kVisa, Day(2, 4), Day(2, 15), nullptr},
            {504, 1, 1, 1, 5, 1, 3000, kVisa, Day(3, 4), {}, "Y"},
            {505, 1, 1, 1, 3, 1, 3100, kVisa, Day(3, 4), {}, "N"},
            {506, 2, 1, 1, 5, 1, 3200, kVisa, Day(3, 4), {}, "N"},
            {507, 1, 2, 1, 5, 1, 700, kVisa, Day(3, 5), {}, "N"},
            {508, 1, 1, 1, 5, 2, 4000, kVisa, Day(3, 6), {}, "N"},
            {509, 1, 1, 1, 5, 1, 0, kVisa, Day(3, 7), {}, "N"},
            {510, 1, 1, 1, 5, 1, 1500, kLongVisa, Day(3, 8), {}, "N"}};
}

// Card types and their prefixes, processor NTC (7) for Visa on every branch
// of bank 1 and TicketMaster (2) for MasterCard on branch 2, the payer with
// an address, and the booking of payment 501.
inline void WriteSetup(const TExecFn &Exec)
{
    // The deletes have no condition and empty the tables for every agency, so this may only run on
    // a throw-away database. Table names cannot be bound as values, hence the text substitution.
    for (const char *t : {"CCTYPES", "CCNO_LOOKUP", "CCProcessorTypes", "CCProcessors", "CCProcessorCards", "AddrInstance",
                          "Address", "PayDtl", "Booking", "Invoice", "Branch", "TravelType", "Profile"})
        Exec(QStringLiteral("delete from %1").arg(QLatin1String(t)), {});
    // AX has number 0, so 0 is a real card type here and not a sign for none.
    const QList<QVariantList> types{{0, "AX"}, {3, "MC"}, {4, "VI"}, {9, "OT"}};
    for (const QVariantList &t : types)
        Exec(QStringLiteral("insert into CCTYPES (TypeNo, Code) values (:N, :C)"), {{"N", t[0]}, {"C", t[1]}});
    // Pairs of prefix and type number; OT gets no prefix.
    for (const QVariantList &l : QList<QVariantList>{{37, 0}, {55, 3}, {41, 4}})
        Exec(QStringLiteral("insert into CCNO_LOOKUP (CCNo, CCType_LinkNo) values (:N, :T)"), {{"N", l[0]}, {"T", l[1]}});
    Exec(QStringLiteral("insert into CCProcessorTypes (ProcessorTypeNo, ProcessorTypeName) values (7, 'NTC')"), {});
    Exec(QStringLiteral("insert into CCProcessorTypes (ProcessorTypeNo, ProcessorTypeName, ProcessorTypeURL) values (2, "
                        "'TicketMaster', 'https://tm.example/charge')"),
         {});
    // Branch -1 stands for every branch, so branch 2 has this processor as well as the next one.
    Exec(QStringLiteral("insert into CCProcessors (Bank_LinkNo, CCProcessorType_LinkNo, Branch_LinkNo, Agency_LinkNo, "
                        "Profile_LinkNo, VeskoReference, Timeout) values (1, 7, -1, 1, 300, 1, 30)"),
         {});
    Exec(QStringLiteral("insert into CCProcessors (Bank_LinkNo, CCProcessorType_LinkNo, Branch_LinkNo, Agency_LinkNo, "
                        "Profile_LinkNo, VeskoReference, Timeout) values (1, 2, 2, 1, null, 0, 0)"),
         {});
    // Bank, processor type and branch repeat the key of the CCProcessors row and must change with
    // it. Card type decides between the two on branch 2: payment 508 (Visa) belongs to type 7
    // through branch -1, payment 502 (MasterCard) to type 2.
    Exec(QStringLiteral("insert into CCProcessorCards (Bank_LinkNo, CCProcessorType_LinkNo, Branch_LinkNo, CCType_LinkNo, "
                        "Agency_LinkNo, Rate, TranFee) values (1, 7, -1, 4, 1, 250, 30)"),
         {});
    Exec(QStringLiteral("insert into CCProcessorCards (Bank_LinkNo, CCProcessorType_LinkNo, Branch_LinkNo, CCType_LinkNo, "
                        "Agency_LinkNo, Rate, TranFee) values (1, 2, 2, 3, 1, 300, 0)"),
         {});
    // Profile 100 is the payer of the payments and client of the invoice, 200 the vendor of the
    // booking, 300 the profile of the NTC processor.
    for (const QVariantList &p : QList<QVariantList>{{100, "Client One"}, {200, "Air Canada"}, {300, "Merchant Bank"}})
        Exec(QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, Name) values (:P, 1, :N)"),
             {{"P", p[0]}, {"N", p[1]}});
    Exec(QStringLiteral("insert into Address (AddressNo, Agency_LinkNo, Address1, Address2, City, State, Zip) values "
                        "(1, 1, '12 Main St', 'Unit 4', 'Vancouver', 'BC', 'V6B1A1')"),
         {});
    Exec(QStringLiteral("insert into AddrInstance (AddrInstanceNo, Agency_LinkNo, Profile_LinkNo, Address_LinkNo, "
                        "AddrType_LinkNo) values (1, 1, 100, 1, 1)"),
         {});
    // The GL branch numbers 3 and 4 differ from the branch numbers 1 and 2, so mixing them up
    // shows in a result.
    Exec(QStringLiteral("insert into Branch (BranchNo, Agency_LinkNo, Name, GLBranch_LinkNo) values (1, 1, 'Main', 3)"), {});
    Exec(QStringLiteral("insert into Branch (BranchNo, Agency_LinkNo, Name, GLBranch_LinkNo) values (2, 1, 'North', 4)"),
         {});
    Exec(QStringLiteral("insert into TravelType (TravelTypeNo, Agency_LinkNo, TravelCategory_LinkNo, TravelType) values "
                        "(5, 1, 1, 'Air')"),
         {});
    Exec(QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, Client_LinkNo, InvoiceNumber, Branch_LinkNo, "
                        "RecordLocator) values (1000, 1, 100, 77, 1, 'ABC123')"),
         {});
    Exec(QStringLiteral("insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, Vendor_LinkNo, PassengerName, "
                        "StartingTicketNo, Itinerary, TravelType_LinkNo, DepartDate, FlownCarrier) values (1001, 1, 1000, "
                        "200, 'SMITH/JOHN', '0011234567', 'YVRSEAYVR', 5, :D, 'AC')"),
         {{"D", QDate(2026, 4, 1)}});
    // Two details for the same payment and booking, the higher number inserted first. A plain join
    // over PayDtl returns payment 501 twice, and insertion order differs from number order.
    for (const QVariantList &d : QList<QVariantList>{{9002, 501, 1000, 1001}, {9001, 501, 1000, 1001}})
        Exec(QStringLiteral("insert into PayDtl (PayDtlNo, Agency_LinkNo, Payment_LinkNo, Invoice_LinkNo, Booking_LinkNo) "
                            "values (:N, 1, :P, :I, :B)"),
             {{"N", d[0]}, {"P", d[1]}, {"I", d[2]}, {"B", d[3]}});
}

// The payments again as listed above, with no charge log or attempts.
inline void WriteItems(const TExecFn &Exec, const TCipherFn &Cipher, const TMaskFn &Mask)
{
    // PayDtl is left alone; its rows fit again once payment 501 is rewritten under the same
    // number.
    for (const char *t : {"Payment", "ChangeLog", "CCChargeAttempt"})
        Exec(QStringLiteral("delete from %1").arg(QLatin1String(t)), {});
    // Missing dates and flags are bound as typed nulls, because a variant holding an invalid date
    // is not itself null. Profile 100 is used for all rows, even 506 of agency 2.
    for (const TItem &i : Items())
        Exec(QStringLiteral("insert into Payment (PaymentNo, Agency_LinkNo, Bank_LinkNo, PayType_LinkNo, PayMethod_LinkNo, "
                            "Branch_LinkNo, Amount, PaymentDate, DateCleared, CkCCNo, CkCCNoEncrypt, CCDataMasked, Voided, "
                            "Profile_LinkNo, Remarks) values (:N, :A, :B, :T, :M, :BR, :AM, :D, :C, :K, :E, 'N', :V, 100, :R)"),
             {{"N", i.No},
              {"A", i.Agency},
              {"B", i.Bank},
              {"T", i.PayType},
              {"M", i.Method},
              {"BR", i.Branch},
              {"AM", i.Amount},
              {"D", i.Paid},
              {"C", i.Cleared.isValid() ? QVariant(i.Cleared) : QVariant(QMetaType(QMetaType::QDateTime))},
              {"K", Mask(i.Card)},
              {"E", Cipher(i.Card)},
              {"V", i.Voided ? QVariant(QString::fromLatin1(i.Voided)) : QVariant(QMetaType(QMetaType::QString))},
              {"R", QStringLiteral("Item %1").arg(i.No)}});
}
} // namespace CCMerchantItems
