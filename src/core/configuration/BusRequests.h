// What the serial bus window says to the meter: a bus setting written and settled, and a bus
// setting read. The window shows the meter's reply to the read, never the value it sent.
#pragma once

#include <QString>

class MeterLink;

// "S nnn value", settled.
void SetBusSetting(MeterLink& link, int parameter, const QString& value);
// "R nnn"; false and an empty reply when no valid reply came.
bool ReadBusSetting(MeterLink& link, int parameter, QString& reply);
