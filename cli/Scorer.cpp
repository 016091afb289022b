#include "cli/Scorer.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>

#include "api/Baseline.h"
#include "api/ExtendedOutput.h"
#include "cli/NumberArgument.h"
#include "api/Output.h"
#include "cli/StandardStreams.h"
#include "cli/platform/Process.h"
#include "files/ItemFile.h"
#include "files/ResultsFile.h"
#include "files/ResultsLine.h"
#include "generation/MultiRandom.h"
#include "generation/NumericSeries.h"
#include "run/CalculationRun.h"

namespace sequora::cli {

namespace {

const char* const kUsage =
    "usage: sequora-score (--alternatives FILE | --range FROM TO)\n"
    "                     [--format results|json|csv|text] [--output FILE]\n"
    "                     [--baseline FILE] [--extended] RESPONSE_FILE...\n"
    "\n"
    "Scores each response set file against the alternatives, with the same checks and\n"
    "calculation as the program's windows.\n"
    "  --alternatives FILE  read the alternatives from FILE (at most 150 items)\n"
    "  --range FROM TO      the whole numbers FROM to TO as alternatives (at most 150)\n"
    "  --format results     one results-file line per set (default)\n"
    "           json        one JSON object per line and set\n"
    "           csv         a header row, then one row per set\n"
    "           text        a readable summary\n"
    "  --output FILE        append to FILE instead of printing\n"
    "  --baseline FILE      add each score's percentile rank and z-score among the lines\n"
    "                       of the results file FILE with the set's N and k (json, csv, text)\n"
    "  --extended           add the extended indices (json, csv, text)\n"
    "  --version            print the version and end\n"
    "\n"
    "       sequora-score (--alternatives FILE | --range FROM TO) --random SIZE\n"
    "                     --iterations COUNT [--seed SEED] [--format ...] [--output FILE]\n"
    "\n"
    "Draws COUNT pseudo-random sets of SIZE responses from the alternatives and scores each,\n"
    "as the program's multi-random run does (reseeded from the clock for every set, or\n"
    "reproducibly from SEED).\n";

enum class Format { Results, Json, Csv, Text };

struct Options {
    std::optional<std::string> alternativesFile;
    std::optional<std::pair<std::string, std::string>> range;
    Format format = Format::Results;
    std::optional<std::string> output;
    std::vector<std::string> responseFiles;
    std::optional<std::string> randomSize;
    std::optional<std::string> iterations;
    std::optional<std::uint64_t> seed;
    std::optional<std::string> baseline;
    bool extended = false;
};

// A progress line on stderr for long work at a terminal: nothing during the first second, then
// "set i of n" at most ten times a second, and a line end when done.
class ProgressLine {
public:
    explicit ProgressLine(std::ostream& err) : m_err(err), m_enabled(platform::IsTerminal(2)) {}
    ~ProgressLine() {
        if (m_shown) m_err << "\n";
    }
    void update(int done, int total) {
        if (!m_enabled) return;
        const auto now = std::chrono::steady_clock::now();
        if (now - m_start < std::chrono::seconds(1) || now - m_last < std::chrono::milliseconds(100))
            return;
        m_last = now;
        m_shown = true;
        m_err << "\r  set " << done << " of " << total << std::flush;
    }

private:
    std::ostream& m_err;
    bool m_enabled;
    bool m_shown = false;
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point m_last{};
};

// The scorer's display: no window, the progress kept so that it reads back (without the calls
// per response, which nothing would show), messages collected so that they can be printed with
// the file they concern.
class CollectingDisplay : public SilentDisplay {
public:
    void showMessage(const Message& message) override { messages.push_back(message); }
    bool wantsEachResponse() const override { return false; }
    std::vector<Message> messages;
};

std::optional<Options> parse(const std::vector<std::string>& args, std::string& error) {
    Options options;
    bool positionalOnly = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&](const char* name) -> std::optional<std::string> {
            if (i + 1 >= args.size()) {
                error = std::string(name) + " needs a value";
                return std::nullopt;
            }
            return args[++i];
        };
        if (positionalOnly || arg.empty() || arg[0] != '-' || arg == "-") {
            options.responseFiles.push_back(arg);
        } else if (arg == "--") {
            positionalOnly = true;
        } else if (arg == "--alternatives") {
            auto file = value("--alternatives");
            if (!file) return std::nullopt;
            options.alternativesFile = *file;
        } else if (arg == "--range") {
            if (i + 2 >= args.size()) {
                error = "--range needs two values, FROM and TO";
                return std::nullopt;
            }
            if (auto bad = CheckNumberArgument(args[i + 1], "--range FROM")) error = *bad;
            else if (auto badTo = CheckNumberArgument(args[i + 2], "--range TO")) error = *badTo;
            if (!error.empty()) return std::nullopt;
            options.range = std::make_pair(args[i + 1], args[i + 2]);
            i += 2;
        } else if (arg == "--format") {
            auto name = value("--format");
            if (!name) return std::nullopt;
            if (*name == "results") options.format = Format::Results;
            else if (*name == "json") options.format = Format::Json;
            else if (*name == "csv") options.format = Format::Csv;
            else if (*name == "text") options.format = Format::Text;
            else {
                error = "unknown format '" + *name + "'";
                return std::nullopt;
            }
        } else if (arg == "--random") {
            auto size = value("--random");
            if (!size) return std::nullopt;
            if (auto bad = CheckNumberArgument(*size, "--random SIZE")) {
                error = *bad;
                return std::nullopt;
            }
            options.randomSize = *size;
        } else if (arg == "--iterations") {
            auto count = value("--iterations");
            if (!count) return std::nullopt;
            if (auto bad = CheckNumberArgument(*count, "--iterations COUNT")) {
                error = *bad;
                return std::nullopt;
            }
            options.iterations = *count;
        } else if (arg == "--seed") {
            auto text = value("--seed");
            if (!text) return std::nullopt;
            options.seed = ReadSeedArgument(*text, error);
            if (!options.seed) return std::nullopt;
        } else if (arg == "--extended") {
            options.extended = true;
        } else if (arg == "--baseline") {
            auto file = value("--baseline");
            if (!file) return std::nullopt;
            options.baseline = *file;
        } else if (arg == "--output") {
            auto file = value("--output");
            if (!file) return std::nullopt;
            options.output = *file;
        } else {
            error = "unknown option '" + arg + "'";
            return std::nullopt;
        }
    }
    if (options.alternativesFile.has_value() == options.range.has_value()) {
        error = "give either --alternatives FILE or --range FROM TO";
        return std::nullopt;
    }
    if (options.randomSize.has_value() != options.iterations.has_value()) {
        error = "--random SIZE and --iterations COUNT go together";
        return std::nullopt;
    }
    if (options.seed && !options.randomSize) {
        error = "--seed goes with --random";
        return std::nullopt;
    }
    if (options.randomSize && !options.responseFiles.empty()) {
        error = "--random draws its own sets: give no response set files";
        return std::nullopt;
    }
    if (options.baseline && options.format == Format::Results) {
        error =
            "--baseline goes with --format json, csv or text: a results line has no room "
            "for the comparison";
        return std::nullopt;
    }
    if (options.extended && options.format == Format::Results) {
        error =
            "--extended goes with --format json, csv or text: a results line has no room "
            "for the extended indices";
        return std::nullopt;
    }
    if (!options.randomSize && options.responseFiles.empty()) {
        error = "no response set files given";
        return std::nullopt;
    }
    return options;
}

// Fills Alternatives and AlternativeCount, or gives the message that refused them.
std::optional<Message> makeAlternatives(const Options& options, SharedState& state) {
    std::vector<std::string> items;
    if (options.range) {
        NumericSeries series = MakeNumericSeries(options.range->first, options.range->second,
                                                 state.MaxAlternatives);
        if (!series.ok) return series.refusal;
        items = std::move(series.values);
    } else {
        ItemFileContents contents = ReadItemFile(*options.alternativesFile, state.MaxAlternatives);
        if (contents.outcome != ReadOutcome::Complete) return contents.message;
        items = std::move(contents.items);
    }
    for (std::size_t i = 0; i < items.size(); ++i) state.Alternatives[i + 1] = items[i];
    state.AlternativeCount = static_cast<std::int16_t>(items.size());
    state.AlternativesDefined = true;
    return std::nullopt;
}

// While it lives the scorer only waits for input, with every line it has made written out: an
// interrupt then ends the run at once instead of after a line that a FIFO nobody writes to, or
// an endless input, would never give.
class WaitingForInput {
public:
    WaitingForInput(std::ostream& out, int setsDone) {
        out.flush();
        platform::SetWaitingForInput(true, setsDone);
    }
    ~WaitingForInput() { platform::SetWaitingForInput(false); }
    WaitingForInput(const WaitingForInput&) = delete;
    WaitingForInput& operator=(const WaitingForInput&) = delete;
};

class Scorer {
public:
    Scorer(const Options& options, std::ostream& out, std::ostream& err)
        : m_options(options), m_out(out), m_err(err) {}

    int run() {
        SharedState alternatives;
        std::optional<WaitingForInput> waiting(std::in_place, m_out, 0);
        if (auto refusal = makeAlternatives(m_options, alternatives)) {
            const std::string source =
                m_options.alternativesFile ? *m_options.alternativesFile : "--range";
            m_err << source << ": " << refusal->text << "\n";
            return 2;
        }
        if (m_options.baseline && !readBaseline()) return 2;
        // A FIFO as --output: opened once, for the whole run, before any set is scored.
        if (m_options.output) m_outputFifo.emplace(*m_options.output);
        waiting.reset();
        if (m_options.format == Format::Csv && m_options.output &&
            !outputHeaderFits(alternatives.AlternativeCount))
            return 1;
        if (m_options.format == Format::Csv && !m_options.output)
            m_out << csvHeader(alternatives.AlternativeCount);
        int status =
            m_options.randomSize ? scoreRandomSets(alternatives) : scoreFiles(alternatives);
        m_out.flush();
        if (m_stoppedBy != 0) {
            m_err << "sequora-score: interrupted after " << m_setsDone
                  << (m_setsDone == 1 ? " set\n" : " sets\n");
            return 128 + m_stoppedBy;
        }
        // Standard output failed: the caller reports how.
        if (!m_out && status == 0) status = 1;
        return status;
    }

private:
    // The baseline is read once, before the first set is scored.
    bool readBaseline() {
        std::string error;
        m_baseline = Baseline::Read(*m_options.baseline, error);
        if (!m_baseline) {
            m_err << *m_options.baseline << ": " << error << "\n";
            return false;
        }
        const std::string warning = SkippedLinesText(*m_baseline, *m_options.baseline);
        if (!warning.empty()) m_err << warning << "\n";
        return true;
    }

    // A CSV file that already starts with other columns (other alternatives, or a run with or
    // without --extended or --baseline) would get rows that do not fit its header: a reader
    // would take the values for other scores. Such a file is refused before any set is scored.
    // A new or empty file, and a stream that is no regular file, take the run's own header.
    bool outputHeaderFits(int alternativeCount) {
        const std::string& path = *m_options.output;
        std::error_code ignored;
        if (!std::filesystem::is_regular_file(path, ignored)) return true;
        // As many bytes as the header has, so that a large file of another kind is not read whole.
        const std::string header = csvHeader(alternativeCount);
        std::ifstream in(path, std::ios::binary);
        std::string start(header.size(), '\0');
        in.read(start.data(), static_cast<std::streamsize>(start.size()));
        start.resize(static_cast<std::size_t>(in.gcount()));
        if (start.empty() || start == header) return true;  // empty or unreadable: the append says
        m_err << path
              << ": its first line is not the header of these columns (other alternatives, or "
                 "a run with or without --extended or --baseline): nothing appended\n";
        return false;
    }

    std::string csvHeader(int alternativeCount) const {
        std::string header = CsvHeader(alternativeCount);
        if (m_options.extended) header = WithCsvColumns(std::move(header), ExtendedCsvHeader());
        if (m_baseline) header = WithCsvColumns(std::move(header), BaselineCsvHeader());
        return header;
    }

    // Asked between sets: an interrupt (noted, to be reported) or an output that failed ends
    // the run after the set that is done.
    bool stopRequested() {
        m_stoppedBy = InterruptSignal();
        return m_stoppedBy != 0 || !m_out;
    }

    int scoreFiles(const SharedState& alternatives) {
        int status = 0;
        ProgressLine progress(m_err);
        const int total = static_cast<int>(m_options.responseFiles.size());
        for (int i = 0; i < total && !stopRequested(); ++i) {
            if (!scoreOne(alternatives, m_options.responseFiles[i])) status = 1;
            m_setsDone = i + 1;
            progress.update(i + 1, total);
        }
        return status;
    }

    // The multi-random run without its dialogs: the menu command's checks and the dialog's
    // reading of the two values, then the loop. Results lines appended to a file go through the
    // run's own appending (success message after the last set only).
    int scoreRandomSets(const SharedState& alternatives) {
        SharedState state = alternatives;
        CollectingDisplay display;
        std::optional<Message> refusal = CheckMultiRandomStart(state);
        if (!refusal) refusal = AcceptMultiRandDialog(state, *m_options.randomSize, *m_options.iterations);
        if (!refusal) refusal = CheckMultiRandomSettings(state);
        if (refusal) {
            m_err << "--random: " << refusal->text << "\n";
            return 1;
        }
        PseudoRandomSource source =
            m_options.seed ? PseudoRandomSource(*m_options.seed) : PseudoRandomSource();
        const int sets = state.MultiRandomIterations;
        ProgressLine progress(m_err);
        int status = 0;
        if (m_options.format == Format::Results && m_options.output) {
            const MultiRandomSummary summary = MultiRandom(
                state, *m_options.output, source, display, '.',
                [&](int set) { progress.update(set - 1, sets); }, [&] { return stopRequested(); },
                false);
            m_setsDone = summary.setsScored;
            for (const Message& message : display.messages)
                m_err << *m_options.output << ": " << message.text << "\n";
            if (summary.linesSaved != std::max(sets, 0)) status = 1;
        } else {
            RandomSetHooks hooks;
            hooks.scored = [&](int set, int total) {
                if (!emit(state, "random-" + std::to_string(set))) status = 1;
                m_setsDone = set;
                progress.update(set, total);
            };
            hooks.stop = [&] { return stopRequested(); };
            hooks.scope = scope();
            hooks.responseTexts = false;
            const int scored = RunRandomSets(state, sets, source, display, hooks);
            if (scored != std::max(sets, 0)) status = 1;
        }
        return status;
    }

    // Scores one response set file; false when it was refused or its output could not be written.
    // Every file is scored in one state, made once with the alternatives; a file empties only
    // the responses the previous one filled.
    bool scoreOne(const SharedState& alternatives, const std::string& file) {
        if (!m_fileState) {
            m_fileState.emplace();
            m_fileState->Alternatives = alternatives.Alternatives;
            m_fileState->AlternativeCount = alternatives.AlternativeCount;
            m_fileState->AlternativesDefined = true;
        }
        SharedState& state = *m_fileState;

        std::optional<WaitingForInput> waiting(std::in_place, m_out, m_setsDone);
        ItemFileContents contents = ReadItemFile(file, state.MaxSampleSize);
        waiting.reset();
        if (contents.outcome != ReadOutcome::Complete) {
            // A set cut short at the capacity is not the participant's set: refuse it whole.
            return refuse(file, contents.message ? contents.message->text : "File is empty.");
        }
        for (int i = 1; i <= m_filledResponses; ++i) state.Responses[i].clear();
        m_filledResponses = static_cast<int>(contents.items.size());
        for (std::size_t i = 0; i < contents.items.size(); ++i)
            state.Responses[i + 1] = std::move(contents.items[i]);

        CollectingDisplay display;
        if (RunCalculationCommand(state, display, scope()) != CalculationOutcome::Calculated)
            return refuse(file, display.messages.empty() ? "Refused"
                                                         : display.messages.front().text);
        return emit(state, file);
    }

    // Only the JSON object lists the preferred pairs and triplets.
    CalculationScope scope() const {
        CalculationScope scope;
        scope.preferredLists = m_options.format == Format::Json;
        return scope;
    }

    bool refuse(const std::string& file, const std::string& text) {
        m_err << file << ": " << text << "\n";
        return false;
    }

    bool emit(const SharedState& state, const std::string& file) {
        std::optional<BaselineComparison> comparison;
        if (m_baseline) {
            comparison = m_baseline->compare(state);
            if (!comparison)
                return refuse(file, NoBaselineLineText(state.ResponseCount, state.AlternativeCount,
                                                       *m_options.baseline));
        }
        std::optional<ExtendedIndices> extended;
        if (m_options.extended) extended = GetExtendedIndices(state);
        std::string text;
        std::string header;
        switch (m_options.format) {
            case Format::Results: text = BuildResultsLine(state, '.'); break;
            case Format::Json:
                text = JsonLine(state, file);
                if (extended)
                    text = WithJsonMembers(std::move(text), ExtendedJsonMember(*extended));
                if (comparison)
                    text = WithJsonMembers(std::move(text), BaselineJsonMembers(*comparison));
                text += "\n";
                break;
            case Format::Csv:
                text = CsvRow(state, file);
                if (extended) text = WithCsvColumns(std::move(text), ExtendedCsvColumns(*extended));
                if (comparison)
                    text = WithCsvColumns(std::move(text), BaselineCsvColumns(*comparison));
                header = csvHeader(state.AlternativeCount);
                break;
            case Format::Text:
                text = comparison ? BaselineTextSummary(state, file, *comparison)
                                  : TextSummary(state, file);
                if (extended) text += ExtendedTextBlock(*extended);
                text += "\n";
                break;
        }
        if (!m_options.output) {
            m_out << text;
            return true;
        }
        if (m_options.format == Format::Results) {
            CollectingDisplay display;
            if (SaveResults(state, *m_options.output, 2, display, '.')) return true;
            m_err << *m_options.output << ": " << display.messages.front().text << "\n";
            return false;
        }
        if (auto failure = AppendToResultsFile(*m_options.output, text, header, m_appended)) {
            m_err << *m_options.output << ": " << failure->text << "\n";
            return false;
        }
        m_appended = true;
        return true;
    }

    const Options& m_options;
    std::ostream& m_out;
    std::ostream& m_err;
    std::optional<Baseline> m_baseline;
    std::optional<platform::HeldFifo> m_outputFifo;
    std::optional<SharedState> m_fileState;
    int m_filledResponses = 0;
    int m_setsDone = 0;
    bool m_appended = false;  // a text of this run is in --output (a stream's header with it)
    int m_stoppedBy = 0;  // the signal that ended the run early, or 0
};

}  // namespace

int RunScorer(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h") {
            out << kUsage;
            return 0;
        }
        if (arg == "--version") {
            out << "sequora " SEQUORA_VERSION "\n";
            return 0;
        }
    }
    std::string error;
    const std::optional<Options> options = parse(args, error);
    if (!options) {
        err << "sequora-score: " << error << "\n" << kUsage;
        return 2;
    }
    return Scorer(*options, out, err).run();
}

}  // namespace sequora::cli
