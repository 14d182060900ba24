#pragma once
// Frame times of a run, summed up at its end: how many frames, the median, the 99th
// percentile and the longest, and how many missed a 60 Hz refresh (took over 16.7 ms).

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class FrameStats {
public:
    static constexpr double kBudgetMs = 16.7;

    void add(double milliseconds) { m_times.push_back(milliseconds); }
    size_t count() const { return m_times.size(); }
    // Nearest-rank percentile (0..100) of the times so far; 0 with none.
    double percentile(double p) const;
    double median() const { return percentile(50); }
    double max() const;
    size_t overBudget() const;
    // One line: "frames: N, median X ms, p99 Y ms, max Z ms, K over 16.7 ms (P %)".
    std::string summary() const;

private:
    std::vector<double> m_times;
};

}  // namespace engine
