// The data logger's state that outlives its window.
#pragma once

#include <QString>

#include <array>
#include <vector>

struct LoggerState {
    bool LoggingActive = false;
    QString LogFilename;
    int SelectedCount = 0;
    std::vector<int> SelectedParameters; // in list order
    std::vector<double> LatestValues;    // parallel to SelectedParameters; -1e9 for no valid reply
    std::array<QString, 9> RecentLines;  // the "Data logged" box
    int RecentLineCount = 0;
};
