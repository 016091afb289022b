// The tone of a build without Qt Multimedia: there is none (see TaskTone.h).

#include "ui/TaskTone.h"

namespace sequora::ui {

struct TaskTone::Output {};

TaskTone::TaskTone(QObject* parent) : QObject(parent), m_note(ToneUnavailableNote()) {}

TaskTone::~TaskTone() = default;

bool TaskTone::play() { return false; }

QString ToneUnavailableNote() { return QStringLiteral("this build has no sound output"); }

}  // namespace sequora::ui
