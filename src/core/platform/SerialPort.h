// The serial port as the meter link uses it: a port number, line settings, and received
// characters delivered as events on the user-interface thread.
#pragma once

#include <QObject>
#include <QSerialPort>
#include <QString>

class PortDirectory;

// Why a port did not open.
enum class PortOpenFailure {
    None,
    NoDevice,   // the COM number stands for no device on this computer
    Missing,    // the device does not exist (unplugged)
    Busy,       // another program holds it
    Permission, // this user may not open it
    Other,
};

class SerialPort : public QObject {
    Q_OBJECT
public:
    explicit SerialPort(const PortDirectory& directory, QObject* parent = nullptr);
    ~SerialPort() override;

    void SetPortNumber(int portNumber) { portNumber_ = portNumber; }
    int PortNumber() const { return portNumber_; }
    // "baud,parity letter,data bits,stop bits", e.g. "115200,n,8,1". False when the text is malformed.
    bool SetSettings(const QString& lineSettings);

    // Opens with the line settings, no handshaking and RTS off. False when the device is missing,
    // busy or refused; LastError() and LastOpenFailure() then say why. The device is opened, and
    // locked against other programs, under its real path, so a symlink and the device it points to
    // are one port.
    bool Open();
    void Close();
    bool IsOpen() const;

    void SetHandshakingOff();
    void SetRtsOff();

    qint64 InBufferCount() const;
    // Drops everything received and not yet read.
    void ClearInput();
    // Every waiting character, one byte each, and removes them.
    QString Read();
    // Hands the text to the port, one byte per character. False when the port is closed or refuses it.
    bool Write(const QString& text);

    QString DevicePath() const;
    QString LastError() const { return lastError; }
    PortOpenFailure LastOpenFailure() const { return openFailure; }

signals:
    void Received();
    // The device went away while open (unplugged, the other end closed); the port has been closed.
    void DeviceLost(const QString& reason);

private:
    void OnError(QSerialPort::SerialPortError error);

    const PortDirectory& directory;
    QSerialPort port;
    int portNumber_ = 0;
    qint32 baudRate = 9600;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
    QString lastError;
    PortOpenFailure openFailure = PortOpenFailure::None;
};

// The device a path stands for, symlinks followed; the path itself when it leads nowhere.
QString CanonicalDevicePath(const QString& device);
