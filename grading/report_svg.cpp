// The HTML report's pictures: inline SVG, drawn in plain shapes and text, so that they need no
// script and print as they show.
#include <algorithm>

#include "grading/report.h"

namespace tarvix {

std::string PointsHistogram(const Suite& suite, const std::vector<SubmissionResult>& results) {
    const std::int64_t max = suite.MaxPoints();
    // One bar a score up to 20 points, else ten bars of equal width.
    const std::int64_t width = max <= 20 ? 1 : (max + 10) / 10;
    const std::size_t bars = static_cast<std::size_t>(max / width + 1);
    std::vector<std::size_t> counts(bars, 0);
    for (const SubmissionResult& result : results) {
        // Clamping puts a negative or over-maximum score into the first or last bar, never past
        // `counts`.
        ++counts[static_cast<std::size_t>(std::clamp<std::int64_t>(result.points, 0, max) / width)];
    }
    // At least 1, so no result divides by zero and every bar is 0 high.
    const std::size_t highest =
        std::max<std::size_t>(1, *std::max_element(counts.begin(), counts.end()));
    constexpr int kBar = 36;
    constexpr int kHeight = 120;
    const int left = 10;
    const int svgWidth = left * 2 + kBar * static_cast<int>(bars);
    std::string svg = "<figure>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                      std::to_string(svgWidth) + "\" height=\"" + std::to_string(kHeight + 40) +
                      "\" role=\"img\" aria-label=\"Quante consegne per punteggio\">\n";
    for (std::size_t b = 0; b < bars; ++b) {
        const int x = left + kBar * static_cast<int>(b);
        // The tallest bar gets the full 120: a count of 3 against a highest of 6 gives 60.
        const int h = static_cast<int>(counts[b] * kHeight / highest);
        const std::int64_t from = static_cast<std::int64_t>(b) * width;
        // The last bar's range stops at the maximum.
        const std::int64_t to = std::min(max, from + width - 1);
        const std::string label =
            from == to ? std::to_string(from) : std::to_string(from) + "-" + std::to_string(to);
        // The 16-pixel offset leaves room for the count above a full bar. Every bar ends at y 136,
        // where the baseline is drawn.
        svg += "<rect x=\"" + std::to_string(x + 3) + "\" y=\"" + std::to_string(kHeight - h + 16) +
               "\" width=\"" + std::to_string(kBar - 6) + "\" height=\"" + std::to_string(h) +
               "\" fill=\"#5b8bd0\" stroke=\"#234\"/>\n";
        svg += "<text x=\"" + std::to_string(x + kBar / 2) + "\" y=\"" +
               std::to_string(kHeight - h + 12) + "\" font-size=\"11\" text-anchor=\"middle\">" +
               std::to_string(counts[b]) + "</text>\n";
        svg += "<text x=\"" + std::to_string(x + kBar / 2) + "\" y=\"" +
               std::to_string(kHeight + 30) + "\" font-size=\"10\" text-anchor=\"middle\">" +
               label + "</text>\n";
    }
    svg += "<line x1=\"" + std::to_string(left) + "\" y1=\"" + std::to_string(kHeight + 16) +
           "\" x2=\"" + std::to_string(svgWidth - left) + "\" y2=\"" +
           std::to_string(kHeight + 16) + "\" stroke=\"#222\"/>\n";
    return svg + "</svg>\n<figcaption>Quante consegne per punteggio (asse orizzontale: i punti)" +
           "</figcaption>\n</figure>\n";
}

// The green part is 80 pixels times the share passed, rounded down: 7 of 10 gives 56. A total of 0
// draws it empty.
std::string PassBar(std::size_t passed, std::size_t total) {
    constexpr std::size_t kWidth = 80;
    const std::size_t filled = total ? passed * kWidth / total : 0;
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(kWidth) +
           "\" height=\"8\" role=\"img\" aria-label=\"" + std::to_string(passed) + " su " +
           std::to_string(total) + "\"><rect width=\"" + std::to_string(kWidth) +
           "\" height=\"8\" fill=\"#eee\" stroke=\"#999\"/><rect width=\"" +
           std::to_string(filled) + "\" height=\"8\" fill=\"#4a4\"/></svg>";
}

}  // namespace tarvix
