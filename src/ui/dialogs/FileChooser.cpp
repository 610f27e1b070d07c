#include "ui/dialogs/FileChooser.h"

#include "core/app/AppState.h"
#include "core/platform/EventWait.h"
#include "core/platform/SerialPort.h"
#include "ui/dialogs/FileChooserWindow.h"

#include <QPointer>

namespace {

// Keeps one chooser per state between uses and deletes it with the state. It hangs on the state's
// main port, the one object the state owns for the whole run.
class FileChooserHolder : public QObject {
public:
    explicit FileChooserHolder(QObject* owner) : QObject(owner) { setObjectName(HolderName()); }
    ~FileChooserHolder() override { delete window; }
    FileChooserHolder(const FileChooserHolder&) = delete;
    FileChooserHolder& operator=(const FileChooserHolder&) = delete;

    static QString HolderName() { return QStringLiteral("FileChooserHolder"); }

    QPointer<FileChooserWindow> window;
};

FileChooserHolder* FindHolder(AppState& app) {
    return dynamic_cast<FileChooserHolder*>(
        app.MainPort().findChild<QObject*>(FileChooserHolder::HolderName(), Qt::FindDirectChildrenOnly));
}

FileChooserWindow& ChooserOf(AppState& app) {
    FileChooserHolder* holder = FindHolder(app);
    if (holder == nullptr)
        holder = new FileChooserHolder(&app.MainPort());
    if (holder->window.isNull())
        holder->window = new FileChooserWindow();
    return *holder->window;
}

// A chooser closed with its close box is replaced by a fresh one. Two waiting uses of the same
// chooser replace it only once.
FileChooserWindow& ReplaceDiscarded(AppState& app, FileChooserWindow* discarded) {
    FileChooserHolder* holder = FindHolder(app);
    if (holder != nullptr && holder->window == discarded) {
        if (discarded != nullptr)
            discarded->deleteLater();
        holder->window = nullptr;
    }
    return ChooserOf(app);
}

} // namespace

FileChooserWindow* CurrentFileChooser(AppState& app) {
    FileChooserHolder* holder = FindHolder(app);
    return holder == nullptr ? nullptr : holder->window.data();
}

QString ChooseFile(AppState& app, const QString& proposedPath) {
    QPointer<FileChooserWindow> window = &ChooserOf(app);
    window->RefreshDrives();
    window->show();
    window->raise();
    window->activateWindow();
    if (!proposedPath.isEmpty())
        window->ApplyProposedPath(proposedPath);

    WaitUntil([&window] { return window.isNull() || !window->isVisible(); });

    if (window.isNull() || window->Discarded())
        return ReplaceDiscarded(app, window.data()).PathText();
    return window->PathText();
}
