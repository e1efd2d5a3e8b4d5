/*
 * Turns a laid-out figure page into PDF, SVG or PNG bytes and writes them to a file.
 * figureFormatFor picks the format from the file name's extension. renderFigure opens an in-memory
 * buffer and has the page draw itself through a QPainter on the chosen device, so every format is
 * drawn in the page's own point units. writeFigure refuses an oversized PNG before anything is
 * drawn, then hands the bytes to an atomic file write, and turns an empty render or a failed write
 * into a message that names the file.
 */
#include "viewer/plot/figure_output.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <cmath>

#include "viewer/platform/emf_writer.h"
#include "viewer/plot/figure_style.h"

namespace quillon::viewer {

// suffix() is the text after the last dot, so "fig.PDF" gives Pdf and "fig.tar.svg" gives Svg.
std::optional<FigureFormat> figureFormatFor(const QString& path) {
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == "pdf") return FigureFormat::Pdf;
    if (ext == "svg") return FigureFormat::Svg;
    if (ext == "png") return FigureFormat::Png;
    return std::nullopt;
}

QByteArray renderFigure(const FigurePage& page, FigureFormat format, const QString& title, const QString& creator) {
    const QSizeF points = page.sizeInPoints();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    switch (format) {
        case FigureFormat::Pdf: {
            // One device pixel is one point: the page is drawn in its own units.
            QPdfWriter pdf(&buffer);
            pdf.setResolution(72);
            // The page size is given in millimetres, points divided by kPointsPerMm, and
            // ExactMatch keeps it from being snapped to a nearby standard paper size.
            pdf.setPageSize(QPageSize(QSizeF(points.width() / kPointsPerMm, points.height() / kPointsPerMm),
                                      QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
            // Zero margins put the painter's origin at the page corner, which matches where the
            // page draws.
            pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
            pdf.setTitle(title);
            pdf.setCreator(creator);
            QPainter p(&pdf);
            page.draw(p);
            p.end();
            break;
        }
        case FigureFormat::Svg: {
            QSvgGenerator svg;
            svg.setOutputDevice(&buffer);
            svg.setResolution(72);
            // The declared size is rounded to whole points, but the view box keeps the exact point
            // size, so drawing coordinates map one to one.
            svg.setSize(QSize(qRound(points.width()), qRound(points.height())));
            svg.setViewBox(QRectF(QPointF(0, 0), points));
            svg.setTitle(title);
            svg.setDescription(creator);
            QPainter p(&svg);
            page.draw(p);
            p.end();
            // The generator states the size in whole points; the page's own size in
            // millimetres replaces it.
            const QByteArray exact = "<svg width=\"" + QByteArray::number(points.width() / kPointsPerMm, 'g', 6) +
                                     "mm\" height=\"" + QByteArray::number(points.height() / kPointsPerMm, 'g', 6) +
                                     "mm\"";
            const qsizetype start = bytes.indexOf("<svg width=\"");
            // Finds the opening tag's width attribute and the "mm\"" that closes its height
            // attribute; if either is missing, the generated header is left as it is.
            const qsizetype end = start < 0 ? -1 : bytes.indexOf("mm\"", bytes.indexOf("height=\"", start));
            // A 279.4 mm wide page becomes width="279.4mm", written with up to 6 significant
            // digits.
            if (start >= 0 && end > start) bytes.replace(start, end + 3 - start, exact);
            break;
        }
        case FigureFormat::Png: {
            // A page 720 points wide becomes 720 × 300/72 = 3000 pixels wide.
            const double scale = kFigurePngDpi / 72.0;
            QImage image(qRound(points.width() * scale), qRound(points.height() * scale), QImage::Format_RGB32);
            image.fill(Qt::white);
            // Drawn at 72 dots per inch scaled up, so that a point is a point for the text
            // too; the file then says 300 dots per inch.
            image.setDotsPerMeterX(qRound(72.0 / 0.0254));
            image.setDotsPerMeterY(qRound(72.0 / 0.0254));
            {
                // The painter is scoped so that it ends before the resolution is reset and the
                // image is saved.
                QPainter p(&image);
                p.setRenderHint(QPainter::Antialiasing);
                p.setRenderHint(QPainter::TextAntialiasing);
                p.scale(scale, scale);
                page.draw(p);
            }
            // 300/0.0254 rounds to 11811 dots per metre, which is what the PNG records.
            image.setDotsPerMeterX(qRound(kFigurePngDpi / 0.0254));
            image.setDotsPerMeterY(qRound(kFigurePngDpi / 0.0254));
            image.setText("Title", title);
            image.setText("Software", creator);
            // A failed save empties the bytes, which writeFigure reports as a render failure.
            if (!image.save(&buffer, "PNG")) bytes.clear();
            break;
        }
    }
    return bytes;
}

FigureWritten writeFigure(const QString& path, FigureFormat format, const FigurePage& page, const QString& title,
                          const QString& creator) {
    const double scale = kFigurePngDpi / 72.0;
    // The pixel count is estimated before rendering so that an oversized image is never allocated;
    // a 720 × 720 point page gives 3000 × 3000 = 9 million pixels, under the limit.
    const double pixels = page.sizeInPoints().width() * scale * page.sizeInPoints().height() * scale;
    if (format == FigureFormat::Png && pixels > kMaxFigurePngPixels)
        return {false, "Cannot write the file " + path + "\r\nA PNG of this page at 300 dpi would hold " +
                           QString::number(qRound(pixels / 1e6)) + " million pixels, more than the " +
                           QString::number(qRound(kMaxFigurePngPixels / 1e6)) +
                           " million a figure is given; choose a smaller page or write a .pdf or .svg figure."};
    const QByteArray bytes = renderFigure(page, format, title, creator);
    QString error = bytes.isEmpty() ? QString("the figure could not be rendered") : QString();
    // writeFileAtomically fills `error` when it fails; an empty render skips the write entirely.
    if (error.isEmpty() && platform::writeFileAtomically(path, bytes, &error)) return {true, {}};
    return {false, "Cannot write the file " + path + "\r\n" + error};
}

}  // namespace quillon::viewer
