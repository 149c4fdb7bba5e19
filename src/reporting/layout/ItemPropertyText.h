#pragma once

#include <QString>
#include <QStringList>

class TLayoutItem;

// Writing the property text and the form-definition text of layout items:
// a header line, "  Name = value" lines and "end".
namespace ItemPropertyText {

// An empty line first when lines already holds some, then "object : <classWord>".
void BeginItem(QStringList &lines, const QString &classWord);
// "  <name> = <value>"
void AddValue(QStringList &lines, const QString &name, const QString &value);
void AddValue(QStringList &lines, const QString &name, int value);
void AddValue(QStringList &lines, const QString &name, bool value) = delete;
void AddBool(QStringList &lines, const QString &name, bool value);
// Left, Top (plus the offsets), Width, Height in pixels, then the same four in
// inches of the screen's resolution.
void AddPosition(QStringList &lines, const TLayoutItem &item, int xOffset, int yOffset);
void EndItem(QStringList &lines);

// "object <name>: <classWord>" and the plain pixel bounds.
void BeginForm(QStringList &lines, const QString &name, const QString &classWord, const TLayoutItem &item);

} // namespace ItemPropertyText
