#include "files/ResultsFile.h"

#include <cerrno>

#include "files/FileSystem.h"
#include "files/ResultsLine.h"

namespace sequora {

namespace {

// These four errno values share one fixed text; any other number, ENOSPC for instance, is reported
// with the system's description.
bool IsRefusedPermission(int number) {
    return number == EACCES || number == EPERM || number == EROFS || number == ETXTBSY;
}

}  // namespace

std::optional<Message> AppendToResultsFile(const std::string& Filename, std::string_view text,
                                           std::string_view headerWhenEmpty, bool streamStarted) {
    const std::optional<FileError> error =
        AppendWhole(Filename, text, headerWhenEmpty, streamStarted);
    if (!error) return std::nullopt;
    return AppendFailureMessage(*error);
}

Message AppendFailureMessage(const FileError& error) {
    if (IsRefusedPermission(error.number)) {
        return Message{"File is open in another application or is write-protected.", "Error",
                       MessageIcon::Warning};
    }
    return Message{error.description + "  " + std::to_string(error.number), "Error",
                   MessageIcon::Warning};
}

bool SaveResults(const SharedState& state, const std::string& Filename, int Mode, Display& display,
                 char decimalMark) {
    return SaveResultsLine(BuildResultsLine(state, decimalMark), Filename, Mode, display);
}

bool SaveResultsLine(std::string_view line, const std::string& Filename, int Mode,
                     Display& display) {
    // No header is passed, so a new or empty file starts directly with the results line.
    const std::optional<Message> failure = AppendToResultsFile(Filename, line);
    if (failure) {
        // A failure is shown whatever Mode is; Mode only silences success.
        display.showMessage(*failure);
        return false;
    }
    if (Mode == 1) display.showMessage(ResultsSavedMessage());
    return true;
}

Message ResultsSavedMessage() {
    return Message{"Results saved successfully.", "Success", MessageIcon::Information};
}

}  // namespace sequora
