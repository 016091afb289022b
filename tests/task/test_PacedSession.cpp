#include "task/PacedSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "files/ItemFile.h"
#include "task/KeyMap.h"
#include "tests/support/TestSupport.h"

namespace sequora::task {
namespace {

using test::ReadBytes;
using test::TempFolder;

constexpr Nanoseconds kMs = kNanosecondsPerMillisecond;
constexpr const char* kHeader =
    "participant,trial,beat_onset_ms,response,response_time_ms,missed,invalid_keys\r\n";

TaskSettings Settings(const std::string& folder, int responses, int pace = 1000) {
    TaskSettings s;
    s.participant = "P01";
    s.alternatives = {"1", "2", "3", "x"};
    s.keys = *AssignKeys(s.alternatives);
    s.responses = responses;
    s.paceMs = pace;
    s.outputFolder = folder;
    return s;
}

// A key pressed `atMs` after the onset of beat `beat` (0 = the first beat, practice included)
// and delivered `lateMs` after it was pressed.
struct Press {
    int beat;
    double atMs;
    std::string key;
    double lateMs = 0;
};

// Drives a session the way the window does: wakes at nextWake() (`wakeLateMs` late), delivers
// each key at its delivery time with its press time, and records the onsets it was told to
// present, until the session says it has finished. Presses must be given in order.
class Driver {
public:
    Driver(PacedSession& session, ManualClock& clock) : m_session(session), m_clock(clock) {}

    void run(const std::vector<Press>& presses, double wakeLateMs = 0, int stopAfterBeat = -1) {
        std::size_t next = 0;
        for (int guard = 0; guard < 100000; ++guard) {
            const Nanoseconds wake =
                m_session.nextWake() + static_cast<Nanoseconds>(wakeLateMs * kMs);
            if (next < presses.size()) {
                const Press& p = presses[next];
                const Nanoseconds pressed =
                    m_session.onset(p.beat) + static_cast<Nanoseconds>(p.atMs * kMs);
                const Nanoseconds delivered = pressed + static_cast<Nanoseconds>(p.lateMs * kMs);
                if (delivered < wake) {
                    m_clock.set(std::max(delivered, m_clock.now()));
                    m_session.key(p.key, pressed);
                    ++next;
                    continue;
                }
            }
            m_clock.set(std::max(wake, m_clock.now()));
            const PacedSession::Step step = m_session.advance();
            if (step.beatStarted) {
                presented.push_back(m_clock.now());
                scheduled.push_back(m_session.onset(step.beat));
                practice.push_back(step.practice);
                if (step.beat == stopAfterBeat) return;
            }
            if (step.finished) return;
        }
        FAIL() << "the session never finished";
    }

    std::vector<Nanoseconds> presented;
    std::vector<Nanoseconds> scheduled;
    std::vector<bool> practice;

private:
    PacedSession& m_session;
    ManualClock& m_clock;
};

class PacedSessionTest : public testing::Test {
protected:
    std::string file(const std::string& extension) const {
        return folder.file("P01-20270102-101500" + extension);
    }
    TempFolder folder;
    ManualClock clock{777 * kMs};
};

TEST_F(PacedSessionTest, BeatsFollowTheScheduleFromTheStartWithoutDrift) {
    PacedSession session(Settings(folder.path(), 500, 1000), clock, "20270102-101500");
    ASSERT_FALSE(session.begin().has_value());
    Driver driver(session, clock);
    // Every wake-up comes 9.5 ms late: chained from the wake-ups, the 500th beat would be almost
    // 5 s late; scheduled from the start, each is 9.5 ms late and no more.
    driver.run({}, 9.5);
    ASSERT_EQ(driver.scheduled.size(), 500u);
    for (std::size_t i = 0; i < driver.scheduled.size(); ++i) {
        ASSERT_EQ(driver.scheduled[i], 777 * kMs + static_cast<Nanoseconds>(i + 1) * 1000 * kMs);
        ASSERT_EQ(driver.presented[i] - driver.scheduled[i], 9500 * 1000) << "beat " << i;
    }
    ASSERT_EQ(session.beats().size(), 500u);
    EXPECT_EQ(session.beats().back().onset, 499 * 1000 * kMs);
    EXPECT_EQ(session.beats().back().trial, 500);
}

TEST_F(PacedSessionTest, AWakeUpLaterThanABeatStillStartsEveryBeat) {
    PacedSession session(Settings(folder.path(), 4, 500), clock, "20270102-101500");
    ASSERT_FALSE(session.begin().has_value());
    clock.advanceMs(500 + 1700);  // beats 0 to 3 are due; the window was busy
    const PacedSession::Step step = session.advance();
    EXPECT_TRUE(step.beatStarted);
    EXPECT_EQ(step.beat, 3);
    session.key("2", session.onset(3) + 100 * kMs);
    clock.advanceMs(1000);
    EXPECT_TRUE(session.advance().finished);
    ASSERT_EQ(session.beats().size(), 4u);
    for (int b = 0; b < 3; ++b) EXPECT_TRUE(session.beats()[b].missed());
    EXPECT_EQ(session.beats()[3].response, 1);
}

struct BeatCase {
    const char* name;
    MissedBeat missed;
    int responses;
    int practice;
    std::vector<Press> presses;
    std::string trials;  // the rows of the trials file after its header
    std::string responseSet;
};

class OneResponsePerBeat : public PacedSessionTest, public testing::WithParamInterface<BeatCase> {};

TEST_P(OneResponsePerBeat, GivesTheTrialsAndTheResponseSet) {
    const BeatCase& c = GetParam();
    TaskSettings settings = Settings(folder.path(), c.responses, 1000);
    settings.missedBeat = c.missed;
    settings.practiceBeats = c.practice;
    PacedSession session(settings, clock, "20270102-101500");
    ASSERT_FALSE(session.begin().has_value());
    Driver(session, clock).run(c.presses);
    const SessionFiles files = session.finish();
    ASSERT_FALSE(files.error.has_value()) << files.error->text;
    EXPECT_EQ(files.responseSet, file(".txt"));
    EXPECT_EQ(files.trials, file(".trials.csv"));
    EXPECT_EQ(ReadBytes(file(".trials.csv")), kHeader + c.trials);
    EXPECT_EQ(ReadBytes(file(".txt")), c.responseSet);
    EXPECT_FALSE(std::filesystem::exists(file(".recovery")));
    // The program opens the set as it opens any response set.
    EXPECT_EQ(ReadItemFile(file(".txt"), 1000).items, files.responses);
}

INSTANTIATE_TEST_SUITE_P(
    Beats, OneResponsePerBeat,
    testing::Values(BeatCase{"FirstValidKeyCounts",
                             MissedBeat::Missing,
                             2,
                             0,
                             {{0, 312, "2"}, {0, 400, "3"}, {1, 999, "X"}},
                             "P01,1,0,2,312,0,\r\nP01,2,1000,x,999,0,\r\n",
                             "2\tx\t\r\n"},
                    BeatCase{
                        "InvalidKeysLoggedNotCounted",
                        MissedBeat::Missing,
                        2,
                        0,
                        {{0, 100, "q"}, {0, 150, ","}, {0, 200, "1"}, {0, 300, "F1"}, {1, 50, "9"}},
                        "P01,1,0,1,200,0,q Comma F1\r\nP01,2,1000,,,1,9\r\n",
                        "1\t\r\n"},
                    BeatCase{"MissedBeatRecordedAsMissing",
                             MissedBeat::Missing,
                             3,
                             0,
                             {{0, 500, "1"}, {2, 20, "3"}},
                             "P01,1,0,1,500,0,\r\nP01,2,1000,,,1,\r\nP01,3,2000,3,20,0,\r\n",
                             "1\t3\t\r\n"},
                    BeatCase{"MissedBeatRepeated",
                             MissedBeat::Repeated,
                             2,
                             0,
                             {{0, 500, "1"}, {3, 20, "3"}},
                             "P01,1,0,1,500,0,\r\nP01,2,1000,,,1,\r\nP01,2,2000,,,1,\r\n"
                             "P01,2,3000,3,20,0,\r\n",
                             "1\t3\t\r\n"},
                    // Pressed 990 ms into the first beat, delivered 60 ms after the next onset: it
                    // is the first beat's response, by its own time.
                    BeatCase{"LateDeliveredKeyCountsForItsBeat",
                             MissedBeat::Missing,
                             2,
                             0,
                             {{0, 990, "2", 70}, {1, 10, "3"}},
                             "P01,1,0,2,990,0,\r\nP01,2,1000,3,10,0,\r\n",
                             "2\t3\t\r\n"},
                    BeatCase{"PracticeBeatsNotStored",
                             MissedBeat::Missing,
                             2,
                             2,
                             {{0, 100, "1"}, {1, 100, "q"}, {2, 250, "3"}, {3, 400, "2"}},
                             "P01,1,0,3,250,0,\r\nP01,2,1000,2,400,0,\r\n",
                             "3\t2\t\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PacedSessionTest, PauseDropsTheBeatInProgressAndResumesOnANewSchedule) {
    PacedSession session(Settings(folder.path(), 3, 1000), clock, "20270102-101500");
    ASSERT_FALSE(session.begin().has_value());
    const Nanoseconds first = session.onset(0);
    Driver(session, clock).run({{0, 200, "1"}}, 0, 1);  // up to the onset of beat 1
    clock.advanceMs(300);
    session.key("q", clock.now());  // in beat 1, which the pause drops
    session.pause();
    EXPECT_EQ(session.phase(), PacedSession::Phase::Paused);
    clock.advanceMs(60000);
    session.key("2", clock.now());  // a key during the pause is no response
    session.resume();
    EXPECT_EQ(session.onset(2), clock.now() + 1000 * kMs) << "one pace after the resume";
    Driver(session, clock).run({{2, 100, "2"}, {3, 100, "3"}});
    const SessionFiles files = session.finish();
    ASSERT_FALSE(files.error.has_value());
    const Nanoseconds resumedAt = session.onset(2) - first;
    EXPECT_EQ(ReadBytes(file(".trials.csv")),
              std::string(kHeader) + "P01,1,0,1,200,0,\r\nP01,2," +
                  std::to_string(resumedAt / kMs) + ",2,100,0,\r\nP01,3," +
                  std::to_string(resumedAt / kMs + 1000) + ",3,100,0,\r\n");
}

TEST_F(PacedSessionTest, StopInAPauseKeepsWhatWasCollected) {
    PacedSession session(Settings(folder.path(), 50, 1000), clock, "20270102-101500");
    ASSERT_FALSE(session.begin().has_value());
    Driver(session, clock).run({{0, 200, "1"}, {1, 300, "2"}}, 0, 2);
    clock.advanceMs(400);
    session.key("3", clock.now());  // beat 2 has its response: kept by the pause
    session.pause();
    const SessionFiles files = session.finish();
    ASSERT_FALSE(files.error.has_value());
    EXPECT_EQ(ReadBytes(file(".txt")), "1\t2\t3\t\r\n");
    EXPECT_FALSE(std::filesystem::exists(file(".recovery")));
}

TEST_F(PacedSessionTest, NothingStoredWritesNoFiles) {
    TaskSettings settings = Settings(folder.path(), 5, 1000);
    settings.practiceBeats = 3;
    PacedSession session(settings, clock, "20270102-101500");
    ASSERT_FALSE(session.begin().has_value());
    Driver(session, clock).run({{0, 100, "1"}}, 0, 1);  // stopped during the practice
    session.pause();
    const SessionFiles files = session.finish();
    EXPECT_FALSE(files.error.has_value());
    EXPECT_TRUE(files.responseSet.empty());
    EXPECT_TRUE(folder.names().empty());
}

// A crash at any moment: the recovery file holds every response given up to it, and saving it
// gives the files the session would have written for those beats.
TEST_F(PacedSessionTest, RecoveryFileHoldsEveryResponseAsItComes) {
    PacedSession session(Settings(folder.path(), 6, 1000), clock, "20270102-101500");
    ASSERT_FALSE(session.begin().has_value());
    EXPECT_EQ(FindRecoveryFiles(folder.path()), std::vector<std::string>{file(".recovery")});
    // Beat 0 answered with an invalid key too, beat 1 missed, beat 2 answered; the "crash"
    // comes 100 ms into beat 3, whose response has just been given.
    Driver(session, clock).run({{0, 100, "q"}, {0, 200, "1"}, {2, 300, "2"}}, 0, 3);
    clock.advanceMs(100);
    session.key("3", clock.now());
    const std::string atCrash = ReadBytes(file(".recovery"));

    TempFolder other;
    const std::string copy = other.file("P01-20270102-101500.recovery");
    test::WriteBytes(copy, atCrash);
    const RecoveredSession recovered = ReadRecoveryFile(copy);
    ASSERT_FALSE(recovered.error.has_value()) << recovered.error->text;
    EXPECT_EQ(recovered.name, "P01-20270102-101500");
    EXPECT_EQ(recovered.settings.participant, "P01");
    EXPECT_EQ(recovered.settings.alternatives, (std::vector<std::string>{"1", "2", "3", "x"}));
    EXPECT_EQ(recovered.settings.responses, 6);
    const SessionFiles files = SaveRecoveredSession(recovered, copy);
    ASSERT_FALSE(files.error.has_value()) << files.error->text;
    EXPECT_EQ(ReadBytes(other.file("P01-20270102-101500.txt")), "1\t2\t3\t\r\n");
    EXPECT_EQ(ReadBytes(other.file("P01-20270102-101500.trials.csv")),
              std::string(kHeader) +
                  "P01,1,0,1,200,0,q\r\nP01,2,1000,,,1,\r\nP01,3,2000,2,300,0,\r\n"
                  "P01,4,3000,3,100,0,\r\n");
    EXPECT_FALSE(std::filesystem::exists(copy));

    // A line torn by the crash costs that line only.
    test::WriteBytes(copy, atCrash.substr(0, atCrash.size() - 5));
    EXPECT_EQ(ReadRecoveryFile(copy).beats.size(), 3u);
    test::WriteBytes(copy, "not a recovery file\n");
    EXPECT_TRUE(ReadRecoveryFile(copy).error.has_value());
}

TEST_F(PacedSessionTest, AFolderThatCannotBeWrittenStopsTheStartNotTheData) {
    PacedSession session(Settings(folder.path() + "/missing", 3, 1000), clock, "20270102-101500");
    const auto error = session.begin();
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->text.find("recovery file"), std::string::npos) << error->text;
    EXPECT_EQ(session.phase(), PacedSession::Phase::Instructions);

    // Once started, a failed write of the set keeps the recovery file.
    PacedSession started(Settings(folder.path(), 1, 1000), clock, "20270102-101500");
    ASSERT_FALSE(started.begin().has_value());
    std::filesystem::create_directory(file(".txt"));  // the set's name is taken by a folder
    Driver(started, clock).run({{0, 100, "1"}});
    const SessionFiles files = started.finish();
    ASSERT_TRUE(files.error.has_value());
    EXPECT_TRUE(std::filesystem::exists(file(".recovery")));
}

struct SettingsCase {
    const char* name;
    void (*change)(TaskSettings&);
    const char* message;  // a part of the message; "" for settings that can run
};

class CheckedSettings : public testing::TestWithParam<SettingsCase> {};

TEST_P(CheckedSettings, RefuseWhatCannotRun) {
    TempFolder folder;
    TaskSettings settings = Settings(folder.path(), 100);
    GetParam().change(settings);
    const auto message = CheckSettings(settings);
    if (*GetParam().message == '\0') {
        EXPECT_FALSE(message.has_value()) << *message;
    } else {
        ASSERT_TRUE(message.has_value());
        EXPECT_NE(message->find(GetParam().message), std::string::npos) << *message;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, CheckedSettings,
    testing::Values(
        SettingsCase{"Valid", [](TaskSettings&) {}, ""},
        SettingsCase{"NoParticipant", [](TaskSettings& s) { s.participant.clear(); },
                     "participant"},
        SettingsCase{"ParticipantWithSlash", [](TaskSettings& s) { s.participant = "a/b"; },
                     "letters, digits"},
        SettingsCase{"SameKeyTwice", [](TaskSettings& s) { s.keys[1] = s.keys[0]; },
                     "two alternatives"},
        SettingsCase{"TooManyResponses", [](TaskSettings& s) { s.responses = 1001; }, "1000"},
        SettingsCase{"PaceTooFast", [](TaskSettings& s) { s.paceMs = 100; }, "pace"},
        SettingsCase{"NegativePractice", [](TaskSettings& s) { s.practiceBeats = -1; }, "practice"},
        SettingsCase{"MissingFolder", [](TaskSettings& s) { s.outputFolder += "/none"; },
                     "does not exist"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sequora::task
