#pragma once
// The page surface of a test (ui/platform/PrintSurface.h).

#include <QString>

#include <optional>
#include <vector>

#include "ui/platform/PrintSurface.h"

namespace sequora::ui {

// Keeps every item printed, for tests. A character is kCharTwipsPerPoint twips wide and a line
// kLineTwipsPerPoint twips high per point of font size (10 points: 100 and 230 twips), unless the
// test sets a line height of its own; tabs and the page test are those of every surface. W and H
// are what the test sets.
class RecordingPrintSurface final : public PrintSurface {
public:
    static constexpr double kCharTwipsPerPoint = 10;
    static constexpr double kLineTwipsPerPoint = 23;

    explicit RecordingPrintSurface(double width = 10800, double height = 15120)
        : m_width(width), m_height(height) {}

    int printerCount() const override { return printers; }
    bool choosePrinter(const QString& title) override {
        chosenTitles.push_back(title);
        return acceptPrinter;
    }
    double width() const override { return m_width; }
    double height() const override { return m_height; }

    // What printerCount, choosePrinter and endDoc answer.
    int printers = 1;
    bool acceptPrinter = true;
    std::optional<QString> failure;
    // Twips of line height per point, in place of kLineTwipsPerPoint when above 0.
    double lineTwipsPerPoint = 0;

    std::vector<QString> chosenTitles;
    std::vector<PrintItem> items;
    std::vector<PlacedPicture> pictures;
    std::vector<PageOrientation> orientations;  // every orientation set, in order
    std::vector<int> documentPages;             // the page count of each document ended

protected:
    double textWidth(const QString& text, const PrintFont& font) override {
        return static_cast<double>(text.size()) * font.size * kCharTwipsPerPoint;
    }
    double lineHeight(const PrintFont& font) override {
        return font.size * (lineTwipsPerPoint > 0 ? lineTwipsPerPoint : kLineTwipsPerPoint);
    }
    void drawItem(const PrintItem& item) override { items.push_back(item); }
    void drawImage(const QImage&, const PlacedPicture& placed) override {
        pictures.push_back(placed);
    }
    void startPage() override {}
    std::optional<QString> finishDocument() override {
        documentPages.push_back(page());
        return failure;
    }
    void orientationChanged() override { orientations.push_back(orientation()); }

private:
    double m_width;
    double m_height;
};

}  // namespace sequora::ui
