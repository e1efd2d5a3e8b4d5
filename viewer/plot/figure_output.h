// Writing a print figure page to a file: PDF (vector, its fonts embedded), SVG (vector,
// text as text) or PNG (300 dots per inch), chosen by the file name's extension.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "viewer/plot/figure_page.h"

namespace quillon::viewer {

enum class FigureFormat { Pdf, Svg, Png };

inline constexpr int kFigurePngDpi = 300;
// The most pixels a PNG figure is given (an A1 page at 300 dpi holds about 58 million):
// larger pages are written as PDF or SVG.
inline constexpr double kMaxFigurePngPixels = 60e6;

// The format of `path` by its extension (any case); nothing for any other extension.
std::optional<FigureFormat> figureFormatFor(const QString& path);

// The page in `format`; `title` becomes the document's title.
QByteArray renderFigure(const FigurePage& page, FigureFormat format, const QString& title, const QString& creator);

struct FigureWritten {
    bool ok = false;
    QString message;   // on failure: names the file and the reason
};
// Renders the page and writes it to `path`, whole or not at all; a PNG of more than
// kMaxFigurePngPixels is refused.
FigureWritten writeFigure(const QString& path, FigureFormat format, const FigurePage& page, const QString& title,
                          const QString& creator);

}  // namespace quillon::viewer
