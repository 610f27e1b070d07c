// The data logger's state that outlives its window.
#pragma once

#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class DataLogRun;

struct LoggerState {
    bool LoggingActive = false;
    QString LogFilename;
    int SelectedCount = 0;
    std::vector<int> SelectedParameters; // in list order
    // Parallel to SelectedParameters: the last reading; nothing before the first read and when the
    // last read got no valid reply or "NaN".
    std::vector<std::optional<double>> LatestValues;
    std::array<QString, 9> RecentLines; // the "Data logged" box
    int RecentLineCount = 0;

    // The logging timers and the workbook: made by the first logger window and kept while the
    // program runs, so logging goes on whatever happens to the window.
    std::shared_ptr<DataLogRun> Run;
};
