// The "Export Figure" dialog of the main window: which panels the print figure holds,
// the page, the projection, tadpoles or vote density on the nets, and great circles or
// the tangent-lineation diagram for the data.  OK hands the choice on; the file is
// asked for after.
#pragma once

#include <QDialog>

#include "viewer/plot/figure_page.h"

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QDoubleSpinBox;
class QRadioButton;

namespace quillon::viewer {

class FigureDialog : public QDialog {
    Q_OBJECT
public:
    explicit FigureDialog(const FigureOptions& initial, QWidget* parent = nullptr);
    FigureOptions options() const;

signals:
    void figureRequested(const FigureOptions& options);

private:
    void pageChosen(int index);
    void panelsChanged();

    QCheckBox* panels_[4] = {};
    QRadioButton* tadpoles_ = nullptr;
    QRadioButton* density_ = nullptr;
    QRadioButton* equalArea_ = nullptr;
    QRadioButton* equalAngle_ = nullptr;
    QRadioButton* greatCircles_ = nullptr;
    QRadioButton* tangentLineation_ = nullptr;
    QComboBox* page_ = nullptr;
    QDoubleSpinBox* width_ = nullptr;
    QDoubleSpinBox* height_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
};

}  // namespace quillon::viewer
