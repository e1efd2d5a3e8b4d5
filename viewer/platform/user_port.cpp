/*
 * Implements the user-facing UserPort twice: QtUserPort opens modal Qt dialogs, while
 * ScriptedUserPort records each request in public lists and answers from queues that a test fills
 * beforehand. Free helpers convert the "desc|pattern" filter pairs into Qt's ";;" filter syntax,
 * pick the preselected filter by its 1-based index, append a default extension to a bare name, and
 * widen a dialog so its bold title fits. Both ports give file paths or nothing; the scripted
 * saveFile applies the default extension itself, as the Qt save dialog is given it as its default
 * suffix.
 */
#include "viewer/platform/user_port.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QUrl>

namespace quillon::platform {

namespace {

// The next scripted answer, or nothing (Cancel) when the script is exhausted.
template <class T>
std::optional<T> takeFront(std::deque<std::optional<T>>& answers) {
    // An empty queue yields nothing, which callers read as Cancel; a queued nullopt scripts an
    // explicit Cancel.
    if (answers.empty()) return std::nullopt;
    std::optional<T> a;
    a.swap(answers.front());
    answers.pop_front();
    return a;
}

// Parts are taken in pairs, so a trailing description without a pattern is dropped and an empty
// filter gives an empty list.
QStringList qtFilterParts(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString desc = parts[i].trimmed();
        const QString pattern = parts[i + 1].trimmed();
        const QString tail = QLatin1Char('(') + pattern + QLatin1Char(')');
        // Qt reads the patterns from the last parentheses of each entry.
        const QString patterns = QString(pattern).replace(QLatin1Char(';'), QLatin1Char(' '));
        // The pattern as written, with its semicolons, is what must close the description. For
        // "Text (*.txt)|*.txt" that gives "Text (*.txt)"; for "Data|*.csv;*.tsv" it gives "Data
        // (*.csv *.tsv)".
        if (desc.endsWith(tail))
            out << desc.left(desc.size() - tail.size()) + QLatin1Char('(') + patterns + QLatin1Char(')');
        else
            out << desc + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return out;
}

}  // namespace

QString toQtFilter(const QString& filter) { return qtFilterParts(filter).join(QStringLiteral(";;")); }

QString selectedQtFilter(const QString& filter, int index) {
    const QStringList parts = qtFilterParts(filter);
    // Index 0, a negative index or one past the last pair gives an empty string, which the file
    // dialogs take as no preselected filter.
    if (index < 1 || index > parts.size()) return {};
    return parts[index - 1];
}

QString withDefaultExtension(const QString& path, const QString& defaultExt) {
    // An empty path (nothing chosen) or an empty extension passes through unchanged, as does
    // "report.csv"; "report" with "txt" or ".txt" becomes "report.txt".
    if (path.isEmpty() || defaultExt.isEmpty()) return path;
    if (!QFileInfo(path).suffix().isEmpty()) return path;
    QString ext = defaultExt;
    if (ext.startsWith(QLatin1Char('.'))) ext.remove(0, 1);
    return path + QLatin1Char('.') + ext;
}

// Example: a bold title 200 pixels wide with a line height of 16 needs 250 + 96 + 40 = 386 pixels.
int widthForTitle(const QString& title, const QFont& font) {
    QFont bold = font;
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    // The icon and the three buttons of the frame, each about a line high and a
    // half, and some room on both sides.
    return metrics.horizontalAdvance(title) * 5 / 4 + 6 * metrics.height() + 40;
}

void fitTitle(QDialog& dialog) {
    const int width = widthForTitle(dialog.windowTitle(), dialog.font());
    // A message box sizes itself from its layout when shown: a spacer holds the width.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()); grid && qobject_cast<QMessageBox*>(&dialog)) {
        // The spacer takes a new row under the existing ones and spans every column; it has zero
        // height and a fixed vertical policy, so it adds width only.
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
        return;
    }
    // The minimum only grows, so a larger minimum already set is kept.
    dialog.setMinimumWidth(std::max(dialog.minimumWidth(), width));
}

void QtUserPort::message(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), text, QMessageBox::Ok, parent);
    fitTitle(box);
    box.exec();
}

bool QtUserPort::confirm(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Question, QCoreApplication::applicationName(), text,
                    QMessageBox::Yes | QMessageBox::No, parent);
    // No is the default button, so pressing Enter declines; every result other than Yes returns
    // false.
    box.setDefaultButton(QMessageBox::No);
    fitTitle(box);
    return box.exec() == QMessageBox::Yes;
}

std::optional<QString> QtUserPort::openFile(QWidget* parent, const FileDialogRequest& req) {
    QString selected = selectedQtFilter(req.filter, req.filterIndex);
    const QString path = QFileDialog::getOpenFileName(parent, req.title, req.initialName,
                                                      toQtFilter(req.filter), &selected);
    // An empty path is Cancel; any other is made absolute.
    if (path.isEmpty()) return std::nullopt;
    return QFileInfo(path).absoluteFilePath();
}

std::optional<QString> QtUserPort::saveFile(QWidget* parent, const FileDialogRequest& req) {
    QFileDialog dialog(parent, req.title, req.initialName, toQtFilter(req.filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    QString ext = req.defaultExt;
    if (ext.startsWith(QLatin1Char('.'))) ext.remove(0, 1);
    // Qt's default suffix is given without the dot, so a leading dot is stripped as
    // withDefaultExtension does.
    dialog.setDefaultSuffix(ext);
    if (!req.promptOverwrite) dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    const QString selected = selectedQtFilter(req.filter, req.filterIndex);
    if (!selected.isEmpty()) dialog.selectNameFilter(selected);
    // Rejection, or acceptance with no file, both count as Cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return QFileInfo(dialog.selectedFiles().first()).absoluteFilePath();
}

std::optional<QColor> QtUserPort::chooseColor(QWidget* parent, const QColor& initial) {
    const QColor c = QColorDialog::getColor(initial, parent);
    // The colour dialog returns an invalid colour on Cancel.
    if (!c.isValid()) return std::nullopt;
    return c;
}

bool QtUserPort::openDocument(const QString& path) {
    // A missing file fails here without reaching the desktop services.
    if (!QFileInfo::exists(path)) return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void ScriptedUserPort::message(QWidget*, const QString& text) { messages << text; }

bool ScriptedUserPort::confirm(QWidget*, const QString& text) {
    confirmations << text;
    // The text is recorded first, so unanswered confirmations are still logged; an empty queue
    // answers No.
    if (confirmAnswers.empty()) return false;
    const bool a = confirmAnswers.front();
    confirmAnswers.pop_front();
    return a;
}

std::optional<QString> ScriptedUserPort::openFile(QWidget*, const FileDialogRequest& req) {
    // Open and save requests share one log and one answer queue, consumed in call order.
    fileRequests.push_back(req);
    return takeFront(fileAnswers);
}

std::optional<QString> ScriptedUserPort::saveFile(QWidget*, const FileDialogRequest& req) {
    fileRequests.push_back(req);
    std::optional<QString> a = takeFront(fileAnswers);
    // The extension is added only to a scripted path, never to a Cancel.
    if (a) a = withDefaultExtension(*a, req.defaultExt);
    return a;
}

std::optional<QColor> ScriptedUserPort::chooseColor(QWidget*, const QColor&) {
    return takeFront(colorAnswers);
}

bool ScriptedUserPort::openDocument(const QString& path) {
    openedDocuments << path;
    // The path is recorded whatever the scripted result, and its existence is not checked.
    return openDocumentResult;
}

}  // namespace quillon::platform
