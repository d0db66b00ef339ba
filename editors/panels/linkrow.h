#pragma once

#include <QWidget>
#include <functional>

#include "controls/textfield.h"

class QPushButton;

namespace panels {

// The link of an item, as the editor pages edit it: the field and its open button, which shows
// beside a link while the field is not being edited. Opening goes through the desktop's
// workspace and only for web, mail and telephone links.
class LinkRow : public QWidget, public TextFieldDelegate {
  Q_OBJECT

 public:
  explicit LinkRow(QWidget* parent = nullptr);

  TextField* url;
  QPushButton* openURL;
  // Called just before a link goes to another application.
  std::function<void()> willOpen;

  // The field's text set from code: the button follows it.
  void setText(const QString& text);
  // The open button: false when the text makes no link that may be opened.
  bool OnOpenURL();

  // TextFieldDelegate
  void textFieldEditingChanged(TextField* field, bool editing) override;
  void textFieldDidReturn(TextField*) override {}
  bool textFieldArrowKey(TextField*, int) override { return false; }

 private:
  void showOpenButton(bool shown);
};

}  // namespace panels
