#pragma once

#include <QPalette>
#include <array>
#include <cstdint>

namespace tarvix {

// The colours the window draws with besides the palette's: the panel's marks, the breakpoint
// rows and the editor's tokens, for the light theme (as built) and for the dark one. The page
// draws with the same table (resources/texts/window.json, held to this by a window test).
struct ThemeColours {
    std::uint32_t window, base, text, highlight, highlightedText;
    std::uint32_t blue, red;               // the panel: written unchanged, changed
    std::uint32_t marked, markedSelected;  // a breakpoint row, and selected
    // The editor's tokens in SourceTokenKind's order: operation, directive, register, number,
    // string, label, comment.
    std::array<std::uint32_t, 7> tokens;
};

inline constexpr ThemeColours kLightTheme{
    0xEFEFEF, 0xFFFFFF,
    0x000000, 0x308CC6,
    0xFFFFFF, 0x0000FF,
    0xFF0000, 0xFFB7B7,
    0xFE4B4B, {0x0067A2, 0x774561, 0x5B2400, 0x8F6200, 0x004F37, 0x202020, 0x6B6B6B}};

inline constexpr ThemeColours kDarkTheme{
    0x2B2B2B, 0x1E1E1E,
    0xE6E6E6, 0x2F6DB0,
    0xFFFFFF, 0x8AB4FF,
    0xFF7B7B, 0x6B2A2A,
    0x9E3434, {0x86C2FF, 0xD996C0, 0xFFA270, 0xEBCB6A, 0x3DBB92, 0xF2F2F2, 0xA8A8A8}};

// What the student chose; the system's palette decides with System.
enum class ThemeChoice { System, Light, Dark };

// The theme the window draws with now; light until SetDarkTheme says otherwise.
const ThemeColours& CurrentTheme();
bool DarkThemeOn();
void SetDarkTheme(bool dark);

// Whether a palette is a dark one: its text lighter than its window.
bool IsDarkPalette(const QPalette& palette);
// The application palette of the dark theme, for a system whose own palette is light.
QPalette DarkPalette();

// WCAG's contrast ratio of two colours (1 to 21) and CIE lightness L* (0 to 100).
double ContrastRatio(std::uint32_t a, std::uint32_t b);
double Lightness(std::uint32_t rgb);

}  // namespace tarvix
