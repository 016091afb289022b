#include "ui/TaskSetupDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "files/ItemFile.h"
#include "task/KeyMap.h"
#include "ui/TaskTone.h"
#include "ui/WindowControls.h"
#include "ui/platform/Text.h"

namespace sequora::ui {

namespace {

// A row whose field is a layout: its label's mnemonic goes to the layout's first widget.
void addRow(QFormLayout* form, const QString& caption, QLayout* field, QWidget* buddy) {
    auto* label = new QLabel(caption);
    label->setBuddy(buddy);
    form->addRow(label, field);
}

}  // namespace

TaskSetupDialog::TaskSetupDialog(const TaskOptions& options, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_dialogs(dialogs), m_options(options) {
    setObjectName(QStringLiteral("TaskSetupDialog"));
    setWindowTitle(QStringLiteral("Paced Task"));
    chooseFolder = [this](const QString& start) {
        return QFileDialog::getExistingDirectory(this, QStringLiteral("Output Folder"), start);
    };

    auto* form = new QFormLayout;
    txtParticipant =
        named(new QLineEdit(toQString(options.settings.participant)), "txtParticipant");
    form->addRow(QStringLiteral("&Participant:"), txtParticipant);

    auto* alternativesRow = new QHBoxLayout;
    // One line, elided where it is long (150 alternatives, a deep folder): the whole text is its
    // tool tip. A wrapped label in this row was given the height of one line and overlapped.
    lblAlternatives = named(new QLabel, "lblAlternatives");
    cmdAlternatives = plainButton(QStringLiteral("&File..."), this, "cmdAlternatives");
    alternativesRow->addWidget(lblAlternatives, 1);
    alternativesRow->addWidget(cmdAlternatives);
    addRow(form, QStringLiteral("Alternatives:"), alternativesRow, cmdAlternatives);

    tblKeys = named(new QTableWidget(0, 2), "tblKeys");
    tblKeys->setHorizontalHeaderLabels({QStringLiteral("Alternative"), QStringLiteral("Key")});
    tblKeys->verticalHeader()->hide();
    tblKeys->verticalHeader()->setDefaultSectionSize(tblKeys->fontMetrics().height() + 8);
    tblKeys->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    tblKeys->setMinimumHeight(120);
    tblKeys->setToolTip(QStringLiteral("A digit or a letter for each alternative"));
    form->addRow(QStringLiteral("&Keys:"), tblKeys);
    chkButtons =
        named(new QCheckBox(QStringLiteral("On-screen &buttons for mouse or touch")), "chkButtons");
    chkButtons->setChecked(options.onScreenButtons);
    form->addRow(QString(), chkButtons);

    spnResponses = named(new QSpinBox, "spnResponses");
    spnResponses->setRange(1, kMaxSampleSize);
    spnResponses->setValue(options.settings.responses);
    form->addRow(QStringLiteral("&Responses:"), spnResponses);
    spnPace = named(new QSpinBox, "spnPace");
    spnPace->setRange(task::kMinPaceMs, task::kMaxPaceMs);
    spnPace->setSingleStep(50);
    spnPace->setSuffix(QStringLiteral(" ms"));
    spnPace->setValue(options.settings.paceMs);
    form->addRow(QStringLiteral("P&ace:"), spnPace);
    cboSignal = named(new QComboBox, "cboSignal");
    cboSignal->addItems(
        {QStringLiteral("Tone and flash"), QStringLiteral("Flash"), QStringLiteral("Tone")});
    cboSignal->setCurrentIndex(static_cast<int>(options.signal));
    auto* signalRow = new QHBoxLayout;
    signalRow->addWidget(cboSignal);
    if (const QString reason = ToneUnavailableNote(); !reason.isEmpty()) {
        auto* note = new QLabel(QStringLiteral("(%1: the flash paces)").arg(reason));
        note->setEnabled(false);
        signalRow->addWidget(note, 1);
    }
    addRow(form, QStringLiteral("&Signal:"), signalRow, cboSignal);
    spnPractice = named(new QSpinBox, "spnPractice");
    spnPractice->setRange(0, task::kMaxPracticeBeats);
    spnPractice->setValue(options.settings.practiceBeats);
    spnPractice->setSuffix(QStringLiteral(" beats, not stored"));
    form->addRow(QStringLiteral("Prac&tice:"), spnPractice);
    cboMissed = named(new QComboBox, "cboMissed");
    cboMissed->addItems({QStringLiteral("Recorded as missing"),
                         QStringLiteral("Recorded, and the response asked again")});
    cboMissed->setCurrentIndex(options.settings.missedBeat == task::MissedBeat::Repeated ? 1 : 0);
    form->addRow(QStringLiteral("&Missed beat:"), cboMissed);

    txtInstructions = named(new QPlainTextEdit(options.instructions), "txtInstructions");
    txtInstructions->setMinimumHeight(110);
    cmdDefaultInstructions =
        plainButton(QStringLiteral("&Default"), this, "cmdDefaultInstructions");
    auto* instructionsColumn = new QVBoxLayout;
    instructionsColumn->addWidget(txtInstructions);
    instructionsColumn->addWidget(cmdDefaultInstructions, 0, Qt::AlignRight);
    addRow(form, QStringLiteral("&Instructions:"), instructionsColumn, txtInstructions);

    auto* outputRow = new QHBoxLayout;
    txtOutput = named(new QLineEdit(fromPathBytes(options.settings.outputFolder)), "txtOutput");
    cmdOutput = plainButton(QStringLiteral("B&rowse..."), this, "cmdOutput");
    outputRow->addWidget(txtOutput, 1);
    outputRow->addWidget(cmdOutput);
    addRow(form, QStringLiteral("&Output folder:"), outputRow, txtOutput);

    auto* resultsRow = new QHBoxLayout;
    txtResults = named(new QLineEdit(options.resultsFile), "txtResults");
    txtResults->setPlaceholderText(QStringLiteral("none"));
    txtResults->setToolTip(
        QStringLiteral("The session's scores are appended to this results file; empty for none"));
    cmdResults = plainButton(QStringLiteral("Bro&wse..."), this, "cmdResults");
    resultsRow->addWidget(txtResults, 1);
    resultsRow->addWidget(cmdResults);
    addRow(form, QStringLiteral("Results fi&le:"), resultsRow, txtResults);

    auto* buttons = new QDialogButtonBox;
    cmdOK =
        named(buttons->addButton(QStringLiteral("Start"), QDialogButtonBox::AcceptRole), "cmdOK");
    cmdCancel = named(buttons->addButton(QDialogButtonBox::Cancel), "cmdCancel");
    cmdOK->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    resize(560, sizeHint().height());

    showKeys();
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(cmdAlternatives, &QPushButton::clicked, this, &TaskSetupDialog::cmdAlternatives_Click);
    connect(cmdOutput, &QPushButton::clicked, this, &TaskSetupDialog::cmdOutput_Click);
    connect(cmdResults, &QPushButton::clicked, this, &TaskSetupDialog::cmdResults_Click);
    connect(cmdDefaultInstructions, &QPushButton::clicked, this,
            [this] { txtInstructions->setPlainText(DefaultInstructions(spnPractice->value())); });
}

void TaskSetupDialog::showKeys() {
    const auto& s = m_options.settings;
    QStringList shown;
    for (const std::string& a : s.alternatives) shown << toQString(a);
    const QString whole =
        shown.isEmpty() ? QStringLiteral("none: choose an alternatives file")
                        : QStringLiteral("%1 (%2)").arg(shown.join(QLatin1Char(' ')),
                                                        m_options.alternativesFile.isEmpty()
                                                            ? QStringLiteral("the current ones")
                                                            : m_options.alternativesFile);
    const int width = lblAlternatives->width() > 100 ? lblAlternatives->width() : 350;
    lblAlternatives->setText(
        lblAlternatives->fontMetrics().elidedText(whole, Qt::ElideMiddle, width));
    lblAlternatives->setToolTip(whole);
    tblKeys->setRowCount(static_cast<int>(s.alternatives.size()));
    for (int r = 0; r < tblKeys->rowCount(); ++r) {
        auto* alternative =
            new QTableWidgetItem(toQString(s.alternatives[static_cast<std::size_t>(r)]));
        alternative->setFlags(Qt::ItemIsEnabled);
        tblKeys->setItem(r, 0, alternative);
        const std::size_t i = static_cast<std::size_t>(r);
        tblKeys->setItem(
            r, 1,
            new QTableWidgetItem(i < s.keys.size() ? QString(QChar::fromLatin1(s.keys[i]))
                                                   : QString()));
    }
}

void TaskSetupDialog::setAlternatives(const QStringList& alternatives, const QString& file) {
    m_options.settings.alternatives.clear();
    for (const QString& a : alternatives) m_options.settings.alternatives.push_back(toBytes(a));
    m_options.settings.keys =
        task::AssignKeys(m_options.settings.alternatives).value_or(std::vector<char>());
    m_options.alternativesFile = file;
    showKeys();
}

void TaskSetupDialog::cmdAlternatives_Click() {
    QString last = m_options.alternativesFile;
    const std::optional<QString> name =
        chooseFile(m_dialogs,
                   FileDialogRequest::open(QStringLiteral("Open Alternatives File"),
                                           kItemFileOpenFilter, kOpenFlags),
                   last);
    if (!name) return;
    const ItemFileContents contents = ReadItemFile(pathBytes(*name), kMaxAlternatives);
    if (contents.message) {
        m_dialogs.message(*contents.message);
        if (contents.outcome == ReadOutcome::Refused) return;
    }
    QStringList alternatives;
    for (const std::string& item : contents.items) alternatives << toQString(item);
    setAlternatives(alternatives, *name);
}

void TaskSetupDialog::cmdOutput_Click() {
    const QString folder = chooseFolder(txtOutput->text());
    if (!folder.isEmpty()) txtOutput->setText(folder);
}

void TaskSetupDialog::cmdResults_Click() {
    QString last = txtResults->text().trimmed();
    if (const std::optional<QString> name = chooseFile(m_dialogs, resultsFileRequest(), last))
        txtResults->setText(*name);
}

TaskOptions TaskSetupDialog::options() const {
    TaskOptions o = m_options;
    o.settings.participant = toBytes(txtParticipant->text().trimmed());
    o.settings.keys.clear();
    for (int r = 0; r < tblKeys->rowCount(); ++r) {
        const QString key =
            tblKeys->item(r, 1) ? tblKeys->item(r, 1)->text().trimmed().toLower() : QString();
        o.settings.keys.push_back(key.size() == 1 ? key[0].toLatin1() : '?');
    }
    o.settings.responses = spnResponses->value();
    o.settings.paceMs = spnPace->value();
    o.settings.practiceBeats = spnPractice->value();
    o.settings.missedBeat =
        cboMissed->currentIndex() == 1 ? task::MissedBeat::Repeated : task::MissedBeat::Missing;
    o.settings.outputFolder = pathBytes(txtOutput->text().trimmed());
    o.signal = static_cast<PacingSignal>(cboSignal->currentIndex());
    o.onScreenButtons = chkButtons->isChecked();
    o.instructions = txtInstructions->toPlainText();
    o.resultsFile = txtResults->text().trimmed();
    return o;
}

void TaskSetupDialog::done(int result) {
    if (result == QDialog::Accepted) {
        if (const auto problem = task::CheckSettings(options().settings)) {
            m_dialogs.message(Message{*problem, "Paced Task", MessageIcon::Warning});
            return;
        }
    }
    QDialog::done(result);
}

}  // namespace sequora::ui
