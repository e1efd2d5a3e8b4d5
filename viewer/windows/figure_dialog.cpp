/*
 * Builds the Export Figure dialog from a FigureOptions value and reads its controls back into one.
 * The constructor lays out four panel check boxes, three exclusive pairs of radio buttons and a
 * page row made of a preset combo and two millimetre spin boxes, each seeded from the initial
 * options. pageChosen ties the combo to the spin boxes, locking them to a preset's size or freeing
 * them for the custom entry. panelsChanged keeps OK enabled only while at least one panel is
 * checked. OK copies the options, accepts the dialog and then emits figureRequested with that
 * copy.
 */
#include "viewer/windows/figure_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quillon::viewer {

namespace {

// A named page size; the zero size of the custom entry is never read, because the spin boxes
// supply that size.
struct PagePreset {
    const char* name;
    double width, height;   // millimetres
};
// The last entry is the custom size of the spin boxes.
constexpr PagePreset kPages[] = {{"A4 landscape", 297.0, 210.0},
                                 {"Letter landscape", 279.4, 215.9},
                                 {"A4 portrait", 210.0, 297.0},
                                 {"Letter portrait", 215.9, 279.4},
                                 {"Custom size", 0.0, 0.0}};
// Index of the "Custom size" entry: the constructor, pageChosen and options() treat every index
// below it as a preset.
constexpr int kCustomPage = 4;

QRadioButton* radio(const QString& text, const char* name, QWidget* parent) {
    auto* r = new QRadioButton(text, parent);
    r->setObjectName(name);
    return r;
}

// A page side limited to 50 to 2000 mm at one decimal; values set outside that range are clamped
// by the spin box.
QDoubleSpinBox* millimetreBox(const char* name, QWidget* parent) {
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(name);
    box->setRange(50.0, 2000.0);
    box->setDecimals(1);
    box->setSuffix(" mm");
    return box;
}

}  // namespace

FigureDialog::FigureDialog(const FigureOptions& initial, QWidget* parent) : QDialog(parent) {
    setObjectName("figureDialog");
    setWindowTitle("Export Figure");
    auto* layout = new QVBoxLayout(this);

    auto* panels = new QGroupBox("Panels", this);
    auto* panelRow = new QHBoxLayout(panels);
    const char* names[4] = {"netsPanelBox", "dataPanelBox", "mohrPanelBox", "tablePanelBox"};
    const char* captions[4] = {"&Nets of the votes", "&Data net", "&Mohr diagram", "Solutions &table"};
    const bool chosen[4] = {initial.panels.nets, initial.panels.data, initial.panels.mohr, initial.panels.table};
    for (int k = 0; k < 4; ++k) {
        panels_[k] = new QCheckBox(captions[k], panels);
        panels_[k]->setObjectName(names[k]);
        panels_[k]->setChecked(chosen[k]);
        panelRow->addWidget(panels_[k]);
        connect(panels_[k], &QCheckBox::toggled, this, &FigureDialog::panelsChanged);
    }
    layout->addWidget(panels);

    auto* form = new QFormLayout;
    // Each pair gets its own button group, so the pairs are exclusive independently of one
    // another; the second button starts checked when `second` is true, otherwise the first.
    auto pair = [this, form](const QString& label, QRadioButton* a, QRadioButton* b, bool second) {
        auto* row = new QHBoxLayout;
        auto* group = new QButtonGroup(this);
        for (QRadioButton* r : {a, b}) {
            group->addButton(r);
            row->addWidget(r);
        }
        (second ? b : a)->setChecked(true);
        form->addRow(label, row);
    };
    tadpoles_ = radio("Tadpoles of the plot", "tadpolesRadio", this);
    density_ = radio("Vote density contours", "densityRadio", this);
    pair("Nets:", tadpoles_, density_, initial.density);
    equalArea_ = radio("Equal-area", "equalAreaRadio", this);
    equalAngle_ = radio("Equal-angle", "equalAngleRadio", this);
    // Equal-angle checks the second button, so any other projection value starts on equal-area.
    pair("Projection:", equalArea_, equalAngle_, initial.projection == NetProjection::EqualAngle);
    greatCircles_ = radio("Great circles", "greatCirclesRadio", this);
    tangentLineation_ = radio("Tangent-lineation diagram", "tangentLineationRadio", this);
    pair("Data:", greatCircles_, tangentLineation_, initial.tangentLineation);

    page_ = new QComboBox(this);
    page_->setObjectName("pageCombo");
    for (const PagePreset& p : kPages) page_->addItem(p.name);
    width_ = millimetreBox("pageWidthBox", this);
    height_ = millimetreBox("pageHeightBox", this);
    width_->setValue(initial.page.widthMm);
    height_->setValue(initial.page.heightMm);
    auto* size = new QHBoxLayout;
    size->addWidget(page_);
    size->addWidget(width_);
    size->addWidget(height_);
    form->addRow("Page:", size);
    layout->addLayout(form);
    // Looks for a preset within 0.05 mm of the initial size, so 279.4 x 215.9 selects Letter
    // landscape; a size matching none stays on the custom entry. pageChosen is called directly
    // because the signal is connected only afterwards; for a preset it rewrites the spin boxes
    // with the preset's exact size.
    int preset = kCustomPage;
    for (int k = 0; k < kCustomPage; ++k)
        if (std::abs(kPages[k].width - initial.page.widthMm) < 0.05 && std::abs(kPages[k].height - initial.page.heightMm) < 0.05)
            preset = k;
    page_->setCurrentIndex(preset);
    pageChosen(preset);
    connect(page_, &QComboBox::currentIndexChanged, this, &FigureDialog::pageChosen);

    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons_);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The options are copied before accept(), so the emitted value is what the controls held when
    // OK was pressed; the signal is sent after the dialog is accepted.
    connect(buttons_, &QDialogButtonBox::accepted, this, [this] {
        const FigureOptions chosenOptions = options();
        accept();
        emit figureRequested(chosenOptions);
    });
    // Sets OK's starting state, disabled when the initial options name no panel.
    panelsChanged();
}

void FigureDialog::pageChosen(int index) {
    const bool custom = index == kCustomPage;
    width_->setEnabled(custom);
    height_->setEnabled(custom);
    // An index of -1, which the combo reports when it has no current item, only disables the spin
    // boxes and leaves their values as they are.
    if (!custom && index >= 0) {
        width_->setValue(kPages[index].width);
        height_->setValue(kPages[index].height);
    }
}

void FigureDialog::panelsChanged() {
    bool any = false;
    for (QCheckBox* box : panels_) any = any || box->isChecked();
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(any);
}

FigureOptions FigureDialog::options() const {
    FigureOptions o;
    o.panels = FigurePanels{panels_[0]->isChecked(), panels_[1]->isChecked(), panels_[2]->isChecked(),
                            panels_[3]->isChecked()};
    o.density = density_->isChecked();
    o.projection = equalAngle_->isChecked() ? NetProjection::EqualAngle : NetProjection::EqualArea;
    o.tangentLineation = tangentLineation_->isChecked();
    const int index = page_->currentIndex();
    o.page.widthMm = width_->value();
    o.page.heightMm = height_->value();
    // A preset keeps its own name; any other size is named from the rounded spin-box values, e.g.
    // 420.4 and 297.0 give "420 x 297 mm".
    o.page.name = index >= 0 && index < kCustomPage
                      ? std::string(kPages[index].name)
                      : QString("%1 x %2 mm").arg(qRound(o.page.widthMm)).arg(qRound(o.page.heightMm)).toStdString();
    return o;
}

}  // namespace quillon::viewer
