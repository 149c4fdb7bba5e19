/*
 * Describes the AgentAdjustment table to the base class, which generates the statements, and adds
 * one rule of its own: no delete once the adjustment is paid. A delete can arrive as a dataset
 * update or as a direct call by record number, and both ways pass through RefuseDeleteIfPaid
 * before the row is removed.
 */
#include "payments/server/TdmServerAgentAdj.h"

#include "database/session/BaseDatabaseDM.h"
#include "framework/server/ServerModuleRegistration.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerAgentAdj)

void TdmServerAgentAdj::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    TdmServerBaseUpdateDataset::CreateVeskoFieldDefs(FieldDefs);
    FieldDefs.TableName = QStringLiteral("AgentAdjustment");
    FieldDefs.TableAlias = QStringLiteral("AA");
    FieldDefs.Flags = TVeskoDatasetFlagsSet{tdfInsert, tdfUpdate, tdfDelete};
    FieldDefs.AddGeneratorField(QStringLiteral("AgentAdjNo"), QStringLiteral("AgentAdjNo_Generator"));
    FieldDefs.Add(QStringLiteral("AdjustmentDate"), ftDateTime);
    FieldDefs.AddRelation(QStringLiteral("Profile_LinkNo"), QStringLiteral("Profile"), QStringLiteral("ProfileNo"));
    FieldDefs.Add(QStringLiteral("Amount"), ftLargeint);
    FieldDefs.AddString(QStringLiteral("Remarks"), 512);
    FieldDefs.AddRelation(QStringLiteral("Payment_LinkNo"), QStringLiteral("Payment"), QStringLiteral("PaymentNo"));
    FieldDefs.Add(QStringLiteral("DatePaid"), ftDateTime);
    FieldDefs.AddRelation(QStringLiteral("Home_LinkNo"), QStringLiteral("HomeHost"), QStringLiteral("HomeHostNo"));
    FieldDefs.AddRelation(QStringLiteral("Host_LinkNo"), QStringLiteral("HomeHost"), QStringLiteral("HomeHostNo"));
    FieldDefs.AddString(QStringLiteral("AgentAdjGroup"), 128);
    FieldDefs.AddAgencyLinkNo();
    // Inserts and updates pass unchecked; only a delete asks the database. The lambda holds this
    // module, so the field definitions must not be processed after it is destroyed.
    FieldDefs.OnBeforeProcessUpdates = [this](TClientDataSet &Delta, TUpdateKind UpdateKind, TVeskoFieldDefs &,
                                              bool &) {
        if (UpdateKind == ukDelete)
            RefuseDeleteIfPaid(GetFieldValue(*Delta.FieldByName(QStringLiteral("AgentAdjNo"))));
    };
}

QString TdmServerAgentAdj::PrepareQuery()
{
    // Called for its preparation only: its text is dropped and the select for one record is
    // returned instead.
    TdmServerBaseUpdateDataset::PrepareQuery();
    QString sql;
    GetRecordSelectSQL(sql);
    return sql;
}

void TdmServerAgentAdj::RunQuery()
{
    // Without a number the result stays empty: the structure only.
    if (IsParamNull(QStringLiteral("recNo")))
        return;
    TdmServerBaseUpdateDataset::RunQuery();
}

void TdmServerAgentAdj::RefuseDeleteIfPaid(const QVariant &AgentAdjNo)
{
    // Asks the stored row, not the values the client sent, which may be older than the payment.
    m_paid.SetSQL(QStringLiteral("select DatePaid, Payment_LinkNo from AgentAdjustment where AgentAdjNo=:AgentAdjNo "
                                 "and Agency_LinkNo=:AgencyNo"));
    m_paid.SetParam(QStringLiteral("AgentAdjNo"), AgentAdjNo);
    SetAgencyParam(m_paid);
    LogQueryStart(m_paid);
    LogQueryParams(m_paid);
    OpenQuery(m_paid, false);
    // Either column is enough to count as paid. A number that finds no row in this agency counts
    // as unpaid and is left for the delete itself to deal with.
    const bool paid = !m_paid.Eof() && (!m_paid.Rows()->FieldByName(QStringLiteral("DatePaid"))->IsNull() ||
                                        !m_paid.Rows()->FieldByName(QStringLiteral("Payment_LinkNo"))->IsNull());
    // Closed before the exception below, so a refusal does not leave the query open.
    m_paid.Close();
    // Deleting it would leave the agent payment paying for nothing; voiding
    // that payment unpays the adjustment first.
    if (paid)
        throw Exception(QStringLiteral("Agent Adjustment #%1 Has Been Paid And Cannot Be Voided")
                            .arg(AgentAdjNo.toLongLong()));
}

void TdmServerAgentAdj::InternalDeleteRecord(qint64 RecNo, QString &Result)
{
    // Has to precede the base call, which removes the row.
    RefuseDeleteIfPaid(RecNo);
    TdmServerBaseUpdateDataset::InternalDeleteRecord(RecNo, Result);
}

void TdmServerAgentAdj::UnbindQueries()
{
    TdmServerBaseUpdateDataset::UnbindQueries();
    // The base class does not know this module's own query, so it is released here.
    m_paid.Unprepare();
}
