// The status word (parameter 106) as alarm lines.
#pragma once

#include <QString>
#include <QStringList>

// The main window's four alarm lines for a status reply; `read` false when the status read failed.
// An empty result with `keepOthers` means only the first line changes (to "No response").
struct AlarmPanel {
    QStringList lines;       // at most four, from the top
    bool keepOthers = false; // the status read failed: lines 2 to 4 keep their texts
    bool none = false;       // the meter reports no alarm: the one line says so
};
AlarmPanel DecodeStatusReply(const QString& reply, bool read);
