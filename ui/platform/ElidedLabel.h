#pragma once
// A one-line label that keeps its whole text but draws it elided in the middle when it is wider
// than the label, so that both the beginning and the end stay readable (a caption that ends in a
// long file name). While the text is cut, the whole text is the label's tool tip.

#include <QLabel>
#include <QString>

namespace sequora::ui {

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString& text, QWidget* parent = nullptr);

    // The text as drawn: the whole text, or its beginning and end around an ellipsis.
    QString shownText() const;
    bool isElided() const { return shownText() != text(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
};

}  // namespace sequora::ui
