#include "qtsupport/Driving.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QThread>

#include "platform/Environment.h"

namespace trell {

void settle() {
    // Laying out, painting and deleting each post further events.
    for (int round = 0; round < 4; ++round) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void waitUntil(const std::function<bool()>& condition) {
    const QDeadlineTimer deadline(std::chrono::minutes(1));
    for (settle(); !condition(); settle()) {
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
    auto* button = qobject_cast<QAbstractButton*>(shownWidget(root, id));
    if (!button || !button->isEnabled()) throw std::runtime_error("cannot click " + id);
    button->click();
}

std::vector<std::string> shownTexts(const QWidget& root) {
    settle();
    std::vector<std::string> texts;
    for (const QWidget* widget : root.findChildren<QWidget*>()) {
        const QString text = widget->property("text").toString();
        if (widget->isVisible() && !text.isEmpty()) texts.push_back(text.toStdString());
    }
    return texts;
}

void screenshot(QWidget& widget, const std::string& name) {
    const auto folder = environmentValue("TRELL_TEST_SCREENSHOTS");
    if (!folder) return;
    settle();
    widget.grab().save(QString::fromStdString(*folder + "/" + name + ".png"));
}

}  // namespace trell
