/*
 * Creates, looks up and deletes the handles around layout items. The list m_sizers owns them, and
 * a handle belongs to the item its AnchoredToControl returns.
 */
#include "reporting/layout/TSizerList.h"

#include "reporting/layout/TControlSizer.h"
#include "reporting/layout/TLayoutItem.h"

TSizerList::~TSizerList()
{
    Clear();
}

void TSizerList::AddSizersConnectedToCtrl(TLayoutItem *item)
{
    if (!item || HaveSizersConnectedToCtrl(item))
        return;
    QWidget *parent = item->Widget()->parentWidget();
    // The casts rely on the enumerators from szNW to szW being consecutive.
    for (int t = int(TSizerType::szNW); t <= int(TSizerType::szW); ++t) {
        auto *sizer = new TControlSizer(item, TSizerType(t), parent);
        sizer->show();
        m_sizers.append(sizer);
    }
}

void TSizerList::RemoveSizersConnectedToCtrl(TLayoutItem *item)
{
    // Runs backwards so that removeAt doesn't shift entries still to be visited.
    for (qsizetype i = m_sizers.size() - 1; i >= 0; --i) {
        if (m_sizers[i]->AnchoredToControl() == item) {
            delete m_sizers[i];
            m_sizers.removeAt(i);
        }
    }
}

bool TSizerList::HaveSizersConnectedToCtrl(const TLayoutItem *item) const
{
    for (const TControlSizer *s : m_sizers)
        if (s->AnchoredToControl() == item)
            return true;
    return false;
}

void TSizerList::Clear()
{
    // The member is emptied before the deletes, so it holds no dangling pointers meanwhile.
    const QList<TControlSizer *> sizers = std::exchange(m_sizers, {});
    qDeleteAll(sizers);
}
