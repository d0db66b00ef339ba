#pragma once

#include <QColor>
#include <QComboBox>
#include <QLabel>
#include <optional>

// A pop-up button that shows only its title, right-aligned in grey, until the
// pointer is over it while enabled; then the platform's full control.
class PopUpButton : public QComboBox {
  Q_OBJECT
 public:
  explicit PopUpButton(QWidget* parent = nullptr);

  bool isOver() const { return isOver_; }
  std::optional<QString> customTitle() const { return customTitle_; }
  void setCustomTitle(std::optional<QString> title);
  QColor titleColor() const { return titleColor_; }  // invalid: grey
  void setTitleColor(const QColor& color);

  // The text the quiet form shows.
  QString shownTitle() const;
  bool showsFullForm() const;
  // The width that shows the whole title in the full form too: its frame, arrow and the
  // current item's mark.
  int fullFormWidth() const;
  void hidePopup() override;

 protected:
  bool event(QEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  bool isOver_ = false;
  std::optional<QString> customTitle_;
  QColor titleColor_;
};

// An editable combo box with the same quiet form; it shows its full form under
// the pointer whether enabled or not, and while its text is being edited.
class ComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit ComboBox(QWidget* parent = nullptr);

  bool isOver() const { return isOver_; }
  bool showsFullForm() const;
  void hidePopup() override;

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool isOver_ = false;
};

// A label whose text is centred vertically in its height.
class TextFieldAlignY : public QLabel {
  Q_OBJECT
 public:
  explicit TextFieldAlignY(QWidget* parent = nullptr);
  explicit TextFieldAlignY(const QString& text, QWidget* parent = nullptr);

  // The title rectangle: the platform rectangle's x and width, the cell's height,
  // centred on the platform rectangle.
  static QRectF titleRect(const QRectF& platformRect, qreal cellHeight);
};
