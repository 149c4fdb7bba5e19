#pragma once

#include <QByteArray>
#include <QFile>
#include <QMouseEvent>
#include <QString>
#include <QtTest>

// Helpers shared by the layout stream and designer tests.
namespace LayoutTestUtil {

// A golden layout file: hex byte pairs, "#" comments to the end of a line.
inline QByteArray ReadHexFile(const QString &name)
{
    const QString path = qEnvironmentVariable("VESKO_SOURCE_DIR") + QStringLiteral("/tests/reporting/layout/golden/") + name;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing golden file %s", qPrintable(path));
    QByteArray hex;
    for (QByteArray line : f.readAll().split('\n')) {
        const qsizetype hash = line.indexOf('#');
        if (hash >= 0)
            line.truncate(hash);
        hex += line.simplified().replace(' ', QByteArray());
    }
    return QByteArray::fromHex(hex);
}

inline QByteArray Hex(const QByteArray &bytes)
{
    return bytes.toHex(' ').toUpper();
}

// A mouse event delivered straight to w (no cursor or window needed).
inline void SendMouse(QWidget *w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons,
    Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), button, buttons, mods);
    QCoreApplication::sendEvent(w, &e);
}

} // namespace LayoutTestUtil
