#pragma once

#include "framework/server/TdmServerBaseUpdateDataset.h"

// One payment of the session's agency with its applications (pay details),
// as other newer-generation modules read and save it: the payment record
// by its number, a changed copy saved, and a payment deleted with what
// depends on it (applications, deposit details, attachment links and its
// journal entry).
class TdmServerNewPayment : public TdmServerBaseUpdateDataset
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerNewPayment"); }

    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
    void RunQuery() override;
    void InternalDeleteRecord(qint64 RecNo, QString &Result) override;

protected:
    void UnbindQueries() override;

private:
    qint64 Exec(const QString &SQL, qint64 PaymentNo);

    TModuleQuery m_work{QStringLiteral("PaymentWorkQuery"), true};
};
