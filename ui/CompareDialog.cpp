#include "ui/CompareDialog.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QTimer>

#include "core/Display.h"
#include "core/PerThread.h"
#include "measures/ExtendedIndices.h"
#include "ui/ResultsControls.h"
#include "ui/WindowControls.h"
#include "ui/WindowStyle.h"
#include "ui/platform/Panels.h"
#include "ui/platform/Text.h"
#include "ui/platform/TextBox.h"
#include "ui/platform/Twips.h"

namespace sequora::ui {

// The work of one OK, shared by the dialog and its thread. The thread reads only what the job
// holds (a copy of the calculated set) and writes only the job's outcome; `setsDone` and `done`
// are all that the dialog reads while it runs.
struct CompareDialog::Job {
    SharedState participant;
    bool draw = true;
    BaselineDrawRequest request;
    std::string file;  // the baseline file, as the system's bytes

    // Set by stopWorker() and handed to DrawBaseline. runRead() does not look at it, so a cancel
    // during a file read waits until the read has ended.
    std::atomic<bool> stop{false};
    std::atomic<int> setsDone{0};
    std::atomic<bool> done{false};

    // At most one of these two is set. Both stay empty when the draw was stopped.
    std::optional<ComparisonOutcome> outcome;
    std::optional<Message> failure;

    void run() {
        const ExtendedIndices extended = GetExtendedIndices(participant);
        if (draw)
            runDraw(extended);
        else
            runRead(extended);
        // Must stay last: a reader that sees `done` as true also sees the outcome or failure
        // written before it.
        done = true;
    }

    void runDraw(const ExtendedIndices& extended) {
        const std::vector<std::string> alternatives(
            participant.Alternatives.begin() + 1,
            participant.Alternatives.begin() + 1 + participant.AlternativeCount);
        DrawnBaseline drawn = DrawBaseline(
            alternatives, participant.ResponseCount, request,
            [this](int sets) { setsDone.store(sets, std::memory_order_relaxed); }, stop);
        if (drawn.stopped) return;
        if (drawn.refusal) {
            failure = drawn.refusal;
            return;
        }
        ComparisonOutcome result;
        result.table = CompareWithDrawn(participant, extended, drawn);
        result.drawn = true;
        result.sets = drawn.setsScored;
        // The scores are in the table now: the columns go, the seed stays.
        drawn.scores = {};
        drawn.extended = {};
        result.baseline = std::move(drawn);
        result.alternatives = alternatives;
        outcome = std::move(result);
    }

    void runRead(const ExtendedIndices& extended) {
        std::string error;
        const std::optional<Baseline> baseline =
            Baseline::Read(file, error, 1, nullptr, /*stepDown=*/true);
        if (!baseline) {
            failure = Message{error, "Error", MessageIcon::Warning};
            return;
        }
        std::optional<BaselineComparisonTable> table =
            CompareWithFile(participant, extended, *baseline);
        if (!table) {
            failure = NoBaselineLineMessage(participant.ResponseCount, participant.AlternativeCount,
                                            file);
            return;
        }
        ComparisonOutcome result;
        result.table = std::move(*table);
        result.file = fromPathBytes(file);
        result.skippedLines = baseline->skippedLines();
        outcome = std::move(result);
    }
};

namespace {
// Sizes are in twips, 1440 to the inch. At 96 dots per inch 15 twips make a pixel, so the window
// is 361 by 197 pixels.
constexpr int kWidth = 5415;
constexpr int kHeight = 2955;
constexpr int kPollMs = 16;  // a screen frame
}  // namespace

// The order counts: setUpWindow() makes the panel that holds the options, createFileOption()
// connects boxes made by createDrawOption(), and showChoice() touches the widgets of both.
// `calculated` and `display` are kept as references and must outlive the dialog.
CompareDialog::CompareDialog(const SharedState& calculated, Dialogs& dialogs, Display& display,
                             QWidget* parent)
    : QDialog(parent), m_calculated(calculated), m_dialogs(dialogs), m_display(display) {
    setUpWindow();
    createDrawOption();
    createFileOption();
    createButtons();
    showChoice();
    centreOnScreen(this);
    txtSets->setFocus();
}

// The poll timer is a child object, deleted later by the base class, so stopWorker() can still use
// it here.
CompareDialog::~CompareDialog() { stopWorker(); }

void CompareDialog::setUpWindow() {
    setObjectName(QStringLiteral("CompareDialog"));
    setWindowTitle(QStringLiteral("Compare with Random Sets"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setModal(true);
    setFont(formFont());
    fixSizeInTwips(this, kWidth, kHeight);
    SSPanel1 = named(new Panel(this), "SSPanel1");
    placeInTwips(SSPanel1, 120, 120, kWidth - 240, 2115);
    m_poll = new QTimer(this);
    m_poll->setInterval(kPollMs);
    connect(m_poll, &QTimer::timeout, this, &CompareDialog::poll);
}

void CompareDialog::createDrawOption() {
    optDraw = named(new QRadioButton(QStringLiteral("&Draw random sets"), SSPanel1), "optDraw");
    placeInTwips(optDraw, 120, 120, 4800, 255);
    optDraw->setChecked(true);
    Label1 = named(new QLabel(QStringLiteral("&Number of sets"), SSPanel1), "Label1");
    placeInTwips(Label1, 420, 510, 1455, 195);
    txtSets = named(new TextBox(SSPanel1), "txtSets");
    placeInTwips(txtSets, 1920, 450, 1095, 315);
    txtSets->setText(QString::number(kDefaultBaselineSets));
    txtSets->setSelectAllOnFocus(true);
    // The buddy makes the label's mnemonic, Alt+N, move the focus to the box.
    Label1->setBuddy(txtSets);
    caption(SSPanel1, QStringLiteral("100 to 100000"), 3120, 510);
    Label2 = named(new QLabel(QStringLiteral("S&eed"), SSPanel1), "Label2");
    placeInTwips(Label2, 420, 870, 1455, 195);
    txtSeed = named(new TextBox(SSPanel1), "txtSeed");
    placeInTwips(txtSeed, 1920, 810, 1095, 315);
    txtSeed->setSelectAllOnFocus(true);
    Label2->setBuddy(txtSeed);
    caption(SSPanel1, QStringLiteral("empty: from the clock"), 3120, 870);
    for (TextBox* box : {txtSets, txtSeed}) box->setFont(formFont(true));
}

void CompareDialog::closeOnEscape(TextBox* box) {
    // The boxes keep Escape from the dialog; here it is Cancel, as on the buttons.
    connect(box, &TextBox::keyPress, this, [this](int character, bool& discard) {
        if (character != 27) return;
        discard = true;
        reject();
    });
}

void CompareDialog::createFileOption() {
    optFile = named(new QRadioButton(QStringLiteral("&Load a baseline results file"), SSPanel1),
                    "optFile");
    placeInTwips(optFile, 120, 1230, 4800, 255);
    txtFile = named(new TextBox(SSPanel1), "txtFile");
    placeInTwips(txtFile, 420, 1620, 3495, 315);
    cmdBrowse = plainButton(QStringLiteral("&Browse..."), SSPanel1, "cmdBrowse");
    placeInTwips(cmdBrowse, 4020, 1620, 975, 315);
    for (TextBox* box : {txtSets, txtSeed, txtFile}) closeOnEscape(box);
    // Both radio buttons have the same parent and so exclude each other. Choosing either one
    // toggles optDraw, and one connection covers both directions.
    connect(optDraw, &QRadioButton::toggled, this, &CompareDialog::showChoice);
    connect(cmdBrowse, &QPushButton::clicked, this, &CompareDialog::cmdBrowse_Click);
}

void CompareDialog::createButtons() {
    cmdOK = named(new QPushButton(QStringLiteral("OK"), this), "cmdOK");
    placeInTwips(cmdOK, kWidth - 2340, 2370, 975, 375);
    cmdOK->setDefault(true);  // Enter in a box presses OK
    cmdCancel = plainButton(QStringLiteral("Cancel"), this, "cmdCancel");
    placeInTwips(cmdCancel, kWidth - 1215, 2370, 975, 375);
    connect(cmdOK, &QPushButton::clicked, this, &CompareDialog::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &CompareDialog::reject);
}

void CompareDialog::showChoice() {
    const bool draw = optDraw->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{Label1, txtSets, Label2, txtSeed})
        w->setEnabled(draw);
    txtFile->setEnabled(!draw);
    cmdBrowse->setEnabled(!draw);
}

// cmdCancel is left out on purpose, so that a run can be cancelled. Enabling goes through
// showChoice(), because only the boxes of the chosen option may open again.
void CompareDialog::setInputsEnabled(bool enabled) {
    for (QWidget* w : std::initializer_list<QWidget*>{optDraw, optFile, cmdOK})
        w->setEnabled(enabled);
    if (enabled) {
        showChoice();
        return;
    }
    for (QWidget* w :
         std::initializer_list<QWidget*>{Label1, txtSets, Label2, txtSeed, txtFile, cmdBrowse})
        w->setEnabled(false);
}

void CompareDialog::cmdBrowse_Click() {
    const std::optional<QString> name =
        chooseFile(m_dialogs,
                   FileDialogRequest::open(QStringLiteral("Open Baseline File"),
                                           kItemFileOpenFilter, kOpenFlags),
                   CommonDialog1.FileName);
    // With no name chosen, the text already in the box stays.
    if (name) txtFile->setText(*name);
}

void CompareDialog::cmdOK_Click() {
    if (running()) return;
    auto job = std::make_shared<Job>();
    job->draw = optDraw->isChecked();
    if (job->draw) {
        const BaselineDrawCheck check =
            CheckBaselineDrawRequest(toBytes(txtSets->text()), toBytes(txtSeed->text()));
        if (check.message) {
            m_dialogs.message(*check.message);
            (check.message->text.find("seed") != std::string::npos ? txtSeed : txtSets)->setFocus();
            return;
        }
        job->request = check.request;
    } else {
        if (txtFile->text().trimmed().isEmpty()) {
            m_dialogs.message(BaselineFileMissingMessage());
            txtFile->setFocus();
            return;
        }
        job->file = pathBytes(txtFile->text());
    }
    // The thread works on its own copy: the window's state stays the window's.
    job->participant = m_calculated;
    start(std::move(job));
}

void CompareDialog::start(std::shared_ptr<Job> job) {
    m_job = std::move(job);
    setInputsEnabled(false);
    m_display.setStatus(m_job->draw ? "Status  :  Drawing Random Sets"
                                    : "Status  :  Reading Baseline File");
    m_display.setProgress(0);
    // No hourglass: the window answers meanwhile, and Cancel is a click away.
    m_display.setProgressVisible(m_job->draw);
    std::shared_ptr<Job> work = m_job;
    m_worker = QThread::create([work] {
        const ThreadEnd end;
        work->run();
    });
    m_worker->start();
    m_poll->start();
}

void CompareDialog::poll() {
    if (!m_job) return;
    // With 250 of 1000 sets scored this shows 25. A file read has no count to show.
    if (m_job->draw)
        m_display.setProgress(100.0f * static_cast<float>(m_job->setsDone.load()) /
                              static_cast<float>(m_job->request.sets));
    if (m_job->done.load()) finish();
}

// Can be called again, or with nothing running. With no job the panels are left alone, so
// destroying a finished dialog does not clear a newer status. Callers reset m_job afterwards, as
// it is still needed here.
void CompareDialog::stopWorker() {
    m_poll->stop();
    if (m_worker) {
        // The flag must be set before the wait, or the wait would last for the whole draw. The
        // wait must come before the delete, because a QThread may not be destroyed while it runs.
        if (m_job) m_job->stop = true;
        m_worker->wait();
        delete m_worker;
        m_worker = nullptr;
    }
    if (m_job) {
        m_display.setProgressVisible(false);
        m_display.setProgress(0);
        m_display.setStatus("");
    }
}

void CompareDialog::finish() {
    // This reference keeps the job alive after m_job is reset, so that its outcome or failure can
    // still be read.
    std::shared_ptr<Job> job = m_job;
    stopWorker();
    m_job.reset();
    if (job->outcome) {
        m_outcome = std::move(job->outcome);
        accept();
        return;
    }
    // Comes before the focus is set, since a disabled box cannot take it. By now running() is
    // false, so OK can start a new job.
    setInputsEnabled(true);
    if (job->failure) m_dialogs.message(*job->failure);
    (job->draw ? txtSets : txtFile)->setFocus();
}

void CompareDialog::reject() {
    // Nothing of a stopped draw is kept: the thread ends before its next set, and its job goes.
    stopWorker();
    m_job.reset();
    m_outcome.reset();
    QDialog::reject();
}

}  // namespace sequora::ui
