/*
 * Keeps a link field and its open button in step: the button shows only while the field holds text
 * and is not being edited. A click turns the text into a link and hands it to the desktop's
 * workspace.
 */
#include "editors/panels/linkrow.h"

#include <QHBoxLayout>
#include <QPushButton>

#include "controls/linktext.h"
#include "editors/panels/locationrow.h"
#include "platform/foundation/localization.h"
#include "platform/ui/workspace.h"

namespace panels {

LinkRow::LinkRow(QWidget* parent)
    : QWidget(parent), url(new TextField(this)), openURL(new QPushButton(this)) {
  auto* line = new QHBoxLayout(this);
  line->setContentsMargins(8, 0, 8, 0);
  line->setSpacing(8);
  url->setFrame(false);
  url->setPlaceholderText(foundation::tr("URL"));
  url->customdelegate = this;
  line->addWidget(url, 1);
  openURL->setText(foundation::tr("Open"));
  openURL->setFlat(true);
  openURL->setFixedWidth(LocationRow::kOpenButtonWidth);
  line->addWidget(openURL);
  openURL->hide();
  connect(openURL, &QPushButton::clicked, this, [this] { OnOpenURL(); });
}

void LinkRow::setText(const QString& text) {
  url->showText(text);
  // Code may set the text while the user is in the field, so the focus is checked here.
  showOpenButton(!url->hasFocus() && !text.isEmpty());
}

bool LinkRow::OnOpenURL() {
  const std::optional<QUrl> link = linktext::openableLink(url->text());
  if (!link) return false;
  // Runs only once the text has proved a link, so a refused text does not trigger it.
  if (willOpen) willOpen();
  return ui::Workspace::shared().openURL(*link);
}

void LinkRow::textFieldEditingChanged(TextField*, bool editing) {
  // While the field is edited the button goes, but the field keeps its 8 points of space.
  showOpenButton(!editing && !url->text().isEmpty());
}

void LinkRow::showOpenButton(bool shown) { openURL->setVisible(shown); }

}  // namespace panels
