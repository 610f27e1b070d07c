// Every frame that crosses the link, one line each, in the meter emulator's transcript format:
// seconds since the transcript began (three decimals), "TX" for a frame this program sent or "RX"
// for one it received, and the frame's bytes with CR, LF, backslash and other control or non-ASCII
// bytes written as \r, \n, \\ and \xHH. A support engineer reads it beside the emulator's. The
// value of a password parameter is written as "********" and its frame's checksum as "**".
#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <cstdio>

struct LinkState;

class LinkTranscript {
public:
    // Appends to the file; false when it cannot be opened (see ErrorText).
    bool Open(const QString& path);
    // Writes to an open stream instead, as --verbose does to standard error.
    bool Open(FILE* stream);
    void Record(bool sent, const QString& frame);
    // A line naming the device the frames that follow go to ("-- COM5 /dev/ttyUSB0").
    void RecordDevice(const QString& device);
    QString ErrorText() const { return file.errorString(); }

private:
    QFile file;
    QElapsedTimer clock;
};

// The transcript line of one frame, without its line end.
QString TranscriptLine(double seconds, bool sent, const QString& frame);

// The transcript line of a device note, without its line end; the device's bytes as a frame's.
QString TranscriptDeviceLine(double seconds, const QString& device);

// A frame sent on the link, recorded when the link has a transcript.
void RecordSent(LinkState& state, const QString& frame);
// The device the next frames go to, recorded when the link has a transcript.
void RecordDevice(LinkState& state, const QString& device);
