// The platform stand-ins: dialog filters, the scripted port, the EMF writer
// read back by a real reader, the JPEG encoder decoded again.
#include "tests/viewer/windows/emf_check.h"
#include "tests/viewer/windows/qt_test_app.h"
#include "viewer/platform/clipboard.h"
#include "viewer/platform/emf_writer.h"
#include "viewer/platform/jpeg_writer.h"
#include "viewer/platform/user_port.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPicture>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace quillon::platform;
using quillon::testing::maxBlockDifference;

namespace {

// Canvas size shared by the EMF, JPEG, clipboard and PDF tests. Every shape in the sample picture
// lies inside it: x reaches at most about 1500 (the arc) and y at most 999 (the legend box).
const QSize kCanvas(2000, 1000);

// Each "name|pattern" pair becomes "name (patterns)", and pairs are joined with ";;". A name that
// already ends with its pattern in parentheses, such as "Text files (*.txt)", is not given it
// twice. Several patterns split by ";" end up separated by spaces.
TEST(DialogFilter, ConvertsPairsToQtFilters) {
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"Text files (*.txt)|*.txt", "Text files (*.txt)"},
        {"QLN file (ver. 4)|*.ql4|All|*.*", "QLN file (ver. 4) (*.ql4);;All (*.*)"},
        {"Enhanced metafile (*.emf)|*.emf|Jpeg file (*.jpg)|*.jpg",
         "Enhanced metafile (*.emf);;Jpeg file (*.jpg)"},
        {"Pictures|*.png;*.bmp", "Pictures (*.png *.bmp)"},
    };
    for (const auto& c : cases) EXPECT_EQ(toQtFilter(c.in), QString(c.out)) << c.in;
    // The index counts from 1: with two pairs, 2 selects "B" and 3 is past the end, giving an
    // empty string.
    EXPECT_EQ(selectedQtFilter("A|*.a|B|*.b", 2), QString("B (*.b)"));
    EXPECT_EQ(selectedQtFilter("A|*.a|B|*.b", 3), QString());
}

// An extension is added only when the file name itself has none. A leading dot on the extension is
// not doubled, and a dot in a folder name such as "/t.d" does not count.
TEST(DialogFilter, DefaultExtensionOnlyForBareNames) {
    EXPECT_EQ(withDefaultExtension("/t/out", "txt"), QString("/t/out.txt"));
    EXPECT_EQ(withDefaultExtension("/t/out", ".emf"), QString("/t/out.emf"));
    EXPECT_EQ(withDefaultExtension("/t/out.dat", "txt"), QString("/t/out.dat"));
    EXPECT_EQ(withDefaultExtension("/t.d/out", "txt"), QString("/t.d/out.txt"));
}

TEST(ScriptedPort, RecordsTextsAndAnswersInOrder) {
    ScriptedUserPort port;
    port.confirmAnswers = {true};
    // Answers are taken from the front of each list. Here std::nullopt plays a cancelled file
    // dialog.
    port.fileAnswers = {QString("/a/b"), std::nullopt};
    port.message(nullptr, "one");
    EXPECT_TRUE(port.confirm(nullptr, "sure?"));
    EXPECT_FALSE(port.confirm(nullptr, "again?"));   // script exhausted: No
    FileDialogRequest req;
    req.defaultExt = "txt";
    // The bare answer "/a/b" gets req.defaultExt added, giving "/a/b.txt". openFile then takes the
    // second answer, the cancel.
    EXPECT_EQ(port.saveFile(nullptr, req), std::optional<QString>("/a/b.txt"));
    EXPECT_EQ(port.openFile(nullptr, req), std::nullopt);
    EXPECT_EQ(port.messages, QStringList{"one"});
    EXPECT_EQ(port.confirmations, (QStringList{"sure?", "again?"}));
    // Both dialog calls are recorded, the cancelled one included.
    EXPECT_EQ(port.fileRequests.size(), 2u);
}

// A picture with every kind of record the writer emits.
QPicture samplePicture(bool withHead = true) {
    QPicture pic;
    QPainter p(&pic);
    p.setPen(QPen(QColor(128, 128, 128), 3));
    p.setBrush(Qt::white);
    p.drawEllipse(QRect(50, 65, 900, 900));
    p.drawLine(500, 65, 500, 45);
    QPen n(Qt::black, 8);
    n.setCapStyle(Qt::RoundCap);
    p.setPen(n);
    p.drawPolyline(QPolygon({QPoint(480, 37), QPoint(480, 17), QPoint(520, 37), QPoint(520, 17)}));
    p.setPen(QPen(QColor(237, 0, 18), 2));
    p.drawLine(300, 300, 360, 300);
    // Without the head, the red 24-pixel square centred on (300, 300) is left out.
    // RealReaderSeesTheSamePicture uses this as a known, small difference.
    if (withHead) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(237, 0, 18));
        p.drawRect(QRect(288, 288, 24, 24));
    }
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(18, 204, 123));
    p.drawRect(QRect(850, 970, 29, 29));
    p.setBrush(QColor(0, 0, 200));
    p.drawPolygon(QPolygon({QPoint(1100, 100), QPoint(1300, 120), QPoint(1200, 300)}));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0, 120, 0), 4));
    // Qt arc angles are in sixteenths of a degree, so 0 to 180 * 16 draws the upper half of the
    // circle.
    p.drawArc(QRect(1300, 400, 200, 200), 0, 180 * 16);
    QFont f("Arial");
    f.setPixelSize(60);
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(1200, 800, "Sigma 1");
    p.end();
    return pic;
}

// Reads four bytes at `off` as a little-endian unsigned value, the byte order of EMF fields. The
// caller must keep off + 4 inside the array.
quint32 u32At(const QByteArray& b, qsizetype off) {
    return qFromLittleEndian<quint32>(b.constData() + off);
}

// The message boxes the viewer shows: wide enough for a window manager to show
// their whole title ("QL Viewer", not "Q...er") beside the frame's icon and three
// buttons, each about a line of the bold title font wide, with room of about a
// line on either side of each (six lines in all). A plain box for a short text
// is narrower (117 pixels under openbox, where the title showed as "...").
TEST(QtPort, MessageBoxesLeaveRoomForTheirWholeTitle) {
    // Set before any box is shown, so the title width below is measured on this name.
    QApplication::setApplicationName("QL Viewer");
    quillon::platform::QtUserPort port;
    struct Shown {
        int width = 0;
        int needed = 0;
    };
    const auto closeTheBox = [](Shown& shown) {
        // message() and confirm() do not return while their box is open. The check is therefore
        // queued on a zero-delay timer, which runs inside the box's own event loop once it is
        // showing. It measures the box and then closes it.
        QTimer::singleShot(0, [&shown] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (!box || !box->isVisible()) continue;
                QFont bold = box->font();
                bold.setBold(true);
                const QFontMetrics metrics(bold);
                shown.width = box->width();
                // The width needed is the title's advance in the bold font plus six line heights,
                // as set out in the test's comment.
                shown.needed = metrics.horizontalAdvance(box->windowTitle()) + 6 * metrics.height();
                // Answering No is why confirm() returns false below.
                box->done(QMessageBox::No);
            }
        });
    };
    Shown message, question;
    closeTheBox(message);
    port.message(nullptr, "Invalid Phi value");
    closeTheBox(question);
    EXPECT_FALSE(port.confirm(nullptr, "It may take a long time."));
    for (const Shown& s : {message, question}) {
        // needed stays 0 when the timer found no visible message box, so this catches a box that
        // never appeared.
        ASSERT_GT(s.needed, 0) << "no message box was shown";
        EXPECT_GE(s.width, s.needed);
    }
}

TEST(EmfWriter, RecordsChainToTheEndOfFile) {
    const QByteArray emf = pictureToEmf(samplePicture(), kCanvas);
    ASSERT_GE(emf.size(), 108);
    EXPECT_EQ(u32At(emf, 0), 1u);                    // EMR_HEADER
    EXPECT_EQ(u32At(emf, 40), 0x464D4520u);          // signature
    EXPECT_EQ(u32At(emf, 48), quint32(emf.size()));  // total bytes
    // Walk the records: sizes are multiples of 4 and land exactly on EOF.
    qsizetype off = 0;
    quint32 count = 0, last = 0;
    while (off < emf.size()) {
        const quint32 size = u32At(emf, off + 4);
        ASSERT_EQ(size % 4, 0u) << "record at " << off;
        // Eight bytes covers just the type and size fields. A zero size would never move off
        // forward.
        ASSERT_GE(size, 8u);
        last = u32At(emf, off);
        off += size;
        ++count;
    }
    EXPECT_EQ(off, emf.size());
    EXPECT_EQ(last, 14u);                             // EMR_EOF
    // The header's count includes the header and EOF records, just as this walk does.
    EXPECT_EQ(u32At(emf, 52), count);                 // record count in header
}

TEST(EmfWriter, RealReaderSeesTheSamePicture) {
    const QPicture pic = samplePicture();
    QString error;
    const QImage viaEmf = quillon::testing::renderEmfThroughSvg(pictureToEmf(pic, kCanvas), kCanvas, &error);
    ASSERT_FALSE(viaEmf.isNull()) << error.toStdString();
    const QImage direct = pictureToImage(pic, kCanvas);
    // The third argument is 10. Under 60 for the true picture and over 150 for the one missing its
    // head shows that the bound separates a faithful rendering from one missing a single small
    // shape.
    EXPECT_LT(maxBlockDifference(direct, viaEmf, 10), 60);
    // The comparison notices one missing square head.
    const QImage missing = pictureToImage(samplePicture(false), kCanvas);
    EXPECT_GT(maxBlockDifference(missing, viaEmf, 10), 150);
}

TEST(EmfWriter, StrokesAndFillsCarryTheirColours) {
    const QPicture pic = samplePicture();
    QString error;
    const QImage img = quillon::testing::renderEmfThroughSvg(pictureToEmf(pic, kCanvas), kCanvas, &error);
    ASSERT_FALSE(img.isNull()) << error.toStdString();
    // Probes sit inside single shapes: (865, 985) falls in the legend box 850..879 × 970..999, and
    // (500, 515) is the centre of the 900-pixel ellipse at (50, 65).
    EXPECT_EQ(img.pixelColor(300, 300), QColor(237, 0, 18));     // head centre
    EXPECT_EQ(img.pixelColor(865, 985), QColor(18, 204, 123));   // legend box inside
    EXPECT_EQ(img.pixelColor(500, 515), QColor(Qt::white));       // net interior
    EXPECT_EQ(img.pixelColor(1200, 180), QColor(0, 0, 200));      // polygon
}

TEST(EmfWriter, ManyDistinctObjectsKeepTheirColours) {
    // More distinct brushes than the object table holds: it is emptied and
    // refilled, and every square keeps its own colour.
    QPicture pic;
    QPainter p(&pic);
    p.setPen(Qt::NoPen);
    // There are 600 squares of 40 pixels on a 48-pixel pitch, in 15 rows of 40. The last square
    // ends at (1932, 732), inside the canvas.
    for (int i = 0; i < 600; ++i) {
        // Squares i and i + 256 share red and green but differ in blue. For example, i = 0 gives
        // (0, 0, 255) and i = 256 gives (0, 0, 199), so every brush is distinct.
        p.setBrush(QColor(i % 256, (i * 7) % 256, 255 - i % 200));
        p.drawRect(QRect(20 + (i % 40) * 48, 20 + (i / 40) * 48, 40, 40));
    }
    p.end();
    const QByteArray emf = pictureToEmf(pic, kCanvas);
    QString error;
    const QImage img = quillon::testing::renderEmfThroughSvg(emf, kCanvas, &error);
    ASSERT_FALSE(img.isNull()) << error.toStdString();
    // Each probe is a square's centre. For i = 257 that is column 17, row 6, at (856, 328). The
    // indices lie either side of 256 and at the last square.
    for (int i : {0, 255, 256, 257, 511, 599})
        EXPECT_EQ(img.pixelColor(40 + (i % 40) * 48, 40 + (i / 40) * 48),
                  QColor(i % 256, (i * 7) % 256, 255 - i % 200)) << i;
    // The header's handle count covers the table, not every object ever made.
    const quint16 handles = qFromLittleEndian<quint16>(emf.constData() + 56);
    EXPECT_GT(handles, 1);
    EXPECT_LE(handles, 257);
}

TEST(JpegWriter, DecodesCloseToTheSource) {
    const QImage src = pictureToImage(samplePicture(), kCanvas);
    QString error;
    const QByteArray jpg = encodeJpeg(src, kJpegQuality, &error);
    ASSERT_FALSE(jpg.isEmpty()) << error.toStdString();
    // JPEG data starts with the start-of-image marker FF D8.
    EXPECT_EQ(jpg.left(2), QByteArray("\xFF\xD8"));
    QImage back;
    ASSERT_TRUE(back.loadFromData(jpg, "JPEG"));
    ASSERT_EQ(back.size(), src.size());
    // Lossy coding is accepted when the decoded image stays above 35 dB PSNR against the source.
    EXPECT_GT(quillon::testing::psnr(src, back), 35.0);
}

TEST(JpegWriter, UnwritablePathFailsWithoutAFile) {
    QString error;
    const QImage src = pictureToImage(samplePicture(), QSize(200, 100));
    // A folder that does not exist makes saving fail with an error text, and a null image encodes
    // to no bytes.
    EXPECT_FALSE(saveJpeg(src, "/nonexistent-dir/x.jpg", kJpegQuality, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(encodeJpeg(QImage(), kJpegQuality, &error).isEmpty());
}

TEST(Clipboard, OffersMetafileSvgAndImage) {
    const auto mime = pictureMimeData(samplePicture(), kCanvas);
    // EMF data must begin with record type 1, the header, stored little-endian. The image form
    // must have the canvas size.
    EXPECT_TRUE(mime->data(kEmfMimeType).startsWith(QByteArray("\x01\x00\x00\x00", 4)));
    EXPECT_TRUE(mime->data("image/svg+xml").contains("<svg"));
    const QImage img = qvariant_cast<QImage>(mime->imageData());
    EXPECT_EQ(img.size(), kCanvas);
}

TEST(PdfRendering, ProducesAPdfDocument) {
    const QByteArray pdf = pictureToPdf(samplePicture(), kCanvas);
    // Any PDF document begins with "%PDF".
    EXPECT_TRUE(pdf.startsWith("%PDF"));
}

}  // namespace
