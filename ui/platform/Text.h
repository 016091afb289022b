#pragma once
// Texts in the shared state are single bytes, compared exactly. Latin-1 maps each byte to one
// character and back, so what a window shows and what the engine compares stay the same.

#include <QString>
#include <string>
#include <string_view>

namespace sequora::ui {

inline QString toQString(std::string_view bytes) {
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

inline std::string toBytes(const QString& text) {
    const QByteArray latin1 = text.toLatin1();
    return std::string(latin1.constData(), static_cast<std::size_t>(latin1.size()));
}

}  // namespace sequora::ui
