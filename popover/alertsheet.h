#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// The popover's questions and error sheets: window-modal over the popover, answered
// through a completion, so the event loop (and the store's notices) run on while they show.
namespace popover {

// Asks on `parent`'s window with the program's image; `answered` receives the index of the
// chosen button in `buttons` (also when the sheet is closed another way: the last button).
QMessageBox* showAlert(QWidget* parent, const QString& message, const QString& informative,
                       QMessageBox::Icon style, const QStringList& buttons,
                       std::function<void(int)> answered);

// "Error" with the store's description and one "OK".
QMessageBox* showErrorSheet(QWidget* parent, const QString& description, std::function<void()> done);

}  // namespace popover
