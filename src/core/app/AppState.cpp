/*
 * Builds the meter's port and the link over it.
 */
#include "core/app/AppState.h"

#include "core/link/MeterLink.h"
#include "core/platform/SerialPort.h"

// The parameter is moved from first, so the port is built from the member.
AppState::AppState(Platform platform)
    : platform(std::move(platform)), mainPort(std::make_unique<SerialPort>(*this->platform.ports)),
      meterLink(std::make_unique<MeterLink>(link, *mainPort)) {}

AppState::~AppState() = default;
