#pragma once

#include <QImage>
#include <QString>
#include <QUrl>

namespace resources {

// Named images and sounds of the resource file. Images are ":/images/<name>.png"
// (or .svg), sounds ":/sounds/<name>" with .m4a, .wav or .ogg when the name has no
// extension. Unknown names give a null image or an empty URL.
QImage image(const QString& name);
QUrl soundUrl(const QString& name);

// Makes sure the resource file is registered; image() and soundUrl() call it, and
// so must code that opens ":/" paths of this library directly.
void ensureLoaded();

}  // namespace resources
