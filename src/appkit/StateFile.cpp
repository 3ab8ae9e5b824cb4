#include "appkit/StateFile.h"

#include <QFile>
#include <QSaveFile>

namespace tavrin {

std::optional<std::string> replaceFile(const Path& file, ByteView bytes) {
    const auto failure = [&](const std::string& reason) { return "cannot write " + file.string() + ": " + reason; };
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) return failure(error.message());

    QSaveFile replacement(QFile::decodeName(file.c_str()));
    const bool written = replacement.open(QIODevice::WriteOnly) &&
                         replacement.write(trell::asText(bytes).data(), std::ssize(bytes)) >= 0 && replacement.commit();
    if (!written) return failure(replacement.errorString().toStdString());
    return std::nullopt;
}

}  // namespace tavrin
