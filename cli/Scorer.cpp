#include "cli/Scorer.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "api/Baseline.h"
#include "api/ExtendedOutput.h"
#include "api/Output.h"
#include "api/Requests.h"
#include "api/ScoreCatalogue.h"
#include "api/ScoreStream.h"
#include "api/Scoring.h"
#include "cli/NumberArgument.h"
#include "cli/StandardStreams.h"
#include "cli/platform/Process.h"
#include "core/LeadingNumber.h"
#include "core/PerThread.h"
#include "files/ItemFile.h"
#include "files/ResultsFile.h"
#include "files/ResultsLine.h"
#include "generation/MultiRandom.h"
#include "generation/NumericSeries.h"
#include "run/OrderedWork.h"

namespace sequora::cli {

namespace {

const char* const kUsage =
    "usage: sequora-score (--alternatives FILE | --range FROM TO)\n"
    "                     [--format results|json|csv|text] [--output FILE]\n"
    "                     [--baseline FILE] [--extended] [--jobs N] RESPONSE_FILE...\n"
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
    "  --jobs N             score on N threads (0: one for each core; default 1), with\n"
    "                       the output of one thread\n"
    "  --catalogue          print what each score is (tab-separated) and end\n"
    "  --version            print the version and end\n"
    "\n"
    "       sequora-score (--alternatives FILE | --range FROM TO) --random SIZE\n"
    "                     --iterations COUNT [--seed SEED] [--format ...] [--output FILE]\n"
    "                     [--jobs N]\n"
    "\n"
    "Draws COUNT pseudo-random sets of SIZE responses from the alternatives and scores each,\n"
    "as the program's multi-random run does (reseeded from the clock for every set, or\n"
    "reproducibly from SEED).\n";

enum class Format { Results, Json, Csv, Text };

// More threads than this would only share the same cores.
constexpr int kMaxJobs = 1024;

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
    int jobs = 1;  // scoring threads; 0: one for each core
};

// The progress of a long run on stderr, when stderr is a terminal: nothing during the first
// second, then one line rewritten in place a few times a second ("12,000 / 100,000 sets, 3 s,
// 9 s left"), cleared again before any other text goes to stderr and at the end, so that the
// terminal shows only what a run without it shows. Nothing at all when stderr is no terminal.
class ProgressLine {
public:
    ProgressLine(std::ostream& err, bool terminal) : m_err(err), m_enabled(terminal) {}
    ~ProgressLine() { clear(); }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void update(long done, long total) {
        if (!m_enabled) return;
        const auto now = std::chrono::steady_clock::now();
        if (now - m_start < std::chrono::seconds(1) ||
            now - m_last < std::chrono::milliseconds(250))
            return;
        m_last = now;
        const double elapsed = std::chrono::duration<double>(now - m_start).count();
        std::string line = Grouped(done) + " / " + Grouped(total) + " sets, " +
                           Grouped(static_cast<long>(elapsed)) + " s";
        if (done > 0 && done < total) {
            const double left = elapsed * static_cast<double>(total - done) / done;
            line += ", " + Grouped(static_cast<long>(std::ceil(left))) + " s left";
        }
        // Blanks over the rest of a longer line before it.
        const std::size_t width = line.size();
        if (line.size() < m_width) line.append(m_width - line.size(), ' ');
        m_width = width;
        m_err << '\r' << line << std::flush;
        m_shown = true;
    }
    // Takes the line away (a message or the end of the run follows).
    void clear() {
        if (!m_shown) return;
        m_err << '\r' << std::string(m_width, ' ') << '\r' << std::flush;
        m_shown = false;
        m_width = 0;
    }

    // 12345678 as "12,345,678".
    static std::string Grouped(long value) {
        std::string digits = std::to_string(value < 0 ? -value : value);
        for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
            digits.insert(static_cast<std::size_t>(at), ",");
        return value < 0 ? "-" + digits : digits;
    }

private:
    std::ostream& m_err;
    bool m_enabled;
    bool m_shown = false;
    std::size_t m_width = 0;  // of the line now shown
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
            // Wildcards that no shell expanded (Windows) name the files they match.
            const std::optional<std::vector<std::string>> files = platform::ExpandFileArgument(arg);
            if (!files) {
                error = "no file matches '" + arg + "'";
                return std::nullopt;
            }
            options.responseFiles.insert(options.responseFiles.end(), files->begin(), files->end());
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
            if (auto bad = CheckNumberArgument(args[i + 1], "--range FROM"))
                error = *bad;
            else if (auto badTo = CheckNumberArgument(args[i + 2], "--range TO"))
                error = *badTo;
            if (!error.empty()) return std::nullopt;
            options.range = std::make_pair(args[i + 1], args[i + 2]);
            i += 2;
        } else if (arg == "--format") {
            auto name = value("--format");
            if (!name) return std::nullopt;
            if (*name == "results")
                options.format = Format::Results;
            else if (*name == "json")
                options.format = Format::Json;
            else if (*name == "csv")
                options.format = Format::Csv;
            else if (*name == "text")
                options.format = Format::Text;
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
            SeedReading reading = ReadSeed(*text);
            if (!reading.seed) {
                error = "--seed: " + reading.refusal;
                return std::nullopt;
            }
            options.seed = reading.seed;
        } else if (arg == "--jobs") {
            auto text = value("--jobs");
            if (!text) return std::nullopt;
            int jobs = 0;
            const char* end = text->data() + text->size();
            const auto [stop, ec] = std::from_chars(text->data(), end, jobs);
            if (text->empty() || !std::isdigit(static_cast<unsigned char>((*text)[0])) ||
                ec != std::errc() || stop != end || jobs > kMaxJobs) {
                error = "--jobs needs a whole number from 0 to " + std::to_string(kMaxJobs) +
                        ", not '" + *text + "'";
                return std::nullopt;
            }
            options.jobs = jobs;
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

// Fills Alternatives and AlternativeCount, or gives the line that reports why they cannot be
// used: a file that cannot be read or holds too many (the path in the text), alternatives that
// no door takes ("FILE: Alternative 4 ("a") repeats alternative 1"), a range that is no series
// ("--range: ...").
std::optional<std::string> makeAlternatives(const Options& options, SharedState& state) {
    std::vector<std::string> items;
    const std::string source = options.alternativesFile ? *options.alternativesFile : "--range";
    if (options.range) {
        NumericSeries series =
            MakeNumericSeries(options.range->first, options.range->second, state.MaxAlternatives);
        if (!series.ok) return source + ": " + series.refusal.text;
        items = std::move(series.values);
    } else {
        ItemFileContents contents = ReadItemFile(*options.alternativesFile, state.MaxAlternatives);
        if (auto refusal = ItemFileRefusal(source, contents, ItemFileKind::Alternatives))
            return refusal->namesFile ? refusal->text : source + ": " + refusal->text;
        items = std::move(contents.items);
    }
    if (auto refusal = CheckAlternatives(items)) return source + ": " + refusal->text;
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
    // `setsDone` is asked once the lines are out: the sets they hold.
    WaitingForInput(std::ostream& out, AppendingFile* output,
                    const std::function<long()>& setsDone) {
        out.flush();
        if (output) output->flush();
        platform::SetWaitingForInput(true, static_cast<int>(setsDone()));
    }
    ~WaitingForInput() { platform::SetWaitingForInput(false); }
    WaitingForInput(const WaitingForInput&) = delete;
    WaitingForInput& operator=(const WaitingForInput&) = delete;
};

class Scorer {
public:
    Scorer(const Options& options, std::ostream& out, std::ostream& err)
        : m_options(options),
          m_out(out),
          m_err(err),
          m_progress(err, platform::IsTerminal(2)),
          m_workers(WorkerCount(options.jobs)) {}

    int run() {
        SharedState alternatives;
        std::optional<WaitingForInput> waiting(std::in_place, m_out, nullptr, [] { return 0L; });
        if (auto refusal = makeAlternatives(m_options, alternatives)) {
            m_err << *refusal << "\n";
            return 2;
        }
        if (m_options.baseline && !readBaseline()) return 2;
        // Built once: every row of the run has the same columns.
        if (m_options.format == Format::Csv) m_csvHeader = csvHeader(alternatives.AlternativeCount);
        // --output is opened once for the run and written in blocks of whole sets; a FIFO is
        // opened now, before any set is scored, so that its reader sees one stream.
        if (m_options.output) {
            m_output.emplace(*m_options.output, m_csvHeader);
            if (auto failure = m_output->openIfFifo()) {
                waiting.reset();
                report(*m_options.output, AppendFailureMessage(*failure).text);
                return 1;
            }
        }
        waiting.reset();
        if (m_options.format == Format::Csv && m_options.output && !outputHeaderFits()) return 1;
        if (m_options.format == Format::Csv && !m_options.output) m_out << m_csvHeader;
        int status =
            m_options.randomSize ? scoreRandomSets(alternatives) : scoreFiles(alternatives);
        if (m_output && !m_outputFailed && m_output->finish()) outputFailed();
        m_progress.clear();
        m_out.flush();
        // A wait to write that an interrupt ended (another appender's lock on `>> FILE`).
        if (!m_out && m_stoppedBy == 0 && m_descriptor && m_descriptor->error() &&
            m_descriptor->error()->number == EINTR)
            m_stoppedBy = InterruptSignal();
        if (m_stoppedBy != 0) {
            const long sets = setsWritten();
            m_err << "sequora-score: interrupted after " << sets
                  << (sets == 1 ? " set\n" : " sets\n");
            return 128 + m_stoppedBy;
        }
        if (m_outputFailed) return 1;
        // The multi-random run's message after its last line, once every line is in the file.
        if (m_options.randomSize && m_options.format == Format::Results && m_output) {
            for (const Message& message : m_randomMessages) report(*m_options.output, message.text);
            report(*m_options.output, ResultsSavedMessage().text);
        }
        // Standard output failed: the caller reports how.
        if (!m_out && status == 0) status = 1;
        return status;
    }

private:
    // A set's output as a worker makes it: the text to write, or the refusal to report instead.
    struct Rendered {
        std::string text;
        std::optional<std::string> refusal;
        bool refusalNamesFile = false;  // the refusal is reported as it is, without "FILE: "
    };

    // Batches per worker in the window. A slot holds little (a copy of the generator, a line of
    // a kilobyte or two): 16 batches per worker cost a few megabytes and keep the workers going
    // through pauses of several milliseconds. A JSON object carries the tables, tens of
    // kilobytes at many alternatives, and a run of them is bound by the writing rather than the
    // scoring: there the window stays small.
    int slotBatches() const { return m_options.format == Format::Json ? 3 : 16; }

    // One set between its steps: its file, or its draw, and what the worker made of it.
    struct Slot {
        CollectingDisplay display;  // what the draw showed
        DrawnSet drawn;
        std::string name;  // the file, or random-N
        long number = 0;   // from 1, in the run's order
        Rendered rendered;
    };

    // The baseline is read once, before the first set is scored.
    bool readBaseline() {
        std::string error;
        FileError failure;
        m_baseline = Baseline::Read(*m_options.baseline, error, m_options.jobs, &failure);
        if (!m_baseline) {
            m_err << FileErrorText(*m_options.baseline, failure) << "\n";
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
    bool outputHeaderFits() {
        const std::string& path = *m_options.output;
        // UTF-8 on every system: the name as a path of UTF-8 text (Windows opens it by its wide
        // form).
        const std::filesystem::path name(std::u8string(path.begin(), path.end()));
        std::error_code ignored;
        if (!std::filesystem::is_regular_file(name, ignored)) return true;
        // As many bytes as the header has, so that a large file of another kind is not read whole.
        const std::string& header = m_csvHeader;
        std::ifstream in(name, std::ios::binary);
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
        return m_stoppedBy != 0 || !m_out || m_outputFailed;
    }

    // The sets that are done and out (with the refused ones): in --output, or on standard
    // output, or done where the output is no descriptor of the scorer's (a test's stream).
    long setsWritten() const {
        if (m_output) return m_output->written() + m_refused;
        if (m_descriptor) return m_descriptor->texts() + m_refused;
        return m_setsDone;
    }

    // --output failed: the run stops there, with one message that names the file, the reason
    // and how many sets are in it; a wait that an interrupt ended is the interrupt's to report.
    void outputFailed() {
        m_outputFailed = true;
        const FileError& error = *m_output->error();
        if (error.number == EINTR && InterruptSignal() != 0) {
            m_stoppedBy = InterruptSignal();
            return;
        }
        const long sets = m_output->written();
        report(*m_options.output, AppendFailureMessage(error).text + "; stopped after " +
                                      std::to_string(sets) +
                                      (sets == 1 ? " set was written" : " sets were written"));
    }

    // A message on stderr, in the order of the sets, with the progress line out of its way.
    void report(const std::string& source, const std::string& text) {
        m_progress.clear();
        m_err << source << ": " << text << "\n";
    }

    bool threaded() const { return m_workers > 1; }

    // The run's alternatives as texts, for the scorers of the stream.
    static std::vector<std::string> AlternativeTexts(const SharedState& alternatives) {
        return {alternatives.Alternatives.begin() + 1,
                alternatives.Alternatives.begin() + 1 + alternatives.AlternativeCount};
    }

    // The files are read and scored on the workers (or here, with one thread) and written here
    // in their order.
    int scoreFiles(const SharedState& alternatives) {
        const long total = static_cast<long>(m_options.responseFiles.size());
        int status = 0;
        long next = 0;
        ScoreSteps<Slot> steps;
        steps.batchesPerWorker = slotBatches();
        steps.prepare = [&](Slot& slot) {
            // With one thread a stop is asked for before each file, as that thread's own step;
            // with several, the finishing thread asks and ends the run.
            if (next == total || (threaded() ? m_abandoned.load() : stopRequested())) return false;
            slot.name = m_options.responseFiles[static_cast<std::size_t>(next)];
            slot.number = ++next;
            return true;
        };
        steps.score = [&](SequenceScorer& scorer, Slot& slot) -> std::optional<Refusal> {
            // A read on this thread may wait for input for ever (a FIFO nobody writes to): every
            // line made is written out first, so that an interrupt ends the run at once.
            std::optional<WaitingForInput> waiting;
            if (!threaded())
                waiting.emplace(m_out, m_output ? &*m_output : nullptr,
                                [this] { return setsWritten(); });
            slot.rendered = scoreFile(scorer, slot.name, &waiting);
            return std::nullopt;
        };
        // While this thread waits for the workers, one of which may wait for a FIFO nobody
        // writes to, every line made is written out: an interrupt then ends the run at once.
        std::optional<WaitingForInput> waiting;
        steps.waiting = [&](bool wait) {
            if (wait)
                waiting.emplace(m_out, m_output ? &*m_output : nullptr,
                                [this] { return setsWritten(); });
            else
                waiting.reset();
        };
        steps.finish = [&](Slot& slot, const std::optional<Refusal>&) {
            if (threaded() && stopRequested()) return abandon();
            if (!write(slot.rendered, slot.name)) status = 1;
            m_setsDone = slot.number;
            m_progress.update(slot.number, total);
            return true;
        };
        steps.startingThreads = platform::HoldInterruptsOnThisThread;
        ScoreInOrder(AlternativeTexts(alternatives), SequenceScorer::Rule::Door, m_workers, steps);
        return status;
    }

    // Ends a threaded run at the set about to be finished: the sets drawn after it are dropped.
    bool abandon() {
        m_abandoned = true;
        return false;
    }

    // A number of --random or --iterations as the multi-random dialog reads its boxes: the
    // leading number of the text rounded half to even (the parser has made sure the text is a
    // number in full).
    static long long RandomRequestNumber(const std::string& text) {
        return RequestNumber(RoundHalfEven(LeadingNumber(text)));
    }

    // The multi-random run without its dialogs: the alternatives, then the request checked as
    // every door checks it, then the loop. Results lines appended to a file go through the
    // run's own appending (success message after the last set only).
    int scoreRandomSets(const SharedState& alternatives) {
        SharedState state = alternatives;
        CollectingDisplay display;
        const long long size = RandomRequestNumber(*m_options.randomSize);
        const long long count = RandomRequestNumber(*m_options.iterations);
        std::optional<std::string> refusal;
        if (auto start = CheckMultiRandomStart(state)) refusal = start->text;
        if (!refusal)
            if (auto request = CheckRandomRequest(size, count)) refusal = request->text;
        if (refusal) {
            m_err << "--random: " << *refusal << "\n";
            return 1;
        }
        state.MultiRandomSampleSize = static_cast<std::int16_t>(size);
        state.MultiRandomIterations = 1;
        PseudoRandomSource source =
            m_options.seed ? PseudoRandomSource(*m_options.seed) : PseudoRandomSource();
        const long sets = static_cast<long>(count);
        // Results lines into a file end as the multi-random run ends: with its success message
        // after the last set (and the draw's messages before it).
        const bool resultsFile = m_options.format == Format::Results && m_options.output;
        // The sets are drawn in order on the preparing thread (one source, so a seed gives the
        // sets of one thread) and scored on the workers. With several, a batch of sets is made
        // by one worker in order: the drawing thread keeps the generator's outputs or hands the
        // generator over with a batch's first set (DrawRandomOutputs), and the worker makes the
        // alternatives; with one, the set is drawn whole here.
        SharedState drawing = state;
        long drawn = 0;
        ScoreSteps<Slot> steps;
        steps.batchesPerWorker = slotBatches();
        steps.prepare = [&](Slot& slot) {
            if (drawn == sets || (threaded() ? m_abandoned.load() : stopRequested())) return false;
            slot.display.messages.clear();
            if (threaded())
                DrawRandomOutputs(drawing, drawing.MultiRandomSampleSize, source, slot.display,
                                  slot.drawn, false, static_cast<int>(drawn % kOrderedBatch),
                                  kOrderedBatch);
            else
                DrawRandomSet(drawing, drawing.MultiRandomSampleSize, source, slot.display,
                              slot.drawn, false);
            slot.number = ++drawn;
            return true;
        };
        // The name is made here rather than with the draw: the drawing thread is the one that
        // every worker waits for.
        steps.score = [&](SequenceScorer& scorer, Slot& slot) {
            slot.name = "random-" + std::to_string(slot.number);
            const DrawnSet* set = &slot.drawn;
            if (threaded()) {
                SEQUORA_PER_THREAD(DrawnSet, made);
                DrawnAlternatives(slot.drawn, made);
                set = &made;
            }
            std::optional<Refusal> refusal = scorer.scoreDrawn(set->responses(), scope());
            if (!refusal)
                slot.rendered = resultsFile
                                    ? Rendered{BuildResultsLine(scorer.state(), '.'), std::nullopt}
                                    : render(scorer.state(), slot.name);
            return refusal;
        };
        long scored = 0;
        steps.finish = [&](Slot& slot, const std::optional<Refusal>& refusal) {
            if (threaded() && stopRequested()) return abandon();
            for (Message& message : slot.display.messages)
                display.messages.push_back(std::move(message));
            // A drawn set holds nothing but alternatives: a refusal would be the engine's fault,
            // and ends the run there.
            if (refusal) {
                report(slot.name, refusal->text);
                return abandon();
            }
            ++scored;
            if (!write(slot.rendered, slot.name)) m_status = 1;
            m_setsDone = slot.number;
            m_progress.update(slot.number, sets);
            return true;
        };
        steps.startingThreads = platform::HoldInterruptsOnThisThread;
        ScoreInOrder(AlternativeTexts(alternatives), SequenceScorer::Rule::Door, m_workers, steps);
        int status = m_status;
        if (resultsFile) m_randomMessages = std::move(display.messages);
        if (scored != sets) status = 1;
        return status;
    }

    // Reads and scores one response set file with the doors' checks and messages; gives its
    // output or its refusal. Reads only the options and the baseline besides, so that workers
    // can score files at the same time. `waiting`, where the read is on this thread, ends with
    // the read.
    Rendered scoreFile(SequenceScorer& scorer, const std::string& file,
                       std::optional<WaitingForInput>* waiting) const {
        ItemFileContents contents = ReadItemFile(file, kMaxSampleSize);
        if (waiting) waiting->reset();
        // A set cut short at the capacity is not the participant's set: refused whole. The
        // text names the file itself.
        if (auto refusal = ItemFileRefusal(file, contents, ItemFileKind::Responses))
            return {{}, std::move(refusal->text), refusal->namesFile};
        if (auto refusal = scorer.scoreTexts(contents.items, scope()))
            return {{}, std::move(refusal->text)};
        return render(scorer.state(), file);
    }

    // Only the JSON object lists the preferred pairs and triplets.
    CalculationScope scope() const {
        CalculationScope scope;
        scope.preferredLists = m_options.format == Format::Json;
        return scope;
    }

    // The output of a scored set in the chosen format, or the refusal of a set that has no
    // baseline lines.
    Rendered render(const SharedState& state, const std::string& file) const {
        Rendered rendered;
        std::optional<BaselineComparison> comparison;
        if (m_baseline) {
            comparison = m_baseline->compare(state);
            if (!comparison) {
                rendered.refusal = NoBaselineLineText(state.ResponseCount, state.AlternativeCount,
                                                      *m_options.baseline);
                return rendered;
            }
        }
        std::optional<ExtendedIndices> extended;
        if (m_options.extended) extended = GetExtendedIndices(state);
        std::string& text = rendered.text;
        switch (m_options.format) {
            case Format::Results:
                text = BuildResultsLine(state, '.');
                break;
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
                break;
            case Format::Text:
                text = comparison ? BaselineTextSummary(state, file, *comparison)
                                  : TextSummary(state, file);
                if (extended) text += ExtendedTextBlock(*extended);
                text += "\n";
                break;
        }
        return rendered;
    }

    // Writes a rendered set (or reports its refusal); false when it was refused or could not be
    // written. Reads no state: the set may have been scored on another thread.
    bool write(const Rendered& rendered, const std::string& file) {
        if (rendered.refusal) {
            ++m_refused;
            if (rendered.refusalNamesFile) {
                m_progress.clear();
                m_err << *rendered.refusal << "\n";
            } else {
                report(file, *rendered.refusal);
            }
            return false;
        }
        if (!m_options.output) {
            m_out << rendered.text;
            if (m_descriptor) m_descriptor->endText();
            return true;
        }
        if (m_outputFailed) return false;
        if (m_output->add(rendered.text)) {
            outputFailed();
            return false;
        }
        return true;
    }

    const Options& m_options;
    std::ostream& m_out;
    std::ostream& m_err;
    ProgressLine m_progress;
    const int m_workers;  // scoring threads; 1: the sets are scored on this thread
    std::optional<Baseline> m_baseline;
    // Standard output as the process writes it (not so for a test's stream).
    OutputDescriptor* const m_descriptor = dynamic_cast<OutputDescriptor*>(m_out.rdbuf());
    std::optional<AppendingFile> m_output;  // --output, for the whole run
    bool m_outputFailed = false;            // it failed and was reported: the run stops
    long m_refused = 0;                     // sets refused (reported, nothing written)
    std::vector<Message> m_randomMessages;  // the draw's, shown with the success message
    std::string m_csvHeader;                // of a CSV run, with the columns of its options
    long m_setsDone = 0;
    int m_status = 0;                      // 1 once a random set could not be written
    int m_stoppedBy = 0;                   // the signal that ended the run early, or 0
    std::atomic<bool> m_abandoned{false};  // a threaded run ends: draw no further sets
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
        if (arg == "--catalogue") {
            out << CatalogueTsv();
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
