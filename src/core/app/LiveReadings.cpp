/*
 * Polls the meter for the panel: the units first, then the four values, then the status word. Each
 * result is stored in the returned LiveReadings and handed to the view's callback before the next
 * request is made. The unit texts live in app.units, so they must be refreshed before the values
 * they label.
 */
#include "core/app/LiveReadings.h"

#include "core/app/AppState.h"
#include "core/app/TypedReads.h"
#include "core/link/MeterLink.h"
#include "core/tables/NumberText.h"

namespace {

// A box of decimals by magnitude: the number of the channel's text, a blank and the unit.
LiveReading Scaled(AppState& app, int parameter, int channel, QString UnitState::*unit) {
    const DisplayReading read = ReadParameterDisplay(app, parameter, channel);
    const QString& unitText = app.units.*unit;
    // Without a number the failure text takes its place, and the unit still follows it.
    const QString shown = read.reading.value ? FormatScaled(ValueOfText(read.text)) : NotReadText(read);
    return {shown + QLatin1Char(' ') + unitText, read.reading.value, unitText, read.reading.answered};
}

} // namespace

// A reply without a usable number still counts as an answer, so the values are not tested here.
bool LiveReadings::MeterSilent() const {
    return !flow.answered && !temperature.answered && !total.answered && !elapsed.answered && !statusRead;
}

LiveReadings ReadLiveReadings(AppState& app, const LiveReadingsView& view) {
    LiveReadings readings;
    const auto shown = [&view](LiveBox box, const LiveReading& reading) {
        if (view.read)
            view.read(box, reading);
    };
    if (view.unitErrorMessage) {
        RefreshUnits(app);
    } else {
        app.Link().TimedWait(100);
        ReadUnitCodes(app);
    }
    readings.flow = Scaled(app, 0, 0, &UnitState::FlowUnitText);
    shown(LiveBox::Flow, readings.flow);
    readings.temperature = Scaled(app, 12, 10, &UnitState::TemperatureUnitText);
    shown(LiveBox::Temperature, readings.temperature);
    readings.total = Scaled(app, 20, 8, &UnitState::TotalUnitText);
    shown(LiveBox::Total, readings.total);
    const DisplayReading elapsed = ReadParameterDisplay(app, 21, 14);
    // Elapsed time is shown as it was read, without FormatScaled, and its unit is fixed instead of
    // coming from app.units.
    readings.elapsed = {elapsed.text + QStringLiteral(" Hr"), elapsed.reading.value, QStringLiteral("Hr"),
                        elapsed.reading.answered};
    shown(LiveBox::Elapsed, readings.elapsed);
    readings.alarms = ReadAlarms(app);
    // DecodeStatusReply sets keepOthers only for a failed read, so its opposite tells that the
    // status came in.
    readings.statusRead = !readings.alarms.keepOthers;
    if (view.alarms)
        view.alarms(readings.alarms);
    return readings;
}

AlarmPanel ReadAlarms(AppState& app) {
    const bool read = app.Link().Transact(QStringLiteral("R 106\r"), app.link.LastReply);
    return DecodeStatusReply(app.link.LastReply, read);
}
