// Drawing cost of the controls that appear many times on one page: the flat
// buttons of the navigation bars, the switches of the editors and the palette.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "controls/colorbutton.h"
#include "controls/colorgridview.h"
#include "controls/flatbutton.h"
#include "controls/ogswitch.h"
#include "controls/tinting.h"

namespace {

// Twice the widget's size in pixels at a ratio of 2, so an 80 × 24 button gets 160 × 48. The
// widget must have its final size before this is called.
QImage canvasFor(const QWidget& widget) {
  QImage image(widget.size() * 2, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(2);
  return image;
}

QImage icon() {
  QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds uninitialised pixels, so it has to be cleared before the disc is drawn.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::black);
  painter.drawEllipse(QRectF(2, 2, 12, 12));
  return image;
}

// The canvas is made once, ahead of the loop, so its allocation is not part of the figure.
void renderRepeatedly(benchmark::State& state, QWidget& widget) {
  QImage canvas = canvasFor(widget);
  for (auto _ : state) {
    widget.render(&canvas);
    benchmark::DoNotOptimize(canvas.constBits());
  }
}

void BM_FlatButtonPaint(benchmark::State& state) {
  FlatButton button("Save");
  button.resize(80, 24);
  button.setImage(icon());
  button.setImagePosition(FlatButton::ImageLeft);
  if (state.range(0)) {
    button.setGlowRadius(3);
    button.setGlowOpacity(0.8);
  }
  button.setOn(true);
  renderRepeatedly(state, button);
}
BENCHMARK(BM_FlatButtonPaint)->Arg(0)->Arg(1)->ArgName("glow");

void BM_SwitchPaint(benchmark::State& state) {
  OGSwitch toggle;
  toggle.resize(42, 24);
  toggle.setOn(OGSwitch::On, false);
  // The argument is named for the opposite state: disabled = 1 makes the comparison false and
  // turns the switch off for input.
  toggle.setEnabled(state.range(0) == 0);
  renderRepeatedly(state, toggle);
}
BENCHMARK(BM_SwitchPaint)->Arg(0)->Arg(1)->ArgName("disabled");

// The event page's palette: six rows of seven boxes.
void BM_ColorGridPaint(benchmark::State& state) {
  // Holds the palette and supplies the grid; the grid view is what gets painted, not the button.
  JXColorButton button;
  JXColorButton::Palette palette;
  for (int r = 0; r < 6; ++r) {
    QList<QColor> row;
    // Hues run from 0 to (5 × 7 + 6) × 8 = 328, within the 0 to 359 that fromHsv() accepts. An
    // index of 45 would reach 360 and give an invalid colour.
    for (int c = 0; c < 7; ++c) row.append(QColor::fromHsv((r * 7 + c) * 8, 200, 220));
    palette.append(row);
  }
  button.setColors(palette);
  renderRepeatedly(state, *button.gridView());
}
BENCHMARK(BM_ColorGridPaint);

void BM_TintIcon(benchmark::State& state) {
  const QImage source = icon();
  for (auto _ : state) benchmark::DoNotOptimize(tinted(source, Qt::white));
}
BENCHMARK(BM_TintIcon);

}  // namespace

int main(int argc, char** argv) {
  // Has to be set before QApplication is constructed, since that is when Qt picks its platform
  // plugin. It replaces any value from the environment, so the run needs no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
