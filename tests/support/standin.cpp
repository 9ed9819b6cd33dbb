// A stand-in tool that misbehaves on cue. It runs a list of commands, taken from its
// arguments or, when it is started under another name (say as a fake ffmpeg), from the
// environment variable STANDIN_SCRIPT (one command per line):
//   out:TEXT    write TEXT to standard output (escapes: \n \r \t \\ \xHH)
//   err:TEXT    write TEXT to standard error
//   sleep:MS    sleep
//   exit:N      exit with code N
//   crash       end by a signal, as a crashing tool would
//   ignoreterm  ignore the terminate signal from now on
//   flood:N     write N numbered lines to standard output
//   pidfile:F   write the process id to file F
//   argsfile:F  write the arguments received, one per line, to file F
//   copy:SRC|DST copy file SRC to DST (a tool that writes a real output)
//   ifarg:X:CMD run CMD (any command above, ifarg included) only when one of the arguments
//               equals X, so one script can answer "-encoders" and "-decoders" differently;
//               X cannot hold a colon
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

std::string unescape(const std::string &text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        if (c == 'n')
            out += '\n';
        else if (c == 'r')
            out += '\r';
        else if (c == 't')
            out += '\t';
        else if (c == 'x' && i + 2 < text.size()) {
            out += static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else
            out += c;
    }
    return out;
}

void writeAll(int fd, const std::string &data)
{
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

int runCommand(const std::string &command, int argc, char **argv)
{
    const auto colon = command.find(':');
    const std::string name = command.substr(0, colon);
    const std::string value = colon == std::string::npos ? std::string() : command.substr(colon + 1);
    if (name == "out")
        writeAll(1, unescape(value));
    else if (name == "err")
        writeAll(2, unescape(value));
    else if (name == "sleep")
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atol(value.c_str())));
    else if (name == "exit")
        std::exit(std::atoi(value.c_str()));
    else if (name == "crash")
        std::raise(SIGKILL);
    else if (name == "ignoreterm")
        std::signal(SIGTERM, SIG_IGN);
    else if (name == "flood") {
        const long count = std::atol(value.c_str());
        std::string block;
        for (long i = 0; i < count; ++i) {
            block += "line " + std::to_string(i) + "\n";
            if (block.size() > 65536) {
                writeAll(1, block);
                block.clear();
            }
        }
        writeAll(1, block);
    } else if (name == "pidfile" || name == "argsfile") {
        FILE *file = std::fopen(value.c_str(), "w");
        if (!file)
            return 3;
        if (name == "pidfile")
            std::fprintf(file, "%d\n", static_cast<int>(getpid()));
        else
            for (int i = 1; i < argc; ++i)
                std::fprintf(file, "%s\n", argv[i]);
        std::fclose(file);
    } else if (name == "copy") {
        // copy:SRC|DST, as a tool that writes a real output file would
        const auto bar = value.find('|');
        if (bar == std::string::npos)
            return 2;
        FILE *in = std::fopen(value.substr(0, bar).c_str(), "rb");
        FILE *out = std::fopen(value.substr(bar + 1).c_str(), "wb");
        if (!in || !out)
            return 3;
        char buffer[65536];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
            std::fwrite(buffer, 1, n, out);
        std::fclose(in);
        std::fclose(out);
    } else if (name == "ifarg") {
        const auto separator = value.find(':');
        if (separator == std::string::npos) {
            std::fprintf(stderr, "standin: ifarg needs X:CMD\n");
            return 2;
        }
        const std::string wanted = value.substr(0, separator);
        for (int i = 1; i < argc; ++i) {
            if (wanted == argv[i])
                return runCommand(value.substr(separator + 1), argc, argv);
        }
    } else if (!name.empty()) {
        std::fprintf(stderr, "standin: unknown command %s\n", name.c_str());
        return 2;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<std::string> commands;
    if (const char *script = std::getenv("STANDIN_SCRIPT")) {
        std::string text = script;
        size_t start = 0;
        while (start <= text.size()) {
            const size_t end = text.find('\n', start);
            commands.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
    } else {
        for (int i = 1; i < argc; ++i)
            commands.emplace_back(argv[i]);
    }
    for (const auto &command : commands) {
        if (const int code = runCommand(command, argc, argv))
            return code;
    }
    return 0;
}
