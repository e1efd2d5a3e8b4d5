/*
 * Measures, wraps and draws figure text in points, taking every metric from a 72 dpi image so that
 * widths computed for placement match what the page paints. Fonts are unhinted outlines clamped to
 * a minimum size. The rest maps misfits to four colour classes with their legend labels and turns
 * console wording into Greek symbols.
 */
#include "viewer/plot/figure_style.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <cmath>

namespace quillon::viewer {

namespace {

// A device of 72 dots per inch: one of its pixels is one point, as on every figure page.
const QPaintDevice* metricsDevice() {
    // The image is built once; 72 / 0.0254 is about 2835 dots per metre, and only its resolution
    // matters, not its 8 by 8 pixels.
    static const QImage device = [] {
        QImage image(8, 8, QImage::Format_RGB32);
        image.setDotsPerMeterX(qRound(72.0 / 0.0254));
        image.setDotsPerMeterY(qRound(72.0 / 0.0254));
        return image;
    }();
    return &device;
}

QFontMetricsF metricsOf(double pointSize, bool bold) {
    // QFontMetricsF takes a non-const device, hence the cast; nothing is painted on it.
    return QFontMetricsF(figureFont(pointSize, bold), const_cast<QPaintDevice*>(metricsDevice()));
}

}  // namespace

QFont figureFont(double pointSize, bool bold) {
    QFont font(QString::fromLatin1(kFigureFontFamily));
    // Sizes below kFigureMinimumTextPt are raised to it, here and so in every measurement.
    font.setPointSizeF(std::max(pointSize, kFigureMinimumTextPt));
    font.setBold(bold);
    // Unhinted outlines: the same advances on every device, scaled exactly in a PNG.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferOutline);
    return font;
}

double figureTextWidth(const QString& text, double pointSize, bool bold) {
    return metricsOf(pointSize, bold).horizontalAdvance(text);
}

double figureAscent(double pointSize, bool bold) { return metricsOf(pointSize, bold).ascent(); }
double figureDescent(double pointSize, bool bold) { return metricsOf(pointSize, bold).descent(); }

// Greedy wrapping measured at regular weight: a word wider than `width` still gets a line of its
// own and is never split; blank text gives no lines.
QStringList wrapFigureText(const QString& text, double pointSize, double width) {
    QStringList lines;
    QString line;
    for (const QString& word : text.split(' ', Qt::SkipEmptyParts)) {
        const QString longer = line.isEmpty() ? word : line + ' ' + word;
        if (!line.isEmpty() && figureTextWidth(longer, pointSize) > width) {
            lines << line;
            line = word;
        } else {
            line = longer;
        }
    }
    if (!line.isEmpty()) lines << line;
    return lines;
}

void drawFigureText(QPainter& p, const QString& text, QPointF anchor, double pointSize, Qt::Alignment alignment,
                    bool bold, const QColor& color) {
    const QFontMetricsF metrics = metricsOf(pointSize, bold);
    double x = anchor.x();
    // Left alignment leaves x at the anchor; without a vertical flag the anchor is the baseline.
    if (alignment & Qt::AlignHCenter) x -= metrics.horizontalAdvance(text) / 2.0;
    else if (alignment & Qt::AlignRight) x -= metrics.horizontalAdvance(text);
    double y = anchor.y();
    if (alignment & Qt::AlignTop) y += metrics.ascent();
    else if (alignment & Qt::AlignVCenter) y += (metrics.ascent() - metrics.descent()) / 2.0;
    else if (alignment & Qt::AlignBottom) y -= metrics.descent();
    // Font and pen are restored so the caller's painter state is unchanged.
    p.save();
    p.setFont(figureFont(pointSize, bold));
    p.setPen(color);
    p.drawText(QPointF(x, y), text);
    p.restore();
}

std::array<QColor, 4> figureMisfitColors() {
    // Blue #0072B2 and sky blue #56B4E9, orange #E69F00 and vermillion #D55E00.
    return {QColor(0, 114, 178), QColor(86, 180, 233), QColor(230, 159, 0), QColor(213, 94, 0)};
}

int figureMisfitClass(float misfit) {
    // NaN or negative misfits fall in the last class; 25.7 gives floor 25 / 10 = 2, and 47 gives
    // 4, capped to 3.
    if (!(misfit >= 0.0f)) return 3;
    return std::min(3, int(std::floor(misfit)) / 10);
}

QString figureMisfitClassLabel(int misfitClass) {
    if (misfitClass >= 3) return QString::fromUtf8("≥ 30°");
    // Class 1 reads "10–20°".
    return QString::fromUtf8("%1–%2°").arg(10 * misfitClass).arg(10 * misfitClass + 10);
}

QString figureTypography(const std::string& consoleText) {
    QString s = QString::fromStdString(consoleText);
    s.replace("sigma1", QString::fromUtf8("σ₁"));
    s.replace("sigma2", QString::fromUtf8("σ₂"));
    s.replace("sigma3", QString::fromUtf8("σ₃"));
    s.replace("Phi", QString::fromUtf8("Φ"));
    // The leading space goes too, so "30 degrees" becomes "30°".
    s.replace(" degrees", QString::fromUtf8("°"));
    return s;
}

}  // namespace quillon::viewer
