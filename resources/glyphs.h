#pragma once

#include <QIcon>
#include <QPixmap>

namespace tarvix {

// The pictures of the window, drawn as SVG and rendered at the size and pixel ratio asked for,
// so they stay sharp on high-DPI screens.

// Number of tool bar glyphs; an index outside 0..ToolbarGlyphCount-1 gives a null icon.
inline constexpr int ToolbarGlyphCount = 15;

// Tool bar glyph by index: 0 step, 1 go to PC, 2 go to SP, 3 open, 4 reset PC to start,
// 5 compile, 6 run, 7 pause, 8 unused, 9 save, 10 close, 11 about, 12 help, 13 step back,
// 14 check against a suite of tests.
QIcon ToolbarGlyph(int index);

// The breakpoint mark of the listing: a red disc on a transparent ground, size x size logical
// pixels at the application's device pixel ratio.
QPixmap BreakpointGlyph(int size = 16);

inline constexpr int MessageSignCount = 3;
inline constexpr int MessageSignWidth = 66;
inline constexpr int MessageSignHeight = 58;

// The signs of the message dialog, 66 x 58 logical pixels: 0 warning triangle, 1 no-entry,
// 2 stop sign. Any other index gives a null pixmap.
QPixmap MessageSign(int index);

QIcon ApplicationIcon();

// The dialogs' answer buttons: a check mark for the one that confirms, a cross for the one that
// cancels. Shipped rather than taken from the desktop's icon theme, whose lookup at start-up
// probes thousands of files.
QIcon OkGlyph();
QIcon CancelGlyph();

}  // namespace tarvix
