#pragma once

#include <QCoro/QCoroTask>
#include <QObject>

#include <stdexcept>

class ProcessManager;

// Downloads one http(s) address to a file with curl, started directly with an argument list
// (never through a shell) and limited to http and https, also after redirects. An HTTP error
// is a failure, and a failed download leaves no file behind.
class CurlDownload final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CurlDownload)

public:
    class Error final : public std::runtime_error
    {
    public:
        using std::runtime_error::runtime_error;
    };

    explicit CurlDownload(QObject *parent = nullptr);

    // Throws Error with curl's own message (or the reason the address was refused).
    QCoro::Task<> run(QString url, QString destination);

Q_SIGNALS:
    // The fraction done, as curl's progress bar reports it.
    void progress(double fraction);

private:
    ProcessManager *m_runner;
    int m_runs = 0;
};
