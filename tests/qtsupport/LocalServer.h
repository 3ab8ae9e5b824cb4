// A real HTTP server on the loopback address, served by the test's own event loop.
#pragma once

#include <QTcpServer>
#include <QUrl>
#include <functional>

#include "platform/Json.h"

namespace trell {

class LocalServer {
public:
    struct Request {
        std::string head;  // the request line and the headers
        Json body;
    };

    LocalServer();

    std::string address(const std::string& path) const;
    QUrl url(const std::string& path) const { return QString::fromStdString(address(path)); }

    // The answer to every request.
    int status = 202;
    std::string body;
    int64_t promisedBytes = 0;  // when more than the body has, the answer never ends
    std::function<void()> beforeAnswering = [] {};

    std::vector<Request> requests;

private:
    void serve(QTcpSocket* client);

    QTcpServer server_;
};

}  // namespace trell
