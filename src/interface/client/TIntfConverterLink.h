/*
 * Declares the link through which interface processing reaches a real converter module, so that
 * the processor depends on the abstract calls alone. It holds a reference to that module and no
 * data of its own: the header and booking list it hands out belong to the converter and are shared
 * with it. Most overrides forward one call; creating a hotel vendor and voiding an invoice take
 * several steps.
 */
#pragma once

#include "interface/client/TIntfConverterCalls.h"

// A forward declaration is enough because the class keeps just a reference; the converter's full
// header is needed in the implementation file.
class TDMLocalInterface;

// Interface processing's converter services answered by the converter
// module of the processing window (or of an unattended run).
class TIntfConverterLink : public TIntfConverterCalls
{
public:
    // The converter must outlive this object: the reference is bound here and cannot be pointed at
    // another module later.
    explicit TIntfConverterLink(TDMLocalInterface &Converter) : fConverter(Converter) {}

    // References into the converter. A caller that assigns to the header or clears the bookings
    // changes the converter's state at once.
    TransHdrRec &Header() override;
    TBookingRecList &Bookings() override;
    DefaultsRec &GetDefaults() override;
    void FindTrvlType(const QString &S, TrvlTypes &TType, TrvlCategories &TTCat) override;
    double GetConversionRate(const QString &FromCurrency, const QString &ToCurrency) override;
    void GetHSTRate(TrvlCategories TvlCategory, const QString &IntlInd, qint64 ClientNo, qint64 VendorNo,
                    const QString &Itin, qint64 &Amount, qint32 &Rate, QString &RuleMsg) override;
    void GetQSTRate(TrvlCategories TvlCategory, const QString &IntlInd, qint64 ClientNo, qint64 VendorNo,
                    const QString &Itin, qint64 &Amount, qint32 &Rate, QString &RuleMsg) override;
    bool Find_Branch(qint32 &BranchNo, qint32 &ARC_Id, QString &Branch_Id, bool &BranchNoInvalid,
                     bool &ARCNoInvalid) override;
    bool CheckDupeInvoiceNo(qint64 InvoiceNo, qint32 Branch, TranTypes InvType) override;
    qint64 Check_Append_Invoice() override;
    bool Find_Client(const QString &ProfileId, qint64 &ClientNo, InfoTypes &ClientType, bool &Active,
                     bool &MultiMatch) override;
    bool UpdateEmail(qint64 ClientNo, const QString &Email) override;
    void Find_Vendor(const QString &ProfileName, const QString &ProfileId, const QString &AirlineNo,
                     const QString &State, const QString &Zip, const QString &Phone, qint64 &VendorNo,
                     qint32 &VendorCmRate, qint32 TravelCategory, const QString &ChainCode, const QString &PropCode,
                     const QString &CityCode, bool &Active, bool &MultiMatch, bool &MatchPhone,
                     bool MatchVendorStateZip) override;
    // Returns a number above 0 or raises, so a caller needs no test for "not created" but has to
    // be ready for the exception.
    qint64 CreateHotelVendor(const QString &Name, const QString &Address1, const QString &Address2,
                             const QString &City, const QString &State, const QString &Zip,
                             const QString &InterfaceId, const QString &Phone, const QString &Fax,
                             TrvlCategories Category) override;
    bool Find_Agent(const QString &AgentId, qint64 &AgentNo, const QString &AgentType, qint32 TrTyp, qint32 &Rate,
                    qint64 &Amount, bool &Active) override;
    void ReadAgentRate(qint64 AgentNo, const QString &AgentType, qint32 TrTyp, qint32 &Rate,
                       qint64 &Amount) override;
    bool CheckDupeTicketNo(TranTypes InvoiceType, qint64 TicketNo) override;
    bool CheckDupeConfirmNo(const QString &ConfirmNo, qint64 VendorNo, const QString &SubmitToCode) override;
    void Log_Interface_Msg(const QString &Msg, qint32 MsgSource, qint32 MsgType, qint32 MsgCategory,
                           qint64 Interface_LinkNo) override;
    void Generate_Invoice() override;
    void KeepAnswersForPass() override;
    void Append_Invoice() override;
    qint32 Update_Invoice(QString &InvoiceNumberList, QString &MsgList, qint64 Source_RecNo) override;
    bool FindOrigTicketNo(const QString &TicketNo, qint64 &OrigInvoiceNo, qint64 &OrigBookingNo) override;
    void FindBookingToVoid(const QString &TicketNo, const QString &ConfirmNo, qint64 &InvoiceNo, qint64 &BookingNo,
                           qint64 &InvoiceNumber) override;
    bool FindValidBooking(qint64 InvoiceNo) override;
    // Both voids go to the converter's invoice module. The processor voids the booking first and
    // the invoice afterwards, once no valid booking is left on it.
    void VoidBooking(qint64 BookingNo) override;
    void VoidInvoice(qint64 InvoiceNo) override;

private:
    // Not owned; this class never creates or frees the converter.
    TDMLocalInterface &fConverter;
};
