#pragma once
// Notes whether the user typed into, picked in or ticked any input of a window: the
// program's own filling of the fields does not count. Inputs added to the window later
// join at the next Watch.

#include <QObject>
#include <QPointer>

class TUserEditWatcher : public QObject
{
    Q_OBJECT

public:
    explicit TUserEditWatcher(QWidget *Root);

    // Watches every input of the window not watched yet, but Skip.
    void Watch(const QList<QWidget *> &Skip = {});
    bool Edited() const { return m_edited; }
    void Reset() { m_edited = false; }

private:
    QPointer<QWidget> m_root;
    bool m_edited = false;
};
