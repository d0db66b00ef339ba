#pragma once

#include <QColor>

class ColoredView;
class FlatButton;
class QLineEdit;
class QPushButton;

namespace panels {

// The accent colours of the editor pages.
inline const QColor kEditorAccentRed(221, 31, 41);
inline const QColor kEditorAccentBlue(7, 117, 174);

// The bars of an editor page and their controls.
struct EditorBars {
  ColoredView* navigationView = nullptr;
  ColoredView* toolbarView = nullptr;
  QLineEdit* naturalInput = nullptr;
  QPushButton* backButton = nullptr;
  FlatButton* cancelButton = nullptr;
  FlatButton* saveButton = nullptr;
  FlatButton* deleteButton = nullptr;
};

// The bar colour of a theme: clear in Light, the accent red or blue in the red and blue
// themes, the dark background in Dark and Darkest.
QColor editorBarColor();

// Colours both bars after the current theme. In Light the back arrow is grey and Delete red,
// and Cancel and Save keep the colours their page gave them; in every other theme the one-line
// entry, the back arrow and the three buttons' titles are white. Each button then takes the
// colours of its state.
void applyEditorBarColors(const EditorBars& bars);

}  // namespace panels
