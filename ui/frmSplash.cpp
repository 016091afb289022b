/*
 * Builds a small fixed-size dialog from two tables of designed labels, and lets a timer change one
 * digit label at a time while the window is shown. Construction creates the labels, the button and
 * the timer before it connects them and sets the digits. Showing the window puts the designed
 * digits back and starts the timer; each tick takes its random numbers from m_draw, which can be
 * replaced. Closing by cmdOK or Esc ends in done(), which stops the timer and then reports the
 * unloading.
 */
#include "ui/frmSplash.h"

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <random>

#include "ui/platform/Twips.h"

namespace sequora::ui {

namespace {

// Gives 20 ticks a second; with ten labels to choose from, a given one is picked about twice a
// second.
constexpr int kTickMilliseconds = 50;
const QColor kBackground(192, 192, 192);

// The label field is a pointer to member, so the loop in createTexts() can build a QLabel and
// store it in the right frmSplash field. Positions and sizes are in twips, and alignment holds the
// horizontal part alone.
struct TextRow {
    QLabel* frmSplash::*label;
    const char* name;
    int left, top, width, height;
    const char* text;
    double points;
    Qt::Alignment alignment;
};

// Every text is bold "Times New Roman".
const TextRow kTexts[] = {
    {&frmSplash::Label2, "Label2", 1380, 720, 2850, 375, "- Sequora -", 15.75, Qt::AlignHCenter},
    {&frmSplash::Label5, "Label5", 780, 1140, 4455, 315, "Quantifying order in response sequences.",
     12, Qt::AlignLeft},
    // The credit and contact lines are longer than the boxes designed for them (1260, 3195 wide
    // and 840, 4155 wide): the credit line is widened about its centre, the contact line to the
    // right, so that neither is clipped.
    {&frmSplash::Label3, "Label3", 780, 1500, 4155, 375, "Written by the Sequora developers", 12,
     Qt::AlignHCenter},
    {&frmSplash::Label4, "Label4", 1440, 1860, 2835, 300, "Version 1, 1997", 12, Qt::AlignHCenter},
    {&frmSplash::Label6, "Label6", 840, 2280, 4455, 315, "Communication to : sequora@example.org",
     12, Qt::AlignLeft},
};

// Positions and sizes are in twips. When red is negative, green and blue are ignored. A row's
// place in kDigits decides its label: row 0 belongs to Label1[1].
struct DigitRow {
    int left, top, width, height;
    const char* digit;
    int red, green, blue;  // red < 0: the window's default text colour
    const char* family;
    double points;
    bool bold, italic;
};

// Label1(1) to Label1(10) as designed.
const DigitRow kDigits[10] = {
    {2040, 120, 405, 540, "5", 255, 0, 0, "MS Sans Serif", 24, true, false},
    {1800, 2700, 540, 570, "0", 255, 255, 128, "MS Serif", 24, true, true},
    {240, 1320, 555, 810, "6", -1, 0, 0, "Modern", 36, true, false},
    {540, 180, 855, 855, "3", 255, 255, 255, "Times New Roman", 48, false, true},
    {4560, 120, 555, 1035, "8", -1, 0, 0, "Times New Roman", 36, false, false},
    {3660, 2700, 690, 645, "9", 192, 64, 0, "Arial", 27.75, true, false},
    {4860, 1200, 690, 990, "4", 0, 0, 255, "Times New Roman", 48, false, true},
    {3180, -60, 495, 810, "2", 128, 0, 0, "Times New Roman", 48, false, false},
    {4800, 2340, 615, 1065, "7", 192, 255, 255, "Times New Roman", 48, true, true},
    {180, 2340, 795, 975, "1", 128, 128, 255, "Times New Roman", 48, true, true},
};

// Sizes go through setPointSizeF() because some designed ones are fractional, such as 15.75 and
// 27.75.
QFont designedFont(const char* family, double points, bool bold, bool italic) {
    QFont font{QString::fromLatin1(family)};
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

// Works on a copy of the label's own palette, so its other colour roles stay as they are.
void setTextColour(QLabel* label, const QColor& colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

// The program's kind of generator, drawn as 24-bit floats so that a draw is never 1.
float defaultDraw() {
    // Static and default-seeded: all windows using it continue one sequence, which is the same in
    // each run of the program.
    static std::mt19937 generator;
    // Dropping 8 of the 32 bits leaves 24, which a float holds exactly, so the largest result is
    // (2^24 - 1) / 2^24. Converting all 32 bits could round up to 1.
    return static_cast<float>(generator() >> 8) * 0x1.0p-24f;
}

// floor(r x n) + 1, kept in 1..n even for a draw of exactly 1.
int scaledDraw(float r, int n) {
    // With n = 10 a draw of 0.37 gives floor(3.7) + 1 = 4, and a draw of 0 gives 1. A draw of 1
    // would give 11, which the clamp brings back to 10.
    const int value = static_cast<int>(std::floor(r * static_cast<float>(n))) + 1;
    return std::clamp(value, 1, n);
}

}  // namespace

frmSplash::frmSplash(QWidget* parent) : QDialog(parent), m_draw(defaultDraw) {
    setUpWindow();
    createTexts();
    createDigits();
    createButton();
    createTimer();
    connectEvents();
    restoreDesignedDigits();
}

void frmSplash::hideOK() {
    cmdOK->setEnabled(false);
    cmdOK->setVisible(false);
}

void frmSplash::showOK() {
    cmdOK->setEnabled(true);
    cmdOK->setVisible(true);
    // Comes after enabling, because a disabled widget cannot take the focus.
    cmdOK->setFocus();
    // The main window was shown after this one and may have taken the keyboard: Esc must reach
    // this window at once.
    takeKeyboard();
}

void frmSplash::takeKeyboard() {
    raise();
    activateWindow();
}

// Takes effect from the next tick. The function must not be empty, since a tick calls it
// unchecked.
void frmSplash::setRandomDraw(RandomDraw draw) { m_draw = std::move(draw); }

void frmSplash::Timer1Tick() {
    // Separate statements fix the order in which the generator is used: label, digit, red, blue,
    // green. Blue is drawn before green, so an injected generator must supply its values in that
    // order.
    const float r1 = m_draw();
    const float r2 = m_draw();
    const float r3 = m_draw();
    const float r4 = m_draw();
    const float r5 = m_draw();
    // Lies in 1..10, so the null cell Label1[0] is never touched.
    const int index = scaledDraw(r1, 10);
    const int value = scaledDraw(r2, 10);
    const int red = scaledDraw(r3, 255);
    const int blue = scaledDraw(r4, 255);
    const int green = scaledDraw(r5, 255);
    // The drawn value runs from 1 to 10, and 10 is shown as 0.
    Label1[index]->setText(QString::number(value % 10));
    setTextColour(Label1[index], QColor(red, green, blue));
}

// QDialog sends both accept() and reject() through here. The signal comes after the base call, so
// receivers find the window already hidden and its result set.
void frmSplash::done(int result) {
    Timer1->stop();
    QDialog::done(result);
    emit unloaded();
}

// The digits are restored before the timer starts, because a window shown a second time would
// otherwise open with whatever its last ticks left.
void frmSplash::showEvent(QShowEvent* event) {
    restoreDesignedDigits();
    Timer1->start();
    QDialog::showEvent(event);
    takeKeyboard();
}

void frmSplash::setUpWindow() {
    setObjectName(QStringLiteral("frmSplash"));
    // A dialog frame without a title bar or its buttons, kept out of the task bar.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint);
    setWindowTitle(QString());
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kBackground);
    setPalette(palette);
    setAutoFillBackground(true);
    // At 15 twips to the pixel this is 381 by 227 pixels. The size is set before centring, which
    // depends on it.
    fixSizeInTwips(this, 5715, 3405);
    centreOnScreen(this);
}

void frmSplash::createTexts() {
    for (const TextRow& row : kTexts) {
        auto* label = new QLabel(QString::fromLatin1(row.text), this);
        label->setObjectName(QString::fromLatin1(row.name));
        label->setTextFormat(Qt::PlainText);
        label->setFont(designedFont("Times New Roman", row.points, true, false));
        label->setAlignment(row.alignment | Qt::AlignTop);
        placeInTwips(label, row.left, row.top, row.width, row.height);
        this->*row.label = label;
    }
}

void frmSplash::createDigits() {
    for (int index = 1; index <= 10; ++index) {
        const DigitRow& row = kDigits[index - 1];
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("Label1"));
        label->setProperty("index", index);
        label->setTextFormat(Qt::PlainText);
        label->setFont(designedFont(row.family, row.points, row.bold, row.italic));
        label->setAlignment(Qt::AlignCenter);
        placeInTwips(label, row.left, row.top, row.width, row.height);
        Label1[index] = label;
    }
}

void frmSplash::createButton() {
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    placeInTwips(cmdOK, 2610, 3000, 675, 360);
}

void frmSplash::createTimer() {
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // The timer is not started here but in showEvent(), so no digit changes before the window is
    // shown.
    Timer1->setInterval(kTickMilliseconds);
}

void frmSplash::connectEvents() {
    connect(Timer1, &QTimer::timeout, this, &frmSplash::Timer1Tick);
    connect(cmdOK, &QPushButton::clicked, this, &frmSplash::accept);
}

// Undoes both things a tick can change, text and colour; fonts and positions stay as
// createDigits() set them. Label1[1] to Label1[10] must already exist.
void frmSplash::restoreDesignedDigits() {
    for (int index = 1; index <= 10; ++index) {
        const DigitRow& row = kDigits[index - 1];
        QLabel* label = Label1[index];
        label->setText(QString::fromLatin1(row.digit));
        if (row.red < 0)
            label->setPalette(QPalette());  // inherit the window's text colour again
        else
            setTextColour(label, QColor(row.red, row.green, row.blue));
    }
}

}  // namespace sequora::ui
