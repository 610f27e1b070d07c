// The set requests of the configuration page's lists and command buttons, each ending in CR. A
// list writes the chosen position (or the code it stands for) to the meter at once.
#pragma once

#include <QString>

// "S 22 " with the meter's flow unit code.
QString FlowUnitRequest(int unitCode);
// "S 38 " with the temperature unit code (the list position).
QString TemperatureUnitRequest(int position);
// "S 36 " with the pressure unit code (the list position).
QString PressureUnitRequest(int position);
// A display line or the alternate display: the line's own parameter with the position.
QString DisplayLineRequest(int parameter, int position);
// "S 31 ": what the 4-20 mA output carries (0 flow, 1 temperature).
QString MilliampDataRequest(int position);
// "S 249 ": the 4-20 mA fault action.
QString FaultActionRequest(int position);
// "S 243 ": the digital output.
QString OutputSelectRequest(int position);
// "S 28 " with the gas code.
QString GasRequest(int gasCode);
// The two meter commands of parameter 57.
QString ResetTotalRequest();
QString ResetCrcRequest();
