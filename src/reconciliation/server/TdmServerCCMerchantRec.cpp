/*
 * Lists card payments with their processor, invoice and booking data, saves clearing marks made by
 * hand, and runs a charge in two steps. GetData folds the joined rows into one record per payment
 * with its charges nested inside. BeginCharge opens an attempt row and hands out the full card
 * text; RecordChargeResult must follow and closes that attempt, clearing the payment when it was
 * approved. An attempt with no outcome is the state they share: the list shows it as pending and a
 * new charge is refused unless resending is asked for. The log text written at the end is what the
 * list later parses.
 */
#include "reconciliation/server/TdmServerCCMerchantRec.h"

#include "database/permissions/KDVUserPermissions.h"
#include "database/session/BaseDatabaseDM.h"
#include "foundation/sql/SQLParamSource.h"
#include "foundation/sql/SQLProcs.h"
#include "foundation/text/CreditCardFuncs.h"
#include "framework/server/ServerModuleRegistration.h"
#include "framework/server/ServerSQL.h"
#include "platform/Exception.h"
#include "platform/TClock.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/FieldDefs.h"
#include "platform/dataset/FieldValue.h"
#include "platform/dataset/Params.h"

#include <QSet>

VESKO_REGISTER_SERVER_MODULE(TdmServerCCMerchantRec)

namespace
{
// Upper limit for the card text once an approval is appended, equal to the width of the CkCCNo
// field. CardTextWithApproval leaves the approval out rather than exceed it.
constexpr int CardTextSize = 35;

// A null that still carries the date-time type. A plain QVariant() has no type, so a date
// parameter bound with it would no longer say what it is.
QVariant NullDate()
{
    return QVariant(QMetaType(QMetaType::QDateTime));
}

// The rows a card-merchant list and a charge may touch.
const char *const kItemConditions[] = {"(Y.CCDataMasked='N')", "(Y.Voided Is Null Or Y.Voided='N')",
                                       "Y.PayMethod_LinkNo=5",
                                       "Cast(F_Mid(F_FixCCNo(Y.CkCCNo),0,29) As VarChar(30))<>''"};

// " In ('0','1','3')", " Not In (...)" or "<>'2'" as the window's check
// list writes it; only card-type numbers get through.
QVariantList CardTypeValues(const QString &Condition, bool &Negate)
{
    // The text is peeled from the left: "Not In ('0','1','3')" sets Negate and leaves "In
    // ('0','1','3')", then "('0','1','3')", then the bare items, giving 0, 1 and 3. "<>'2'" gives
    // 2 with Negate set. A bare number with no operator is read like "=".
    QString text = Condition.trimmed();
    Negate = false;
    if (text.startsWith(QLatin1String("not "), Qt::CaseInsensitive)) {
        Negate = true;
        text = text.mid(4).trimmed();
    }
    if (text.startsWith(QLatin1String("in"), Qt::CaseInsensitive))
        text = text.mid(2).trimmed();
    else if (text.startsWith(QLatin1String("<>"))) {
        // Toggled, not set, because a leading "not" may already have turned it on: "not <>'2'"
        // ends as a plain match on 2.
        Negate = !Negate;
        text = text.mid(2).trimmed();
    } else if (text.startsWith(QLatin1Char('=')))
        text = text.mid(1).trimmed();
    // The brackets go only as a pair. A single one stays attached to its item, which then fails
    // the number test below and raises the exception.
    if (text.startsWith(QLatin1Char('(')) && text.endsWith(QLatin1Char(')')))
        text = text.mid(1, text.size() - 2);
    QVariantList values;
    // Empty parts are dropped, so "1,,2" gives two values and "In ()" gives an empty list. A part
    // made of blanks is not empty and is refused as no number.
    for (const QString &item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        QString number = item.trimmed();
        // The length test makes sure the opening and closing quotes are two different characters;
        // a lone quote would otherwise pass as both.
        if (number.size() >= 2 && number.startsWith(QLatin1Char('\'')) && number.endsWith(QLatin1Char('\'')))
            number = number.mid(1, number.size() - 2);
        bool ok = false;
        const int n = number.toInt(&ok);
        if (!ok)
            throw Exception(QStringLiteral("Invalid Card Type Condition: ") + Condition);
        // The parsed integer goes out, not the text, so nothing of the incoming condition reaches
        // the SQL as written.
        values << n;
    }
    return values;
}
} // namespace

void TdmServerCCMerchantRec::CreateFieldDefs(TFieldDefs &FieldDefs)
{
    FieldDefs.Add(QStringLiteral("PaymentDate"), ftDateTime);
    FieldDefs.Add(QStringLiteral("Amount"), ftLargeint);
    FieldDefs.Add(QStringLiteral("FixedCCNo"), ftString, 30);
    FieldDefs.Add(QStringLiteral("CkCCNo"), ftString, 35);
    // GetData fills this and CkCCNo with the same masked text. InternalProcessUpdates sends this
    // one back as the old value, to detect a card text changed since listing.
    FieldDefs.Add(QStringLiteral("CkCCNoMasked"), ftString, 35);
    FieldDefs.Add(QStringLiteral("PaymentNo"), ftLargeint);
    FieldDefs.Add(QStringLiteral("PayType_LinkNo"), ftInteger);
    FieldDefs.Add(QStringLiteral("Remarks"), ftString, 512);
    FieldDefs.Add(QStringLiteral("Name"), ftString, 80);
    FieldDefs.Add(QStringLiteral("DateCleared"), ftDateTime);
    FieldDefs.Add(QStringLiteral("CCCode"), ftString, 10);
    FieldDefs.Add(QStringLiteral("CCType_LinkNo"), ftInteger);
    FieldDefs.Add(QStringLiteral("Branch_LinkNo"), ftInteger);
    FieldDefs.Add(QStringLiteral("ccprocessortype_LinkNo"), ftInteger);
    FieldDefs.Add(QStringLiteral("processortypename"), ftString, 25);
    FieldDefs.Add(QStringLiteral("Rate"), ftInteger);
    FieldDefs.Add(QStringLiteral("TranFee"), ftInteger);
    FieldDefs.Add(QStringLiteral("ccp_profileno"), ftLargeint);
    FieldDefs.Add(QStringLiteral("ccp_profilename"), ftString, 80);
    FieldDefs.Add(QStringLiteral("veskoreference"), ftInteger);
    FieldDefs.Add(QStringLiteral("timeout"), ftInteger);
    FieldDefs.Add(QStringLiteral("processortypeurl"), ftString, 128);
    FieldDefs.Add(QStringLiteral("Address1"), ftString, 80);
    FieldDefs.Add(QStringLiteral("Address2"), ftString, 80);
    FieldDefs.Add(QStringLiteral("City"), ftString, 80);
    FieldDefs.Add(QStringLiteral("State"), ftString, 30);
    FieldDefs.Add(QStringLiteral("Zip"), ftString, 12);
    // GetData cuts the message to this width before storing it.
    FieldDefs.Add(QStringLiteral("AuthResultMsg"), ftString, 80);
    // Stays unset when the newest charge log tells no result; otherwise 1 for approved and 2 for
    // failed, as ParseChargeLog decides. On saving, a 1 makes InternalProcessUpdates add the
    // approval to the stored card text.
    FieldDefs.Add(QStringLiteral("AuthResult"), ftInteger);
    FieldDefs.Add(QStringLiteral("Bank_LinkNo"), ftInteger);
    FieldDefs.Add(QStringLiteral("InvoiceNumber"), ftLargeint);
    FieldDefs.Add(QStringLiteral("InvoiceBranch"), ftInteger);
    FieldDefs.Add(QStringLiteral("glbranch_linkno"), ftInteger);
    FieldDefs.Add(QStringLiteral("PassengerName"), ftString, 150);
    FieldDefs.Add(QStringLiteral("TicketConfirmNo"), ftString, 40);
    FieldDefs.Add(QStringLiteral("VendorName"), ftString, 80);
    FieldDefs.Add(QStringLiteral("Itinerary"), ftString, 85);
    FieldDefs.Add(QStringLiteral("TravelCategory_LinkNo"), ftInteger);
    FieldDefs.Add(QStringLiteral("PNRLocator"), ftString, 20);
    FieldDefs.Add(QStringLiteral("DepartDate"), ftDateTime);
    FieldDefs.Add(QStringLiteral("StartingTicketNo"), ftString, 10);
    FieldDefs.Add(QStringLiteral("FlownCarrier"), ftString, 85);
    // Text, not a number, so that a leading zero survives: "125" is stored as "0125".
    FieldDefs.Add(QStringLiteral("ExpDate"), ftString, 4);
    // 1 while a charge was begun and no result is recorded, else 0.
    FieldDefs.Add(QStringLiteral("ChargePending"), ftInteger);
    // Every charge of the item, oldest first: a declined charge tried again stays on record.
    TFieldDefs &charges = FieldDefs.Add(QStringLiteral("ChangeLog"), ftDataSet).ChildDefs();
    // Holds the whole log description of the charge, processor name included, and not just the
    // code.
    charges.Add(QStringLiteral("CCApprovalCode"), ftString, 128);
    charges.Add(QStringLiteral("Time_Stamp"), ftDateTime);
}

void TdmServerCCMerchantRec::CreateParams(TParams &Params)
{
    TdmBaseDSUpdateProvider::CreateParams(Params);
    for (const char *name : {"DateCleared1", "DateCleared2", "PaymentDate1", "PaymentDate2"})
        Params.CreateParam(ftDateTime, QString::fromLatin1(name));
    for (const char *name : {"Bank_LinkNo", "BranchNo", "ProcessorType"})
        Params.CreateParam(ftInteger, QString::fromLatin1(name));
    // A string because it carries a whole condition such as "<>'2'", which CardTypeValues takes
    // apart.
    Params.CreateParam(ftString, QStringLiteral("CCType"));
    Params.CreateParam(ftLargeint, QStringLiteral("ChargeAmt"));
    // Three states matter: null lists both cleared and uncleared payments, true the cleared ones,
    // false the uncleared ones.
    Params.CreateParam(ftBoolean, QStringLiteral("Cleared"));
    Params.CreateParam(ftLargeint, QStringLiteral("PaymentNo"));
    Params.CreateParam(ftInteger, QStringLiteral("Format"));
}

// Builds the conditions from the parameters, runs one query and folds its rows in a single pass.
// The pass relies on the query's order by payment number, then charge time.
void TdmServerCCMerchantRec::GetData(TClientDataSet &DataSet, TDataSet *SourceQuery)
{
    TdmBaseDSUpdateProvider::GetData(DataSet, SourceQuery);
    TBaseDatabaseDataModule &dm = DatabaseDM();
    // Over the transport the dates may arrive as text; the database wants dates.
    TSQLParamMap dates;
    for (const char *name : {"DateCleared1", "DateCleared2", "PaymentDate1", "PaymentDate2"}) {
        const QString n = QString::fromLatin1(name);
        // An invalid date and the zero date-time, 30 December 1899, both count as not given. The
        // first date that limits the list is therefore 31 December 1899.
        const bool given = !IsParamNull(n) && GetParamAsDateTime(n).isValid() &&
                           GetParamAsDateTime(n).date() > QDate(1899, 12, 30);
        if (given)
            m_params.ParamByName(n).SetAsDateTime(GetParamAsDateTime(n));
        // The map for the range builder gets an entry for each of the four names, with an empty
        // value when the date is not given, so it agrees with the test above and not with the raw
        // parameter.
        dates.Set(n, given ? QVariant(GetParamAsDateTime(n)) : QVariant());
    }
    // Both are members that outlive the call. Without clearing, a second request would still be
    // limited by the conditions of the first.
    WhereSQL.clear();
    GeneratedParams.clear();
    // BeginCharge appends the same list to its own query, so a payment these conditions keep out
    // of the list cannot be charged either. A condition added to the array affects both.
    for (const char *c : kItemConditions)
        AddWhere(QString::fromLatin1(c));
    AddWhere(QStringLiteral("Y.Agency_LinkNo=:AgencyNo"));
    if (!IsParamNull(QStringLiteral("Bank_LinkNo")))
        AddWhere(QStringLiteral("Y.Bank_LinkNo=:Bank_LinkNo"));
    if (!IsParamNull(QStringLiteral("BranchNo")))
        AddWhere(QStringLiteral("Y.Branch_LinkNo=:BranchNo"));
    // Applies on top of a requested branch: asking for one BranchNo does not lift the limit on
    // which branches the user may see.
    AddBranchRestrictionWhere(QStringLiteral("Y.Branch_LinkNo"));
    // Zero or less means no filter. With a filter set, payments without a matching processor row
    // drop out, because the left join leaves null in that column and null equals nothing.
    if (!IsParamNull(QStringLiteral("ProcessorType")) && GetParamAsInteger(QStringLiteral("ProcessorType")) > 0)
        AddWhere(QStringLiteral("CCPC.CCProcessorType_LinkNo=:ProcessorType"));
    const QString ccType = IsParamNull(QStringLiteral("CCType")) ? QString() : GetParamAsString(QStringLiteral("CCType"));
    if (!ccType.trimmed().isEmpty()) {
        bool negate = false;
        const QVariantList values = CardTypeValues(ccType, negate);
        AddWhere(ServerSQL::BoundInList(QStringLiteral("L.CCType_LinkNo"), QStringLiteral("CCTYPE_V"), values, negate,
                                        GeneratedParams));
    }
    // ChargeAmt is an upper limit and zero the lower one: 5000 lists amounts from 0 to 5000, but
    // neither 5001 nor -200.
    if (!IsParamNull(QStringLiteral("ChargeAmt")))
        AddWhere(QStringLiteral("Y.Amount Between 0 And :ChargeAmt"));
    const QString clearedRange = SQLProcs::DateRangeWhere(QStringLiteral("Y.DateCleared"), dates,
                                                          QStringLiteral("DateCleared1"), QStringLiteral("DateCleared2"),
                                                          true, dm.DBType());
    // A null clearing date can never fall inside a range, so uncleared payments are added back by
    // the "is null" part. Without it, giving a clearing range would hide everything still to be
    // charged.
    if (IsParamNull(QStringLiteral("Cleared"))) {
        AddWhere(clearedRange.isEmpty() ? QString() : QStringLiteral("((") + clearedRange +
                                                          QStringLiteral(") or Y.DateCleared is null)"));
    } else if (GetParamAsBoolean(QStringLiteral("Cleared"))) {
        // A range already excludes null dates, so the explicit "not null" is needed only when no
        // range was given.
        AddWhere(clearedRange.isEmpty() ? QStringLiteral("Y.DateCleared is not null") : clearedRange);
    } else {
        // The clearing range is ignored here, since an uncleared payment has no date to compare.
        AddWhere(QStringLiteral("Y.DateCleared Is Null"));
    }
    AddWhere(SQLProcs::DateRangeWhere(QStringLiteral("Y.PaymentDate"), dates, QStringLiteral("PaymentDate1"),
                                      QStringLiteral("PaymentDate2"), true, dm.DBType()));
    if (!IsParamNull(QStringLiteral("PaymentNo")))
        AddWhere(QStringLiteral("y.PaymentNo=:PaymentNo"));

    // The processor row of the payment's own branch wins over the one for
    // every branch (-1).
    const QString sql = QStringLiteral(
        "Select Y.PaymentNo, Y.PaymentDate, Y.Amount, Y.CkCCNo, Y.CkCCNoEncrypt, Y.PayType_LinkNo, Y.Remarks, "
        "P.Name, Y.DateCleared, T.Code CCCode, L.CCType_LinkNo, Y.Branch_LinkNo, CCPC.CCProcessorType_LinkNo, "
        "CCPT.ProcessorTypeName, CCPT.ProcessorTypeURL, Cast(CCPC.Rate As Integer) Rate, Cast(CCPC.TranFee As Integer) TranFee, "
        "CCPP.ProfileNo CCP_ProfileNo, CCPP.Name CCP_ProfileName, CCP.VeskoReference, CCP.Timeout, "
        "A.Address1, A.Address2, A.City, A.State, A.Zip, Y.Bank_LinkNo, I.InvoiceNumber, I.Branch_LinkNo InvoiceBranch, "
        "BR.GLBranch_LinkNo, B.PassengerName, B.CalcTicketConfirmNo TicketConfirmNo, PV.Name VendorName, B.Itinerary, "
        "TT.TravelCategory_LinkNo, I.RecordLocator PNRLocator, B.DepartDate, B.StartingTicketNo, B.FlownCarrier, "
        "CL.Description ChargeLog, CL.Time_Stamp ChargeTime, CL.ChangeLogNo ChargeLogNo, CA.Outcome, CA.AttemptNo "
        "From Payment Y "
        "Left Join Profile P On P.ProfileNo=Y.Profile_LinkNo "
        "Left Join AddrInstance AI On AI.Profile_LinkNo=P.ProfileNo And AI.AddrType_LinkNo=1 "
        "Left Join Address A On A.AddressNo=AI.Address_LinkNo "
        "Left Join CCNo_Lookup L On L.CCNo=Cast(F_Mid(F_FixCCNo(Y.CkCCNo)||'00',0,2) As Integer) "
        "Left Join CCTypes T On T.TypeNo=L.CCType_LinkNo "
        "Left Join CCProcessorCards CCPC On CCPC.Bank_LinkNo=Y.Bank_LinkNo And CCPC.CCType_LinkNo=L.CCType_LinkNo "
        "And CCPC.Agency_LinkNo=Y.Agency_LinkNo And (CCPC.Branch_LinkNo=Y.Branch_LinkNo Or (CCPC.Branch_LinkNo=-1 "
        "And Not Exists (Select 1 From CCProcessorCards C2 Where C2.Bank_LinkNo=Y.Bank_LinkNo "
        "And C2.CCType_LinkNo=L.CCType_LinkNo And C2.Agency_LinkNo=Y.Agency_LinkNo And C2.Branch_LinkNo=Y.Branch_LinkNo))) "
        "Left Join CCProcessors CCP On CCP.Bank_LinkNo=CCPC.Bank_LinkNo And "
        "CCP.CCProcessorType_LinkNo=CCPC.CCProcessorType_LinkNo And CCP.Branch_LinkNo=CCPC.Branch_LinkNo "
        "And CCP.Agency_LinkNo=CCPC.Agency_LinkNo "
        "Left Join CCProcessorTypes CCPT On CCPT.ProcessorTypeNo=CCP.CCProcessorType_LinkNo "
        "Left Join Profile CCPP On CCPP.ProfileNo=CCP.Profile_LinkNo "
        "Left Join PayDtl PD On PD.PayDtlNo=(Select Min(PD2.PayDtlNo+0) From PayDtl PD2 Where "
        "PD2.Payment_LinkNo=Y.PaymentNo) "
        "Left Join Invoice I On I.InvoiceNo=PD.Invoice_LinkNo "
        "Left Join Branch BR On BR.BranchNo=I.Branch_LinkNo And BR.Agency_LinkNo=Y.Agency_LinkNo "
        "Left Join Booking B On B.BookingNo=PD.Booking_LinkNo "
        "Left Join Profile PV On PV.ProfileNo=B.Vendor_LinkNo "
        "Left Join TravelType TT On TT.TravelTypeNo=B.TravelType_LinkNo And TT.Agency_LinkNo=Y.Agency_LinkNo "
        "Left Join ChangeLog CL On CL.TableName='PAYMENT' And CL.RecNo=Y.PaymentNo And CL.LogAction='Charge' "
        "And CL.Agency_LinkNo=Y.Agency_LinkNo "
        "Left Join CCChargeAttempt CA On CA.Payment_LinkNo=Y.PaymentNo And CA.Agency_LinkNo=Y.Agency_LinkNo ") +
                        SQLProcs::WhereClause(WhereSQL, QStringLiteral("AND")) +
                        QStringLiteral(" Order By Y.PaymentNo, CL.Time_Stamp, CL.ChangeLogNo");
    TModuleQuery &q = DetailQuery;
    q.SetSQL(ExpandMacros(sql));
    AssignProviderParams(q, true);
    LogQueryStart(q);
    LogQueryParams(q);
    OpenQuery(q, true);
    // Copied by name without change, so each name has to exist both as a column of the select and
    // as a field definition. The card texts, expiry and pending mark are left out because they are
    // worked out per payment below.
    const QStringList copied{QStringLiteral("PaymentNo"),       QStringLiteral("PaymentDate"),
                             QStringLiteral("Amount"),          QStringLiteral("PayType_LinkNo"),
                             QStringLiteral("Remarks"),         QStringLiteral("Name"),
                             QStringLiteral("DateCleared"),     QStringLiteral("CCCode"),
                             QStringLiteral("CCType_LinkNo"),   QStringLiteral("Branch_LinkNo"),
                             QStringLiteral("CCProcessorType_LinkNo"), QStringLiteral("ProcessorTypeName"),
                             QStringLiteral("Rate"),            QStringLiteral("TranFee"),
                             QStringLiteral("CCP_ProfileNo"),   QStringLiteral("CCP_ProfileName"),
                             QStringLiteral("VeskoReference"),  QStringLiteral("Timeout"),
                             QStringLiteral("ProcessorTypeURL"),
                             QStringLiteral("Address1"),        QStringLiteral("Address2"),
                             QStringLiteral("City"),            QStringLiteral("State"),
                             QStringLiteral("Zip"),             QStringLiteral("Bank_LinkNo"),
                             QStringLiteral("InvoiceNumber"),   QStringLiteral("InvoiceBranch"),
                             QStringLiteral("GLBranch_LinkNo"), QStringLiteral("PassengerName"),
                             QStringLiteral("TicketConfirmNo"), QStringLiteral("VendorName"),
                             QStringLiteral("Itinerary"),       QStringLiteral("TravelCategory_LinkNo"),
                             QStringLiteral("PNRLocator"),      QStringLiteral("DepartDate"),
                             QStringLiteral("StartingTicketNo"), QStringLiteral("FlownCarrier")};
    // -1 means no payment has been started yet, which lets finishRow return at once on its first
    // call.
    qint64 lastNo = -1;
    // Text of the newest charge of the current payment; it alone decides AuthResult, whatever the
    // earlier charges said.
    QString lastLog;
    struct TCharge
    {
        QVariant Text, Time;
    };
    QList<TCharge> charges;
    // Log numbers already taken for the current payment, so that a charge repeated by the join is
    // added once.
    QSet<qint64> chargeNos;
    // Completes the payment being built. It runs when the payment number changes and once after
    // the loop, and it needs the dataset to be still on that payment's unposted row.
    auto finishRow = [&] {
        if (lastNo < 0)
            return;
        int result = 0;
        QString message;
        ParseChargeLog(lastLog, result, message);
        // With result 0 both fields stay null, so a payment never charged differs from one
        // approved or failed.
        if (result != 0) {
            DataSet.FieldByName(QStringLiteral("AuthResult"))->SetAsInteger(result);
            DataSet.FieldByName(QStringLiteral("AuthResultMsg"))->SetAsString(message.left(80));
        }
        // The payment row is posted before any nested row is added, then reopened with Edit for
        // its charges and posted again. A payment without charges is finished by this first Post.
        DataSet.Post();
        if (charges.isEmpty())
            return;
        // The cast relies on CreateFieldDefs declaring ChangeLog as ftDataSet; the two must be
        // changed together.
        TClientDataSet *nested =
            static_cast<TDataSetField *>(DataSet.FieldByName(QStringLiteral("ChangeLog")))->NestedDataSet();
        DataSet.Edit();
        for (const TCharge &c : charges) {
            nested->Append();
            nested->FieldByName(QStringLiteral("CCApprovalCode"))->SetValue(c.Text);
            nested->FieldByName(QStringLiteral("Time_Stamp"))->SetValue(c.Time);
            nested->Post();
        }
        DataSet.Post();
        // Appending left the nested cursor on the newest charge; this puts it back on the oldest.
        nested->First();
    };
    try {
        for (TQueryResultDataSet &rows = *q.Rows(); !rows.Eof(); rows.Next()) {
            const qint64 no = rows.FieldByName(QStringLiteral("PaymentNo"))->AsLargeInt();
            // A new number starts a new record, the same number only adds charges. For rows 7, 7,
            // 8 the first appends payment 7, the second may add another charge to it, and the
            // third finishes 7 and appends 8.
            if (no != lastNo) {
                // Must come before the resets and the Append, because it still reads the log and
                // charges of the previous payment and writes to its row.
                finishRow();
                lastNo = no;
                lastLog.clear();
                charges.clear();
                chargeNos.clear();
                DataSet.Append();
                for (const QString &name : copied)
                    DataSet.FieldByName(name)->SetValue(rows.FieldByName(name)->Value());
                // The list shows the stored masked text; only the expiry is
                // taken from the full one.
                const QString masked = rows.FieldByName(QStringLiteral("CkCCNo"))->AsString();
                DataSet.FieldByName(QStringLiteral("CkCCNo"))->SetAsString(masked);
                DataSet.FieldByName(QStringLiteral("CkCCNoMasked"))->SetAsString(masked);
                // The full card text is deciphered just to read the expiry from it and is not
                // copied into the dataset. Payments without a cipher get no ExpDate.
                const QVariant cipher = rows.FieldByName(QStringLiteral("CkCCNoEncrypt"))->Value();
                if (!cipher.isNull()) {
                    const QString expiry = CreditCardFuncs::ParseCardExpiry(dm.DecryptBytes(cipher));
                    if (!expiry.isEmpty())
                        DataSet.FieldByName(QStringLiteral("ExpDate"))
                            ->SetAsString(expiry.rightJustified(4, QLatin1Char('0')));
                }
                // Sent before without a recorded result: the charge may have gone through.
                TField *attempt = rows.FieldByName(QStringLiteral("AttemptNo"));
                // The left join gives a null Outcome both for an open attempt and for no attempt
                // at all, so AttemptNo has to tell the two apart.
                DataSet.FieldByName(QStringLiteral("ChargePending"))
                    ->SetAsInteger(!attempt->IsNull() && rows.FieldByName(QStringLiteral("Outcome"))->IsNull() ? 1 : 0);
            }
            // Each charge comes once per charge attempt row of the join.
            TField *logNo = rows.FieldByName(QStringLiteral("ChargeLogNo"));
            // A null log number comes from the left join when the payment has no charge, and adds
            // nothing.
            if (!logNo->IsNull() && !chargeNos.contains(logNo->AsLargeInt())) {
                chargeNos.insert(logNo->AsLargeInt());
                TField *log = rows.FieldByName(QStringLiteral("ChargeLog"));
                charges << TCharge{log->Value(), rows.FieldByName(QStringLiteral("ChargeTime"))->Value()};
                // Overwritten by each later charge, so the newest one remains. A charge with a
                // null description empties it, and the result of an older charge is not shown in
                // its place.
                lastLog = log->IsNull() ? QString() : log->AsString();
            }
            // Stays inside the try, so an exception raised here takes the same way out as a failed
            // read.
            CheckCancelQuery(DataSet.RecordCount());
        }
        // No further row follows the last payment to trigger its completion. When the query gave
        // no rows, this returns without posting.
        finishRow();
    } catch (...) {
        // The failure may come in the middle of a payment or just after a Post; only a row still
        // being inserted or edited is dropped. Payments posted earlier remain in the dataset.
        if (DataSet.State() != dsBrowse)
            DataSet.Cancel();
        q.Close();
        throw;
    }
    q.Close();
    DataSet.First();
}

void TdmServerCCMerchantRec::ParseChargeLog(const QString &Description, int &Result, QString &Message)
{
    Result = 0;
    Message.clear();
    // These markers must match the text RecordChargeResult writes. "Processor=X, Failed,
    // Error=Declined" gives 2 and "Declined"; "Processor=X, Authorization=A123" gives 1 and
    // "A123".
    const QString failed = QStringLiteral(", Failed, Error=");
    const QString approved = QStringLiteral("Authorization=");
    const int f = Description.indexOf(failed);
    // Failure is looked for first, so an error message that itself contains "Authorization=" is
    // still read as a failure.
    if (f >= 0) {
        Result = 2;
        Message = Description.mid(f + failed.size());
        return;
    }
    // Text with neither marker leaves Result at 0 and Message empty.
    const int a = Description.indexOf(approved);
    if (a >= 0) {
        Result = 1;
        Message = Description.mid(a + approved.size()).trimmed();
    }
}

// Returns the card text unchanged when there is nothing to add, and WriteApprovedCard takes an
// unchanged text as nothing to write.
QString TdmServerCCMerchantRec::CardTextWithApproval(const QString &CardText, const QString &Approval)
{
    if (Approval.isEmpty())
        return CardText;
    // The slash is part of the comparison, so the approval counts as present only as a whole last
    // part: "/9123" does not end with "/123".
    const QString tail = QLatin1Char('/') + Approval;
    if (CardText.endsWith(tail))
        return CardText;
    const QString text = CardText + tail;
    // A 28-character text with a 6-character approval makes 28+1+6=35 and fits; one of 29
    // characters would make 36 and comes back without the approval, never cut short.
    return text.size() > CardTextSize ? CardText : text;
}

void TdmServerCCMerchantRec::BeforeApplyUpdates()
{
    TdmBaseDSUpdateProvider::BeforeApplyUpdates();
    // A hand mark writes only the clearing date (and remarks when edited),
    // and only when the payment is still as it was listed.
    UpdateQuery.SetSQL(QStringLiteral(
        "update payment set datecleared=:datecleared where paymentno=:paymentno and agency_linkno=:AgencyNo "
        "and amount=:oldamount and coalesce(ckccno,'')=:oldckccno and paymethod_linkno=5 "
        "and (voided is null or voided='N') and ((datecleared is null and :oldcleared=0) or datecleared=:olddatecleared)"));
}

void TdmServerCCMerchantRec::InternalProcessUpdates(TDataSet *SourceDS, TClientDataSet &DeltaDS,
                                                    const QString &ProviderName, bool &Applied,
                                                    TUpdateKind UpdateKind)
{
    Q_UNUSED(SourceDS);
    Q_UNUSED(ProviderName);
    // Set before the kind is checked, so inserted and deleted rows are reported as handled while
    // nothing is written for them.
    Applied = true;
    if (UpdateKind != ukModify)
        return;
    // Gives the value as it was listed. An unassigned old value falls back to the field's value,
    // whereas a null old value is a real one and is kept.
    auto old = [&](const char *Name) {
        TField &f = *DeltaDS.FieldByName(QString::fromLatin1(Name));
        return VarIsUnassigned(f.OldValue()) ? GetFieldValue(f) : f.OldValue();
    };
    const QVariant key = old("PaymentNo");
    const QVariant cleared = GetFieldValue(*DeltaDS.FieldByName(QStringLiteral("DateCleared")));
    const QVariant oldCleared = old("DateCleared");
    const bool wasCleared = !oldCleared.isNull() && !VarIsUnassigned(oldCleared);
    // An emptied date is written as a typed null, which takes the clearing mark off again.
    UpdateQuery.SetParam(QStringLiteral("datecleared"), cleared.isNull() || VarIsUnassigned(cleared)
                                                            ? NullDate()
                                                            : QVariant(FieldValue::ToDateTime(ftDateTime, cleared)));
    UpdateQuery.SetParam(QStringLiteral("paymentno"), key);
    UpdateQuery.SetParam(QStringLiteral("oldamount"), old("Amount"));
    // The listed text came from the stored CkCCNo, so the two can be compared directly. A null
    // turns into an empty string here, matching the coalesce in the statement.
    UpdateQuery.SetParam(QStringLiteral("oldckccno"), old("CkCCNoMasked").toString());
    // In SQL a null date does not equal a null parameter, so "was not cleared" needs this flag of
    // its own; the date comparison serves the payments that were cleared.
    UpdateQuery.SetParam(QStringLiteral("oldcleared"), wasCleared ? 1 : 0);
    UpdateQuery.SetParam(QStringLiteral("olddatecleared"),
                         wasCleared ? QVariant(FieldValue::ToDateTime(ftDateTime, oldCleared)) : NullDate());
    SetAgencyParam(UpdateQuery);
    // No row means the payment no longer matches what was listed, for example a changed amount or
    // a mark set by someone else. The exception comes before remarks or card text are touched.
    if (ExecuteQuery(UpdateQuery) != 1)
        throw Exception(QStringLiteral("Error Updating Payment"));
    TField &remarks = *DeltaDS.FieldByName(QStringLiteral("Remarks"));
    // Unassigned means the remarks were not edited and are left alone; null means they were
    // emptied, and is written.
    if (!VarIsUnassigned(remarks.NewValue())) {
        TModuleQuery q(QStringLiteral("RemarksQuery"), true);
        q.SetSQL(QStringLiteral("update payment set remarks=:remarks where paymentno=:paymentno and agency_linkno=:AgencyNo"));
        const QVariant text = remarks.NewValue();
        q.SetParam(QStringLiteral("remarks"), text.isNull() ? QVariant(QMetaType(QMetaType::QString)) : text);
        q.SetParam(QStringLiteral("paymentno"), key);
        SetAgencyParam(q);
        ExecuteQuery(q);
    }
    // An approval read from the change log whose code the stored card text
    // does not carry yet.
    TField &result = *DeltaDS.FieldByName(QStringLiteral("AuthResult"));
    // The result comes from the list, so an approved payment reaches this on each later edit too.
    // WriteApprovedCard then finds the approval already there and writes nothing.
    if (GetFieldValue(result).toInt() == 1)
        WriteApprovedCard(key.toLongLong(), GetFieldValue(*DeltaDS.FieldByName(QStringLiteral("AuthResultMsg"))).toString());
}

// Adds the approval to the full card text and stores it again, masked and enciphered. It starts no
// transaction itself; RecordChargeResult calls it inside its own.
void TdmServerCCMerchantRec::WriteApprovedCard(qint64 PaymentNo, const QString &Approval)
{
    TBaseDatabaseDataModule &dm = DatabaseDM();
    TModuleQuery read(QStringLiteral("CardQuery"));
    read.SetSQL(QStringLiteral("select CkCCNoEncrypt from Payment where PaymentNo=:PaymentNo and Agency_LinkNo=:AgencyNo"));
    read.SetParam(QStringLiteral("PaymentNo"), PaymentNo);
    SetAgencyParam(read);
    OpenQuery(read, false);
    QVariant cipher;
    if (!read.Rows()->Eof())
        cipher = read.Rows()->FieldByName(QStringLiteral("CkCCNoEncrypt"))->Value();
    read.Close();
    // Covers a missing payment as well as one without a cipher; both end quietly, as there is no
    // full text to extend.
    if (cipher.isNull())
        return;
    const QString card = dm.DecryptBytes(cipher);
    const QString text = CardTextWithApproval(card, Approval);
    if (text == card)
        return;
    TModuleQuery write(QStringLiteral("CardUpdate"), true);
    write.SetSQL(QStringLiteral("update payment set CKCCNo=:CKCCNo, ckccnoencrypt=:ckccnoencrypt where "
                                "paymentno=:paymentno and agency_linkno=:AgencyNo"));
    // Both columns are made from the same text in one statement, so the masked form shown in the
    // list stays in step with the enciphered one.
    write.SetParam(QStringLiteral("CKCCNo"), dm.MaskNo(text, true));
    write.SetParam(QStringLiteral("ckccnoencrypt"), dm.EncryptParam(text));
    write.SetParam(QStringLiteral("paymentno"), PaymentNo);
    SetAgencyParam(write);
    if (ExecuteQuery(write) != 1)
        throw Exception(QStringLiteral("Error Updating Payment"));
}

QString TdmServerCCMerchantRec::BeginCharge(qint64 PaymentNo, bool Resend)
{
    TBaseDatabaseDataModule &dm = DatabaseDM();
    // Checked before the transaction starts, so a refusal reads no payment and needs no rollback.
    if (dm.AppType() != 1 || !dm.KDVUserPermissions().EnableViewFullCCNo)
        throw Exception(QStringLiteral("No Permission To View Full CC Number"));
    const QString action = QStringLiteral("BeginCharge");
    StartDBTransaction(action);
    // Declared outside the try so that the card text can be returned after the commit.
    QString card;
    QString masked;
    try {
        QString where;
        for (const char *c : kItemConditions)
            where += QStringLiteral(" And ") + QString::fromLatin1(c);
        TModuleQuery read(QStringLiteral("ChargeItemQuery"));
        read.SetSQL(ExpandMacros(
            QStringLiteral("Select Y.CkCCNo, Y.CkCCNoEncrypt, Y.DateCleared, Y.Amount, Y.Branch_LinkNo, CA.AttemptNo, "
                           "CA.Outcome From Payment Y Left Join CCChargeAttempt CA On CA.Payment_LinkNo=Y.PaymentNo And "
                           "CA.Agency_LinkNo=Y.Agency_LinkNo Where Y.PaymentNo=:PaymentNo And Y.Agency_LinkNo=:AgencyNo") +
            where));
        read.SetParam(QStringLiteral("PaymentNo"), PaymentNo);
        SetAgencyParam(read);
        OpenQuery(read, false);
        TQueryResultDataSet &row = *read.Rows();
        // An unknown number, another agency's payment and one failing the list conditions, such as
        // a voided one, all end here with the same message.
        if (row.Eof())
            throw Exception(QStringLiteral("Payment Is Not A CC Merchant Item: %1").arg(PaymentNo));
        const bool cleared = !row.FieldByName(QStringLiteral("DateCleared"))->IsNull();
        const qint64 amount = row.FieldByName(QStringLiteral("Amount"))->AsLargeInt();
        const qint32 branch = row.FieldByName(QStringLiteral("Branch_LinkNo"))->AsInteger();
        const bool attempted = !row.FieldByName(QStringLiteral("AttemptNo"))->IsNull();
        // Begun but without a recorded outcome, the same test that sets ChargePending in the list.
        const bool open = attempted && row.FieldByName(QStringLiteral("Outcome"))->IsNull();
        const qint32 attemptNo = attempted ? row.FieldByName(QStringLiteral("AttemptNo"))->AsInteger() : 0;
        masked = row.FieldByName(QStringLiteral("CkCCNo"))->AsString();
        const QVariant cipher = row.FieldByName(QStringLiteral("CkCCNoEncrypt"))->Value();
        // All values were copied out of the row above, because the row belongs to the query being
        // closed.
        read.Close();
        // The same branch limit as the list.
        const QString branches = dm.KDVUserPermissions().AllowBranchList.trimmed();
        // An empty list or "*" means no limit. Whole entries are compared, so an entry 12 does not
        // admit branch 1. The refusal repeats the wording used for a payment that was not found.
        if (!branches.isEmpty() && branches != QLatin1String("*") &&
            !ServerSQL::SplitList(branches).contains(QString::number(branch)))
            throw Exception(QStringLiteral("Payment Is Not A CC Merchant Item: %1").arg(PaymentNo));
        if (cleared)
            throw Exception(QStringLiteral("Payment Is Already Cleared: %1").arg(PaymentNo));
        if (amount == 0)
            throw Exception(QStringLiteral("Nothing To Charge For Payment %1").arg(PaymentNo));
        // The earlier charge may have reached the processor, and charging again could take the
        // money twice. The caller has to ask for a resend explicitly.
        if (open && !Resend)
            throw Exception(QStringLiteral("Charge Outcome Unknown"));
        // Deciphered only after every refusal above has been passed. A payment without a cipher
        // gives an empty text.
        card = cipher.isNull() ? QString() : dm.DecryptBytes(cipher);
        TModuleQuery write(QStringLiteral("AttemptWrite"), true);
        // A payment keeps one attempt row that is used again: the update empties Outcome and
        // Finished, which reopens it, so an earlier decline survives only in the change log.
        if (attempted)
            write.SetSQL(QStringLiteral("update CCChargeAttempt set AttemptNo=:AttemptNo, Started=:Started, Outcome=null, "
                                        "Finished=null, Amount=:Amount where Payment_LinkNo=:PaymentNo and "
                                        "Agency_LinkNo=:AgencyNo"));
        else
            write.SetSQL(QStringLiteral("insert into CCChargeAttempt (Payment_LinkNo, Agency_LinkNo, AttemptNo, Started, "
                                        "Amount) values (:PaymentNo, :AgencyNo, :AttemptNo, :Started, :Amount)"));
        // The first attempt gets number 1, because attemptNo is 0 without a row; a payment last
        // tried as number 2 goes on as 3.
        write.SetParam(QStringLiteral("AttemptNo"), attemptNo + 1);
        write.SetParam(QStringLiteral("Started"), dm.Clock().Now());
        write.SetParam(QStringLiteral("Amount"), amount);
        write.SetParam(QStringLiteral("PaymentNo"), PaymentNo);
        SetAgencyParam(write);
        ExecuteQuery(write);
        // Handing out the full number is logged with its masked form, inside the same transaction
        // as the attempt.
        dm.LogMsg(QStringLiteral("PAYMENT"), QStringLiteral("View Encrypted Field"), PaymentNo,
                  QStringLiteral("CCMerchant"), QStringLiteral("CK/CC No"), masked, QString(), QString());
        // The attempt is committed before the caller gets the card. If the caller then fails in
        // mid-charge, the open row remains and the list shows the charge as pending.
        CommitDBTransaction(action);
    } catch (...) {
        RollbackDBTransaction(action);
        throw;
    }
    return card;
}

// Closes the attempt BeginCharge opened and returns the masked card text as stored afterwards.
// Message is the approval code when Approved is true and the error text otherwise.
QString TdmServerCCMerchantRec::RecordChargeResult(qint64 PaymentNo, bool Approved, const QString &Message,
                                                const QString &ProcessorName, const QDateTime &DateCleared)
{
    TBaseDatabaseDataModule &dm = DatabaseDM();
    const QString action = QStringLiteral("RecordChargeResult");
    QString masked;
    StartDBTransaction(action);
    try {
        TModuleQuery read(QStringLiteral("AttemptQuery"));
        read.SetSQL(QStringLiteral("select Y.CkCCNo, CA.Outcome, CA.AttemptNo from Payment Y join CCChargeAttempt CA on "
                                   "CA.Payment_LinkNo=Y.PaymentNo and CA.Agency_LinkNo=Y.Agency_LinkNo where "
                                   "Y.PaymentNo=:PaymentNo and Y.Agency_LinkNo=:AgencyNo"));
        read.SetParam(QStringLiteral("PaymentNo"), PaymentNo);
        SetAgencyParam(read);
        OpenQuery(read, false);
        TQueryResultDataSet &row = *read.Rows();
        // A result belongs to an attempt that is still open.
        if (row.Eof() || !row.FieldByName(QStringLiteral("Outcome"))->IsNull())
            throw Exception(QStringLiteral("No Charge In Progress For Payment %1").arg(PaymentNo));
        // Taken before the approval is added, so the log entry below carries the card text as it
        // was when charged.
        masked = row.FieldByName(QStringLiteral("CkCCNo"))->AsString();
        read.Close();
        TModuleQuery done(QStringLiteral("AttemptDone"), true);
        done.SetSQL(QStringLiteral("update CCChargeAttempt set Outcome=:Outcome, Finished=:Finished where "
                                   "Payment_LinkNo=:PaymentNo and Agency_LinkNo=:AgencyNo"));
        // Either value ends the open state, so reporting the same result a second time is refused
        // by the check above.
        done.SetParam(QStringLiteral("Outcome"), Approved ? QStringLiteral("A") : QStringLiteral("D"));
        done.SetParam(QStringLiteral("Finished"), dm.Clock().Now());
        done.SetParam(QStringLiteral("PaymentNo"), PaymentNo);
        SetAgencyParam(done);
        ExecuteQuery(done);
        QString description = QStringLiteral("Processor=") + ProcessorName;
        if (Approved) {
            TModuleQuery clear(QStringLiteral("ClearUpdate"), true);
            clear.SetSQL(QStringLiteral("update payment set datecleared=:datecleared where paymentno=:paymentno and "
                                        "agency_linkno=:AgencyNo"));
            // An invalid DateCleared is bound as a typed null.
            clear.SetParam(QStringLiteral("datecleared"), DateCleared.isValid() ? QVariant(DateCleared) : NullDate());
            clear.SetParam(QStringLiteral("paymentno"), PaymentNo);
            SetAgencyParam(clear);
            // Anything but one updated payment raises, and the rollback also takes back the
            // outcome just set, leaving the attempt open.
            if (ExecuteQuery(clear) != 1)
                throw Exception(QStringLiteral("Error Updating Payment"));
            WriteApprovedCard(PaymentNo, Message);
            // ParseChargeLog searches for exactly this marker and the failure one below. A change
            // to the wording here would make the list lose the result.
            description += QStringLiteral(", Authorization=") + Message;
        } else {
            description += QStringLiteral(", Failed, Error=") + Message;
        }
        // The action "Charge" and the table name are what GetData joins on, so this entry becomes
        // a row of the nested ChangeLog.
        dm.LogMsg(QStringLiteral("PAYMENT"), QStringLiteral("Charge"), PaymentNo, description, QString(), masked,
                  QString(), QString());
        // Read again because WriteApprovedCard may have replaced the masked text since it was
        // first fetched.
        TModuleQuery stored(QStringLiteral("MaskedQuery"));
        stored.SetSQL(QStringLiteral("select CkCCNo from Payment where PaymentNo=:PaymentNo and Agency_LinkNo=:AgencyNo"));
        stored.SetParam(QStringLiteral("PaymentNo"), PaymentNo);
        SetAgencyParam(stored);
        OpenQuery(stored, false);
        masked = stored.Rows()->Eof() ? QString() : stored.Rows()->FieldByName(QStringLiteral("CkCCNo"))->AsString();
        stored.Close();
        CommitDBTransaction(action);
    } catch (...) {
        // Outcome, clearing date, card text and log entry stand or fall together, so a failed
        // recording can be tried again on the still open attempt.
        RollbackDBTransaction(action);
        throw;
    }
    return masked;
}
