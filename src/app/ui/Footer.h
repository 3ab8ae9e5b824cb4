// The bottom band of the main window: the target, where songs go, the options, the remembered choices, and the one
// button that acts on the list. It wraps into two rows when the window is narrow.
#pragma once

#include <QComboBox>
#include <QGridLayout>

#include "app/core/Queue.h"
#include "appkit/views/Widgets.h"

namespace trellan {

class Footer : public QWidget {
public:
    Footer(Queue& queue, std::function<void()> openSettings);

    // "Convert 3 Files"
    static std::string convertTitle(int64_t count);
    // What Return does in the window: Convert, or Show in Finder.
    void pressDefault();
    // Of the narrowest arrangement: the pickers one above the other, and the options under them.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* pickers();
    QWidget* toggles(std::function<void()> openSettings);
    QWidget* remembered();
    QWidget* actions();
    void chooseFolder();
    void redraw();
    void arrange();

    Queue& queue_;
    QComboBox* target_;
    QComboBox* location_;
    QLabel* changed_;
    QLabel* effectChoices_;
    QWidget* effectLine_;
    QLabel* instrumentChoices_;
    QWidget* instrumentLine_;
    QPushButton* convert_;
    QPushButton* stop_;
    QPushButton* showAll_;
    QLabel* nothingShows_;
    std::vector<QWidget*> forgets_;
    QWidget* pickers_;
    QBoxLayout* pickerRow_;
    QWidget* toggles_;
    QWidget* remembered_;
    QWidget* actions_;
    QWidget* secondRow_;
    QWidget* thirdRow_;
    QGridLayout* grid_;
    enum class Arrangement { oneRow, twoRows, threeRows };
    std::optional<Arrangement> arrangement_;
};

}  // namespace trellan
