#pragma once

#include "controls/TfmBaseDlg.h"

#include <functional>

class QLineEdit;
class QPushButton;

// Asks for the description of a report batch entry.
class TfmPromptBatchDesc : public TfmBaseDlg
{
    Q_OBJECT

public:
    explicit TfmPromptBatchDesc(QWidget *Owner = nullptr);

    QLineEdit *Edit1 = nullptr;
    QPushButton *Button1 = nullptr;

    QString Edit1Text() const;

    // Tests answer the prompt here instead of a user: called before it shows.
    static std::function<void(TfmPromptBatchDesc &)> OnPrompt;
    int exec() override;
};
