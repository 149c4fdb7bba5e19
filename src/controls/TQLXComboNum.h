#pragma once
// A pick list selected and read by number (field 1 of its lines). Entries the user may not
// use are left out (IncludeList), inactive ones too unless ShowInactive.

#include "controls/TBaseQLXCombo.h"

class TParam;

class TQLXComboNum : public TBaseQLXCombo
{
    Q_OBJECT

public:
    explicit TQLXComboNum(QWidget* Parent = nullptr);

    bool ShowInactive() const { return m_showInactive; }
    void SetShowInactive(bool Show);
    // The selected entry is active (true with nothing selected).
    bool IsActive() const;

    // "*" keeps every entry; a comma list keeps those numbers and drops the blank item;
    // an empty list (no permission) raises "No permissions for <ItemTitle>".
    void SetIncludeList(const QString& List);

    // Selects the entry of that number; -1 selects nothing (the first entry without
    // AllowBlank).
    void SetNumber(qint64 Value);
    // The selected entry's number, -1 for none. A typed number must be in the list, else
    // "Invalid <ItemTitle>. Please Select From List.".
    qint64 GetNumber();

    // Field I (1-based) of a lookup line.
    static QString Field(const QString& Line, int I);
    // Field I (1-based) of the selected entry's line; empty without one.
    QString SelectedField(int I) const;

    void LoadItems() override;
    // Takes the user's allowed entries again, then reloads.
    void Clear() override;
    void GetControlValue(QString& TxtValue, qint64& NumValue) override;
    void SetControlValue(const QString& TxtValue, qint64 NumValue) override;
    // P takes the number unless it is -1.
    void SetParamValue(TParam& P);

    void showPopup() override;

protected:
    virtual bool IsItemActive(const QString& /*Line*/) const { return true; }
    virtual QString FormatText(int I) const;
    // Points the combo at its lookup list and the user's allowed entries.
    void SetLists(const QStringList* DefaultList, const QString* AllowedList);

private:
    bool m_showInactive = false;
    const QString* m_allowedList = nullptr;
    bool m_loaded = false;
};
