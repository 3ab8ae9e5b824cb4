// The kit's requests. Each has a client of its own, without cookies or a cache, and tells nothing of the user's locale.
// The answer arrives on the main thread, unless the owner has gone by then.
#pragma once

#include <QUrl>

#include "appkit/Common.h"

class QObject;

namespace tavrin {

// An https address, or a plain one on this machine. None, which switches the service off, for anything else.
std::optional<QUrl> serviceAddress(const std::string& text);
// The same for an address that paths are appended to.
std::optional<QUrl> serviceBase(const std::string& text);

// Invalid unless the text is a URL as it stands.
QUrl strictUrl(const std::string& text);

namespace Http {

inline constexpr int ok = 200;
inline constexpr int accepted = 202;
inline constexpr int badRequest = 400;
inline constexpr int contentTooLarge = 413;

struct Download {
    int status = 0;  // 0 when the server did not answer
    Bytes body;
    bool tooLarge = false;
    std::optional<std::string> error;
};

void get(QObject* owner, const QUrl& url, const std::string& userAgent, int64_t mostBytes,
         std::function<void(Download)> done);

// Gives the status, or 0 when the server did not answer.
void post(QObject* owner, const QUrl& url, const std::string& userAgent, const Json& body,
          std::function<void(int)> done);

}  // namespace Http

}  // namespace tavrin
