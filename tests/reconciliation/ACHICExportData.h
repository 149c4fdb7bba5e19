#pragma once
// The payments of the ACH export tests and the bookings of the IC export
// tests, for agency 721 (agency 722 holds look-alikes that must never show).
// The agencies themselves are the caller's. The outputs are checked against
// the same golden files in-process and through the application server.

#include "controls/TDateEdit.h"
#include "controls/TQLXComboBank.h"
#include "controls/TQLXComboHomeAgencyNo.h"
#include "platform/TClock.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "reconciliation/reports/TDMLocalACHExport.h"
#include "reconciliation/reports/TDMLocalICExport.h"
#include "reconciliation/reports/TfmACHExportDlg.h"
#include "reconciliation/reports/TfmICExportDlg.h"
#include "support/GoldenFile.h"

#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QLineEdit>
#include <QMetaType>
#include <QTemporaryDir>
#include <QVariantMap>

#include <functional>

inline constexpr int kExportAgency = 721;
inline constexpr int kExportOtherAgency = 722;

using TExecFn = std::function<void(const QString &, const QVariantMap &)>;
using TCipherFn = std::function<QVariant(const QString &)>;

// The bank lookup lines of the dialogs: bank 1 with its routing number and
// ACH company in the bank setup, bank 2 without them, bank 3 like bank 1 but
// for a bank that wants a descriptor line before the file header.
inline QStringList ExportBankLines()
{
    return {QStringLiteral("1\tOperating\tUSD\t1\t\tY\tFirst\t021000021\t4455667788\tGlobe Travel\t1234567890\tPayables\tN"),
            QStringLiteral("2\tPayroll\tUSD\t1\t\tY\tSecond\t\t\t\t\t\t"),
            QStringLiteral("3\tTrust\tUSD\t1\t\tY\tThird\t021000021\t4455667799\tGlobe Travel\t1234567890\tPayables\tY")};
}

// ACH payments 7211-7220: individuals 7211 and 7212 (a name over 22
// characters), company 7213, a refund 7214 with a negative
// amount, and six that are no uncleared ACH payment made from bank 1.
inline void FillACHData(const TExecFn &Exec, const TCipherFn &Cipher)
{
    const struct {
        int No, Agency;
        const char *Type, *Name;
    } profiles[] = {{1, kExportAgency, "I", "Adams/John"},
                    {2, kExportAgency, "I", "Baker/Mary Elizabeth Longname"},
                    {3, kExportAgency, "C", "Acme Widgets Inc"},
                    {4, kExportOtherAgency, "C", "Acme Widgets Inc"}};
    for (const auto &p : profiles)
        Exec(QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name) values (:P, :A, "
                            ":T, :N)"),
             {{"P", 7200 + p.No}, {"A", p.Agency}, {"T", QString::fromLatin1(p.Type)}, {"N", QString::fromLatin1(p.Name)}});
    const struct {
        int No, Agency, Profile, Bank, Type, Method, Day;
        qint64 Amount;
        const char *Account, *Voided, *Remarks;
        bool Cleared;
    } pays[] = {{11, kExportAgency, 1, 1, 2, 7, 1, 12345, "123456789/021000021", "N", "June commission", false},
                {12, kExportAgency, 2, 1, 2, 7, 2, 50000, "1234567890123/011000015", "N", "Refund of deposit",
                 false},
                {13, kExportAgency, 3, 1, 2, 7, 3, 100000, "9876543210/026009593", "N", "Supplier rebate", false},
                {14, kExportAgency, 3, 1, 2, 7, 4, -2500, "9876543210/026009593", "N", "Returned", false},
                {15, kExportAgency, 1, 1, 2, 7, 5, 700, "123456789/021000021", "N", "Cleared already", true},
                {16, kExportAgency, 1, 1, 2, 2, 5, 800, "", "N", "By check", false},
                {17, kExportAgency, 1, 2, 2, 7, 5, 900, "123456789/021000021", "N", "Other bank", false},
                {18, kExportAgency, 1, 1, 2, 7, 5, 1000, "123456789/021000021", "Y", "Voided", false},
                {19, kExportOtherAgency, 4, 1, 2, 7, 5, 1100, "111/021000021", "N", "Other agency", false},
                {20, kExportAgency, 1, 1, 1, 7, 5, 1200, "123456789/021000021", "N", "Received", false}};
    for (const auto &p : pays) {
        const QString account = QString::fromLatin1(p.Account);
        Exec(QStringLiteral("insert into Payment (PaymentNo, Agency_LinkNo, Profile_LinkNo, Bank_LinkNo, PayType_LinkNo, "
                            "PayMethod_LinkNo, PaymentDate, Amount, EquivAmount, CkCCNo, CkCCNoEncrypt, Voided, Remarks, "
                            "DateCleared) values (:N, :A, :P, :B, :T, :M, :D, :Amt, :Amt, :C, :E, :V, :R, :DC)"),
             {{"N", 7200 + p.No},
              {"A", p.Agency},
              {"P", 7200 + p.Profile},
              {"B", p.Bank},
              {"T", p.Type},
              {"M", p.Method},
              {"D", QDateTime(QDate(2024, 3, p.Day), QTime(9, 30))},
              {"Amt", p.Amount},
              {"C", account.isEmpty() ? QString() : QStringLiteral("XXXX") + account.right(4)},
              {"E", account.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : Cipher(account)},
              {"V", QString::fromLatin1(p.Voided)},
              {"R", QString::fromLatin1(p.Remarks)},
              {"DC", p.Cleared ? QVariant(QDateTime(QDate(2024, 3, 20), QTime())) : QVariant(QMetaType(QMetaType::QDateTime))}});
    }
}

// The dialog set to write the file of March 2024 from bank 1 at 14:07 on
// 5 March 2024, to be paid the next day; Run is what starts it
// (GenerateReport in-process). The file's bytes, the message of payments
// left out in Message.
inline QByteArray WriteACHFileOf(TfmACHExportDlg &Dlg, QString &Message, const std::function<void()> &Run)
{
    TTestClock clock(QDateTime(QDate(2024, 3, 5), QTime(14, 7)));
    Dlg.Clock = &clock;
    Dlg.ComboBoxFormat->setCurrentIndex(1);
    Dlg.edBankNo->SetBankNo(1);
    Dlg.edFrom->SetValue(QDate(2024, 3, 1));
    Dlg.edTo->SetValue(QDate(2024, 3, 31));
    Dlg.EditClientNumber->setText(QStringLiteral("12345"));
    Dlg.EditFileDescriptor->setText(QStringLiteral("abc"));
    Dlg.edEffectiveDate->SetValue(QDate(2024, 3, 6));
    Dlg.ShowInformation = [&](const QString &Text) { Message = Text; };
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("ach.txt"));
    const auto saved = TfmBaseReportDlg::MailmergeSaveDialog;
    TfmBaseReportDlg::MailmergeSaveDialog = [&](QWidget *, const QString &, const QString &) { return file; };
    try {
        Run();
    } catch (...) {
        TfmBaseReportDlg::MailmergeSaveDialog = saved;
        Dlg.Clock = nullptr;
        throw;
    }
    TfmBaseReportDlg::MailmergeSaveDialog = saved;
    Dlg.Clock = nullptr;
    return GoldenFile::Read(file);
}

// The IC code table of the dialog: code 5 is the one exported.
inline QStringList ExportHomeCodeLines()
{
    return {QStringLiteral("5\tIC1\tFirst Contractor"), QStringLiteral("6\tIC2\tSecond Contractor")};
}

// Invoices 7301 (number 1001, IC code 5, issued 5 March 2024) with an ARC
// booking paid in cash by two client payments, a supplier booking paid by
// card and a Quorvel booking paid by the vendor; 7302 of IC code 6, 7303
// voided and 7304 of the other agency are never listed.
inline void FillICData(const TExecFn &Exec)
{
    const struct {
        int No, Agency;
        const char *Type, *Name;
    } profiles[] = {{1, kExportAgency, "C", "Client One"},
                    {2, kExportAgency, "V", "Air Vendor"},
                    {3, kExportAgency, "V", "Harbour Hotel"},
                    {4, kExportOtherAgency, "C", "Client One"}};
    for (const auto &p : profiles)
        Exec(QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name) values (:P, :A, "
                            ":T, :N)"),
             {{"P", 7300 + p.No}, {"A", p.Agency}, {"T", QString::fromLatin1(p.Type)}, {"N", QString::fromLatin1(p.Name)}});
    for (int a : {kExportAgency, kExportOtherAgency})
        for (auto [type, category] : {std::pair{1, 1}, std::pair{2, 2}})
            Exec(QStringLiteral("insert into TravelType (TravelTypeNo, Agency_LinkNo, TravelCategory_LinkNo, TravelType) "
                                "values (:T, :A, :C, :N)"),
                 {{"T", type}, {"A", a}, {"C", category}, {"N", QStringLiteral("Type %1").arg(type)}});
    const struct {
        int No, Agency, Number, Home;
        const char *Status;
    } invoices[] = {{1, kExportAgency, 1001, 5, "O"},
                    {2, kExportAgency, 1002, 6, "O"},
                    {3, kExportAgency, 1003, 5, "V"},
                    {4, kExportOtherAgency, 1001, 5, "O"}};
    for (const auto &i : invoices)
        Exec(QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, InvoiceNumber, HomeHost_LinkNo, "
                            "Client_LinkNo, IssueDate, PayStatus_LinkCode, InvoiceType_LinkCode) values (:I, :A, :N, :H, "
                            ":C, :D, :S, 'S')"),
             {{"I", 7300 + i.No},
              {"A", i.Agency},
              {"N", i.Number},
              {"H", i.Home},
              {"C", i.Agency == kExportAgency ? 7301 : 7304},
              {"D", QDate(2024, 3, 5)},
              {"S", QString::fromLatin1(i.Status)}});
    const struct {
        int No, Agency, Invoice, Vendor, Type;
        const char *SubmitTo, *ByCard, *Ticket, *Confirm, *Passenger;
        qint64 Fare, Comm;
    } bookings[] = {{11, kExportAgency, 1, 2, 1, "A", "N", "0011234567", "", "SMITH/JOHN", 50000, 5000},
                    {12, kExportAgency, 1, 3, 2, "S", "Y", "", "ABC123-", "SMITH/JANE", 30000, 3000},
                    {13, kExportAgency, 1, 3, 2, "C", "N", "", "AB-C", "SMITH/JOHN", 20000, 2000},
                    {21, kExportAgency, 2, 2, 1, "A", "N", "0019999999", "", "OTHER/IC", 10000, 1000},
                    {31, kExportAgency, 3, 2, 1, "A", "N", "0018888888", "", "VOIDED/ONE", 10000, 1000},
                    {41, kExportOtherAgency, 4, 2, 1, "A", "N", "0017777777", "", "OTHER/AGENCY", 10000, 1000}};
    for (const auto &b : bookings)
        Exec(QStringLiteral("insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, Vendor_LinkNo, "
                            "TravelType_LinkNo, SubmitTo_LinkCode, ClientPaidByCC, StartingTicketNo, ConfirmNo, "
                            "PassengerName, Itinerary, TotalFare, CommAmt, ClientPayStatus_LinkCode, "
                            "VendorPayStatus_LinkCode, DepartDate, ReturnDate) values (:B, :A, :I, :V, :T, :S, :CC, :TK, "
                            ":CF, :PN, 'YYZ-LHR', :F, :C, 'O', 'O', :DD, :RD)"),
             {{"B", 7300 + b.No},
              {"A", b.Agency},
              {"I", 7300 + b.Invoice},
              {"V", 7300 + b.Vendor},
              {"T", b.Type},
              {"S", QString::fromLatin1(b.SubmitTo)},
              {"CC", QString::fromLatin1(b.ByCard)},
              {"TK", QString::fromLatin1(b.Ticket)},
              {"CF", QString::fromLatin1(b.Confirm)},
              {"PN", QString::fromLatin1(b.Passenger)},
              {"F", b.Fare},
              {"C", b.Comm},
              {"DD", QDate(2024, 3, 10)},
              {"RD", QDate(2024, 3, 15)}});
    // Payments: two cash payments of the client on the ARC booking, a card
    // payment of the client on the supplier booking, the vendor's payment on
    // the Quorvel booking.
    const struct {
        int No, Booking, Method, Day;
        const char *Kind;
    } pays[] = {{21, 11, 2, 6, "C"}, {22, 11, 1, 7, "C"}, {23, 12, 3, 8, "C"}, {24, 13, 2, 9, "V"}};
    for (const auto &p : pays) {
        Exec(QStringLiteral("insert into Payment (PaymentNo, Agency_LinkNo, Profile_LinkNo, PayType_LinkNo, "
                            "PayMethod_LinkNo, PaymentDate, Amount, EquivAmount) values (:N, :A, :P, 1, :M, :D, 100, 100)"),
             {{"N", 7300 + p.No},
              {"A", kExportAgency},
              {"P", p.Kind[0] == 'V' ? 7303 : 7301},
              {"M", p.Method},
              {"D", QDateTime(QDate(2024, 3, p.Day), QTime(11, 0))}});
        Exec(QStringLiteral("insert into PayDtl (PayDtlNo, Agency_LinkNo, Payment_LinkNo, Invoice_LinkNo, Booking_LinkNo, "
                            "ProfileType_LinkCode, Amount) values (:K, :A, :P, 7301, :B, :T, 100)"),
             {{"K", 7300 + p.No},
              {"A", kExportAgency},
              {"P", 7300 + p.No},
              {"B", 7300 + p.Booking},
              {"T", QString::fromLatin1(p.Kind)}});
    }
}

// The mail-merge file of IC code 5 up to 31 March 2024, TAB-separated.
inline QByteArray WriteICMailmergeOf(TfmICExportDlg &Dlg)
{
    Dlg.ComboBoxHomeCode->SetHomeNo(5);
    Dlg.DateEdit2->SetValue(QDate(2024, 3, 31));
    Dlg.ComboFormat->setCurrentIndex(1);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("ic.txt"));
    const auto saved = TfmBaseReportDlg::MailmergeSaveDialog;
    TfmBaseReportDlg::MailmergeSaveDialog = [&](QWidget *, const QString &, const QString &) { return file; };
    TDMLocalICExport::MailmergeDelimiter = QStringLiteral("\t");
    try {
        Dlg.GenerateReport(false);
    } catch (...) {
        TfmBaseReportDlg::MailmergeSaveDialog = saved;
        throw;
    }
    TfmBaseReportDlg::MailmergeSaveDialog = saved;
    return GoldenFile::Read(file);
}

// The rows fetched as "invoice/ticket or confirmation/yyyy-mm-dd".
inline QString ICRows(TDMLocalICExport &Dm)
{
    QStringList out;
    TClientDataSet &rows = *Dm.GetMainQueryDataset();
    for (rows.First(); !rows.Eof(); rows.Next())
        out << QStringLiteral("%1/%2/%3")
                   .arg(rows.FieldByName(QStringLiteral("InvoiceNumber"))->AsString(),
                        rows.FieldByName(QStringLiteral("ConfirmNo"))->AsString(),
                        rows.FieldByName(QStringLiteral("InvDate"))->AsDateTime().date().toString(Qt::ISODate));
    rows.First();
    return out.join(u' ');
}
