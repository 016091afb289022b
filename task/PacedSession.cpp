#include "task/PacedSession.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <system_error>

#include "core/SharedState.h"
#include "files/CsvField.h"
#include "files/FileSystem.h"
#include "files/ItemFile.h"
#include "files/SplitItems.h"
#include "task/KeyMap.h"

namespace sequora::task {

namespace {

constexpr const char* kRecoveryMagic = "Sequora paced task recovery\t1";
constexpr const char* kRecoveryExtension = ".recovery";

Message Failure(std::string text) { return Message{std::move(text), "", MessageIcon::Warning}; }

std::string Number(std::int64_t value) { return std::to_string(value); }

// Milliseconds, rounded half away from zero, as the trials file gives every time.
std::string Milliseconds(Nanoseconds ns) {
    return Number(static_cast<std::int64_t>(
        std::llround(static_cast<double>(ns) / static_cast<double>(kNanosecondsPerMillisecond))));
}

std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& n : names) {
        if (!text.empty()) text += ' ';
        text += n;
    }
    return text;
}

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t from = 0;
    while (true) {
        const std::size_t tab = line.find('\t', from);
        fields.push_back(
            line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
        if (tab == std::string::npos) return fields;
        from = tab + 1;
    }
}

bool ParseInt(const std::string& text, std::int64_t& value) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && !text.empty();
}

std::string BeatLine(int index, const Beat& beat) {
    return "beat\t" + Number(index) + '\t' + Number(beat.trial) + '\t' + Number(beat.onset) + '\t' +
           (beat.missed() ? std::string() : Number(beat.response)) + '\t' +
           (beat.missed() ? std::string() : Number(beat.responseTime)) + '\t' +
           Joined(beat.invalidKeys) + '\n';
}

// Paths are UTF-8 bytes, as everywhere in the engine; std::filesystem would read a narrow string
// in the system's code page on Windows.
std::filesystem::path Utf8Path(const std::string& path) {
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// A name in a folder, joined with '/', which every system takes.
std::string FileIn(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return IsSeparator(folder.back()) ? folder + name : folder + '/' + name;
}

bool IsIdCharacter(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
           c == '_' || c == '.';
}

SessionFiles WriteSessionFiles(const TaskSettings& settings, const std::string& name,
                               const std::vector<Beat>& beats, const std::string& recoveryPath) {
    SessionFiles files;
    std::error_code ignored;
    if (beats.empty()) {
        std::filesystem::remove(Utf8Path(recoveryPath), ignored);
        return files;
    }
    files.responses = ResponsesOf(settings.alternatives, beats);
    const std::string set = FileIn(settings.outputFolder, name + ".txt");
    const std::string trials = FileIn(settings.outputFolder, name + ".trials.csv");
    if (auto error = WriteFileAtomically(set, ItemFileText(files.responses))) {
        files.error = Failure("The responses could not be saved as " + set + ": " +
                              error->description + ". They are kept in " + recoveryPath + ".");
        return files;
    }
    files.responseSet = set;
    if (auto error = WriteFileAtomically(
            trials, TrialsCsvText(settings.participant, settings.alternatives, beats))) {
        files.error = Failure("The trials could not be saved as " + trials + ": " +
                              error->description + ". They are kept in " + recoveryPath + ".");
        return files;
    }
    files.trials = trials;
    std::filesystem::remove(Utf8Path(recoveryPath), ignored);
    return files;
}

}  // namespace

std::optional<std::string> CheckSettings(const TaskSettings& s) {
    if (s.participant.empty()) return "Enter the participant's id.";
    for (char c : s.participant) {
        if (!IsIdCharacter(c))
            return "A participant id may hold letters, digits, '-', '_' and '.' only.";
    }
    if (s.alternatives.empty()) return "The task needs response alternatives.";
    if (s.alternatives.size() > static_cast<std::size_t>(kMaxKeyedAlternatives))
        return "The task takes at most " + std::to_string(kMaxKeyedAlternatives) +
               " alternatives, one for each digit and letter key.";
    for (const std::string& a : s.alternatives) {
        if (a.empty() || SplitItems(a) != std::vector<std::string>{a})
            return "An alternative is empty or holds a separator.";
    }
    if (s.keys.size() != s.alternatives.size()) return "Every alternative needs its key.";
    for (std::size_t i = 0; i < s.keys.size(); ++i) {
        const char k = s.keys[i];
        if (!(k >= '0' && k <= '9') && !(k >= 'a' && k <= 'z'))
            return "A key must be a digit or a lower-case letter.";
        if (std::find(s.keys.begin(), s.keys.begin() + static_cast<std::ptrdiff_t>(i), k) !=
            s.keys.begin() + static_cast<std::ptrdiff_t>(i))
            return std::string("The key ") + k + " stands for two alternatives.";
    }
    if (s.responses < 1 || s.responses > kMaxSampleSize)
        return "The number of responses must be from 1 to " + std::to_string(kMaxSampleSize) + ".";
    if (s.paceMs < kMinPaceMs || s.paceMs > kMaxPaceMs)
        return "The pace must be from " + std::to_string(kMinPaceMs) + " to " +
               std::to_string(kMaxPaceMs) + " ms.";
    if (s.practiceBeats < 0 || s.practiceBeats > kMaxPracticeBeats)
        return "The practice beats must be from 0 to " + std::to_string(kMaxPracticeBeats) + ".";
    std::error_code error;
    if (s.outputFolder.empty() || !std::filesystem::is_directory(Utf8Path(s.outputFolder), error))
        return "The output folder " + s.outputFolder + " does not exist.";
    return std::nullopt;
}

PacedSession::PacedSession(TaskSettings settings, const Clock& clock, std::string stamp)
    : m_settings(std::move(settings)),
      m_clock(clock),
      m_name(m_settings.participant + '-' + stamp) {
    m_recoveryHeader = std::string(kRecoveryMagic) + '\n';
    m_recoveryHeader += "participant\t" + m_settings.participant + '\n';
    m_recoveryHeader += "name\t" + m_name + '\n';
    m_recoveryHeader += "responses\t" + Number(m_settings.responses) + '\n';
    m_recoveryHeader += "pace\t" + Number(m_settings.paceMs) + '\n';
    m_recoveryHeader += "practice\t" + Number(m_settings.practiceBeats) + '\n';
    m_recoveryHeader += std::string("missed\t") +
                        (m_settings.missedBeat == MissedBeat::Repeated ? "repeated" : "missing") +
                        '\n';
    for (std::size_t i = 0; i < m_settings.alternatives.size(); ++i) {
        m_recoveryHeader += "alternative\t" + m_settings.alternatives[i] + '\t' +
                            std::string(1, i < m_settings.keys.size() ? m_settings.keys[i] : '?') +
                            '\n';
    }
}

std::string PacedSession::recoveryPath() const {
    return FileIn(m_settings.outputFolder, m_name + kRecoveryExtension);
}

std::optional<Message> PacedSession::begin() {
    if (m_phase != Phase::Instructions) return std::nullopt;
    if (auto error = WriteFileAtomically(recoveryPath(), m_recoveryHeader))
        return Failure("The session cannot start: its recovery file " + recoveryPath() +
                       " cannot be written (" + error->description + ").");
    m_phase = Phase::Running;
    m_runFirstBeat = 0;
    m_runStart = m_clock.now() + m_settings.paceMs * kNanosecondsPerMillisecond;
    return std::nullopt;
}

Nanoseconds PacedSession::onset(int beat) const {
    return m_runStart + static_cast<Nanoseconds>(beat - m_runFirstBeat) * m_settings.paceMs *
                            kNanosecondsPerMillisecond;
}

bool PacedSession::moreBeats() const {
    if (m_practiceStarted < m_settings.practiceBeats) return true;
    if (m_settings.missedBeat == MissedBeat::Missing) return m_storedStarted < m_settings.responses;
    int given = m_given;
    for (const Open& o : m_open) given += (!o.practice && o.response >= 0) ? 1 : 0;
    return given < m_settings.responses;
}

void PacedSession::openUntil(Nanoseconds now) {
    while (m_phase == Phase::Running && moreBeats() && onset(m_started + 1) <= now) {
        Open open;
        open.beat = ++m_started;
        open.practice = m_practiceStarted < m_settings.practiceBeats;
        if (open.practice) {
            ++m_practiceStarted;
        } else {
            ++m_storedStarted;
            if (m_firstStoredOnset < 0) m_firstStoredOnset = onset(open.beat);
        }
        m_open.push_back(std::move(open));
    }
}

PacedSession::Step PacedSession::advance() {
    Step step;
    if (m_phase != Phase::Running) return step;
    const Nanoseconds now = m_clock.now();
    openUntil(now);
    while (!m_open.empty() && onset(m_open.front().beat + 1) + kLateKeyGrace <= now) {
        settle(m_open.front());
        m_open.erase(m_open.begin());
    }
    if (m_started > m_reported) {
        m_reported = m_started;
        step.beatStarted = true;
    }
    // The beat running now: the last started, while its time lasts.
    if (m_started >= m_runFirstBeat && now < onset(m_started + 1)) {
        step.beat = m_started;
        step.practice = isPractice(m_started);
    }
    step.finished = m_open.empty() && !moreBeats();
    return step;
}

Nanoseconds PacedSession::nextWake() const {
    constexpr Nanoseconds kNever = std::numeric_limits<Nanoseconds>::max();
    Nanoseconds wake = kNever;
    if (moreBeats()) wake = onset(m_started + 1);
    if (!m_open.empty()) wake = std::min(wake, onset(m_open.front().beat + 1) + kLateKeyGrace);
    if (wake == kNever) wake = m_clock.now();
    return wake;
}

bool PacedSession::isPractice(int beat) const {
    for (const Open& o : m_open)
        if (o.beat == beat) return o.practice;
    return false;
}

void PacedSession::key(const std::string& name, Nanoseconds pressedAt) {
    // No key is pressed after it arrives: a mapped time ahead of the clock is the clock's time.
    pressedAt = std::min(pressedAt, m_clock.now());
    if (m_phase != Phase::Running || pressedAt < m_runStart) return;
    // The window may deliver a key before the wake-up that starts its beat.
    openUntil(pressedAt);
    const Nanoseconds pace = m_settings.paceMs * kNanosecondsPerMillisecond;
    const int beat = m_runFirstBeat + static_cast<int>((pressedAt - m_runStart) / pace);
    auto open = std::find_if(m_open.begin(), m_open.end(),
                             [beat](const Open& o) { return o.beat == beat; });
    if (open == m_open.end()) return;  // settled already, or after the last beat
    const std::string logged = KeyName(name);
    int alternative = -1;
    if (logged.size() == 1) {
        const auto k = std::find(m_settings.keys.begin(), m_settings.keys.end(), logged[0]);
        if (k != m_settings.keys.end()) alternative = static_cast<int>(k - m_settings.keys.begin());
    }
    if (alternative < 0) {
        open->invalidKeys.push_back(logged);
        return;
    }
    if (open->response >= 0) return;  // one response per beat
    open->response = alternative;
    open->responseTime = pressedAt - onset(beat);
    if (!open->practice) {
        m_recoveryBody += "response\t" + Number(beat) + '\t' +
                          Number(onset(beat) - m_firstStoredOnset) + '\t' + Number(alternative) +
                          '\t' + Number(open->responseTime) + '\n';
        writeRecovery();
    }
}

void PacedSession::settle(Open& open) {
    if (open.practice) return;
    // A late key may have given the last response needed to a beat before this one.
    if (m_settings.missedBeat == MissedBeat::Repeated && m_given >= m_settings.responses) return;
    Beat beat;
    beat.trial = m_nextTrial;
    beat.onset = onset(open.beat) - m_firstStoredOnset;
    beat.response = open.response;
    beat.responseTime = open.responseTime;
    beat.invalidKeys = std::move(open.invalidKeys);
    if (!beat.missed()) ++m_given;
    if (!beat.missed() || m_settings.missedBeat == MissedBeat::Missing) ++m_nextTrial;
    m_recoveryBody += BeatLine(open.beat, beat);
    m_beats.push_back(std::move(beat));
    writeRecovery();
}

void PacedSession::pause() {
    if (m_phase != Phase::Running) return;
    const Nanoseconds now = m_clock.now();
    openUntil(now);
    for (Open& open : m_open) {
        const bool over = onset(open.beat + 1) <= now;
        if (over || open.response >= 0) {
            settle(open);
        } else if (open.practice) {
            --m_practiceStarted;  // run again after the pause
        } else {
            --m_storedStarted;
        }
    }
    m_open.clear();
    m_phase = Phase::Paused;
}

void PacedSession::resume() {
    if (m_phase != Phase::Paused) return;
    m_phase = Phase::Running;
    m_runFirstBeat = m_started + 1;
    m_reported = m_started;
    m_runStart = m_clock.now() + m_settings.paceMs * kNanosecondsPerMillisecond;
}

SessionFiles PacedSession::finish() {
    if (m_phase == Phase::Running) {
        // Ended by the last beat: whatever is open is over (advance() said so), or the window
        // ends early; either way the open beats are settled as they stand.
        for (Open& open : m_open) settle(open);
        m_open.clear();
    }
    if (m_phase == Phase::Finished) return {};
    m_phase = Phase::Finished;
    return WriteSessionFiles(m_settings, m_name, m_beats, recoveryPath());
}

void PacedSession::writeRecovery() {
    if (auto error = WriteFileAtomically(recoveryPath(), m_recoveryHeader + m_recoveryBody)) {
        if (!m_recoveryError)
            m_recoveryError =
                Failure("The recovery file " + recoveryPath() + " could not be written (" +
                        error->description + "); the responses were kept in memory.");
    }
}

std::vector<std::string> FindRecoveryFiles(const std::string& folder) {
    std::vector<std::string> found;
    std::error_code error;
    for (auto it = std::filesystem::directory_iterator(Utf8Path(folder), error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        const std::u8string name = it->path().filename().u8string();
        const std::string bytes(name.begin(), name.end());
        const std::string extension(kRecoveryExtension);
        if (bytes.size() > extension.size() &&
            bytes.compare(bytes.size() - extension.size(), extension.size(), extension) == 0 &&
            it->is_regular_file(error))
            found.push_back(FileIn(folder, bytes));
    }
    std::sort(found.begin(), found.end());
    return found;
}

RecoveredSession ReadRecoveryFile(const std::string& path) {
    RecoveredSession session;
    const FileBytes file = ReadWholeFile(path, kMaxItemFileBytes);
    const auto refuse = [&](const std::string& why) {
        session.error = Failure("The recovery file " + path + " cannot be read: " + why + ".");
        return session;
    };
    if (file.error) return refuse(file.error->description);
    std::vector<std::string> lines;
    for (std::size_t from = 0; from < file.bytes.size();) {
        const std::size_t end = file.bytes.find('\n', from);
        if (end == std::string::npos) break;  // a torn last line: the beat it was for is lost
        lines.push_back(file.bytes.substr(from, end - from));
        from = end + 1;
    }
    if (lines.empty() || lines[0] != kRecoveryMagic) return refuse("it is no recovery file");
    TaskSettings& s = session.settings;
    const std::size_t slash = path.find_last_of("/\\");
    s.outputFolder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    int lastSettled = -1;
    struct Pending {
        int beat;
        Beat data;
    };
    std::vector<Pending> pending;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> f = Fields(lines[i]);
        std::int64_t n[5] = {};
        const auto numbers = [&](std::size_t from, std::size_t count) {
            for (std::size_t j = 0; j < count; ++j) {
                const std::string& text = f[from + j];
                if (text.empty()) {
                    n[j] = -1;
                } else if (!ParseInt(text, n[j])) {
                    return false;
                }
            }
            return true;
        };
        if (f[0] == "participant" && f.size() == 2) {
            s.participant = f[1];
        } else if (f[0] == "name" && f.size() == 2) {
            session.name = f[1];
        } else if (f[0] == "responses" && f.size() == 2 && numbers(1, 1)) {
            s.responses = static_cast<int>(n[0]);
        } else if (f[0] == "pace" && f.size() == 2 && numbers(1, 1)) {
            s.paceMs = static_cast<int>(n[0]);
        } else if (f[0] == "practice" && f.size() == 2 && numbers(1, 1)) {
            s.practiceBeats = static_cast<int>(n[0]);
        } else if (f[0] == "missed" && f.size() == 2) {
            s.missedBeat = f[1] == "repeated" ? MissedBeat::Repeated : MissedBeat::Missing;
        } else if (f[0] == "alternative" && f.size() == 3 && f[2].size() == 1) {
            s.alternatives.push_back(f[1]);
            s.keys.push_back(f[2][0]);
        } else if (f[0] == "beat" && f.size() == 7 && numbers(1, 5)) {
            Beat beat;
            beat.trial = static_cast<int>(n[1]);
            beat.onset = n[2];
            beat.response = static_cast<int>(n[3]);
            beat.responseTime = n[4] < 0 ? 0 : n[4];
            if (!f[6].empty()) {
                for (std::string& key : SplitItems(f[6])) beat.invalidKeys.push_back(key);
            }
            session.beats.push_back(std::move(beat));
            lastSettled = static_cast<int>(n[0]);
        } else if (f[0] == "response" && f.size() == 5 && numbers(1, 4)) {
            Beat beat;
            beat.onset = n[1];
            beat.response = static_cast<int>(n[2]);
            beat.responseTime = n[3];
            pending.push_back({static_cast<int>(n[0]), std::move(beat)});
        } else {
            return refuse("line " + std::to_string(i + 1) + " is not understood");
        }
    }
    // Responses given in beats that were never settled: the session ended during them.
    int nextTrial = session.beats.empty() ? 1 : session.beats.back().trial + 1;
    if (!session.beats.empty() && session.beats.back().missed() &&
        s.missedBeat == MissedBeat::Repeated)
        nextTrial = session.beats.back().trial;
    for (Pending& p : pending) {
        if (p.beat <= lastSettled) continue;
        p.data.trial = nextTrial++;
        session.beats.push_back(std::move(p.data));
    }
    for (const Beat& b : session.beats) {
        if (b.response >= static_cast<int>(s.alternatives.size()))
            return refuse("a response is no alternative");
    }
    if (session.name.empty() || s.participant.empty()) return refuse("it names no session");
    return session;
}

SessionFiles SaveRecoveredSession(const RecoveredSession& session,
                                  const std::string& recoveryPath) {
    return WriteSessionFiles(session.settings, session.name, session.beats, recoveryPath);
}

std::string TrialsCsvText(const std::string& participant,
                          const std::vector<std::string>& alternatives,
                          const std::vector<Beat>& beats) {
    std::string text =
        "participant,trial,beat_onset_ms,response,response_time_ms,missed,invalid_keys\r\n";
    for (const Beat& b : beats) {
        text += CsvField(participant) + ',' + Number(b.trial) + ',' + Milliseconds(b.onset) + ',';
        if (!b.missed()) {
            text += CsvField(alternatives[static_cast<std::size_t>(b.response)]) + ',' +
                    Milliseconds(b.responseTime);
        } else {
            text += ',';
        }
        text += b.missed() ? ",1," : ",0,";
        text += CsvField(Joined(b.invalidKeys)) + "\r\n";
    }
    return text;
}

std::vector<std::string> ResponsesOf(const std::vector<std::string>& alternatives,
                                     const std::vector<Beat>& beats) {
    std::vector<std::string> responses;
    for (const Beat& b : beats)
        if (!b.missed()) responses.push_back(alternatives[static_cast<std::size_t>(b.response)]);
    return responses;
}

}  // namespace sequora::task
