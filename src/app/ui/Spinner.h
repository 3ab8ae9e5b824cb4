// A small turning wheel for work in progress. All wheels turn by one clock.
#pragma once

#include <QWidget>

namespace trellan {

class Spinner : public QWidget {
public:
    explicit Spinner(int side = 14);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace trellan
