#include "ui/platform/Panels.h"

#include <QHBoxLayout>

namespace sequora::ui {

Panel::Panel(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
}

StatusPanel::StatusPanel(QWidget* parent) : QFrame(parent), m_label(new QLabel(this)) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->addWidget(m_label);
}

void StatusPanel::setCaption(const QString& caption) { m_label->setText(caption); }

QString StatusPanel::caption() const { return m_label->text(); }

ProgressPanel::ProgressPanel(QWidget* parent) : QFrame(parent), m_bar(new QProgressBar(this)) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_bar);
    m_bar->setRange(0, 1000);
    m_bar->setTextVisible(true);
    m_bar->setVisible(false);
}

void ProgressPanel::setProgressVisible(bool visible) { m_bar->setVisible(visible); }

bool ProgressPanel::isProgressVisible() const { return !m_bar->isHidden(); }

void ProgressPanel::setPercent(float percent) {
    m_percent = percent;
    const float clamped = percent < 0 ? 0 : (percent > 100 ? 100 : percent);
    m_bar->setValue(static_cast<int>(clamped * 10));
    m_bar->setFormat(QString::number(static_cast<int>(clamped)) + QStringLiteral("%"));
}

ValueBox::ValueBox(QWidget* parent) : QLabel(parent) {
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setAlignment(Qt::AlignCenter);
}

}  // namespace sequora::ui
