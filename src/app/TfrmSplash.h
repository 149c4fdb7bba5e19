#pragma once
// The program's banner: a flat-coloured band with the product names (kept hidden, the
// pictures carry them). Heads the start-up screen.

#include "controls/TfrmBase.h"

class QLabel;

class TfrmSplash : public TfrmBase
{
    Q_OBJECT

public:
    explicit TfrmSplash(QWidget *Parent = nullptr);

    void Translate() override;

    QLabel *LabelProduct = nullptr;
    QLabel *LabelFamily = nullptr;
};
