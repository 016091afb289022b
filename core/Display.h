#pragma once
// What the engine needs of the window (or command line, or test) that hosts a long operation:
// the status caption, the progress display, the busy pointer, a yield to the event loop and
// message boxes. The engine never calls a window directly; it reports through this interface.

#include <string>
#include <string_view>

namespace sequora {

enum class MessageIcon { None, Information, Warning, Question };

// A message box as the engine raises it. An empty title means the program's name.
struct Message {
    std::string text;
    std::string title;
    MessageIcon icon = MessageIcon::Warning;

    bool operator==(const Message&) const = default;
};

class Display {
public:
    virtual ~Display() = default;

    // Caption of the status panel; "" clears it.
    virtual void setStatus(std::string_view caption) = 0;
    // Switches the progress display on or off.
    virtual void setProgressVisible(bool visible) = 0;
    // Sets the percentage (0 to 100) shown by the progress display.
    virtual void setProgress(float percent) = 0;
    // Reads the percentage back, exactly as last set.
    virtual float progress() const = 0;
    // The hourglass pointer while true, the default pointer when false.
    virtual void setBusy(bool busy) = 0;
    // Lets the event loop run. Called often (once per cell in the checks); an implementation may
    // do the work only every few milliseconds.
    virtual void yield() = 0;
    // A modal message box with an OK button; returns when it is dismissed.
    virtual void showMessage(const Message& message) = 0;
    // False for a display that shows nothing between the steps of an operation (a run without a
    // window): the checks and the draw then leave out their calls per response (the percentage
    // before each response, the yield per cell). Every other call is made either way, so what
    // the display reads back after each operation is the same.
    virtual bool wantsEachResponse() const { return true; }
};

// A display without a window: keeps the progress value so that it reads back, and ignores the
// rest. Subclasses override what they want to see.
class SilentDisplay : public Display {
public:
    void setStatus(std::string_view) override {}
    void setProgressVisible(bool) override {}
    void setProgress(float percent) override { m_progress = percent; }
    float progress() const override { return m_progress; }
    void setBusy(bool) override {}
    void yield() override {}
    void showMessage(const Message&) override {}

private:
    float m_progress = 0;
};

}  // namespace sequora
