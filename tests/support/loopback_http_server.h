#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QUrl>

class QTcpSocket;

// A small HTTP/1.1 server on 127.0.0.1 with an ephemeral port, serving what a test puts in
// it. Unknown paths answer 404. It runs on the test's event loop. Besides plain answers it
// can misbehave the ways real servers do: cut a transfer short, stall in the middle of one,
// or send a body without end.
class LoopbackHttpServer final : public QObject
{
    Q_OBJECT

public:
    struct Response
    {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/octet-stream";
        // Close the connection after this many body bytes (a broken transfer); -1 sends all.
        qint64 cutAfter = -1;
        // Send the headers and this many body bytes, then nothing more, keeping the connection
        // open until the client gives up; -1 never stalls.
        qint64 stallAfter = -1;
        // Ignore the body and stream zeros without a declared length until the client hangs
        // up (or kEndlessCap bytes have gone, so a test can never run away).
        bool endless = false;
        // Send the body at about this many bytes a second (a server that trickles); 0 at once.
        qint64 bytesPerSecond = 0;
        // Answer no request for this path until this many have arrived, then all at once, so
        // that separate clients are surely in the middle of the same step (released anyway
        // after kHoldTimeout).
        int holdUntil = 0;
    };

    static constexpr qint64 kEndlessCap = 2LL * 1024 * 1024 * 1024;
    static constexpr int kHoldTimeout = 20'000;

    explicit LoopbackHttpServer(QObject *parent = nullptr);

    quint16 port() const { return m_server.serverPort(); }
    QUrl url(const QString &path) const;

    void serve(const QString &path, Response response);
    void serve(const QString &path, const QByteArray &body) { serve(path, Response{200, body}); }

    // Request paths in arrival order.
    const QStringList &requests() const { return m_requests; }
    // Body bytes sent so far for an endless response, over all its requests.
    qint64 endlessBytesSent() const { return m_endlessSent; }

private:
    void onConnection();
    void arrive(QTcpSocket *socket, const QString &path);
    void answer(QTcpSocket *socket, const QString &path);
    void releaseHeld(const QString &path);
    void streamZeros(QTcpSocket *socket);
    void trickle(QTcpSocket *socket, const QByteArray &body, qint64 bytesPerSecond);

    QTcpServer m_server;
    QHash<QString, Response> m_routes;
    QHash<QString, QList<QPointer<QTcpSocket>>> m_held;
    QStringList m_requests;
    qint64 m_endlessSent = 0;
};
