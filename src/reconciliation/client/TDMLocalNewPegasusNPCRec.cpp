/*
 * Supplies empty bodies for the operations of this reconciliation module, so calls link and return
 * without touching a dataset or the server.
 */
#include "reconciliation/client/TDMLocalNewPegasusNPCRec.h"

#include "framework/client/ClientModuleRegistration.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalNewPegasusNPCRec)

void TDMLocalNewPegasusNPCRec::LoadRecon(qint32)
{
}

void TDMLocalNewPegasusNPCRec::PerformReconciliation(const QDateTime &, qint32, qint32, qint32, bool, bool, bool, bool,
                                                     qint32)
{
}

void TDMLocalNewPegasusNPCRec::ToggleReconciled(qint32, qint32, qint32, bool, bool, qint32)
{
}

void TDMLocalNewPegasusNPCRec::ApplyPayment(const QDateTime &, qint32, qint32, qint64, qint32, const QString &,
                                            const QString &, qint32, qint64, qint32, qint32, qint32, qint32,
                                            const QString &, qint64, qint64, qint32, const QString &)
{
}

// Neither string is assigned, so a caller gets back whatever it passed in and should initialise
// both beforehand.
void TDMLocalNewPegasusNPCRec::BuildExistReconList(QString &, QString &)
{
}
