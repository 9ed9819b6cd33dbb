#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <optional>
#include <stdexcept>

class QProcess;

// What a download may take before it is given up: a server that never answers, a transfer
// that stalls, or a body without end must not hang the program or fill the disk.
struct DownloadLimits
{
    // The most bytes the body may have; none means no cap.
    std::optional<qint64> maxBytes;
    std::chrono::seconds connectTimeout{20};
    // Slower than this many bytes a second for `lowSpeedTime` ends the transfer.
    qint64 lowSpeedBytesPerSecond = 1024;
    std::chrono::seconds lowSpeedTime{30};
    // The whole download must end within this; none means no bound. From twice `lowSpeedTime` on,
    // a download of known size (the declared length, else `expectedBytes`) whose average rate
    // so far would need longer than this in all is given up at once: a server that trickles
    // just above the stall rate must not keep the program for hours.
    std::optional<std::chrono::seconds> finishWithin;
    // The size the caller expects when the server may not declare one (a catalogue entry's).
    std::optional<qint64> expectedBytes;

    // The defaults, with the stall time taken from QUORVEL_DOWNLOAD_STALL_SECONDS when set
    // (mirrors on slow links, and tests that must not wait half a minute).
    static DownloadLimits standard();
};

// Downloads one http(s) address to a file with curl, started directly with an argument list
// (never through a shell) and limited to http and https, also after redirects. curl writes the
// body to its standard output and this class writes the file, so the size cap is exact and a
// failed write (a full disk) fails the download. An HTTP error is a failure, and a failed
// download leaves no file behind.
class CurlDownload final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CurlDownload)

public:
    class Error final : public std::runtime_error
    {
    public:
        explicit Error(const std::string &message, int httpStatus = 0)
            : std::runtime_error(message)
            , m_httpStatus(httpStatus)
        {
        }
        // The server's final answer when it refused (404), else 0.
        int httpStatus() const { return m_httpStatus; }

    private:
        int m_httpStatus;
    };

    explicit CurlDownload(QObject *parent = nullptr);
    ~CurlDownload() override;

    // Throws Error with curl's own message (or the reason the address or the body was refused).
    QCoro::Task<> run(QString url, QString destination, DownloadLimits limits = DownloadLimits::standard());

    // Stops a running download; run() then throws.
    void cancel();

Q_SIGNALS:
    // The fraction done, when the size is known.
    void progress(double fraction);
    // Bytes written so far, and the whole size (-1 while it is not known).
    void bytesReceived(qint64 received, qint64 total);

private:
    QPointer<QProcess> m_process;
    bool m_cancelled = false;
};
