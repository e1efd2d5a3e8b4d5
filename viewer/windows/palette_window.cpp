/*
 * Edits a palette, showing the palette in use ("Old") beside the copy being changed ("New"), each
 * as a colour column with a table of its bytes. No grid holds items: a CellPainter delegate paints
 * every cell from a lambda that reads oldColors_ or newColors_, so refreshing a side only repaints
 * its viewports. Each show takes the palette in use from source_ and copies it to the new side.
 * Clicking a new cell opens a colour chooser, and Load replaces the new colours from a file while
 * Save writes them. OK copies them to the old side, emits paletteAccepted and hides the window;
 * Cancel only hides, and the next show discards the edits.
 */
#include "viewer/windows/palette_window.h"

#include <QColorDialog>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include "viewer/model/palette_file.h"
#include "viewer/platform/emf_writer.h"
#include "viewer/platform/system_colors.h"
#include "viewer/platform/user_port.h"

namespace quillon::viewer {

namespace {

// The window is fixed to this size in buildWindow.
constexpr int kClientWidth = 357;
constexpr int kClientHeight = 327;
constexpr int kButtonFace = 15;   // index of the button-face system colour

// The filter is description and pattern pairs separated by '|', as the port's file dialogs take
// them.
const char* const kPaletteFilter = "Palette file (*.pal)|*.pal";

// What one cell shows: its background and a text drawn 2 pixels right of and
// below its top-left corner.
struct CellLook {
    QColor background;
    QString text;
    QColor textColor = Qt::black;
};
using CellLookFn = std::function<CellLook(int row, int column)>;

// Paints every cell of a grid from its look, whatever the grid's state
// (the red / green / blue tables are disabled but keep their colours).
class CellPainter final : public QStyledItemDelegate {
public:
    // The look function is moved into the delegate and called once for each cell painted.
    CellPainter(CellLookFn look, QObject* parent) : QStyledItemDelegate(parent), look_(std::move(look)) {}
    // The item's data and the view's state are ignored: the whole cell rectangle is filled from
    // the look. This is why a disabled grid keeps its colours.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const CellLook look = look_(index.row(), index.column());
        // The state is saved and restored because the condensing branch translates and scales the
        // painter, and that must not carry over to the next cell.
        p->save();
        p->fillRect(option.rect, look.background);
        if (!look.text.isEmpty()) {
            p->setPen(look.textColor);
            const QRect box = option.rect.adjusted(2, 2, -1, 0);
            const int wide = p->fontMetrics().horizontalAdvance(look.text);
            if (wide > box.width()) {
                // A text wider than its cell ("Green" in a 30-pixel column) is
                // drawn condensed to the cell's width rather than cut.
                p->translate(box.topLeft());
                // Only the horizontal scale changes. For example, a text 40 pixels wide in a
                // 29-pixel box is drawn at 29/40 = 0.725 of its width and ends at the box's right
                // edge.
                p->scale(double(box.width()) / wide, 1.0);
                p->drawText(QRect(0, 0, wide, box.height()), Qt::AlignLeft | Qt::AlignTop, look.text);
            } else {
                p->drawText(box, Qt::AlignLeft | Qt::AlignTop, look.text);
            }
        }
        p->restore();
    }

private:
    CellLookFn look_;
};

// A string grid: `rows` x `columns` cells of `cellWidth` x `cellHeight`
// pixels, each followed by a one-pixel grid line, without headers or scroll
// bars, painted by `look`.
QTableWidget* makeGrid(QWidget* parent, int rows, int columns, int cellWidth, int cellHeight, bool border,
                       CellLookFn look) {
    // The table has rows and columns but no items, so each cell exists only as a model index for
    // the delegate to paint.
    auto* grid = new QTableWidget(rows, columns, parent);
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    // The minimum section size is lowered so that the fixed sizes below are not raised to the
    // header's default minimum. Each section is one pixel longer than the cell to make room for
    // its grid line.
    grid->horizontalHeader()->setMinimumSectionSize(1);
    grid->verticalHeader()->setMinimumSectionSize(1);
    grid->horizontalHeader()->setDefaultSectionSize(cellWidth + 1);
    grid->verticalHeader()->setDefaultSectionSize(cellHeight + 1);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The grids only display. The one click that matters, on the new column, is caught by the
    // window's event filter.
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setFocusPolicy(Qt::NoFocus);
    // A one-pixel border: a plain box is as wide as its line.
    grid->setFrameShape(border ? QFrame::Box : QFrame::NoFrame);
    grid->setFrameShadow(QFrame::Plain);
    grid->setLineWidth(1);
    grid->setItemDelegate(new CellPainter(std::move(look), grid));
    return grid;
}

QLabel* makeLabel(QWidget* parent, const QString& text, int x, int y) {
    auto* label = new QLabel(text, parent);
    // The label is sized to its text before being placed at a fixed position, since the window
    // uses no layout.
    label->adjustSize();
    label->move(x, y);
    return label;
}

}  // namespace

PaletteWindow::PaletteWindow(platform::UserPort& port, QWidget* parent) : QMainWindow(parent), port_(port) {
    buildWindow();
}

// The source is called at every show. Unset, the old colours stay as they last were.
void PaletteWindow::setPaletteSource(std::function<ColorTable()> source) { source_ = std::move(source); }

void PaletteWindow::setStartFolder(const QString& folder) { startFolder_ = folder; }

void PaletteWindow::buildWindow() {
    setObjectName("PaletteWindow");
    setWindowTitle(" Colors");
    // A dialog border: a fixed size, no maximising.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    QFont arial("Arial");
    arial.setPointSize(9);
    setFont(arial);

    auto* client = new QWidget(this);
    client->setObjectName("paletteClient");
    client->setAutoFillBackground(true);
    client->setBackgroundRole(QPalette::Button);
    setCentralWidget(client);
    setFixedSize(kClientWidth, kClientHeight);

    makeLabel(client, "Old", 45, 0);
    makeLabel(client, "New", 195, 0);

    // Builds the look for either byte table. Row 0 is the header in red, green or blue with white
    // text, and the other rows show the bytes on the button-face system colour.
    auto rgbLook = [this](bool newTable) {
        return [this, newTable](int row, int column) {
            static const QColor kHeader[3] = {QColor(255, 0, 0), QColor(0, 128, 0), QColor(0, 0, 255)};
            if (row == 0) return CellLook{kHeader[column], rgbText(newTable, row, column), Qt::white};
            return CellLook{platform::systemColor(kButtonFace), rgbText(newTable, row, column), Qt::black};
        };
    };
    // The tables have 12 rows: a header above one row for each of the 11 rows of the colour
    // column, with columns for red, green and blue.
    oldRgbTable_ = makeGrid(client, 12, 3, 30, 20, true, rgbLook(false));
    oldRgbTable_->setObjectName("oldRgbTable");
    oldRgbTable_->setGeometry(8, 20, 94, 254);
    // Disabled, the tables take no input, and the painter still draws them in full colour.
    oldRgbTable_->setEnabled(false);
    newRgbTable_ = makeGrid(client, 12, 3, 30, 20, true, rgbLook(true));
    newRgbTable_->setObjectName("newRgbTable");
    newRgbTable_->setGeometry(160, 20, 94, 254);
    newRgbTable_->setEnabled(false);

    oldColumn_ = makeGrid(client, 11, 1, 20, 20, false, [this](int row, int) {
        // resolvedColor paints a system-colour entry as the colour the desktop currently gives it.
        return CellLook{platform::resolvedColor(oldColors_[size_t(row)]), {}, Qt::black};
    });
    oldColumn_->setObjectName("oldColumn");
    oldColumn_->setGeometry(106, 43, 20, 230);
    newColumn_ = makeGrid(client, 11, 1, 20, 20, false, [this](int row, int) {
        return CellLook{platform::resolvedColor(newColors_[size_t(row)]), {}, Qt::black};
    });
    newColumn_->setObjectName("newColumn");
    newColumn_->setGeometry(136, 43, 20, 230);
    // Mouse events reach the viewport, not the table, so the filter is installed there.
    newColumn_->viewport()->installEventFilter(this);
    newColumn_->setCursor(Qt::PointingHandCursor);

    makeLabel(client, "Click This Column", 143, 312);
    // The lead is a one-pixel-wide line in the text colour running from the hint label up towards
    // the new column.
    auto* lead = new QWidget(client);
    lead->setObjectName("clickLead");
    lead->setGeometry(146, 280, 1, 25);
    lead->setAutoFillBackground(true);
    lead->setBackgroundRole(QPalette::WindowText);

    auto* panel = new QFrame(client);
    panel->setObjectName("filePanel");
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setGeometry(256, 20, 97, 141);
    loadButton_ = new QPushButton("&Load Palette", panel);
    loadButton_->setObjectName("loadButton");
    loadButton_->setGeometry(8, 8, 81, 49);
    saveButton_ = new QPushButton("&Save Palette", panel);
    saveButton_->setObjectName("saveButton");
    saveButton_->setGeometry(8, 80, 81, 49);

    cancelButton_ = new QPushButton("&Cancel", client);
    cancelButton_->setObjectName("cancelButton");
    cancelButton_->setGeometry(261, 208, 92, 52);
    okButton_ = new QPushButton("&OK", client);
    okButton_->setObjectName("okButton");
    okButton_->setGeometry(261, 280, 92, 44);

    connect(loadButton_, &QPushButton::clicked, this, &PaletteWindow::loadPalette);
    connect(saveButton_, &QPushButton::clicked, this, &PaletteWindow::savePalette);
    connect(cancelButton_, &QPushButton::clicked, this, &PaletteWindow::cancelColors);
    connect(okButton_, &QPushButton::clicked, this, &PaletteWindow::acceptColors);
}

// ---------------------------------------------------------------- showing

void PaletteWindow::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    // The window is centred on the primary screen only at its first show. Later shows keep
    // wherever the user moved it.
    if (!centred_) {
        centred_ = true;
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }
    // The old side is fetched again at each show, so edits from a cancelled visit are dropped when
    // newColors_ is copied from it.
    if (source_) oldColors_ = source_();
    newColors_ = oldColors_;
    // The dialog's custom colours: the palette in use in slots 1 to 11 (a
    // system colour as the desktop shows it now), the other five cleared.
    for (int i = 0; i < QColorDialog::customCount(); ++i)
        QColorDialog::setCustomColor(i, i < kPaletteSize ? platform::resolvedColor(oldColors_[size_t(i)])
                                                         : QColor(Qt::white));
    refreshOld();
    refreshNew();
}

void PaletteWindow::refreshOld() {
    oldColumn_->viewport()->update();
    oldRgbTable_->viewport()->update();
}

void PaletteWindow::refreshNew() {
    newColumn_->viewport()->update();
    newRgbTable_->viewport()->update();
}

// Row 0 gives a header name. Row r gives a byte of colour r-1, with column 0 the lowest byte: for
// a value 0x00FF8040, columns 0, 1 and 2 read 64, 128 and 255. A cell outside the table gives an
// empty text.
QString PaletteWindow::rgbText(bool newTable, int row, int column) const {
    static const char* const kHeader[3] = {"Red", "Green", "Blue"};
    if (column < 0 || column > 2 || row < 0 || row > kPaletteSize) return {};
    if (row == 0) return kHeader[column];
    // The bytes as stored: a system colour shows its index and two zeros.
    const ColorValue v = (newTable ? newColors_ : oldColors_)[size_t(row - 1)];
    return QString::number((v >> (8 * column)) & 0xFFu);
}

// ---------------------------------------------------------------- picking

bool PaletteWindow::eventFilter(QObject* watched, QEvent* e) {
    // Only a button release on the new column's viewport picks a colour. Returning true stops the
    // event from going further.
    if (watched == newColumn_->viewport() && e->type() == QEvent::MouseButtonRelease) {
        pickColorAt(static_cast<QMouseEvent*>(e)->position().toPoint());
        return true;
    }
    return QMainWindow::eventFilter(watched, e);
}

void PaletteWindow::pickColorAt(const QPoint& pos) {
    // A release on no cell (dragged off the column) picks nothing, and then
    // no dialog is opened for it either.
    const QModelIndex cell = newColumn_->indexAt(pos);
    // The release must fall on a cell and inside the visible viewport. Otherwise nothing is
    // picked.
    if (!cell.isValid() || !newColumn_->viewport()->rect().contains(pos)) return;
    // The chooser starts from the colour picked last. An empty answer or an invalid colour counts
    // as a cancel.
    const std::optional<QColor> chosen = port_.chooseColor(this, lastPicked_);
    if (!chosen || !chosen->isValid()) return;
    lastPicked_ = *chosen;
    const QColor rgb = chosen->toRgb();
    // The pick is stored as plain red, green and blue, so an edited entry is never a system
    // colour.
    newColors_[size_t(cell.row())] = rgbColor(unsigned(rgb.red()), unsigned(rgb.green()), unsigned(rgb.blue()));
    refreshNew();
}

// ---------------------------------------------------------------- OK, Cancel

void PaletteWindow::acceptColors() {
    // The old side shows the accepted colours at once. The next show fetches them from the source
    // anyway.
    oldColors_ = newColors_;
    emit paletteAccepted(newColors_);
    hide();
}

void PaletteWindow::cancelColors() { hide(); }

// ---------------------------------------------------------------- files

void PaletteWindow::savePalette() {
    platform::FileDialogRequest req;
    req.title = "Save color palette to";
    req.filter = kPaletteFilter;
    req.defaultExt = "pal";
    // The dialog starts in the folder given by setStartFolder.
    req.initialName = startFolder_;
    const std::optional<QString> chosen = port_.saveFile(this, req);
    if (!chosen) return;
    // The chosen name is converted to local 8-bit form to pass through withPaletteExtension, then
    // converted back. The result is both the file written and the name quoted in an error.
    const QString path =
        QFile::decodeName(QByteArray::fromStdString(withPaletteExtension(QFile::encodeName(*chosen).toStdString())));
    QString error;
    // Written whole or not at all: a failed save leaves any earlier file as it was.
    if (!platform::writeFileAtomically(path, QByteArray::fromStdString(formatPalette(newColors_)), &error))
        port_.message(this, "Cannot save the palette to \"" + path + "\":\r\n" + error);
}

void PaletteWindow::loadPalette() {
    platform::FileDialogRequest req;
    req.title = "Load palette from";
    req.filter = kPaletteFilter;
    req.initialName = startFolder_;
    const std::optional<QString> chosen = port_.openFile(this, req);
    if (!chosen) return;
    // A failed read shows its message and leaves the new colours as they were.
    const PaletteRead read = readPaletteFile(QFile::encodeName(*chosen).toStdString());
    if (!read.ok) {
        port_.message(this, QFile::decodeName(QByteArray::fromStdString(read.message)));
        return;
    }
    // Loaded colours replace only the new side. They reach the palette in use only through OK.
    newColors_ = read.colors;
    refreshNew();
}

}  // namespace quillon::viewer
