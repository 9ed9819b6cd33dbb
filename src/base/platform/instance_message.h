#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <optional>

// What one start of the window tells the one already running, over a local socket. A frame
// is the four bytes "QVP1", the payload's length as four bytes (big-endian), and the payload:
// a JSON object whose "type" names the message. Only "open" is known: {"type": "open",
// "files": ["/abs/a.mp4", …], "activation_token": "…"} (no files: come forward; the token, when
// the launcher gave one, lets the running window take the focus). The receiver answers each
// frame with one byte, kAck, once it has taken it in.
namespace instancemessage {

inline constexpr char kMagic[] = "QVP1";
inline constexpr qsizetype kHeaderSize = 8;
// Far beyond any list a file manager hands over; a longer one is sent in several frames.
inline constexpr qsizetype kMaxPayload = 1 << 20;
inline constexpr char kAck = '\x06';

// The frames that carry `files`, each within kMaxPayload, and the launcher's activation
// token. At least one frame, so that a start without files still asks the window to come
// forward.
QList<QByteArray> openFrames(const QStringList &files, const QString &activationToken = {});

struct OpenRequest
{
    QStringList files;
    QString activationToken;
};
// What an "open" payload asks; nothing for another type or a payload that does not read.
// Relative paths are dropped: they mean nothing in the receiver's folder.
std::optional<OpenRequest> openRequestOf(const QByteArray &payload);

// Takes bytes as they arrive and gives whole payloads. A wrong magic or a length above the
// limit breaks it for good: the sender speaks another language, and nothing it sends after
// can be trusted to be framed.
class FrameReader final
{
public:
    void append(const QByteArray &bytes);
    // The next whole payload, if one has arrived.
    std::optional<QByteArray> next();
    bool broken() const { return m_broken; }

private:
    QByteArray m_buffer;
    bool m_broken = false;
};

} // namespace instancemessage
