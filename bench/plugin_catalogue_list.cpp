// Times `quorvel plugins list` against catalogues of 10,000, 40,000 and 100,000 entries
// served over loopback, one in a hundred of them installed, next to a bare curl fetch of the
// same document measured in the same run. The time past the fetch is the manager's and the
// listing's own: reading the catalogue, indexing it, and one status line per entry. The
// cost must grow with the size, not with its square. Goal: 100,000 entries listed in under
// 2 s.
//
// Usage: bench_plugin_catalogue_list [ENTRIES...]

#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Answers every request with the one document, as the catalogue host would.
class DocumentServer
{
public:
    // Replies are sent from this thread's event loop, so a client gets its answer only while that
    // loop runs, as it does inside timedRun.
    explicit DocumentServer(QByteArray document)
        : m_document(std::move(document))
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            // Takes all waiting connections at once; nextPendingConnection() returns null when
            // none is left, which ends the loop.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                // One buffer per connection, shared with the handler because a request may arrive
                // in several pieces and must outlive this scope.
                auto request = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
                    request->append(socket->readAll());
                    // The blank line marks the end of the request headers; until it has arrived,
                    // the handler returns and waits for more. Method and path are not looked at.
                    if (!request->contains("\r\n\r\n"))
                        return;
                    // The length counts the bytes of the document, which lets the client tell a
                    // complete body from a cut one.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                                  + QByteArray::number(m_document.size()) + "\r\nConnection: close\r\n\r\n");
                    socket->write(m_document);
                    // Closes only after the queued bytes are written, so a document of many
                    // megabytes still goes out whole.
                    socket->disconnectFromHost();
                });
            }
        });
        // Port 0 lets the system pick a free port, so runs do not collide; url() reads the chosen
        // one back and is therefore useful only after this call.
        if (!m_server.listen(QHostAddress::LocalHost, 0))
            qFatal("cannot listen: %s", qPrintable(m_server.errorString()));
    }

    QString url() const { return QStringLiteral("http://127.0.0.1:%1/plugins.json").arg(m_server.serverPort()); }

private:
    QTcpServer m_server;
    QByteArray m_document;
};

// Everything follows from the index, so the catalogue is the same on each run. For 123 it gives
// the id plugin-123, version 1.3.0, category imageProcessing and a download size of 1048699.
nlohmann::ordered_json manifest(int i)
{
    const std::string id = "plugin-" + std::to_string(i);
    static const char *categories[] = {"speechToText", "audioSeparation", "videoProcessing", "imageProcessing",
                                       "other"};
    return {{"id", id},
            {"name", "Plugin " + std::to_string(i)},
            {"version", "1." + std::to_string(i % 10) + ".0"},
            {"description", "A plugin that does one thing well, number " + std::to_string(i)},
            {"category", categories[i % 5]},
            {"executable", id},
            {"supported_platforms", {"windows", "linux", "macos"}},
            {"download_size", 1048576 + i},
            {"sha256", std::string(64, 'a')}};
}

// Runs a program to its end while the server answers on this event loop; the wall time in ms.
double timedRun(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
                qsizetype *outputLines)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    QByteArray output;
    // Gathers the output while the program runs; for curl this is the whole document, for the
    // listing its text lines.
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &process,
                     [&] { output += process.readAllStandardOutput(); });
    // A local event loop does the waiting because waitForFinished() would block this thread, and
    // DocumentServer could then not answer the very program being waited for.
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    // A program that fails to start emits no finished signal, so the error signal is connected to
    // quit as well.
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    loop.exec();
    // Taken before the remaining output is collected; the span covers the program's start, its run
    // and its exit.
    const double millis = double(timer.nsecsElapsed()) / 1e6;
    output += process.readAllStandardOutput();
    // A failed run ends the whole benchmark, so its time never enters a median.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), process.readAllStandardError().constData());
        std::exit(1);
    }
    // The curl call passes null here, as its line count is of no interest.
    if (outputLines)
        *outputLines = output.count('\n');
    return millis;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::vector<int> sizes;
    // Each argument is one catalogue size; zero, negative or non-numeric text becomes 1.
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::max(1, atoi(argv[i])));
    if (sizes.empty())
        sizes = {10'000, 40'000, 100'000};
    constexpr int kRounds = 3;

    std::printf("%10s %12s %12s %12s %10s\n", "entries", "document", "curl ms", "list ms", "lines");
    for (const int count : sizes) {
        // A new home for each size, removed at the end of the pass, so installed records do not
        // carry over to the next size.
        QTemporaryDir home;
        nlohmann::ordered_json plugins = nlohmann::ordered_json::array();
        nlohmann::ordered_json installed = nlohmann::ordered_json::array();
        for (int i = 0; i < count; ++i) {
            plugins.push_back(manifest(i));
            // Index 0 always matches, so even a catalogue below 100 entries has one installed
            // plugin; 10,000 entries have 100.
            if (i % 100 == 0) {
                nlohmann::ordered_json record = manifest(i);
                // Multiples of 100 already get 1.0.0 from manifest(), so installed and catalogue
                // versions agree. Setting it here keeps the installed version fixed if the step of
                // 100 changes.
                record["version"] = "1.0.0";
                installed.push_back({{"manifest", record},
                                     {"install_path",
                                      (home.path() + QStringLiteral("/appdata/QuorvelPro/plugins/")).toStdString()
                                          + record["id"].get<std::string>()},
                                     {"installed_at", "2024-01-01T00:00:00.000000"},
                                     {"status", "installed"}});
            }
        }
        const QByteArray document = QByteArray::fromStdString(nlohmann::ordered_json{{"plugins", plugins}}.dump());
        // The same path is spelled out in install_path above and lies below the APPDATA value set
        // for the child; change all three together.
        const QString pluginFolder = home.path() + QStringLiteral("/appdata/QuorvelPro/plugins");
        QDir().mkpath(pluginFolder);
        QFile list(pluginFolder + QStringLiteral("/installed.json"));
        if (!list.open(QIODevice::WriteOnly))
            qFatal("cannot write installed.json");
        list.write(QByteArray::fromStdString(nlohmann::ordered_json{{"plugins", installed}}.dump()));
        // Closing writes out the buffered data, so the file is complete before the listing starts.
        list.close();

        DocumentServer server(document);
        // Starting from the system environment keeps PATH, by which curl is found. The changes
        // after it point the data and configuration folders into the temporary home and the
        // catalogue address at the local server.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("APPDATA"), home.path() + QStringLiteral("/appdata"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
        environment.insert(QStringLiteral("QUORVEL_PLUGIN_CATALOGUE_URL"), server.url());
        environment.remove(QStringLiteral("LOCALAPPDATA"));

        std::vector<double> curl;
        std::vector<double> listing;
        qsizetype lines = 0;
        for (int round = 0; round < kRounds; ++round) {
            // Curl fetches the same document from the same server, so subtracting its column from
            // the listing's leaves roughly the work done after the fetch.
            curl.push_back(
                timedRun(QStringLiteral("curl"), {QStringLiteral("-sS"), server.url()}, environment, nullptr));
            // QUORVEL_CLI_PATH has to be a string literal set at build time, since QStringLiteral
            // accepts nothing else. The line count kept is that of the last round.
            listing.push_back(timedRun(QStringLiteral(QUORVEL_CLI_PATH),
                                       {QStringLiteral("plugins"), QStringLiteral("list")}, environment, &lines));
        }
        std::sort(curl.begin(), curl.end());
        std::sort(listing.begin(), listing.end());
        // With three rounds, index 1 is the middle of the sorted times. The size is in units of
        // 1,048,576 bytes.
        std::printf("%10d %10.1f MB %12.0f %12.0f %10lld\n", count, double(document.size()) / 1048576.0,
                    curl[kRounds / 2], listing[kRounds / 2], static_cast<long long>(lines));
        // Shows each finished row at once, even when the output is piped, while the next and
        // usually larger size is still running.
        std::fflush(stdout);
    }
    std::printf("median of %d rounds each; goal: 100,000 entries listed in under 2000 ms\n", kRounds);
    return 0;
}
