/*
 * Builds an application state for tests from scripted parts: prompts answered from queues, a clock
 * set by hand, a port map and an emulated meter. The AppState receives pointers to the rig's own
 * members, so these must outlive it. StartMeterAndOpen is the usual entry: it sets the secrets,
 * starts the emulator, maps a port number to its link and opens the main port.
 */
#include "support/TestRig.h"

#include "core/link/MeterLink.h"
#include "core/platform/SerialPort.h"

#include <QCoreApplication>

#include <utility>

QString ScriptedPrompts::InputBox(const QString& prompt, const QString& title, const QString& preset,
                                  bool masked) {
    Shown entry;
    entry.isInput = true;
    entry.text = prompt;
    entry.title = title;
    entry.preset = preset;
    entry.masked = masked;
    shown.append(entry);
    // The preset is only recorded, never used as the answer; an empty queue gives a null string.
    return inputAnswers.isEmpty() ? QString() : inputAnswers.takeFirst();
}

MsgAnswer ScriptedPrompts::MsgBox(const QString& text, MsgButtons buttons, MsgIcon icon, const QString& title,
                                  const QString& detail) {
    Shown entry;
    entry.text = text;
    entry.title = title;
    entry.buttons = buttons;
    entry.icon = icon;
    entry.detail = detail;
    shown.append(entry);
    // The box is already in the record and its answer not yet chosen, so the hook can inspect the
    // entry or queue the answer for this very box.
    if (whileMessageOpen)
        whileMessageOpen(text);
    // A queued answer is returned as it is, without checking that the box offers that button.
    if (!messageAnswers.isEmpty())
        return messageAnswers.takeFirst();
    return buttons == MsgButtons::YesNo ? MsgAnswer::Yes : MsgAnswer::Ok;
}

QStringList ScriptedPrompts::Messages() const {
    QStringList texts;
    for (const Shown& entry : shown)
        if (!entry.isInput)
            texts << entry.text;
    return texts;
}

QStringList ScriptedPrompts::Inputs() const {
    QStringList texts;
    for (const Shown& entry : shown)
        if (entry.isInput)
            texts << entry.text;
    return texts;
}

QString MapPortDirectory::DevicePath(int portNumber) const {
    asked.append(portNumber);
    // An unmapped port 7 gives "/nonexistent/norix-test-port-7", so a test cannot reach a real
    // device by accident.
    return devices.value(portNumber, QStringLiteral("/nonexistent/norix-test-port-%1").arg(portNumber));
}

// The folder member is declared before settings, so the temporary folder exists when its path is
// taken here.
TestRig::TestRig() : settings(folder.filePath(QStringLiteral("settings.ini"))) {
    Platform platform;
    platform.settings = &settings;
    platform.installation = &installation;
    platform.prompts = &prompts;
    platform.clock = &clock;
    platform.ports = &ports;
    platform.userName = [] { return QStringLiteral("technician"); };
    // Ending the program is only counted, so the test process lives on.
    platform.endProgram = [this] { ++endProgramCalls; };
    app = std::make_unique<AppState>(platform);
}

TestRig::~TestRig() {
    // The meter is declared after app and would otherwise be destroyed first; resetting app here
    // ends it while the emulator still runs.
    app.reset();
    if (meter)
        meter->stop();
}

bool TestRig::StartMeter(int port, emu::Options options) {
    meter = std::make_unique<emu::MeterEmulator>(options);
    std::string error;
    if (!meter->start(&error)) {
        qWarning("meter emulator did not start: %s", error.c_str());
        return false;
    }
    if (!meter->makeLink(MeterLinkPath().toStdString()))
        return false;
    // The number is mapped only after the link exists, so a failed start adds no mapping.
    ports.devices.insert(port, MeterLinkPath());
    return true;
}

bool TestRig::OpenMainPort(int port) {
    SerialPort& main = app->MainPort();
    // Line settings and number are set before opening: 115200 baud, no parity, eight data bits,
    // one stop bit.
    main.SetSettings(QStringLiteral("115200,n,8,1"));
    main.SetPortNumber(port);
    return main.Open();
}

void TestRig::SetTestSecrets() {
    installation.SetValueForTest(InstallationKey::ServiceCode, TestSecrets::ServiceCode);
    installation.SetValueForTest(InstallationKey::FactoryPassword, TestSecrets::FactoryPassword);
    installation.SetValueForTest(InstallationKey::SaveRestoreCode, TestSecrets::SaveRestoreCode);
    installation.SetValueForTest(InstallationKey::Level1Code, TestSecrets::Level1Code);
}

bool TestRig::StartMeterAndOpen(int port) {
    return StartMeterAndOpen(port, TestSecrets::MeterOptions());
}

bool TestRig::StartMeterAndOpen(int port, emu::Options options) {
    SetTestSecrets();
    // A meter that fails to start leaves the main port unopened.
    return StartMeter(port, std::move(options)) && OpenMainPort(port);
}
