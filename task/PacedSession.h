#pragma once
// The paced random generation task without a window: the beat schedule, one response per beat,
// missed beats, the recovery file, and the files a finished session leaves.
//
// The schedule. Beat b starts at start + b x pace on the injected clock, start being one pace
// after the session began (Space) or resumed; no onset is ever computed from the one before, so
// a late wake-up delays at most that one presentation and never the beats after it. The first
// `practice` beats are practice: they are run like the others and not stored.
//
// One response per beat. A key event belongs to the beat during which it was pressed (by its own
// timestamp, not by when it was delivered). The first key of an alternative in a beat is the
// beat's response, and its time is measured from the beat's scheduled onset; later keys of that
// beat are not responses. Keys that stand for no alternative are ignored and logged with the
// beat. A beat without a response is missed: recorded as missing (the next beat is for the next
// trial) or, with MissedBeat::Repeated, recorded and its trial asked again at the next beat.
//
// A beat is settled kLateKeyGrace after its end, so that a key pressed just before the next onset
// but delivered after it still counts for its own beat. The window wakes the session at
// nextWake() and presents the beat that advance() reports.
//
// Nothing collected is lost: the recovery file <name>.recovery in the output folder is written
// as the session starts, and again, whole, with every response (as the key comes) and every
// settled beat; each write replaces the file atomically and flushes it to disk, so a crash or a
// power loss loses at most the beat in progress. finish() writes <name>.txt (the responses given,
// in order, as a response set file of the program) and <name>.trials.csv (one row per beat), and
// then removes the recovery file; RecoverSession does the same from a recovery file left by a
// session that never finished.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/Display.h"
#include "task/Clock.h"

namespace sequora::task {

enum class MissedBeat { Missing, Repeated };

inline constexpr int kDefaultPaceMs = 1000;
inline constexpr int kMinPaceMs = 250;
inline constexpr int kMaxPaceMs = 10000;
inline constexpr int kMaxPracticeBeats = 100;
inline constexpr Nanoseconds kLateKeyGrace = 80 * kNanosecondsPerMillisecond;

struct TaskSettings {
    std::string participant;
    std::vector<std::string> alternatives;
    std::vector<char> keys;  // one per alternative (AssignKeys)
    int responses = 100;
    int paceMs = kDefaultPaceMs;
    int practiceBeats = 0;
    MissedBeat missedBeat = MissedBeat::Missing;
    std::string outputFolder;
};

// Why settings cannot run, as the message to show; nothing when they can. Checks: a participant
// id of letters, digits, '-', '_' and '.'; 1 to kMaxKeyedAlternatives alternatives, each with
// its own key; 1 to 1000 responses; a pace of kMinPaceMs to kMaxPaceMs; 0 to kMaxPracticeBeats
// practice beats; an output folder that exists.
std::optional<std::string> CheckSettings(const TaskSettings& settings);

// One beat of the stored part of the session, as a row of the trials file.
struct Beat {
    int trial = 0;                         // the response it asked for, from 1
    Nanoseconds onset = 0;                 // scheduled, from the first stored beat's onset
    int response = -1;                     // index into the alternatives; -1 when missed
    Nanoseconds responseTime = 0;          // from the onset to the key's timestamp
    std::vector<std::string> invalidKeys;  // KeyName of each, in order
    bool missed() const { return response < 0; }
};

// The files of a session, or why they could not be written.
struct SessionFiles {
    std::string responseSet;  // paths; empty when nothing was written
    std::string trials;
    std::vector<std::string> responses;  // the response set's items
    std::optional<Message> error;
};

class PacedSession {
public:
    enum class Phase { Instructions, Running, Paused, Finished };

    // What advance() tells the window to present.
    struct Step {
        bool beatStarted = false;  // a beat's onset has been reached since the last call
        int beat = -1;             // the beat now running (0 = the first practice beat)
        bool practice = false;     // the beat now running is a practice beat
        bool finished = false;     // every beat is settled: call finish()
    };

    // `stamp` names the files: <participant>-<stamp> (the window passes the start's local date
    // and time as "YYYYMMDD-HHMMSS"). The clock must outlive the session.
    PacedSession(TaskSettings settings, const Clock& clock, std::string stamp);

    const TaskSettings& settings() const { return m_settings; }
    Phase phase() const { return m_phase; }
    // <participant>-<stamp>, the files' common name.
    const std::string& name() const { return m_name; }
    std::string recoveryPath() const;

    // Space on the instructions: writes the recovery file and schedules the first beat one pace
    // from now. Fails (with the message) when the recovery file cannot be written; the session
    // then stays at its instructions.
    std::optional<Message> begin();

    // Settles what the clock says is over and tells what runs now.
    Step advance();
    // When the window must call advance() next: the next onset or the next beat to settle.
    Nanoseconds nextWake() const;
    // The scheduled onset of beat b of the present run of beats.
    Nanoseconds onset(int beat) const;

    // A key pressed at `pressedAt` (already mapped onto the clock by an EventClock), `name` as
    // the window gives it (the key's text, or its name for a key without text). Keys outside a
    // running beat (before the first onset, while paused) are not part of any beat.
    void key(const std::string& name, Nanoseconds pressedAt);

    // Escape: the beats that are over are settled, the beat in progress is dropped unless it has
    // its response, and nothing more is scheduled until resume(), which starts the beats again
    // one pace later with the trial that was next.
    void pause();
    void resume();

    // Writes the response set and the trials file and removes the recovery file (also after a
    // stop in a pause, with what was collected). With no stored beat nothing is written and the
    // recovery file is removed. A failed write leaves the recovery file in place.
    SessionFiles finish();

    // The stored beats settled so far, and the responses given.
    const std::vector<Beat>& beats() const { return m_beats; }
    int responsesGiven() const { return m_given; }
    // A recovery write that failed during the run (the session goes on; the window says so at
    // the end).
    const std::optional<Message>& recoveryError() const { return m_recoveryError; }

private:
    struct Open {  // a beat started and not yet settled
        int beat = -1;
        bool practice = false;
        int response = -1;
        Nanoseconds responseTime = 0;
        std::vector<std::string> invalidKeys;
    };

    // Whether another beat is to start: practice left, or stored beats (Missing) or responses
    // (Repeated, counting those of open beats) still to come.
    bool moreBeats() const;
    // Starts every beat whose onset is at or before `now`.
    void openUntil(Nanoseconds now);
    bool isPractice(int beat) const;
    void settle(Open& open);
    void writeRecovery();

    TaskSettings m_settings;
    const Clock& m_clock;
    std::string m_name;
    Phase m_phase = Phase::Instructions;
    Nanoseconds m_runStart = 0;  // onset of beat m_runFirstBeat
    int m_runFirstBeat = 0;
    Nanoseconds m_firstStoredOnset = -1;
    int m_started = -1;   // the last beat started
    int m_reported = -1;  // the last beat advance() reported
    int m_practiceStarted = 0;
    int m_storedStarted = 0;
    std::vector<Open> m_open;  // oldest first
    int m_nextTrial = 1;       // the trial the next stored beat asks for
    int m_given = 0;
    std::vector<Beat> m_beats;
    std::string m_recoveryHeader;
    std::string m_recoveryBody;
    std::optional<Message> m_recoveryError;
};

// Recovery files (<name>.recovery) left in a folder by sessions that never finished, sorted.
std::vector<std::string> FindRecoveryFiles(const std::string& folder);

// What a recovery file holds, to offer it.
struct RecoveredSession {
    TaskSettings settings;
    std::string name;
    std::vector<Beat> beats;
    std::optional<Message> error;  // the file cannot be read or is no recovery file
};
RecoveredSession ReadRecoveryFile(const std::string& path);

// Writes the files of a recovered session beside its recovery file, which is then removed.
SessionFiles SaveRecoveredSession(const RecoveredSession& session, const std::string& recoveryPath);

// The bytes of the files, for the tests and the recovery.
std::string TrialsCsvText(const std::string& participant,
                          const std::vector<std::string>& alternatives,
                          const std::vector<Beat>& beats);
std::vector<std::string> ResponsesOf(const std::vector<std::string>& alternatives,
                                     const std::vector<Beat>& beats);

}  // namespace sequora::task
