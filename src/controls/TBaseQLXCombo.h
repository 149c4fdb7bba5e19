#pragma once
// The base of the pick-list combos: the lines of one of the program's lookup lists that
// pass the combo's filters, one item each, optionally after a blank item. The items are
// loaded again whenever the list drops down, so a list refreshed meanwhile shows.

#include <QtWidgets/QComboBox>

class TBaseQLXCombo : public QComboBox
{
    Q_OBJECT

public:
    explicit TBaseQLXCombo(QWidget* Parent = nullptr);

    bool AllowBlank() const;
    void SetAllowBlank(bool Allow);
    QString ItemTitle;

    virtual void LoadItems() = 0;
    virtual void GetControlValue(QString& TxtValue, qint64& NumValue) = 0;
    virtual void SetControlValue(const QString& TxtValue, qint64 NumValue) = 0;

    // Empties the combo and loads its items again.
    virtual void Clear();
    // The lines behind the items, in item order (the blank item has none).
    const QStringList& ItemList() const { return m_itemList; }

    void showPopup() override;

protected:
    // The item position of line I, and the line of item position P (-1 for none).
    int ItemIndexOfLine(int I) const { return AllowBlank() ? I + 1 : I; }
    int LineOfItemIndex(int P) const;

    QStringList m_itemList;
    const QStringList* m_defaultList = nullptr;
    bool m_allowBlank = false;
    QString m_includeList;
};
