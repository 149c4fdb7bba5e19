#pragma once
// "Add/Modify City Codes": the agency's airport and train-station codes, edited on the
// dialog and saved together on Ok. Also a picker: SelCityCode selects a row on opening
// and holds the code in the edit after Ok.

#include "controls/TFmBaseAddModifyCDSDlg.h"

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class TDMAppServerClient;
class TDMLocalCityCode;
class TDecimalEdit;

class TfmAddModifyCityCodeDlg : public TFmBaseAddModifyCDSDlg
{
    Q_OBJECT

public:
    // Connection: the session's connection (null: the process-wide one).
    explicit TfmAddModifyCityCodeDlg(QWidget *Owner = nullptr, TDMAppServerClient *Connection = nullptr);
    ~TfmAddModifyCityCodeDlg() override;

    QLineEdit *EditCityCode = nullptr;
    QLineEdit *EditCityName = nullptr;
    QLineEdit *EditStateProvince = nullptr;
    QLineEdit *EditCountry = nullptr;
    QComboBox *ComboBoxDomIntl = nullptr; // 0 Domestic, 1 International
    TDecimalEdit *EditLatitude = nullptr;
    TDecimalEdit *EditLongitude = nullptr;
    QComboBox *ComboBoxType = nullptr; // 0 Airport, 1 Train Station

    // The code to select on opening; after Ok the code in the edit.
    QString SelCityCode;
    // A double click on a row acts as Ok.
    bool AllowDoubleClickToSelect = false;

    std::unique_ptr<TDMLocalCityCode> DMLocalCityCode;

    void UpdateFieldsFromGrid() override;
    void UpdateGridFromFields() override;
    // Refuses, in this order: a code with a blank, a code of other than three
    // characters, an empty name, and another row with the same code and kind
    // (any row when adding, any but the selected one when updating).
    void CheckAddUpdate(bool IsAdd) override;
    bool ApplyChanges(QObject *Sender) override;

public slots:
    void EditCityCodeChange();
    void OtherFieldChange();
    void AddModifyListViewDblClick();

protected:
    void FormShow() override;

private:
    QString TypeCode() const;
};

// Opens the dialog as a picker; the chosen code, or empty when cancelled.
QString SelectCityCode(const QString &CityCode, QWidget *Owner = nullptr);
