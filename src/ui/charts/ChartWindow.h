// The technician watches a larger trend of one main chart here and changes and saves that chart's settings.
// Calls initChart, UpdateChart (from the main window's refresh timer) and ReadParameterNumber.
//
// "Save Settings" stores the settings and hands them, with the points, to the main chart.
// "Chart 1" (chartIndex 0) belongs to main chart 0, "Chart 2" (chartIndex 1) to main chart 1.
// Closing during an update hides the window at once; it deletes itself once no update of it is running.
#pragma once

#include "ui/widgets/HandlerScope.h"

#include <QTimer>
#include <QWidget>

#include <array>

class AppState;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TrendChart;

class ChartWindow : public QWidget {
    Q_OBJECT
public:
    // The main chart and its time span label are those of the same index in the main window, and
    // must outlive this window.
    ChartWindow(AppState& app, int chartIndex, TrendChart& mainChart, QLabel& mainTimeLabel,
                QWidget* parent = nullptr);
    ~ChartWindow() override;

    // Caption, first place, initChart and the window's flags for the refresh timer. Does not show.
    void Load();
    // The settings and the main chart's points into the window.
    void initChart();
    // One new reading into the series and the value axis.
    void UpdateChart();

    int ChartIndex() const { return chartIndex; }
    // Closed: hidden, and deleted once no update of it runs; a new window takes its place.
    bool Unloading() const { return unloaded; }

    // Working copies of the chart's settings, taken from the main chart's at load.
    int ChartWindowPoints = 20;
    int ChartWindowDataType = 0;
    float ChartWindowMargin = 0.2f;
    int ChartWindowScaleMode = 2;
    float ChartWindowMin = 25;
    float ChartWindowMax = 50;
    double ChartWindowMarginReference = 0;
    double ChartWindowYMin = 0;
    double ChartWindowYMax = 0;

    QGroupBox* frameSetup = nullptr;
    QComboBox* cmbDataDisplayed = nullptr;
    QLineEdit* txtNumPoints = nullptr;
    QLineEdit* txtSampleRate = nullptr;
    QLineEdit* txtVerticalMargin = nullptr;
    QLineEdit* txtMin = nullptr;
    QLineEdit* txtMax = nullptr;
    std::array<QRadioButton*, 3> Option1{};
    QPushButton* btnSave = nullptr;
    TrendChart* chartSetup = nullptr;
    QLabel* lbl_XAxis = nullptr;
    QTimer tmrShutDown;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using HandlerScope = WindowHandlerScope<ChartWindow>;
    friend class WindowHandlerScope<ChartWindow>;

    void BuildLayout();
    void ApplyLayout();
    void cmbDataDisplayed_Change(int index);
    void Option1_Click(int index);
    void SelectScaleMode(int mode);
    void btnSave_Click();
    void tmrShutDown_Timer();

    // A box finished with Enter or by leaving it.
    void BoxDone(QLineEdit* box, bool enter);
    void txtNumPoints_Done(bool enter);
    void txtSampleRate_Done(bool enter);
    void txtVerticalMargin_Done(bool enter);
    void txtMin_Done();
    void txtMax_Done();
    bool SaveBoxesHoldNumbers();

    void ShowWindowTimeSpan();
    bool IsIdle() const;

    AppState& app;
    const int chartIndex;
    TrendChart& mainChart;
    QLabel& mainTimeLabel;
    QWidget* page = nullptr;        // holds every control; scrolls in a window too small for it
    QWidget* scaleFrames = nullptr; // "% scale", "Manual Settings" and "Auto"
    bool unloaded = false;
    int handlersRunning = 0; // updates of this window waiting for the meter
};
