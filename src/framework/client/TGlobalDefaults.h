#pragma once
// The agency's settings as the program reads them everywhere after login, and the
// lookup lists beside the pick lists of TGlobalLookupLists: travel types, UDIDs,
// group names by type, printers. Filled by the login-time loader; main thread only.

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <array>

class TGlobalDefaults
{
public:
    static TGlobalDefaults &Instance();

    QString Title1, Title2, Title3, Title4, Title5;
    int ReceiptBankNo = 1;
    int DisbursementBankNo = 1;
    int CCMerchantBankNo = 1;
    int EFTBankNo = 1;
    int AllowBranch = 0;
    QString Tax1Code, Tax2Code, Tax3Code, Tax4Code, GSTVATTaxCode;
    int Tax1Rate = 0, Tax2Rate = 0, Tax3Rate = 0, Tax4Rate = 0;
    bool Tax1ChargeGST = false, Tax2ChargeGST = false, Tax3ChargeGST = false, Tax4ChargeGST = false;
    int GSTRate = 0, QSTRate = 0, COMMRate = 0;
    // Mail-merge and export delimiter; a tab when the agency set none.
    QString DelimChar = QStringLiteral("\t");
    QString DefaultCurrencyCode;
    QString DefaultCountryCode, DefaultAreaCode;
    // -1 when the agency has none.
    int DefaultGLBr = -1;
    bool AutoCashPay = false, AllowPayMod = false, AutoCkNum = false;
    bool ValidateCCMerch = true;
    bool ForceJEBranch = false, AllowIFBranchId = false, AllowIFBkgAgent = false, AllowIFTktAgent = false;
    QChar JEPrompt;
    bool AllowClientUnapp = false, AllowVendorUnapp = false;
    int QSTOption = 0;
    int QSTMin = 0;
    QString ClientStmtMsg, VendorStmtMsg, AgentStmtMsg;
    bool RecMatchOnId = false;
    bool RecVoidCancelNoShow = false;
    bool AutoAssignInvoiceNum = false;
    bool AllowIFQuorvelExch = false, AllowIFQuorvelCarHotel = false;
    // 0, 1 or 2 as the interface's duplicate checks read them.
    int AllowIFDupeTicketNo = 1, AllowIFDupeConfirmNo = 0, AllowIFDupeServFeeConfirmNo = 1;
    bool AllowIFMultiAgent = false, AllowIFNewClient = false, AllowIFNewAgent = false;
    bool QueryAutoAddNewItems = false;
    bool StmtHdrFmt = false;
    bool TrackVoidPay = false, TrackVoidInv = false;
    bool AutoCreateVendorProfile = false;
    bool NotAllowBlankDupeInterfaceID = false;
    bool IFMatchVendorStateZip = false, AllowNegativeClientVoucher = false;
    bool NoGSTIntlAir = false;
    bool UseGlobalGST = false;
    int WSInvoiceNumberPrepend = 0;

    // The user's default printers and their places in the system list (-1: not found).
    QString ReportPrinterName, CheckPrinterName, LabelPrinterName;
    int ReportPrinterIndex = -1, CheckPrinterIndex = -1, LabelPrinterIndex = -1;

    // The agency's G/L account number range.
    qint32 GLMin = 0, GLMax = 99999999;

    // The payment method the payment dialog offers first; -1 none.
    int LastPaymentMethod = -1;

    // Travel type names in TravelTypeNo order; names and numbers in SortNo order.
    QStringList TravelTypeList;
    QStringList SortedTravelTypeList;
    QList<int> SortedTravelTypeNoList;
    // Each sorted type's DefaultSubmitTo code ("A", "S", "C"; empty when none).
    QStringList SortedTravelTypeSubmitToList;

    struct TNumberedText
    {
        QString Text;
        qint64 No = 0;
        bool operator==(const TNumberedText &O) const { return Text == O.Text && No == O.No; }
    };
    QStringList UDIDDescList;
    QList<TNumberedText> UDIDDescNoList;
    QStringList ActiveUDIDDescList;
    QList<TNumberedText> ActiveUDIDDescNoList;
    QList<TNumberedText> ActiveUDIDNoList;

    // Active group names by group type 1 to 15 (index 0 unused), sorted.
    std::array<QStringList, 16> GroupNameLists;
    const QStringList &GroupNames(int GroupType) const;

    // As before the first login.
    void Clear();
};
