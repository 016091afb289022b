#pragma once
// A temporary folder, files in it, a run of the scorer with its output and errors kept, and what
// a descriptor holds, for the tests of the scorer.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/Scorer.h"
#include "tests/support/TestSupport.h"

namespace sequora::cli::test {

namespace fs = std::filesystem;

// Everything that can be read from `fd` now (to its end, or up to what a non-blocking one holds);
// closes it.
inline std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return text;
}

inline std::vector<std::string> splitCsv(const std::string& line) {
    std::vector<std::string> cells;
    std::stringstream in(line);
    std::string cell;
    while (std::getline(in, cell, ',')) cells.push_back(cell);
    if (!line.empty() && line.back() == ',') cells.push_back("");
    return cells;
}

class ScorerFixture : public ::testing::Test {
protected:
    std::string file(const std::string& name, const std::string& bytes) {
        const std::string path = m_folder.file(name);
        sequora::test::WriteBytes(path, bytes);
        return path;
    }
    int run(const std::vector<std::string>& args) {
        m_out.str("");
        m_err.str("");
        return RunScorer(args, m_out, m_err);
    }
    // The CSV rows printed, each as a map from column name to cell.
    std::vector<std::map<std::string, std::string>> csvRows() {
        std::stringstream in(m_out.str());
        std::string line;
        std::getline(in, line);
        const std::vector<std::string> names = splitCsv(line.substr(0, line.size() - 1));
        std::vector<std::map<std::string, std::string>> rows;
        while (std::getline(in, line)) {
            const std::vector<std::string> cells = splitCsv(line.substr(0, line.size() - 1));
            EXPECT_EQ(cells.size(), names.size()) << line;
            std::map<std::string, std::string> row;
            for (std::size_t i = 0; i < std::min(cells.size(), names.size()); ++i)
                row[names[i]] = cells[i];
            rows.push_back(std::move(row));
        }
        return rows;
    }
    sequora::test::TempFolder m_folder;
    fs::path m_dir{m_folder.path()};
    std::ostringstream m_out;
    std::ostringstream m_err;
};

}  // namespace sequora::cli::test
