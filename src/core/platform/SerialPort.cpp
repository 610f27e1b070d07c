#include "core/platform/SerialPort.h"

#include "core/platform/PortDirectory.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

SerialPort::SerialPort(const PortDirectory& directory, QObject* parent)
    : QObject(parent), directory(directory) {
    connect(&port, &QSerialPort::readyRead, this, &SerialPort::Received);
    connect(&port, &QSerialPort::errorOccurred, this, &SerialPort::OnError);
}

SerialPort::~SerialPort() {
    if (port.isOpen())
        port.close();
}

bool SerialPort::SetSettings(const QString& lineSettings) {
    const QStringList parts = lineSettings.split(QLatin1Char(','));
    if (parts.size() != 4)
        return false;
    bool ok = false;
    const int baud = parts[0].trimmed().toInt(&ok);
    if (!ok || baud <= 0)
        return false;
    const QString parityLetter = parts[1].trimmed().toLower();
    QSerialPort::Parity newParity;
    if (parityLetter == QLatin1String("n"))
        newParity = QSerialPort::NoParity;
    else if (parityLetter == QLatin1String("e"))
        newParity = QSerialPort::EvenParity;
    else if (parityLetter == QLatin1String("o"))
        newParity = QSerialPort::OddParity;
    else if (parityLetter == QLatin1String("m"))
        newParity = QSerialPort::MarkParity;
    else if (parityLetter == QLatin1String("s"))
        newParity = QSerialPort::SpaceParity;
    else
        return false;
    const int bits = parts[2].trimmed().toInt(&ok);
    if (!ok || bits < 5 || bits > 8)
        return false;
    const QString stop = parts[3].trimmed();
    QSerialPort::StopBits newStop;
    if (stop == QLatin1String("1"))
        newStop = QSerialPort::OneStop;
    else if (stop == QLatin1String("1.5"))
        newStop = QSerialPort::OneAndHalfStop;
    else if (stop == QLatin1String("2"))
        newStop = QSerialPort::TwoStop;
    else
        return false;

    baudRate = baud;
    parity = newParity;
    dataBits = static_cast<QSerialPort::DataBits>(bits);
    stopBits = newStop;
    if (port.isOpen()) {
        port.setBaudRate(baudRate);
        port.setParity(parity);
        port.setDataBits(dataBits);
        port.setStopBits(stopBits);
    }
    return true;
}

QString SerialPort::DevicePath() const {
    return directory.DevicePath(portNumber_);
}

QString CanonicalDevicePath(const QString& device) {
    const QString canonical = QFileInfo(device).canonicalFilePath();
    return canonical.isEmpty() ? device : canonical;
}

bool SerialPort::Open() {
    lastError.clear();
    openFailure = PortOpenFailure::None;
    const QString device = DevicePath();
    if (device.isEmpty()) {
        lastError = QStringLiteral("COM%1 stands for no device on this computer.").arg(portNumber_);
        openFailure = PortOpenFailure::NoDevice;
        return false;
    }
    if (port.isOpen())
        port.close();
    // The lock file is named after the port name: under the real path, a /dev/serial/by-id name and
    // its ttyACM device lock each other out.
    const QString realDevice = CanonicalDevicePath(device);
    port.setPortName(realDevice);
    port.setBaudRate(baudRate);
    port.setParity(parity);
    port.setDataBits(dataBits);
    port.setStopBits(stopBits);
    port.setFlowControl(QSerialPort::NoFlowControl);
    if (!port.open(QIODevice::ReadWrite)) {
        const QSerialPort::SerialPortError error = port.error();
        lastError = QStringLiteral("%1: %2").arg(device, port.errorString());
        openFailure = PortOpenFailure::Other;
        if (error == QSerialPort::PermissionError) {
#ifdef Q_OS_WIN
            openFailure = PortOpenFailure::Busy;
#else
            // Qt says "permission" both for a lock held by another program (or a device opened
            // exclusively) and for a device this user may not open; only the latter needs dialout.
            if (::access(QFile::encodeName(realDevice).constData(), R_OK | W_OK) == 0) {
                openFailure = PortOpenFailure::Busy;
            } else {
                openFailure = PortOpenFailure::Permission;
                lastError += QStringLiteral(
                    "\nOn Linux the user must be in the group that owns the device (usually dialout): "
                    "sudo usermod -aG dialout $USER, then log in again.");
            }
#endif
            if (openFailure == PortOpenFailure::Busy)
                lastError =
                    QStringLiteral("COM%1 (%2) is in use by another program").arg(portNumber_).arg(device);
        }
        if (error == QSerialPort::DeviceNotFoundError && !QFileInfo::exists(device)) {
            lastError = QStringLiteral("%1 does not exist.").arg(device);
            openFailure = PortOpenFailure::Missing;
        }
        return false;
    }
    // Every open, the reopen after an unplug included, leaves the port as the meter expects it:
    // the line settings above, no handshaking, RTS off.
    SetRtsOff();
    return true;
}

void SerialPort::Close() {
    if (port.isOpen())
        port.close();
}

bool SerialPort::IsOpen() const {
    return port.isOpen();
}

void SerialPort::SetHandshakingOff() {
    if (port.isOpen())
        port.setFlowControl(QSerialPort::NoFlowControl);
}

void SerialPort::SetRtsOff() {
    // A pseudo-terminal has no modem lines; that refusal is harmless.
    if (port.isOpen() && !port.setRequestToSend(false))
        port.clearError();
}

qint64 SerialPort::InBufferCount() const {
    return port.isOpen() ? port.bytesAvailable() : 0;
}

void SerialPort::ClearInput() {
    if (!port.isOpen())
        return;
    port.readAll();
    port.clear(QSerialPort::Input);
}

QString SerialPort::Read() {
    if (!port.isOpen())
        return {};
    return QString::fromLatin1(port.readAll());
}

bool SerialPort::Write(const QString& text) {
    if (!port.isOpen())
        return false;
    const QByteArray bytes = text.toLatin1();
    return port.write(bytes) == bytes.size();
}

void SerialPort::OnError(QSerialPort::SerialPortError error) {
    switch (error) {
    case QSerialPort::NoError:
    case QSerialPort::TimeoutError:
    case QSerialPort::UnsupportedOperationError: // modem lines on a pseudo-terminal
    case QSerialPort::OpenError:                 // opening is reported by Open()
        return;
    default:
        break;
    }
    const QString reason = port.errorString();
    // A vanished device keeps reporting read errors as fast as it can; close at the first one,
    // say so once, and let the next send open the port again.
    if (port.isOpen()) {
        port.close();
        lastError = reason;
        emit DeviceLost(reason);
    }
}
