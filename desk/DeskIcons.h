#pragma once
// The desk's icons: its own, drawn here so that it needs no file, and the toolbar's from the
// system's icon theme, with the style's standard icon where the theme has none. Each is made when
// it is first drawn or measured, not when the window is built: a batch run that draws nothing
// never looks up the theme or decodes the style's images.
#include <QIcon>
#include <QStyle>
#include <functional>

QIcon DeskIcon();
QIcon ThemeIcon(const char* name, QStyle::StandardPixmap fallback);

// An icon that make() gives when it is first needed; until then it only says it is not null.
QIcon LazyIcon(std::function<QIcon()> make);
