/*
 * Answers HTTP requests on a free local port from within the event loop, so a test must keep
 * serving events while it waits. Arriving bytes lead to serve(), which records a whole request and
 * then writes the answer.
 */
#include "qtsupport/LocalServer.h"

#include <fmt/core.h>

#include <QTcpSocket>

#include "platform/Regex.h"

namespace trell {

LocalServer::LocalServer() {
    if (!server_.listen(QHostAddress::LocalHost)) throw std::runtime_error("cannot listen");
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
        while (QTcpSocket* client = server_.nextPendingConnection()) {
            QObject::connect(client, &QTcpSocket::readyRead, [this, client] { serve(client); });
        }
    });
}

std::string LocalServer::address(const std::string& path) const {
    return fmt::format("http://127.0.0.1:{}{}", server_.serverPort(), path);
}

void LocalServer::serve(QTcpSocket* client) {
    // Peeking leaves an incomplete request in the socket, so the next readyRead sees it again from
    // its start with more bytes behind it.
    const std::string received = client->peek(client->bytesAvailable()).toStdString();
    const size_t headEnd = received.find("\r\n\r\n");
    if (headEnd == std::string::npos) return;
    const std::string content = received.substr(headEnd + 4);
    const auto length = Regex(R"((?i)content-length: (\d+))").search(received);
    if (length && content.size() < std::stoul(length->groups[1])) return;

    client->readAll();
    // Recorded before the hook runs, so the hook can inspect this request and still change the
    // status or body sent.
    requests.push_back({received.substr(0, headEnd), Json::parse(content).value_or(Json())});
    beforeAnswering();
    client->write(
        QByteArray::fromStdString(fmt::format("HTTP/1.1 {} X\r\nSet-Cookie: id=1\r\nContent-Length: {}\r\n\r\n{}",
                                              status, std::max(promisedBytes, std::ssize(body)), body)));
}

}  // namespace trell
