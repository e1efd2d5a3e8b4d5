// Lettering, colours and line widths of the print figures (qlv4 --figure, File > Export
// Figure).  A figure is drawn in points (1/72 inch) on a page of its real size, so a
// size given here is the size on paper whatever the format (PDF, SVG or a 300 dpi PNG).
// Text metrics come from one reference device, so a page is laid out the same for every
// format.
#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <array>

class QPainter;

namespace quillon::viewer {

inline constexpr double kPointsPerMm = 72.0 / 25.4;

// Text sizes in points.  Nothing on a figure is lettered below kFigureMinimumTextPt.
inline constexpr double kFigureMinimumTextPt = 7.0;
inline constexpr double kFigureTitlePt = 9.0;
inline constexpr double kFigureTextPt = 8.0;
inline constexpr double kFigureSmallPt = 7.0;
inline constexpr double kFigurePanelLetterPt = 11.0;

// Line widths in points.
inline constexpr double kFigureFramePt = 0.7;    // primitive circles, axes
inline constexpr double kFigureThinPt = 0.4;     // ticks, contours, table rules

// The family every figure is lettered in (metric-compatible with Arial, with Greek
// letters and subscript digits); it is embedded in PDF output.
inline constexpr const char* kFigureFontFamily = "Liberation Sans";

QFont figureFont(double pointSize, bool bold = false);
// Advance width of `text` in points.
double figureTextWidth(const QString& text, double pointSize, bool bold = false);
// Ascent and descent of the font, in points.
double figureAscent(double pointSize, bool bold = false);
double figureDescent(double pointSize, bool bold = false);
// `text` broken at blanks into lines no wider than `width` points (a word longer than
// the width gets a line of its own).
QStringList wrapFigureText(const QString& text, double pointSize, double width);

// Draws `text` at `anchor`: horizontally by Qt::AlignLeft / AlignHCenter / AlignRight,
// vertically by Qt::AlignTop / AlignVCenter / AlignBottom (of the letters' ascent and
// descent) or, with none of those, on the baseline.
void drawFigureText(QPainter& p, const QString& text, QPointF anchor, double pointSize,
                    Qt::Alignment alignment = Qt::AlignLeft, bool bold = false, const QColor& color = Qt::black);

// The misfit scale of the figures, safe for the common colour-vision deficiencies and
// ordered in lightness within its two halves: blue for the classes a stress explains
// (below 10 and 10 to 20 degrees), orange for those it does not (20 to 30, 30 and more).
// Index: the misfit class, floor(misfit) div 10, limited to 3.
std::array<QColor, 4> figureMisfitColors();
int figureMisfitClass(float misfit);
// "0–10°", "10–20°", "20–30°", "≥ 30°".
QString figureMisfitClassLabel(int misfitClass);

// Greek letters for the texts a figure shares with the console tables: "sigma1" becomes
// "σ₁", "sigma3" "σ₃", "Phi" "Φ", "degrees" "°".
QString figureTypography(const std::string& consoleText);

}  // namespace quillon::viewer
