// The program killed outright (SIGKILL) in the middle of its saves loses nothing it had saved.
//
// A child process runs the program's own save procedures in a loop (see durability_child.cpp) and
// reports each save on its standard output as it begins and once it is complete. The test kills
// it at moments spread over the save cycle, then checks what is on disk against the last save the
// child reported complete, and starts the next run in the same folder, over whatever the killed
// one left behind.
#include "core/configuration/ConfigScreenRules.h"
#include "core/platform/SettingsStore.h"
#include "support/XlsxReadBack.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <optional>

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// The first sample's row, under the header row.
constexpr int FirstSampleRow = 10;
constexpr int LoggedColumns = 6; // time stamp, elapsed seconds, four parameters
constexpr double FirstSampleDay = 46000.5;
constexpr int ChildTimeoutMs = 60000;

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString ColumnLetter(int column) {
    return QString(QChar(u'A' + column - 1));
}

// One run of the child, with the lines it printed and when each arrived.
class ChildRun {
public:
    ChildRun(const QString& mode, const QString& folder, int round, const QString& scratch) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.qpa.*=false"));
        // What the killed child never removes (its emulator's link folder) stays under the test's folder.
        environment.insert(QStringLiteral("TMPDIR"), scratch);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), scratch);
        process.setProcessEnvironment(environment);
        QObject::connect(&process, &QProcess::readyReadStandardOutput, [this] { TakeLines(); });
        process.start(QStringLiteral(DURABILITY_CHILD), {mode, folder, QString::number(round)});
        clock.start();
    }
    ~ChildRun() {
        if (process.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
            process.waitForFinished(ChildTimeoutMs);
        }
    }

    // The numbers of the "saving" and "saved" lines so far, oldest first.
    QList<int> Begun() const { return begun; }
    QList<int> Completed() const { return completed; }
    // How long the last complete save took, as seen from here.
    qint64 LastSaveMs() const { return lastSaveMs; }
    // A save had begun and not been reported complete.
    bool InSave() const { return begun.size() > completed.size(); }
    QString Failure() const { return failure; }
    QString Output() const { return failure + QLatin1Char('\n') + QString::fromLocal8Bit(stderrText); }

    void KillNow() {
        QVERIFY(process.state() == QProcess::Running);
        QCOMPARE(::kill(static_cast<pid_t>(process.processId()), SIGKILL), 0);
        QTRY_VERIFY_WITH_TIMEOUT(process.state() == QProcess::NotRunning, ChildTimeoutMs);
        // Whatever the child printed before it died is still in the pipe.
        TakeLines();
        QCOMPARE(process.exitStatus(), QProcess::CrashExit);
    }

    // Waits until the child has begun this many saves; false on a failure or a child that ended.
    bool AwaitBegun(int saves) {
        return QTest::qWaitFor([&] { return begun.size() >= saves || Ended(); }, ChildTimeoutMs) && !Ended();
    }

private:
    bool Ended() {
        if (process.state() == QProcess::NotRunning) {
            TakeLines();
            stderrText += process.readAllStandardError();
            return true;
        }
        return !failure.isEmpty();
    }

    void TakeLines() {
        while (process.canReadLine()) {
            const QString line = QString::fromLatin1(process.readLine()).trimmed();
            const QString word = line.section(QLatin1Char(' '), 0, 0);
            const int number = line.section(QLatin1Char(' '), 1).toInt();
            if (word == QLatin1String("saving")) {
                begun << number;
                saveStarted = clock.elapsed();
            } else if (word == QLatin1String("saved")) {
                completed << number;
                lastSaveMs = clock.elapsed() - saveStarted;
            } else if (failure.isEmpty()) {
                failure = line;
            }
        }
    }

    QProcess process;
    QElapsedTimer clock;
    QList<int> begun;
    QList<int> completed;
    qint64 saveStarted = 0;
    qint64 lastSaveMs = 0;
    QString failure;
    QByteArray stderrText;
};

// Empty when the sheet holds the header and sample rows FirstSampleRow.. without a gap, each with
// all its cells and the values the child logged for that row, at least `rows` of them.
QString LogProblem(const xlsx::Sheet& sheet, int rows, int& rowsFound) {
    if (sheet.Text(QStringLiteral("A9")) != QLatin1String("Time Stamp") ||
        sheet.Text(QStringLiteral("B9")) != QLatin1String("Time (sec)"))
        return QStringLiteral("no header row");
    int lastRow = 0;
    for (auto it = sheet.cells.begin(); it != sheet.cells.end(); ++it)
        lastRow = std::max(lastRow, it.key().mid(1).toInt());
    rowsFound = lastRow - FirstSampleRow + 1;
    // The header's cells and six for every row: no row only partly there.
    if (sheet.cells.size() != LoggedColumns * (rowsFound + 1))
        return QStringLiteral("%1 cells for %2 rows").arg(sheet.cells.size()).arg(rowsFound);
    if (rowsFound < rows)
        return QStringLiteral("%1 sample rows, the last complete save held %2").arg(rowsFound).arg(rows);
    for (int row = FirstSampleRow; row <= lastRow; ++row) {
        const QString at = QString::number(row);
        const int sample = row - FirstSampleRow;
        const xlsx::Cell stamp = sheet.cells.value(QStringLiteral("A") + at);
        if (stamp.isText || std::fabs(stamp.number - (FirstSampleDay + sample / 86400.0)) > 1e-7 ||
            stamp.numberFormat != QLatin1String("m/d/yy h:mm:ss"))
            return QStringLiteral("row %1: time stamp %2").arg(row).arg(stamp.number, 0, 'f', 8);
        if (sheet.Number(QStringLiteral("B") + at) != sample)
            return QStringLiteral("row %1: elapsed %2").arg(row).arg(sheet.Number(QStringLiteral("B") + at));
        for (int column = 3; column <= LoggedColumns; ++column) {
            const QString ref = ColumnLetter(column) + at;
            if (!sheet.Has(ref) || sheet.Number(ref) != row * 10.0 + column)
                return QStringLiteral("%1 holds %2").arg(ref).arg(sheet.Number(ref));
        }
    }
    return {};
}

// The number the complete configuration file carries in parameter 102, or nothing when the file
// lacks a line of the list, has one out of order or without CR LF, or holds anything more.
std::optional<int> CompleteConfigMarker(const QByteArray& bytes, const QStringList& indices) {
    if (!bytes.endsWith("\r\n"))
        return std::nullopt;
    const QList<QByteArray> lines = bytes.chopped(2).split('\n');
    if (lines.size() != indices.size())
        return std::nullopt;
    std::optional<int> marker;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray prefix = "R " + QByteArray::number(indices[i].toInt()) + ' ';
        QByteArray line = lines[i];
        if (i < lines.size() - 1 && !line.endsWith('\r'))
            return std::nullopt;
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.startsWith(prefix) || line.size() == prefix.size() || line.contains('\r'))
            return std::nullopt;
        if (indices[i].toInt() == 102)
            marker = line.mid(prefix.size()).toInt();
    }
    return marker;
}

// Whether files can be made without a name in the folder (O_TMPFILE): only then does a save killed
// halfway leave nothing behind.
bool UnnamedFilesIn(const QString& folder) {
    const int handle = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_WRONLY, 0600);
    if (handle < 0)
        return false;
    ::close(handle);
    return true;
}

// The files in the folder named like the target, the target itself included.
QStringList FilesNamedLike(const QString& folder, const QString& target) {
    return QDir(folder).entryList({QLatin1Char('*') + target + QLatin1Char('*')}, QDir::Files | QDir::Hidden);
}

} // namespace

class TestDurability : public QObject {
    Q_OBJECT
    QTemporaryDir work;

    QString Folder(const QString& name) {
        QDir(work.path()).mkpath(name);
        return work.filePath(name);
    }

private slots:
    void initTestCase() {
        QVERIFY(work.isValid());
        QVERIFY(QFileInfo(QStringLiteral(DURABILITY_CHILD)).isExecutable());
    }

    // Killed while logging, the workbook on disk is the last complete save or a later one: it opens
    // and holds every sample that save held, each row whole. Most kills land while a save is written.
    void loggingKilled() {
        const QString folder = Folder(QStringLiteral("log"));
        const QString scratch = Folder(QStringLiteral("scratch"));
        const QString path = QDir(folder).filePath(QStringLiteral("log.xlsx"));
        // Where in the save cycle each kill lands, as a share of the last save's length, from the
        // moment the next save begins; past 1 the kill falls between two saves unless they follow
        // each other closely (a slow machine).
        const QList<double> moments{0.05, 0.3, 0.55, 0.8, 0.95, 1.2, 1.6};
        const bool unnamedFiles = UnnamedFilesIn(folder);
        int killedInSave = 0;
        for (int round = 0; round < moments.size(); ++round) {
            ChildRun child(QStringLiteral("log"), folder, round, scratch);
            // Two complete saves first: the run has got going over what the last one left.
            QVERIFY2(child.AwaitBegun(3), qPrintable(child.Output()));
            const double jitter = QRandomGenerator::global()->bounded(0.1);
            QTest::qWait(static_cast<int>(child.LastSaveMs() * (moments[round] + jitter)));
            child.KillNow();
            if (QTest::currentTestFailed())
                return;
            QVERIFY2(child.Failure().isEmpty(), qPrintable(child.Output()));
            QVERIFY(!child.Completed().isEmpty());

            const std::optional<xlsx::Sheet> sheet = xlsx::ReadSheet(path);
            QVERIFY2(sheet, qPrintable(QStringLiteral("round %1: the workbook does not open").arg(round)));
            int rowsFound = 0;
            const int rowsSaved = child.Completed().last();
            const QString problem = LogProblem(*sheet, rowsSaved, rowsFound);
            QVERIFY2(problem.isEmpty(), qPrintable(QStringLiteral("round %1: ").arg(round) + problem));
            // A save killed halfway leaves no part-written file beside the workbook.
            if (unnamedFiles)
                QCOMPARE(FilesNamedLike(folder, QStringLiteral("log.xlsx")),
                         QStringList{QStringLiteral("log.xlsx")});
            // Begun and never reported complete: the kill fell inside the save.
            if (child.InSave())
                ++killedInSave;
            qInfo("round %d: %s, %d sample rows reported saved, %d on disk", round,
                  child.InSave() ? "killed while saving" : "killed between saves", rowsSaved, rowsFound);
        }
        QVERIFY2(killedInSave > 0, "no kill landed while a save was written");
    }

    // Killed while saving a configuration, the file is the previous one byte for byte or a complete
    // new one, never a mix, and the file's name stored by the save is still there.
    void configurationSaveKilled() {
        const QString folder = Folder(QStringLiteral("config"));
        const QString scratch = Folder(QStringLiteral("scratch"));
        const QString path = QDir(folder).filePath(QStringLiteral("config.txt"));
        const QStringList indices = ConfigurationParameterList().split(QLatin1Char(','), Qt::SkipEmptyParts);
        QVERIFY(indices.contains(QStringLiteral("102")));

        // A complete earlier file, its parameter 102 marked -1.
        QByteArray previous;
        for (const QString& index : indices)
            previous +=
                "R " + QByteArray::number(index.toInt()) + (index.toInt() == 102 ? " -1" : " 0") + "\r\n";
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(previous), previous.size());
        }
        QCOMPARE(CompleteConfigMarker(previous, indices), std::optional<int>(-1));

        const bool unnamedFiles = UnnamedFilesIn(folder);
        const int rounds = 6;
        int keptPrevious = 0;
        int killedInSave = 0;
        for (int round = 1; round <= rounds; ++round) {
            ChildRun child(QStringLiteral("config"), folder, round, scratch);
            // The first round is killed as soon as its first save begins, over the file put there
            // above; the others at a random moment of their first to fourth save or just after it.
            const int save = round == 1 ? 1 : 1 + round % 4;
            QVERIFY2(child.AwaitBegun(save), qPrintable(child.Output()));
            const qint64 saveMs = std::max<qint64>(child.LastSaveMs(), 20);
            if (round > 1)
                QTest::qWait(QRandomGenerator::global()->bounded(static_cast<int>(saveMs * 3 / 2) + 1));
            child.KillNow();
            if (QTest::currentTestFailed())
                return;
            QVERIFY2(child.Failure().isEmpty(), qPrintable(child.Output()));

            const QByteArray now = ReadAll(path);
            const int saved = child.Completed().isEmpty() ? 0 : child.Completed().last();
            const std::optional<int> marker = CompleteConfigMarker(now, indices);
            const QString seen = QStringLiteral("round %1: %2 saves complete, file marked %3, %4 bytes")
                                     .arg(round)
                                     .arg(saved)
                                     .arg(marker ? QString::number(*marker) : QStringLiteral("(incomplete)"))
                                     .arg(now.size());
            qInfo("%s", qPrintable(seen));
            if (saved == 0 && now == previous) {
                ++keptPrevious;
            } else {
                // The last reported save, or the one after it, done but killed before it could say so.
                QVERIFY2(marker == round * 1000 + saved || marker == round * 1000 + saved + 1,
                         qPrintable(seen));
            }
            if (unnamedFiles)
                QCOMPARE(FilesNamedLike(folder, QStringLiteral("config.txt")),
                         QStringList{QStringLiteral("config.txt")});
            if (child.InSave())
                ++killedInSave;
            // The save stores its file's name first, written through: it outlives the kill.
            if (saved > 0)
                QCOMPARE(SettingsStore(QDir(folder).filePath(QStringLiteral("settings.ini")))
                             .GetSetting(QStringLiteral("Configuration"), QStringLiteral("Filename")),
                         path);
            previous = now;
        }
        qInfo("%d of %d kills left the previous file", keptPrevious, rounds);
        QVERIFY2(killedInSave > 0, "no kill landed while a save was written");
    }
};

QTEST_MAIN(TestDurability)
#include "tst_durability.moc"
