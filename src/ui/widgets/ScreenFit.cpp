#include "ui/widgets/ScreenFit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

namespace {

const char* const PageName = "windowPage";

// Fits its window to the screen each time the window is shown.
class ShowFitter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            if (auto* window = qobject_cast<QWidget*>(watched))
                FitWithinScreen(*window);
        }
        return false;
    }
};

QRect FreeArea(const QWidget& window) {
    const QScreen* screen = window.screen();
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

} // namespace

QWidget& ScrollPage(QWidget& window, QSize size, PageSize kind) {
    auto* scroller = new QScrollArea;
    scroller->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget;
    page->setObjectName(QLatin1String(PageName));

    // A window laid out by a layout hands it to the page, with the controls it places.
    if (QLayout* layout = window.layout())
        page->setLayout(layout);
    // Every other control moves onto the page, where it keeps its place; a control the window had
    // hidden stays hidden.
    const QList<QWidget*> controls = window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* control : controls) {
        if (control->isWindow())
            continue;
        const bool hidden = control->isHidden() && control->testAttribute(Qt::WA_WState_ExplicitShowHide);
        const QRect place = control->geometry();
        control->setParent(page);
        control->setGeometry(place);
        if (!hidden)
            control->show();
    }

    if (kind == PageSize::Fixed) {
        page->setFixedSize(size);
        window.setMinimumSize(0, 0);
        window.setMaximumSize(size);
    } else {
        page->setMinimumSize(size);
        scroller->setWidgetResizable(true);
    }
    scroller->setWidget(page);

    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroller);
    if (kind == PageSize::Fixed)
        window.resize(size);
    window.installEventFilter(new ShowFitter(&window));
    return *page;
}

QWidget& WindowPage(QWidget& window) {
    auto* page = window.findChild<QWidget*>(QLatin1String(PageName));
    return page != nullptr ? *page : window;
}

void FitWithinScreen(QWidget& window) {
    const QRect free = FreeArea(window);
    if (free.isEmpty())
        return;
    // The frame the window system adds (title bar, borders); none before the window is placed.
    const QRect outer = window.frameGeometry();
    const QSize frame = outer.size() - window.size();
    const QSize room(std::max(free.width() - frame.width(), 1), std::max(free.height() - frame.height(), 1));
    if (window.width() > room.width() || window.height() > room.height())
        window.resize(std::min(window.width(), room.width()), std::min(window.height(), room.height()));

    const QRect fitted = window.frameGeometry();
    const int left =
        std::clamp(fitted.left(), free.left(), std::max(free.right() - fitted.width() + 1, free.left()));
    const int top =
        std::clamp(fitted.top(), free.top(), std::max(free.bottom() - fitted.height() + 1, free.top()));
    if (left != fitted.left() || top != fitted.top())
        window.move(left, top);
}
