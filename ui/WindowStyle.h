#pragma once
// The one face the editing windows are drawn in: 8.25-point "MS Sans Serif" (a sans serif of the
// system stands in where that face is missing).

#include <QFont>

namespace sequora::ui {

inline QFont formFont(bool bold = false) {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(8.25);
    font.setBold(bold);
    return font;
}

}  // namespace sequora::ui
