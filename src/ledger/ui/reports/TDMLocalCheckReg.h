#pragma once

#include "reporting/data/TDMLocalBaseReport.h"

#include <QStringList>

#include <memory>

// The check register's report data: the bank row with its starting
// balance, the register categories met (RegisterCDS, by code) and the
// payments of the current category (RegisterDetailCDS, by check number,
// date and payment number).
class TDMLocalCheckReg : public TDMLocalBaseReport
{
    VESKO_CLIENT_DM("TDMLocalCheckReg", "TdmServerCheckReg")
public:
    explicit TDMLocalCheckReg(TDMAppServerClient *ParamDMAppServerClient);
    ~TDMLocalCheckReg() override;

    // The category names, code n on line n.
    static QString RegisterCodeNames();
    // The name of a category; empty outside the list.
    QString CategoryName(int RegisterNo) const;

    void RunQuery() override;
    void GetFieldText(TDataSet &Dataset, const QString &FieldName, QString &Text, TFieldType ForcedType) override;
    void GetMailmergeFields(QString &Fields) override;
    TDataSet *GetMailmergeDataset() override;
    bool IsMailmergeEOF(TDataSet *Dataset, TDataSet *DetailDataset) override;

    TClientDataSet &RegisterCDS() { return *m_types; }
    TClientDataSet &RegisterDetailCDS() { return *m_rows; }
    QStringList BankRecCodes;

private:
    std::unique_ptr<TClientDataSet> m_types;
    std::unique_ptr<TClientDataSet> m_rows;
};
