#pragma once
// The printed report of the last calculation run: a title line, the one-line scores, then the
// table sections in a fixed order, each only when its flag in PrintSelection is set, drawn on a
// PrintSurface with explicit positions (twips) and page-break tests.
//
// StartPrintout is the click of "Printout..." in the results window: the printer check, the
// print options dialog, the system's print dialog, then the report, with the status caption and
// the progress (10, 20, ... 100) in the window's panels. Printout holds the report's
// procedures; it reads the shared state and the choices of the options dialog and changes
// nothing but the surface and the display.
//
// Numbers printed as numbers (table labels and counts, phi orders) carry a blank or "-" in front
// and one blank behind; scores are printed in their patterns ("0.0000", "0.00", ...) with the
// user's decimal mark. A table without entries prints nothing, not even its title.

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "core/SharedState.h"

class QWidget;

namespace sequora {
class Display;
}

namespace sequora::ui {

class Dialogs;
class PrintSurface;

// The two settings the results window sets at the start of every printout.
struct PrintSettings {
    double fontSize = 10;  // points, of the body text
    double lineGap = 50;   // twips between the lines of a section
};

// Runs the printout from the results window `window` (whose panels `display` drives): nothing
// is printed when no printer is installed ("Printer Error"), when the options dialog is
// cancelled or when the system's print dialog is cancelled. A failure of the printer or of the
// PDF file is shown as a "Printer Error" with the system's description.
void StartPrintout(SharedState& state, PrintSurface& surface, Dialogs& dialogs, Display& display,
                   QWidget* window);

class Printout {
public:
    Printout(const SharedState& state, PrintSurface& surface, Display& display, char decimalMark,
             PrintSettings settings = {});

    // From "orientation portrait" to "end the document": the report for PrintTitle and
    // PrintSelection. The surface's failure, if any.
    std::optional<QString> Print();

    void PrintSingleItems();
    void PrintLists(float PctAdd);
    void PrintAdjacency(double Y);
    // Mode 3 labels the columns by the first 4 characters of the alternatives, 2 by the
    // difference i - k, 1 by i.
    void PrintDoubleTable(int Mode, double Y, const QString& Title, const QString& Title1,
                          const QString& Title2, int N, const std::vector<std::int16_t>& Arr);
    void PrintTripleTable(double Y, const QString& Title, const QString& Title1,
                          const QString& Title2, const QString& Title3, int N,
                          const std::vector<std::int16_t>& Arr1, const std::vector<float>& Arr2);
    void PrintRepGap();
    // Mode 1 the preferred pairs, 2 the preferred triplets.
    void PrintPreferred(int Mode);
    void PrintPhi();

    // A new page with the repeated title when h is below H - N.
    void CheckIfBreak(double N, const QString& Title);
    // A new page with the repeated title and frequency line when h is below H - 2000; whether
    // it started one.
    bool CheckIfPrefBreak(const QString& Title, int Freq);
    // A new page when h is below H - N.
    void CheckPosition(double N);

private:
    QString pattern(float value, int decimals) const;
    // The score `name` of the catalogue with the decimals it gives the printout.
    QString score(float value, const char* name) const;
    QString preferredEntry(int Mode, int i) const;
    // A new page, its first line empty, when h is below H - `reserve`; whether it started one.
    bool breakPage(double reserve);
    // `title` underlined, then two line gaps.
    void printHeading(const QString& title);
    void printPhiHeading();

    const SharedState& m_state;
    PrintSurface& m_surface;
    Display& m_display;
    char m_decimalMark;
    PrintSettings m_settings;
};

}  // namespace sequora::ui
