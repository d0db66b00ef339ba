#pragma once

#include <QString>
#include <expected>

// Start at login: an autostart entry that runs the login helper, which starts
// the program unless it already runs.
class LoginItem {
 public:
  // The program's identifier and the helper's, which is the program's
  // followed by "-mini"; the helper's is also its autostart entry's name.
  static constexpr const char* kMainIdentifier = "quenby";

  static LoginItem& shared();

  QString identifier() const { return identifier_; }
  // Asks the desktop's autostart folder each time; nothing is cached.
  bool startAtLogin() const;
  // A failure is printed to the console and returned, for the caller to show; the next
  // read shows the real state.
  std::expected<void, QString> setStartAtLogin(bool enabled);

  // The helper beside the running program when it is there, else by name.
  static QString helperProgram();

 private:
  LoginItem();
  QString identifier_;
};
