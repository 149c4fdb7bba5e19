#pragma once

#include "reporting/layout/dialogs/TfmGridDesigner.h"

class TListViewFieldsStrings;

// "ListView Desinger": the property dialog of list-view items, with the
// chooser of the fields a table prints: available fields on the left,
// selected ones (in print order, with their widths) on the right.
class TfmListViewDesigner : public TfmGridDesigner
{
    Q_OBJECT
public:
    explicit TfmListViewDesigner(QWidget *owner = nullptr);

    // Copies fields in, lists their tables and shows the selected one.
    void LoadFromListViewFields(const TListViewFieldsStrings &fields);
    void SaveToListViewFields(TListViewFieldsStrings &fields) const;
    const TListViewFieldsStrings &FieldDefinitions() const { return *m_fields; }

    // Fills both lists with the fields of table and makes it the selected table.
    void ShowTable(const QString &table);
    // Writes both lists back into the definitions of table: available fields
    // first, then the selected ones in list order. Raises Exception, changing
    // nothing, when a width is not a whole number.
    void StoreTable(const QString &table);

public slots:
    void btnAllBackClick();
    void btnBackClick();
    void btnAddClick();
    void btnAddAllClick();
    void btnUpClick();
    void btnDownClick();

private slots:
    void edGridNameChange(int index);
    void BtnOkClick();

private:
    void ShowError(const QString &message);

    TListViewFieldsStrings *m_fields;
    bool m_showing = false;
};
