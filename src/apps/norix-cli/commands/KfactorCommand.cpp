// kfactor: the K-factor screen's curve shown, saved to a file and loaded from one, with the
// service code.
#include "apps/norix-cli/CliCommand.h"

#include "apps/norix-cli/CliArguments.h"
#include "apps/norix-cli/CliOutput.h"
#include "apps/norix-cli/CliSession.h"
#include "core/app/AppState.h"
#include "core/app/MeterCommands.h"
#include "core/kfactor/KfactorFile.h"
#include "core/kfactor/KfactorRequests.h"
#include "core/link/MeterLink.h"
#include "core/platform/InstallationSettings.h"
#include "core/tables/NumberText.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace {

// Shows the K-factor curve, saves it to a file, or writes a file's points to the meter. A run
// tests the file or the target first, then connects, asks for the service code and reads the whole
// curve through callbacks that fill a CurveRead. Showing and saving work from that read. Loading
// compares the flow units, prepares every write before sending the first, and then reads the curve
// a second time to compare it with what was sent. The conversion filled by the first read is
// needed to turn the file's flows into velocities, so that read has to come before them.
QJsonValue JsonNumber(const std::optional<double>& value) {
    return value ? QJsonValue(*value) : QJsonValue();
}

// Point n sits at index n - 1 in flowCells, correctionCells and points, which all hold CurvePoints
// entries. The cells are the texts for the table and points the numbers for JSON and the file.
// nanPoints differs: it lists point numbers, not indexes.
struct CurveRead {
    QString unitLabel;
    CurveConversion conversion;
    QStringList flowCells;
    QStringList correctionCells;
    QList<KfactorFilePoint> points;
    QList<int> nanPoints;
};

// The screen's load: the factory access level, the flow conversion, then the 20 points.
CurveRead ReadCurve(AppState& app, CurveConversion& conversion) {
    CurveRead read;
    // All entries are made before the load because the callbacks below write by index. A point for
    // which no callback comes keeps its empty cells.
    for (int point = 1; point <= CurvePoints; ++point) {
        read.flowCells << QString();
        read.correctionCells << QString();
        KfactorFilePoint entry;
        entry.point = point;
        read.points << entry;
    }
    KfactorLoadView view;
    view.gone = [] { return false; };
    // Nothing to do here, since RunKfactor refuses a missing factory password before it reads the
    // curve.
    view.factoryPasswordMissing = [] {};
    view.conversionRead = [](const CurveConversion&) {};
    view.flowRead = [&read](int point, const QString& text) { read.flowCells[point - 1] = text; };
    view.correctionRead = [&read](int point, const CorrectionCell& cell) {
        // A correction that is not a number leaves its cell empty and is noted by point number, so
        // that RunKfactor can name all such points in one message.
        if (cell.notANumber)
            read.nanPoints << point;
        else
            read.correctionCells[point - 1] = cell.text;
    };
    // The conversion is captured by reference: each flow is worked out with what the load has put
    // there by then. A copy taken here would still be the one from before the load.
    view.repliesRead = [&read, &conversion](int point, const QString& velocity, const QString& correction) {
        read.points[point - 1].flow = CurveFlowOfReply(velocity, conversion);
        read.points[point - 1].correction = CurveCorrectionOfReply(correction);
    };
    LoadKfactorCurve(app, conversion, view);
    // Copied after the load, because the load fills it.
    read.conversion = conversion;
    // A flow unit code without a known unit gives the label "----", which then also goes into the
    // JSON, the saved file and the unit comparison of load.
    const std::optional<KfactorFlowUnit> unit = KfactorFlowUnitOf(conversion.flowUnitCode);
    read.unitLabel = unit ? unit->label : QStringLiteral("----");
    return read;
}

void PrintCurve(const CliArguments& arguments, const CurveRead& curve) {
    // JSON takes the numbers in points, with null for a missing one, while the table below takes
    // the cell texts.
    if (arguments.json) {
        QJsonArray points;
        for (const KfactorFilePoint& point : curve.points)
            points.append(QJsonObject{{QStringLiteral("point"), point.point},
                                      {QStringLiteral("flow"), JsonNumber(point.flow)},
                                      {QStringLiteral("correction"), JsonNumber(point.correction)}});
        PrintOut(JsonText(QJsonObject{{QStringLiteral("unit"), curve.unitLabel},
                                      {QStringLiteral("points"), points}}) +
                 QLatin1Char('\n'));
        return;
    }
    // The header and the rows pad to the same 26 characters, so both have to change together.
    // Padding does not cut: a longer flow text pushes its correction to the right.
    QString table = FlowHeaderText(curve.conversion.flowUnitCode).leftJustified(26) +
                    QStringLiteral("  Correction [%]\n");
    for (int n = 0; n < CurvePoints; ++n)
        table += Printable(curve.flowCells[n]).leftJustified(26) + Printable(curve.correctionCells[n]) +
                 QLatin1Char('\n');
    PrintOut(table);
}

// The points 3, 7 and 12 become "3, 7, 12".
QString PointNumbers(const QList<int>& points) {
    QStringList texts;
    for (int point : points)
        texts << QString::number(point);
    return texts.join(QStringLiteral(", "));
}

// A written value is confirmed when the meter's read-back is that number.
bool SameNumber(const std::optional<double>& held, double written) {
    // The tolerance grows with the written value but is never under 1e-9: 250 allows a difference
    // of 2.5e-7, 0.5 allows 1e-9. A reply that gave no number confirms nothing.
    return held && std::fabs(*held - written) <= 1e-9 * std::max(1.0, std::fabs(written));
}

int RunKfactor(CliSession& session) {
    const CliArguments& arguments = session.arguments;
    const QString& action = arguments.subcommand;
    // show has no operand, so first() must not be reached for it; for save and load the path
    // relies on CheckKfactor having asked for a file.
    const QString path = action == QLatin1String("show")
                             ? QString()
                             : QFileInfo(arguments.operands.first()).absoluteFilePath();
    KfactorFileCheck file;
    // The file is read and checked whole before the connection, so a faulty one is refused without
    // the meter being touched.
    if (action == QLatin1String("load")) {
        QFile input(path);
        if (!QFileInfo(path).isFile() || !input.open(QIODevice::ReadOnly)) {
            PrintError(QStringLiteral("File Not Found: ") + path);
            return ExitRefused;
        }
        // Latin-1 turns each byte into one character, and save writes with the same encoding.
        file = CheckKfactorFile(QString::fromLatin1(input.readAll()));
        if (!file.Passed()) {
            PrintError(QStringLiteral("Error detected while reading the file, nothing was sent:\n") +
                       Printable(file.faults.join(QLatin1Char('\n'))));
            return ExitRefused;
        }
    }
    if (action == QLatin1String("save")) {
        const QFileInfo target(path);
        if (!QFileInfo(target.absolutePath()).isDir()) {
            PrintError(QStringLiteral("the folder of ") + path + QStringLiteral(" does not exist"));
            return ExitRefused;
        }
        // exists() follows a link and is false when the link's target is missing, so isSymLink()
        // is asked as well to notice such a link.
        if ((target.exists() || target.isSymLink()) && !arguments.force) {
            PrintError(QStringLiteral("File ") + path +
                       QStringLiteral(" already exists; --force overwrites it"));
            return ExitRefused;
        }
    }
    if (const int connected = session.Connect(); connected != ExitDone)
        return connected;
    AppState& app = session.App();
    // The K-factor screen is offered only after the service code.
    if (const int entered =
            session.EnterPassword(InstallationKey::ServiceCode, QStringLiteral("the K-factor curve"));
        entered != ExitDone)
        return entered;
    // Has to be tested before ReadCurve, whose callback for a missing factory password does
    // nothing and would leave the user without this message.
    if (!app.platform.installation->Value(InstallationKey::FactoryPassword)) {
        PrintError(app.platform.installation->MissingMessage(InstallationKey::FactoryPassword));
        return ExitRefused;
    }
    ReadStartupFacts(app); // the software version chooses the curve's parameters
    CurveConversion conversion;
    CurveRead curve = ReadCurve(app, conversion);
    // A flow unit code below zero after the read is taken as no answer. The test stands before all
    // three actions, so an unread curve is neither shown, saved nor used to convert a file.
    if (conversion.flowUnitCode < 0) {
        PrintError(QStringLiteral("no meter answers on ") + session.DevicePath());
        return ExitNoMeter;
    }
    // This is a warning: the action goes on, and the exit code does not depend on it.
    if (!curve.nanPoints.isEmpty())
        PrintError(QStringLiteral(" value is set to NaN for point:") + PointNumbers(curve.nanPoints));

    if (action == QLatin1String("show")) {
        PrintCurve(arguments, curve);
        return ExitDone;
    }
    if (action == QLatin1String("save")) {
        // QSaveFile writes to a temporary file and puts it in place at commit(), so a failed write
        // leaves an existing file as it was.
        QSaveFile output(path);
        if (!output.open(QIODevice::WriteOnly) ||
            output.write(KfactorFileText(curve.unitLabel, curve.points).toLatin1()) < 0 || !output.commit()) {
            PrintError(QStringLiteral("the curve could not be written to ") + path);
            return ExitRefused;
        }
        PrintOut(arguments.json ? JsonText(QJsonObject{{QStringLiteral("saved"), path}}) + QLatin1Char('\n')
                                : QStringLiteral("saved ") + path + QLatin1Char('\n'));
        return ExitDone;
    }

    // load: every point is turned into what the screen would write before the first one goes out.
    if (file.unitLabel != curve.unitLabel) {
        PrintError(QStringLiteral("the file's flows are in ") + Printable(file.unitLabel) +
                   QStringLiteral(", the meter's flow unit is ") + curve.unitLabel +
                   QStringLiteral("; nothing was sent"));
        return ExitRefused;
    }
    const int base = CurveBaseOf(app.run.FirmwareVersionText);
    // One value to send. Column 0 is the flow, already turned into a velocity text, and column 1
    // is the correction; point counts from 1.
    struct Write {
        int point;
        int column;
        QString text;
    };
    // Filled completely before the first send: a refusal at point 15 returns while points 1 to 14
    // are still unsent.
    QList<Write> writes;
    for (const KfactorFilePoint& point : file.points) {
        // Flow and correction are optional one by one. A point with both gives two neighbouring
        // writes, a point with one gives a single write, and an empty point gives none.
        if (point.flow) {
            const QString refusal = FlowEditRefusal(conversion);
            const KfactorEntry entry = KfactorEntryOf(0, point.flowText, conversion);
            // The refusal depends on the conversion and not on the point's value. An empty entry
            // text is the other failure: the conversion allows edits, but this flow gave no
            // velocity.
            if (!refusal.isEmpty() || entry.text.isEmpty()) {
                PrintError(
                    QStringLiteral("point %1: ").arg(point.point) +
                    (refusal.isEmpty()
                         ? QStringLiteral("the flow cannot be turned into a velocity; nothing was sent")
                         : refusal));
                return ExitRefused;
            }
            writes.append({point.point, 0, entry.text});
        }
        if (point.correction) {
            const KfactorEntry entry = KfactorEntryOf(1, point.correctionText, conversion);
            if (!entry.refusal.isEmpty()) {
                PrintError(QStringLiteral("point %1: ").arg(point.point) + entry.refusal +
                           QStringLiteral("; nothing was sent"));
                return ExitRefused;
            }
            writes.append({point.point, 1, entry.text});
        }
    }
    // The values go out in file order, a point's flow before its correction. Whether they arrived
    // is judged by the read-back below, not here.
    for (const Write& write : writes)
        SetKfactorPoint(app.Link(), CurveParameter(base, write.point, write.column), write.text);

    // The screen loads the curve again after its write: the read-back confirms each value.
    KfactorLoadView view;
    // The second load gets its own copy, and the reply lists start at full size because the
    // callback assigns by index.
    CurveConversion again = conversion;
    QStringList velocityReplies(CurvePoints);
    QStringList correctionReplies(CurvePoints);
    view.gone = [] { return false; };
    view.factoryPasswordMissing = [] {};
    view.conversionRead = [](const CurveConversion&) {};
    view.flowRead = [](int, const QString&) {};
    view.correctionRead = [](int, const CorrectionCell&) {};
    // The raw replies are kept, not the flows worked out from them, because the comparison is with
    // the text that was sent.
    view.repliesRead = [&](int point, const QString& velocity, const QString& correction) {
        velocityReplies[point - 1] = velocity;
        correctionReplies[point - 1] = correction;
    };
    LoadKfactorCurve(app, again, view);
    QList<int> unconfirmed;
    for (const Write& write : writes) {
        const QString& reply = (write.column == 0 ? velocityReplies : correctionReplies)[write.point - 1];
        // The same reply parser serves both columns: a flow was sent as a velocity, so its reply
        // is compared as a plain number without conversion back to a flow. A point's two writes
        // are neighbours, so looking at the last entry is enough to list the point once when both
        // fail.
        if (!SameNumber(CurveCorrectionOfReply(reply), ValueOfText(write.text)) &&
            (unconfirmed.isEmpty() || unconfirmed.last() != write.point))
            unconfirmed << write.point;
    }
    // The two counts differ in kind: written counts values, unconfirmed counts points. Three
    // points with flow and correction give 6 written, and at most 3 unconfirmed.
    if (arguments.json)
        PrintOut(JsonText(QJsonObject{{QStringLiteral("written"), static_cast<int>(writes.size())},
                                      {QStringLiteral("unconfirmed"), QJsonArray::fromVariantList([&] {
                                           QVariantList list;
                                           for (int point : unconfirmed)
                                               list << point;
                                           return list;
                                       }())}}) +
                 QLatin1Char('\n'));
    else
        PrintOut(QStringLiteral("%1 values written, %2 points not confirmed\n")
                     .arg(writes.size())
                     .arg(unconfirmed.size()));
    // The summary is already printed, so a JSON reader gets it on failure too. Nothing is rolled
    // back: the values sent stay sent.
    if (!unconfirmed.isEmpty()) {
        PrintError(QStringLiteral("not confirmed: point ") + PointNumbers(unconfirmed));
        return ExitRefused;
    }
    return ExitDone;
}

// RunKfactor has no branch for an unknown action; after show and save it goes on as load. Refusing
// other names here is what keeps them out of the write path.
QString CheckKfactor(const CliArguments& parsed) {
    const QString& action = parsed.subcommand;
    if (action == QLatin1String("show")) {
        if (const QString fault = NoOperands(parsed); !fault.isEmpty())
            return fault;
    } else if (action == QLatin1String("save") || action == QLatin1String("load")) {
        if (const QString fault = OneFile(parsed); !fault.isEmpty())
            return fault;
    } else {
        return QStringLiteral("kfactor needs show, save or load");
    }
    if (parsed.force && action != QLatin1String("save"))
        return QStringLiteral("--force goes with kfactor save only");
    return {};
}

CliCompletion CompleteKfactor(const QString& action, const QStringList& before) {
    // save and load take one file, so nothing more is offered once an operand stands before the
    // cursor.
    if (action == QLatin1String("show") || !before.isEmpty())
        return {};
    return {CliCompletion::Kind::Files, {}};
}

} // namespace

// A new action needs its name in the synopsis, in actions and in CheckKfactor, and its own branch
// in RunKfactor before the load part.
CliCommand KfactorCommand() {
    return {
        .name = QStringLiteral("kfactor"),
        .synopsis = QStringLiteral("kfactor show\nkfactor save FILE [--force]\nkfactor load FILE"),
        .about = QStringLiteral("show: the K-factor curve, each point's flow in the meter's flow unit and\n"
                                "its correction in percent (the password is the service code). save: the\n"
                                "curve to FILE (point,flow,correction lines under a title naming the flow\n"
                                "unit). load: check FILE whole (its flow unit must be the meter's), then\n"
                                "write its points, each confirmed by reading the curve back; an empty\n"
                                "field leaves that value as the meter holds it"),
        .options = {{QStringLiteral("--force"),
                     QStringLiteral("save: replace an existing FILE"),
                     {QStringLiteral("save")}}},
        .examples = QStringLiteral("norix-cli --port 3 kfactor save curve-0417.csv\n"
                                   "norix-cli --port 3 kfactor load curve-0417.csv"),
        .actions = {QStringLiteral("show"), QStringLiteral("save"), QStringLiteral("load")},
        .check = CheckKfactor,
        .complete = CompleteKfactor,
        .run = RunKfactor,
    };
}
