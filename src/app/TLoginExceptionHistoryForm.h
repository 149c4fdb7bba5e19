#pragma once

#include "app/TBaseLoginExceptionHistoryForm.h"

// The login history of the audit menu: the base window with its print.
class TLoginExceptionHistoryForm : public TBaseLoginExceptionHistoryForm
{
    Q_OBJECT

public:
    explicit TLoginExceptionHistoryForm(QWidget *Owner = nullptr, TDMAppServerClient *Connection = nullptr);

    void PrintHistory() override;
};
