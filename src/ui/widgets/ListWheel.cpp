#include "ui/widgets/ListWheel.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QWheelEvent>

namespace {

const char* const FilterName = "listWheelFilter";

bool TakesValueFromWheel(const QObject* object) {
    return qobject_cast<const QComboBox*>(object) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(object) != nullptr;
}

class ListWheelFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Polish && TakesValueFromWheel(watched)) {
            // A wheel over a list with wheel focus would first give it focus, then change it.
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->focusPolicy() == Qt::WheelFocus)
                widget->setFocusPolicy(Qt::StrongFocus);
        } else if (event->type() == QEvent::Wheel && TakesValueFromWheel(watched) &&
                   !static_cast<QWidget*>(watched)->hasFocus()) {
            // Ignored and not delivered: the application hands the wheel on to the parent.
            event->ignore();
            return true;
        }
        return false;
    }
};

} // namespace

void KeepWheelOffUnfocusedLists(QCoreApplication& application) {
    if (application.findChild<QObject*>(QLatin1String(FilterName), Qt::FindDirectChildrenOnly) != nullptr)
        return;
    auto* filter = new ListWheelFilter(&application);
    filter->setObjectName(QLatin1String(FilterName));
    application.installEventFilter(filter);
}
