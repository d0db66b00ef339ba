#pragma once

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QList>
#include <QSpinBox>
#include <QWidget>
#include <initializer_list>
#include <optional>
#include <utility>

namespace foundation {
class UserDefaults;
}

// A popup's rows and the values they store. A chosen row that is in no pair stores
// `otherwise`; a stored value that is in no pair selects nothing, so the popup stays as built.
class PopupTable {
 public:
  PopupTable(std::initializer_list<std::pair<int, qint64>> rows, qint64 otherwise)
      : rows_(rows), otherwise_(otherwise) {}

  qint64 valueAt(int index) const;
  std::optional<int> indexOf(qint64 value) const;
  void select(QComboBox* popup, qint64 value) const;

 private:
  QList<std::pair<int, qint64>> rows_;
  qint64 otherwise_;
};

// A pane of the preferences window. The window makes a new one each time it shows it, so a
// pane fills its controls from the settings when it is made and writes each change at once.
// A one-line plain text that ends in "…" where it is wider than its place, so a long name or
// format never widens its pane; it asks for no more than `hintCharacters` characters.
class ElidedLabel : public QLabel {
 public:
  explicit ElidedLabel(int hintCharacters = 40, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int hintCharacters_;
};

class PreferencePane : public QWidget {
  Q_OBJECT

 public:
  explicit PreferencePane(QWidget* parent = nullptr);

 protected:
  void showEvent(QShowEvent* event) override;

  static foundation::UserDefaults& settings();
  // The popover reloads the next time it opens.
  static void setForceReload();

  // A form of labelled rows, the pane's one layout.
  QFormLayout* form() const { return form_; }
  // A popup of the titles; an empty title is a separator row.
  static QComboBox* popup(const QStringList& titles);
  // Selects the row of a stored index; an index that is no row leaves the popup as it is.
  static void selectIndex(QComboBox* popup, qint64 index);
  // A section title above the rows that follow.
  void addSection(const QString& title);

 private:
  QFormLayout* form_;
};

// The arrows of a stepper alone: the number it steps is shown by a label of the pane.
class Stepper : public QSpinBox {
  Q_OBJECT

 public:
  explicit Stepper(QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
};
