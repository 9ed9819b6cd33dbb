/*
 * Answers HTTP requests from a table of prepared responses, driven by the event loop. A new
 * connection gets a buffer that collects bytes until a header block is complete; the path then
 * goes to arrive(), which answers at once or parks the socket until enough requests for that path
 * have come. answer() looks the route up again, writes the head, and lets the response's fields
 * decide how the body follows.
 */
#include "loopback_http_server.h"

#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace {
constexpr qint64 kChunk = 64 * 1024;
} // namespace

LoopbackHttpServer::LoopbackHttpServer(QObject *parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackHttpServer::onConnection);
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        qFatal("loopback HTTP server cannot listen: %s", qPrintable(m_server.errorString()));
}

QUrl LoopbackHttpServer::url(const QString &path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path));
}

void LoopbackHttpServer::serve(const QString &path, Response response)
{
    m_routes.insert(path, std::move(response));
}

void LoopbackHttpServer::onConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            // A request may come in several pieces, so nothing happens before the blank line. Only
            // the request line is used: "GET /a?x=1 HTTP/1.1" gives "/a", since QUrl::path() drops
            // the query, so routes are matched without it.
            const qsizetype headerEnd = buffer->indexOf("\r\n\r\n");
            if (headerEnd < 0)
                return;
            const QList<QByteArray> requestLine = buffer->left(buffer->indexOf("\r\n")).split(' ');
            buffer->clear();
            const QString target = requestLine.size() >= 2 ? QString::fromUtf8(requestLine[1]) : QString();
            arrive(socket, QUrl(target).path());
        });
    }
}

void LoopbackHttpServer::arrive(QTcpSocket *socket, const QString &path)
{
    m_requests << path;
    const auto it = m_routes.constFind(path);
    if (it == m_routes.cend() || it->holdUntil <= 1) {
        answer(socket, path);
        return;
    }
    auto &held = m_held[path];
    held << socket;
    // The first socket of a batch starts the timeout; a client that leaves meanwhile still counts
    // towards holdUntil.
    if (held.size() == 1)
        QTimer::singleShot(kHoldTimeout, this, [this, path] { releaseHeld(path); });
    if (held.size() >= it->holdUntil)
        releaseHeld(path);
}

void LoopbackHttpServer::releaseHeld(const QString &path)
{
    // Taking the list out ends the batch, so with holdUntil 2 a third request waits again.
    const QList<QPointer<QTcpSocket>> held = m_held.take(path);
    for (const QPointer<QTcpSocket> &socket : held) {
        if (socket)
            answer(socket, path);
    }
}

void LoopbackHttpServer::answer(QTcpSocket *socket, const QString &path)
{
    const auto it = m_routes.constFind(path);
    const Response response = it != m_routes.cend() ? *it : Response{404, "not found", "text/plain"};
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " Status\r\n";
    head += "Content-Type: " + response.contentType + "\r\n";
    // The full size is declared even when cutAfter or stallAfter sends less: a body of 1000 bytes
    // cut at 300 announces 1000 and then ends, which the client can recognise as a broken
    // transfer.
    if (!response.endless)
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    if (response.endless) {
        connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket] { streamZeros(socket); });
        streamZeros(socket);
        return;
    }
    if (response.stallAfter >= 0) {
        // Silence from here on; the socket goes when the client closes it.
        socket->write(response.body.left(response.stallAfter));
        return;
    }
    const QByteArray body = response.cutAfter >= 0 ? response.body.left(response.cutAfter) : response.body;
    if (response.bytesPerSecond > 0) {
        trickle(socket, body, response.bytesPerSecond);
        return;
    }
    socket->write(body);
    socket->disconnectFromHost();
}

void LoopbackHttpServer::trickle(QTcpSocket *socket, const QByteArray &body, qint64 bytesPerSecond)
{
    constexpr int kTicksPerSecond = 10;
    // At least one byte goes out per tick, or a rate below 10 would never finish: 1000 a second
    // gives 100 bytes every 100 ms, 5 gives 1.
    const qint64 piece = std::max<qint64>(1, bytesPerSecond / kTicksPerSecond);
    auto *timer = new QTimer(socket);
    auto sent = std::make_shared<qsizetype>(0);
    connect(timer, &QTimer::timeout, socket, [socket, timer, sent, body, piece] {
        socket->write(body.mid(*sent, piece));
        *sent += piece;
        if (*sent >= body.size()) {
            timer->stop();
            socket->disconnectFromHost();
        }
    });
    timer->start(1000 / kTicksPerSecond);
}

void LoopbackHttpServer::streamZeros(QTcpSocket *socket)
{
    static const QByteArray zeros(kChunk, '\0');
    // bytesWritten calls this again as data drains, so at most 128 KiB wait in the socket however
    // slow the client is.
    if (socket->state() != QAbstractSocket::ConnectedState || socket->bytesToWrite() > kChunk)
        return;
    if (m_endlessSent >= kEndlessCap) {
        socket->disconnectFromHost();
        return;
    }
    m_endlessSent += socket->write(zeros);
}
