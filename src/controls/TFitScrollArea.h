#pragma once

#include <QScrollArea>

// A frameless scroll area around a panel of fields: it asks for the panel's whole size,
// and where a window or tab gives it less it scrolls instead of squeezing the fields
// below the height of their text.
class TFitScrollArea : public QScrollArea
{
    Q_OBJECT
public:
    explicit TFitScrollArea(QWidget *Parent = nullptr);

    QSize sizeHint() const override;
};
