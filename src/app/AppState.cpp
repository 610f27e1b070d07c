/*
 * Builds the serial port and the meter link; `this->platform` is used because the parameter was
 * moved from.
 */
#include "app/AppState.h"

#include "link/MeterLink.h"
#include "platform/SerialPort.h"

AppState::AppState(Platform platform)
    : platform(std::move(platform)), mainPort(std::make_unique<SerialPort>(*this->platform.ports)),
      meterLink(std::make_unique<MeterLink>(link, *mainPort)) {}

AppState::~AppState() = default;
