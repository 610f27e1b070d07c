// The configuration screen's exchanges with the meter. Every read is one Transact; every set is a
// TransactAndSettle. A failed exchange gives the empty reply, whose number is 0.
#pragma once

#include <QString>

class AppState;

// "R " + the parameter with three digits + CR.
QString ReadSetting(AppState& app, int parameter);
// Any request line ending in CR, through Transact.
QString Exchange(AppState& app, const QString& request);
// A set request ending in CR, through TransactAndSettle.
QString SetSetting(AppState& app, const QString& request);
