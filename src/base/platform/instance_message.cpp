#include "base/platform/instance_message.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>

namespace instancemessage {

namespace {
QByteArray frame(const QByteArray &payload)
{
    QByteArray bytes(kMagic, 4);
    char length[4];
    qToBigEndian(static_cast<quint32>(payload.size()), length);
    bytes.append(length, 4);
    return bytes + payload;
}

QByteArray openPayload(const QJsonArray &files, const QString &activationToken)
{
    QJsonObject message{{QStringLiteral("type"), QStringLiteral("open")}, {QStringLiteral("files"), files}};
    if (!activationToken.isEmpty())
        message.insert(QStringLiteral("activation_token"), activationToken);
    return QJsonDocument(message).toJson(QJsonDocument::Compact);
}
} // namespace

QList<QByteArray> openFrames(const QStringList &files, const QString &activationToken)
{
    // Room for the JSON around the names and for the escapes they may need (at most six bytes
    // for each UTF-8 byte, though almost always none). A launcher's token is a few dozen
    // characters; a longer one is no token.
    const QString token = activationToken.size() <= 1024 ? activationToken : QString();
    const qsizetype kEnvelope = 96 + token.toUtf8().size() * 6;
    QList<QByteArray> frames;
    QJsonArray batch;
    qsizetype batchBytes = kEnvelope;
    for (const QString &file : files) {
        const qsizetype size = file.toUtf8().size() * 6 + 4;
        if (size + kEnvelope > kMaxPayload)
            continue; // no file system has a path this long
        if (!batch.isEmpty() && batchBytes + size > kMaxPayload) {
            frames << frame(openPayload(batch, {}));
            batch = QJsonArray();
            batchBytes = kEnvelope;
        }
        batch.append(file);
        batchBytes += size;
    }
    // The token goes with the last frame: the window comes forward once all files are in.
    if (!batch.isEmpty() || frames.isEmpty())
        frames << frame(openPayload(batch, token));
    return frames;
}

std::optional<OpenRequest> openRequestOf(const QByteArray &payload)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(payload, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject message = document.object();
    if (message.value(QStringLiteral("type")).toString() != QLatin1String("open")
        || !message.value(QStringLiteral("files")).isArray())
        return std::nullopt;
    OpenRequest request;
    for (const QJsonValue &value : message.value(QStringLiteral("files")).toArray()) {
        if (value.isString() && QDir::isAbsolutePath(value.toString()))
            request.files << value.toString();
    }
    request.activationToken = message.value(QStringLiteral("activation_token")).toString();
    return request;
}

void FrameReader::append(const QByteArray &bytes)
{
    if (!m_broken)
        m_buffer.append(bytes);
}

std::optional<QByteArray> FrameReader::next()
{
    if (m_broken || m_buffer.size() < kHeaderSize)
        return std::nullopt;
    if (!m_buffer.startsWith(QByteArrayView(kMagic, 4))) {
        m_broken = true;
        m_buffer.clear();
        return std::nullopt;
    }
    const quint32 length = qFromBigEndian<quint32>(m_buffer.constData() + 4);
    if (length > static_cast<quint32>(kMaxPayload)) {
        m_broken = true;
        m_buffer.clear();
        return std::nullopt;
    }
    if (m_buffer.size() < kHeaderSize + static_cast<qsizetype>(length))
        return std::nullopt;
    QByteArray payload = m_buffer.mid(kHeaderSize, length);
    m_buffer.remove(0, kHeaderSize + length);
    return payload;
}

} // namespace instancemessage
