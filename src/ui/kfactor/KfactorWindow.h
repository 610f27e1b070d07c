// The technician (service mode) views, edits and prints the meter's 20-point K-factor curve here.
// Calls LoadKfactorCurve and SetKfactorPoint for the curve, and TimedWait before a print.
//
// The grid shows flow in the meter's flow unit and correction in percent. A click on a cell sets that
// value in the meter and reloads the curve; "Print Form" prints the grid. Opens without blocking the
// configuration screen and loads the curve once it is first shown.
#pragma once

#include "ui/widgets/HandlerScope.h"

#include "core/kfactor/KfactorCurve.h"

#include <QWidget>

class AppState;
class QLabel;
class QPrinter;
class QPushButton;
class QTableWidget;

class KfactorWindow : public QWidget {
    Q_OBJECT
public:
    explicit KfactorWindow(AppState& app, QWidget* parent = nullptr);
    ~KfactorWindow() override;

    // The first load of the curve; runs once, at the first show, or earlier when called.
    void Load();
    // Loads finished so far (the first and one after each edit).
    int LoadsDone() const { return loadsDone; }
    // Closed; deleted once its last handler has returned.
    bool Unloaded() const { return unloaded; }

    // Prints the page on this printer: the title, then the grid's picture. False when the printer
    // could not start, or when the window closed meanwhile: then nothing reaches the printer.
    // "Print Form" uses the default printer.
    bool PrintForm(QPrinter& printer);

    const CurveConversion& Conversion() const { return conversion; }

    QTableWidget* Grid_curve = nullptr;
    QLabel* Label_note = nullptr;
    QPushButton* Command_print = nullptr;
    QPushButton* Command_exit = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    using HandlerScope = WindowHandlerScope<KfactorWindow>;
    friend class WindowHandlerScope<KfactorWindow>;

    void BuildLayout();
    void Grid_curve_Click(int row, int column);
    void Command_print_Click();

    bool LoadCurve(HandlerScope& scope);
    void SetCell(int row, int column, const QString& text);

    AppState& app;
    CurveConversion conversion;
    bool loadStarted = false;
    bool unloaded = false;
    bool missingPasswordSaid = false;
    int loadsDone = 0;
    int handlersRunning = 0;
};
