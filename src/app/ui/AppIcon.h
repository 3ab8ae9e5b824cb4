// The app's icon, drawn at any size.
#pragma once

#include <QIcon>

namespace trellan {

QIcon appIcon();
QPixmap appIconPixmap(int side);

}  // namespace trellan
