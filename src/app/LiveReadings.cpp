/*
 * Reads the live values one after another over the meter link. The units are refreshed first,
 * because the unit texts appended to flow, temperature and total come from `app.units`.
 */
#include "app/LiveReadings.h"

#include "app/AppState.h"
#include "app/TypedReads.h"
#include "link/MeterLink.h"

LiveReadings ReadLiveReadings(AppState& app) {
    LiveReadings readings;
    RefreshUnits(app);
    readings.flow = ReadParameterScaled(app, 0, 0) + QLatin1Char(' ') + app.units.FlowUnitText;
    readings.temperature =
        ReadParameterScaled(app, 12, 10) + QLatin1Char(' ') + app.units.TemperatureUnitText;
    readings.total = ReadParameterScaled(app, 20, 8) + QLatin1Char(' ') + app.units.TotalUnitText;
    readings.elapsed = ReadParameterText(app, 21, 14) + QStringLiteral(" Hr");
    readings.alarms = ReadAlarms(app);
    return readings;
}

AlarmPanel ReadAlarms(AppState& app) {
    const bool read = app.Link().Transact(QStringLiteral("R 106\r"), app.link.LastReply);
    // The decoder gets the transaction's result along with the reply text.
    return DecodeStatusReply(app.link.LastReply, read);
}
