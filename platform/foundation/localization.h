#pragma once

#include <QHash>
#include <QString>

namespace foundation {

// Interface texts, looked up with the English text as the key. The answer comes
// from the installed table, then from any QTranslator the application installed
// (context "quenby"), and is the key itself when neither knows it.
QString tr(const char* english);
QString tr(const QString& english);

// Replaces the table of translations (English text to translated text); an empty
// table leaves only the installed QTranslators. Safe from any thread.
void setTranslations(QHash<QString, QString> table);

}  // namespace foundation
