// The engine log lines completed since a point, read from the console ring; shared by
// the tests that check log texts.
#pragma once
#include <string>
#include <vector>

#include "base/log.h"

class LogSince {
public:
    LogSince() : start_(ConsoleCurrentLine()) {}
    explicit LogSince(int start) : start_(start) {}
    // The lines completed since the start point, oldest first.
    std::vector<std::string> Lines() const {
        std::vector<std::string> out;
        for (int i = start_; i != ConsoleCurrentLine(); i = (i + 1) % kConsoleLines) out.emplace_back(ConsoleRingLine(i));
        return out;
    }
    // A completed line equal to line.
    bool Has(const std::string& line) const {
        for (const std::string& l : Lines())
            if (l == line) return true;
        return false;
    }
    // Every wanted line, in this order (other lines may come between).
    bool InOrder(const std::vector<std::string>& wanted) const {
        const std::vector<std::string> lines = Lines();
        size_t at = 0;
        for (const std::string& w : wanted) {
            while (at < lines.size() && lines[at] != w) ++at;
            if (at == lines.size()) return false;
            ++at;
        }
        return true;
    }
private:
    int start_;
};
