// The Result of Measurement window: the texts of the angular stress distance
// and of the global average and spread.  Its text can be selected and copied;
// "&Close Window" empties and hides it.
#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

class QPlainTextEdit;
class QPushButton;

namespace quillon::viewer {

class MeasurementWindow : public QDialog {
    Q_OBJECT
public:
    explicit MeasurementWindow(QWidget* parent = nullptr);

    // Shows the distance text (window 281 high, text panel 190).
    void showThetaDistance(const std::vector<std::string>& lines);
    // Sets the statistics text (window 301 high, text panel 240); the caller shows the window.
    void showStatistics(const std::vector<std::string>& lines);
    // Shows the window above the others as a measurement does (through showAside).
    void present();
    // How present() shows the window: set by the program so that it leaves the
    // keyboard with the user's window and the nets uncovered; unset, a plain show().
    std::function<void(QWidget*)> showAside;
    void closeWindow();

    QString text() const;
    QPlainTextEdit* textView = nullptr;
    QPushButton* closeButton = nullptr;

private:
    void setLines(const std::vector<std::string>& lines, int windowHeight, int textHeight);
};

}  // namespace quillon::viewer
