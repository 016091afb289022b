#include "ui/frmGraph.h"

#include <QGuiApplication>
#include <QScreen>

#include "ui/ResultsControls.h"
#include "ui/platform/ChartView.h"
#include "ui/platform/Panels.h"
#include "ui/platform/Twips.h"

namespace sequora::ui {

namespace {

constexpr int kWindowHeight = 5445;

int screenWidthInTwips(const QWidget* window) {
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? pixelsToTwips(screen->geometry().width()) : pixelsToTwips(800);
}

}  // namespace

frmGraph::frmGraph(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmGraph"));
    setResultsWindowLook(this);

    const int windowWidth = screenWidthInTwips(this) - 200;
    const int panelWidth = windowWidth - 100;
    const int chartWidth = panelWidth - 150;
    fixSizeInTwips(this, windowWidth, kWindowHeight);

    SSPanel1 = new Panel(this);
    SSPanel1->setObjectName(QStringLiteral("SSPanel1"));
    placeInTwips(SSPanel1, 0, 0, panelWidth, kWindowHeight);

    Graph1 = new ChartView(SSPanel1);
    Graph1->setObjectName(QStringLiteral("Graph1"));
    placeInTwips(Graph1, 60, 180, chartWidth, 5055);

    centreOnScreen(this);
}

}  // namespace sequora::ui
