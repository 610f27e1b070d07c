// The configuration screen's lists: units, display lines, 4-20 mA output, fault action, digital
// output and frequency output mode. Choosing an entry writes its position to the meter at once.
#include "ui/configuration/ConfigurationScreen.h"

#include "core/app/AppState.h"
#include "core/app/TypedReads.h"
#include "core/configuration/ConfigListRequests.h"
#include "core/configuration/ConfigLists.h"
#include "core/configuration/ConfigPage.h"
#include "core/configuration/ConfigRequests.h"
#include "core/configuration/ConfigScreenRules.h"
#include "core/link/MeterLink.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>

namespace {

// Fixed entries; the lists start with no selection until the first refresh selects the meter's.
void Fill(QComboBox* list, const QStringList& entries) {
    list->addItems(entries);
    list->setCurrentIndex(-1);
}

} // namespace

void ConfigurationScreen::FillLists() {
    for (const ConfigList& entries : ConfigLists()) {
        const NamedControl* control = Control(entries.control);
        auto* list = control == nullptr ? nullptr : qobject_cast<QComboBox*>(control->widget);
        if (list == nullptr)
            continue;
        // The gas list's item value chooses the gas code (methane, air, digester mix).
        for (int item = 0; item < entries.entries.size(); ++item)
            list->addItem(entries.entries[item], item);
        list->setCurrentIndex(-1);
    }
    Combo_420_data_select->setPlaceholderText(QStringLiteral("Data Select"));
    Combo_namur->setPlaceholderText(QStringLiteral("Not used"));
    // The mode is the screen's own: it writes nothing.
    Fill(cmbFrequencyOutput, {"Max Flow & Max Frequency", "Pulses per Unit", "Units per Pulses"});
    cmbFrequencyOutputApply(-1);
}

// A position the list does not have leaves its selection as it is.
void ConfigurationScreen::SelectPosition(QComboBox* list, int position) {
    if (position >= 0 && position < list->count())
        list->setCurrentIndex(position);
}

// A list showing what the meter reports: that is not a choice of the technician's, and writing it
// back would change the meter (a flow code of 12 to 14 shows as SCFM and would be set to SCFM; a
// read that went wrong would become a setting).
void ConfigurationScreen::ShowListPosition(QComboBox* list, int position) {
    const QSignalBlocker quiet(list);
    SelectPosition(list, position);
}

void ConfigurationScreen::EnableUnitLists(bool enabled) {
    for (QComboBox* list : {Combo_flo_unit, Combo_temp_unit, Combo_press_unit})
        list->setEnabled(enabled);
}

void ConfigurationScreen::UnitList_Click(QComboBox* list, int position) {
    if (FormLoading || position < 0)
        return;
    HandlerScope scope(*this);
    EnableUnitLists(false);
    QString request;
    if (list == Combo_flo_unit)
        request = FlowUnitRequest(PositionToUnitCode(position).value_or(0));
    else if (list == Combo_temp_unit)
        request = TemperatureUnitRequest(position);
    else
        request = PressureUnitRequest(position);
    SetSetting(app, request);

    RefreshUnits(app);
    // The list shows the unit the meter took, which may not be the one chosen.
    const QString changed = ControlName(list);
    ShowConfigUnits(app, [this, &changed](const ConfigPageEntry& entry) {
        if (entry.control == changed)
            ShowPageEntry(entry);
    });
    app.Link().TimedWait(100);
    // Every value again in the new unit.
    UpdateCfgScreen();
    EnableUnitLists(true);
}

// The display lines are written without read-back or refresh.
void ConfigurationScreen::DisplayLine_Click(QComboBox* list, int parameter, int position) {
    if (FormLoading || position < 0)
        return;
    HandlerScope scope(*this);
    list->setEnabled(false);
    SetSetting(app, DisplayLineRequest(parameter, position));
    list->setEnabled(true);
}

// The refresh selects quietly, so these run only for the technician's choice.
void ConfigurationScreen::Combo_420_data_select_Click(int position) {
    if (position < 0)
        return;
    HandlerScope scope(*this);
    SetSetting(app, MilliampDataRequest(position));
    UpdateCfgScreen();
}

void ConfigurationScreen::Combo_namur_Click(int position) {
    if (position < 0)
        return;
    HandlerScope scope(*this);
    SetSetting(app, FaultActionRequest(position));
    UpdateCfgScreen();
}

void ConfigurationScreen::cmbOutputSelect_Click(int position) {
    if (position < 0)
        return;
    cmbOutputSelectApply(position);
    if (FormLoading)
        return;
    HandlerScope scope(*this);
    cmbOutputSelect->setEnabled(false);
    SetSetting(app, OutputSelectRequest(position));
    UpdateCfgScreen();
    cmbOutputSelect->setEnabled(true);
}

// Only the frequency output has settings of its own to edit.
void ConfigurationScreen::cmbOutputSelectApply(int position) {
    if (position < 0)
        return;
    constexpr int FrequencyOutput = 1;
    if (position == FrequencyOutput) {
        cmbFrequencyOutput->setEnabled(true);
        cmbFrequencyOutputApply(cmbFrequencyOutput->currentIndex());
    } else {
        cmbFrequencyOutput->setEnabled(false);
        for (QLineEdit* box : {Text_maxfreq, Text_maxflo, Text_pu, Text_up})
            box->setEnabled(false);
    }
}

// The mode is the screen's own: it only decides which frequency box can be edited.
void ConfigurationScreen::cmbFrequencyOutput_Click(int position) {
    cmbFrequencyOutputApply(position);
}

void ConfigurationScreen::cmbFrequencyOutputApply(int position) {
    const std::array<bool, 4> enabled = FrequencyBoxesEnabled(position);
    const std::array<QLineEdit*, 4> boxes{Text_maxfreq, Text_maxflo, Text_pu, Text_up};
    for (std::size_t i = 0; i < boxes.size(); ++i)
        boxes[i]->setEnabled(enabled[i]);
}
