#pragma once

#include <QString>
#include <expected>

namespace login {

// Start at login as the XDG autostart specification has it: a desktop entry in
// $XDG_CONFIG_HOME/autostart. The entry counts as on while it exists and is not
// hidden (Hidden=true is how a desktop switches an entry off).
class AutostartEntry {
 public:
  // `name` is the entry's file name without ".desktop"; `program` what it runs.
  AutostartEntry(QString name, QString program);

  QString filePath() const;
  bool isEnabled() const;
  // Writes or removes the entry; the error says why it could not be done.
  std::expected<void, QString> setEnabled(bool enabled);

  // The Exec value for a program path, quoted as desktop entries want.
  static QString execValue(const QString& program);

 private:
  QString name_;
  QString program_;
};

}  // namespace login
