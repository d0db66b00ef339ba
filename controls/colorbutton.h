#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QSizeF>
#include <QWidget>
#include <optional>

#include "controls/platformcolors.h"

class QColorDialog;
class JXColorButton;
class JXColorGridView;

// What the pointer is over in the palette, and how a colour was chosen.
enum class JXColorGridViewSelectionType : int {
  colorGridSelection = 0,       // a palette box
  defaultColorSelection = 1,    // the default row
  customColorSelection = 2,     // the custom row's box, or the colour panel
  customColorPanelDesired = 3,  // the custom row beside its box: open the panel
  noSelection = 4,
};
std::optional<JXColorGridViewSelectionType> selectionTypeFromRaw(int raw);

class JXColorGridViewDelegate {
 public:
  virtual ~JXColorGridViewDelegate() = default;
  virtual void colorGridDidSelect(std::optional<QColor> color, JXColorGridViewSelectionType type) = 0;
  // Swaps the dragged colour with the one under the pointer; true when the palette changed.
  virtual bool colorGridMoveColor(const QColor& from, const QColor& to) = 0;
};

class JXColorButtonDelegate {
 public:
  virtual ~JXColorButtonDelegate() = default;
  // After the button's colour was set from the palette, a row or the colour panel.
  virtual void colorButton(JXColorButton* button, const QColor& didSelect,
                           JXColorGridViewSelectionType selectionType) = 0;
  // After two boxes of the palette were swapped by dragging; the owner may store it.
  virtual void colorButtonDidChangeColors() = 0;
};

// The colour well of the editors: a rounded swatch of the current colour, with an
// optional icon tinted for contrast. A click opens a pop-up with the palette grid
// (a default row, the boxes, a custom row); the custom row beside its box opens
// the shared colour panel, whose changes go to the button clicked last.
class JXColorButton : public QWidget, public JXColorGridViewDelegate {
  Q_OBJECT
 public:
  using Palette = QList<QList<QColor>>;

  explicit JXColorButton(QWidget* parent = nullptr);
  ~JXColorButton() override;

  JXColorButtonDelegate* delegate = nullptr;  // not owned
  QString label = QStringLiteral("Color Picker");
  JXColorGridViewSelectionType lastSelectionType = JXColorGridViewSelectionType::colorGridSelection;

  QColor color() const { return color_; }
  void setColor(const QColor& color);
  Palette colors() const { return colors_; }
  void setColors(const Palette& colors);
  QImage image() const { return icon_; }
  void setImage(const QImage& image);

  // Changing one of these rebuilds the grid while the pop-up is closed.
  bool usesCustomColor() const { return usesCustomColor_; }
  void setUsesCustomColor(bool uses) { rebuildWith(usesCustomColor_, uses); }
  bool usesDefaultColor() const { return usesDefaultColor_; }
  void setUsesDefaultColor(bool uses) { rebuildWith(usesDefaultColor_, uses); }
  qreal horizontalMargin() const { return horizontalMargin_; }
  void setHorizontalMargin(qreal value) { rebuildWith(horizontalMargin_, value); }
  qreal verticalMargin() const { return verticalMargin_; }
  void setVerticalMargin(qreal value) { rebuildWith(verticalMargin_, value); }
  qreal horizontalBoxSpacing() const { return horizontalBoxSpacing_; }
  void setHorizontalBoxSpacing(qreal value) { rebuildWith(horizontalBoxSpacing_, value); }
  qreal verticalBoxSpacing() const { return verticalBoxSpacing_; }
  void setVerticalBoxSpacing(qreal value) { rebuildWith(verticalBoxSpacing_, value); }
  qreal boxWidth() const { return boxWidth_; }
  void setBoxWidth(qreal value) { rebuildWith(boxWidth_, value); }
  qreal boxHeight() const { return boxHeight_; }
  void setBoxHeight(qreal value) { rebuildWith(boxHeight_, value); }
  bool darkMode() const { return darkMode_; }
  void setDarkMode(bool dark) { rebuildWith(darkMode_, dark); }

  // Changing one of these redraws the grid.
  QString defaultColorTitle() const { return defaultColorTitle_; }
  void setDefaultColorTitle(const QString& title) { redrawWith(defaultColorTitle_, title); }
  QString customColorTitle() const { return customColorTitle_; }
  void setCustomColorTitle(const QString& title) { redrawWith(customColorTitle_, title); }
  QColor defaultColor() const { return defaultColor_; }
  void setDefaultColor(const QColor& color) { redrawWith(defaultColor_, color); }
  QColor customColor() const { return customColor_; }
  void setCustomColor(const QColor& color) { redrawWith(customColor_, color); }
  QColor popoverBackgroundColor() const { return popoverBackgroundColor_; }  // invalid: none
  void setPopoverBackgroundColor(const QColor& color) { redrawWith(popoverBackgroundColor_, color); }
  QColor selectedBoxColor() const { return selectedBoxColor_; }
  void setSelectedBoxColor(const QColor& color) { redrawWith(selectedBoxColor_, color); }
  qreal boxBorderWidth() const { return boxBorderWidth_; }
  void setBoxBorderWidth(qreal width) { redrawWith(boxBorderWidth_, width); }
  qreal selectedBoxBorderWidth() const { return selectedBoxBorderWidth_; }
  void setSelectedBoxBorderWidth(qreal width) { redrawWith(selectedBoxBorderWidth_, width); }
  QColor boxBorderColor() const { return boxBorderColor_; }
  void setBoxBorderColor(const QColor& color) { redrawWith(boxBorderColor_, color); }
  QColor selectedMenuItemColor() const { return selectedMenuItemColor_; }
  void setSelectedMenuItemColor(const QColor& color) { redrawWith(selectedMenuItemColor_, color); }
  QColor selectedMenuItemTextColor() const { return selectedMenuItemTextColor_; }
  void setSelectedMenuItemTextColor(const QColor& color) { redrawWith(selectedMenuItemTextColor_, color); }
  // Invalid: the text colour of the pop-up's appearance.
  QColor textColor() const { return textColor_; }
  void setTextColor(const QColor& color) { redrawWith(textColor_, color); }

  // The swatch.
  qreal borderRadius() const { return borderRadius_; }
  void setBorderRadius(qreal radius) { changeSwatch(borderRadius_, radius); }
  QColor borderColor() const { return borderColor_; }
  void setBorderColor(const QColor& color) { changeSwatch(borderColor_, color); }
  qreal borderWidth() const { return borderWidth_; }
  void setBorderWidth(qreal width) { changeSwatch(borderWidth_, width); }
  qreal imageVerticalPadding() const { return imageVerticalPadding_; }
  void setImageVerticalPadding(qreal padding) { changeSwatch(imageVerticalPadding_, padding); }
  qreal imageHorizontalPadding() const { return imageHorizontalPadding_; }
  void setImageHorizontalPadding(qreal padding) { changeSwatch(imageHorizontalPadding_, padding); }
  bool usesAlphaChannel() const { return usesAlphaChannel_; }
  void setUsesAlphaChannel(bool uses);

  // The icon is tinted only when it is a template: light on dark opaque colours.
  bool imageIsTemplate() const { return imageIsTemplate_; }
  void setImageIsTemplate(bool isTemplate) { retintWith(imageIsTemplate_, isTemplate); }
  QColor imageLightColor() const { return imageLightColor_; }
  void setImageLightColor(const QColor& color) { retintWith(imageLightColor_, color); }
  QColor imageNormalColor() const { return imageNormalColor_; }
  void setImageNormalColor(const QColor& color) { retintWith(imageNormalColor_, color); }

  QSizeF popoverRequiredFrameSize() const;
  bool colorReferenced(const QColor& color) const;
  void showColorPopover();
  void showColorPanel();
  void updateImage();
  QString accessibilityLabel() const { return toolTip(); }
  bool accessibilityPerformPress();

  bool isPopoverShown() const;
  QWidget* popover() const { return popover_; }
  JXColorGridView* gridView() const { return grid_; }

  // The one colour panel of the process, shared by every button.
  static QColorDialog* colorPanel();
  // The button whose pop-up was opened last by a click; panel colours go to it.
  static JXColorButton* currentColorButton();

  // JXColorGridViewDelegate
  void colorGridDidSelect(std::optional<QColor> color, JXColorGridViewSelectionType type) override;
  bool colorGridMoveColor(const QColor& from, const QColor& to) override;

  QSize sizeHint() const override { return QSize(44, 22); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void setup();
  void rebuildGrid();
  void redrawGrid();
  void makePanelTarget();
  static void colorFromPanel();

  template <typename T>
  void rebuildWith(T& field, const T& value) {
    field = value;
    rebuildGrid();
  }
  template <typename T>
  void redrawWith(T& field, const T& value) {
    field = value;
    redrawGrid();
  }
  template <typename T>
  void changeSwatch(T& field, const T& value) {
    field = value;
    update();
  }
  template <typename T>
  void retintWith(T& field, const T& value) {
    field = value;
    updateImage();
  }

  qreal borderRadius_ = 4;
  QColor borderColor_ = Qt::transparent;
  qreal borderWidth_ = 0;
  bool usesCustomColor_ = true;
  bool usesDefaultColor_ = true;
  bool usesAlphaChannel_ = false;
  QString defaultColorTitle_ = QStringLiteral("Default Color");
  QString customColorTitle_ = QStringLiteral("Custom Color");
  QColor defaultColor_ = Qt::black;
  QColor customColor_ = Qt::magenta;
  QColor color_ = Qt::white;
  QColor popoverBackgroundColor_;
  qreal horizontalMargin_ = 4;
  qreal verticalMargin_ = 4;
  qreal horizontalBoxSpacing_ = 4;
  qreal verticalBoxSpacing_ = 4;
  qreal boxWidth_ = 20;
  qreal boxHeight_ = 20;
  QColor selectedBoxColor_;
  qreal boxBorderWidth_ = 1;
  qreal selectedBoxBorderWidth_ = 1;
  QColor boxBorderColor_ = platformcolors::lightGray();
  QColor selectedMenuItemColor_;
  QColor selectedMenuItemTextColor_;
  QColor textColor_;
  bool darkMode_ = false;
  bool imageIsTemplate_ = false;
  QColor imageLightColor_ = Qt::white;
  QColor imageNormalColor_ = platformcolors::darkGray();
  qreal imageVerticalPadding_ = 2;
  qreal imageHorizontalPadding_ = 2;
  Palette colors_;
  QImage icon_;

  QWidget* popover_ = nullptr;  // owned through the Qt parent
  QPointer<JXColorGridView> grid_;
};
