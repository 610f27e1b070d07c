// The technician reads the CAL log here: every line unscrambled, its fields in fixed columns.
// Calls UnscrambleLine, GetTabField and GetPaddedField through the CAL log.
#pragma once

#include <QWidget>

class QPlainTextEdit;
class QPushButton;

class CalLogViewer : public QWidget {
    Q_OBJECT
public:
    // Reads the log once, here; a record written while the viewer is open shows the next time
    // it is opened.
    explicit CalLogViewer(const QString& calLogFilename, QWidget* parent = nullptr);

    QPlainTextEdit* Text_log = nullptr;
    QPushButton* Command_exit = nullptr;
};
