// The per-chart settings in the settings store (section "Chart Settings", key + chart index).
#pragma once

#include <QString>

class SettingsStore;

inline const QString ChartSettingsSection = QStringLiteral("Chart Settings");

// The stored number, or the default when the key is absent or does not hold a number.
double ChartNumberSetting(const SettingsStore& settings, const QString& key, double defaultValue);
