#include "preferences/preferenceswindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QIcon>
#include <QLayout>
#include <QLoggingCategory>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QScreen>
#include <QShortcut>

#include "app/appdelegate.h"
#include "controls/focuswheel.h"
#include "model/plistmanager.h"
#include "platform/foundation/localization.h"
#include "platform/foundation/userdefaults.h"
#include "popover/popoverviewcontroller.h"
#include "preferences/aboutviewcontroller.h"
#include "preferences/appearanceviewcontroller.h"
#include "preferences/attachmentsviewcontroller.h"
#include "preferences/calendarsviewcontroller.h"
#include "preferences/editviewcontroller.h"
#include "preferences/generalviewcontroller.h"
#include "preferences/logging.h"
#include "preferences/menuitemviewcontroller.h"
#include "preferences/viewviewcontroller.h"
#include "resources/interfaceregistry.h"

Q_LOGGING_CATEGORY(lcPreferences, "quenby.preferences", QtWarningMsg)

namespace {

using foundation::tr;

struct ToolbarItem {
  const char* title;
  const char* icon;  // from the desktop's icon theme
};
constexpr ToolbarItem kItems[PreferencesWindow::kPaneCount] = {
    {"General", "preferences-system"},           {"View", "view-calendar"},
    {"Appearance", "preferences-desktop-theme"}, {"Edit", "document-edit"},
    {"Calendars", "x-office-calendar"},          {"Menu Item", "preferences-desktop-notification"},
    {"Attachments", "mail-attachment"},          {"About", "help-about"}};

// The popover controller answers the preferences' reload requests while it lives.
class PopoverRefresh : public PreferencesDelegate {
 public:
  void refresh(bool scrollToTop, bool focus) override {
    if (controller) controller->refresh({.scrollToTop = scrollToTop, .focus = focus});
  }
  QPointer<PopoverViewController> controller;
};

QPointer<PreferencesWindow>& sharedWindow() {
  static QPointer<PreferencesWindow> window;
  return window;
}

}  // namespace

PreferencesWindow::PreferencesWindow(QWidget* parent)
    : QMainWindow(parent), toolbar_(new QToolBar(this)), group_(new QActionGroup(this)) {
  setObjectName("PreferencesWindow");
  setWindowTitle(tr("Preferences"));
  // Floating, as the popover it comes from.
  setWindowFlag(Qt::WindowStaysOnTopHint);
  toolbar_->setObjectName("toolbar");
  toolbar_->setMovable(false);
  toolbar_->setFloatable(false);
  toolbar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  toolbar_->setIconSize(QSize(24, 24));
  toolbar_->toggleViewAction()->setVisible(false);
  setContextMenuPolicy(Qt::NoContextMenu);
  // Ctrl+W and nothing more closes, as in every other window of the desktop, whichever
  // control has the focus (a popup would take the "w" as a search).
  auto* closing = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), this);
  closing->setContext(Qt::WindowShortcut);
  connect(closing, &QShortcut::activated, this, &QWidget::close);
  addToolBar(Qt::TopToolBarArea, toolbar_);
  group_->setExclusive(true);
  for (int tag = 0; tag < kPaneCount; ++tag) {
    QAction* item = toolbar_->addAction(QIcon::fromTheme(kItems[tag].icon), tr(kItems[tag].title));
    item->setCheckable(true);
    item->setData(tag);
    group_->addAction(item);
    connect(item, &QAction::triggered, this, [this, tag] { OnSwitch(tag); });
    items_.append(item);
  }
  // The General pane first, without a delegate: whoever asked for the window hands it one.
  items_[0]->setChecked(true);
  if (QWidget* general = makePane(0)) setCentralWidget(general);
  // Never narrower than the toolbar, so that all eight panes stay named in it.
  setMinimumWidth(toolbar_->sizeHint().width());
  resize(qMax(minimumWidth(), centralWidget() ? centralWidget()->sizeHint().width() : 560),
         (centralWidget() ? centralWidget()->sizeHint().height() : 400) + toolbar_->sizeHint().height());
}

PreferencesWindow::~PreferencesWindow() = default;

void PreferencesWindow::registerInterfaces() {
  auto& registry = resources::InterfaceRegistry::shared();
  registry.registerWidget("Preferences", "PreferencesWindow", [](QWidget*) -> QWidget* {
    PreferencesWindow* window = shared();
    if (AppDelegate* app = AppDelegate::shared()) {
      if (auto* popover = qobject_cast<PopoverViewController*>(app->popoverViewController())) {
        static PopoverRefresh refresh;
        refresh.controller = popover;
        window->setDelegate(&refresh);
        window->setDataHelper(&popover->dataHelper);
      }
    }
    return window;
  });
  GeneralViewController::registerInterface();
  ViewViewController::registerInterface();
  AppearanceViewController::registerInterface();
  EditViewController::registerInterface();
  CalendarsViewController::registerInterface();
  MenuItemViewController::registerInterface();
  AttachmentsViewController::registerInterface();
  AboutViewController::registerInterface();
}

PreferencesWindow* PreferencesWindow::shared() {
  QPointer<PreferencesWindow>& window = sharedWindow();
  if (!window) window = new PreferencesWindow;
  return window;
}

void PreferencesWindow::setDelegate(PreferencesDelegate* delegate) {
  delegate_ = delegate;
  if (auto* general = qobject_cast<GeneralViewController*>(centralWidget()))
    general->delegatePreferences = delegate;
}

QWidget* PreferencesWindow::makePane(int tag) {
  if (tag < 0 || tag >= kPaneCount) return nullptr;
  QWidget* pane =
      resources::InterfaceRegistry::shared().instantiate<QWidget>("Preferences", kPaneIdentifiers[tag]);
  if (!pane) return nullptr;
  if (auto* general = qobject_cast<GeneralViewController*>(pane)) general->delegatePreferences = delegate_;
  if (auto* calendars = qobject_cast<CalendarsViewController*>(pane)) calendars->dataHelper = dataHelper_;
  if (auto* attachments = qobject_cast<AttachmentsViewController*>(pane))
    attachments->dataHelper = dataHelper_;
  return pane;
}

void PreferencesWindow::OnSwitch(int tag) {
  QWidget* pane = makePane(tag);
  if (!pane) return;
  items_[tag]->setChecked(true);
  showPane(pane, tag);
}

void PreferencesWindow::showPane(QWidget* pane, int tag) {
  // A switch during the animation of another lands on the newest pane only.
  if (animation_) animation_->stop();  // deletes it, without finishing
  if (incoming_) delete incoming_;
  incoming_ = pane;
  // A wheel over a pop-up or a field of the pane that the user did not pick would store its
  // new value at once.
  focuswheel::stepOnlyWhenFocusedBelow(pane);
  const QRect old = geometry();
  const QSize content = pane->sizeHint();
  // What the window adds around its pane: the toolbar, as laid out once the window shows.
  const int chrome = isVisible() && centralWidget() ? old.height() - centralWidget()->height()
                                                    : toolbar_->sizeHint().height();
  const int height = content.height() + chrome;
  // The top edge stays; the window grows or shrinks downward.
  const QRect target(old.x(), old.y(), qMax(content.width(), minimumWidth()), height);
  const auto finish = [this, tag, target] {
    if (!incoming_) return;
    QWidget* next = incoming_;
    incoming_ = nullptr;
    setCentralWidget(next);  // deletes the old pane
    next->show();
    setGeometry(target);
    shownTag_ = tag;
  };
  if (animationMs_ <= 0 || !isVisible()) {
    setGeometry(target);
    return finish();
  }
  auto* group = new QParallelAnimationGroup(this);
  animation_ = group;
  auto* resize = new QPropertyAnimation(this, "geometry", group);
  resize->setDuration(animationMs_);
  resize->setEasingCurve(QEasingCurve::OutCubic);
  resize->setEndValue(target);
  group->addAnimation(resize);
  if (QWidget* shown = centralWidget()) {
    // The fading pane must not hold the window at its own size while it shrinks.
    // (a minimum size set by hand overrides the one its layout asks for).
    if (shown->layout()) shown->layout()->setSizeConstraint(QLayout::SetNoConstraint);
    shown->setMinimumSize(1, 1);
    auto* effect = new QGraphicsOpacityEffect(shown);
    shown->setGraphicsEffect(effect);
    auto* fade = new QPropertyAnimation(effect, "opacity", group);
    fade->setDuration(animationMs_);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    fade->setEndValue(0.0);
    group->addAnimation(fade);
  }
  connect(group, &QAbstractAnimation::finished, this, finish);
  group->start(QAbstractAnimation::DeleteWhenStopped);
}

void PreferencesWindow::OnQuit() { QCoreApplication::quit(); }

void PreferencesWindow::closeEvent(QCloseEvent* event) {
  PlistManager::shared().defaults().synchronize();
  QMainWindow::closeEvent(event);
}

void PreferencesWindow::showEvent(QShowEvent* event) {
  // The one window lives as long as the program; closing only hides it, so the pane shown
  // last is there when it opens again.
  setAttribute(Qt::WA_DeleteOnClose, false);
  if (!placed_) {
    placed_ = true;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      QRect frame = frameGeometry();
      frame.moveCenter(screen->availableGeometry().center());
      move(frame.topLeft());
    }
  }
  QMainWindow::showEvent(event);
  QStringList names;
  for (QAction* item : items_) names.append(item->text());
  qCInfo(lcPreferences, "preferences window with the panes %s", qPrintable(names.join(", ")));
}
