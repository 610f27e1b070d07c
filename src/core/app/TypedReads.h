// Parameter reads as numbers or as display texts with the current unit, the decimals by
// magnitude, and the refresh of the current units from the meter.
#pragma once

#include <QString>

#include <optional>

class AppState;

// The value of a numeric read that got no valid reply; callers treat anything at or below it as
// no reading.
inline constexpr double NoReading = -1e9;

// "R " + the number without leading zeros; the reply's value as a number, or NoReading. A "NaN"
// reply reads as 0; `nanReply`, when given, tells the charts such a reading apart from a real 0.
double ReadParameterNumber(AppState& app, int parameter, bool* nanReply = nullptr);

// A reading as the procedures pass it on: the meter's number, or "not read" (no valid reply, a "NaN"
// reply or no number in it). `answered` tells a meter that replied, whatever it said.
struct Reading {
    bool answered = false;
    std::optional<double> value;
};

// ReadParameterNumber's request and NaN question, the reply as a reading.
Reading ReadParameterReading(AppState& app, int parameter);

// "R " + the number with three digits; the value formatted with the display channel's pattern and
// followed by its unit, the raw value for a text parameter, or "no_resp/", "????", "NaN".
QString ReadParameterText(AppState& app, int parameter, int channel);

// ReadParameterText's request, question and text, with the reply also as a reading.
struct DisplayReading {
    QString text;
    Reading reading;
};
DisplayReading ReadParameterDisplay(AppState& app, int parameter, int channel);
// What a box shows for a display reading that was not read: the read's own failure text ("no_resp/",
// "????", "NaN"), never a number (a reply without one formats as 0 in the channel's pattern).
QString NotReadText(const DisplayReading& read);

// The number of ReadParameterText, its decimals chosen by its magnitude; no unit.
QString ReadParameterScaled(AppState& app, int parameter, int channel);

// The decimals of ReadParameterScaled: "0" above 10000 down to "0.00000" at 1 and below.
QString FormatScaled(double value);

// The decimals by magnitude used by the configuration screen and the K-factor table: "0." above
// 10000, then "0.#", "0.##", "0.####" (two more after 100), "0.#####", ... "0.#########".
QString FormatByMagnitude(double value);

// Reads the flow, temperature and pressure unit codes (22, 38, 36) and sets the current unit state,
// after a 100 ms wait that lets a setting just sent take effect in the meter.
void RefreshUnits(AppState& app);
// The same reads without the wait, for a link that has sent no setting yet.
void ReadUnits(AppState& app);
// ReadUnits without the message: false when the flow unit code got no reply.
bool ReadUnitCodes(AppState& app);
