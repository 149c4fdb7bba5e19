#pragma once
// "Travel Types": the agency's travel types renamed, given a category, default agent
// rates and amounts, and reordered; none added or deleted. Ok warns when no air travel
// type is named "INTL...", which the international air interface needs.

#include "controls/TFmBaseAddModifyCDSDlg.h"

#include <QList>
#include <QPair>

#include <functional>
#include <memory>

class QComboBox;
class QLineEdit;
class TDMAppServerClient;
class TDMLocalTravelType;
class TDecimalEdit;

class TfmModifyTravelTypeDlg : public TFmBaseAddModifyCDSDlg
{
    Q_OBJECT

public:
    // Connection: the session's connection (null: the process-wide one).
    explicit TfmModifyTravelTypeDlg(QWidget *Owner = nullptr, TDMAppServerClient *Connection = nullptr);
    ~TfmModifyTravelTypeDlg() override;

    static QStringList CategoryNames(); // category number = position + 1
    // True when a type of category 1 (air) has a name beginning "INTL" in any case.
    static bool HasIntlAirType(const QList<QPair<int, QString>> &CategoryAndName);
    static QString IntlWarning();

    QLineEdit *EditTTNo = nullptr; // read only
    QLineEdit *EditTravelType = nullptr;
    QComboBox *ComboBoxCategory = nullptr;
    TDecimalEdit *EditInsideRate = nullptr;  // percent, 2 decimals; blank = none
    TDecimalEdit *EditOutsideRate = nullptr;
    TDecimalEdit *EditInsideAmt = nullptr;   // cents; blank = none
    TDecimalEdit *EditOutsideAmt = nullptr;
    QPushButton *MoveUpButton = nullptr;
    QPushButton *MoveDownButton = nullptr;

    // Asks the warning's question (OK and Cancel); true to save anyway.
    std::function<bool(const QString &)> AskWarning;

    std::unique_ptr<TDMLocalTravelType> dmTravelType;

    void UpdateFieldsFromGrid() override;
    void UpdateGridFromFields() override;
    void GetOrderFieldName(QString &Name) override { Name = QStringLiteral("SortNo"); }
    bool ApplyChanges(QObject *Sender) override;

public slots:
    void FieldChange();
};
