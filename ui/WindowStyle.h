#pragma once
// The one face the editing windows are drawn in: 8.25-point "MS Sans Serif". Where that face is
// missing, a sans serif of its narrow metrics stands in, so that captions fit their boxes.

#include <QFont>

namespace sequora::ui {

inline QFont formFont(bool bold = false) {
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Arial")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(8.25);
    font.setBold(bold);
    return font;
}

}  // namespace sequora::ui
