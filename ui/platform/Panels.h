#pragma once
// The framed 3-D panels of the windows: a plain panel that holds controls, a status line, a
// progress display whose percentage is set and read back as a float, and a value box (a label
// with a single border and centred text).

#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QString>

namespace sequora::ui {

// A raised framed panel that holds other controls.
class Panel : public QFrame {
    Q_OBJECT
public:
    explicit Panel(QWidget* parent = nullptr);
};

// A sunken panel with one line of caption text.
class StatusPanel : public QFrame {
    Q_OBJECT
public:
    explicit StatusPanel(QWidget* parent = nullptr);
    void setCaption(const QString& caption);
    QString caption() const;

private:
    QLabel* m_label;
};

// A sunken panel with a progress display that can be switched on and off.
class ProgressPanel : public QFrame {
    Q_OBJECT
public:
    explicit ProgressPanel(QWidget* parent = nullptr);
    void setProgressVisible(bool visible);
    bool isProgressVisible() const;
    // The percentage, 0 to 100; read back exactly as set.
    void setPercent(float percent);
    float percent() const { return m_percent; }

private:
    QProgressBar* m_bar;
    float m_percent = 0;
};

// A value box: a label with a single border and centred text.
class ValueBox : public QLabel {
    Q_OBJECT
public:
    explicit ValueBox(QWidget* parent = nullptr);
};

}  // namespace sequora::ui
