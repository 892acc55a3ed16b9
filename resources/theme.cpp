/*
 * Keeps the window's light or dark choice in one flag that CurrentTheme and DarkThemeOn read, and
 * builds the dark application palette from kDarkTheme. It also measures colours given as 0xRRGGBB:
 * Luminance linearises the sRGB channels and weights them, and ContrastRatio and Lightness build
 * on it.
 */
#include "resources/theme.h"

#include <cmath>
#include <utility>

namespace tarvix {

namespace {

// Written only through SetDarkTheme; false until then.
bool g_dark = false;

double Linear(std::uint32_t channel) {
    const double c = channel / 255.0;
    // For example, channel 128 is 0.502, which linearises to about 0.216.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(std::uint32_t rgb) {
    return 0.2126 * Linear((rgb >> 16) & 0xFF) + 0.7152 * Linear((rgb >> 8) & 0xFF) +
           0.0722 * Linear(rgb & 0xFF);
}

}  // namespace

const ThemeColours& CurrentTheme() {
    return g_dark ? kDarkTheme : kLightTheme;
}

bool DarkThemeOn() {
    return g_dark;
}

void SetDarkTheme(bool dark) {
    g_dark = dark;
}

bool IsDarkPalette(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() <
           palette.color(QPalette::WindowText).lightness();
}

QPalette DarkPalette() {
    const ThemeColours& t = kDarkTheme;
    const QColor window(t.window), base(t.base), text(t.text);
    // Buttons a shade above the window; the frames' light and dark shades follow from them.
    QPalette palette(window.lighter(125), window);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::ToolTipBase, window);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, QColor(0x9A9A9A));
    palette.setColor(QPalette::Highlight, QColor(t.highlight));
    palette.setColor(QPalette::HighlightedText, QColor(t.highlightedText));
    palette.setColor(QPalette::Link, QColor(t.blue));
    palette.setColor(QPalette::BrightText, QColor(t.red));
    // Disabled text and icons stay readable, yet clearly off.
    const QColor off(0x7A7A7A);
    for (const auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, off);
    }
    return palette;
}

double ContrastRatio(std::uint32_t a, std::uint32_t b) {
    double la = Luminance(a), lb = Luminance(b);
    if (la < lb) {
        std::swap(la, lb);
    }
    // For example, white against black gives (1 + 0.05) / (0 + 0.05) = 21.
    return (la + 0.05) / (lb + 0.05);
}

double Lightness(std::uint32_t rgb) {
    const double y = Luminance(rgb);
    // 216/24389 is (6/29) cubed, where the cube root meets the linear segment. White gives f = 1
    // and L* = 100; black gives f = 16/116 and L* = 0.
    const double f = y > 216.0 / 24389 ? std::cbrt(y) : (24389.0 / 27 * y + 16) / 116;
    return 116 * f - 16;
}

}  // namespace tarvix
