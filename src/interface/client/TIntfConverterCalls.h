#pragma once

#include "interface/client/TInterfaceImportRecords.h"

#include <QString>

// The converter services interface processing reads a record with and
// dispatches it to: the import records it fills, the lookups its checks
// make, the message rows of the loaded record and the invoice writers.
// TIntfConverterLink answers them from the converter module; the fuzz
// target answers them from fixed values.
class TIntfConverterCalls
{
public:
    virtual ~TIntfConverterCalls() = default;

    virtual TransHdrRec &Header() = 0;
    virtual TBookingRecList &Bookings() = 0;
    virtual DefaultsRec &GetDefaults() = 0;
    virtual void FindTrvlType(const QString &S, TrvlTypes &TType, TrvlCategories &TTCat) = 0;
    virtual double GetConversionRate(const QString &FromCurrency, const QString &ToCurrency) = 0;
    virtual void GetHSTRate(TrvlCategories TvlCategory, const QString &IntlInd, qint64 ClientNo, qint64 VendorNo,
                            const QString &Itin, qint64 &Amount, qint32 &Rate, QString &RuleMsg) = 0;
    virtual void GetQSTRate(TrvlCategories TvlCategory, const QString &IntlInd, qint64 ClientNo, qint64 VendorNo,
                            const QString &Itin, qint64 &Amount, qint32 &Rate, QString &RuleMsg) = 0;

    virtual bool Find_Branch(qint32 &BranchNo, qint32 &ARC_Id, QString &Branch_Id, bool &BranchNoInvalid,
                             bool &ARCNoInvalid) = 0;
    virtual bool CheckDupeInvoiceNo(qint64 InvoiceNo, qint32 Branch, TranTypes InvType) = 0;
    // The invoice a record of the same locator appends to; 0 or below: none.
    virtual qint64 Check_Append_Invoice() = 0;
    virtual bool Find_Client(const QString &ProfileId, qint64 &ClientNo, InfoTypes &ClientType, bool &Active,
                             bool &MultiMatch) = 0;
    virtual bool UpdateEmail(qint64 ClientNo, const QString &Email) = 0;
    virtual void Find_Vendor(const QString &ProfileName, const QString &ProfileId, const QString &AirlineNo,
                             const QString &State, const QString &Zip, const QString &Phone, qint64 &VendorNo,
                             qint32 &VendorCmRate, qint32 TravelCategory, const QString &ChainCode,
                             const QString &PropCode, const QString &CityCode, bool &Active, bool &MultiMatch,
                             bool &MatchPhone, bool MatchVendorStateZip) = 0;
    // A hotel vendor profile made from the record; its number, or a raise
    // when it could not be saved.
    virtual qint64 CreateHotelVendor(const QString &Name, const QString &Address1, const QString &Address2,
                                     const QString &City, const QString &State, const QString &Zip,
                                     const QString &InterfaceId, const QString &Phone, const QString &Fax,
                                     TrvlCategories Category) = 0;
    virtual bool Find_Agent(const QString &AgentId, qint64 &AgentNo, const QString &AgentType, qint32 TrTyp,
                            qint32 &Rate, qint64 &Amount, bool &Active) = 0;
    virtual void ReadAgentRate(qint64 AgentNo, const QString &AgentType, qint32 TrTyp, qint32 &Rate,
                               qint64 &Amount) = 0;
    virtual bool CheckDupeTicketNo(TranTypes InvoiceType, qint64 TicketNo) = 0;
    virtual bool CheckDupeConfirmNo(const QString &ConfirmNo, qint64 VendorNo, const QString &SubmitToCode) = 0;

    // A message row on the loaded record.
    virtual void Log_Interface_Msg(const QString &Msg, qint32 MsgSource, qint32 MsgType, qint32 MsgCategory,
                                   qint64 Interface_LinkNo) = 0;

    virtual void Generate_Invoice() = 0;
    // A pass over records starts: answers kept for one pass are dropped.
    virtual void KeepAnswersForPass() = 0;
    virtual void Append_Invoice() = 0;
    virtual qint32 Update_Invoice(QString &InvoiceNumberList, QString &MsgList, qint64 Source_RecNo) = 0;
    virtual bool FindOrigTicketNo(const QString &TicketNo, qint64 &OrigInvoiceNo, qint64 &OrigBookingNo) = 0;
    virtual void FindBookingToVoid(const QString &TicketNo, const QString &ConfirmNo, qint64 &InvoiceNo,
                                   qint64 &BookingNo, qint64 &InvoiceNumber) = 0;
    virtual bool FindValidBooking(qint64 InvoiceNo) = 0;
    virtual void VoidBooking(qint64 BookingNo) = 0;
    virtual void VoidInvoice(qint64 InvoiceNo) = 0;
};
