/*
 * Records QPainter drawing as an EMF byte stream held in memory. A QPainter opened on EmfDevice
 * drives EmfPaintEngine, which stores pen, brush, font and transform state changes and turns each
 * draw call into little-endian records in body_, with coordinates already mapped to device pixels.
 * Pens, brushes and fonts are created lazily when a figure needs them, cached by a text key, and
 * reselected by handle. end() builds the header last, because it needs the final body size, record
 * count and highest handle, so data() holds a complete file only after the painter has ended.
 * writeFileAtomically hands the bytes to writeWholeFile.
 */
#include "viewer/platform/emf_writer.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPicture>
#include <QFile>
#include <QTextItem>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "viewer/model/output_file.h"

namespace quillon::platform {

namespace {

// Record types of the EMF format.
enum : quint32 {
    // Each record starts with one of these type numbers, then its total size in bytes, then the
    // fields for that type.
    EMR_HEADER = 1,
    EMR_POLYGON = 3,
    EMR_POLYLINE = 4,
    EMR_EOF = 14,
    EMR_SETMAPMODE = 17,
    EMR_SETBKMODE = 18,
    EMR_SETPOLYFILLMODE = 19,
    EMR_SETTEXTALIGN = 22,
    EMR_SETTEXTCOLOR = 24,
    EMR_MOVETOEX = 27,
    EMR_SELECTOBJECT = 37,
    EMR_DELETEOBJECT = 40,
    EMR_ELLIPSE = 42,
    EMR_RECTANGLE = 43,
    EMR_LINETO = 54,
    EMR_CREATEBRUSHINDIRECT = 39,
    EMR_EXTCREATEFONTINDIRECTW = 82,
    EMR_EXTTEXTOUTW = 84,
    EMR_POLYGON16 = 86,
    EMR_POLYLINE16 = 87,
    EMR_POLYPOLYGON16 = 91,
    EMR_EXTCREATEPEN = 95,
};

// Stock objects are selected by these values with the high bit set, without any create record, so
// they never take a slot in objects_.
constexpr quint32 kNullBrush = 0x80000005;
constexpr quint32 kNullPen = 0x80000008;
// A pen style is the OR of the geometric flag, one end cap, one join and one dash style. For
// example, a flat-capped, miter-joined dashed pen is 0x00010000|0x0200|0x2000|1 = 0x00012201.
constexpr quint32 kPsGeometric = 0x00010000;
constexpr quint32 kPsEndcapRound = 0x0000, kPsEndcapSquare = 0x0100, kPsEndcapFlat = 0x0200;
constexpr quint32 kPsJoinRound = 0x0000, kPsJoinBevel = 0x1000, kPsJoinMiter = 0x2000;
constexpr quint32 kPsSolid = 0, kPsDash = 1, kPsDot = 2, kPsDashDot = 3, kPsDashDotDot = 4;
constexpr quint32 kSystemFont = 0x8000000D;
// Every distinct pen, brush and font is created once and selected again by
// its handle; a picture with more distinct objects than this starts a new
// object table.
constexpr int kMaxObjects = 256;

// Red goes in the low byte and alpha is dropped. For example, (255,128,0) becomes 0x000080FF.
quint32 colorRef(const QColor& c) {
    const QRgb rgb = c.rgb();
    return quint32(qRed(rgb)) | (quint32(qGreen(rgb)) << 8) | (quint32(qBlue(rgb)) << 16);
}

// Rounds to the nearest integer and clamps to ±1e8 so the qint32 conversion cannot overflow. Under
// the default rounding mode, 2.5 becomes 2 and 3.5 becomes 4.
qint32 toLogical(qreal v) {
    const qreal r = std::nearbyint(v);
    if (r > 1e8) return 100000000;
    if (r < -1e8) return -100000000;
    return qint32(r);
}

// Collects the bytes of one record. Callers then pass it to append(), which adds it to the body
// and counts it.
class RecordBuffer {
public:
    void u32(quint32 v) { append(&v, 4); }
    void i32(qint32 v) { append(&v, 4); }
    void i16(qint16 v) { append(&v, 2); }
    void u16(quint16 v) { append(&v, 2); }
    void u8(quint8 v) { bytes_.append(char(v)); }
    void f32(float v) { append(&v, 4); }
    // Zero-fills to a multiple of 4. For example, three UTF-16 characters take 6 bytes, which
    // become 8.
    void pad4() { while (bytes_.size() % 4) bytes_.append('\0'); }
    QByteArray& bytes() { return bytes_; }

private:
    // n is 2 or 4 at every call site, so the 4-byte scratch buffer is enough.
    void append(const void* p, int n) {
        // EMF is little endian; so are the machines we build for, but keep
        // the byte order explicit.
        unsigned char b[4];
        std::memcpy(b, p, n);
        if constexpr (Q_BYTE_ORDER == Q_BIG_ENDIAN) std::reverse(b, b + n);
        bytes_.append(reinterpret_cast<const char*>(b), n);
    }
    QByteArray bytes_;
};

}  // namespace

// Translates QPaintEngine calls into EMF records. State is stored by updateState, and the objects
// it needs are emitted only when a figure is drawn.
class EmfPaintEngine final : public QPaintEngine {
public:
    // size is in device pixels. dpi converts pixels to millimetres in the header and font point
    // sizes to pixels.
    EmfPaintEngine(QSize size, int dpi)
        : QPaintEngine(QPaintEngine::AllFeatures), size_(size), dpi_(dpi) {}

    // Resets everything so one engine can record a fresh picture. textColor_ at its maximum and
    // fillRule_ at -1 match no real value, so the first text and the first filled figure always
    // emit their setup records.
    bool begin(QPaintDevice*) override {
        body_.bytes().clear();
        records_ = 0;
        result_.clear();
        objects_.clear();
        nextHandle_ = 1;
        maxHandle_ = 0;
        penKey_.clear();
        brushKey_.clear();
        fontKey_.clear();
        textColor_ = std::numeric_limits<quint32>::max();
        fillRule_ = -1;
        simple(EMR_SETMAPMODE, 1);       // MM_TEXT: one logical unit is one pixel
        simple(EMR_SETBKMODE, 1);        // TRANSPARENT
        simple(EMR_SETTEXTALIGN, 24);    // TA_BASELINE | TA_LEFT
        setActive(true);
        return true;
    }

    // The EOF record has type, size 20, no palette entries, the palette offset 16, and the record
    // size repeated at the end.
    bool end() override {
        {
            RecordBuffer eof;
            eof.u32(EMR_EOF);
            eof.u32(20);
            eof.u32(0);
            eof.u32(16);
            eof.u32(20);
            body_.bytes().append(eof.bytes());
            ++records_;
        }
        RecordBuffer h;
        constexpr quint32 headerSize = 108;
        // A zero or negative size is clamped to 1 so the inclusive bounds never go negative.
        const qint32 w = std::max(1, size_.width()), ht = std::max(1, size_.height());
        // At 96 dpi this is 0.264583 mm per pixel. A 400-pixel width then gives a frame right edge
        // of round(399 × 0.264583 × 100) = 10557 hundredths of a millimetre.
        const double mmPerPx = 25.4 / dpi_;
        h.u32(EMR_HEADER);
        h.u32(headerSize);
        // Bounds (device units, inclusive) and frame (0.01 mm, inclusive).
        h.i32(0); h.i32(0); h.i32(w - 1); h.i32(ht - 1);
        h.i32(0); h.i32(0);
        h.i32(qint32(std::lround((w - 1) * mmPerPx * 100)));
        h.i32(qint32(std::lround((ht - 1) * mmPerPx * 100)));
        h.u32(0x464D4520);                // " EMF"
        h.u32(0x00010000);                // version
        // The total file size; records_ + 1 on the next line counts the header itself.
        h.u32(quint32(headerSize + body_.bytes().size()));
        h.u32(quint32(records_ + 1));
        // Handle 0 is never handed out, so the table size is the highest handle used plus one.
        // maxHandle_ keeps its peak even after the table is emptied.
        h.u16(quint16(maxHandle_ + 1));
        h.u16(0);
        h.u32(0); h.u32(0);               // no description
        h.u32(0);                         // no palette
        h.i32(w); h.i32(ht);              // reference device in pixels
        h.i32(qint32(std::lround(w * mmPerPx)));
        h.i32(qint32(std::lround(ht * mmPerPx)));
        h.u32(0); h.u32(0); h.u32(0);     // no pixel format, not OpenGL
        // The same device size in micrometres.
        h.i32(qint32(std::lround(w * mmPerPx * 1000)));
        h.i32(qint32(std::lround(ht * mmPerPx * 1000)));
        // The header must precede the body, which is why it can only be built here.
        result_ = h.bytes() + body_.bytes();
        setActive(false);
        return true;
    }

    // Only pen, brush, font and transform are kept; other state changes produce no records.
    void updateState(const QPaintEngineState& st) override {
        const auto f = st.state();
        if (f & DirtyPen) pen_ = st.pen();
        if (f & DirtyBrush) brush_ = st.brush();
        if (f & DirtyFont) font_ = st.font();
        if (f & DirtyTransform) transform_ = st.transform();
    }

    void drawRects(const QRectF* rects, int n) override {
        for (int i = 0; i < n; ++i) drawBox(EMR_RECTANGLE, rects[i]);
    }
    void drawRects(const QRect* rects, int n) override {
        for (int i = 0; i < n; ++i) drawBox(EMR_RECTANGLE, QRectF(rects[i]));
    }
    void drawEllipse(const QRectF& r) override { drawBox(EMR_ELLIPSE, r); }
    void drawEllipse(const QRect& r) override { drawBox(EMR_ELLIPSE, QRectF(r)); }

    // Each line becomes a move-to plus a line-to in device coordinates. The null brush is selected
    // because nothing is filled.
    void drawLines(const QLineF* lines, int n) override {
        if (pen_.style() == Qt::NoPen) return;
        selectPenAndBrush(false);
        for (int i = 0; i < n; ++i) {
            const QPointF a = transform_.map(lines[i].p1()), b = transform_.map(lines[i].p2());
            pointRecord(EMR_MOVETOEX, a);
            pointRecord(EMR_LINETO, b);
        }
    }
    // Integer lines are converted and drawn one at a time through the floating-point overload.
    void drawLines(const QLine* lines, int n) override {
        for (int i = 0; i < n; ++i) {
            const QLineF l(lines[i]);
            drawLines(&l, 1);
        }
    }

    // Points are mapped through transform_ because records are written in pixels with no world
    // transform. PolylineMode draws an open, unfilled line; the other modes set the matching fill
    // mode before filling.
    void drawPolygon(const QPointF* pts, int n, PolygonDrawMode mode) override {
        std::vector<QPointF> mapped(pts, pts + n);
        for (auto& p : mapped) p = transform_.map(p);
        if (mode == PolylineMode) {
            if (pen_.style() == Qt::NoPen) return;
            selectPenAndBrush(false);
            polyRecord(EMR_POLYLINE16, EMR_POLYLINE, mapped);
        } else {
            setFillRule(mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
            selectPenAndBrush(true);
            polyRecord(EMR_POLYGON16, EMR_POLYGON, mapped);
        }
    }
    void drawPolygon(const QPoint* pts, int n, PolygonDrawMode mode) override {
        std::vector<QPointF> f(pts, pts + n);
        drawPolygon(f.data(), n, mode);
    }

    // Passing transform_ to toSubpathPolygons yields flattened polygons already in device
    // coordinates.
    void drawPath(const QPainterPath& path) override {
        // Curves are flattened; filled paths become one poly-polygon so that
        // holes stay holes, the outline is stroked subpath by subpath.
        const QList<QPolygonF> subpaths = path.toSubpathPolygons(transform_);
        if (subpaths.isEmpty()) return;
        const bool fill = brush_.style() != Qt::NoBrush;
        // A subpath counts as closed only with at least 3 points and a last point equal to its
        // first. One open subpath makes the poly-polygon be filled without a pen, and every
        // subpath is then stroked as a polyline instead.
        bool allClosed = true;
        for (const auto& poly : subpaths)
            if (poly.size() < 3 || poly.first() != poly.last()) allClosed = false;
        if (fill) {
            setFillRule(path.fillRule());
            selectPenAndBrush(true, /*withPen=*/allClosed);
            polyPolygonRecord(subpaths);
        }
        // Strokes separately when there is no fill, so the polyline draws the outline alone, or
        // when an open subpath must not be closed by the polygon's outline.
        if (pen_.style() != Qt::NoPen && (!fill || !allClosed)) {
            selectPenAndBrush(false);
            for (const auto& poly : subpaths) {
                std::vector<QPointF> pts(poly.begin(), poly.end());
                polyRecord(EMR_POLYLINE16, EMR_POLYLINE, pts);
            }
        }
    }

    // Writes one EXTTEXTOUTW record in which the position, font height and angle are taken from
    // transform_.
    void drawTextItem(const QPointF& p, const QTextItem& item) override {
        const QString text = item.text();
        if (text.isEmpty()) return;
        const QFont font = item.font();
        const QPointF ref = transform_.map(p);
        // For a uniform scale s the determinant is s², so its root is s; a scale of 2 gives 4 and
        // then 2. The angle comes from the first matrix column, so a 90° rotation (m11 = 0, m12 =
        // 1) gives 90.
        const double scale = std::sqrt(std::abs(transform_.determinant()));
        const double angle = std::atan2(transform_.m12(), transform_.m11()) * 180.0 / M_PI;
        selectFont(font, scale, angle);
        const quint32 color = colorRef(pen_.color());
        if (color != textColor_) {
            simple(EMR_SETTEXTCOLOR, color);
            textColor_ = color;
        }
        QFontMetricsF fm(font);
        const int nChars = int(text.size());
        std::vector<qint32> dx(nChars);
        // Each spacing is the difference of rounded cumulative positions, so rounding error never
        // builds up. Advances of 5.4 give positions 5.4, 10.8 and 16.2, rounded to 5, 11 and 16,
        // so dx is 5, 6, 5.
        double pos = 0, prev = 0;
        for (int i = 0; i < nChars; ++i) {
            pos += fm.horizontalAdvance(text.at(i)) * scale;
            dx[i] = qint32(std::lround(pos) - std::lround(prev));
            prev = pos;
        }
        // The box is measured with the unscaled font in painter coordinates and then mapped, so
        // mapRect applies the scale.
        const QRectF box = transform_.mapRect(QRectF(p.x(), p.y() - fm.ascent(),
                                                     fm.horizontalAdvance(text), fm.height()));
        RecordBuffer r;
        const quint32 fixed = 76;
        // The UTF-16 string is padded to 4 bytes. For 3 characters, strBytes is (6+3)/4×4 = 8, and
        // the record size is 76 + 8 + 12 = 96.
        const quint32 strBytes = quint32((nChars * 2 + 3) / 4 * 4);
        const quint32 size = fixed + strBytes + quint32(nChars) * 4;
        r.u32(EMR_EXTTEXTOUTW);
        r.u32(size);
        r.i32(toLogical(box.left())); r.i32(toLogical(box.top()));
        r.i32(toLogical(box.right())); r.i32(toLogical(box.bottom()));
        r.u32(1);                          // GM_COMPATIBLE
        r.f32(1.0f); r.f32(1.0f);
        r.i32(toLogical(ref.x())); r.i32(toLogical(ref.y()));
        r.u32(quint32(nChars));
        r.u32(fixed);                      // offString
        r.u32(0);                          // options
        r.i32(0); r.i32(0); r.i32(-1); r.i32(-1);   // no clipping rectangle
        r.u32(fixed + strBytes);           // offDx
        for (QChar c : text) r.u16(c.unicode());
        r.pad4();
        for (qint32 d : dx) r.i32(d);
        append(r);
    }

    // Pixmaps and images produce no records.
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}

    Type type() const override { return QPaintEngine::User; }

    QByteArray result() const { return result_; }

private:
    // Every record must pass through here, because records_ feeds the header's record count.
    void append(RecordBuffer& r) {
        body_.bytes().append(r.bytes());
        ++records_;
    }
    // A 12-byte record carrying a single 32-bit parameter.
    void simple(quint32 type, quint32 value) {
        RecordBuffer r;
        r.u32(type);
        r.u32(12);
        r.u32(value);
        append(r);
    }
    // A 16-byte record carrying one point in device pixels.
    void pointRecord(quint32 type, QPointF p) {
        RecordBuffer r;
        r.u32(type);
        r.u32(16);
        r.i32(toLogical(p.x()));
        r.i32(toLogical(p.y()));
        append(r);
    }

    // Mode 2 is winding and mode 1 is alternate (odd-even). A record is emitted only when the mode
    // changes.
    void setFillRule(Qt::FillRule rule) {
        const int mode = rule == Qt::WindingFill ? 2 : 1;
        if (mode == fillRule_) return;
        simple(EMR_SETPOLYFILLMODE, quint32(mode));
        fillRule_ = mode;
    }

    // Selects the current pen (or the null pen) and the current brush (or the
    // null brush when the figure is not filled).
    void selectPenAndBrush(bool filled, bool withPen = true) {
        selectPen(withPen ? pen_ : QPen(Qt::NoPen));
        selectBrush(filled ? brush_ : QBrush(Qt::NoBrush));
    }

    // Cosmetic pens keep their width in pixels, while other pens are scaled by transform_. Widths
    // are at least 1. If the key matches the selected pen, nothing is written; a cached key writes
    // only a select record; otherwise the pen is created, which also selects it.
    void selectPen(const QPen& pen) {
        if (pen.style() == Qt::NoPen) {
            if (penKey_ == "null") return;
            selectObject(kNullPen);
            penKey_ = "null";
            return;
        }
        const double scale = std::sqrt(std::abs(transform_.determinant()));
        const qint32 width = pen.isCosmetic() ? std::max(1, toLogical(pen.widthF()))
                                              : std::max(1, toLogical(pen.widthF() * scale));
        quint32 style = kPsGeometric;
        switch (pen.capStyle()) {
            case Qt::FlatCap: style |= kPsEndcapFlat; break;
            case Qt::SquareCap: style |= kPsEndcapSquare; break;
            default: style |= kPsEndcapRound; break;
        }
        switch (pen.joinStyle()) {
            case Qt::BevelJoin: style |= kPsJoinBevel; break;
            case Qt::RoundJoin: style |= kPsJoinRound; break;
            default: style |= kPsJoinMiter; break;
        }
        switch (pen.style()) {
            case Qt::DashLine: style |= kPsDash; break;
            case Qt::DotLine: style |= kPsDot; break;
            case Qt::DashDotLine: style |= kPsDashDot; break;
            case Qt::DashDotDotLine: style |= kPsDashDotDot; break;
            default: style |= kPsSolid; break;
        }
        const quint32 color = colorRef(pen.color());
        const QByteArray key = "pen," + QByteArray::number(style) + ',' + QByteArray::number(width) + ',' +
                               QByteArray::number(color);
        if (key == penKey_) return;
        if (!selectCached(key)) {
            const quint32 handle = newHandle();
            RecordBuffer r;
            r.u32(EMR_EXTCREATEPEN);
            // The four bitmap offset and size fields point to the record end (52) with zero size.
            r.u32(52);
            r.u32(handle);
            r.u32(52); r.u32(0); r.u32(52); r.u32(0);   // no brush bitmap
            r.u32(style);
            r.u32(quint32(width));
            r.u32(0);                                     // BS_SOLID
            r.u32(color);
            r.u32(0);                                     // no hatch
            r.u32(0);                                     // no style entries
            append(r);
            remember(key, handle);
        }
        penKey_ = key;
    }

    // Only the colour goes into the key, so any brush style other than NoBrush is written as a
    // solid brush of that colour.
    void selectBrush(const QBrush& brush) {
        if (brush.style() == Qt::NoBrush) {
            if (brushKey_ == "null") return;
            selectObject(kNullBrush);
            brushKey_ = "null";
            return;
        }
        const quint32 color = colorRef(brush.color());
        const QByteArray key = "brush," + QByteArray::number(color);
        if (key == brushKey_) return;
        if (!selectCached(key)) {
            const quint32 handle = newHandle();
            RecordBuffer r;
            r.u32(EMR_CREATEBRUSHINDIRECT);
            r.u32(24);
            r.u32(handle);
            r.u32(0);                                     // BS_SOLID
            r.u32(color);
            r.u32(0);
            append(r);
            remember(key, handle);
        }
        brushKey_ = key;
    }

    // A negative height asks for that character height. A 10 pt font at 96 dpi is 13.33 px, giving
    // -13. Escapement is in tenths of a degree with the opposite sign to angle, so 90 becomes
    // -900.
    void selectFont(const QFont& font, double scale, double angle) {
        const double px = font.pixelSize() > 0 ? font.pixelSize()
                                               : font.pointSizeF() * dpi_ / 72.0;
        const qint32 height = -std::max(1, toLogical(px * scale));
        const qint32 escapement = toLogical(-angle * 10.0);
        // At most 31 characters are kept, so the 32-unit face name written below always ends with
        // a zero.
        const QString family = font.family().left(31);
        const QByteArray key = "font," + family.toUtf8() + ',' + QByteArray::number(height) + ',' +
                               QByteArray::number(escapement) + ',' +
                               QByteArray::number(font.weight()) + ',' +
                               QByteArray::number(font.italic());
        if (key == fontKey_) return;
        if (!selectCached(key)) {
            const quint32 handle = newHandle();
            RecordBuffer r;
            r.u32(EMR_EXTCREATEFONTINDIRECTW);
            // 12 bytes of type, size and handle plus a 92-byte logical font: five 32-bit fields,
            // eight bytes and a 64-byte face name.
            r.u32(104);
            r.u32(handle);
            r.i32(height);
            r.i32(0);
            r.i32(escapement);
            r.i32(escapement);
            // QFont weights are 100..900 like the EMF ones.
            r.i32(font.weight());
            r.u8(font.italic() ? 1 : 0);
            r.u8(font.underline() ? 1 : 0);
            r.u8(font.strikeOut() ? 1 : 0);
            r.u8(1);                                      // DEFAULT_CHARSET
            // Output precision, clip precision, quality and pitch-and-family are all left at 0.
            r.u8(0); r.u8(0); r.u8(0); r.u8(0);
            for (int i = 0; i < 32; ++i) r.u16(i < family.size() ? family.at(i).unicode() : 0);
            append(r);
            remember(key, handle);
        }
        fontKey_ = key;
    }

    void selectObject(quint32 handle) {
        RecordBuffer r;
        r.u32(EMR_SELECTOBJECT);
        r.u32(12);
        r.u32(handle);
        append(r);
    }
    // Selects the object already created for key and returns true; returns false when no object
    // for key exists yet.
    bool selectCached(const QByteArray& key) {
        const auto it = objects_.constFind(key);
        if (it == objects_.cend()) return false;
        selectObject(it.value());
        return true;
    }
    // A handle for a new object; a full table is emptied first (stock
    // objects selected, every created object deleted).
    quint32 newHandle() {
        if (objects_.size() >= kMaxObjects) {
            selectObject(kNullPen);
            selectObject(kNullBrush);
            selectObject(kSystemFont);
            for (quint32 h : std::as_const(objects_)) {
                RecordBuffer r;
                r.u32(EMR_DELETEOBJECT);
                r.u32(12);
                r.u32(h);
                append(r);
            }
            objects_.clear();
            nextHandle_ = 1;
            penKey_ = "null";
            brushKey_ = "null";
            fontKey_.clear();
        }
        const quint32 h = nextHandle_++;
        maxHandle_ = std::max(maxHandle_, h);
        return h;
    }
    // Creating an object does not select it, so the new handle is selected at once and the
    // current-key checks stay true.
    void remember(const QByteArray& key, quint32 handle) {
        objects_.insert(key, handle);
        selectObject(handle);
    }

    // Rectangle and ellipse records stay axis-aligned, so rotated or non-affine transforms go
    // through drawPath as a flattened path instead.
    void drawBox(quint32 type, const QRectF& rect) {
        const bool filled = brush_.style() != Qt::NoBrush;
        if (!filled && pen_.style() == Qt::NoPen) return;
        if (!transform_.isAffine() || transform_.isRotating()) {
            QPainterPath path;
            if (type == EMR_RECTANGLE) path.addRect(rect); else path.addEllipse(rect);
            drawPath(path);
            return;
        }
        // mapRect returns the bounding box, which is exact for scaling and translation, the only
        // cases that reach this line.
        const QRectF r = transform_.mapRect(rect);
        selectPenAndBrush(filled);
        RecordBuffer b;
        b.u32(type);
        b.u32(24);
        b.i32(toLogical(r.left()));
        b.i32(toLogical(r.top()));
        b.i32(toLogical(r.right()));
        b.i32(toLogical(r.bottom()));
        append(b);
    }

    // Expects at least one point; every caller has already returned early on fewer.
    static void bounds(const std::vector<QPointF>& pts, RecordBuffer& r) {
        qreal l = pts[0].x(), t = pts[0].y(), rr = l, b = t;
        for (const auto& p : pts) {
            l = std::min(l, p.x()); rr = std::max(rr, p.x());
            t = std::min(t, p.y()); b = std::max(b, p.y());
        }
        r.i32(toLogical(l)); r.i32(toLogical(t)); r.i32(toLogical(rr)); r.i32(toLogical(b));
    }
    // Decides whether the compact 16-bit variant can hold every coordinate.
    static bool fits16(const std::vector<QPointF>& pts) {
        for (const auto& p : pts)
            if (std::abs(p.x()) > 32767 || std::abs(p.y()) > 32767) return false;
        return true;
    }

    // Fewer than 2 points writes nothing. The fixed 28 bytes are the type, size, 16 bytes of
    // bounds and the count; 5 points in 16-bit form make 28 + 20 = 48 bytes.
    void polyRecord(quint32 type16, quint32 type32, const std::vector<QPointF>& pts) {
        if (pts.size() < 2) return;
        const bool small = fits16(pts);
        const quint32 n = quint32(pts.size());
        RecordBuffer r;
        r.u32(small ? type16 : type32);
        r.u32(28 + n * (small ? 4 : 8));
        bounds(pts, r);
        r.u32(n);
        for (const auto& p : pts) {
            if (small) {
                r.i16(qint16(toLogical(p.x())));
                r.i16(qint16(toLogical(p.y())));
            } else {
                r.i32(toLogical(p.x()));
                r.i32(toLogical(p.y()));
            }
        }
        append(r);
    }

    // Subpaths under 2 points are dropped. If any coordinate exceeds 16 bits, each subpath is
    // written as its own 32-bit polygon record instead.
    void polyPolygonRecord(const QList<QPolygonF>& polys) {
        std::vector<QPointF> all;
        std::vector<quint32> counts;
        for (const auto& poly : polys) {
            if (poly.size() < 2) continue;
            counts.push_back(quint32(poly.size()));
            all.insert(all.end(), poly.begin(), poly.end());
        }
        if (all.empty()) return;
        if (!fits16(all)) {
            for (const auto& poly : polys) {
                std::vector<QPointF> pts(poly.begin(), poly.end());
                polyRecord(EMR_POLYGON16, EMR_POLYGON, pts);
            }
            return;
        }
        RecordBuffer r;
        r.u32(EMR_POLYPOLYGON16);
        // 32 bytes hold the type, size, bounds and the two counts. For polygons of 5 and 4 points,
        // the size is 32 + 8 + 36 = 76.
        r.u32(quint32(32 + counts.size() * 4 + all.size() * 4));
        bounds(all, r);
        r.u32(quint32(counts.size()));
        r.u32(quint32(all.size()));
        for (quint32 c : counts) r.u32(c);
        for (const auto& p : all) {
            r.i16(qint16(toLogical(p.x())));
            r.i16(qint16(toLogical(p.y())));
        }
        append(r);
    }

    QSize size_;
    int dpi_;
    RecordBuffer body_;
    // The number of body records written so far, excluding the header.
    quint32 records_ = 0;
    QByteArray result_;
    QPen pen_;
    QBrush brush_;
    QFont font_;
    QTransform transform_;
    // The keys of the currently selected objects, or "null" for a stock pen or brush. They let
    // repeated selections of the same object be skipped.
    QByteArray penKey_, brushKey_, fontKey_;
    // Maps each created object's key to its handle, for the objects in the current table.
    QHash<QByteArray, quint32> objects_;
    quint32 nextHandle_ = 1, maxHandle_ = 0;
    quint32 textColor_ = std::numeric_limits<quint32>::max();
    int fillRule_ = -1;
};

EmfDevice::EmfDevice(QSize size, int dpi)
    : size_(size), dpi_(dpi), engine_(std::make_unique<EmfPaintEngine>(size, dpi)) {}

EmfDevice::~EmfDevice() = default;

QPaintEngine* EmfDevice::paintEngine() const { return engine_.get(); }

QByteArray EmfDevice::data() const { return engine_->result(); }

// Size, millimetre size and dpi come from the constructor values, so QPainter converts point-sized
// fonts with the same dpi as selectFont.
int EmfDevice::metric(PaintDeviceMetric m) const {
    switch (m) {
        case PdmWidth: return size_.width();
        case PdmHeight: return size_.height();
        // At 96 dpi, 800 px gives round(211.67) = 212 mm.
        case PdmWidthMM: return int(std::lround(size_.width() * 25.4 / dpi_));
        case PdmHeightMM: return int(std::lround(size_.height() * 25.4 / dpi_));
        case PdmNumColors: return std::numeric_limits<int>::max();
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return dpi_;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        default: return 0;
    }
}

// The QPainter constructor starts the engine, and p.end() must run before data() so the header has
// been built.
QByteArray paintToEmf(const PaintFn& paint, QSize size) {
    EmfDevice device(size);
    QPainter p(&device);
    paint(p);
    p.end();
    return device.data();
}

QByteArray pictureToEmf(const QPicture& picture, QSize size) {
    return paintToEmf([&](QPainter& p) { p.drawPicture(0, 0, picture); }, size);
}

// The path is converted with QFile::encodeName. On failure, the reason is written to error when it
// is non-null.
bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error) {
    std::string why;
    if (viewer::writeWholeFile(QFile::encodeName(path).toStdString(), std::string_view(bytes.data(), size_t(bytes.size())),
                               why))
        return true;
    if (error) *error = QString::fromLocal8Bit(why.c_str());
    return false;
}

}  // namespace quillon::platform
