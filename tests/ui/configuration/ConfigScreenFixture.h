// Opens the configuration screen against the emulator as the main window does: the port open, the
// unit tables and dictionary filled, the units read, an accepted access password, then new + show.
#pragma once

#include "core/app/TypedReads.h"
#include "core/tables/ParameterDictionary.h"
#include "support/ui/WindowRig.h"
#include "ui/configuration/ConfigurationScreen.h"

#include <QPointer>
#include <QStringList>
#include <QTest>

#include <memory>

struct ConfigScreenFixture {
    std::unique_ptr<WindowRig> rig;
    QPointer<ConfigurationScreen> screen;

    AppState& App() { return *rig->app; }

    bool Prepare(emu::Options options = {}) {
        rig = std::make_unique<WindowRig>();
        options.passwords[TestSecrets::UserPassword.toStdString()] = 2;
        if (!rig->StartMeterAndOpen(5, options))
            return false;
        FillUnitTablesAndDictionary(App().unitTables, App().parameterTables);
        RefreshUnits(App());
        App().run.FirmwareVersionNumber = 5.1;
        App().run.EnteredPassword = TestSecrets::UserPassword;
        return true;
    }

    // new + show, then the first activation's refresh to its end.
    bool Open(int timeoutMs = 20000) {
        screen = new ConfigurationScreen(App());
        screen->show();
        return QTest::qWaitFor([this] { return !screen->FormLoading; }, timeoutMs);
    }

    void Close() {
        delete screen.data();
        rig.reset();
    }

    // The request lines the meter received, oldest first.
    QStringList Sent() const {
        QStringList lines;
        for (const std::string& line : rig->Requests())
            lines << QString::fromStdString(line);
        return lines;
    }

    void Silence(bool silent) {
        emu::Faults faults;
        faults.silent = silent;
        rig->meter->setFaults(faults);
    }
};
