/*
 * Client module for two XML conversions that hold no records of their own. The conversions share
 * one signature, and the dataset side of the base class is answered with exceptions, a null
 * dataset and an empty parameter list.
 */
#pragma once

#include "framework/client/TDMBaseLocalDatasnap.h"
#include "platform/dataset/Params.h"

// The client of the reservation-XML conversions: in-process or through the
// application server, each call under the retry rule.
class TdmLocalParloPNR : public TDMBaseLocalDatasnap
{
    VESKO_CLIENT_DM("TdmLocalParloPNR", "TdmServerParloPNR")
public:
    using TDMBaseLocalDatasnap::TDMBaseLocalDatasnap;

    QString ParseParloGetReservationXmlToOndreviaXml(const QString &ItinXML, const QString &Tax1Code,
                                                     const QString &Tax2Code, const QString &Tax3Code,
                                                     const QString &Tax4Code, const QString &GSTCode,
                                                     qint16 CountryCode);
    QString ParseParloWebServicesXmlToOndreviaXml(const QString &ItinXML, const QString &Tax1Code,
                                                  const QString &Tax2Code, const QString &Tax3Code,
                                                  const QString &Tax4Code, const QString &GSTCode, qint16 CountryCode);

    qint64 ApplyUpdates(const QString &FormName) override;
    qint64 GetNewRecNo() override;
    QString DeleteRecord(qint64 RecNo) override;
    // Callers that work on any client module must be ready for null here.
    TClientDataSet *GetMainQueryDataset() override { return nullptr; }
    TParams &GetParams() override { return m_params; }

private:
    // Kept as a member because GetParams returns a reference, which has to stay valid as long as
    // the module.
    TParams m_params;
};
