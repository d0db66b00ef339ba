#include "platform/ui/plaintext.h"

#include <QLabel>
#include <QMessageBox>
#include <QTextDocument>

#include "platform/foundation/oneline.h"

namespace ui {

QString oneLine(const QString& name) { return foundation::oneLine(name); }

QLabel* plainLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  return label;
}

QString escapedRichText(const QString& text) {
  return text.isEmpty() ? QString() : Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

QString menuText(const QString& text) { return oneLine(text).replace(u'&', QStringLiteral("&&")); }

void setPlainTexts(QMessageBox* box, const QString& text, const QString& informative) {
  box->setTextFormat(Qt::PlainText);
  box->setText(text);
  if (informative.isEmpty()) {
    box->setInformativeText({});
    return;
  }
  // The box makes its informative label on the first informative text, as automatic text: make
  // it with a harmless text, then turn it plain before the real one arrives.
  box->setInformativeText(QStringLiteral(" "));
  auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
  if (!label) {
    box->setInformativeText(escapedRichText(informative));
    return;
  }
  label->setTextFormat(Qt::PlainText);
  box->setInformativeText(informative);
}

}  // namespace ui
