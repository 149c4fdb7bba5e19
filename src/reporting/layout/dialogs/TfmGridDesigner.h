#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class TItemDimensionBlock;

// "Grid Desinger": the property dialog of grid items. Its "Fields" page and
// buttons have no function here; the list-view dialog builds on this layout.
class TfmGridDesigner : public QDialog
{
    Q_OBJECT
public:
    explicit TfmGridDesigner(QWidget *owner = nullptr);

    TItemDimensionBlock &Dimensions() const { return *m_dims; }
    QString GridName() const;
    void SetGridName(const QString &name);
    int MaxRows() const;
    void SetMaxRows(int value);
    int Columns() const;
    void SetColumns(int value);
    int TabOrder() const;
    void SetTabOrder(int value);
    // Locks the name box (button-face colour).
    void SetGridNameReadOnly(bool value);
    // The position block, and the name box too.
    void SetReadOnly(bool value);
    // The merge fields are not used by grids and list views.
    bool Execute(const QStringList &mergeFields = {}, const QString &startFieldChar = {}, const QString &endFieldChar = {});

    QLabel *lbGridName = nullptr;
    QComboBox *edGridName = nullptr;
    QTabWidget *pcPages = nullptr;
    QSpinBox *edMaxRows = nullptr;
    QSpinBox *edColumns = nullptr;
    QSpinBox *edTabOrder = nullptr;
    QTableWidget *veAvailFields = nullptr;
    QTableWidget *veSelectedFields = nullptr;
    QPushButton *btnAllBack = nullptr; // "<<"
    QPushButton *btnBack = nullptr; // "<"
    QPushButton *btnAdd = nullptr; // ">"
    QPushButton *btnAddAll = nullptr; // ">>"
    QPushButton *btnUp = nullptr; // "U"
    QPushButton *btnDown = nullptr; // "D"
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    void UpdateNameLock();

private:
    TItemDimensionBlock *m_dims = nullptr;
    bool m_readOnly = false;
    bool m_nameReadOnly = false;
};
