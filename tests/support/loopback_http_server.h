#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <QUrl>

// A small HTTP/1.1 server on 127.0.0.1 with an ephemeral port, serving what a test puts in
// it. Unknown paths answer 404. It runs on the test's event loop.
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
    };

    explicit LoopbackHttpServer(QObject *parent = nullptr);

    quint16 port() const { return m_server.serverPort(); }
    QUrl url(const QString &path) const;

    void serve(const QString &path, Response response);
    void serve(const QString &path, const QByteArray &body) { serve(path, Response{200, body}); }

    // Request paths in arrival order.
    const QStringList &requests() const { return m_requests; }

private:
    void onConnection();
    void answer(class QTcpSocket *socket, const QString &path);

    QTcpServer m_server;
    QHash<QString, Response> m_routes;
    QStringList m_requests;
};
