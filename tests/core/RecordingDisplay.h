#pragma once
// A display that records every call in order, for checking captions, progress and messages.

#include <string>
#include <vector>

#include "core/Display.h"

namespace sequora::test {

class RecordingDisplay : public Display {
public:
    void setStatus(std::string_view caption) override { statuses.emplace_back(caption); }
    void setProgressVisible(bool visible) override { progressVisible = visible; }
    void setProgress(float percent) override {
        m_progress = percent;
        progressValues.push_back(percent);
    }
    float progress() const override { return m_progress; }
    void setBusy(bool on) override { busy = on; }
    void yield() override { ++yields; }
    void showMessage(const Message& message) override { messages.push_back(message); }

    std::vector<std::string> statuses;
    std::vector<float> progressValues;
    std::vector<Message> messages;
    bool progressVisible = false;
    bool busy = false;
    int yields = 0;

private:
    float m_progress = 0;
};

}  // namespace sequora::test
