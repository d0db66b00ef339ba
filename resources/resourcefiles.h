#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace resources {

// Named images and sounds of the resource file. Images are ":/images/<name>.png"
// (or .svg), sounds ":/sounds/<name>" with .m4a, .wav or .ogg when the name has no
// extension. Unknown names give a null image or an empty URL.
QImage image(const QString& name);
QUrl soundUrl(const QString& name);

// The desktop's sound theme (the freedesktop one, as sound-theme-freedesktop installs it under
// <data dir>/sounds/freedesktop/stereo): its sounds by name (the file name without its
// extension), sorted, as a notification's "sound-name" hint takes them; and the file of one
// (empty when the theme has no sound of that name).
QStringList themeSounds();
QString themeSoundPath(const QString& name);

// Makes sure the resource file is registered; image() and soundUrl() call it, and
// so must code that opens ":/" paths of this library directly.
void ensureLoaded();

}  // namespace resources
