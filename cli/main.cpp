#include <iostream>

#include "cli/StandardStreams.h"
#include "cli/platform/Process.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    // In UTF-8 on every system (on Windows from the wide command line).
    return sequora::cli::RunScorerProcess(sequora::cli::platform::ProgramArguments(argc, argv));
}
