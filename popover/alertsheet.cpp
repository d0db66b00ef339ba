/*
 * Builds window-modal message boxes that return at once and deliver the answer later through a
 * callback. showErrorSheet is showAlert with a single button and the index dropped. Each box
 * deletes itself on close, so the returned pointer is good only while the sheet is open.
 */
#include "popover/alertsheet.h"

#include <QAbstractButton>
#include <QPixmap>
#include <QPushButton>
#include <memory>

#include "platform/foundation/localization.h"
#include "platform/ui/plaintext.h"
#include "resources/resourcefiles.h"

namespace popover {

QMessageBox* showAlert(QWidget* parent, const QString& message, const QString& informative,
                       QMessageBox::Icon style, const QStringList& buttons,
                       std::function<void(int)> answered) {
  auto* box = new QMessageBox(parent);
  box->setObjectName("AlertSheet");
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::WindowModal);
  box->setIcon(style);
  const QImage image = resources::image("Quenby");
  // Without the image, the icon for `style` stays.
  if (!image.isNull()) box->setIconPixmap(QPixmap::fromImage(image).scaled(64, 64, Qt::KeepAspectRatio));
  // Titles and error texts come from calendar files.
  ui::setPlainTexts(box, message, informative);
  QList<QAbstractButton*> added;
  for (qsizetype i = 0; i < buttons.size(); ++i) {
    // Three buttons become AcceptRole, NoRole and RejectRole; a single one stays AcceptRole,
    // though it is both first and last.
    const QMessageBox::ButtonRole role = i == 0 ? QMessageBox::AcceptRole
                                         : i == buttons.size() - 1 && buttons.size() > 1
                                             ? QMessageBox::RejectRole
                                             : QMessageBox::NoRole;
    added.append(box->addButton(buttons[i], role));
  }
  if (!added.isEmpty()) box->setDefaultButton(qobject_cast<QPushButton*>(added.first()));
  // Escape and closing the window count as the last button.
  if (!added.isEmpty()) box->setEscapeButton(added.last());
  auto once = std::make_shared<std::function<void(int)>>(std::move(answered));
  QObject::connect(box, &QMessageBox::finished, box, [box, added, once](int) {
    if (!*once) return;
    // A box closed without one of the listed buttons gives -1 here; with three buttons that is
    // reported as 2.
    const qsizetype index = added.indexOf(box->clickedButton());
    // The callback is moved out and cleared before it runs, so a second finished signal, even one
    // raised inside the callback, finds nothing to call.
    auto call = std::move(*once);
    *once = nullptr;
    call(int(index < 0 ? added.size() - 1 : index));
  });
  box->open();
  return box;
}

QMessageBox* showErrorSheet(QWidget* parent, const QString& description, std::function<void()> done) {
  return showAlert(parent, foundation::tr("Error"), description, QMessageBox::Critical,
                   {foundation::tr("OK")}, [done = std::move(done)](int) {
                     if (done) done();
                   });
}

}  // namespace popover
