/*
 * Works out each statistic afresh from the stored frame times, caching nothing, and the summary
 * line gathers them, so its cost grows with the length of the run.
 */
#include "engine/core/frame_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace engine {

double FrameStats::percentile(double p) const {
    if (m_times.empty()) return 0;
    std::vector<double> sorted = m_times;
    // Nearest rank: the smallest time that at least p % of the frames do not exceed.
    const double rank = std::ceil(std::clamp(p, 0.0, 100.0) / 100.0 * static_cast<double>(sorted.size()));
    // Ranks count from 1, so p = 0 is raised to the first; with 10 frames, p = 99 gives ceil(9.9)
    // = 10, hence index 9, the longest.
    const size_t k = static_cast<size_t>(std::max(rank, 1.0)) - 1;
    // Places only the k-th value, cheaper than a full sort; it reorders, hence the copy.
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(k), sorted.end());
    return sorted[k];
}

double FrameStats::max() const { return m_times.empty() ? 0 : *std::max_element(m_times.begin(), m_times.end()); }

size_t FrameStats::overBudget() const {
    return static_cast<size_t>(std::count_if(m_times.begin(), m_times.end(), [](double t) { return t > kBudgetMs; }));
}

std::string FrameStats::summary() const {
    const size_t over = overBudget();
    // Without frames this would be 0/0.
    const double share = m_times.empty() ? 0 : 100.0 * static_cast<double>(over) / static_cast<double>(m_times.size());
    char line[160];
    std::snprintf(line, sizeof line,
                  "frames: %zu, median %.2f ms, p99 %.2f ms, max %.2f ms, %zu over %.1f ms (%.1f %%)", m_times.size(),
                  median(), percentile(99), max(), over, kBudgetMs, share);
    return line;
}

}  // namespace engine
