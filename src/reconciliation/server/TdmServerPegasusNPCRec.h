#pragma once

#include "framework/server/TdmBaseDSUpdateProvider.h"
#include "platform/dataset/ClientDataSet.h"

#include <QDateTime>
#include <QVariantMap>

#include <memory>

class TdmServerBaseDSEditProvider;

// Hotel-commission payment reconciliations: a header with its payment
// lines (nested "PaymentReconQuery", each read with the columns of the
// booking it is matched to), the matching passes that pair lines with the
// agency's open commission bookings, the lookup of one booking for a match
// by hand, and the payment that closes the matched bookings. Every statement
// is limited to the session's agency.
class TdmServerPegasusNPCRec : public TdmBaseDSUpdateProvider
{
public:
    TdmServerPegasusNPCRec();
    ~TdmServerPegasusNPCRec() override;

    static QString LinesName() { return QStringLiteral("PaymentReconQuery"); }
    static QString BookingProviderName() { return QStringLiteral("BookingDataSetProvider"); }
    // The stored columns of a line, in table order.
    static const QStringList &LineColumns();

    QString ClassName() const override { return QStringLiteral("TdmServerPegasusNPCRec"); }
    QString GetTableName() override { return QStringLiteral("PaymentReconHeader"); }
    QString GetPrimaryKeyFields() override { return QStringLiteral("PaymentRecon_RecNo"); }
    QString GetGeneratorName() override { return QStringLiteral("paymentreconrecno_generator"); }

    void SetDatabaseDM(TBaseDatabaseDataModule *Value) override;
    void CreateFieldDefs(TFieldDefs &FieldDefs) override;
    void GetData(TClientDataSet &DataSet, TDataSet *SourceQuery) override;
    void BeforeApplyUpdates() override;
    void InternalProcessUpdates(TDataSet *SourceDS, TClientDataSet &DeltaDS, const QString &ProviderName,
                                bool &Applied, TUpdateKind UpdateKind) override;
    void InternalDeleteRecord(qint64 RecNo) override;

    // Server methods.
    // Pass 0 runs every pass; 1 passes "1" and "1.5"; 2 to 6 that pass (5
    // with "5.5", 6 with "6.5").
    void PerformReconciliation(const QDateTime &PayDate, qint32 PassChars, qint32 VenChars, qint32 DepartDays,
                               bool MatchOnARC, bool MatchOnCity, bool MatchOnRecLoc, bool IncSupp, qint32 Pass);
    // The saved reconciliations of the agency, one CR LF ended line each.
    void BuildExistReconList(QString &DescList, QString &PaymentReconList);
    // One received vendor payment for the matched lines (VoucherType 1 a
    // vendor voucher, 2 an invoice for the balance, else none), then the
    // reconciliation is deleted; all of it in one transaction.
    void ApplyPayment(const QDateTime &PayDate, qint64 VendorNo, qint32 BankNo, qint64 Amount, qint32 PayMethod,
                      const QString &CheckNo, const QString &Remarks, qint32 VoucherType, qint64 HCCAmount,
                      qint32 BranchNo, qint64 AgentNo, qint64 InvoiceNumber, qint64 ClientNo, const QString &Group,
                      qint64 VoucherAmount, qint64 VoucherTotalFare, qint32 VoucherTravelType,
                      const QString &VoucherRemarks);
    qint64 PaymentReconRecNo() const { return fPaymentReconRecNo; }

    // The booking provider: DataSet's parameters PaySource, BookingNo,
    // MatchCommAmt and RecNo choose the one booking that may be matched by
    // hand; the dataset is rebuilt with the lookup's columns.
    void BookingDataSetProviderGetData(TClientDataSet &DataSet);
    static void CreateBookingParams(TParams &Params);
    // The same lookup as a server method, for clients of the application
    // server; needs the right to view payments. MatchCommAmt counts only
    // when CompareCommAmt is set.
    TClientDataSet &LookupBooking(qint32 PaySource, qint64 BookingNo, bool CompareCommAmt, qint64 MatchCommAmt,
                                  qint64 RecNo);

    TdmServerBaseDSEditProvider &DMServerPayment();

protected:
    void UnbindQueries() override;

private:
    struct TMatchOptions;
    struct TCandidate
    {
        int IndexNo = 0;
        qint64 BookingNo = 0;
        qint64 InvoiceNo = 0;
    };
    QVariantMap Scoped(QVariantMap Params) const;
    QList<QVariantList> Select(const QString &SQL, const QVariantMap &Params);
    qint64 Execute(const QString &SQL, const QVariantMap &Params);
    QList<TCandidate> Candidates(const QString &SQL, const QVariantMap &Params);
    QString CandidateSQL(const TMatchOptions &Options, const QString &Kind, bool NonZeroAmounts, bool ZeroComm,
                         bool NonZeroComm) const;
    void RunPass(const QString &Label, const TMatchOptions &Options);
    void SetLine(int IndexNo, const QString &Status, qint64 BookingNo, qint64 InvoiceNo);
    void Classify(const QList<TCandidate> &Candidates);
    void DeleteReconciliation(qint64 RecNo);
    QString ExtendedRemarks(qint64 BookingNo, const QString &Notes);
    void BindDelta(TModuleQuery &Query, TClientDataSet &Delta, bool OldValues);

    std::unique_ptr<TdmServerBaseDSEditProvider> fDMServerPayment;
    qint64 fPaymentReconRecNo = 0;
    std::unique_ptr<TClientDataSet> fBookingLookup;
    TModuleQuery m_work{QStringLiteral("Work"), true};
    TModuleQuery m_insertLine{QStringLiteral("InsertLine"), true};
    TModuleQuery m_updateLine{QStringLiteral("UpdateLine"), true};
    TModuleQuery m_deleteLine{QStringLiteral("DeleteLine"), true};
};
