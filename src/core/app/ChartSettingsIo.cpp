/*
 * Reads one numeric chart setting from the store, falling back on the caller's default.
 */
#include "core/app/ChartSettingsIo.h"

#include "core/platform/SettingsStore.h"
#include "core/tables/NumberText.h"

double ChartNumberSetting(const SettingsStore& settings, const QString& key, double defaultValue) {
    const QString text = settings.GetSetting(ChartSettingsSection, key);
    return IsNumericText(text) ? ValueOfText(text) : defaultValue;
}
