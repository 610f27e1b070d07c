// The configuration screen's "Save / Restore Parameters": the two commands that copy the meter's
// settings into a file and write such a file back into the meter.
#include "core/configuration/ConfigFile.h"
#include "ui/configuration/ConfigurationScreen.h"

#include "core/app/AppState.h"
#include "core/app/TypedReads.h"
#include "core/platform/Prompts.h"
#include "ui/dialogs/FileChooser.h"
#include "ui/widgets/BusyPointer.h"

#include <QLabel>

#include <optional>

namespace {

constexpr int RecallFlashOnMs = 1000;
constexpr int RecallFlashOffMs = 500;

class ScreenOfFiles : public ConfigFileScreen {
public:
    ScreenOfFiles(ConfigurationScreen& screen, AppState& app) : screen(screen), app(app) {}

    void ShowProgress(const QString& text) override {
        if (!busy)
            busy.emplace();
        screen.lblParmProgress->setText(text);
        screen.lblParmProgress->show();
    }
    void HideProgress() override {
        screen.lblParmProgress->hide();
        // A recall's closing refresh still holds the link: the pointer stays busy until its end.
        if (!replaying)
            busy.reset();
    }
    void BeginReplay() override {
        replaying = true;
        screen.EnableWaitFlashMessage(RecallFlashOnMs, RecallFlashOffMs);
        // The replay holds the link line after line; the live values wait for its end.
        screen.tmrPage.stop();
    }
    void EndReplay() override {
        screen.DisableWaitFlashMessage();
        // The file may have changed the units: every value is shown again in the meter's units.
        RefreshUnits(app);
        screen.UpdateCfgScreen();
        screen.FormLoading = false;
        busy.reset();
        replaying = false;
        screen.tmrPage.start();
    }

private:
    ConfigurationScreen& screen;
    AppState& app;
    std::optional<BusyPointer> busy; // from the first line until the procedure ends
    bool replaying = false;
};

} // namespace

void ConfigurationScreen::Command_save_config_Click() {
    if (!AcceptsClick())
        return;
    HandlerScope scope(*this);
    ScreenOfFiles shown(*this, app);
    const std::optional<ConfigSaveResult> saved = SaveConfiguration(
        app, ParameterList, shown, [this](const QString& proposed) { return ChooseFile(app, proposed); });
    if (!saved)
        return;
    if (!saved->ok)
        app.Ask().MsgBox(saved->error + saved->path, MsgButtons::Ok, MsgIcon::Error, {}, saved->detail);
    // The file holds every value, but a recall cannot send this one back.
    else if (!saved->notRestorable.isEmpty())
        app.Ask().MsgBox(QStringLiteral("The configuration was saved to ") + saved->path +
                             QStringLiteral("; ") + NotRestorableText(saved->notRestorable) +
                             QLatin1Char('.'),
                         MsgButtons::Ok, MsgIcon::Warning);
}

void ConfigurationScreen::Command_recall_config_Click() {
    if (!AcceptsClick())
        return;
    HandlerScope scope(*this);
    ScreenOfFiles shown(*this, app);
    RecallConfiguration(app, ParameterList, shown,
                        [this](const QString& proposed) { return ChooseFile(app, proposed); });
}
