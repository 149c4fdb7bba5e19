#pragma once

#include <cstddef>
#include <memory>
#include <vector>

// An ordered list that owns its items: they are destroyed with the list, in
// list order, and nothing else frees them. The lists of the reservation card
// derive from it.
template <class T>
class TPnrOwningList
{
public:
    TPnrOwningList() = default;
    TPnrOwningList(const TPnrOwningList &) = delete;
    TPnrOwningList &operator=(const TPnrOwningList &) = delete;
    ~TPnrOwningList() { Clear(); }

    // Appends a new default item, or the given one (never null), and returns
    // it; the list keeps ownership.
    T *Add() { return Add(std::make_unique<T>()); }
    T *Add(std::unique_ptr<T> Item)
    {
        fItems.push_back(std::move(Item));
        return fItems.back().get();
    }

    int Count() const { return int(fItems.size()); }
    bool IsEmpty() const { return fItems.empty(); }
    T *Items(int Index) const { return fItems.at(std::size_t(Index)).get(); }
    T *operator[](int Index) const { return Items(Index); }

    // Frees every item, first to last.
    void Clear()
    {
        for (auto &item : fItems)
            item.reset();
        fItems.clear();
    }

    auto begin() const { return fItems.begin(); }
    auto end() const { return fItems.end(); }

private:
    std::vector<std::unique_ptr<T>> fItems;
};
