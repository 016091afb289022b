#include "ui/TaskOptions.h"

#include <QDir>

#include <algorithm>

#include "task/KeyMap.h"
#include "ui/WindowControls.h"
#include "ui/platform/Text.h"

namespace sequora::ui {

namespace {

std::vector<std::string> Bytes(const QStringList& texts) {
    std::vector<std::string> bytes;
    for (const QString& t : texts) bytes.push_back(toBytes(t));
    return bytes;
}

QStringList Texts(const std::vector<std::string>& bytes) {
    QStringList texts;
    for (const std::string& b : bytes) texts << toQString(b);
    return texts;
}

}  // namespace

QString DefaultInstructions(int practiceBeats) {
    QString text = QStringLiteral(
        "In this task you make up a random sequence from the responses shown at the bottom of "
        "the screen.\n\n"
        "At every beat, press the key of one of them. Try to make the sequence as random as "
        "possible, as if you drew each response from a hat and put it back: every response "
        "equally likely, whatever came before. Give one response for every beat and keep to "
        "the pace; do not count or follow a pattern.");
    if (practiceBeats > 0)
        text += QStringLiteral(
                    "\n\nThe first %1 beats are practice; the task then goes on "
                    "without a break.")
                    .arg(practiceBeats);
    return text;
}

QStringList CurrentAlternatives(const SharedState& state) {
    QStringList alternatives;
    if (!state.AlternativesDefined) return alternatives;
    for (int i = 1; i <= state.AlternativeCount; ++i)
        alternatives << toQString(state.Alternatives[static_cast<std::size_t>(i)]);
    return alternatives;
}

TaskOptions LoadTaskOptions(QSettings& s, const SharedState& state) {
    TaskOptions o;
    s.beginGroup(QStringLiteral("task"));
    o.settings.participant = toBytes(s.value(QStringLiteral("participant")).toString());
    const QStringList kept = s.value(QStringLiteral("alternatives")).toStringList();
    const QString keptKeys = s.value(QStringLiteral("keys")).toString();
    QStringList alternatives = CurrentAlternatives(state);
    if (alternatives.isEmpty() || alternatives == kept) {
        alternatives = kept;
        o.alternativesFile = s.value(QStringLiteral("alternativesFile")).toString();
    }
    o.settings.alternatives = Bytes(alternatives);
    if (alternatives == kept && keptKeys.size() == kept.size()) {
        for (QChar c : keptKeys) o.settings.keys.push_back(static_cast<char>(c.toLatin1()));
    } else if (auto keys = task::AssignKeys(o.settings.alternatives)) {
        o.settings.keys = *keys;
    }
    o.settings.responses = s.value(QStringLiteral("responses"), 100).toInt();
    o.settings.paceMs = s.value(QStringLiteral("pace"), task::kDefaultPaceMs).toInt();
    o.settings.practiceBeats = s.value(QStringLiteral("practice"), 5).toInt();
    o.settings.missedBeat =
        s.value(QStringLiteral("missed")).toString() == QLatin1String("repeated")
            ? task::MissedBeat::Repeated
            : task::MissedBeat::Missing;
    o.settings.outputFolder =
        pathBytes(s.value(QStringLiteral("outputFolder"), QDir::homePath()).toString());
    o.signal =
        static_cast<PacingSignal>(std::clamp(s.value(QStringLiteral("signal"), 0).toInt(), 0, 2));
    o.onScreenButtons = s.value(QStringLiteral("onScreenButtons"), false).toBool();
    o.resultsFile = s.value(QStringLiteral("resultsFile")).toString();
    o.instructions = s.value(QStringLiteral("instructions")).toString();
    if (o.instructions.isEmpty()) o.instructions = DefaultInstructions(o.settings.practiceBeats);
    s.endGroup();
    return o;
}

void SaveTaskOptions(QSettings& s, const TaskOptions& o) {
    s.beginGroup(QStringLiteral("task"));
    s.setValue(QStringLiteral("participant"), toQString(o.settings.participant));
    s.setValue(QStringLiteral("alternatives"), Texts(o.settings.alternatives));
    s.setValue(QStringLiteral("alternativesFile"), o.alternativesFile);
    s.setValue(QStringLiteral("keys"),
               QString::fromLatin1(o.settings.keys.data(),
                                   static_cast<qsizetype>(o.settings.keys.size())));
    s.setValue(QStringLiteral("responses"), o.settings.responses);
    s.setValue(QStringLiteral("pace"), o.settings.paceMs);
    s.setValue(QStringLiteral("practice"), o.settings.practiceBeats);
    s.setValue(QStringLiteral("missed"), o.settings.missedBeat == task::MissedBeat::Repeated
                                             ? QStringLiteral("repeated")
                                             : QStringLiteral("missing"));
    s.setValue(QStringLiteral("outputFolder"), fromPathBytes(o.settings.outputFolder));
    s.setValue(QStringLiteral("signal"), static_cast<int>(o.signal));
    s.setValue(QStringLiteral("onScreenButtons"), o.onScreenButtons);
    s.setValue(QStringLiteral("resultsFile"), o.resultsFile);
    // The default instructions follow the practice beats: only a changed text is kept.
    s.setValue(QStringLiteral("instructions"),
               o.instructions == DefaultInstructions(o.settings.practiceBeats) ? QString()
                                                                               : o.instructions);
    s.endGroup();
    s.sync();
}

}  // namespace sequora::ui
