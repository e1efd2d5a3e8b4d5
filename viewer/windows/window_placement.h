// Secondary windows that appear by themselves (the Mohr diagram at a designation,
// the Result of Measurement at a measurement) must not take the keyboard from the
// window the user is working in, nor land on the nets the next click aims at.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <vector>

class QWidget;

namespace quillon::viewer {

// Where a window of frame size `frame` goes on the screen area `screen` at its
// first showing: beside `main` (right, left, below, above, or a corner of the
// screen), on the place that covers least of `nets` and then least of `others`
// (the windows already shown); ties go to the earlier place of that list.
QPoint placementBeside(const QRect& screen, const QRect& main, const QRect& nets, QSize frame,
                       const std::vector<QRect>& others);

// Shows `window` without taking the focus from the active window; at its first
// showing it is placed by placementBeside around `main`'s frame and the global
// rectangle of `nets`, avoiding the visible windows of `others`.
void showBesideWithoutFocus(QWidget* window, const QWidget* main, const QWidget* nets,
                            const std::vector<const QWidget*>& others);

}  // namespace quillon::viewer
