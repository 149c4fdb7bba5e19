/*
 * Opens a client module's main dataset on a worker thread and, if asked, pulls in its remaining
 * packets. run() posts progress through the atomic m_recordCount and turns each exception into
 * m_exceptionMsg, because an exception must not leave a QThread's run(). That text has no lock, so
 * it is read after the thread ends.
 */
#include "controls/TQueryProcessingThread.h"

#include "foundation/dataset/VESKOClientDataSet.h"
#include "framework/client/TDMBaseLocalDatasnap.h"
#include "platform/Exception.h"

TQueryProcessingThread::TQueryProcessingThread(TDMBaseLocalDatasnap *DM, bool FetchAll, QObject *Parent)
    : QThread(Parent), m_dm(DM), m_fetchAll(FetchAll)
{
}

void TQueryProcessingThread::run()
{
    try {
        TClientDataSet *main = m_dm->MainQueryDataset();
        if (!main || !main->Active()) {
            // A failing query is raised here at once rather than retried by reconnecting.
            m_dm->RaiseQueryException = true;
            try {
                m_dm->RunQuery();
            } catch (...) {
                m_dm->RaiseQueryException = false;
                throw;
            }
            m_dm->RaiseQueryException = false;
            // Fetched again because the earlier pointer was null or its dataset was closed.
            main = m_dm->MainQueryDataset();
        }
        auto *packets = dynamic_cast<TVESKOClientDataSet *>(main);
        if (m_fetchAll && packets && packets->PacketRecords > 0) {
            // An interruption is noticed between packets, so a packet already being fetched is
            // finished first.
            while (!isInterruptionRequested()) {
                if (packets->GetNextPacket() == 0)
                    break;
                m_recordCount = packets->RecordCount();
            }
        }
    } catch (const Exception &e) {
        m_exceptionMsg = e.Message();
    } catch (const std::exception &e) {
        m_exceptionMsg = QString::fromLocal8Bit(e.what());
    } catch (...) {
        m_exceptionMsg = QStringLiteral("Unknown error in query thread");
    }
}
