#pragma once

#include "reporting/layout/TLayoutPicture.h"

#include <QWidget>

// A picture control that knows the kind of its picture. Stretch draws the
// picture over the whole control, Proportional keeps its aspect ratio.
class TEnhancedImage : public QWidget
{
    Q_OBJECT
public:
    explicit TEnhancedImage(QWidget *parent = nullptr);

    const TLayoutPicture &Picture() const { return m_picture; }
    void SetPicture(const TLayoutPicture &picture);
    TImageType ImageType() const { return m_picture.Type(); }
    bool Stretch() const { return m_stretch; }
    void SetStretch(bool value);
    bool Proportional() const { return m_proportional; }
    void SetProportional(bool value);

protected:
    void paintEvent(QPaintEvent *event) override;
    // Where the picture is shown in the control.
    QRect DestRect() const;

private:
    TLayoutPicture m_picture;
    bool m_stretch = false;
    bool m_proportional = false;
};
