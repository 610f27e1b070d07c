// Which device a COM port number stands for on this host.
#pragma once

#include <QString>

class SettingsStore;

class PortDirectory {
public:
    explicit PortDirectory(const SettingsStore* settings = nullptr) : settings(settings) {}
    virtual ~PortDirectory() = default;

    // Empty when the number stands for no device. On POSIX the key "COMn" of section
    // "Port Devices" (a device path, a /dev/serial/by-id/... name included) wins; otherwise
    // COM1-32 are /dev/ttyS0-31, COM33-64 /dev/ttyUSB0-31, COM65-96 /dev/ttyACM0-31.
    virtual QString DevicePath(int portNumber) const;

private:
    const SettingsStore* settings;
};
