/*
 * Reads a chart setting as a number, or gives the default when its text is not numeric.
 */
#include "app/ChartSettingsIo.h"

#include "platform/SettingsStore.h"
#include "tables/NumberText.h"

double ChartNumberSetting(const SettingsStore& settings, const QString& key, double defaultValue) {
    const QString text = settings.GetSetting(ChartSettingsSection, key);
    return IsNumericText(text) ? ValueOfText(text) : defaultValue;
}
