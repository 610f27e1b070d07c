// The configuration screen's refresh procedures: the full refresh of every setting and the live
// refresh of the page timer. The page reads; each entry goes into its box as it is read.
#include "ui/configuration/ConfigurationScreen.h"

#include "core/app/AppState.h"
#include "core/configuration/ConfigPage.h"
#include "core/configuration/ConfigScreenRules.h"
#include "core/link/MeterLink.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

void ConfigurationScreen::NameControls() {
    using Self = ConfigurationScreen;
    namedControls = {
        {QStringLiteral("Combo_flo_unit"), Combo_flo_unit},
        {QStringLiteral("Combo_temp_unit"), Combo_temp_unit},
        {QStringLiteral("Combo_press_unit"), Combo_press_unit},
        {QStringLiteral("Text_flo_eng"), Text_flo_eng},
        {QStringLiteral("Text_total"), Text_total},
        {QStringLiteral("Text_vel"), Text_vel},
        {QStringLiteral("Text_temp"), Text_temp},
        {QStringLiteral("Text_csv"), Text_csv},
        {QStringLiteral("Text_elapsed"), Text_elapsed},
        {QStringLiteral("Text_alarm"), Text_alarm},
        {QStringLiteral("lblAlarms"), nullptr, &Self::ShowAlarms},
        {QStringLiteral("Combo_dsp1l1"), Combo_dsp1l1},
        {QStringLiteral("Combo_dsp1l2"), Combo_dsp1l2},
        {QStringLiteral("Combo_dsp2l1"), Combo_dsp2l1},
        {QStringLiteral("Combo_dsp2l2"), Combo_dsp2l2},
        {QStringLiteral("Combo_dsp_alt"), Combo_dsp_alt},
        {QStringLiteral("Text_cutoff"), Text_cutoff},
        {QStringLiteral("Text_pipe_id"), Text_pipe_id},
        {QStringLiteral("Text_pressure"), Text_pressure},
        {QStringLiteral("Text_ref_temp"), Text_ref_temp},
        {QStringLiteral("Text_filter"), Text_filter},
        {QStringLiteral("Text_density"), Text_density},
        {QStringLiteral("Text_serial_nb"), Text_serial_nb},
        {QStringLiteral("Text_mb_sn"), Text_mb_sn},
        {QStringLiteral("Text_bb_sn"), Text_bb_sn},
        {QStringLiteral("Text_sns_sn"), Text_sns_sn},
        {QStringLiteral("Text_hiflolmt"), Text_hiflolmt},
        {QStringLiteral("Text_loflolmt"), Text_loflolmt},
        {QStringLiteral("Text_hitmplmt"), Text_hitmplmt},
        {QStringLiteral("Text_lotmplmt"), Text_lotmplmt},
        {QStringLiteral("Text_kfact"), Text_kfact},
        {QStringLiteral("Combo_420_data_select"), Combo_420_data_select},
        {QStringLiteral("Text_20maFlo"), Text_20maFlo},
        {QStringLiteral("Text_4maFlo"), Text_4maFlo},
        {QStringLiteral("Combo_namur"), Combo_namur},
        {QStringLiteral("cmbOutputSelect"), cmbOutputSelect, &Self::ShowOutputSelect},
        {QStringLiteral("Text_maxfreq"), Text_maxfreq},
        {QStringLiteral("Text_maxflo"), Text_maxflo},
        {QStringLiteral("Text_pu"), Text_pu},
        {QStringLiteral("Text_up"), Text_up},
        {QStringLiteral("Text_main_version"), Text_main_version},
        {QStringLiteral("Text_pswd"), Text_pswd},
        {QStringLiteral("Combo_gas_select"), Combo_gas_select, &Self::ShowGas},
        {QStringLiteral("Text_mix_pct(0)"), Text_mix_pct[0]},
        {QStringLiteral("Text_mix_pct(1)"), Text_mix_pct[1]},
        {QStringLiteral("Frame_gas_mix"), nullptr, &Self::ShowGasMixCheck},
        {QStringLiteral("OptionBits"), nullptr, &Self::ShowOptionBits},
        {QStringLiteral("lblPasswordLevel"), lblPasswordLevel},
    };
}

const ConfigurationScreen::NamedControl* ConfigurationScreen::Control(const QString& name) const {
    for (const NamedControl& control : namedControls)
        if (control.name == name)
            return &control;
    return nullptr;
}

QWidget* ConfigurationScreen::NamedWidget(const QString& controlName) const {
    const NamedControl* control = Control(controlName);
    return control == nullptr ? nullptr : control->widget;
}

QString ConfigurationScreen::ControlName(const QWidget* widget) const {
    for (const NamedControl& control : namedControls)
        if (control.widget == widget)
            return control.name;
    return {};
}

ConfigPageView ConfigurationScreen::PageView() {
    return [this](const ConfigPageEntry& entry) { ShowPageEntry(entry); };
}

// A box shows the entry's text, a value not read included; a list selects the entry the meter's
// value stands for, and none when the value was not read.
void ConfigurationScreen::ShowPageEntry(const ConfigPageEntry& entry) {
    const NamedControl* control = Control(entry.control);
    if (control == nullptr)
        return;
    if (auto* box = qobject_cast<QLineEdit*>(control->widget)) {
        box->setText(entry.shown);
    } else if (auto* list = qobject_cast<QComboBox*>(control->widget)) {
        if (!entry.read) {
            const QSignalBlocker quiet(list);
            // A design text ("Not used") stands until the first refresh; after a read that failed it
            // would pass for an entry. Cleared first: Qt selects the first entry when the text goes
            // while none is selected.
            list->setPlaceholderText(QString());
            list->setCurrentIndex(-1);
        } else if (entry.position) {
            ShowListPosition(list, *entry.position);
        }
    } else if (auto* label = qobject_cast<QLabel*>(control->widget)) {
        label->setText(entry.shown);
    }
    if (control->then != nullptr)
        (this->*control->then)(entry);
}

void ConfigurationScreen::ShowAlarms(const ConfigPageEntry& alarms) {
    if (alarms.number)
        AlarmWord = static_cast<std::uint32_t>(*alarms.number);
    // Without a reply only the first line says so; the others keep their texts.
    if (!alarms.answered) {
        lblAlarms[0]->setText(alarms.lines.value(0));
        return;
    }
    for (std::size_t line = 0; line < lblAlarms.size(); ++line)
        lblAlarms[line]->setText(alarms.lines.value(static_cast<qsizetype>(line)));
}

void ConfigurationScreen::ShowOutputSelect(const ConfigPageEntry&) {
    cmbOutputSelectApply(cmbOutputSelect->currentIndex());
}

void ConfigurationScreen::ShowOptionBits(const ConfigPageEntry& word) {
    // A silent meter gives the word 0: frames hidden, serial bus button shown.
    OptionBits = OptionWordOf(word.number.value_or(0));
    ApplyOptionBits();
}

// Every step runs even when an earlier one fails: a value not read shows as such.
void ConfigurationScreen::UpdateCfgScreen() {
    HandlerScope scope(*this);
    app.Link().TimedWait(200);
    // The units as last read by RefreshUnits; nothing is read for them here.
    ShowConfigUnits(app, PageView());
    ReadConfigSettings(app, PageView());
}

void ConfigurationScreen::updateProcessVariables() {
    ReadConfigProcessVariables(app, PageView());
}

void ConfigurationScreen::updateAlarms() {
    ReadConfigAlarms(app, PageView());
}

void ConfigurationScreen::UpdatePasswordLevel() {
    ReadConfigPasswordLevel(app, PageView());
}

// The meter relates the four values; the screen only shows them.
void ConfigurationScreen::UpdateFreqValues() {
    ReadConfigFrequencyValues(app, PageView());
}
