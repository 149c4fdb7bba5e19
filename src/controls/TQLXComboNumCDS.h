#pragma once
// A pick list over the rows of a client dataset: the second field is shown, the first
// (a number) is the value.

#include "controls/TBaseQLXCombo.h"

#include <memory>

class TClientDataSet;
class TParam;

class TQLXComboNumCDS : public TBaseQLXCombo
{
    Q_OBJECT

public:
    explicit TQLXComboNumCDS(QWidget* Parent = nullptr);

    TClientDataSet* Dataset() const { return m_dataset; }
    void SetDataset(TClientDataSet* Dataset);

    // ItemTitle when set, else the combo's name.
    QString ItemDescription() const;
    void SetItemDescription(const QString& Text) { ItemTitle = Text; }

    // The selected row's first field, -1 for none; the dataset moves to that row. A typed
    // number must be in the dataset, else "Invalid <description>. Please Select From List.".
    qint64 Value();
    // Selects the row whose first field is Value; -1 selects nothing (the first row
    // without AllowBlank); a number not there raises "Invalid <description> Specified: <n>".
    void SetValue(qint64 Value);

    void LoadItems() override;
    // Reloads the items and keeps the chosen row, so a refreshed list neither loses
    // the choice nor clears it.
    void showPopup() override;
    void GetControlValue(QString& TxtValue, qint64& NumValue) override;
    void SetControlValue(const QString& TxtValue, qint64 NumValue) override;
    void SetParamValue(TParam& P);

protected:
    virtual QString FormatText(int Row) const;

private:
    // The 1-based record of the row whose first field is V; 0 when none.
    int FindRecord(qint64 V) const;
    // The first field of the chosen row as loaded, or the choice kept while the dataset
    // was closed; -1 for none.
    qint64 ChosenNumber() const;
    void Reload();

    TClientDataSet* m_dataset = nullptr;
    std::shared_ptr<void> m_changeLink;
    QList<qint64> m_numbers; // the first field of each loaded row
    qint64 m_kept = -1;
};
