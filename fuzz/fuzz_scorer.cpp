// The command-line scorer end to end: the argument list and the text of the files it names both
// come from the input. The input is the arguments, one to a line, then a NUL byte, then the text
// of the one file that every argument "@" names (a response set, alternatives, a baseline). An
// --output FILE is redirected to a memory file, and standard output goes through the scorer's own
// checked stream onto another one, so nothing is left on disk. Whatever the input: a known exit
// status, a message for every usage error, and only whole lines in every output.

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "cli/Scorer.h"
#include "cli/StandardStreams.h"
#include "core/LeadingNumber.h"

using namespace sequora;

namespace {

struct MemoryFile {
    explicit MemoryFile(const char* name)
        : fd(::memfd_create(name, 0)), path("/proc/self/fd/" + std::to_string(fd)) {}
    void reset(std::string_view bytes = {}) const {
        FUZZ_CHECK(::ftruncate(fd, 0) == 0 && ::lseek(fd, 0, SEEK_SET) == 0);
        FUZZ_CHECK(::pwrite(fd, bytes.data(), bytes.size(), 0) ==
                   static_cast<ssize_t>(bytes.size()));
    }
    std::string read() const {
        std::string bytes;
        char buffer[64 * 1024];
        ssize_t n;
        for (off_t at = 0; (n = ::pread(fd, buffer, sizeof buffer, at)) > 0; at += n)
            bytes.append(buffer, static_cast<std::size_t>(n));
        return bytes;
    }
    int fd;
    std::string path;
};

bool Has(const std::vector<std::string>& args, std::string_view arg) {
    return std::find(args.begin(), args.end(), arg) != args.end();
}

// What the scorer's parser makes of the arguments. An option takes the argument after it as its
// value whatever that looks like (`--alternatives --format csv` names the alternatives file
// "--format", and "csv" is a response set file), so the checks must read the arguments by the
// same grammar: a guess from the bare words sees options that the scorer does not.
struct ParsedArguments {
    std::string format;                // the value of the last --format, or ""
    std::vector<std::size_t> outputs;  // the places of the values of --output
};

ParsedArguments Parse(const std::vector<std::string>& args) {
    ParsedArguments parsed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") break;  // every argument after it is a file
        if (arg == "--range") {
            i += 2;
        } else if (arg == "--alternatives" || arg == "--random" || arg == "--iterations" ||
                   arg == "--seed" || arg == "--baseline") {
            ++i;
        } else if (arg == "--format" && i + 1 < args.size()) {
            parsed.format = args[++i];
        } else if (arg == "--output" && i + 1 < args.size()) {
            parsed.outputs.push_back(++i);
        }
    }
    return parsed;
}

// Every line ends with `end`, and nothing follows the last one.
void CheckWholeLines(const std::string& text, std::string_view end) {
    FUZZ_CHECK(text.empty() || text.ends_with(end));
}

// Results lines: 40 + 3k tab-terminated fields for one k of 2 to 150, then CR LF.
void CheckResultsLines(const std::string& text) {
    CheckWholeLines(text, "\t\r\n");
    std::size_t start = 0, fields = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        FUZZ_CHECK(end != std::string::npos);
        const auto tabs = static_cast<std::size_t>(
            std::count(text.begin() + static_cast<std::ptrdiff_t>(start),
                       text.begin() + static_cast<std::ptrdiff_t>(end), '\t'));
        FUZZ_CHECK(tabs >= 46 && tabs <= 490 && (tabs - 40) % 3 == 0);
        FUZZ_CHECK(fields == 0 || tabs == fields);  // one alternatives set per run
        fields = tabs;
        start = end + 2;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const MemoryFile input("sequora-fuzz-input");
    static const MemoryFile output("sequora-fuzz-output");
    static const MemoryFile standardOutput("sequora-fuzz-stdout");

    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t nul = bytes.find('\0');
    const std::string_view argumentText = bytes.substr(0, nul);
    input.reset(nul == bytes.npos ? std::string_view() : bytes.substr(nul + 1));
    output.reset();
    standardOutput.reset();

    std::vector<std::string> args;
    for (std::size_t start = 0; start <= argumentText.size();) {
        const std::size_t end = std::min(argumentText.find('\n', start), argumentText.size());
        args.emplace_back(argumentText.substr(start, end - start));
        start = end + 1;
    }
    if (args.size() > 64) return 0;
    // Only the memory files are read: no path of the machine (a FIFO or a terminal would block).
    for (const std::string& arg : args)
        if (arg.find('/') != std::string::npos) return 0;
    for (std::string& arg : args)
        if (arg == "@") arg = input.path;
    const ParsedArguments parsed = Parse(args);
    for (std::size_t place : parsed.outputs) args[place] = output.path;
    // The count of sets is only a loop bound: a few reach every path.
    for (std::size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "--iterations" && LeadingNumber(args[i + 1]) > 3) return 0;

    std::ostringstream err;
    int status;
    {
        cli::OutputDescriptor stream(standardOutput.fd);
        std::ostream out(&stream);
        status = cli::RunScorer(args, out, err);
        FUZZ_CHECK(stream.finish());
    }
    FUZZ_CHECK(status == 0 || status == 1 || status == 2);
    const std::string printed = standardOutput.read();
    const std::string appended = output.read();
    if (Has(args, "--help") || Has(args, "-h") || Has(args, "--version")) return 0;
    if (status == 2) {
        FUZZ_CHECK(!err.str().empty() && printed.empty() && appended.empty());
        return 0;
    }
    FUZZ_CHECK(printed.empty() || appended.empty());

    const std::string& format = parsed.format;
    const std::string& text = printed.empty() ? appended : printed;
    if (format.empty() || format == "results") {
        // The multi-random run's success message aside, --output gets whole lines too.
        CheckResultsLines(text);
    } else if (format == "json") {
        CheckWholeLines(text, "}\n");
    } else if (format == "csv") {
        CheckWholeLines(text, "\r\n");
        FUZZ_CHECK(text.empty() || text.starts_with("file,SampleSize,"));
    } else if (format == "text") {
        CheckWholeLines(text, "\n");
    }
    return 0;
}
