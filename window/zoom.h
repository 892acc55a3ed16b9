#pragma once

#include <iterator>

namespace tarvix {

// The window's zoom, for projection in a classroom: every font and size of the window scaled
// together, in steps from 100% (the window as built) to 250%.
inline constexpr int kZoomSteps[] = {100, 125, 150, 175, 200, 225, 250};
inline constexpr int kUnzoomed = 100;
inline constexpr int kLargestZoom = 250;
static_assert(kZoomSteps[0] == kUnzoomed && kZoomSteps[std::size(kZoomSteps) - 1] == kLargestZoom);

// The step after percent in direction (+1 larger, -1 smaller), staying within the steps; a
// percent between steps goes to the neighbouring step on that side.
int NextZoom(int percent, int direction);

// The property that holds a tool bar gap's width at 100%.
inline constexpr char kUnzoomedWidth[] = "unzoomedWidth";

}  // namespace tarvix
