#pragma once

#include <QList>

class TControlSizer;
class TLayoutItem;

// The grab handles of a designer's selection; owns them.
class TSizerList
{
public:
    TSizerList() = default;
    ~TSizerList();
    TSizerList(const TSizerList &) = delete;
    TSizerList &operator=(const TSizerList &) = delete;

    // Eight handles around item, on its parent, unless it has them already.
    void AddSizersConnectedToCtrl(TLayoutItem *item);
    void RemoveSizersConnectedToCtrl(TLayoutItem *item);
    bool HaveSizersConnectedToCtrl(const TLayoutItem *item) const;
    void Clear();

    int Count() const { return int(m_sizers.size()); }
    TControlSizer *Items(int index) const { return m_sizers.at(index); }

private:
    QList<TControlSizer *> m_sizers;
};
