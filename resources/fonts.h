#pragma once

#include <QFont>

namespace tarvix {

// The fixed-pitch font of the listing, the panel, the editor and the buffers. It ships with the
// program, so columns line up the same on every machine. cellHeight is the height of a character
// cell as the layout gives it (13 or 16 pixels); a 16-pixel cell is 8 pixels wide, so that the
// panel's value columns fall under their headers. scale enlarges the whole font, for the window's
// zoom.
QFont FixedFont(int cellHeight, qreal scale = 1.0);

}  // namespace tarvix
