/*
 * Checks that a registry of factories, keyed by a pair of names, builds the right object under the
 * right parent, and that a lookup it cannot satisfy gives nullptr and logs a warning. The first
 * test registers plain and widget factories, builds from them with and without a parent, then
 * registers one pair again. The second captures the log while it asks for unknown pairs and for a
 * type the factory does not make.
 */
#include "resources/interfaceregistry.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QTimer>

#include "tests/support/messagecapture.h"

using resources::InterfaceRegistry;

TEST(InterfaceRegistry, instantiatesWhatWasRegisteredUnderItsName) {
  InterfaceRegistry registry;
  int made = 0;
  registry.registerFactory("Main", "PopoverViewController", [&](QObject* parent) {
    ++made;
    auto* object = new QTimer(parent);
    object->setObjectName("popover");
    return object;
  });
  registry.registerWidget("Preferences", "General",
                          [](QWidget* parent) { return new QLabel("General", parent); });
  registry.registerWidget("", "TableView", [](QWidget* parent) { return new QLabel("Table", parent); });

  QObject owner;
  QObject* popover = registry.instantiate("Main", "PopoverViewController", &owner);
  ASSERT_NE(popover, nullptr);
  EXPECT_EQ(popover->objectName(), "popover");
  EXPECT_EQ(popover->parent(), &owner);
  EXPECT_NE(registry.instantiate("Main", "PopoverViewController"), popover);  // a new one each time
  EXPECT_EQ(made, 2);

  QWidget window;
  auto* general = registry.instantiate<QLabel>("Preferences", "General", &window);
  ASSERT_NE(general, nullptr);
  EXPECT_EQ(general->text(), "General");
  EXPECT_EQ(general->parentWidget(), &window);
  // A non-widget parent is not handed to a widget factory.
  std::unique_ptr<QObject> table(registry.instantiate("", "TableView", &owner));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->parent(), nullptr);

  // The same pair again: the later factory must win, so the next label reads "Replaced" and not
  // "General".
  registry.registerWidget("Preferences", "General",
                          [](QWidget* parent) { return new QLabel("Replaced", parent); });
  std::unique_ptr<QLabel> replaced(registry.instantiate<QLabel>("Preferences", "General"));
  EXPECT_EQ(replaced->text(), "Replaced");
}

TEST(InterfaceRegistry, anUnknownNameOrAWrongTypeGivesNullptrWithAWarning) {
  InterfaceRegistry registry;
  registry.registerFactory("Main", "EventViewController",
                           [](QObject* parent) { return new QObject(parent); });

  testsupport::ScopedMessageCapture messages;
  // One wrong half of the pair is enough to miss, and an empty first name does not find what is
  // registered under "Main".
  EXPECT_EQ(registry.instantiate("Main", "Nope"), nullptr);
  EXPECT_EQ(registry.instantiate("Nope", "EventViewController"), nullptr);
  EXPECT_EQ(registry.instantiate("", "EventViewController"), nullptr);
  EXPECT_TRUE(messages.contains("nothing registered"));

  QObject owner;
  // The pair is registered, but its factory makes a plain QObject. Passing an owner lets the next
  // check see whether the rejected object stayed behind as a child.
  EXPECT_EQ(registry.instantiate<QLabel>("Main", "EventViewController", &owner), nullptr);
  EXPECT_TRUE(owner.children().isEmpty());  // the wrong object was not left behind
  EXPECT_TRUE(messages.contains("was expected"));

  registry.unregister("Main", "EventViewController");
  EXPECT_FALSE(registry.contains("Main", "EventViewController"));
}
