#include "appkit/Http.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

namespace tavrin {
namespace {

using namespace std::chrono_literals;

QNetworkRequest anonymousRequest(const QUrl& url, const std::string& userAgent) {
    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", QByteArray::fromStdString(userAgent));
    request.setRawHeader("Accept-Language", "*");
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    return request;
}

// Qt's own time-out starts again with every byte, so the whole transfer gets a timer.
void superviseReply(QNetworkReply* reply, std::chrono::milliseconds longest, std::function<void(int status)> finished) {
    QTimer::singleShot(longest, reply, &QNetworkReply::abort);
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, finished = std::move(finished)] {
        reply->manager()->deleteLater();
        finished(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt());
    });
}

}  // namespace

QUrl strictUrl(const std::string& text) { return QUrl(QString::fromStdString(text), QUrl::StrictMode); }

std::optional<QUrl> serviceAddress(const std::string& text) {
    const QUrl url = strictUrl(text);
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    const bool isLocal = url.host() == "127.0.0.1" || url.host() == "localhost";
    if (text.starts_with("https:") || (text.starts_with("http:") && isLocal)) return url;
    return std::nullopt;
}

std::optional<QUrl> serviceBase(const std::string& text) {
    return serviceAddress(text.ends_with('/') ? text : text + '/');
}

void Http::get(QObject* owner, const QUrl& url, const std::string& userAgent, int64_t mostBytes,
               std::function<void(Download)> done) {
    QNetworkRequest request = anonymousRequest(url, userAgent);
    request.setTransferTimeout(std::chrono::milliseconds(10s).count());
    QNetworkReply* reply = (new QNetworkAccessManager(owner))->get(request);
    reply->setReadBufferSize(mostBytes + 1);

    const auto download = std::make_shared<Download>();
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [=] {
        const QByteArray more = reply->read(mostBytes + 1);
        download->body.insert(download->body.end(), more.begin(), more.end());
        download->tooLarge = std::ssize(download->body) > mostBytes;
        if (download->tooLarge) reply->abort();
    });
    superviseReply(reply, 20s, [=, done = std::move(done)](int status) {
        download->status = status;
        if (reply->error() != QNetworkReply::NoError) download->error = reply->errorString().toStdString();
        done(std::move(*download));
    });
}

void Http::post(QObject* owner, const QUrl& url, const std::string& userAgent, const Json& body,
                std::function<void(int)> done) {
    QNetworkRequest request = anonymousRequest(url, userAgent);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply* reply =
        (new QNetworkAccessManager(owner))->post(request, QByteArray::fromStdString(body.serialise()));
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply] { reply->skip(reply->bytesAvailable()); });
    superviseReply(reply, 15s, std::move(done));
}

}  // namespace tavrin
