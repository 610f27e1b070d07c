// A meter's settings against a saved configuration file, reading only: the as-found record of a
// service visit.
#pragma once

#include "core/configuration/ConfigFileLines.h"

#include <QList>
#include <QString>
#include <QStringList>

class AppState;

struct ConfigDifference {
    int line = 0; // of the file, counted from 1
    int parameter = 0;
    QString name;       // the dictionary's name, or the number when it has none
    QString fileValue;  // the value field of the file's line
    QString meterValue; // the value field of the meter's reply
    bool read = false;  // false: the meter did not answer
};

struct ConfigDiffResult {
    ConfigFileCheck check; // when it did not pass, nothing was read
    int compared = 0;      // the lines read and compared
    QList<ConfigDifference> differences;
    bool Same() const { return check.Passed() && differences.isEmpty(); }
    // Every read went unanswered: the meter is gone.
    bool NoneRead() const;
};

// The file's lines checked as a recall checks them, then each line's parameter read with the
// recall's read-back request and compared as the read-back is (numbers within 1 %, texts as
// texts). Sends no set request.
ConfigDiffResult DiffConfigLines(AppState& app, const QStringList& lines, const QString& parameterList);
