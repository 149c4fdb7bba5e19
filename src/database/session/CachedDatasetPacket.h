#pragma once

#include <QByteArray>

class TClientDataSet;

// The form in which settings pools keep a dataset: its dataset JSON, so the
// caller's dataset always gets a copy of its own.
namespace CachedDatasetPacket
{
QByteArray Pack(TClientDataSet &Dataset);
// Replaces Dataset's fields and rows with those of the packet.
void Unpack(const QByteArray &Packet, TClientDataSet &Dataset);
}
