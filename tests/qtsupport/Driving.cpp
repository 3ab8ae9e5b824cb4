/*
 * Drives widgets from a test without a user or a running event loop. The lookups and checks first
 * call settle(), so that they see the widgets after pending layout and deletion, and waitUntil()
 * repeats it until a condition holds. Widgets are found among the descendants of a root, which is
 * not itself a candidate, and hidden ones are passed over.
 */
#include "qtsupport/Driving.h"

#include <fmt/core.h>

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QLabel>
#include <QThread>

#include "platform/Environment.h"

namespace trell {

void settle() {
    // Laying out, painting and deleting each post further events.
    for (int round = 0; round < 4; ++round) {
        QCoreApplication::processEvents();
        // Outside a running event loop processEvents() leaves deferred deletions waiting, so they
        // are sent by name; null means for all objects.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void waitUntil(const std::function<bool()>& condition) {
    const QDeadlineTimer deadline(std::chrono::minutes(1));
    for (settle(); !condition(); settle()) {
        // The deadline is looked at only after the condition has failed, so a condition met in a
        // late round still counts.
        if (deadline.hasExpired()) throw std::runtime_error("waited in vain");
        QThread::msleep(1);
    }
}

QWidget* shownWidget(const QWidget& root, const std::string& id) {
    settle();
    for (QWidget* widget : root.findChildren<QWidget*>(QString::fromStdString(id))) {
        if (widget->isVisible()) return widget;
    }
    return nullptr;
}

void click(const QWidget& root, const std::string& id) {
    // The cast gives null for a missing widget and for one that is no button. A disabled button
    // would ignore click() silently, hence the throw.
    auto* button = qobject_cast<QAbstractButton*>(shownWidget(root, id));
    if (!button || !button->isEnabled()) throw std::runtime_error("cannot click " + id);
    button->click();
}

std::vector<std::string> shownTexts(const QWidget& root) {
    settle();
    std::vector<std::string> texts;
    for (const QWidget* widget : root.findChildren<QWidget*>()) {
        // A widget without a text property gives an empty string here and is left out.
        const QString text = widget->property("text").toString();
        if (widget->isVisible() && !text.isEmpty()) texts.push_back(text.toStdString());
    }
    return texts;
}

std::vector<std::string> cutWidgets(const QWidget& root) {
    settle();
    std::vector<std::string> cut;
    for (const QWidget* widget : root.findChildren<QWidget*>()) {
        const bool control = qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QComboBox*>(widget) ||
                             qobject_cast<const QLabel*>(widget);
        if (!control || !widget->isVisible()) continue;
        // A size that the view sets itself stands for what it needs.
        const QSize hint = widget->minimumSizeHint();
        const QSize set = widget->minimumSize();
        // Width and height are chosen separately: a set minimum of 40x0 with a hint of 64x20 gives
        // 40x20.
        const QSize least(set.width() > 0 ? set.width() : hint.width(),
                          set.height() > 0 ? set.height() : hint.height());
        const int high = widget->hasHeightForWidth() ? widget->heightForWidth(widget->width()) : least.height();
        bool short_ = widget->width() < least.width() || widget->height() < high;
        for (const QWidget* holder = widget->parentWidget(); holder && !short_; holder = holder->parentWidget()) {
            const QRect within = QRect(widget->mapTo(holder, QPoint()), widget->size());
            // QRect::right() is the last column inside, so a widget that fills a holder 100 wide
            // has 99 here.
            short_ = within.left() < 0 || within.right() > holder->width() - 1;
            if (holder == &root) break;
        }
        const QString text = widget->property("text").toString();
        if (short_) {
            // A button 40x20 that needs 64x20 reads "Play (40x20 of 64x20)".
            cut.push_back(fmt::format("{} ({}x{} of {}x{})",
                                      (text.isEmpty() ? widget->objectName() : text).toStdString(), widget->width(),
                                      widget->height(), least.width(), high));
        }
    }
    return cut;
}

void screenshot(QWidget& widget, const std::string& name) {
    const auto folder = environmentValue("TRELL_TEST_SCREENSHOTS");
    if (!folder) return;
    settle();
    widget.grab().save(QString::fromStdString(*folder + "/" + name + ".png"));
}

}  // namespace trell
