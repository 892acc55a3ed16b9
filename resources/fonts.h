#pragma once

#include <QFont>

namespace tarvix {

// The fixed-pitch font of the listing, the panel, the editor and the buffers. It ships with the
// program, so columns line up the same on every machine. pixelSize is the character height.
QFont FixedFont(int pixelSize);

}  // namespace tarvix
