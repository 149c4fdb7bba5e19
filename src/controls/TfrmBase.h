#pragma once
// The base of every frame (a panel embedded in a window). A frame that needs its own
// translation overrides Translate and calls LoadTranslations; the dialog that holds it
// translates it first, when the dialog is created. Sizes are logical pixels: the desktop
// scales them, so a frame made at run time needs no scaling of its own.

#include <QtWidgets/QFrame>

class TfrmBase : public QFrame
{
    Q_OBJECT

public:
    explicit TfrmBase(QWidget* Parent = nullptr);

    virtual void Translate() {}
    // The rows of OverrideFormName, else of the frame's own name (taken as it is).
    void LoadTranslations(const QString& OverrideFormName = {});
};
