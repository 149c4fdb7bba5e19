#pragma once
// The primary and conversion accounts of each bank account on the G/L
// setup. Rows are only updated, never added or deleted.

#include "setup/ui/TfmGLSetupAccountsFrame.h"

class QLineEdit;
class TVKGLNoEdit;

class TfmGLSetupByBankFrame : public TfmGLSetupAccountsFrame
{
    Q_OBJECT

public:
    explicit TfmGLSetupByBankFrame(QWidget *Parent = nullptr);

    QLineEdit *Edit1 = nullptr;
    TVKGLNoEdit *EditBankGLNo = nullptr;
    TVKGLNoEdit *EditBankConvGLNo = nullptr;

    void Translate() override;
    void UpdateGridFromFields() override;

protected:
    void ShowRow(TClientDataSet &Row) override;
};
