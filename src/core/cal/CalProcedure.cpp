#include "core/cal/CalProcedure.h"

#include "core/app/AppState.h"
#include "core/app/BrandProfile.h"
#include "core/cal/CalLog.h"
#include "core/link/Frames.h"
#include "core/link/MeterLink.h"
#include "core/platform/Clock.h"
#include "core/platform/SerialPort.h"
#include "core/platform/SettingsStore.h"
#include "core/tables/NumberText.h"

#include <QElapsedTimer>

#include <optional>

namespace {
constexpr int PollWaitMs = 500;
} // namespace

void RequestCalStop(AppState& app) {
    QString reply;
    app.Link().TransactAndSettle(QStringLiteral("S 57 174\r"), reply);
}

CalOutcome RunCalProcedure(AppState& app, const QString& calLogFilename, CalRunView& view,
                           const CalPollingBounds& bounds) {
    MeterLink& link = app.Link();
    CalOutcome outcome;
    QString reply;

    link.TransactAndSettle(QStringLiteral("S 57 173\r"), reply);
    if (view.Gone())
        return outcome;

    double deviation = 0;
    int passCounter = 0;
    int countdown = 1;
    int failedReads = 0;
    QElapsedTimer runClock;
    runClock.start();
    qint64 deadlineMs = -1;
    bool overrun = false;
    bool linkLost = false;
    // Whether a stop was asked for before the meter reported the end of its countdown: a stop that
    // comes after (in the last wait) finds the test finished and does not throw its result away.
    std::optional<bool> stoppedBeforeEnd;
    while (countdown > 0) {
        const bool answered = link.Transact(QStringLiteral("R 268\r"), reply);
        if (view.Gone())
            return outcome;
        if (reply.size() > 6) {
            countdown = CalCountdownValue(reply);
            failedReads = 0;
            if (deadlineMs < 0)
                deadlineMs = runClock.elapsed() + (qint64(countdown) + bounds.marginSeconds) * 1000;
        } else if (!answered && !link.Port().IsOpen()) {
            // The port went away (cable pulled): nothing more will answer.
            linkLost = true;
            break;
        } else if (++failedReads >= bounds.maxFailedCountdownReads) {
            linkLost = !answered;
            overrun = answered;
            break;
        }
        view.Progress(deviation, countdown);
        if (countdown <= 0)
            stoppedBeforeEnd = view.StopRequested();

        if (++passCounter > 3) {
            passCounter = 0;
            link.Transact(QStringLiteral("R 106\r"), reply);
            if (view.Gone())
                return outcome;
            link.Transact(QStringLiteral("R 266\r"), reply);
            if (view.Gone())
                return outcome;
            if (reply.size() > 6)
                deviation = ValueOfText(CalReplyValue(reply));
        }

        link.TimedWait(PollWaitMs);
        if (view.Gone())
            return outcome;
        if (countdown > 0 && deadlineMs >= 0 && runClock.elapsed() > deadlineMs) {
            overrun = true;
            break;
        }
    }
    const bool stopped = stoppedBeforeEnd.value_or(view.StopRequested());

    // A meter that never ended its countdown, or stopped answering in the middle of it, is told to
    // stop, so it does not go on testing when it answers again.
    if ((overrun || linkLost) && link.Port().IsOpen()) {
        RequestCalStop(app);
        if (view.Gone())
            return outcome;
    }
    view.PollingEnded();

    outcome.overrun = overrun && !stopped;
    outcome.deviation = deviation;
    // Neither a lost link nor a stopped test says anything about the meter: no verdict, no record.
    if (linkLost) {
        outcome.result = CalResult::LinkLost;
        return outcome;
    }
    if (stopped) {
        outcome.result = CalResult::Stopped;
        return outcome;
    }
    if (overrun) {
        outcome.verdict = FailedCal(deviation);
    } else {
        // Without the meter's limit there is nothing to judge against.
        const bool limitRead = link.Transact(QStringLiteral("R 270\r"), reply);
        if (view.Gone())
            return outcome;
        if (!limitRead) {
            outcome.result = CalResult::LinkLost;
            return outcome;
        }
        outcome.limit = ValueOfText(CalReplyValue(reply));
        outcome.verdict = JudgeCal(deviation, outcome.limit);
    }

    const std::optional<QString> serialNumber = ReadCalSerialNumber(link);
    if (view.Gone())
        return outcome;
    outcome.serialNumber = serialNumber.value_or(QString());
    QString temperatureReply;
    link.Transact(QStringLiteral("R 012\r"), temperatureReply);
    if (view.Gone())
        return outcome;
    QString unitReply;
    link.Transact(QStringLiteral("R 038\r"), unitReply);
    if (view.Gone())
        return outcome;
    outcome.temperature = CalTemperatureText(temperatureReply, unitReply);

    const CalTexts texts = view.Texts();
    const auto boxText = [](const QString& text) { return text.isEmpty() ? QStringLiteral(" ") : text; };
    CalRecord record;
    record.SerialNumber = outcome.serialNumber;
    record.RunTime = app.platform.clock->Now();
    record.Deviation = deviation;
    record.Verdict = outcome.verdict.VerdictWord;
    record.Temperature = outcome.temperature;
    record.PerformedBy = boxText(texts.performedBy);
    record.MeterTag = boxText(texts.meterTag);
    // The box starts with a blank that is not part of the comment.
    record.Comment = boxText(texts.comment).mid(1);
    outcome.recordWritten = AppendCalRecord(calLogFilename, record);
    outcome.result = outcome.verdict.Result;
    return outcome;
}

bool CalJudged(CalResult result) {
    return result == CalResult::Passed || result == CalResult::Warned || result == CalResult::Failed;
}

QString StoredCalLogFilename(const SettingsStore& settings) {
    const QString defaultFile = HostPath(CurrentBrandProfile().CalLogFile);
    const QString stored =
        settings.GetSetting(QStringLiteral("ZRO"), QStringLiteral("Filename"), defaultFile);
    return stored.isEmpty() ? defaultFile : stored;
}

std::optional<QString> ReadCalSerialNumber(MeterLink& link) {
    QString reply;
    if (!link.Transact(ReadRequest(34), reply))
        return std::nullopt;
    return CalReplyValue(reply);
}
