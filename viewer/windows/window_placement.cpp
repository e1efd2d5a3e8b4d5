#include "viewer/windows/window_placement.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>
#include <limits>

namespace quillon::viewer {

namespace {

long long overlap(const QRect& a, const QRect& b) {
    const QRect i = a.intersected(b);
    return i.isEmpty() ? 0 : (long long)i.width() * i.height();
}

// `r` moved (not resized) so that as much of it as can lies within `area`.
QRect keptWithin(QRect r, const QRect& area) {
    if (r.right() > area.right()) r.moveRight(area.right());
    if (r.bottom() > area.bottom()) r.moveBottom(area.bottom());
    if (r.left() < area.left()) r.moveLeft(area.left());
    if (r.top() < area.top()) r.moveTop(area.top());
    return r;
}

// Marks a window placed once: later showings keep where the user left it.
constexpr const char* kPlacedProperty = "quillonPlacedBeside";

}  // namespace

QPoint placementBeside(const QRect& screen, const QRect& main, const QRect& nets, QSize frame,
                       const std::vector<QRect>& others) {
    const QPoint candidates[] = {
        {main.right() + 1, main.top()},                       // right of the main window
        {main.left() - frame.width(), main.top()},            // left of it
        {main.left(), main.bottom() + 1},                     // below it
        {main.left(), main.top() - frame.height()},           // above it
        {screen.right() + 1 - frame.width(), screen.top()},   // the corners of the screen
        {screen.right() + 1 - frame.width(), screen.bottom() + 1 - frame.height()},
        {screen.left(), screen.bottom() + 1 - frame.height()},
        {screen.left(), screen.top()},
    };
    QPoint best = candidates[0];
    long long bestNets = std::numeric_limits<long long>::max(), bestOthers = 0;
    for (const QPoint& c : candidates) {
        const QRect r = keptWithin(QRect(c, frame), screen);
        const long long onNets = overlap(r, nets);
        long long onOthers = 0;
        for (const QRect& o : others) onOthers += overlap(r, o);
        if (onNets < bestNets || (onNets == bestNets && onOthers < bestOthers)) {
            best = r.topLeft();
            bestNets = onNets;
            bestOthers = onOthers;
        }
    }
    return best;
}

void showBesideWithoutFocus(QWidget* window, const QWidget* main, const QWidget* nets,
                            const std::vector<const QWidget*>& others) {
    QWidget* active = QApplication::activeWindow();
    if (!window->property(kPlacedProperty).toBool() && main && main->isVisible()) {
        window->setProperty(kPlacedProperty, true);
        const QScreen* screen = main->screen();
        const QRect area = screen ? screen->availableGeometry() : main->frameGeometry();
        const QRect netsOnScreen = nets ? QRect(nets->mapToGlobal(QPoint(0, 0)), nets->size()) : QRect();
        std::vector<QRect> shown;
        for (const QWidget* o : others)
            if (o && o != window && o->isVisible()) shown.push_back(o->frameGeometry());
        // The frame around the window is not known before its first showing: the
        // main window's frame margins stand in for it.
        const QSize margins = main->frameGeometry().size() - main->size();
        window->move(placementBeside(area, main->frameGeometry(), netsOnScreen, window->size() + margins, shown));
    }
    window->setAttribute(Qt::WA_ShowWithoutActivating, true);
    window->show();
    // Where the platform activates every window shown, the user's window gets the
    // keyboard back.
    if (active && active != window && active->isVisible()) active->activateWindow();
}

}  // namespace quillon::viewer
