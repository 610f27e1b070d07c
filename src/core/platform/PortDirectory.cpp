/*
 * Maps a COM number to a device name, with a configured path taking precedence over the fixed
 * ranges on POSIX.
 */
#include "core/platform/PortDirectory.h"

#include "core/platform/SettingsStore.h"

QString PortDirectory::DevicePath(int portNumber) const {
    if (portNumber < 1)
        return {};
    const QString comName = QStringLiteral("COM%1").arg(portNumber);
#ifdef Q_OS_WIN
    return comName;
#else
    // Asked before the ranges, so a configured number above 96 works too; a blank entry falls
    // through to them.
    if (settings != nullptr) {
        const QString configured = settings->GetSetting(QStringLiteral("Port Devices"), comName).trimmed();
        if (!configured.isEmpty())
            return configured;
    }
    if (portNumber <= 32)
        return QStringLiteral("/dev/ttyS%1").arg(portNumber - 1);
    if (portNumber <= 64)
        return QStringLiteral("/dev/ttyUSB%1").arg(portNumber - 33);
    if (portNumber <= 96)
        return QStringLiteral("/dev/ttyACM%1").arg(portNumber - 65);
    return {};
#endif
}
